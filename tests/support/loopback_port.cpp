// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/loopback_port.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <mutex>
#include <random>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {
namespace {

// The kernel's ephemeral range (outgoing connections' local ports).
std::pair<int, int> EphemeralRange() {
    QFile f(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (f.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> parts = f.readAll().simplified().split(' ');
        if (parts.size() == 2) {
            bool a = false, b = false;
            const int low = parts[0].toInt(&a), high = parts[1].toInt(&b);
            if (a && b && low > 0 && high >= low) return {low, high};
        }
    }
    return {32768, 60999};
}

// Bindable now as a server binds it (SO_REUSEADDR, so a port whose last
// connections linger in TIME_WAIT counts as free, as it does for the server).
bool Bindable(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// The reservation: an exclusive lock on PORT in the shared folder, held
// (its descriptor kept open) until this process ends; the kernel lets go of
// it then, however the process ends.
bool Reserve(int port) {
    const QString folder = QDir::temp().filePath(QStringLiteral("quorvane-test-ports"));
    QDir().mkpath(folder);
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(QString::number(port)));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    return true;  // fd stays open on purpose
}

}  // namespace

int FreeLoopbackPort() {
    static std::mutex mutex;
    static std::mt19937 random(std::random_device{}() ^ unsigned(::getpid()));
    const std::lock_guard<std::mutex> hold(mutex);
    const auto [ephemeralLow, ephemeralHigh] = EphemeralRange();
    // Below the ephemeral range and above the well-known and common service
    // ports; above it when a range starts too low to leave room below.
    int low = 20000, high = ephemeralLow - 1;
    if (high - low < 1000) {
        low = ephemeralHigh + 1;
        high = 65535;
    }
    if (high - low < 100) return 0;
    std::uniform_int_distribution<int> pick(low, high);
    for (int attempt = 0; attempt < 2000; ++attempt) {
        const int port = pick(random);
        if (Bindable(port) && Reserve(port) && Bindable(port)) return port;
    }
    return 0;
}

}  // namespace testsupport
