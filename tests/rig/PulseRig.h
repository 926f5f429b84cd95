#pragma once

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <optional>

namespace velmaru::test {

// A private PulseAudio daemon for tests, never the desktop's: it lives in a fresh temporary
// folder with its own socket, and while the rig exists PULSE_SERVER points this process at it.
//
// Devices, in the server's order:
//   sinks   rig_out   "Rig Output"        s16le 2ch 44100 Hz, the default sink, plays silence
//           rig_other "Rig Other Output"  s16le 2ch 44100 Hz, plays a 1 kHz sine (kToneHz)
//           rig_low   "Rig Low Output"    s16le 1ch 48000 Hz, plays a 440 Hz sine (kLowToneHz)
//   sources rig_out.monitor, rig_other.monitor (the default source), rig_low.monitor,
//           rig_silence "Rig Silence", rig_sine "Rig Tone" (1 kHz, delivered in 2 s bursts)
// An idle null sink renders 2 s at a time, so its monitor would deliver in 2 s bursts; a
// low-latency loopback of silence into every sink keeps the monitors steady. That only takes hold
// when the sinks' first 2 s end, and until then monitors deliver nothing: waits must allow for it.
// The tones come from sine generators playing into the sinks, which never run dry (a loopback of
// a sine source leaves gaps under load).
//
// Usage: construct (a static one per suite will do), check ready() (log() tells why not), then
// open the devices above through a SoundServer; pactl() changes the rig, kill() crashes it.
class PulseRig {
public:
    static constexpr int kToneHz = 1000;
    static constexpr int kLowToneHz = 440;

    PulseRig()
        : FFolder(QDir::tempPath() + QStringLiteral("/pulse-rig-XXXXXX")),
          FPreviousServer(qEnvironmentVariableIsSet("PULSE_SERVER")
                              ? std::optional<QByteArray>(qgetenv("PULSE_SERVER"))
                              : std::nullopt) {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (!FFolder.isValid() || program.isEmpty() || !writeScript())
            return;
        qputenv("PULSE_SERVER", serverAddress().toUtf8());

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto* name : {"XDG_RUNTIME_DIR", "HOME", "PULSE_RUNTIME_PATH"})
            environment.insert(QString::fromLatin1(name), FFolder.path());
        FDaemon.setProcessEnvironment(environment);
        FDaemon.setWorkingDirectory(FFolder.path());
        FDaemon.setProcessChannelMode(QProcess::MergedChannels);
        FDaemon.setStandardOutputFile(FFolder.filePath(QStringLiteral("daemon.log")));
        FDaemon.start(program, {QStringLiteral("--daemonize=no"), QStringLiteral("--system=no"),
                                QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--realtime=no"),
                                QStringLiteral("--high-priority=no"), QStringLiteral("--disable-shm=yes"),
                                QStringLiteral("-n"), QStringLiteral("-F"), scriptPath()});
        if (!FDaemon.waitForStarted(5000))
            return;
        QElapsedTimer waited;
        waited.start();
        while (!FReady && FDaemon.state() == QProcess::Running && waited.elapsed() < 5000) {
            FReady = pactl({QStringLiteral("info")}).has_value();
            if (!FReady)
                QThread::msleep(50);
        }
        // A moment for the loopbacks to start.
        if (FReady && waited.elapsed() < kSettleMs)
            QThread::msleep(static_cast<unsigned long>(kSettleMs - waited.elapsed()));
    }

    ~PulseRig() {
        stop();
        if (FPreviousServer)
            qputenv("PULSE_SERVER", *FPreviousServer);
        else
            qunsetenv("PULSE_SERVER");
    }

    PulseRig(const PulseRig&) = delete;
    PulseRig& operator=(const PulseRig&) = delete;

    static bool available() {
        return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty();
    }

    bool ready() const { return FReady; }
    QString serverAddress() const {
        return QStringLiteral("unix:") + FFolder.filePath(QStringLiteral("native"));
    }

    // The daemon's own output, for failure messages.
    QString log() const {
        QFile file(FFolder.filePath(QStringLiteral("daemon.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Runs pactl against the rig; its output, or nothing when it failed or took over 5 s.
    std::optional<QString> pactl(const QStringList& arguments) const {
        QProcess process;
        process.start(QStringLiteral("pactl"),
                      QStringList{QStringLiteral("--server=") + serverAddress()} + arguments);
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(1000);
            return std::nullopt;
        }
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    // Kills the daemon outright, like a crash.
    void kill() {
        if (FDaemon.state() == QProcess::NotRunning)
            return;
        FDaemon.kill();
        FDaemon.waitForFinished(3000);
    }

private:
    static constexpr qint64 kSettleMs = 300;

    QString scriptPath() const { return FFolder.filePath(QStringLiteral("private.pa")); }

    bool writeScript() const {
        QFile script(scriptPath());
        if (!script.open(QIODevice::WriteOnly | QIODevice::Text))
            return false;
        const QString text = QStringLiteral(
            "load-module module-native-protocol-unix socket=%1 auth-anonymous=1\n"
            "load-module module-null-sink sink_name=rig_out "
            "sink_properties='device.description=\"Rig Output\"'\n"
            "load-module module-null-sink sink_name=rig_other "
            "sink_properties='device.description=\"Rig Other Output\"'\n"
            "load-module module-null-sink sink_name=rig_low rate=48000 channels=1 "
            "sink_properties='device.description=\"Rig Low Output\"'\n"
            "load-module module-null-source source_name=rig_silence description='Rig Silence'\n"
            "load-module module-sine-source source_name=rig_sine frequency=%2 rate=44100 "
            "source_properties='device.description=\"Rig Tone\"'\n"
            // Before any stream: a new default moves every stream not pinned to its device.
            "set-default-sink rig_out\n"
            "set-default-source rig_other.monitor\n"
            "load-module module-sine sink=rig_other frequency=%2 rate=44100\n"
            "load-module module-sine sink=rig_low frequency=%3 rate=44100\n"
            "load-module module-loopback source=rig_silence sink=rig_out %4\n"
            "load-module module-loopback source=rig_silence sink=rig_other %4\n"
            "load-module module-loopback source=rig_silence sink=rig_low %4\n");
        const QString pinnedLowLatency =
            QStringLiteral("latency_msec=20 source_dont_move=true sink_dont_move=true");
        return script.write(text.arg(FFolder.filePath(QStringLiteral("native")))
                                .arg(kToneHz)
                                .arg(kLowToneHz)
                                .arg(pinnedLowLatency)
                                .toUtf8()) > 0;
    }

    void stop() {
        if (FDaemon.state() == QProcess::NotRunning)
            return;
        FDaemon.terminate();
        if (!FDaemon.waitForFinished(3000))
            kill();
    }

    QTemporaryDir FFolder;
    std::optional<QByteArray> FPreviousServer;
    QProcess FDaemon;
    bool FReady = false;
};

} // namespace velmaru::test
