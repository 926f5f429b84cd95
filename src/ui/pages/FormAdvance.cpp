#include "ui/pages/FormAdvance.h"

#include "audio/relay/MixerControls.h"
#include "core/Settings.h"
#include "services/titles/TitleFollower.h"
#include "session/SessionInputs.h"
#include "ui/dialogs/DialogCustomMetadata.h"
#include "ui/widgets/MixingChannel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>

#include <limits>
#include <tuple>
#include <utility>

namespace velmaru {
namespace {

constexpr int ReconnectSecondsAtStart = 10;
constexpr int FullLevel = -1000; // 100 %
constexpr int HalfLevel = -500;  // 50 %
constexpr int ChannelWidth = 68;
constexpr int MetaSourceRows = 3;

QCheckBox* makeCheck(QWidget* parent, const QString& objectName, const QString& caption, QRect geometry) {
    return placeControl(new QCheckBox(caption, parent), objectName, geometry);
}

// A date picker and a time picker side by side, both at the moment the page is made, named after the
// check box above them.
std::pair<QDateEdit*, QTimeEdit*> makeSchedule(const QCheckBox* on, const QString& dateName,
                                               const QString& timeName, int y) {
    const QDateTime now = QDateTime::currentDateTime();
    QWidget* parent = on->parentWidget();
    auto* date = placeControl(new QDateEdit(now.date(), parent), dateName, QRect(26, y, 100, 22));
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    date->setAccessibleName(on->text() + QStringLiteral(" 日付"));
    auto* time = placeControl(new QTimeEdit(now.time(), parent), timeName, QRect(130, y, 78, 22));
    time->setDisplayFormat(QStringLiteral("H:mm:ss"));
    time->setAccessibleName(on->text() + QStringLiteral(" 時刻"));
    return {date, time};
}

} // namespace

TFormAdvance::TFormAdvance(MixerControls& controls, TitleFollower& titles, QWidget* parent)
    : TPageForm(QStringLiteral("FormAdvance"), QStringLiteral("アドバンス"), parent), FControls(controls),
      FTitles(titles) {
    resize(524, 377);
    buildAutoConnect();
    buildMixing();
    buildMetadata();
    auto* boardButton = placeControl(new QPushButton(QStringLiteral("インスタント掲示板"), this),
                                     QStringLiteral("BitBBS"), QRect(4, 343, 216, 30));
    connect(boardButton, &QPushButton::clicked, this, &TFormAdvance::boardRequested);
    connect(SpeedLiveMute, &QToolButton::toggled, this, &TFormAdvance::liveMuteToggled);
}

void TFormAdvance::buildAutoConnect() {
    auto* group = placeControl(new QGroupBox(QStringLiteral("自動接続"), this),
                               QStringLiteral("GroupAutoConnect"), QRect(4, 4, 216, 160));
    CheckReconnect = makeCheck(group, QStringLiteral("CheckReconnect"), QStringLiteral("切れたら再接続"),
                               QRect(8, 22, 118, 22));
    SpinReconnect =
        placeControl(new QSpinBox(group), QStringLiteral("SpinReconnect"), QRect(128, 22, 60, 22));
    SpinReconnect->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    SpinReconnect->setValue(ReconnectSecondsAtStart);
    placeControl(new QLabel(QStringLiteral("秒"), group), QStringLiteral("LabelReconnectUnit"),
                 QRect(192, 22, 18, 22))
        ->setBuddy(SpinReconnect);

    CheckAutoStart = makeCheck(group, QStringLiteral("CheckAutoStart"), QStringLiteral("自動放送（開始）"),
                               QRect(8, 50, 200, 22));
    std::tie(AutoStartDatePicker, AutoStartTimePicker) = makeSchedule(
        CheckAutoStart, QStringLiteral("AutoStartDatePicker"), QStringLiteral("AutoStartTimePicker"), 74);
    CheckAutoEnd = makeCheck(group, QStringLiteral("CheckAutoEnd"), QStringLiteral("自動放送（終了）"),
                             QRect(8, 102, 200, 22));
    std::tie(AutoEndDatePicker, AutoEndTimePicker) = makeSchedule(
        CheckAutoEnd, QStringLiteral("AutoEndDatePicker"), QStringLiteral("AutoEndTimePicker"), 126);
}

void TFormAdvance::buildMixing() {
    auto* group = placeControl(new QGroupBox(QStringLiteral("ミキシング"), this),
                               QStringLiteral("GroupMixing"), QRect(224, 4, 296, 369));
    MixerControls& c = FControls;
    const struct {
        MixingChannelDesign design;
        QSlider** fader;
    } channels[] = {
        {{QStringLiteral("VolumeLive"), QStringLiteral("BitLiveN"), QStringLiteral("EditLiveValue"),
          QStringLiteral("SpeedLiveMute"), QStringLiteral("Live"), FullLevel, c.liveFader, c.liveMute, true},
         &FLiveFader},
        {{QStringLiteral("VolumePlayer"), QStringLiteral("BitPlayerN"), QStringLiteral("EditPlayerValue"),
          QStringLiteral("SpeedPlayerMute"), QStringLiteral("Player"), HalfLevel, c.playerFader, c.playerMute,
          true},
         &FPlayerFader},
        // The voice-chat link is not available, so its channel only shows where it would be.
        {{QStringLiteral("VolumeSkype"), QStringLiteral("BitSkypeN"), QStringLiteral("EditSkypeValue"),
          QStringLiteral("SpeedSkypeMute"), QStringLiteral("---"), HalfLevel, c.voiceChatFader,
          c.voiceChatMute, false},
         &FVoiceChatFader},
        {{QStringLiteral("VolumeVMix"), QStringLiteral("BitVMixN"), QStringLiteral("EditVMixValue"),
          QStringLiteral("SpeedVMixMute"), QStringLiteral("Virtual Mix"), HalfLevel, c.loopbackFader,
          c.loopbackMute, true},
         &FLoopbackFader},
    };
    int x = 6;
    for (const auto& channel : channels) {
        auto* strip = new TMixingChannel(channel.design, group);
        strip->setGeometry(x, 22, ChannelWidth, 339);
        x += ChannelWidth + 3;
        *channel.fader = strip->slider();
        if (channel.fader == &FLiveFader)
            SpeedLiveMute = strip->muteButton();
    }
}

void TFormAdvance::buildMetadata() {
    auto* group = placeControl(new QGroupBox(QStringLiteral("メタデータ"), this),
                               QStringLiteral("GroupMetadata"), QRect(4, 168, 216, 170));
    auto* sourceGroup = placeControl(new QGroupBox(QStringLiteral("ソース"), group),
                                     QStringLiteral("SelectMetaSource"), QRect(8, 20, 200, 82));
    // A group inside a group would go by the outer one's title.
    sourceGroup->setAccessibleName(sourceGroup->title());
    MetaSourceButtons = new QButtonGroup(sourceGroup);
    const QString sources[] = {QStringLiteral("インターナル"), QStringLiteral("WMP"),
                               QStringLiteral("Winamp"),       QStringLiteral("iTunes"),
                               QStringLiteral("マニュアル"),   QStringLiteral("カスタム")};
    int index = 0;
    for (const QString& source : sources) {
        // Two columns filled top to bottom, left column first.
        const QRect cell(8 + (index / MetaSourceRows) * 96, 20 + (index % MetaSourceRows) * 19, 92, 19);
        auto* item = placeControl(new QRadioButton(source, sourceGroup),
                                  QStringLiteral("MetaSource%1").arg(index), cell);
        MetaSourceButtons->addButton(item, index);
        ++index;
    }
    setMetaSourceIndex(0);

    EditMetaData = placeControl(new QLineEdit(group), QStringLiteral("EditMetaData"), QRect(8, 108, 200, 24));
    // The box holds a whole title, however long: a cut one would differ from its source at every tick.
    EditMetaData->setMaxLength(std::numeric_limits<int>::max());
    ButtonSendMetaAuto =
        placeControl(new QToolButton(group), QStringLiteral("ButtonSendMetaAuto"), QRect(8, 138, 56, 24));
    ButtonSendMetaAuto->setText(QStringLiteral("自動"));
    ButtonSendMetaAuto->setCheckable(true);
    ButtonSendMetaAuto->setChecked(true);
    // Sending the title now, and the custom source's dialog.
    auto* sendNow = placeControl(new QPushButton(QStringLiteral("手動更新"), group),
                                 QStringLiteral("Button2"), QRect(68, 138, 96, 24));
    connect(sendNow, &QPushButton::clicked, this, &TFormAdvance::sendMetaRequested);
    auto* custom = placeControl(new QPushButton(QStringLiteral("..."), group), QStringLiteral("Button1"),
                                QRect(168, 138, 40, 24));
    connect(custom, &QPushButton::clicked, this, &TFormAdvance::EditCustomSourceClick);

    DialogCustomMetadata = new TDialogCustomMetadata(this);
    connect(DialogCustomMetadata, &QDialog::finished, this, [this] {
        FTitles.sources().setCustom(DialogCustomMetadata->source());
        FTitles.sources().setCustomDialogOpen(false);
    });

    // The box shows the followed title and the user's typing becomes it; the source and "自動" are
    // the follower's.
    EditMetaData->setText(FTitles.title());
    connect(EditMetaData, &QLineEdit::textChanged, &FTitles, &TitleFollower::setTitle);
    connect(&FTitles, &TitleFollower::titleChanged, EditMetaData, &QLineEdit::setText);
    connect(MetaSourceButtons, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            FTitles.setSource(static_cast<MetaSource>(id));
    });
    FTitles.setSource(static_cast<MetaSource>(metaSourceIndex()));
    connect(ButtonSendMetaAuto, &QToolButton::toggled, &FTitles, &TitleFollower::setAutoSend);
    FTitles.setAutoSend(ButtonSendMetaAuto->isChecked());
}

void TFormAdvance::EditCustomSourceClick() {
    // Modal, yet without a nested event loop: the title keeps following its source meanwhile.
    FTitles.sources().setCustomDialogOpen(true);
    DialogCustomMetadata->setWindowModality(Qt::ApplicationModal);
    DialogCustomMetadata->show();
}

void TFormAdvance::apply(const Settings& settings) {
    CheckReconnect->setChecked(settings.reconnect.enabled);
    SpinReconnect->setValue(settings.reconnect.seconds);
    setMetaSourceIndex(settings.meta.source);
    DialogCustomMetadata->apply(settings.meta);
    FTitles.sources().setCustom(DialogCustomMetadata->source());
    // Whether automatic sending is offered at all, not whether it is on.
    ButtonSendMetaAuto->setEnabled(settings.meta.autoSendEnabled);
    const MixingSettings& mixing = settings.mixing;
    FLiveFader->setValue(mixing.live);
    FPlayerFader->setValue(mixing.player);
    FVoiceChatFader->setValue(mixing.voiceChat);
    FLoopbackFader->setValue(mixing.loopback);
}

void TFormAdvance::collect(Settings& settings) const {
    settings.reconnect = reconnectPolicy();
    settings.meta.source = metaSourceIndex();
    settings.meta.autoSendEnabled = ButtonSendMetaAuto->isEnabled();
    DialogCustomMetadata->collect(settings.meta);
    settings.mixing = {FLiveFader->value(), FPlayerFader->value(), FVoiceChatFader->value(),
                       FLoopbackFader->value()};
}

ReconnectSettings TFormAdvance::reconnectPolicy() const {
    return {CheckReconnect->isChecked(), SpinReconnect->value()};
}

BroadcastSchedule TFormAdvance::schedule() const {
    // A local date and time costs a look at the time zone: made only for a moment that is set.
    const auto moment = [](const QCheckBox* on, const QDateEdit* date, const QTimeEdit* time) {
        if (!on->isChecked())
            return ScheduledMoment{};
        const QTime t = time->time();
        return ScheduledMoment{true, QDateTime(date->date(), QTime(t.hour(), t.minute(), t.second()))};
    };
    return {moment(CheckAutoStart, AutoStartDatePicker, AutoStartTimePicker),
            moment(CheckAutoEnd, AutoEndDatePicker, AutoEndTimePicker)};
}

int TFormAdvance::metaSourceIndex() const {
    return MetaSourceButtons->checkedId();
}

void TFormAdvance::setMetaSourceIndex(int index) {
    if (QAbstractButton* item = MetaSourceButtons->button(index))
        item->setChecked(true);
}

void TFormAdvance::setLiveMute(bool down) {
    followMute(SpeedLiveMute, FControls.liveMute, down);
}

} // namespace velmaru
