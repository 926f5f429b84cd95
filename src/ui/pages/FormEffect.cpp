#include "ui/pages/FormEffect.h"

#include "core/ControlSpans.h"

#include "audio/AudioRuntime.h"
#include "audio/relay/MixerControls.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "ui/dialogs/SaveFailureNotice.h"
#include "ui/widgets/MixingChannel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

namespace velmaru {
namespace {

constexpr int EqLeft = 52;
constexpr int EqPitch = 32;
constexpr int EqTop = 48;
constexpr int EqHeight = 180;

static_assert(TFormEffect::EqBands == LiveSettings::EqBands);
static_assert(TFormEffect::EqBands == EqPresets::Bands);

struct EffectButton {
    const char* name;
    const char* caption;
    LiveEffect effect;
};
const std::array<EffectButton, 5> kEffectButtons{{
    {"SpeedFXChorus", "コーラス", LiveEffect::Chorus},
    {"SpeedFXDistortion", "歪み", LiveEffect::Distortion},
    {"SpeedFXReverb", "リバーブ", LiveEffect::Reverb},
    {"SpeedFXEcho", "エコー", LiveEffect::Echo},
    {"SpeedFXGargle", "トレモロ", LiveEffect::Gargle},
}};

// A sounding effect's caption is red, a silent one's black.
void showSounding(QToolButton* button, bool on) {
    QPalette colours = button->palette();
    colours.setColor(QPalette::ButtonText, on ? QColorConstants::Red : QColorConstants::Black);
    button->setPalette(colours);
}

std::optional<QString> askNameWithDialog(QWidget* parent, const QString& prefilled) {
    bool ok = false;
    const QString name =
        QInputDialog::getText(parent, QStringLiteral("プリセット名を入力"), QStringLiteral("プリセット名"),
                              QLineEdit::Normal, prefilled, &ok);
    return ok ? std::optional<QString>(name) : std::nullopt;
}

} // namespace

TFormEffect::TFormEffect(AudioRuntime& runtime, QWidget* parent)
    : TPageForm(QStringLiteral("FormEffect"), QStringLiteral("ライブインエフェクト"), parent),
      FRuntime(runtime), FControls(runtime.controls()),
      FPresets(ProgramFolder::file(QStringLiteral("Eq.ini"))),
      FAskName([this](const QString& prefilled) { return askNameWithDialog(this, prefilled); }) {
    resize(524, 377);
    buildEffects();
    buildEqualizer();
    buildPreamp();
}

void TFormEffect::buildEffects() {
    auto* group = placeControl(new QGroupBox(QStringLiteral("ライブエフェクト"), this),
                               QStringLiteral("GroupFX"), QRect(4, 4, 424, 76));
    for (std::size_t i = 0; i < kEffectButtons.size(); ++i) {
        const EffectButton& design = kEffectButtons[i];
        auto* button = placeControl(new QToolButton(group), QString::fromLatin1(design.name),
                                    QRect(8 + static_cast<int>(i) * 68, 22, 64, 44));
        button->setText(QString::fromUtf8(design.caption));
        showSounding(button, false);
        // Held: sounds while the mouse button is down. Latched ("ロックオン"): each click toggles.
        connect(button, &QToolButton::pressed, this, [this, i] {
            if (!CheckFXLock->isChecked())
                switchEffect(i, true);
        });
        connect(button, &QToolButton::released, this, [this, i] {
            if (!CheckFXLock->isChecked())
                switchEffect(i, false);
        });
        connect(button, &QToolButton::toggled, this, [this, i](bool down) {
            if (CheckFXLock->isChecked())
                switchEffect(i, down);
        });
        FEffectButtons[i] = button;
    }
    CheckFXLock = placeControl(new QCheckBox(QStringLiteral("ロックオン"), group),
                               QStringLiteral("CheckFXLock"), QRect(350, 34, 70, 22));
    connect(CheckFXLock, &QCheckBox::toggled, this, &TFormEffect::CheckFXLockClick);
}

void TFormEffect::switchEffect(std::size_t index, bool on) {
    FRuntime.setLiveEffect(kEffectButtons.at(index).effect, on);
    showSounding(FEffectButtons.at(index), on);
}

// Every button goes up; they latch while locked, and every effect stops when unlocked.
void TFormEffect::CheckFXLockClick(bool locked) {
    for (std::size_t i = 0; i < FEffectButtons.size(); ++i) {
        QToolButton* button = FEffectButtons[i];
        const QSignalBlocker quiet(button);
        button->setChecked(false);
        button->setCheckable(locked);
        switchEffect(i, false);
    }
}

void TFormEffect::buildEqualizer() {
    auto* group = placeControl(new QGroupBox(QStringLiteral("ライブイコライザー"), this),
                               QStringLiteral("GroupEq"), QRect(4, 84, 424, 289));
    CheckUseEq = placeControl(new QCheckBox(QStringLiteral("使用する"), group), QStringLiteral("CheckUseEq"),
                              QRect(8, 20, 120, 22));

    const QString bands[EqBands] = {QStringLiteral("32"),  QStringLiteral("64"),  QStringLiteral("125"),
                                    QStringLiteral("250"), QStringLiteral("500"), QStringLiteral("1k"),
                                    QStringLiteral("2k"),  QStringLiteral("4k"),  QStringLiteral("8k"),
                                    QStringLiteral("16k")};
    for (int k = 0; k < EqBands; ++k) {
        const int x = EqLeft + k * EqPitch;
        QSlider* bar = makeVerticalSlider(group, QStringLiteral("EqScrollBar%1").arg(k + 1),
                                          spans::eqBand.lowest, spans::eqBand.highest, true);
        bar->setGeometry(x + (EqPitch - 22) / 2, EqTop, 22, EqHeight);
        bar->setValue(0);
        EqScrollBar[static_cast<std::size_t>(k)] = bar;
        auto* label = new QLabel(bands[k], group);
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(x, EqTop + EqHeight + 2, EqPitch, 16);
        label->setBuddy(bar);
    }
    const QRect firstBar = EqScrollBar.front()->geometry();
    addScaleLabels(group, firstBar, 8, {QStringLiteral("+12dB"), QStringLiteral("-12dB")});

    QPushButton* neutral = makeNeutralButton(group, QStringLiteral("BitEqN"),
                                             QList<QSlider*>(EqScrollBar.begin(), EqScrollBar.end()), 0);
    neutral->setGeometry(EqLeft + EqBands * EqPitch + 8, EqTop + EqHeight / 2 - 12, 40, 24);

    connect(CheckUseEq, &QCheckBox::toggled, this, [this](bool on) {
        FRuntime.setLiveEqualizer(on);
        sendBands();
    });
    for (QSlider* bar : EqScrollBar)
        connect(bar, &QSlider::valueChanged, this, &TFormEffect::sendBands);
    buildPresets(group);
}

// The bar's top is a boost: the gain is the negated position.
void TFormEffect::sendBands() {
    std::array<int, EqBands> gains{};
    for (std::size_t band = 0; band < gains.size(); ++band)
        gains[band] = -EqScrollBar[band]->value();
    FRuntime.setLiveEqualizerGains(gains);
}

void TFormEffect::buildPresets(QWidget* group) {
    PresetList = placeControl(new QComboBox(group), QStringLiteral("ComboBox1"), QRect(8, 256, 150, 24));
    PresetList->setAccessibleName(QStringLiteral("プリセット"));
    const auto button = [group, this](const char* name, const QString& caption, int x,
                                      void (TFormEffect::*click)()) {
        auto* b =
            placeControl(new QPushButton(caption, group), QString::fromLatin1(name), QRect(x, 256, 82, 24));
        connect(b, &QPushButton::clicked, this, click);
    };
    button("BitLoad", QStringLiteral("呼び出し"), 162, &TFormEffect::BitLoadClick);
    button("BitAdd", QStringLiteral("追加・置換"), 246, &TFormEffect::BitAddClick);
    button("BitDelete", QStringLiteral("削除"), 330, &TFormEffect::BitDeleteClick);
    rebuildPresetList({});
}

void TFormEffect::rebuildPresetList(const QString& select) {
    PresetList->clear();
    PresetList->addItems(FPresets.names());
    PresetList->setCurrentIndex(select.isEmpty() ? -1 : PresetList->findText(select));
}

void TFormEffect::BitLoadClick() {
    const QString name = PresetList->currentText();
    if (name.isEmpty())
        return;
    const EqPresets::Gains gains = FPresets.read(name);
    for (std::size_t band = 0; band < gains.size(); ++band)
        EqScrollBar[band]->setValue(-gains[band]);
    sendBands();
}

void TFormEffect::BitAddClick() {
    const QString selected = PresetList->currentText();
    const std::optional<QString> name = FAskName(selected);
    if (!name || name->isEmpty())
        return;
    EqPresets::Gains gains{};
    for (std::size_t band = 0; band < gains.size(); ++band)
        gains[band] = -EqScrollBar[band]->value();
    FPresets.write(*name, gains);
    savePresets();
    rebuildPresetList(selected);
}

void TFormEffect::BitDeleteClick() {
    const QString name = PresetList->currentText();
    if (name.isEmpty())
        return;
    FPresets.erase(name);
    savePresets();
    rebuildPresetList({});
}

bool TFormEffect::savePresets() {
    const SaveResult result = FPresets.saveIfWritable();
    reportFailedSave(this, FPresets.path(), result);
    return result.saved;
}

void TFormEffect::buildPreamp() {
    auto* group = placeControl(new QGroupBox(QStringLiteral("プリアンプ"), this), QStringLiteral("GroupPre"),
                               QRect(432, 4, 88, 369));
    PreScrollBar =
        makePreamp(group, QStringLiteral("PreScrollBar"), QRect(10, 22, 22, 260), FControls.livePreamp);
    makeNeutralButton(group, QStringLiteral("BitPreN"), {PreScrollBar}, 0)->setGeometry(8, 290, 72, 24);
    SpeedLiveMute = makeMuteButton(group, QStringLiteral("SpeedLiveMute"), FControls.liveMute);
    SpeedLiveMute->setGeometry(8, 320, 72, 40);
    connect(SpeedLiveMute, &QToolButton::toggled, this, &TFormEffect::liveMuteToggled);
}

void TFormEffect::apply(const Settings& settings) {
    const LiveSettings& live = settings.live;
    // Set as by hand, so that the linked live mutes follow.
    SpeedLiveMute->setChecked(live.mute);
    PreScrollBar->setValue(live.preampPosition);
    CheckUseEq->setChecked(live.useEq);
    for (std::size_t band = 0; band < EqScrollBar.size(); ++band)
        EqScrollBar[band]->setValue(live.eqPositions[band]);
}

void TFormEffect::collect(Settings& settings) const {
    LiveSettings& live = settings.live;
    live.mute = SpeedLiveMute->isChecked();
    live.preampPosition = PreScrollBar->value();
    live.useEq = CheckUseEq->isChecked();
    for (std::size_t band = 0; band < EqScrollBar.size(); ++band)
        live.eqPositions[band] = EqScrollBar[band]->value();
}

void TFormEffect::setLiveMute(bool down) {
    followMute(SpeedLiveMute, FControls.liveMute, down);
}

} // namespace velmaru
