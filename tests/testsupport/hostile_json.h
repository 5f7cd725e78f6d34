#pragma once

#include <QByteArray>

namespace wordlark::test {

// `count` members "k0":0,"k1":0,… of distinct short keys (about 10 bytes
// each) to wrap in an object of one's own: the shape that makes ordered
// parsing quadratic.
inline QByteArray manyKeyMembers(int count) {
    QByteArray members;
    members.reserve(qsizetype(count) * 10);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            members += ',';
        members += "\"k" + QByteArray::number(i, 36) + "\":0";
    }
    return members;
}

// `depth` arrays, each holding the next: [[[…]]].
inline QByteArray nestedArrays(int depth) {
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

} // namespace wordlark::test
