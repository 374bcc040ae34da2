// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A certificate authority made for one test with openssl, a server
// certificate for 127.0.0.1 and localhost, and a client certificate, all
// signed by it; and a second authority that signed nothing of these (a
// client that trusts it must refuse the server).
#include <QString>

namespace testsupport {

struct TestCertificates {
    QString caCert, caKey;
    QString serverCert, serverKey;
    QString clientCert, clientKey;
    QString otherCaCert;
};

// Writes them into folder; false and *error says why (openssl missing is an error).
bool MakeTestCertificates(const QString& folder, TestCertificates* out, QString* error);

// A broker's TLS listener with the server certificate; with requireCertificate
// a client must show one the test's CA signed.
struct BrokerOptions;
BrokerOptions TlsOptions(const TestCertificates& certs, bool requireCertificate);

}  // namespace testsupport
