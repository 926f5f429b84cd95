#include "ui/dialogs/DialogOffline.h"

#include "services/offline/OfflineMode.h"
#include "ui/widgets/FlatProgressBar.h"
#include "ui/widgets/ProgressValue.h"
#include "ui/widgets/RoundLamp.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace velmaru {
namespace {

constexpr int kRateBarMaximum = 20000;

const QStringList& readme() {
    static const QStringList lines{
        QStringLiteral(
            "この機能はストリームタブで選択した実際の音質がどのように聴取者側に聞こえるかをテストす"
            "る機能です。"),
        QStringLiteral(
            "実際には配信されていません。ステレオミックスを選択した状態で[Play]を押すとループバック"
            "を起こすため、注意してください。"),
        QString(),
        QStringLiteral(
            "This function is a function to test how the real sound quality that I chose in a stream "
            "tab sounds like the listener side. "),
        QStringLiteral(
            "Actually it is not delivered. Please be careful to cause loopback when I push [Play] with "
            "the state that chose stereo mixture."),
    };
    return lines;
}

QPushButton* button(const char* name, const QString& caption, bool toggles, QWidget* parent) {
    auto* made = new QPushButton(caption, parent);
    made->setObjectName(QLatin1String(name));
    made->setCheckable(toggles);
    return made;
}

// A group with a "Speed" label and a rate bar.
QGroupBox* rateGroup(const char* name, const QString& caption, QLabel*& label, const char* labelName,
                     QProgressBar*& bar, const char* barName, QWidget* parent) {
    auto* group = new QGroupBox(caption, parent);
    group->setObjectName(QLatin1String(name));
    label = new QLabel(QStringLiteral("Speed"), group);
    label->setObjectName(QLatin1String(labelName));
    bar = new FlatProgressBar(group);
    bar->setObjectName(QLatin1String(barName));
    bar->setRange(0, kRateBarMaximum);
    bar->setValue(0);
    bar->setTextVisible(false);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(label);
    layout->addWidget(bar);
    return group;
}

QString kbpsText(qint64 bytes) {
    return QString::asprintf("%.03f kbps", static_cast<double>(bytes) * 8 / 1024);
}

} // namespace

TDialogOffline::TDialogOffline(OfflineMode& offline, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      FOffline(offline) {
    setObjectName(QStringLiteral("DialogOffline"));
    setWindowTitle(QStringLiteral("オフラインモード"));

    auto* queueLabel = new QLabel(QStringLiteral("Queue:"), this);
    SpinQueue = new QSpinBox(this);
    SpinQueue->setObjectName(QStringLiteral("SpinQueue"));
    SpinQueue->setReadOnly(true);
    SpinQueue->setButtonSymbols(QAbstractSpinBox::NoButtons);
    SpinQueue->setRange(0, 1000000);
    queueLabel->setBuddy(SpinQueue);
    BitPlay = button("BitPlay", QStringLiteral("Play"), false, this);
    BitStop = button("BitStop", QStringLiteral("Stop"), false, this);
    FPlayState = new QLabel(this);
    FPlayState->setObjectName(QStringLiteral("LabelPlayState"));

    QGroupBox* receive = rateGroup("GroupReceive", QStringLiteral("Receive (Server)"), LabelReceive,
                                   "LabelReceive", ProgressBarReceive, "ProgressBarReceive", this);
    QGroupBox* playing = rateGroup("GroupPlaying", QStringLiteral("Playing (Client)"), LabelPlaying,
                                   "LabelPlaying", ProgressBarPlaying, "ProgressBarPlaying", this);

    auto* record = new QGroupBox(QStringLiteral("Record"), this);
    record->setObjectName(QStringLiteral("GroupRecord"));
    SpeedRecord = button("SpeedRecord", QStringLiteral("Record"), true, record);
    SpeedRecPlay = button("SpeedRecPlay", QStringLiteral("Play"), true, record);
    RecordingLamp = new RoundLamp(Qt::white, record);
    RecordingLamp->setObjectName(QStringLiteral("Shape1"));
    auto* recordLayout = new QHBoxLayout(record);
    recordLayout->addWidget(RecordingLamp);
    recordLayout->addWidget(SpeedRecord);
    recordLayout->addWidget(SpeedRecPlay);

    auto* readmeGroup = new QGroupBox(QStringLiteral("Readme"), this);
    readmeGroup->setObjectName(QStringLiteral("GroupReadme"));
    ReadmeText = new QPlainTextEdit(readme().join(QLatin1Char('\n')), readmeGroup);
    ReadmeText->setObjectName(QStringLiteral("Memo1"));
    ReadmeText->setReadOnly(true);
    auto* readmeLayout = new QVBoxLayout(readmeGroup);
    readmeLayout->addWidget(ReadmeText);

    auto* controls = new QHBoxLayout;
    controls->addWidget(queueLabel);
    controls->addWidget(SpinQueue);
    controls->addWidget(BitPlay);
    controls->addWidget(BitStop);
    controls->addWidget(FPlayState, 1);
    auto* rates = new QHBoxLayout;
    rates->addWidget(receive);
    rates->addWidget(playing);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addLayout(rates);
    layout->addWidget(record);
    layout->addWidget(readmeGroup);
    resize(480, 380);

    connect(BitPlay, &QPushButton::clicked, this, &TDialogOffline::BitPlayClick);
    connect(BitStop, &QPushButton::clicked, this, &TDialogOffline::BitStopClick);
    connect(SpeedRecord, &QPushButton::toggled, this, &TDialogOffline::SpeedRecordToggled);
    connect(SpeedRecPlay, &QPushButton::toggled, this, &TDialogOffline::SpeedRecPlayToggled);
    connect(&FOffline, &OfflineMode::ratesChanged, this, &TDialogOffline::showRates);
    FQueueTimer = new QTimer(this);
    FQueueTimer->setObjectName(QStringLiteral("Timer1"));
    connect(FQueueTimer, &QTimer::timeout, this, &TDialogOffline::showQueue);
    FQueueTimer->start(50);
}

void TDialogOffline::BitPlayClick() {
    const bool starting = FOffline.play() == OfflineMode::PlayStart::StillStarting;
    FPlayState->setText(starting ? QStringLiteral("Bufferring") : QString());
}

void TDialogOffline::BitStopClick() {
    FOffline.stop();
    FPlayState->clear();
}

void TDialogOffline::SpeedRecordToggled(bool down) {
    if (down) {
        SpeedRecPlay->setChecked(false);
        FOffline.startRecording();
    } else {
        FOffline.stopRecording();
    }
    showQueue();
}

void TDialogOffline::SpeedRecPlayToggled(bool down) {
    if (!down) {
        FOffline.stopRecordingPlayback();
        return;
    }
    SpeedRecord->setChecked(false);
    // Nothing recorded yet: nothing to play.
    if (!FOffline.playRecording())
        SpeedRecPlay->setChecked(false);
}

void TDialogOffline::showRates(qint64 receivedBytes, qint64 playedBytes) {
    LabelReceive->setText(kbpsText(receivedBytes));
    showProgressValue(*ProgressBarReceive,
                      static_cast<int>(std::min<qint64>(receivedBytes, kRateBarMaximum)));
    LabelPlaying->setText(kbpsText(playedBytes));
    showProgressValue(*ProgressBarPlaying, static_cast<int>(std::min<qint64>(playedBytes, kRateBarMaximum)));
}

void TDialogOffline::showQueue() {
    SpinQueue->setValue(FOffline.queueCount());
    // Red while recording; a full disk ends a recording by itself.
    RecordingLamp->setColour(FOffline.recording() ? QColor(Qt::red) : QColor(Qt::white));
    if (!FOffline.playbackStarting())
        FPlayState->clear();
}

} // namespace velmaru
