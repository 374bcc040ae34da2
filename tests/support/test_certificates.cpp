// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/test_certificates.h"

#include "tests/support/mqtt_broker.h"

#include <QDir>
#include <QFile>

namespace testsupport {

namespace {

// Elliptic-curve keys: made in milliseconds, unlike RSA.
QStringList NewKey(const QString& keyFile) {
    return {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
            QStringLiteral("-nodes"), QStringLiteral("-keyout"), keyFile};
}

bool MakeCa(const QString& openssl, const QString& cert, const QString& key, const QString& name, QString* error) {
    return RunProgram(openssl,
                      QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + NewKey(key) +
                          QStringList{QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                                      QStringLiteral("/CN=") + name},
                      error);
}

bool MakeSigned(const QString& openssl, const QString& folder, const QString& base, const QString& subject, const QString& extensions,
                const TestCertificates& ca, QString* error) {
    const QString csr = folder + QLatin1Char('/') + base + QStringLiteral(".csr");
    const QString ext = folder + QLatin1Char('/') + base + QStringLiteral(".ext");
    QFile file(ext);
    if (!file.open(QIODevice::WriteOnly) || file.write(extensions.toUtf8()) < 0) {
        *error = QStringLiteral("cannot write ") + ext;
        return false;
    }
    file.close();
    return RunProgram(openssl,
                      QStringList{QStringLiteral("req")} + NewKey(folder + QLatin1Char('/') + base + QStringLiteral(".key")) +
                          QStringList{QStringLiteral("-out"), csr, QStringLiteral("-subj"), subject},
                      error) &&
           RunProgram(openssl,
                      {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), csr, QStringLiteral("-CA"), ca.caCert,
                       QStringLiteral("-CAkey"), ca.caKey, QStringLiteral("-CAcreateserial"), QStringLiteral("-out"),
                       folder + QLatin1Char('/') + base + QStringLiteral(".crt"), QStringLiteral("-days"), QStringLiteral("2"),
                       QStringLiteral("-extfile"), ext},
                      error);
}

}  // namespace

bool MakeTestCertificates(const QString& folder, TestCertificates* out, QString* error) {
    const QString openssl = FindServerProgram(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        *error = QStringLiteral("openssl is not installed (Debian package openssl, see scripts/deps)");
        return false;
    }
    auto at = [&](const char* name) { return folder + QLatin1Char('/') + QLatin1String(name); };
    TestCertificates c{at("ca.crt"), at("ca.key"), at("server.crt"), at("server.key"), at("client.crt"), at("client.key"), at("other-ca.crt")};
    if (!MakeCa(openssl, c.caCert, c.caKey, QStringLiteral("Quorvane test CA"), error) ||
        !MakeCa(openssl, c.otherCaCert, at("other-ca.key"), QStringLiteral("Some other CA"), error) ||
        !MakeSigned(openssl, folder, QStringLiteral("server"), QStringLiteral("/CN=localhost"),
                    QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\n"), c, error) ||
        !MakeSigned(openssl, folder, QStringLiteral("client"), QStringLiteral("/CN=quorvane-station"),
                    QStringLiteral("extendedKeyUsage=clientAuth\n"), c, error))
        return false;
    *out = c;
    return true;
}

BrokerOptions TlsOptions(const TestCertificates& certs, bool requireCertificate) {
    BrokerOptions options;
    options.caFile = certs.caCert;
    options.certFile = certs.serverCert;
    options.keyFile = certs.serverKey;
    options.requireCertificate = requireCertificate;
    return options;
}

}  // namespace testsupport
