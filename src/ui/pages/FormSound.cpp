#include "ui/pages/FormSound.h"

#include "audio/pads/PadPlayer.h"
#include "core/HotKeyCode.h"
#include "core/IniFile.h"
#include "core/ProgramFolder.h"
#include "core/SoundBoardFile.h"
#include "ui/dialogs/SaveFailureNotice.h"
#include "ui/widgets/HotKeyEdit.h"
#include "ui/widgets/MixingChannel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

namespace velmaru {
namespace {

constexpr int kFirstRowTop = 32;
constexpr int kRowPitch = 34;
constexpr int kRowHeight = 24;
constexpr int kVolumeMaximum = 100;
constexpr int kInitialVolume = 50;
constexpr char kDefaultKeys[] = "QWERTYUIOP";
// Column headings (the number column shows none); they also name each pad's controls for assistive
// tools ("効果音 3").
constexpr QStringView kPadColumn = u"パッド";
constexpr QStringView kSoundColumn = u"効果音";
constexpr QStringView kVolumeColumn = u"ボリューム";

static_assert(TFormSound::PadCount == SoundBoardFile::PadCount);

QString soundFolder() {
    return ProgramFolder::file(QStringLiteral("sound/"));
}

QString boardPath() {
    return ProgramFolder::file(QStringLiteral("sound.ini"));
}

} // namespace

TFormSound::TFormSound(PadPlayer& pads, QWidget* parent)
    : TPageForm(QStringLiteral("FormSound"), QStringLiteral("サウンド"), parent), FPads(pads),
      FNotice([this](const QString& text) { QMessageBox::information(this, windowTitle(), text); }) {
    resize(524, 377);
    HotEnable = placeControl(new QCheckBox(QStringLiteral("ホットキー"), this), QStringLiteral("HotEnable"),
                             QRect(40, 6, 96, 22));
    placeControl(new QLabel(kSoundColumn.toString(), this), QStringLiteral("Label1"), QRect(140, 8, 120, 18));
    placeControl(new QLabel(kVolumeColumn.toString(), this), QStringLiteral("Label2"),
                 QRect(344, 8, 100, 18));
    for (int pad = 1; pad <= PadCount; ++pad)
        buildPad(pad);
}

TFormSound::~TFormSound() {
    save();
}

void TFormSound::buildPad(int pad) {
    PadControls& controls = padControls(pad);
    const int top = kFirstRowTop + (pad - 1) * kRowPitch;

    controls.number = placeControl(new QLineEdit(QString::number(pad), this),
                                   QStringLiteral("PadNumber%1").arg(pad), QRect(8, top, 28, kRowHeight));
    controls.number->setReadOnly(true);
    controls.number->setAlignment(Qt::AlignCenter);
    controls.number->setFocusPolicy(Qt::NoFocus);
    const auto columnName = [pad](QStringView column) {
        return column.toString() + QLatin1Char(' ') + QString::number(pad);
    };
    controls.number->setAccessibleName(columnName(kPadColumn));

    controls.hotKey = placeControl(new THotKeyEdit(this), QStringLiteral("HotKey%1").arg(pad),
                                   QRect(40, top, 96, kRowHeight));
    controls.hotKey->setHotKey(static_cast<HotKeyCode>(kDefaultKeys[pad - 1]));
    controls.hotKey->setAccessibleName(columnName(HotEnable->text()));

    controls.files = placeControl(new QComboBox(this), QStringLiteral("ComboBox%1").arg(pad),
                                  QRect(140, top, 200, kRowHeight));
    controls.files->setEditable(false);
    controls.files->setAccessibleName(columnName(kSoundColumn));
    connect(controls.files, &QComboBox::currentIndexChanged, this, [this, pad] { fileChosen(pad); });

    controls.volume = placeControl(new QSlider(Qt::Horizontal, this), QStringLiteral("TrackBar%1").arg(pad),
                                   QRect(344, top, 108, kRowHeight));
    controls.volume->setRange(0, kVolumeMaximum);
    controls.volume->setValue(kInitialVolume);
    controls.volume->setAccessibleName(columnName(kVolumeColumn));
    FPads.setVolume(pad, static_cast<double>(kInitialVolume) / kVolumeMaximum);
    connect(controls.volume, &QSlider::valueChanged, this, [this, pad](int position) {
        FPads.setVolume(pad, static_cast<double>(position) / kVolumeMaximum);
    });

    controls.play = placeControl(new QToolButton(this), QStringLiteral("SpeedButton%1").arg(2 * pad - 1),
                                 QRect(456, top, 28, kRowHeight));
    controls.play->setText(QStringLiteral("▶"));
    connect(controls.play, &QToolButton::clicked, this, [this, pad] { FPads.play(pad); });

    controls.stop = placeControl(new QToolButton(this), QStringLiteral("SpeedButton%1").arg(2 * pad),
                                 QRect(488, top, 28, kRowHeight));
    controls.stop->setText(QStringLiteral("■"));
    connect(controls.stop, &QToolButton::clicked, this, [this, pad] { FPads.stop(pad); });
}

void TFormSound::showEvent(QShowEvent* event) {
    TPageForm::showEvent(event);
    if (!SearchDone)
        fillBoard();
}

void TFormSound::fillBoard() {
    SearchDone = true;
    const QStringList files = findSoundFiles(soundFolder());
    IniFile ini;
    ini.load(boardPath());
    const SoundBoardFile board = SoundBoardFile::read(ini);
    for (int pad = 1; pad <= PadCount; ++pad) {
        PadControls& controls = padControls(pad);
        {
            // Filling is no choice: nothing loads until the stored name is selected.
            const QSignalBlocker quiet(controls.files);
            controls.files->addItems(files);
            controls.files->setCurrentIndex(-1);
        }
        const auto& record = board.pads[static_cast<std::size_t>(pad - 1)];
        if (!record)
            continue;
        controls.hotKey->setHotKey(record->hotKey);
        {
            // A name that is gone leaves the pad empty.
            const QSignalBlocker quiet(controls.files);
            controls.files->setCurrentIndex(controls.files->findText(record->fileName));
        }
        loadPad(pad);
        controls.volume->setValue(record->volume);
    }
    HotEnable->setChecked(board.useHotKey);
}

void TFormSound::loadPad(int pad) {
    const QComboBox* files = padControls(pad).files;
    FPads.load(pad, files->currentIndex() < 0 ? QString() : soundFolder() + files->currentText());
}

void TFormSound::fileChosen(int pad) {
    loadPad(pad);
    // The record's name field is too short for this one: storing it cut short would name another
    // file, so the pad is saved empty. Said once, the first time it happens.
    if (!SoundBoardFile::fits(padControls(pad).files->currentText()) && !FToldNameTooLong) {
        FToldNameTooLong = true;
        FNotice(QStringLiteral(
                    "ファイル名が %1 文字を超えるため、このパッドの選択は次回起動時まで保存されません。"
                    "短い名前に変えると保存されます。")
                    .arg(SoundBoardFile::MaxNameLength));
    }
}

void TFormSound::keyReleased(int key, Qt::KeyboardModifiers modifiers) {
    if (!HotEnable->isChecked() || qobject_cast<THotKeyEdit*>(QApplication::focusWidget()))
        return;
    std::array<HotKeyCode, PadCount> keys{};
    for (int pad = 1; pad <= PadCount; ++pad)
        keys[static_cast<std::size_t>(pad - 1)] = padControls(pad).hotKey->hotKey();
    for (const int pad : padsForHotKey(keys, hotKeyFromQt(key, modifiers)))
        padControls(pad).play->click();
}

void TFormSound::save() const {
    // A board never shown was never read: writing its empty lists would wipe the stored one.
    if (!SearchDone || !ProgramFolder::writable())
        return;
    IniFile ini;
    ini.load(boardPath());
    SoundBoardFile board;
    for (int pad = 1; pad <= PadCount; ++pad) {
        const PadControls& controls = SoundSet[static_cast<std::size_t>(pad - 1)];
        board.pads[static_cast<std::size_t>(pad - 1)] = SoundPadRecord{
            controls.hotKey->hotKey(), controls.files->currentText(), controls.volume->value()};
    }
    board.useHotKey = HotEnable->isChecked();
    board.write(ini);
    reportFailedSave(nullptr, boardPath(), ini.save(boardPath()));
}

} // namespace velmaru
