#pragma once

#include "ui/widgets/Placement.h"
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>

class QAbstractButton;
class QAbstractSlider;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;

namespace velmaru {

// Building blocks of the pages that steer the mix: every control that the relay loop reads writes
// its value into a MixerControls atomic on each change and once when it is made, so the sound path
// never touches a widget.

// A caption beside a control, left-aligned and centred vertically.
QLabel* makeLabel(QWidget* parent, const QString& text, QRect geometry);

// Keeps `flag` equal to the button's checked state.
void bindFlag(QAbstractButton* button, std::atomic<bool>& flag);

// Keeps `level` equal to the slider's position.
void bindLevel(QAbstractSlider* slider, std::atomic<int>& level);

// A button that stays down until pressed again, its state bound to `flag`.
QToolButton* makeLatchingButton(QWidget* parent, const QString& objectName, const QString& caption,
                                std::atomic<bool>& flag);

// A mute button: latching, captioned "MUTE".
QToolButton* makeMuteButton(QWidget* parent, const QString& objectName, std::atomic<bool>& muted);

// Takes the state another page's live-mute button took without announcing it again, so the three
// live-mute buttons cannot echo a change back and forth.
void followMute(QAbstractButton* button, std::atomic<bool>& muted, bool down);

// A vertical slider. With minimumAtTop the lowest position sits at the top, as for the faders and
// preamps whose negated positions put the loudest setting up there.
QSlider* makeVerticalSlider(QWidget* parent, const QString& objectName, int minimum, int maximum,
                            bool minimumAtTop);

// Labels spread evenly along a vertical slider's travel, the first at its top end, placed in a
// column beside it starting at x.
void addScaleLabels(QWidget* parent, const QRect& slider, int x, const QStringList& labels);

// A preamp slider at `geometry`, labelled "+30dB" and "-90dB" beside it and bound to `level`. Its
// position is the negated gain in whole dB, so the top end (-30) is +30 dB; it starts at 0 dB.
QSlider* makePreamp(QWidget* parent, const QString& objectName, QRect geometry, std::atomic<int>& level);

// A button that puts every slider of `sliders` to `position`.
QPushButton* makeNeutralButton(QWidget* parent, const QString& objectName, const QList<QSlider*>& sliders,
                               int position);

// Fader position (tenths of a percent, negated) as the value box writes it: -333 gives "33.3".
QString faderPercentText(int position);

// The fader position for typed percent text: -round(value x 10) limited to [minimum, maximum];
// text that is no number counts as 0.
int faderPositionFromText(const QString& text, int minimum, int maximum);

// What one channel of the mixing group is made of.
struct MixingChannelDesign {
    QString sliderName;
    QString neutralName;
    QString valueName;
    QString muteName;
    QString title; // shown in the name panel
    int neutralPosition;
    std::atomic<int>& level;
    std::atomic<bool>& muted;
    bool enabled;
};

// One channel of the mix: a fader from -1000 (100 %, top) to 0, a neutral button, a value box in
// percent, a mute button and a name panel. The value box takes typed values when it is left or on
// Enter, which it swallows. The fader and the value box are named after the channel's title
// ("Live 音量", "Live 音量 %") for assistive tools.
class TMixingChannel : public QWidget {
    Q_OBJECT

public:
    TMixingChannel(const MixingChannelDesign& design, QWidget* parent = nullptr);

    QSlider* slider() const { return FSlider; }
    QPushButton* neutralButton() const { return FNeutral; }
    QLineEdit* valueBox() const { return FValue; }
    QToolButton* muteButton() const { return FMute; }
    QLabel* namePanel() const { return FName; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPosition(int position);
    void takeTypedValue();

    QSlider* FSlider = nullptr;
    QPushButton* FNeutral = nullptr;
    QLineEdit* FValue = nullptr;
    QToolButton* FMute = nullptr;
    QLabel* FName = nullptr;
};

} // namespace velmaru
