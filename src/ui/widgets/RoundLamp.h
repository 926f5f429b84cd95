#pragma once

#include <QColor>
#include <QWidget>

namespace velmaru {

// A round lamp of one colour (a shape control), such as the recording lamp.
class RoundLamp : public QWidget {
    Q_OBJECT

public:
    explicit RoundLamp(QColor colour, QWidget* parent = nullptr);

    QColor colour() const { return FColour; }
    void setColour(QColor colour);
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor FColour;
};

} // namespace velmaru
