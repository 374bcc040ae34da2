// SPDX-License-Identifier: GPL-3.0-or-later
// `--check-config`'s try at the broker against a real mosquitto: what it
// says for each way a connection goes or fails, TLS with a CA made here.
#include "publishing/mqtt_probe.h"
#include "tests/support/mqtt_broker.h"
#include "tests/support/test_certificates.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using publishing::MqttSettings;
using testsupport::MqttBroker;

MqttSettings To(const MqttBroker& broker) {
    MqttSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = broker.Port();
    s.clientId = QStringLiteral("probe-test");
    return s;
}

TEST(MqttProbe, SaysWhatTheBrokerAnswered) {
    MqttBroker open;
    MqttBroker locked(testsupport::LoginOptions(QStringLiteral("station"), QStringLiteral("right-secret")));
    QString error;
    ASSERT_TRUE(open.Start(&error)) << error.toStdString();
    ASSERT_TRUE(locked.Start(&error)) << error.toStdString();

    struct Case {
        const char* name;
        const MqttBroker& broker;
        QString username, password;
        QString expected;
    };
    const QString lockedAt = QStringLiteral("127.0.0.1:%1").arg(locked.Port());
    const Case cases[] = {
        {"anonymous", open, {}, {}, QStringLiteral("connected to 127.0.0.1:%1").arg(open.Port())},
        {"login", locked, QStringLiteral("station"), QStringLiteral("right-secret"),
         QStringLiteral("connected to %1 (user station)").arg(lockedAt)},
        {"wrong password", locked, QStringLiteral("station"), QStringLiteral("wrong"),
         QStringLiteral("the broker at %1 refused the connection: not authorised: wrong username or password, or this client is not allowed")
             .arg(lockedAt)},
        {"no login", locked, {}, {},
         QStringLiteral("the broker at %1 refused the connection: not authorised: wrong username or password, or this client is not allowed")
             .arg(lockedAt)},
    };
    for (const Case& c : cases) {
        MqttSettings s = To(c.broker);
        s.username = c.username;
        s.password = c.password;
        EXPECT_EQ(publishing::ProbeMqtt(s, 5000).toStdString(), c.expected.toStdString()) << c.name;
    }
}

TEST(MqttProbe, NoBrokerListening) {
    MqttSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = testsupport::FreeLoopbackPort();
    EXPECT_EQ(publishing::ProbeMqtt(s, 5000).toStdString(),
              QStringLiteral("no connection to 127.0.0.1:%1: Connection refused").arg(s.port).toStdString());
}

TEST(MqttProbe, TlsWithTheTestsOwnCertificateAuthority) {
    QTemporaryDir folder;
    testsupport::TestCertificates certs;
    QString error;
    ASSERT_TRUE(testsupport::MakeTestCertificates(folder.path(), &certs, &error)) << error.toStdString();
    MqttBroker server(testsupport::TlsOptions(certs, false));
    MqttBroker strict(testsupport::TlsOptions(certs, true));
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    ASSERT_TRUE(strict.Start(&error)) << error.toStdString();

    struct Case {
        const char* name;
        const MqttBroker& broker;
        QString host, ca, cert, key;
        bool connects;
        QString expected;  // the start of what it says
    };
    const Case cases[] = {
        {"trusted CA", server, QStringLiteral("127.0.0.1"), certs.caCert, {}, {}, true, QStringLiteral("connected to 127.0.0.1:%1 (TLS)")},
        {"by host name", server, QStringLiteral("localhost"), certs.caCert, {}, {}, true, QStringLiteral("connected to localhost:%1 (TLS)")},
        {"client certificate", strict, QStringLiteral("127.0.0.1"), certs.caCert, certs.clientCert, certs.clientKey, true,
         QStringLiteral("connected to 127.0.0.1:%1 (TLS with a client certificate)")},
        {"another CA", server, QStringLiteral("127.0.0.1"), certs.otherCaCert, {}, {}, false,
         QStringLiteral("no connection to 127.0.0.1:%1: TLS failed")},
        {"no client certificate", strict, QStringLiteral("127.0.0.1"), certs.caCert, {}, {}, false,
         QStringLiteral("no connection to 127.0.0.1:%1: ")},
    };
    for (const Case& c : cases) {
        MqttSettings s;
        s.host = c.host;
        s.port = c.broker.Port();
        s.tlsCa = c.ca;
        s.tlsCert = c.cert;
        s.tlsKey = c.key;
        const QString said = publishing::ProbeMqtt(s, 5000);
        const QString expected = c.expected.arg(c.broker.Port());
        if (c.connects) EXPECT_EQ(said.toStdString(), expected.toStdString()) << c.name;
        else EXPECT_TRUE(said.startsWith(expected)) << c.name << ": " << said.toStdString();
    }
}

}  // namespace
