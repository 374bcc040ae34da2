// SPDX-License-Identifier: GPL-3.0-or-later
// The MQTT tests run the destination on a Qt event loop, so they need a
// core application (no display).
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
