#include "ui/dialogs/DialogController.h"

#include "ui/widgets/Artwork.h"
#include "ui/widgets/MusicGauge.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

namespace velmaru {
namespace {

QLabel* headingPanel(const QString& text, QWidget* parent, QRect geometry) {
    auto* panel = new QLabel(text, parent);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setAlignment(Qt::AlignCenter);
    panel->setGeometry(geometry);
    return panel;
}

} // namespace

TDialogController::TDialogController(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("DialogController"));
    setWindowTitle(QStringLiteral("ハンドコントローラ"));
    setFixedSize(232, 300);

    QLabel* volumeHeading = headingPanel(QStringLiteral("音量"), this, QRect(8, 8, 60, 17));
    FVolumeTrack = new QSlider(Qt::Vertical, this);
    volumeHeading->setBuddy(FVolumeTrack);
    FVolumeTrack->setObjectName(QStringLiteral("TrackBar1"));
    FVolumeTrack->setRange(-3000, 9000);
    FVolumeTrack->setTickInterval(500);
    FVolumeTrack->setTickPosition(QSlider::TicksRight);
    // The loud end (-3000, +30 dB) is at the top.
    FVolumeTrack->setInvertedAppearance(true);
    FVolumeTrack->setInvertedControls(true);
    FVolumeTrack->setValue(0);
    FVolumeTrack->setGeometry(20, 30, 36, 200);
    FNeutral = new QPushButton(QStringLiteral("N"), this);
    FNeutral->setObjectName(QStringLiteral("MasterVolumeN"));
    FNeutral->setToolTip(QStringLiteral("ニュートラル"));
    FNeutral->setGeometry(8, 236, 60, 22);
    FMute = new QPushButton(QStringLiteral("ミュート"), this);
    FMute->setObjectName(QStringLiteral("SpeedMasterMute"));
    FMute->setCheckable(true);
    FMute->setGeometry(8, 262, 60, 22);

    headingPanel(QStringLiteral("音量メーター"), this, QRect(76, 8, 148, 17));
    FLeftGauge = new TMusicGauge(this);
    FLeftGauge->setObjectName(QStringLiteral("MusicGauge1"));
    FLeftGauge->setGeometry(80, 36, 26, 190);
    FRightGauge = new TMusicGauge(this);
    FRightGauge->setObjectName(QStringLiteral("MusicGauge2"));
    FRightGauge->setGeometry(160, 36, 26, 190);
    for (TMusicGauge* gauge : {FLeftGauge, FRightGauge})
        styleLevelGauge(*gauge, -400, 92, 74, Qt::yellow, QColor(0x00, 0xFF, 0x00), QColor(0, 210, 0));
    // Scale beside the gauges, linear in dB over -40 ... 0.
    for (const auto& [text, db] : {std::pair{"+0dB", 0}, std::pair{"-3dB", -3}, std::pair{"-10dB", -10},
                                   std::pair{"-20dB", -20}, std::pair{"-40dB", -40}}) {
        auto* mark = new QLabel(QLatin1String(text), this);
        mark->setAlignment(Qt::AlignCenter);
        mark->setGeometry(108, 36 + (-db) * 190 / 40 - 6, 50, 13);
    }
    FOnAirPicture = new QLabel(this);
    FOnAirPicture->setObjectName(QStringLiteral("Image1"));
    FOnAirPicture->setGeometry(80, 236, 106, 40);
    FOnAirPicture->setAlignment(Qt::AlignCenter);
    setOnAir(false);

    connect(FVolumeTrack, &QSlider::valueChanged, this, &TDialogController::volumePositionChanged);
    connect(FNeutral, &QPushButton::clicked, this, [this] { FVolumeTrack->setValue(0); });
    connect(FMute, &QPushButton::toggled, this, &TDialogController::muteChanged);
}

void TDialogController::setVolumePosition(int position) {
    const QSignalBlocker quiet(FVolumeTrack);
    FVolumeTrack->setValue(position);
}

void TDialogController::setMute(bool mute) {
    const QSignalBlocker quiet(FMute);
    FMute->setChecked(mute);
}

void TDialogController::setOnAir(bool onAir) {
    FOnAirPicture->setPixmap(artwork::onAirPicture(onAir));
}

void TDialogController::setLevels(int left, int right) {
    FLeftGauge->setProgress(left);
    FRightGauge->setProgress(right);
}

} // namespace velmaru
