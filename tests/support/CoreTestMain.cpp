#include <QCoreApplication>
#include <gtest/gtest.h>

// Tests of worker threads and the hub need a running Qt event loop on the main thread.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
