/*
 * Declares the two MPRIS D-Bus adaptors. Each is a QDBusAbstractAdaptor child of an MprisPlayer,
 * so its properties and public slots are exported on that object. The root adaptor reports fixed
 * answers: no quit, no raise, no track list, and no URI schemes or MIME types. The player adaptor
 * reports a fixed rate of 1.0, no seeking and controls always available. It reads status, metadata
 * and position from the player each time they are asked for.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QStringList>
#include <QVariantMap>

namespace velmaru {

class MprisPlayer;

// org.mpris.MediaPlayer2: who we are. The window is neither raised nor closed from outside.
class MprisRootInterface : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)

public:
    // The adaptor is created as a child of player and is deleted with it.
    explicit MprisRootInterface(MprisPlayer* player);

    bool CanQuit() const { return false; }
    bool CanRaise() const { return false; }
    bool HasTrackList() const { return false; }
    QString Identity() const { return QStringLiteral("VelMaru"); }
    // Both lists are empty, so nothing advertises opening URIs or files over MPRIS.
    QStringList SupportedUriSchemes() const { return {}; }
    QStringList SupportedMimeTypes() const { return {}; }

public Q_SLOTS:
    // Part of the interface; CanRaise and CanQuit say they do nothing.
    void Raise() {}
    void Quit() {}
};

// org.mpris.MediaPlayer2.Player: the media keys and what plays.
class MprisPlayerInterface : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(double Rate READ Rate)
    Q_PROPERTY(double MinimumRate READ Rate)
    Q_PROPERTY(double MaximumRate READ Rate)
    Q_PROPERTY(bool CanGoNext READ CanControl)
    Q_PROPERTY(bool CanGoPrevious READ CanControl)
    Q_PROPERTY(bool CanPlay READ CanControl)
    Q_PROPERTY(bool CanPause READ CanControl)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ CanControl)

public:
    // player must be non-null, since it is dereferenced to set FPlayer.
    explicit MprisPlayerInterface(MprisPlayer* player);

    QString PlaybackStatus() const;
    QVariantMap Metadata() const;
    qlonglong Position() const;
    // Rate, MinimumRate and MaximumRate all read this, so the playback speed is fixed at 1.0.
    double Rate() const { return 1.0; }
    // This matches the class: it declares no Seek or SetPosition slot.
    bool CanSeek() const { return false; }
    // CanGoNext, CanGoPrevious, CanPlay and CanPause also read this, so all report true even with
    // an empty playlist.
    bool CanControl() const { return true; }

public Q_SLOTS:
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Next();
    void Previous();

private:
    // This stays valid for the adaptor's lifetime because the adaptor is a child of that player.
    MprisPlayer& FPlayer;
};

} // namespace velmaru
