#pragma once

#include "core/CancelToken.h"
#include "services/titles/NowPlayingNotice.h"

#include <QDBusConnection>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velmaru {

class MprisNowPlaying;
class TitleLookup;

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
// between two asks: the media players' last track (WMPName, WMPArtist), the custom URL's last
// text (GotText) and the last title a file or window lookup brought. Lives on the main thread.
class MetaSources : public QObject {
    Q_OBJECT

public:
    using LoadedStreamTags = std::function<std::optional<StreamTags>()>;
    using WindowTitleOf =
        std::function<std::optional<QString>(const QString& windowClass, const CancelToken& cancel)>;
    using Clock = std::function<QDateTime()>;

    explicit MetaSources(QObject* parent = nullptr);
    ~MetaSources() override;

    // The title of `source` now; empty when it has nothing. `currentTitle` is the title box's text,
    // which the custom URL keeps between its fetches. Asking starts what a source fetches in the
    // background (a player poll, the URL at seconds 0 and 30, a read of the custom file or a walk
    // of the windows, one at a time); arrived() tells when it is in. A file or window source
    // answers the ask right after that with its title and keeps `currentTitle` at every other.
    QString GetMetaInfo(MetaSource source, const QString& currentTitle);

    // A now-playing notice of a media player (the receiver's text).
    void receiveNowPlayingNotice(const QString& text);
    QString WMPName() const { return FPlayerTrack.name; }
    QString WMPArtist() const { return FPlayerTrack.artist; }

    void setCustom(const CustomMetaSource& custom) { FCustom = custom; }
    const CustomMetaSource& custom() const { return FCustom; }
    // While the custom metadata dialog is open the custom source has nothing.
    void setCustomDialogOpen(bool open) { FCustomDialogOpen = open; }

    // Seams: the internal player's tags (none until a player exists), the window titles (X11; called
    // on a worker, so it holds what it uses), the D-Bus connection of the media players (the
    // session bus, opened when first asked) and the wall clock.
    void setLoadedStreamTags(LoadedStreamTags tags) { FLoadedStreamTags = std::move(tags); }
    void setWindowTitleOf(WindowTitleOf titleOf) { FWindowTitleOf = std::move(titleOf); }
    void setMediaPlayerBus(const QDBusConnection& bus);
    void setClock(Clock clock);

Q_SIGNALS:
    // A fetched text or a media player's track has come in: ask again now rather than at the next
    // tick.
    void arrived();

private:
    // What a lookup on the worker reads: the custom file, or the topmost window of a class.
    struct LookupTarget {
        CustomMetaSource::Kind kind = CustomMetaSource::Kind::Disabled;
        QString name;

        bool operator==(const LookupTarget&) const = default;
    };
    struct LookedUp {
        LookupTarget target;
        QString title;
    };

    QString urlTitle(const QString& currentTitle, bool newHalfMinute, bool fetchArrived);
    // The title a lookup of `target` has just brought; otherwise nothing, and a lookup of it starts
    // unless one is under way.
    std::optional<QString> lookUp(const LookupTarget& target, const std::optional<LookedUp>& lookedUp);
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
    // The target of the lookup under way, or of the last one.
    LookupTarget FLookupTarget;
    // The last lookup has ended; the next ask takes its title.
    std::optional<LookedUp> FLookedUp;

    LoadedStreamTags FLoadedStreamTags;
    WindowTitleOf FWindowTitleOf;
    Clock FClock;
    std::unique_ptr<MprisNowPlaying> FMediaPlayers;
    std::unique_ptr<TitleLookup> FFetch; // the custom URL ("KThdComp2")
    // Last: destroying it joins a lookup under way before anything else goes.
    std::unique_ptr<TitleLookup> FLookup;
};

} // namespace velmaru
