#include "ui/DialogController.h"

#include "ui/Artwork.h"
#include "ui/MusicGauge.h"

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

    headingPanel(QStringLiteral("音量"), this, QRect(8, 8, 60, 17));
    TrackBar1 = new QSlider(Qt::Vertical, this);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setRange(-3000, 9000);
    TrackBar1->setTickInterval(500);
    TrackBar1->setTickPosition(QSlider::TicksRight);
    // The loud end (-3000, +30 dB) is at the top.
    TrackBar1->setInvertedAppearance(true);
    TrackBar1->setInvertedControls(true);
    TrackBar1->setValue(0);
    TrackBar1->setGeometry(20, 30, 36, 200);
    MasterVolumeN = new QPushButton(QStringLiteral("N"), this);
    MasterVolumeN->setObjectName(QStringLiteral("MasterVolumeN"));
    MasterVolumeN->setToolTip(QStringLiteral("ニュートラル"));
    MasterVolumeN->setGeometry(8, 236, 60, 22);
    SpeedMasterMute = new QPushButton(QStringLiteral("ミュート"), this);
    SpeedMasterMute->setObjectName(QStringLiteral("SpeedMasterMute"));
    SpeedMasterMute->setCheckable(true);
    SpeedMasterMute->setGeometry(8, 262, 60, 22);

    headingPanel(QStringLiteral("音量メーター"), this, QRect(76, 8, 148, 17));
    MusicGauge1 = new TMusicGauge(this);
    MusicGauge1->setObjectName(QStringLiteral("MusicGauge1"));
    MusicGauge1->setGeometry(80, 36, 26, 190);
    MusicGauge2 = new TMusicGauge(this);
    MusicGauge2->setObjectName(QStringLiteral("MusicGauge2"));
    MusicGauge2->setGeometry(160, 36, 26, 190);
    for (TMusicGauge* gauge : {MusicGauge1, MusicGauge2})
        styleLevelGauge(*gauge, -400, 92, 74, Qt::yellow, QColor(0x00, 0xFF, 0x00), QColor(0, 210, 0));
    // Scale beside the gauges, linear in dB over -40 ... 0.
    for (const auto& [text, db] : {std::pair{"+0dB", 0}, std::pair{"-3dB", -3}, std::pair{"-10dB", -10},
                                   std::pair{"-20dB", -20}, std::pair{"-40dB", -40}}) {
        auto* mark = new QLabel(QLatin1String(text), this);
        mark->setAlignment(Qt::AlignCenter);
        mark->setGeometry(108, 36 + (-db) * 190 / 40 - 6, 50, 13);
    }
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(80, 236, 106, 40);
    Image1->setAlignment(Qt::AlignCenter);
    setOnAir(false);

    connect(TrackBar1, &QSlider::valueChanged, this, &TDialogController::volumePositionChanged);
    connect(MasterVolumeN, &QPushButton::clicked, this, [this] { TrackBar1->setValue(0); });
    connect(SpeedMasterMute, &QPushButton::toggled, this, &TDialogController::muteChanged);
}

void TDialogController::setVolumePosition(int position) {
    const QSignalBlocker quiet(TrackBar1);
    TrackBar1->setValue(position);
}

void TDialogController::setMute(bool mute) {
    const QSignalBlocker quiet(SpeedMasterMute);
    SpeedMasterMute->setChecked(mute);
}

void TDialogController::setOnAir(bool onAir) {
    Image1->setPixmap(artwork::onAirPicture(onAir));
}

void TDialogController::setLevels(int left, int right) {
    MusicGauge1->setProgress(left);
    MusicGauge2->setProgress(right);
}

} // namespace velmaru
