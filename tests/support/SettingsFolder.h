#pragma once

#include "core/ProgramFolder.h"
#include "core/TextCodec.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velmaru::test {

// A writable program folder of the test's own, and its "settings.ini" written as the program writes
// it: CP932 with CR LF line ends.
class SettingsFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QFile empty(dir.filePath(QStringLiteral("Empty.ini")));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        empty.close();
        ProgramFolder::setPath(dir.path());
        ProgramFolder::runWriteTest();
    }

    void writeSettings(const QString& text) {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(cp932::encode(QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n"))));
    }
    QString path() const { return dir.filePath(QStringLiteral("settings.ini")); }

    QTemporaryDir dir;
};

} // namespace velmaru::test
