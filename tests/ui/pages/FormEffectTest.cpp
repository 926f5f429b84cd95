/*
 * Tests the live-effect page against a real AudioRuntime. It covers effect buttons that sound
 * while held or latch once locked, the equalizer switch, and on states that survive a capture
 * switch. It also covers equalizer presets kept in Eq.ini. The fixture builds the page in a
 * settings folder from its base class. It replaces the preset-name prompt with a lambda that
 * records the prefilled text and returns answer, where an empty optional stands for Cancel.
 */
#include "ui/pages/FormEffect.h"
#include "audio/AudioRuntime.h"
#include "core/IniFile.h"
#include "support/Controls.h"
#include "support/SettingsFolder.h"
#include "ui/pages/FormTool.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace velmaru;
using velmaru::test::control;

namespace {

class FormEffectTest : public test::SettingsFolderTest {
protected:
    void SetUp() override {
        // The base SetUp runs first so its folder is ready before the page is built.
        SettingsFolderTest::SetUp();
        page = std::make_unique<TFormEffect>(runtime);
        page->setNameAsker([this](const QString& prefilled) {
            asked << prefilled;
            return answer;
        });
    }
    template <class W> W* ui(const char* name) const { return control<W>(page.get(), name); }
    bool sounding(LiveEffect effect) const { return runtime.liveEffects().effectOn(effect); }
    // A sounding effect's button has red text; the colour is read from the button's palette.
    static bool red(QToolButton* button) {
        return button->palette().color(QPalette::ButtonText) == QColorConstants::Red;
    }
    // Loads Eq.ini afresh on every call, so each check sees what the page last saved.
    IniFile eqFile() const {
        IniFile ini;
        ini.load(dir.filePath(QStringLiteral("Eq.ini")));
        return ini;
    }

    // Declared before page, so the runtime outlives the page built over it.
    AudioRuntime runtime;
    std::unique_ptr<TFormEffect> page;
    QStringList asked;
    std::optional<QString> answer;
};

} // namespace

TEST_F(FormEffectTest, EffectsSoundWhileHeldOrLatchedWhenLocked) {
    auto* chorus = ui<QToolButton>("SpeedFXChorus");
    auto* echo = ui<QToolButton>("SpeedFXEcho");
    EXPECT_EQ(chorus->text(), QStringLiteral("コーラス"));
    EXPECT_EQ(ui<QToolButton>("SpeedFXGargle")->text(), QStringLiteral("トレモロ"));

    // Held: only while the mouse button is down.
    QTest::mousePress(chorus, Qt::LeftButton);
    EXPECT_TRUE(sounding(LiveEffect::Chorus));
    EXPECT_TRUE(red(chorus));
    QTest::mouseRelease(chorus, Qt::LeftButton);
    EXPECT_FALSE(sounding(LiveEffect::Chorus));
    EXPECT_FALSE(red(chorus));

    // Locked: each click latches or releases, several at once.
    ui<QCheckBox>("CheckFXLock")->click();
    // With the lock on, buttons become checkable: each click latches or releases its own effect,
    // independently of the others.
    chorus->click();
    echo->click();
    EXPECT_TRUE(sounding(LiveEffect::Chorus));
    EXPECT_TRUE(sounding(LiveEffect::Echo));
    EXPECT_TRUE(red(echo));
    echo->click();
    EXPECT_FALSE(sounding(LiveEffect::Echo));
    EXPECT_FALSE(red(echo));

    // Unlocking lets every button up and silences every effect.
    ui<QCheckBox>("CheckFXLock")->click();
    // Unlocking must silence the effects and make the buttons uncheckable again, back to
    // hold-to-sound.
    EXPECT_FALSE(sounding(LiveEffect::Chorus));
    EXPECT_FALSE(chorus->isChecked());
    EXPECT_FALSE(chorus->isCheckable());
    EXPECT_FALSE(red(chorus));
}

TEST_F(FormEffectTest, TheEqualizerFollowsItsBox) {
    ui<QCheckBox>("CheckUseEq")->click();
    EXPECT_TRUE(runtime.liveEffects().equalizerOn());
    ui<QCheckBox>("CheckUseEq")->click();
    EXPECT_FALSE(runtime.liveEffects().equalizerOn());
}

TEST_F(FormEffectTest, WhatThePagesShowAsOnStaysOnAcrossACaptureSwitch) {
    TFormTool tool(runtime);
    auto* agc = control<QCheckBox>(&tool, "CheckAGC");
    auto* echo = ui<QToolButton>("SpeedFXEcho");
    agc->click();
    ui<QCheckBox>("CheckFXLock")->click();
    echo->click();
    ui<QCheckBox>("CheckUseEq")->click();

    // A row without a device: the capture stops and opens nothing, whichever sound server runs.
    EXPECT_FALSE(runtime.switchCapture(1000));
    // Every on state set before the switch must still show on the page and hold in the live
    // effects afterwards.
    EXPECT_TRUE(agc->isChecked());
    EXPECT_TRUE(runtime.liveEffects().agcOn());
    EXPECT_TRUE(echo->isChecked());
    EXPECT_TRUE(red(echo));
    EXPECT_TRUE(sounding(LiveEffect::Echo));
    EXPECT_TRUE(runtime.liveEffects().equalizerOn());
}

TEST_F(FormEffectTest, PresetsAreKeptInEqIni) {
    auto* presets = ui<QComboBox>("ComboBox1");
    EXPECT_EQ(presets->count(), 0);             // no file yet
    ui<QSlider>("EqScrollBar1")->setValue(-12); // top: +12 dB at 32 Hz
    ui<QSlider>("EqScrollBar7")->setValue(5);
    answer = QStringLiteral("Voice");
    ui<QPushButton>("BitAdd")->click();
    // With nothing selected, the prompt is prefilled with an empty name.
    EXPECT_EQ(asked, QStringList{QString()});
    // Stored values flip the bar's sign: position -12 is saved as 12, and position 5 as -5.
    EXPECT_EQ(eqFile().readInteger(QStringLiteral("Voice"), QStringLiteral("1"), 0), 12);
    EXPECT_EQ(eqFile().readInteger(QStringLiteral("Voice"), QStringLiteral("7"), 0), -5);
    EXPECT_EQ(presets->count(), 1);

    // The same name replaces the ten values.
    ui<QPushButton>("BitEqN")->click();
    presets->setCurrentIndex(0);
    ui<QPushButton>("BitAdd")->click();
    EXPECT_EQ(asked.last(), QStringLiteral("Voice")); // prefilled with the selection
    // Default 99 tells a missing key apart from the stored 0 written after the neutral button
    // zeroed all bars.
    EXPECT_EQ(eqFile().readInteger(QStringLiteral("Voice"), QStringLiteral("1"), 99), 0);
    EXPECT_EQ(presets->currentText(), QStringLiteral("Voice"));

    // A preset without key "7" gives 0 dB at 2 kHz.
    IniFile edited = eqFile();
    edited.writeInteger(QStringLiteral("Voice"), QStringLiteral("1"), -3);
    edited.writeInteger(QStringLiteral("Voice"), QStringLiteral("7"), 4);
    edited.deleteKey(QStringLiteral("Voice"), QStringLiteral("7"));
    ASSERT_TRUE(edited.save(dir.filePath(QStringLiteral("Eq.ini"))));
    // A second page reads the edited file. Key 1 holds -3 dB, so bar 1 loads at position 3. The
    // missing key 7 loads as 0 even though bar 7 stood at 8.
    TFormEffect reopened(runtime);
    control<QSlider>(&reopened, "EqScrollBar7")->setValue(8);
    control<QComboBox>(&reopened, "ComboBox1")->setCurrentIndex(0);
    control<QPushButton>(&reopened, "BitLoad")->click();
    EXPECT_EQ(control<QSlider>(&reopened, "EqScrollBar1")->value(), 3);
    EXPECT_EQ(control<QSlider>(&reopened, "EqScrollBar7")->value(), 0);

    // Cancelling the name asks nothing more; deleting removes the section.
    answer.reset();
    // answer is empty, so the prompt counts as cancelled and no preset is added.
    ui<QPushButton>("BitAdd")->click();
    EXPECT_EQ(presets->count(), 1);
    presets->setCurrentIndex(0);
    ui<QPushButton>("BitDelete")->click();
    EXPECT_EQ(presets->count(), 0);
    EXPECT_FALSE(eqFile().sectionExists(QStringLiteral("Voice")));
}
