#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>

namespace wordlark::test {

// A fresh P-256 key and a self-signed certificate for it, made in memory, for
// TLS servers on loopback.
struct SelfSignedCertificate {
    QSslCertificate certificate;
    QSslKey key;

    static SelfSignedCertificate create(const QString &commonName = QStringLiteral("localhost"));
    // A server configuration that presents this certificate.
    QSslConfiguration serverConfiguration() const;
};

} // namespace wordlark::test
