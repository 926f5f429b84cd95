#include "services/MetaSources.h"

#include "services/CustomFileTitle.h"
#include "services/MprisNowPlaying.h"
#include "services/UrlTextFetch.h"
#include "services/WinampTitle.h"
#include "services/X11WindowTitles.h"

#include <QUrl>

#include <utility>

namespace velmaru {
namespace {

const QString kWinampClass = QStringLiteral("winamp v1.x");
const QString kSeparator = QStringLiteral(" - ");

} // namespace

MetaSources::MetaSources(QObject* parent)
    : QObject(parent), FLoadedStreamTags([] { return std::nullopt; }),
      FWindowTitleOf(
          [titles = X11WindowTitles()](const QString& windowClass) { return titles.titleOf(windowClass); }),
      FFetch(std::make_unique<UrlTextFetch>()) {
    setClock([] { return QDateTime::currentDateTime(); });
    connect(FFetch.get(), &UrlTextFetch::ended, this, [this](const std::optional<QString>& text) {
        // A failed fetch leaves the last text standing.
        if (text)
            GotText = *text;
        FFetchArrived = true;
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
    // Every ask moves the clock on and takes a fetched text, whichever source it is for, so that
    // choosing the URL source later neither fetches at once nor brings back an old text.
    const qint64 halfMinute = halfMinuteOf(FClock());
    const bool newHalfMinute = std::exchange(FLastHalfMinute, halfMinute) != halfMinute;
    const bool fetchArrived = std::exchange(FFetchArrived, false);
    switch (source) {
    case MetaSource::Internal:
        if (const std::optional<StreamTags> tags = FLoadedStreamTags())
            return tags->artist + kSeparator + tags->name;
        return {};
    case MetaSource::Wmp:
        pollMediaPlayers();
        return FPlayerTrack.name.isEmpty() ? QString() : FPlayerTrack.artist + kSeparator + FPlayerTrack.name;
    case MetaSource::Winamp:
        return winampSongTitle(FWindowTitleOf(kWinampClass).value_or(QString()));
    case MetaSource::ITunes: // there is no iTunes on this platform
    case MetaSource::Manual:
        return {};
    case MetaSource::Custom:
        if (FCustomDialogOpen)
            return {};
        return FCustom.kind == CustomMetaSource::Kind::Url
                   ? urlTitle(currentTitle, newHalfMinute, fetchArrived)
                   : customTitle();
    }
    return {};
}

QString MetaSources::customTitle() const {
    switch (FCustom.kind) {
    case CustomMetaSource::Kind::File:
        return customFileTitle(FCustom.file);
    case CustomMetaSource::Kind::WindowClass:
        return FWindowTitleOf(FCustom.windowClass).value_or(QString());
    case CustomMetaSource::Kind::Url:
    case CustomMetaSource::Kind::Disabled:
        return {};
    }
    return {};
}

QString MetaSources::urlTitle(const QString& currentTitle, bool newHalfMinute, bool fetchArrived) {
    // The URL is fetched at most twice a minute, in the first ask at or after seconds 0 and 30; the
    // title stays as it is in between and becomes the fetched text once it has come.
    if (fetchArrived)
        return GotText;
    if (newHalfMinute)
        FFetch->start(QUrl(FCustom.url.trimmed()).toEncoded());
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
