/*
 * Tests the advance, internal, effect and tool pages, each built directly on a MixerControls
 * without the main window. Typed percentages are committed by Return or by loss of focus, and map
 * onto faders that run from -1000 to 0. Faders, mute buttons, level sliders and switches write
 * their values straight into the MixerControls atomics. The three live-mute buttons are wired to
 * one another and must stay in step without echoing. Other cases check the designed captions,
 * ranges and neutral buttons, and that each page renders at 524 x 377.
 */
#include "ui/FormAdvance.h"
#include "audio/MixerControls.h"
#include "ui/FormEffect.h"
#include "ui/FormInternal.h"
#include "ui/FormTool.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

using namespace velmaru;

namespace {

// The two ways a typed value in a level box is committed.
enum class Leave { FocusOut, Enter };

// setText alone commits nothing. The value is then committed either by a Return key press or by a
// focus-out event sent straight to the box, which needs no shown window and no real change of
// focus.
void type(QLineEdit* box, const QString& text, Leave how) {
    box->setText(text);
    if (how == Leave::Enter) {
        QTest::keyClick(box, Qt::Key_Return);
    } else {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box, &out);
    }
}

class FormAdvanceTest : public ::testing::Test {
protected:
    // Building the page writes its fader levels into `controls`, which FadersAndMutesDriveTheMix
    // relies on.
    void SetUp() override { page = std::make_unique<TFormAdvance>(controls); }

    MixerControls controls;
    std::unique_ptr<TFormAdvance> page;
};

} // namespace

TEST_F(FormAdvanceTest, FreshPageHasItsDesignedValues) {
    // The date is taken on both sides of construction, so the date pickers' check holds even
    // across midnight.
    const QDate before = QDate::currentDate();
    TFormAdvance fresh(controls);
    const QDate after = QDate::currentDate();

    EXPECT_EQ(fresh.objectName(), QStringLiteral("FormAdvance"));
    EXPECT_EQ(fresh.windowTitle(), QStringLiteral("アドバンス"));
    EXPECT_EQ(fresh.SpinReconnect->value(), 10);
    EXPECT_FALSE(fresh.CheckReconnect->isChecked());
    EXPECT_EQ(fresh.CheckAutoStart->text(), QStringLiteral("自動放送（開始）"));
    for (const QDateEdit* picker : {fresh.AutoStartDatePicker, fresh.AutoEndDatePicker}) {
        EXPECT_GE(picker->date(), before);
        EXPECT_LE(picker->date(), after);
    }
    // A fader position is the percentage times -10: -1000 is 100 % and 0 is 0 %. The fresh faders
    // start at -1000, which matches the "100" shown in the box.
    for (const QSlider* fader : {fresh.VolumeLive, fresh.VolumePlayer, fresh.VolumeSkype, fresh.VolumeVMix}) {
        EXPECT_EQ(fader->minimum(), -1000);
        EXPECT_EQ(fader->maximum(), 0);
        EXPECT_EQ(fader->tickInterval(), 250);
        EXPECT_EQ(fader->value(), -1000);
        EXPECT_TRUE(fader->invertedAppearance()) << "-1000 sits at the top";
    }
    EXPECT_EQ(fresh.EditLiveValue->text(), QStringLiteral("100"));

    EXPECT_EQ(fresh.SelectMetaSource->title(), QStringLiteral("ソース"));
    // The meta source is read and set by its index in the button group. Index 4 is the manual
    // button.
    EXPECT_EQ(fresh.metaSourceIndex(), 0);
    EXPECT_EQ(fresh.MetaSourceButtons->button(4)->text(), QStringLiteral("マニュアル"));
    fresh.setMetaSourceIndex(5);
    EXPECT_EQ(fresh.metaSourceIndex(), 5);
    EXPECT_TRUE(fresh.ButtonSendMetaAuto->isChecked());
    EXPECT_EQ(fresh.ButtonSendMetaAuto->text(), QStringLiteral("自動"));
    EXPECT_EQ(fresh.Button2->text(), QStringLiteral("手動更新"));
    EXPECT_EQ(fresh.BitBBS->text(), QStringLiteral("インスタント掲示板"));
}

TEST_F(FormAdvanceTest, TypedPercentMovesTheFaderAndShowsItsPosition) {
    // Each case holds the typed text, the fader position it gives and the text the box shows
    // afterwards. E.g. "33.3" gives -333 and "12.5" gives -125. Text that does not parse, and
    // negative values, give 0. "150" and "1e308" are clamped to 100, i.e. -1000. The box is
    // rewritten from the result, so "150" reads "100" afterwards.
    const struct {
        const char* typed;
        int position;
        const char* shown;
    } cases[] = {{"33.3", -333, "33.3"}, {"abc", 0, "0"}, {"150", -1000, "100"},
                 {"12.5", -125, "12.5"}, {"-20", 0, "0"}, {"1e308", -1000, "100"}};
    // Both ways of committing must give the same position and the same text.
    for (Leave how : {Leave::FocusOut, Leave::Enter})
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed);
            // The fader is reset to -500 before each case, a value that no expected position
            // equals, so every case must really move the fader.
            page->VolumePlayer->setValue(-500);
            type(page->EditPlayerValue, QString::fromUtf8(c.typed), how);
            EXPECT_EQ(page->VolumePlayer->value(), c.position);
            EXPECT_EQ(page->EditPlayerValue->text(), QString::fromUtf8(c.shown));
        }
}

// Return commits "50" (position -500), but returnPressed is never emitted, so the key does not
// reach the box's own Return handling.
TEST_F(FormAdvanceTest, EnterIsSwallowed) {
    QSignalSpy returns(page->EditLiveValue, &QLineEdit::returnPressed);
    type(page->EditLiveValue, QStringLiteral("50"), Leave::Enter);
    EXPECT_EQ(page->VolumeLive->value(), -500);
    EXPECT_EQ(returns.count(), 0);
}

// The neutral buttons set Live to 100 % and Player and Virtual Mix to 50 %. Each fader is first
// set to 0, so every click must move it.
TEST_F(FormAdvanceTest, NeutralButtonsGiveTheirLevels) {
    const struct {
        QPushButton* button;
        QSlider* fader;
        QLineEdit* box;
        int position;
        const char* shown;
    } channels[] = {{page->BitLiveN, page->VolumeLive, page->EditLiveValue, -1000, "100"},
                    {page->BitPlayerN, page->VolumePlayer, page->EditPlayerValue, -500, "50"},
                    {page->BitVMixN, page->VolumeVMix, page->EditVMixValue, -500, "50"}};
    for (const auto& c : channels) {
        c.fader->setValue(0);
        c.button->click();
        EXPECT_EQ(c.fader->value(), c.position);
        EXPECT_EQ(c.box->text(), QString::fromUtf8(c.shown));
    }
}

TEST_F(FormAdvanceTest, FadersAndMutesDriveTheMix) {
    const struct {
        QSlider* fader;
        QToolButton* mute;
        std::atomic<int>& level;
        std::atomic<bool>& muted;
    } channels[] = {
        {page->VolumeLive, page->SpeedLiveMute, controls.liveFader, controls.liveMute},
        {page->VolumePlayer, page->SpeedPlayerMute, controls.playerFader, controls.playerMute},
        {page->VolumeSkype, page->SpeedSkypeMute, controls.voiceChatFader, controls.voiceChatMute},
        {page->VolumeVMix, page->SpeedVMixMute, controls.loopbackFader, controls.loopbackMute}};
    // Each fader must write its position into its atomic, and each mute button must set and then
    // clear its flag.
    for (const auto& c : channels) {
        EXPECT_EQ(c.level.load(), -1000) << "written when the page is made";
        c.fader->setValue(-125);
        EXPECT_EQ(c.level.load(), -125);
        c.mute->setChecked(true);
        EXPECT_TRUE(c.muted.load());
        c.mute->setChecked(false);
        EXPECT_FALSE(c.muted.load());
    }
}

// Every control of the voice-chat strip is disabled. The channel names, read from the labels
// framed as panels, show "---" in third place.
TEST_F(FormAdvanceTest, VoiceChatChannelIsOnlyAPlaceholder) {
    for (const QWidget* part : std::initializer_list<const QWidget*>{
             page->VolumeSkype, page->BitSkypeN, page->EditSkypeValue, page->SpeedSkypeMute})
        EXPECT_FALSE(part->isEnabled()) << part->objectName().toStdString();
    QStringList names;
    for (const QLabel* label : page->GroupMixing->findChildren<QLabel*>())
        if (label->frameShape() == QFrame::Panel)
            names << label->text();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Live"), QStringLiteral("Player"), QStringLiteral("---"),
                                  QStringLiteral("Virtual Mix")}));
}

// The three live-mute buttons, connected as the main window connects them.
TEST(LiveMuteTest, ThreePagesMoveTogetherWithoutEcho) {
    // The three pages share one MixerControls, so a mute from any of them lands in the same
    // liveMute flag.
    MixerControls controls;
    TFormAdvance advance(controls);
    TFormInternal internal(controls);
    TFormEffect effect(controls);
    const struct {
        TPageForm* page;
        QToolButton* button;
    } pages[] = {{&advance, advance.SpeedLiveMute},
                 {&internal, internal.SpeedLiveMute},
                 {&effect, effect.SpeedLiveMute}};
    // Each page's toggled signal drives the setters of the other two, six connections in all. If a
    // setter emitted the signal again, the pages would bounce the change between them, and the
    // spies would count more than one emission.
    QObject::connect(&advance, &TFormAdvance::liveMuteToggled, &internal, &TFormInternal::setLiveMute);
    QObject::connect(&advance, &TFormAdvance::liveMuteToggled, &effect, &TFormEffect::setLiveMute);
    QObject::connect(&internal, &TFormInternal::liveMuteToggled, &advance, &TFormAdvance::setLiveMute);
    QObject::connect(&internal, &TFormInternal::liveMuteToggled, &effect, &TFormEffect::setLiveMute);
    QObject::connect(&effect, &TFormEffect::liveMuteToggled, &advance, &TFormAdvance::setLiveMute);
    QObject::connect(&effect, &TFormEffect::liveMuteToggled, &internal, &TFormInternal::setLiveMute);
    QSignalSpy fromAdvance(&advance, &TFormAdvance::liveMuteToggled);
    QSignalSpy fromInternal(&internal, &TFormInternal::liveMuteToggled);
    QSignalSpy fromEffect(&effect, &TFormEffect::liveMuteToggled);

    // The three clicks alternate: advance turns the mute on, internal turns it off, effect turns
    // it on again. Each click starts from the state that the click before it spread to all three
    // pages.
    bool down = false;
    for (const auto& origin : pages) {
        down = !down;
        origin.button->click();
        for (const auto& p : pages)
            EXPECT_EQ(p.button->isChecked(), down) << p.page->objectName().toStdString();
        EXPECT_EQ(controls.liveMute.load(), down);
    }
    // Exactly one emission per page, the one from its own click, so none came from the setters.
    EXPECT_EQ(fromAdvance.count(), 1);
    EXPECT_EQ(fromInternal.count(), 1);
    EXPECT_EQ(fromEffect.count(), 1);
}

// Each row gives a slider's range, its starting value, whether its minimum is drawn at the top,
// and the atomic it writes, which must already hold the starting value.
TEST(HolderPagesTest, LevelControlsHaveTheirRangesAndDriveTheMix) {
    MixerControls controls;
    TFormInternal internal(controls);
    TFormEffect effect(controls);
    TFormTool tool(controls);
    const struct {
        QSlider* slider;
        int minimum, maximum, start;
        bool minimumAtTop;
        std::atomic<int>& level;
    } levels[] = {{internal.IntlPreScrollBar, -30, 90, 0, true, controls.playerPreamp},
                  {internal.InternalVolume, -5001, 0, 0, false, controls.playerMonitor},
                  {internal.ScrollDest, -300, 300, 0, true, controls.voiceChatTrim},
                  {internal.ScrollVMix, -300, 300, 0, true, controls.loopbackTrim},
                  {effect.PreScrollBar, -30, 90, 0, true, controls.livePreamp},
                  {tool.TrackGate, 0, 800, 800, true, controls.gateThreshold},
                  {tool.TrackLimitter, 0, 800, 0, true, controls.limiterThreshold}};
    for (const auto& c : levels) {
        SCOPED_TRACE(c.slider->objectName().toStdString());
        EXPECT_EQ(c.slider->minimum(), c.minimum);
        EXPECT_EQ(c.slider->maximum(), c.maximum);
        EXPECT_EQ(c.slider->value(), c.start);
        EXPECT_EQ(c.level.load(), c.start);
        EXPECT_EQ(c.slider->invertedAppearance(), c.minimumAtTop);
        // minimum + 1 differs from every row's starting value (e.g. the gate goes from 800 to 1
        // and the limiter from 0 to 1), so each atomic has to change.
        c.slider->setValue(c.minimum + 1);
        EXPECT_EQ(c.level.load(), c.minimum + 1);
    }
    // Both preamp neutral buttons bring their levels back to 0 from the values set in the loop.
    internal.BitIntlPreN->click();
    effect.BitPreN->click();
    EXPECT_EQ(controls.playerPreamp.load(), 0);
    EXPECT_EQ(controls.livePreamp.load(), 0);

    const struct {
        QAbstractButton* button;
        const char* caption;
        std::atomic<bool>& flag;
    } switches[] = {{tool.CheckGate, "ゲート", controls.gateOn},
                    {tool.CheckLimitter, "リミッター", controls.limiterOn},
                    {tool.SpeedSubsonic, "STOP", controls.dcStop},
                    {internal.SpeedInternalMute, "MUTE", controls.playerPageMute}};
    // Every switch starts off, and a single click must turn its flag on.
    for (const auto& s : switches) {
        EXPECT_EQ(s.button->text(), QString::fromUtf8(s.caption));
        EXPECT_FALSE(s.flag.load());
        s.button->click();
        EXPECT_TRUE(s.flag.load()) << s.caption;
    }
}

TEST(HolderPagesTest, EqualizerBarsAndNeutral) {
    MixerControls controls;
    TFormEffect effect(controls);
    EXPECT_EQ(effect.CheckUseEq->text(), QStringLiteral("使用する"));
    // Bands are numbered from 1 in the object names and from 0 in the EqScrollBar array. Band n is
    // set to n, a nonzero value, so that the neutral button has something to reset.
    for (int band = 1; band <= TFormEffect::EqBands; ++band) {
        auto* bar = effect.findChild<QSlider*>(QStringLiteral("EqScrollBar%1").arg(band));
        ASSERT_NE(bar, nullptr) << band;
        EXPECT_EQ(bar, effect.EqScrollBar[static_cast<std::size_t>(band - 1)]);
        EXPECT_EQ(bar->minimum(), -12);
        EXPECT_EQ(bar->maximum(), 12);
        EXPECT_TRUE(bar->invertedAppearance());
        bar->setValue(band);
    }
    // The neutral button must bring every band back to 0 dB.
    effect.BitEqN->click();
    for (const QSlider* bar : effect.EqScrollBar)
        EXPECT_EQ(bar->value(), 0);
}

// Each page has its title, a fixed size of 524 x 377, and a grab that yields a non-null image.
TEST(PageRenderTest, EveryPageDrawsAtItsPanelSize) {
    MixerControls controls;
    const std::unique_ptr<TPageForm> pages[] = {
        std::make_unique<TFormAdvance>(controls), std::make_unique<TFormInternal>(controls),
        std::make_unique<TFormEffect>(controls), std::make_unique<TFormTool>(controls)};
    const char* captions[] = {"アドバンス", "インターナル", "ライブインエフェクト", "ツール"};
    for (std::size_t i = 0; i < std::size(pages); ++i) {
        EXPECT_EQ(pages[i]->windowTitle(), QString::fromUtf8(captions[i]));
        EXPECT_EQ(pages[i]->size(), QSize(524, 377));
        EXPECT_FALSE(pages[i]->grab().toImage().isNull()) << captions[i];
    }
}
