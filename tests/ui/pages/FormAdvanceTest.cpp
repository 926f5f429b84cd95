/*
 * Drives the advance page and its sibling pages through their widgets, found by object name, and
 * checks both what the widgets show and what they write into the shared mixer controls. The
 * fixture builds a fresh page per test over its own MixerControls and TitleFollower. The
 * free-standing tests instead take the controls from an AudioRuntime, so the internal, effect and
 * tool pages share one set. Text boxes are committed through the type helper, either by Return or
 * by a focus-out event. Level checks load the atomics the pages write, so each assertion sees the
 * mix state straight after the widget call.
 */
#include "ui/pages/FormAdvance.h"
#include "audio/AudioRuntime.h"
#include "audio/relay/MixerControls.h"
#include "core/Settings.h"
#include "player/InternalPlayer.h"
#include "services/titles/TitleFollower.h"
#include "session/SessionInputs.h"
#include "support/Controls.h"
#include "ui/pages/FormEffect.h"
#include "ui/pages/FormInternal.h"
#include "ui/pages/FormTool.h"
#include "ui/pages/LiveMuteLink.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

using namespace velmaru;
using velmaru::test::control;

namespace {

// The two ways a typed value gets committed: the box loses focus or Return is pressed.
enum class Leave { FocusOut, Enter };

// Replaces the whole text at once rather than typing key by key, so only the commit step below
// decides the result; callers run each case under both commit paths.
void type(QLineEdit* box, const QString& text, Leave how) {
    box->setText(text);
    if (how == Leave::Enter) {
        QTest::keyClick(box, Qt::Key_Return);
    } else {
        // A synthetic focus-out delivered synchronously through sendEvent, so the box commits
        // without needing real window focus.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box, &out);
    }
}

class FormAdvanceTest : public ::testing::Test {
protected:
    // Each test gets a new page over the fixture's controls, so the values the page writes while
    // it is built are seen fresh.
    void SetUp() override { page = std::make_unique<TFormAdvance>(controls, titles); }

    template <class W> W* ui(const char* name) const { return control<W>(page.get(), name); }

    // Declared before page, so the controls and the follower outlive the page, which is destroyed
    // first.
    MixerControls controls;
    TitleFollower titles;
    std::unique_ptr<TFormAdvance> page;
};

} // namespace

TEST_F(FormAdvanceTest, FreshPageHasItsDesignedValues) {
    // Today's date is read before and after construction so the picker checks still pass if the
    // test runs across midnight.
    const QDate before = QDate::currentDate();
    TFormAdvance fresh(controls, titles);
    const QDate after = QDate::currentDate();

    EXPECT_EQ(fresh.objectName(), QStringLiteral("FormAdvance"));
    EXPECT_EQ(fresh.windowTitle(), QStringLiteral("アドバンス"));
    EXPECT_EQ(control<QSpinBox>(&fresh, "SpinReconnect")->value(), 10);
    EXPECT_FALSE(control<QCheckBox>(&fresh, "CheckReconnect")->isChecked());
    EXPECT_EQ(control<QCheckBox>(&fresh, "CheckAutoStart")->text(), QStringLiteral("自動放送（開始）"));
    for (const char* name : {"AutoStartDatePicker", "AutoEndDatePicker"}) {
        const QDateEdit* picker = control<QDateEdit>(&fresh, name);
        EXPECT_GE(picker->date(), before);
        EXPECT_LE(picker->date(), after);
    }
    // All four faders share one scale: -1000 is 100 percent and 0 is silence, so one percent is
    // ten steps.
    for (const char* name : {"VolumeLive", "VolumePlayer", "VolumeSkype", "VolumeVMix"}) {
        const QSlider* fader = control<QSlider>(&fresh, name);
        EXPECT_EQ(fader->minimum(), -1000);
        EXPECT_EQ(fader->maximum(), 0);
        EXPECT_EQ(fader->tickInterval(), 250);
        EXPECT_EQ(fader->value(), -1000);
        EXPECT_TRUE(fader->invertedAppearance()) << "-1000 sits at the top";
    }
    // Matches the -1000 start: the box shows the fader position as a percent.
    EXPECT_EQ(control<QLineEdit>(&fresh, "EditLiveValue")->text(), QStringLiteral("100"));

    EXPECT_EQ(control<QGroupBox>(&fresh, "SelectMetaSource")->title(), QStringLiteral("ソース"));
    EXPECT_EQ(fresh.metaSourceIndex(), 0);
    EXPECT_EQ(control<QRadioButton>(&fresh, "MetaSource4")->text(), QStringLiteral("マニュアル"));
    // Index 5 checks the radio named MetaSource5, so the index and the radio's number correspond.
    fresh.setMetaSourceIndex(5);
    EXPECT_EQ(fresh.metaSourceIndex(), 5);
    EXPECT_TRUE(control<QRadioButton>(&fresh, "MetaSource5")->isChecked());
    const QToolButton* autoSend = control<QToolButton>(&fresh, "ButtonSendMetaAuto");
    EXPECT_TRUE(autoSend->isChecked());
    EXPECT_EQ(autoSend->text(), QStringLiteral("自動"));
    EXPECT_EQ(control<QPushButton>(&fresh, "Button2")->text(), QStringLiteral("手動更新"));
    EXPECT_EQ(control<QPushButton>(&fresh, "Button1")->text(), QStringLiteral("..."));
    EXPECT_EQ(control<QPushButton>(&fresh, "BitBBS")->text(), QStringLiteral("インスタント掲示板"));
}

TEST_F(FormAdvanceTest, TypedPercentMovesTheFaderAndShowsItsPosition) {
    // Each case gives the text typed into the player box, the fader position after the commit, and
    // the text the box then shows. Worked: 33.3 percent times -10 gives -333; 150 and 1e308 clamp
    // to 100, which is -1000; -20 clamps to 0; text that is not a number counts as 0.
    const struct {
        const char* typed;
        int position;
        const char* shown;
    } cases[] = {{"33.3", -333, "33.3"}, {"abc", 0, "0"}, {"150", -1000, "100"},
                 {"12.5", -125, "12.5"}, {"-20", 0, "0"}, {"1e308", -1000, "100"}};
    for (Leave how : {Leave::FocusOut, Leave::Enter})
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed);
            // The fader starts at -500 before each case, so a commit that changed nothing could
            // not pass by accident.
            ui<QSlider>("VolumePlayer")->setValue(-500);
            type(ui<QLineEdit>("EditPlayerValue"), QString::fromUtf8(c.typed), how);
            EXPECT_EQ(ui<QSlider>("VolumePlayer")->value(), c.position);
            EXPECT_EQ(ui<QLineEdit>("EditPlayerValue")->text(), QString::fromUtf8(c.shown));
        }
}

TEST_F(FormAdvanceTest, EnterIsSwallowed) {
    // Return must still commit the value (50 percent gives -500) while the box's returnPressed
    // signal is never emitted.
    QSignalSpy returns(ui<QLineEdit>("EditLiveValue"), &QLineEdit::returnPressed);
    type(ui<QLineEdit>("EditLiveValue"), QStringLiteral("50"), Leave::Enter);
    EXPECT_EQ(ui<QSlider>("VolumeLive")->value(), -500);
    EXPECT_EQ(returns.count(), 0);
}

// Each neutral button returns its fader to that channel's own level: live to full (-1000, shown as
// 100), player and virtual mix to half (-500, shown as 50).
TEST_F(FormAdvanceTest, NeutralButtonsGiveTheirLevels) {
    const struct {
        const char* button;
        const char* fader;
        const char* box;
        int position;
        const char* shown;
    } channels[] = {{"BitLiveN", "VolumeLive", "EditLiveValue", -1000, "100"},
                    {"BitPlayerN", "VolumePlayer", "EditPlayerValue", -500, "50"},
                    {"BitVMixN", "VolumeVMix", "EditVMixValue", -500, "50"}};
    for (const auto& c : channels) {
        // Moving the fader to 0 first makes the click's effect observable.
        ui<QSlider>(c.fader)->setValue(0);
        ui<QPushButton>(c.button)->click();
        EXPECT_EQ(ui<QSlider>(c.fader)->value(), c.position);
        EXPECT_EQ(ui<QLineEdit>(c.box)->text(), QString::fromUtf8(c.shown));
    }
}

TEST_F(FormAdvanceTest, FadersAndMutesDriveTheMix) {
    const struct {
        const char* fader;
        const char* mute;
        // References into the fixture's MixerControls, so the test reads the very atomics the page
        // writes.
        std::atomic<int>& level;
        std::atomic<bool>& muted;
    } channels[] = {{"VolumeLive", "SpeedLiveMute", controls.liveFader, controls.liveMute},
                    {"VolumePlayer", "SpeedPlayerMute", controls.playerFader, controls.playerMute},
                    {"VolumeSkype", "SpeedSkypeMute", controls.voiceChatFader, controls.voiceChatMute},
                    {"VolumeVMix", "SpeedVMixMute", controls.loopbackFader, controls.loopbackMute}};
    for (const auto& c : channels) {
        SCOPED_TRACE(c.fader);
        EXPECT_EQ(c.level.load(), -1000) << "written when the page is made";
        ui<QSlider>(c.fader)->setValue(-125);
        EXPECT_EQ(c.level.load(), -125);
        ui<QToolButton>(c.mute)->setChecked(true);
        EXPECT_TRUE(c.muted.load());
        ui<QToolButton>(c.mute)->setChecked(false);
        EXPECT_FALSE(c.muted.load());
    }
}

// The voice-chat channel's four widgets are all disabled, and its name label shows a dash.
TEST_F(FormAdvanceTest, VoiceChatChannelIsOnlyAPlaceholder) {
    for (const char* part : {"VolumeSkype", "BitSkypeN", "EditSkypeValue", "SpeedSkypeMute"})
        EXPECT_FALSE(ui<QWidget>(part)->isEnabled()) << part;
    QStringList names;
    // Only the framed panel labels carry channel names, so the other labels in the mixing group
    // are skipped; the list follows the layout's child order.
    for (const QLabel* label : ui<QGroupBox>("GroupMixing")->findChildren<QLabel*>())
        if (label->frameShape() == QFrame::Panel)
            names << label->text();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Live"), QStringLiteral("Player"), QStringLiteral("---"),
                                  QStringLiteral("Virtual Mix")}));
}

TEST_F(FormAdvanceTest, ReconnectionAndScheduleAreWhatThePageShows) {
    // reconnectPolicy reads the check box and spin box at the moment it is called.
    ui<QCheckBox>("CheckReconnect")->setChecked(true);
    ui<QSpinBox>("SpinReconnect")->setValue(25);
    const ReconnectSettings policy = page->reconnectPolicy();
    EXPECT_TRUE(policy.enabled);
    EXPECT_EQ(policy.seconds, 25);

    ui<QCheckBox>("CheckAutoEnd")->setChecked(true);
    ui<QDateEdit>("AutoStartDatePicker")->setDate(QDate(2030, 1, 2));
    // The 600 ms set here is dropped when the start time is read back below.
    ui<QTimeEdit>("AutoStartTimePicker")->setTime(QTime(21, 30, 15, 600));
    ui<QDateEdit>("AutoEndDatePicker")->setDate(QDate(2030, 1, 3));
    ui<QTimeEdit>("AutoEndTimePicker")->setTime(QTime(0, 0, 5));
    BroadcastSchedule schedule = page->schedule();
    EXPECT_FALSE(schedule.start.enabled);
    // Only the end is enabled, yet armed() is true, so either enabled half arms the schedule.
    EXPECT_TRUE(schedule.end.enabled);
    EXPECT_TRUE(schedule.armed());
    EXPECT_EQ(schedule.end.at, QDateTime(QDate(2030, 1, 3), QTime(0, 0, 5)));

    ui<QCheckBox>("CheckAutoStart")->setChecked(true);
    ui<QCheckBox>("CheckAutoEnd")->setChecked(false);
    schedule = page->schedule();
    EXPECT_TRUE(schedule.start.enabled);
    EXPECT_EQ(schedule.start.at, QDateTime(QDate(2030, 1, 2), QTime(21, 30, 15))); // whole seconds
    EXPECT_FALSE(schedule.end.enabled);

    ui<QCheckBox>("CheckAutoStart")->setChecked(false);
    // With both halves off, nothing is armed.
    EXPECT_FALSE(page->schedule().armed());
}

// The three live-mute buttons, linked as the main window links them.
TEST(LiveMuteTest, ThreePagesMoveTogetherWithoutEcho) {
    // One runtime supplies a single MixerControls that all three pages share.
    AudioRuntime runtime;
    MixerControls& controls = runtime.controls();
    TitleFollower titles;
    TFormAdvance advance(controls, titles);
    InternalPlayer player(runtime.playerPath(), controls.playerPreamp);
    TFormInternal internal(controls, player);
    TFormEffect effect(runtime);
    const struct {
        TPageForm* page;
        QToolButton* button;
    } pages[] = {{&advance, control<QToolButton>(&advance, "SpeedLiveMute")},
                 {&internal, control<QToolButton>(&internal, "SpeedLiveMute")},
                 {&effect, control<QToolButton>(&effect, "SpeedLiveMute")}};
    // Links the three live-mute buttons; the spies attach after linking, so only toggles made in
    // the loop below are counted.
    linkLiveMutes(advance, internal, effect);
    QSignalSpy fromAdvance(&advance, &TFormAdvance::liveMuteToggled);
    QSignalSpy fromInternal(&internal, &TFormInternal::liveMuteToggled);
    QSignalSpy fromEffect(&effect, &TFormEffect::liveMuteToggled);

    bool down = false;
    // Each page's button is clicked once in turn, flipping the mute every time: advance presses
    // it, internal releases it, effect presses it again. After each click every button and the
    // liveMute atomic must agree.
    for (const auto& origin : pages) {
        down = !down;
        origin.button->click();
        for (const auto& p : pages)
            EXPECT_EQ(p.button->isChecked(), down) << p.page->objectName().toStdString();
        EXPECT_EQ(controls.liveMute.load(), down);
    }
    // One signal per page: only the clicked page emits, so the linked pages follow without echoing
    // the toggle back.
    EXPECT_EQ(fromAdvance.count(), 1);
    EXPECT_EQ(fromInternal.count(), 1);
    EXPECT_EQ(fromEffect.count(), 1);

    // The Pause key presses the internal page's button.
    internal.toggleLiveMute();
    // toggleLiveMute flips all three buttons and emits from the internal page only, raising its
    // count to 2.
    for (const auto& p : pages)
        EXPECT_EQ(p.button->isChecked(), !down) << p.page->objectName().toStdString();
    EXPECT_EQ(controls.liveMute.load(), !down);
    EXPECT_EQ(fromInternal.count(), 2);
}

TEST(HolderPagesTest, LevelControlsHaveTheirRangesAndDriveTheMix) {
    AudioRuntime runtime;
    MixerControls& controls = runtime.controls();
    InternalPlayer player(runtime.playerPath(), controls.playerPreamp);
    TFormInternal internal(controls, player);
    TFormEffect effect(runtime);
    TFormTool tool(runtime);
    // Each row gives a slider's range, its start value, whether its minimum is drawn at the top,
    // and the atomic it drives. The gate threshold starts at its maximum, 800; every other slider
    // starts at 0.
    const struct {
        QSlider* slider;
        int minimum, maximum, start;
        bool minimumAtTop;
        std::atomic<int>& level;
    } levels[] = {{control<QSlider>(&internal, "IntlPreScrollBar"), -30, 90, 0, true, controls.playerPreamp},
                  {control<QSlider>(&internal, "InternalVolume"), -5001, 0, 0, false, controls.playerMonitor},
                  {control<QSlider>(&internal, "ScrollDest"), -300, 300, 0, true, controls.voiceChatTrim},
                  {control<QSlider>(&internal, "ScrollVMix"), -300, 300, 0, true, controls.loopbackTrim},
                  {control<QSlider>(&effect, "PreScrollBar"), -30, 90, 0, true, controls.livePreamp},
                  {control<QSlider>(&tool, "TrackGate"), 0, 800, 800, true, controls.gateThreshold},
                  {control<QSlider>(&tool, "TrackLimitter"), 0, 800, 0, true, controls.limiterThreshold}};
    for (const auto& c : levels) {
        SCOPED_TRACE(c.slider->objectName().toStdString());
        EXPECT_EQ(c.slider->minimum(), c.minimum);
        EXPECT_EQ(c.slider->maximum(), c.maximum);
        EXPECT_EQ(c.slider->value(), c.start);
        EXPECT_EQ(c.level.load(), c.start);
        EXPECT_EQ(c.slider->invertedAppearance(), c.minimumAtTop);
        // Setting minimum + 1 (for example -29 for a preamp) checks that the value reaches the
        // atomic unchanged.
        c.slider->setValue(c.minimum + 1);
        EXPECT_EQ(c.level.load(), c.minimum + 1);
    }
    // The two preamp neutral buttons bring the preamps from -29 back to 0.
    control<QPushButton>(&internal, "BitIntlPreN")->click();
    control<QPushButton>(&effect, "BitPreN")->click();
    EXPECT_EQ(controls.playerPreamp.load(), 0);
    EXPECT_EQ(controls.livePreamp.load(), 0);

    const struct {
        QAbstractButton* button;
        const char* caption;
        std::atomic<bool>& flag;
    } switches[] = {{control<QCheckBox>(&tool, "CheckGate"), "ゲート", controls.gateOn},
                    {control<QCheckBox>(&tool, "CheckLimitter"), "リミッター", controls.limiterOn},
                    {control<QToolButton>(&tool, "SpeedSubsonic"), "STOP", controls.dcStop},
                    {control<QToolButton>(&internal, "SpeedInternalMute"), "MUTE", controls.playerPageMute}};
    // Every switch starts off, and one click turns its flag on.
    for (const auto& s : switches) {
        EXPECT_EQ(s.button->text(), QString::fromUtf8(s.caption));
        EXPECT_FALSE(s.flag.load());
        s.button->click();
        EXPECT_TRUE(s.flag.load()) << s.caption;
    }
}

TEST(HolderPagesTest, EqualizerBarsAndNeutral) {
    AudioRuntime runtime;
    TFormEffect effect(runtime);
    EXPECT_EQ(control<QCheckBox>(&effect, "CheckUseEq")->text(), QStringLiteral("使用する"));
    const auto bar = [&effect](int band) {
        return control<QSlider>(&effect, (QByteArray("EqScrollBar") + QByteArray::number(band)).constData());
    };
    // Each band is set to its own number, 1 to EqBands, so a shifted index in the collected
    // positions would show up.
    for (int band = 1; band <= TFormEffect::EqBands; ++band) {
        EXPECT_EQ(bar(band)->minimum(), -12);
        EXPECT_EQ(bar(band)->maximum(), 12);
        EXPECT_TRUE(bar(band)->invertedAppearance());
        bar(band)->setValue(band);
    }
    // Band k + 1 (32 Hz first) is the k-th stored gain.
    Settings collected;
    effect.collect(collected);
    for (int band = 1; band <= TFormEffect::EqBands; ++band)
        EXPECT_EQ(collected.live.eqPositions[static_cast<std::size_t>(band - 1)], band);
    // The neutral button returns every band to 0.
    control<QPushButton>(&effect, "BitEqN")->click();
    for (int band = 1; band <= TFormEffect::EqBands; ++band)
        EXPECT_EQ(bar(band)->value(), 0) << band;
}

TEST(PageRenderTest, EveryPageDrawsAtItsPanelSize) {
    AudioRuntime runtime;
    MixerControls& controls = runtime.controls();
    TitleFollower titles;
    InternalPlayer player(runtime.playerPath(), controls.playerPreamp);
    const std::unique_ptr<TPageForm> pages[] = {
        std::make_unique<TFormAdvance>(controls, titles), std::make_unique<TFormInternal>(controls, player),
        std::make_unique<TFormEffect>(runtime), std::make_unique<TFormTool>(runtime)};
    const char* captions[] = {"アドバンス", "インターナル", "ライブインエフェクト", "ツール"};
    // Each page must report its caption and the shared 524 x 377 panel size, and must render into
    // a non-null image.
    for (std::size_t i = 0; i < std::size(pages); ++i) {
        EXPECT_EQ(pages[i]->windowTitle(), QString::fromUtf8(captions[i]));
        EXPECT_EQ(pages[i]->size(), QSize(524, 377));
        EXPECT_FALSE(pages[i]->grab().toImage().isNull()) << captions[i];
    }
}
