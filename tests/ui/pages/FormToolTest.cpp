/*
 * Checks the TFormTool page against a live AudioRuntime. The decibel and amplitude boxes convert
 * into each other, and three buttons must be clicked in order before the emergency-exit callback
 * runs. A button emits saveNowRequested, and the AGC and oscillator controls act on the runtime.
 * Controls are found by object name through ui, and typed input goes through typeInto so that
 * focus changes come with the keys. Google Test builds a new fixture for each test, so every test
 * starts from the page's defaults.
 */
#include "ui/pages/FormTool.h"
#include "audio/AudioRuntime.h"
#include "support/Controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace velmaru;
using velmaru::test::control;

namespace {

class FormToolTest : public ::testing::Test {
protected:
    template <class W> W* ui(const char* name) const { return control<W>(&page, name); }

    // Typing into a box: it has the focus while the keys go in.
    static void typeInto(QLineEdit* box, const QString& text) {
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(box, &in);
        // Cleared first so the keys replace the old text: typing 6 into the box that shows 0 gives
        // 6, not 06 or 60.
        box->clear();
        QTest::keyClicks(box, text);
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(box, &out);
    }

    // Declared before page because members are built in declaration order, and TFormTool takes the
    // runtime when it is constructed.
    AudioRuntime runtime;
    TFormTool page{runtime};
};

} // namespace

TEST_F(FormToolTest, TheBoxBeingTypedInDrivesTheOther) {
    auto* decibels = ui<QLineEdit>("EditdBSource");
    auto* amplitude = ui<QLineEdit>("EditAmpSource");
    EXPECT_EQ(decibels->text(), QStringLiteral("0"));
    EXPECT_EQ(amplitude->text(), QStringLiteral("1"));

    typeInto(decibels, QStringLiteral("6"));
    // Amplitude is 10^(dB/20), shown to fifteen significant digits: 6 dB gives 1.99526231496888.
    EXPECT_EQ(amplitude->text(), QStringLiteral("1.99526231496888"));
    EXPECT_EQ(decibels->text(), QStringLiteral("6")) << "the box typed in is not rewritten";

    typeInto(amplitude, QStringLiteral("0.5"));
    // The reverse is 20·log10(amplitude): 0.5 gives -6.02059991327962.
    EXPECT_EQ(decibels->text(), QStringLiteral("-6.02059991327962"));
    EXPECT_EQ(amplitude->text(), QStringLiteral("0.5"));

    // The decibel box takes five typed characters at most.
    typeInto(decibels, QStringLiteral("-12.55"));
    // -12.55 has six characters, so the last 5 is refused and -12.5 stays.
    EXPECT_EQ(decibels->text(), QStringLiteral("-12.5"));
}

TEST_F(FormToolTest, TheEmergencyExitNeedsThreeClicksInOrder) {
    int exits = 0;
    page.setEmergencyExit([&] { ++exits; });
    auto* first = ui<QToolButton>("SpeedBom1");
    auto* second = ui<QToolButton>("SpeedBom2");
    auto* third = ui<QToolButton>("SpeedBom3");
    EXPECT_TRUE(first->isEnabled());
    EXPECT_FALSE(second->isEnabled());
    EXPECT_FALSE(third->isEnabled());

    third->click(); // disabled: nothing
    // Still disabled, so this click is ignored as well.
    second->click();
    EXPECT_EQ(exits, 0);
    first->click();
    EXPECT_FALSE(first->isEnabled());
    EXPECT_TRUE(second->isEnabled());
    // Only the second button is enabled now, so skipping ahead to the third does nothing.
    third->click();
    EXPECT_EQ(exits, 0);
    second->click();
    EXPECT_FALSE(second->isEnabled());
    EXPECT_TRUE(third->isEnabled());
    third->click();
    EXPECT_EQ(exits, 1);
}

TEST_F(FormToolTest, SaveNowAsksTheWindow) {
    QSignalSpy asked(&page, &TFormTool::saveNowRequested);
    auto* button = ui<QPushButton>("BitBtn1");
    EXPECT_EQ(button->text(), QStringLiteral("今すぐ設定保存"));
    button->click();
    EXPECT_EQ(asked.size(), 1);
}

TEST_F(FormToolTest, AgcAndOscillatorControls) {
    ui<QCheckBox>("CheckAGC")->click();
    EXPECT_TRUE(runtime.liveEffects().agcOn());
    ui<QCheckBox>("CheckAGC")->click();
    EXPECT_FALSE(runtime.liveEffects().agcOn());

    auto* waves = ui<QComboBox>("ComboWaveType");
    EXPECT_EQ(waves->count(), 6);
    EXPECT_EQ(waves->currentText(), QStringLiteral("サイン波"));
    EXPECT_EQ(ui<QLineEdit>("EditHz")->text(), QStringLiteral("440"));
    EXPECT_EQ(ui<QSlider>("TrackWaveVol")->value(), 50);
    auto* onOff = ui<QToolButton>("SpeedButton1");
    EXPECT_EQ(onOff->text(), QStringLiteral("オシレータ ON/OFF"));
    // While the tone is on, its frequency and waveform stay as they were started.
    onOff->click();
    EXPECT_FALSE(ui<QLineEdit>("EditHz")->isEnabled());
    EXPECT_FALSE(waves->isEnabled());
    onOff->click();
    EXPECT_TRUE(ui<QLineEdit>("EditHz")->isEnabled());
    EXPECT_TRUE(waves->isEnabled());
}
