#pragma once

#include <QString>

namespace wordlark::test {

// Another player of a shared game, as a RemoteView is built from.
struct OtherPlayer {
    QString name;
    int color;
    int cursor;
    bool across;
};

} // namespace wordlark::test
