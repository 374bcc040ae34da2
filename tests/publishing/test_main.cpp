// SPDX-License-Identifier: GPL-3.0-or-later
// The publishing tests run on a Qt event loop (network replies, timers), without a display.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
