#pragma once

#include <QString>

#include <stdexcept>

namespace wordlark {

// Base of the failures whose message is a text of the system's own.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// A parser or converter refused its input; the message names why.
class FormatError : public Error {
public:
    using Error::Error;
};

// A sentence to show the user as it stands.
class UserError : public Error {
public:
    using Error::Error;
};

// The message of any failure: our own text as it stands, else the library's.
inline QString errorMessage(const std::exception &error) {
    if (const auto *own = dynamic_cast<const Error *>(&error))
        return own->message();
    return QString::fromLocal8Bit(error.what());
}

// What to tell the user when `action` failed: a sentence of our own as it stands, any
// other failure after "<action>: ".
inline QString failureText(const QString &action, const std::exception &error) {
    if (dynamic_cast<const UserError *>(&error))
        return errorMessage(error);
    return action + QStringLiteral(": ") + errorMessage(error);
}

} // namespace wordlark
