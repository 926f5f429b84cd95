#pragma once

#include "core/FontRecord.h"

#include <QString>
#include <array>
#include <optional>

// Everything "settings.ini" keeps, one plain struct per area. Values are in the units of the controls
// that show them (slider positions, list texts); the settings table converts them to and from the
// file's units and holds every default.
namespace velmaru {

struct ServerSettings {
    QString server;
    int port = 0;
    int type = 0; // 0 Icecast 2, 1 SHOUTcast
    QString password;
};

struct MasterVolumeSettings {
    int position = 0; // hundredths of a dB, negated
    bool mute = false;
};

struct ProgramSettings {
    QString title, genre, explain, url, mount;
    QString dj, charset, icq, aim, irc;
    bool publicServer = false;
};

struct ReconnectSettings {
    bool enabled = false;
    int seconds = 0;
};

// The song-title source and the custom source's dialog.
struct MetaSettings {
    int source = 0;
    bool autoSendEnabled = false;
    bool customUseURL = false;
    bool customUseFile = false;
    bool customUseWindowClass = false;
    QString url, file, windowClass;
    bool customDisable = false;
};

// Fader positions of the four mixing channels, -1000 (100 %) ... 0.
struct MixingSettings {
    int live = 0;
    int player = 0;
    int voiceChat = 0;
    int loopback = 0;
};

struct StreamSettings {
    bool useMP3 = false, useOgg = false, useAAC = false;
    // MP3 engines stored as chosen; of several, the last of ACM, LAME, GOGO wins.
    bool engineACM = false, engineLame = false, engineGogo = false;
    int acmIndex = -1;
    bool writeWave = false, writeEncoded = false;
    QString writeFolder;
    int mp3Channel = 0; // 0 mono, 1 stereo
    QString mp3Bitrate, mp3SampleRate;
    bool psychoacoustic = false, lowpass16k = false;
    int oggCodec = 0;           // 0 Vorbis, 1 Opus
    int oggQualityPosition = 0; // hundredths, Vorbis
    QString opusBitrate;
    QString aacBitrate;
    int aacType = 0; // 0 HE, 1 LC
};

// The internal page: the player's preamp, mute and monitor, and the voice-chat and loopback trims.
struct PlayerSettings {
    bool mute = false;
    int preampPosition = 0;
    int monitorVolume = 0;
    int voiceChatTrim = 0;
    int loopbackTrim = 0;
    bool loopbackNextNone = false;
    QString loopbackLastID;
};

struct LiveSettings {
    static constexpr int EqBands = 10;
    bool mute = false;
    int preampPosition = 0;
    bool useEq = false;
    std::array<int, EqBands> eqPositions{}; // negated gains in dB, 32 Hz first
};

// Gate and limiter thresholds in tenths of a dB below full scale.
struct LiveInSettings {
    bool useGate = false;
    int gatePosition = 0;
    bool useLimiter = false;
    int limiterPosition = 0;
};

struct EtcSettings {
    bool notVerCheck = false;
    QString naishoCode;
    QString device; // empty: keep the device chosen when the list was filled
    std::optional<FontRecord> font;
};

// The main window's place on the screen; missing keys stay unknown.
struct WindowPlacement {
    std::optional<int> left, top, right, bottom;
    bool maximized = false;
};

struct Settings {
    ServerSettings server;
    MasterVolumeSettings master;
    ProgramSettings program;
    ReconnectSettings reconnect;
    MetaSettings meta;
    MixingSettings mixing;
    StreamSettings stream;
    PlayerSettings player;
    LiveSettings live;
    LiveInSettings liveIn;
    EtcSettings etc;
    WindowPlacement placement;
};

} // namespace velmaru
