#include "core/MessageCatalogue.h"
#include "core/TextCodec.h"
#include "services/maker/VersionChecker.h"
#include "support/LocalHttpServer.h"
#include "support/ScopedServices.h"
#include "support/WaitUntil.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

using namespace velmaru;
using namespace std::chrono_literals;

TEST(VersionFile, NewerOnlyWhenItsNumberIsGreater) {
    const QLocale c = QLocale::c();
    const QLocale comma(QLocale::German, QLocale::Germany);
    const struct {
        const char* file;
        const QLocale& locale;
        bool newer;
    } cases[] = {
        {"Version=1.4\r\nMSG=x", c, true},
        {"Version=1.31\r\n", c, false},
        {"Version=1.100\r\n", c, false},    // 1.1
        {"version=2\n", c, true},           // keys ignore letter case, LF lines too
        {"Version=1.32\r\n", comma, false}, // unreadable with a comma separator: 0
        {"Version=abc\r\n", c, false},
        {"MSG=no version\r\n", c, false},
        {"", c, false},
    };
    for (const auto& row : cases)
        EXPECT_EQ(newerVersion(row.file, QStringLiteral("1.31"), row.locale).has_value(), row.newer)
            << row.file;
}

TEST(VersionFile, FirstLineWinsAndTheMessageGetsLineBreaks) {
    const std::optional<NewVersion> newer =
        newerVersion(cp932::encode(QStringLiteral("Version=1.40\r\nMSG=新機能\\n修正\r\nVersion=9\r\n")),
                     QStringLiteral("1.31"), QLocale::c());
    ASSERT_TRUE(newer);
    EXPECT_EQ(newer->version, QStringLiteral("1.40"));
    EXPECT_EQ(newer->message, QStringLiteral("新機能\r\n修正"));

    const MessageCatalogue catalogue = MessageCatalogue::fromText(
        QStringLiteral("MSG_NEWSOFT=New\nMSG_VERSION=Version: \nMSG_VERSIONNEXT=Open?"));
    MessageCatalogue::install(&catalogue);
    EXPECT_EQ(newVersionNotice(*newer),
              QStringLiteral("New\r\nVersion: 1.40\r\n\r\n新機能\r\n修正\r\n\r\nOpen?"));
    MessageCatalogue::install(nullptr);
}

TEST(VersionFile, AMessageOrVersionTooLongForTheScreenIsCut) {
    const QString cut(QChar(0x2026));
    const struct {
        const char* name;
        QString version;
        QString message; // as in the file, "\n" escapes and all
        QString expectedVersion;
        QString expectedMessage;
    } cases[] = {
        {"hundreds of lines", QStringLiteral("1.40"), QStringLiteral("line\\n").repeated(500),
         QStringLiteral("1.40"), QStringLiteral("line\r\n").repeated(19) + QStringLiteral("line") + cut},
        {"twenty lines are kept whole", QStringLiteral("1.40"),
         QStringLiteral("line\\n").repeated(19) + QStringLiteral("line"), QStringLiteral("1.40"),
         QStringLiteral("line\r\n").repeated(19) + QStringLiteral("line")},
        {"one endless line", QStringLiteral("1.40"), QString(60000, QLatin1Char('x')), QStringLiteral("1.40"),
         QString(600, QLatin1Char('x')) + cut},
        {"600 characters are kept whole", QStringLiteral("1.40"), QString(600, QLatin1Char('x')),
         QStringLiteral("1.40"), QString(600, QLatin1Char('x'))},
        {"a version of thousands of digits", QString(30000, QLatin1Char('0')) + QStringLiteral("2"),
         QStringLiteral("m"), QString(20, QLatin1Char('0')) + cut, QStringLiteral("m")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<NewVersion> newer = newerVersion(
            cp932::encode(QStringLiteral("Version=") + c.version + QStringLiteral("\r\nMSG=") + c.message),
            QStringLiteral("1.31"), QLocale::c());
        ASSERT_TRUE(newer);
        EXPECT_EQ(newer->version, c.expectedVersion);
        EXPECT_EQ(newer->message, c.expectedMessage);
    }
}

TEST(VersionChecker, ReportsANewerVersionOrUpToDateOnlyWhenAskedFor) {
    QByteArray file = "Version=1.50\r\nMSG=hello\r\n";
    int status = 200;
    test::LocalHttpServer server([&](const test::HttpRequestSeen&) {
        test::HttpResponse response;
        response.status = status;
        response.body = file;
        return response;
    });
    const test::ScopedServiceConfig services{
        test::servicesWithLocalHost(&ServiceConfig::MakerWebHost, server.port())};
    VersionChecker checker;
    QSignalSpy found(&checker, &VersionChecker::newVersionFound);
    QSignalSpy upToDate(&checker, &VersionChecker::upToDate);

    checker.start(false);
    ASSERT_TRUE(test::waitUntil([&] { return found.count() == 1; }));
    EXPECT_EQ(found.first().first().value<NewVersion>().version, QStringLiteral("1.50"));
    EXPECT_EQ(server.requests().first().target, "/inform/velmaru.ver");

    file = "Version=1.31\r\n";
    checker.start(false); // at start-up: nothing to say
    ASSERT_TRUE(test::waitUntil([&] { return !checker.running() && server.requests().size() == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(upToDate.count(), 0);
    checker.start(true); // from the menu
    ASSERT_TRUE(test::waitUntil([&] { return upToDate.count() == 1; }));

    status = 404; // a failed download says nothing, even when asked for
    checker.start(true);
    ASSERT_TRUE(test::waitUntil([&] { return !checker.running() && server.requests().size() == 4; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(upToDate.count(), 1);
    EXPECT_EQ(found.count(), 1);

    // Larger than a version file can be: ignored whole, however new the version it names.
    status = 200;
    file = "Version=1.50\r\nMSG=" + QByteArray(64 * 1024, 'x') + "\r\n";
    checker.start(true);
    ASSERT_TRUE(test::waitUntil([&] { return !checker.running() && server.requests().size() == 5; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(upToDate.count(), 1);
    EXPECT_EQ(found.count(), 1);
}

TEST(VersionChecker, GoingAwayMidRequestNeitherWaitsForTheServerNorReports) {
    test::LocalHttpServer server([](const test::HttpRequestSeen&) {
        test::HttpResponse response;
        response.body = "Version=9.99\r\n";
        response.delay = 60s;
        return response;
    });
    const test::ScopedServiceConfig services{
        test::servicesWithLocalHost(&ServiceConfig::MakerWebHost, server.port())};
    auto checker = std::make_unique<VersionChecker>();
    int reports = 0;
    QObject::connect(checker.get(), &VersionChecker::newVersionFound, [&] { ++reports; });
    QObject::connect(checker.get(), &VersionChecker::upToDate, [&] { ++reports; });
    checker->start(true);
    ASSERT_TRUE(test::waitUntil([&] { return !server.requests().isEmpty(); }));

    checker.reset();
    EXPECT_EQ(server.answered(), 0) << "going away waited for the server's reply";
    test::runEventsFor(100ms);
    EXPECT_EQ(reports, 0);
}

TEST(VersionChecker, NeverAsksAPlaceholderHost) {
    VersionChecker checker;
    checker.start(true);
    EXPECT_FALSE(checker.running());
    EXPECT_TRUE(ServiceConfig::isPlaceholder(QStringLiteral("www.velmaru.example")));
    EXPECT_TRUE(ServiceConfig::isPlaceholder(QStringLiteral("stats.tonra.EXAMPLE:8080")));
    EXPECT_FALSE(ServiceConfig::isPlaceholder(QStringLiteral("127.0.0.1:8080")));
    EXPECT_FALSE(ServiceConfig::isPlaceholder(QStringLiteral("example.com")));
}
