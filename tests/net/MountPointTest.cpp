#include "net/MountPoint.h"
#include "net/SourceRequest.h"

#include <QSet>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace velmaru {
namespace {

constexpr qint64 kSomeMultipleOf10000 = 1'700'000'000;
constexpr int kJapanOffset = 9 * 3600;

QDateTime utcClock(qint64 secondsSince1970) {
    return QDateTime::fromSecsSinceEpoch(secondsSince1970, QTimeZone::utc());
}

TEST(MountPoint, NoCandidatesGiveNoMountPoint) {
    QRandomGenerator rng(1);
    EXPECT_EQ(GetMountPoint({}, rng, utcClock(kSomeMultipleOf10000)), QString());
}

TEST(MountPoint, IsTheWordTheClockModulo10000AndADigitDrawnAfterTheWord) {
    const QStringList words{u"alpha"_s, u"beta"_s, u"gamma"_s};
    for (const quint32 seed : {1U, 2U, 3U, 42U}) {
        QRandomGenerator rng(seed);
        QRandomGenerator twin(seed);
        const QString word = words.at(twin.bounded(3));
        const QString digit = QString::number(twin.bounded(10));
        EXPECT_EQ(GetMountPoint(words, rng, utcClock(kSomeMultipleOf10000 + 4)),
                  u'/' + word + u"4"_s + digit);
    }
}

TEST(MountPoint, ClockPartIsTheRemainderWithoutLeadingZeros) {
    const std::pair<qint64, QString> cases[] = {
        {4, u"4"_s}, {12345, u"2345"_s}, {10000, u"0"_s}, {9999, u"9999"_s}, {10007, u"7"_s}};
    for (const auto& [past, expected] : cases) {
        QRandomGenerator rng(7);
        const QString mount = GetMountPoint({u"word"_s}, rng, utcClock(kSomeMultipleOf10000 + past));
        // "/word" + clock + one digit.
        EXPECT_EQ(mount.mid(5, mount.size() - 6), expected) << past;
        EXPECT_TRUE(mount.startsWith(u"/word"_s));
        EXPECT_TRUE(mount.back().isDigit());
    }
}

TEST(MountPoint, ClockIsTheLocalWallClock) {
    QRandomGenerator rng(7);
    // 4 s past a multiple of 10000 on a clock nine hours ahead of UTC.
    const QDateTime japan =
        QDateTime::fromSecsSinceEpoch(kSomeMultipleOf10000 + 4 - kJapanOffset, QTimeZone(kJapanOffset));
    const QString mount = GetMountPoint({u"w"_s}, rng, japan);
    EXPECT_EQ(mount.left(mount.size() - 1), u"/w4"_s);
}

TEST(MountPoint, EveryLineCanBeDrawnEmptyOnesIncluded) {
    const QStringList words{u"a"_s, QString(), u"c"_s};
    QRandomGenerator rng(5);
    QSet<QString> drawn;
    for (int i = 0; i < 300; ++i) {
        const QString mount = GetMountPoint(words, rng, utcClock(kSomeMultipleOf10000 + 4));
        drawn.insert(mount.mid(1, mount.size() - 3));
    }
    EXPECT_EQ(drawn, (QSet<QString>{u"a"_s, QString(), u"c"_s}));
}

struct AddressCase {
    int serverType;
    QString serverText;
    int port;
    QString mount;
    QString expected;
};

TEST(ListenAddress, FollowsTheFieldsAsTyped) {
    const AddressCase cases[] = {
        {ServerTypeShoutcast, u"radio.example"_s, 8000, u"/ignored"_s, u"http://radio.example:8000/"_s},
        {ServerTypeShoutcast, u"radio.example"_s, 80, QString(), u"http://radio.example:0080/"_s},
        {ServerTypeIcecast, u"radio.example"_s, 8000, u"/live"_s, u"http://radio.example:8000/live.m3u"_s},
        {ServerTypeIcecast, u"radio.example"_s, 8000, u"live"_s, u"http://radio.example:8000/live.m3u"_s},
        {ServerTypeIcecast, u"radio.example"_s, 8000, u"//live"_s, u"http://radio.example:8000//live.m3u"_s},
        {ServerTypeIcecast, u"radio.example"_s, 80, u"/live"_s, u"http://radio.example:0080/live.m3u"_s},
        {ServerTypeIcecast, u"[::1]"_s, 8000, u"/live"_s, u"http://[::1]:8000/live.m3u"_s},
        {ServerTypeIcecast, u"host"_s, 7, QString(), u"http://host:0007/.m3u"_s},
    };
    for (const AddressCase& entry : cases) {
        EXPECT_EQ(listenAddress(entry.serverType, entry.serverText, entry.port, entry.mount), entry.expected)
            << entry.expected.toStdString();
    }
}

} // namespace
} // namespace velmaru
