// "settings.ini" through the pages: what SettingsFile loads shows in the controls, and what the
// controls show is what is saved.
#include "audio/AudioRuntime.h"
#include "audio/relay/MixerControls.h"
#include "core/IniFile.h"
#include "core/ProgramFolder.h"
#include "core/ServiceConfig.h"
#include "core/Settings.h"
#include "core/SettingsFile.h"
#include "core/TextCodec.h"
#include "player/InternalPlayer.h"
#include "services/titles/TitleFollower.h"
#include "support/Controls.h"
#include "support/EveryKeySettings.h"
#include "support/SettingsFolder.h"
#include "ui/pages/FormAdvance.h"
#include "ui/pages/FormEffect.h"
#include "ui/pages/FormGeneral.h"
#include "ui/pages/FormInternal.h"
#include "ui/pages/FormStream.h"
#include "ui/pages/FormTool.h"
#include "ui/pages/LiveMuteLink.h"
#include "ui/widgets/PropertyList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace velmaru;
using velmaru::test::control;

namespace {

// Each test works on a settings file at path() in the folder the base fixture provides, written
// with writeSettings, and drives six pages that share one AudioRuntime.
class PageSettingsTest : public test::SettingsFolderTest {
protected:
    void SetUp() override {
        SettingsFolderTest::SetUp();
        // Links the live-mute controls of the advance, internal and effect pages before anything
        // loads; the check that SpeedLiveMute is on after loading relies on this.
        linkLiveMutes(advance, internal, effect);
    }

    // As the main window does at start-up: the file loaded and shown on every page.
    Settings load() {
        // Loading alone can rewrite the file: old [Mixing] keys are converted and written back
        // here, before any save.
        const Settings settings = SettingsFile(path()).load();
        general.apply(settings);
        advance.apply(settings);
        stream.apply(settings);
        internal.apply(settings);
        effect.apply(settings);
        tool.apply(settings);
        // The loaded copy is returned so that collect can start from it and keep the values no
        // page shows.
        return settings;
    }
    // As at exit: the loaded copy with what every page shows now.
    Settings collect(Settings settings) const {
        // Settings arrives by value, and each page writes only what it shows into the copy. Every
        // other field keeps what was loaded, which is how the unknown section and unshown keys
        // survive a save.
        general.collect(settings);
        advance.collect(settings);
        stream.collect(settings);
        internal.collect(settings);
        effect.collect(settings);
        tool.collect(settings);
        return settings;
    }

    AudioRuntime runtime;
    // A reference into the runtime, so the pages and the player below change the runtime's own
    // mixer values, as the masterVolume check shows.
    MixerControls& controls = runtime.controls();
    // Members are built in declaration order: titles comes before advance, player before internal,
    // and runtime before everything that uses controls, so each object passed to a constructor
    // already exists.
    TFormGeneral general{controls, {}};
    TitleFollower titles;
    TFormAdvance advance{controls, titles};
    TFormStream stream;
    InternalPlayer player{runtime.playerPath(), controls.playerPreamp};
    TFormInternal internal{controls, player};
    TFormEffect effect{runtime};
    TFormTool tool{runtime};
};

} // namespace

TEST_F(PageSettingsTest, EveryKeyShowsInItsControlAndSavesBackUnchanged) {
    // All five encoder modes are offered before loading, so every encoder choice stored in the
    // fixture can be shown; a mode that is not offered is not chosen.
    stream.applyEncoderAvailability([] {
        TEncodeSet all;
        for (auto mode : {TCurrentMode::cmMP3, TCurrentMode::cmLame, TCurrentMode::cmACM, TCurrentMode::cmOgg,
                          TCurrentMode::cmOpus})
            all.include(mode);
        return all;
    }());
    writeSettings(QString::fromUtf16(test::kEveryKey));
    const Settings loaded = load();

    EXPECT_EQ(control<QComboBox>(&general, "EditServer")->currentText(), QStringLiteral("icecast.example"));
    EXPECT_EQ(control<QSpinBox>(&general, "SpinPort")->value(), 8010);
    EXPECT_EQ(general.serverType(), 1);
    EXPECT_EQ(control<QLineEdit>(&general, "EditPassword")->text(), QStringLiteral("secret"));
    EXPECT_EQ(general.masterVolumePosition(), 1250);
    EXPECT_EQ(control<QSlider>(&general, "MasterVolumeTrack")->value(), 1250);
    // The loaded position reaches the shared mixer controls as well as the slider.
    EXPECT_EQ(controls.masterVolume, 1250);
    EXPECT_TRUE(control<QPushButton>(&general, "SpeedMasterMute")->isChecked());
    EXPECT_EQ(control<TPropertyList>(&general, "PropGrid1")->value(u"Title"), QStringLiteral("深夜のラジオ"));
    EXPECT_TRUE(
        control<TPropertyList>(&general, "PropGrid2")->value(u"DJView").startsWith(QStringLiteral("dj◆")));
    EXPECT_FALSE(control<QCheckBox>(&general, "CheckPublicServer")->isChecked());
    EXPECT_EQ(control<QSpinBox>(&advance, "SpinReconnect")->value(), 25);
    EXPECT_EQ(advance.metaSourceIndex(), 2);
    EXPECT_FALSE(control<QToolButton>(&advance, "ButtonSendMetaAuto")->isEnabled());
    EXPECT_EQ(control<QSlider>(&advance, "VolumeLive")->value(), -800);
    EXPECT_EQ(controls.loopbackFader, -100);
    EXPECT_TRUE(control<QToolButton>(&stream, "SpeedLame")->isChecked());
    EXPECT_TRUE(control<QRadioButton>(&stream, "EncType2")->isChecked());
    EXPECT_EQ(control<QComboBox>(&stream, "EncodeBrate")->currentText(), QStringLiteral("128"));
    EXPECT_EQ(control<QSlider>(&stream, "TrackQuality")->value(), 45);
    EXPECT_EQ(control<QComboBox>(&stream, "ComboOggCodec")->currentText(), QStringLiteral("Opus"));
    EXPECT_EQ(control<QComboBox>(&stream, "ComboOpusBit")->currentText(), QStringLiteral("128"));
    EXPECT_EQ(control<QComboBox>(&stream, "ComboAACType")->currentIndex(), 1);
    EXPECT_EQ(control<QSlider>(&internal, "IntlPreScrollBar")->value(), -6);
    EXPECT_EQ(control<QSlider>(&internal, "InternalVolume")->value(), -2500);
    EXPECT_EQ(control<QSlider>(&internal, "ScrollDest")->value(), 30);
    // The three live mutes move together.
    EXPECT_TRUE(control<QToolButton>(&advance, "SpeedLiveMute")->isChecked());
    EXPECT_EQ(control<QSlider>(&effect, "PreScrollBar")->value(), 3);
    EXPECT_EQ(control<QSlider>(&effect, "EqScrollBar1")->value(), -12);
    EXPECT_EQ(control<QSlider>(&tool, "TrackGate")->value(), 400);
    EXPECT_EQ(control<QSlider>(&tool, "TrackLimitter")->value(), 65);
    // Values no page shows stay with the window.
    EXPECT_EQ(loaded.etc.device, QStringLiteral("Default Device"));
    EXPECT_TRUE(loaded.meta.customUseWindowClass);
    EXPECT_EQ(loaded.player.loopbackLastID, QStringLiteral("rig_out"));
    EXPECT_EQ(loaded.etc.naishoCode, QStringLiteral("secret"));

    // Saves what the pages show, merged over the loaded copy, then reads the file back
    // independently.
    ASSERT_TRUE(SettingsFile(path()).save(collect(loaded)));
    IniFile saved;
    ASSERT_TRUE(saved.load(path()));
    // Every key of the fixture is written back with its value, the unknown section too.
    const QStringList lines = QString::fromUtf16(test::kEveryKey).split(QLatin1Char('\n'));
    QString section;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1Char('['))) {
            // Drops the brackets: [Mixing] has 8 characters, and mid(1, 6) gives Mixing.
            section = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines without '=' carry no key and are skipped.
        if (eq < 0)
            continue;
        // A key absent from the saved file reads as <missing>, so a failure shows what was lost
        // along with its section and key.
        EXPECT_EQ(saved.readString(section, line.left(eq), QStringLiteral("<missing>")), line.mid(eq + 1))
            << section.toStdString() << "/" << line.left(eq).toStdString();
    }
    QFile raw(path());
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // The title must appear as cp932 bytes in the raw file, so that text is written in that
    // encoding.
    EXPECT_TRUE(raw.readAll().contains(cp932::encode(QStringLiteral("深夜のラジオ"))));
}

TEST_F(PageSettingsTest, OldMixingKeysAreConvertedAndWrittenBackAtOnce) {
    // Only the old Live and Player keys are written, and no save is called afterwards.
    writeSettings(QStringLiteral("[Mixing]\nLive=65535\nPlayer=0\n"));
    load();
    EXPECT_EQ(control<QSlider>(&advance, "VolumeLive")->value(), -1000);
    EXPECT_EQ(control<QSlider>(&advance, "VolumePlayer")->value(), 0);
    IniFile rewritten;
    ASSERT_TRUE(rewritten.load(path()));
    // load() itself wrote LiveNew=1000 and removed Live, so the converted value is in the file at
    // once.
    EXPECT_EQ(rewritten.readInteger(QStringLiteral("Mixing"), QStringLiteral("LiveNew"), 0), 1000);
    EXPECT_FALSE(rewritten.value(QStringLiteral("Mixing"), QStringLiteral("Live")).has_value());
}

TEST_F(PageSettingsTest, MissingFileAndGarbageGiveDefaultsOrClampedValues) {
    // No file has been written yet, so every control shows its default.
    load();
    EXPECT_EQ(control<QComboBox>(&general, "EditServer")->currentText(),
              ServiceConfig::current().DirectoryStandardServer);
    EXPECT_EQ(control<QSpinBox>(&general, "SpinPort")->value(), 8000);
    EXPECT_EQ(control<QLineEdit>(&general, "EditPassword")->text(), QStringLiteral("qumbe"));
    EXPECT_EQ(control<TPropertyList>(&general, "PropGrid2")->value(u"DJ"),
              QStringLiteral("ベルマルユーザー"));
    EXPECT_EQ(control<QComboBox>(&stream, "EncodeBrate")->currentText(), QStringLiteral("32"));
    EXPECT_EQ(control<QComboBox>(&stream, "EncodeSRate")->currentText(), QStringLiteral("22050"));
    EXPECT_EQ(control<QSlider>(&tool, "TrackGate")->value(), 800);
    EXPECT_EQ(control<QSlider>(&advance, "VolumePlayer")->value(), -500);

    // The garbage lines before [MasterVolume] must not stop the keys after them from loading.
    writeSettings(
        QStringLiteral("garbage line\n\xff\xfe[[]]\n[MasterVolume]\nLevel=999\n[Server]\nPort=eighty\n"
                       "[MP3Encode]\nBitrate=999\n[Mixing]\nLiveNew=99999\n"));
    load();
    EXPECT_EQ(control<QSlider>(&general, "MasterVolumeTrack")->value(), -3000); // +999 dB asked, +30 dB given
    // Eighty is not a number, so the default port 8000 stays.
    EXPECT_EQ(control<QSpinBox>(&general, "SpinPort")->value(), 8000);
    // Not in the list: the nearest listed rate.
    EXPECT_EQ(control<QComboBox>(&stream, "EncodeBrate")->currentText(), QStringLiteral("360"));
    // LiveNew=99999 ends at the same -1000 as the converted old maximum.
    EXPECT_EQ(control<QSlider>(&advance, "VolumeLive")->value(), -1000);
}

TEST_F(PageSettingsTest, LastStoredEngineWinsAndMissingEnginesAreNotChosen) {
    TEncodeSet all;
    for (auto mode : {TCurrentMode::cmMP3, TCurrentMode::cmLame, TCurrentMode::cmACM})
        all.include(mode);
    stream.applyEncoderAvailability(all);
    writeSettings(QStringLiteral("[Stream]\nMP3UseACM=1\nMP3UseLame=1\nMP3UseGogo=1\n"));
    // All three flags are set and all three engines are offered; SpeedGogo, the last one stored,
    // is expected to win.
    load();
    EXPECT_TRUE(control<QToolButton>(&stream, "SpeedGogo")->isChecked());

    TEncodeSet gogoOnly;
    gogoOnly.include(TCurrentMode::cmMP3);
    stream.applyEncoderAvailability(gogoOnly);
    writeSettings(QStringLiteral("[Stream]\nMP3UseLame=1\nMP3UseGogo=0\n"));
    load();
    // Lame is asked for but not offered, and Gogo is switched off in the file, yet SpeedGogo stays
    // checked because cmMP3 is the only engine available.
    EXPECT_TRUE(control<QToolButton>(&stream, "SpeedGogo")->isChecked());
}

TEST_F(PageSettingsTest, UnwritableFolderSavesNothing) {
    QFile::remove(dir.filePath(QStringLiteral("Empty.ini")));
    // With Empty.ini removed, the folder's write test is run again; the save below must then fail
    // and create no file.
    ProgramFolder::runWriteTest();
    EXPECT_FALSE(SettingsFile(path()).save(collect(Settings{})));
    EXPECT_FALSE(QFile::exists(path()));
}
