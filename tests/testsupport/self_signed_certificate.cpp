/*
 * Makes a key and a certificate with OpenSSL and carries both over to Qt as PEM text. create fills
 * in the certificate, signs it with its own key, and has pem write each object into a memory
 * buffer that Qt's classes parse. A failed key, signature, PEM write or parse ends in
 * std::runtime_error, so a returned object holds a non-null certificate and key.
 */
#include "testsupport/self_signed_certificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace wordlark::test {

namespace {

// Turns an OpenSSL free function into a stateless deleter, so that the throws below release what
// was already allocated.
template <typename T, void (*Free)(T *)> struct Freer {
    void operator()(T *p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Freer<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;

// Runs `write` on a memory BIO and returns what it wrote; a result other than 1 counts as failure.
QByteArray pem(const std::function<int(BIO *)> &write) {
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || write(bio.get()) != 1)
        throw std::runtime_error("PEM writing failed");
    char *data = nullptr;
    // The pointer leads into the BIO's own buffer, so the bytes are copied out before the BIO is
    // freed on return.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, int(size));
}

} // namespace

SelfSignedCertificate SelfSignedCertificate::create(const QString &commonName) {
    Key key(EVP_EC_gen("P-256"));
    Certificate cert(X509_new());
    if (!key || !cert)
        throw std::runtime_error("key generation failed");
    // X.509 versions count from zero: 2 means version 3.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Valid from an hour ago until a day from now, which leaves room for small clock differences.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    // This is the certificate's own name object, not a copy, so the entry added below lands in the
    // certificate.
    X509_NAME *name = X509_get_subject_name(cert.get());
    const QByteArray cn = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>(cn.constData()), int(cn.size()), -1,
                               0);
    // Issuer equal to subject is what makes it self-signed. The signature covers the fields, so
    // signing comes after the last change.
    X509_set_issuer_name(cert.get(), name);
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0)
        throw std::runtime_error("certificate signing failed");

    SelfSignedCertificate result;
    result.certificate = QSslCertificate(pem([&](BIO *bio) { return PEM_write_bio_X509(bio, cert.get()); }));
    result.key =
        QSslKey(pem([&](BIO *bio) {
                    return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
                }),
                QSsl::Ec);
    if (result.certificate.isNull() || result.key.isNull())
        throw std::runtime_error("Qt could not read the test certificate");
    return result;
}

QSslConfiguration SelfSignedCertificate::serverConfiguration() const {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    // The server does not ask its clients for a certificate.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

} // namespace wordlark::test
