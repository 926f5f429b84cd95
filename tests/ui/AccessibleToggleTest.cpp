// Screen readers and the AT-SPI driver switch a check button through its accessible "Toggle" action,
// which toggles the button without clicking it. Every check button of the window, its pages and the
// hand controller must then do what a click does: where the switch has an effect the program keeps
// (an atomic the sound path reads, a model, a state the page derives), that effect follows the
// button both ways.
#include "app/Application.h"
#include "audio/AudioRuntime.h"
#include "core/ServiceConfig.h"
#include "player/InternalPlayer.h"
#include "services/listeners/ListenerCount.h"
#include "services/titles/TitleFollower.h"
#include "services/voicechat/VoiceChatReceiver.h"
#include "support/Controls.h"
#include "support/ProgramFolderCopy.h"
#include "support/ScopedEnvironment.h"
#include "support/WaitUntil.h"
#include "ui/MainWindow.h"
#include "ui/dialogs/DialogController.h"
#include "ui/pages/FormGraph.h"
#include "ui/pages/FormMonitor.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QButtonGroup>
#include <QComboBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

using namespace velmaru;
using namespace std::chrono_literals;
using velmaru::test::control;

namespace {

// What an assistive tool does to a check button.
void toggleAccessibly(QAbstractButton* button) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(face, nullptr);
    QAccessibleActionInterface* actions = face->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    actions->doAction(QAccessibleActionInterface::toggleAction());
}

// "Page/Button": object names repeat across pages (three live mutes, two master mutes).
QString placeOf(const QAbstractButton* button) {
    for (const QObject* above = button->parent(); above; above = above->parent())
        if (qobject_cast<const TPageForm*>(above))
            return above->objectName() + QLatin1Char('/') + button->objectName();
    return button->window()->objectName() + QLatin1Char('/') + button->objectName();
}

// The button of an exclusive group that gives up the check when another takes it.
QAbstractButton* exclusivePartner(const QAbstractButton* button) {
    const QButtonGroup* group = button->group();
    return group && group->exclusive() ? group->checkedButton() : nullptr;
}

class AccessibleToggleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(test::fillProgramFolder(folder.path(), true));
        app = std::make_unique<Application>(folder.path());
        window = std::make_unique<MainWindow>(*app);
        window->setAskYesNo([](const QString&, const QString&, QMessageBox::Icon) { return false; });
        window->setAskButtons(
            [](const QString&, const QString&, QMessageBox::StandardButtons) { return QMessageBox::Cancel; });
        window->setOpenUrl([](const QUrl&) {});
        window->setNotice([](const QString&) {});
        window->show();
        ASSERT_TRUE(test::waitUntil([this] { return window->dockingFinished(); }, 5s));
    }

    void TearDown() override {
        window.reset();
        app.reset();
    }

    template <class Page> Page* page() const {
        for (int i = 1; i <= MainWindow::kPageCount; ++i)
            if (auto* found = qobject_cast<Page*>(window->pageForm(i)))
                return found;
        throw std::logic_error("no such page");
    }

    template <class W> W* ui(const char* name) const { return control<W>(window.get(), name); }

    std::vector<QAbstractButton*> everyButton() const {
        std::vector<QAbstractButton*> all;
        const auto take = [&all](const QObject* root) {
            for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
                if (std::find(all.begin(), all.end(), button) == all.end())
                    all.push_back(button);
        };
        take(window.get());
        for (int i = 1; i <= MainWindow::kPageCount; ++i)
            take(window->pageForm(i));
        take(window->handController());
        return all;
    }

    // Nothing of the desktop: no sound server (the virtual mix finds no device to ask about) and no
    // session bus (no desktop player to link with).
    test::ScopedEnvironment noSoundServer{"PULSE_SERVER", QByteArray("unix:/nonexistent")};
    test::ScopedEnvironment noSessionBus{"DBUS_SESSION_BUS_ADDRESS", QByteArray("unix:path=/nonexistent")};
    QTemporaryDir folder;
    std::unique_ptr<Application> app;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(AccessibleToggleTest, EveryCheckButtonDoesWhatAClickDoes) {
    MixerControls& mix = app->runtime().controls();
    const LiveEffects& live = app->runtime().liveEffects();
    const auto flag = [](const std::atomic<bool>& value) { return [&value] { return value.load(); }; };
    const auto effect = [&live](LiveEffect which) { return [&live, which] { return live.effectOn(which); }; };
    const auto server = [this] { return ui<QComboBox>("EditServer")->currentText(); };
    // Where a button leaves a trace beyond its own state: whether that trace says "on".
    std::map<QString, std::function<bool()>> effects{
        {QStringLiteral("DialogController/SpeedMasterMute"), flag(mix.masterMute)},
        {QStringLiteral("FormGeneral/SpeedMasterMute"), flag(mix.masterMute)},
        // "Auto" is down: the type brings its default server.
        {QStringLiteral("FormGeneral/RadioTypeShoutcast"), [&] { return server() == u"127.0.0.1"; }},
        {QStringLiteral("FormGeneral/RadioTypeIcecast"),
         [&] { return server() == ServiceConfig::current().DirectoryStandardServer; }},
        {QStringLiteral("FormAdvance/ButtonSendMetaAuto"), [this] { return app->titles().autoSend(); }},
        {QStringLiteral("FormAdvance/SpeedLiveMute"), flag(mix.liveMute)},
        {QStringLiteral("FormAdvance/SpeedPlayerMute"), flag(mix.playerMute)},
        {QStringLiteral("FormAdvance/SpeedVMixMute"), flag(mix.loopbackMute)},
        {QStringLiteral("FormStream/SpeedACM"),
         [this] { return ui<QStackedWidget>("MP3Pages")->currentIndex() == 1; }},
        {QStringLiteral("FormStream/SpeedGogo"),
         [this] { return ui<QWidget>("EncodeUsePsyAnalize")->isEnabled(); }},
        {QStringLiteral("FormInternal/ToolIntlPause"), [this] { return app->player().pauseDown(); }},
        {QStringLiteral("FormInternal/SpeedInternalMute"), flag(mix.playerPageMute)},
        {QStringLiteral("FormInternal/SpeedLiveMute"), flag(mix.liveMute)},
        {QStringLiteral("FormInternal/SkypeInButton"), [this] { return app->voiceChat().listening(); }},
        {QStringLiteral("FormInternal/VirtualMixOn"), [this] { return app->runtime().virtualMix()->isOn(); }},
        {QStringLiteral("FormEffect/SpeedFXChorus"), effect(LiveEffect::Chorus)},
        {QStringLiteral("FormEffect/SpeedFXDistortion"), effect(LiveEffect::Distortion)},
        {QStringLiteral("FormEffect/SpeedFXReverb"), effect(LiveEffect::Reverb)},
        {QStringLiteral("FormEffect/SpeedFXEcho"), effect(LiveEffect::Echo)},
        {QStringLiteral("FormEffect/SpeedFXGargle"), effect(LiveEffect::Gargle)},
        {QStringLiteral("FormEffect/CheckFXLock"),
         [this] { return ui<QAbstractButton>("SpeedFXEcho")->isCheckable(); }},
        {QStringLiteral("FormEffect/CheckUseEq"), [&live] { return live.equalizerOn(); }},
        {QStringLiteral("FormEffect/SpeedLiveMute"), flag(mix.liveMute)},
        {QStringLiteral("FormGraph/CheckSpectram"), [this] { return page<TFormGraph>()->spectrumWanted(); }},
        // An indicator: it keeps showing the directory's answer, which enables it.
        {QStringLiteral("FormMonitor/RadioIndex"),
         [this] { return ui<QAbstractButton>("RadioIndex")->isEnabled(); }},
        {QStringLiteral("FormTool/CheckGate"), flag(mix.gateOn)},
        {QStringLiteral("FormTool/CheckLimitter"), flag(mix.limiterOn)},
        {QStringLiteral("FormTool/SpeedSubsonic"), flag(mix.dcStop)},
        {QStringLiteral("FormTool/CheckAGC"), [&live] { return live.agcOn(); }},
        // The oscillator's settings are locked while it plays.
        {QStringLiteral("FormTool/SpeedButton1"), [this] { return !ui<QWidget>("EditHz")->isEnabled(); }},
    };
    for (const MetaSource source : {MetaSource::Internal, MetaSource::Wmp, MetaSource::Winamp,
                                    MetaSource::ITunes, MetaSource::Manual, MetaSource::Custom})
        effects[QStringLiteral("FormAdvance/MetaSource%1").arg(static_cast<int>(source))] = [this, source] {
            return app->titles().source() == source;
        };

    // The effects latch only while locked, and the indicator is enabled only while the directory lists
    // the broadcast: so the walk reaches them too.
    toggleAccessibly(ui<QAbstractButton>("CheckFXLock"));
    page<TFormMonitor>()->showPollResult(ListenerCount::Listed, 1);

    std::set<QString> reached;
    const auto expectEffectFollows = [&](const QAbstractButton* button) {
        const auto found = effects.find(placeOf(button));
        if (found == effects.end())
            return;
        reached.insert(found->first);
        EXPECT_EQ(found->second(), button->isChecked()) << qPrintable(found->first);
    };
    for (QAbstractButton* button : everyButton()) {
        QAbstractButton* partner = exclusivePartner(button);
        // The checked button of an exclusive group cannot be toggled off; its partners' turns
        // check it back.
        if (!button->isEnabled() || !button->isCheckable() || partner == button)
            continue;
        SCOPED_TRACE(placeOf(button).toStdString());
        const bool before = button->isChecked();
        toggleAccessibly(button);
        expectEffectFollows(button);
        // Back as it was, the same way.
        toggleAccessibly(partner ? partner : button);
        expectEffectFollows(button);
        if (partner)
            expectEffectFollows(partner);
        EXPECT_EQ(button->isChecked(), before);
    }
    for (const auto& [place, read] : effects)
        EXPECT_TRUE(reached.contains(place)) << qPrintable(place) << " was not reached";
}
