#include <QApplication>
#include <gtest/gtest.h>

// Widget tests run offscreen (QT_QPA_PLATFORM=offscreen is set by CTest).
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
