#include "services/titles/MetaSources.h"

#include "services/titles/CustomFileTitle.h"
#include "services/titles/MprisNowPlaying.h"
#include "services/titles/TitleLookup.h"
#include "services/titles/UrlTextFetch.h"
#include "services/titles/WinampTitle.h"
#include "services/titles/X11WindowTitles.h"

#include <QUrl>

#include <utility>

namespace velmaru {
namespace {

const QString kWinampClass = QStringLiteral("winamp v1.x");
const QString kSeparator = QStringLiteral(" - ");

} // namespace

MetaSources::MetaSources(QObject* parent)
    : QObject(parent), FLoadedStreamTags([] { return std::nullopt; }),
      FWindowTitleOf([titles = X11WindowTitles()](const QString& windowClass, const CancelToken& cancel) {
          return titles.titleOf(windowClass, cancel);
      }),
      FFetch(std::make_unique<TitleLookup>(QStringLiteral("title fetch"))),
      FLookup(std::make_unique<TitleLookup>(QStringLiteral("title lookup"))) {
    // Only whole half minutes since the epoch are taken from it: UTC spares a look at the time zone.
    setClock([] { return QDateTime::currentDateTimeUtc(); });
    connect(FFetch.get(), &TitleLookup::ended, this, [this](const std::optional<QString>& text) {
        // A failed fetch leaves the last text standing.
        if (text)
            GotText = *text;
        FFetchArrived = true;
        Q_EMIT arrived();
    });
    connect(FLookup.get(), &TitleLookup::ended, this, [this](const std::optional<QString>& title) {
        FLookedUp = LookedUp{FLookupTarget, title.value_or(QString())};
        Q_EMIT arrived();
    });
}

MetaSources::~MetaSources() = default;

void MetaSources::setMediaPlayerBus(const QDBusConnection& bus) {
    FMediaPlayers = std::make_unique<MprisNowPlaying>(bus);
    connect(FMediaPlayers.get(), &MprisNowPlaying::playing, this, &MetaSources::takePlayerTrack);
}

void MetaSources::setClock(Clock clock) {
    FClock = std::move(clock);
    FLastHalfMinute = halfMinuteOf(FClock());
}

qint64 MetaSources::halfMinuteOf(const QDateTime& moment) {
    return moment.toSecsSinceEpoch() / 30;
}

QString MetaSources::GetMetaInfo(MetaSource source, const QString& currentTitle) {
    // Every ask moves the clock on and takes what has come in, whichever source it is for, so that
    // choosing the URL source later neither fetches at once nor brings back an old text, and a file
    // or window source never shows a title read before it was chosen.
    const qint64 halfMinute = halfMinuteOf(FClock());
    const bool newHalfMinute = std::exchange(FLastHalfMinute, halfMinute) != halfMinute;
    const bool fetchArrived = std::exchange(FFetchArrived, false);
    const std::optional<LookedUp> lookedUp = std::exchange(FLookedUp, std::nullopt);
    switch (source) {
    case MetaSource::Internal:
        if (const std::optional<StreamTags> tags = FLoadedStreamTags())
            return tags->artist + kSeparator + tags->name;
        return {};
    case MetaSource::Wmp:
        pollMediaPlayers();
        return FPlayerTrack.name.isEmpty() ? QString() : FPlayerTrack.artist + kSeparator + FPlayerTrack.name;
    case MetaSource::Winamp:
        if (const std::optional<QString> title =
                lookUp({CustomMetaSource::Kind::WindowClass, kWinampClass}, lookedUp))
            return winampSongTitle(*title);
        return currentTitle;
    case MetaSource::ITunes: // there is no iTunes on this platform
    case MetaSource::Manual:
        return {};
    case MetaSource::Custom:
        if (FCustomDialogOpen)
            return {};
        switch (FCustom.kind) {
        case CustomMetaSource::Kind::Url:
            return urlTitle(currentTitle, newHalfMinute, fetchArrived);
        case CustomMetaSource::Kind::File:
            return lookUp({FCustom.kind, FCustom.file}, lookedUp).value_or(currentTitle);
        case CustomMetaSource::Kind::WindowClass:
            return lookUp({FCustom.kind, FCustom.windowClass}, lookedUp).value_or(currentTitle);
        case CustomMetaSource::Kind::Disabled:
            return {};
        }
    }
    return {};
}

std::optional<QString> MetaSources::lookUp(const LookupTarget& target,
                                           const std::optional<LookedUp>& lookedUp) {
    // A lookup's title answers only the ask right after it came in; every other ask starts the next
    // lookup, so a source is read once a tick and its title shows as soon as it is in.
    if (lookedUp && lookedUp->target == target)
        return lookedUp->title;
    if (FLookup->running())
        return std::nullopt;
    FLookupTarget = target;
    if (target.kind == CustomMetaSource::Kind::File) {
        FLookup->start([path = target.name](const CancelToken&) -> std::optional<QString> {
            return customFileTitle(path);
        });
    } else {
        FLookup->start([titleOf = FWindowTitleOf,
                        windowClass = target.name](const CancelToken& cancel) -> std::optional<QString> {
            return titleOf(windowClass, cancel).value_or(QString());
        });
    }
    return std::nullopt;
}

QString MetaSources::urlTitle(const QString& currentTitle, bool newHalfMinute, bool fetchArrived) {
    // The URL is fetched at most twice a minute, in the first ask at or after seconds 0 and 30; the
    // title stays as it is in between and becomes the fetched text once it has come.
    if (fetchArrived)
        return GotText;
    if (newHalfMinute)
        FFetch->start([url = QUrl(FCustom.url.trimmed()).toEncoded()](const CancelToken& cancel) {
            return fetchUrlText(url, cancel);
        });
    return currentTitle;
}

void MetaSources::receiveNowPlayingNotice(const QString& text) {
    if (const std::optional<NowPlaying> track = parseNowPlayingNotice(text))
        FPlayerTrack = *track;
}

void MetaSources::pollMediaPlayers() {
    if (!FMediaPlayers)
        setMediaPlayerBus(QDBusConnection::sessionBus());
    FMediaPlayers->poll();
}

void MetaSources::takePlayerTrack(const NowPlaying& track) {
    if (track == FPlayerTrack)
        return;
    FPlayerTrack = track;
    Q_EMIT arrived();
}

} // namespace velmaru
