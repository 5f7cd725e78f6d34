#pragma once

#include "app/store.h"

#include <QLibrary>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

namespace wordlark {

// Link to the Steam client in the Steam build: supplies the persona name as a
// default player name. Loads the client library at run time, so every other
// build, and a Steam build without the library, runs without it.
class Steam : public QObject {
    Q_OBJECT
public:
    // `libraryPath` defaults to the client library beside the running program.
    explicit Steam(Store store = currentStore(), QString libraryPath = defaultLibraryPath(),
                   QObject *parent = nullptr);
    ~Steam() override;

    void start();
    void stop();

    const std::optional<QString> &personaName() const { return m_personaName; }
    bool isRunning() const { return m_callbacks != nullptr; }

    static QString defaultLibraryPath();

private:
    Store m_store;
    QString m_libraryPath;
    std::unique_ptr<QLibrary> m_library;
    std::unique_ptr<QTimer> m_callbacks;
    std::optional<QString> m_personaName;
};

} // namespace wordlark
