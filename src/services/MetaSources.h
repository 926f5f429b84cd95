#pragma once

#include "services/NowPlayingNotice.h"

#include <QDBusConnection>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velmaru {

class MprisNowPlaying;
class UrlTextFetch;

// The metadata sources of the Advance page, by index.
enum class MetaSource : int { Internal = 0, Wmp = 1, Winamp = 2, ITunes = 3, Manual = 4, Custom = 5 };

// The custom source as the custom metadata dialog sets it.
struct CustomMetaSource {
    enum class Kind { Url, File, WindowClass, Disabled };
    Kind kind = Kind::Disabled;
    QString url;
    QString file;
    QString windowClass;

    bool operator==(const CustomMetaSource&) const = default;
};

// The loaded stream's tags, as the internal player offers them.
struct StreamTags {
    QString artist;
    QString name;
};

// GetMetaInfo: the song title each metadata source has now, and what the sources remember
// between two asks: the media players' last track (WMPName, WMPArtist) and the custom URL's last
// text (GotText). Lives on the main thread.
class MetaSources : public QObject {
    Q_OBJECT

public:
    using LoadedStreamTags = std::function<std::optional<StreamTags>()>;
    using WindowTitleOf = std::function<std::optional<QString>(const QString& windowClass)>;
    using Clock = std::function<QDateTime()>;

    explicit MetaSources(QObject* parent = nullptr);
    ~MetaSources() override;

    // The title of `source` now; empty when it has nothing. `currentTitle` is the title box's text,
    // which the custom URL keeps between its fetches. Asking starts what a source fetches in the
    // background (a player poll, the URL at seconds 0 and 30); arrived() tells when it is in.
    QString GetMetaInfo(MetaSource source, const QString& currentTitle);

    // A now-playing notice of a media player (the receiver's text).
    void receiveNowPlayingNotice(const QString& text);
    QString WMPName() const { return FPlayerTrack.name; }
    QString WMPArtist() const { return FPlayerTrack.artist; }

    void setCustom(const CustomMetaSource& custom) { FCustom = custom; }
    const CustomMetaSource& custom() const { return FCustom; }
    // While the custom metadata dialog is open the custom source has nothing.
    void setCustomDialogOpen(bool open) { FCustomDialogOpen = open; }

    // Seams: the internal player's tags (none until a player exists), the window titles (X11),
    // the D-Bus connection of the media players (the session bus, opened when first asked) and
    // the wall clock.
    void setLoadedStreamTags(LoadedStreamTags tags) { FLoadedStreamTags = std::move(tags); }
    void setWindowTitleOf(WindowTitleOf titleOf) { FWindowTitleOf = std::move(titleOf); }
    void setMediaPlayerBus(const QDBusConnection& bus);
    void setClock(Clock clock);

Q_SIGNALS:
    // A fetched text or a media player's track has come in: ask again now rather than at the next
    // tick.
    void arrived();

private:
    // The file and window-class choices of the custom source.
    QString customTitle() const;
    QString urlTitle(const QString& currentTitle, bool newHalfMinute, bool fetchArrived);
    void pollMediaPlayers();
    void takePlayerTrack(const NowPlaying& track);
    static qint64 halfMinuteOf(const QDateTime& moment);

    NowPlaying FPlayerTrack;
    CustomMetaSource FCustom;
    bool FCustomDialogOpen = false;
    QString GotText;
    // A fetch has ended and its text is the next answer of the URL source.
    bool FFetchArrived = false;
    // The half minute of the previous ask: the URL is fetched in the first ask of each new one.
    qint64 FLastHalfMinute = 0;

    LoadedStreamTags FLoadedStreamTags;
    WindowTitleOf FWindowTitleOf;
    Clock FClock;
    std::unique_ptr<MprisNowPlaying> FMediaPlayers;
    std::unique_ptr<UrlTextFetch> FFetch;
};

} // namespace velmaru
