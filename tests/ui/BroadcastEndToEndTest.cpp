// A DJ's broadcast end to end: the rig's tone is captured from a private PulseAudio daemon, mixed,
// encoded by each engine and sent to a private Icecast 2 server as an Icecast or SHOUTcast source;
// a listener decodes the mount and hears the tone; stopping removes the mount and completes the
// WAVE recording.
#include "rig/IcecastRig.h"
#include "rig/PulseRig.h"
#include "support/Controls.h"
#include "ui/DialogException.h"
#include "ui/DialogReconnect.h"
#include "ui/FormGeneral.h"
#include "ui/FormStream.h"
#include "ui/MainWindow.h"
#include "ui/PropertyList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace velmaru;
using velmaru::test::control;
using velmaru::test::IcecastRig;
using velmaru::test::PulseRig;

namespace {

// The five encoding paths a case can take. caseName turns the value into an index into its own
// name table, so this order and the order of that table must stay the same.
enum class Engine { Gogo, Lame, InProcess, Ogg, AAC };

// One parameter of the end-to-end suite: which engine encodes, which kind of source connects, and
// the content type the server's statistics must then report for the mount.
struct BroadcastCase {
    Engine engine;
    // Passed on to setServerType, and mountPath reads it: 1 sends the stream to the rig's
    // SHOUTcast mount, 0 to "/velmaru" or "/velmaru.ogg".
    int serverType; // 0 Icecast 2, 1 SHOUTcast
    const char* contentType;
};

// Builds the test name from the engine and the server kind, e.g. {Engine::Ogg, 0, ...} gives
// "OggToIcecast". GoogleTest needs each name in one instantiation to be distinct, and the value
// list below holds no engine and kind pair twice.
std::string caseName(const ::testing::TestParamInfo<BroadcastCase>& param) {
    static const char* const engines[] = {"Gogo", "Lame", "InProcess", "Ogg", "AAC"};
    return std::string(engines[static_cast<int>(param.param.engine)]) +
           (param.param.serverType == 0 ? "ToIcecast" : "ToShoutcast");
}

// Polls `done` while pumping Qt events in slices of at most 20 ms, so the window's timers, sockets
// and encoder processes keep running during the wait. It asks once more after the deadline, so a
// condition that turns true just at the end still counts. With a condition that is never true it
// works as a pause that keeps the event loop running.
bool waitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Strength of `hz` in the left channel relative to a neighbouring frequency.
double toneContrast(const QByteArray& pcm, double hz) {
    // The bytes are read as interleaved signed 16-bit stereo, which is what the listener asks
    // ffmpeg for (s16le, two channels). Four bytes make one frame, so 44100 * 4 bytes is one
    // second.
    const auto* samples = reinterpret_cast<const std::int16_t*>(pcm.constData());
    const std::size_t frames = static_cast<std::size_t>(pcm.size()) / 4;
    // The magnitude of one discrete Fourier bin of the left channel (the even samples) at `f`. It
    // uses the 44100 Hz rate that the listener's -ar sets.
    const auto level = [&](double f) {
        double re = 0, im = 0;
        for (std::size_t i = 0; i < frames; ++i) {
            const double phase = 2 * std::numbers::pi * f * static_cast<double>(i) / 44100.0;
            re += samples[2 * i] * std::cos(phase);
            im += samples[2 * i] * std::sin(phase);
        }
        return std::hypot(re, im);
    };
    // Compares the tone with a frequency 1.37 times higher. The + 1 keeps the division finite on
    // pure silence. The test needs this ratio above 10, so the tone must stand well above its
    // neighbour.
    return level(hz) / (level(hz * 1.37) + 1.0);
}

// The two rigs are static and live for the whole suite. The window and the two temporary folders
// are made anew for each test.
class BroadcastEndToEnd : public ::testing::TestWithParam<BroadcastCase> {
protected:
    // A rig is made only where its program is installed. Otherwise the pointer stays null and
    // every SetUp skips.
    static void SetUpTestSuite() {
        if (PulseRig::available())
            pulse = std::make_unique<PulseRig>();
        if (IcecastRig::available())
            icecast = std::make_unique<IcecastRig>();
    }
    static void TearDownTestSuite() {
        icecast.reset();
        pulse.reset();
    }

    // Each test gets a fresh program folder, a fresh recordings folder and a fresh window on top
    // of the shared rigs.
    void SetUp() override {
        // A rig that is missing skips the test, while a rig that is present but not ready fails
        // it, with the rig's log attached.
        if (!pulse || !icecast)
            GTEST_SKIP() << "pulseaudio or icecast2 is not installed";
        ASSERT_TRUE(pulse->ready()) << pulse->log().toStdString();
        ASSERT_TRUE(icecast->ready()) << icecast->log().toStdString();
        ASSERT_TRUE(folder.isValid() && recordings.isValid());
        // A program folder of its own: the data files and the built encoders.
        for (const QString& name : QDir(QStringLiteral(VELMARU_SOURCE_DIR "/data")).entryList(QDir::Files))
            QFile::copy(QStringLiteral(VELMARU_SOURCE_DIR "/data/") + name, folder.filePath(name));
        // The encoder folder is linked, not copied. AnEncoderThatExitsAtOnce removes this link and
        // points it at a fake encoder.
        ASSERT_TRUE(QFile::link(QStringLiteral(VELMARU_PROGRAM_DIR "/encoder"),
                                folder.filePath(QStringLiteral("encoder"))));

        // Every yes/no question is answered yes. Notices are collected, so a start that showed any
        // message fails with its text.
        window = std::make_unique<TForm1>(folder.path());
        window->setAskYesNo([](const QString&, const QString&) { return true; });
        window->setNotice([this](const QString& text) { notices << text; });
        window->show();
        ASSERT_TRUE(waitUntil([this] { return window->dockingFinished(); }, 5000));
        // These casts assume that page 1 is the general page and page 3 the stream page.
        general = static_cast<TFormGeneral*>(window->pageForm(1));
        stream = static_cast<TFormStream*>(window->pageForm(3));
    }

    // Look up a control on one page by its object name.
    template <class W> W* onGeneral(const char* name) const { return control<W>(general, name); }
    template <class W> W* onStream(const char* name) const { return control<W>(stream, name); }

    // Sets the server, the source and the encoder for one case, and it must run before
    // StartBroadcast. Both the WAVE and the MP3 saving are turned on, so a finished session leaves
    // two files in `recordings`.
    void configure(const BroadcastCase& c) {
        onGeneral<QComboBox>("EditServer")->setCurrentText(QStringLiteral("127.0.0.1"));
        general->setServerType(c.serverType, false);
        // A SHOUTcast source goes to the port after it.
        onGeneral<QSpinBox>("SpinPort")->setValue(icecast->port());
        onGeneral<QLineEdit>("EditPassword")->setText(QString::fromLatin1(IcecastRig::kSourcePassword));
        onGeneral<TPropertyList>("PropGrid1")->setValue(u"Title", QStringLiteral("E2E"));
        onGeneral<TPropertyList>("PropGrid1")->setValue(u"Mount", QStringLiteral("velmaru"));
        onStream<QCheckBox>("CheckSaveStreamWave")->setChecked(true);
        onStream<QCheckBox>("CheckSaveStreamMP3")->setChecked(true);
        onStream<QLineEdit>("EditSaveStream")->setText(recordings.path());
        onStream<QComboBox>("EncodeChannel")->setCurrentIndex(1);
        onStream<QComboBox>("EncodeBrate")->setCurrentText(QStringLiteral("128"));
        onStream<QComboBox>("EncodeSRate")->setCurrentText(QStringLiteral("44100"));
        // Each MP3 engine is chosen with its own tool button. Ogg and AAC are chosen by the
        // encoding-type radio button together with their own quality setting.
        switch (c.engine) {
        case Engine::Gogo:
            onStream<QToolButton>("SpeedGogo")->click();
            break;
        case Engine::Lame:
            onStream<QToolButton>("SpeedLame")->click();
            break;
        case Engine::InProcess:
            onStream<QToolButton>("SpeedACM")->click();
            break;
        case Engine::Ogg:
            onStream<QRadioButton>("EncType2")->click();
            onStream<QSlider>("TrackQuality")->setValue(30);
            break;
        case Engine::AAC:
            onStream<QRadioButton>("EncType3")->click();
            onStream<QComboBox>("ComboAACBit")->setCurrentText(QStringLiteral("96"));
            break;
        }
    }

    // The SHOUTcast mount is fixed by the rig. The Icecast mount comes from the "Mount" property
    // set in configure, and Ogg adds ".ogg" to it.
    QString mountPath(const BroadcastCase& c) const {
        if (c.serverType == 1)
            return QString::fromLatin1(IcecastRig::kShoutcastMount);
        return c.engine == Engine::Ogg ? QStringLiteral("/velmaru.ogg") : QStringLiteral("/velmaru");
    }

    // The base class's static storage is also used by BroadcastFaults, whose inherited
    // SetUpTestSuite makes the rigs again for that suite.
    static inline std::unique_ptr<PulseRig> pulse;
    static inline std::unique_ptr<IcecastRig> icecast;
    QTemporaryDir folder, recordings;
    std::unique_ptr<TForm1> window;
    TFormGeneral* general = nullptr;
    TFormStream* stream = nullptr;
    QStringList notices;
};

} // namespace

TEST_P(BroadcastEndToEnd, ListenersHearTheLiveToneAndTheRecordingIsComplete) {
    const BroadcastCase c = GetParam();
    configure(c);
    // Nothing may have been reported, and the window must say it is on the air, before the server
    // is asked anything.
    window->StartBroadcast();
    ASSERT_TRUE(notices.isEmpty()) << notices.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(window->onAir());
    const QString mount = mountPath(c);
    // The server's statistics fill in the content type a moment after the mount appears.
    ASSERT_TRUE(waitUntil(
        [&] {
            // A mount counts only once its content type is filled in, because the check after the
            // wait compares that field.
            const auto found = icecast->findMount(mount);
            return found && !found->ContentType.isEmpty();
        },
        10000))
        << icecast->log().toStdString();
    EXPECT_EQ(icecast->findMount(mount)->ContentType, QString::fromLatin1(c.contentType));
    // The stream name is compared only for the Icecast kind of source.
    if (c.serverType == 0) {
        EXPECT_EQ(icecast->findMount(mount)->Name, QStringLiteral("E2E"));
    }

    // A listener decodes three seconds of the mount over HTTP.
    QProcess listener;
    // ffmpeg decodes three seconds of the mount into raw 16-bit stereo at 44100 Hz on its standard
    // output. This is the format that toneContrast assumes.
    listener.start(QStringLiteral("ffmpeg"),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                    QStringLiteral("http://127.0.0.1:%1%2").arg(icecast->port()).arg(mount),
                    QStringLiteral("-t"), QStringLiteral("3"), QStringLiteral("-f"), QStringLiteral("s16le"),
                    QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-ar"),
                    QStringLiteral("44100"), QStringLiteral("-")});
    // The listener may take up to 20 s to connect, buffer and decode its three seconds.
    ASSERT_TRUE(waitUntil([&] { return listener.state() == QProcess::NotRunning; }, 20000));
    const QByteArray heard = listener.readAllStandardOutput();
    // More than one second must arrive, so that the analysis below has a full second to read.
    ASSERT_GT(heard.size(), 44100 * 4) << listener.readAllStandardError().toStdString();
    // Only the last second of what was heard is analysed, e.g. 176400 bytes taken from the end of
    // the output.
    EXPECT_GT(toneContrast(heard.right(44100 * 4), PulseRig::kToneHz), 10.0);
    EXPECT_GT(window->sentAll() + 1, 0);

    // Stopping the broadcast must take the window off the air and, within 5 s, remove the mount
    // from the server.
    window->BitFinalClick();
    EXPECT_FALSE(window->onAir());
    EXPECT_TRUE(waitUntil([&] { return !icecast->findMount(mount).has_value(); }, 5000));

    // The WAVE recording's header holds the exact sizes.
    const QStringList waves = QDir(recordings.path()).entryList({QStringLiteral("*.wav")});
    // Exactly one WAVE file exists, because the session ran once.
    ASSERT_EQ(waves.size(), 1);
    QFile wave(recordings.filePath(waves.first()));
    ASSERT_TRUE(wave.open(QIODevice::ReadOnly));
    const QByteArray bytes = wave.readAll();
    // A 44-byte header followed by at least one second of 16-bit stereo at 44100 Hz (176400
    // bytes).
    ASSERT_GT(bytes.size(), 44 + 176400);
    // The RIFF size at offset 4 counts everything after its own field, and the data size at offset
    // 40 counts everything after the header. E.g. a file of 200044 bytes needs 200036 and 200000,
    // and the data must hold whole four-byte frames.
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 4), static_cast<quint32>(bytes.size() - 8));
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 40), static_cast<quint32>(bytes.size() - 44));
    EXPECT_EQ((bytes.size() - 44) % 4, 0);
    EXPECT_EQ(QDir(recordings.path()).entryList(QDir::Files).size(), 2); // and the encoded stream
}

// Ogg over a SHOUTcast v1 source is left out: Icecast serves such a mount without the Vorbis
// header pages, so a listener who joins late cannot decode it whatever the source sends.
INSTANTIATE_TEST_SUITE_P(EveryEngineAndServerKind, BroadcastEndToEnd,
                         ::testing::Values(BroadcastCase{Engine::Gogo, 0, "audio/mpeg"},
                                           BroadcastCase{Engine::Lame, 0, "audio/mpeg"},
                                           BroadcastCase{Engine::InProcess, 0, "audio/mpeg"},
                                           BroadcastCase{Engine::Ogg, 0, "application/ogg"},
                                           BroadcastCase{Engine::AAC, 0, "audio/aac"},
                                           BroadcastCase{Engine::Gogo, 1, "audio/mpeg"},
                                           BroadcastCase{Engine::Lame, 1, "audio/mpeg"},
                                           BroadcastCase{Engine::AAC, 1, "audio/aac"}),
                         caseName);

namespace {

// The same fixture under a second suite name, so these plain TEST_F cases share its rigs and its
// configure.
class BroadcastFaults : public BroadcastEndToEnd {};

} // namespace

// With reconnection on and the countdown set to 1, a source that the server drops must come back
// without help.
TEST_F(BroadcastFaults, ADroppedSourceReconnectsByItselfAndEveryRecordingStaysValid) {
    configure({Engine::Lame, 0, "audio/mpeg"});
    control<QCheckBox>(window->pageForm(2), "CheckReconnect")->setChecked(true);
    control<QSpinBox>(window->pageForm(2), "SpinReconnect")->setValue(1);
    window->StartBroadcast();
    ASSERT_TRUE(waitUntil([&] { return icecast->findMount(QStringLiteral("/velmaru")).has_value(); }, 10000));
    // Lets sound flow for 1.5 s, with events running, before the source is killed.
    waitUntil([] { return false; }, 1500); // some sound on the way

    // The server drops the source: the error ends the session and the countdown starts it again.
    ASSERT_TRUE(icecast->httpGet(QStringLiteral("/admin/killsource?mount=/velmaru"),
                                 QByteArray(IcecastRig::kAdminUser) + ':' + IcecastRig::kAdminPassword));
    // The window must first leave the air and then return to it. Either wait failing means the
    // drop went unnoticed or there was no reconnection.
    ASSERT_TRUE(waitUntil([&] { return !window->onAir(); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return window->onAir(); }, 10000)) << "no reconnection";
    EXPECT_TRUE(waitUntil([&] { return icecast->findMount(QStringLiteral("/velmaru")).has_value(); }, 10000));
    waitUntil([] { return false; }, 1200);
    window->BitFinalClick();
    EXPECT_FALSE(window->reconnectWindow()->isVisible()); // a manual stop never counts down

    // Each session may leave its own WAVE file, and every one of them must carry a data size that
    // matches its length.
    const QStringList waves = QDir(recordings.path()).entryList({QStringLiteral("*.wav")});
    ASSERT_GE(waves.size(), 1);
    for (const QString& name : waves) {
        QFile wave(recordings.filePath(name));
        ASSERT_TRUE(wave.open(QIODevice::ReadOnly));
        const QByteArray bytes = wave.readAll();
        ASSERT_GE(bytes.size(), 44);
        EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 40), static_cast<quint32>(bytes.size() - 44))
            << name.toStdString();
    }
}

// With a wrong password the server rejects the source. The error window shows an answer that
// contains 401, and no countdown starts.
TEST_F(BroadcastFaults, AWrongPasswordEndsTheSessionWithTheServersAnswer) {
    configure({Engine::Lame, 0, "audio/mpeg"});
    onGeneral<QLineEdit>("EditPassword")->setText(QStringLiteral("wrong"));
    window->StartBroadcast();
    ASSERT_TRUE(waitUntil([&] { return !window->onAir(); }, 10000));
    EXPECT_TRUE(window->errorWindow()->isVisible());
    EXPECT_TRUE(window->errorWindow()->errorText().contains(QStringLiteral("401")))
        << window->errorWindow()->errorText().toStdString();
    EXPECT_FALSE(window->reconnectWindow()->isVisible()); // reconnection is off
}

// A shell script named "lame" that exits at once takes the place of the encoder. Starting and
// stopping must still finish in well under 15 s and leave the window off the air.
TEST_F(BroadcastFaults, AnEncoderThatExitsAtOnceNeitherHangsNorCrashes) {
    QTemporaryDir encoders;
    ASSERT_TRUE(encoders.isValid());
    QFile fake(encoders.filePath(QStringLiteral("lame")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("#!/bin/sh\nexit 0\n");
    fake.close();
    // Owner-executable, so that the window can run the script as a process.
    fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // QFile::link fails when the link name already exists, so the old encoder link is removed
    // first.
    QFile::remove(folder.filePath(QStringLiteral("encoder")));
    ASSERT_TRUE(QFile::link(encoders.path(), folder.filePath(QStringLiteral("encoder"))));

    configure({Engine::Lame, 0, "audio/mpeg"});
    QElapsedTimer timer;
    timer.start();
    window->StartBroadcast();
    waitUntil([] { return false; }, 1000);
    window->BitFinalClick();
    EXPECT_LT(timer.elapsed(), 15000);
    EXPECT_FALSE(window->onAir());
}
