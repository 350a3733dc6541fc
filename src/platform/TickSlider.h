#pragma once

#include <QSlider>

// A vertical slider with tick marks on one side, configured in one go.
// Minimum at the bottom; ValueChanged is also raised when the program moves it.
// Threading: user-interface thread only.
class TickSlider : public QSlider {
    Q_OBJECT
public:
    // ticks: QSlider::TicksLeft or QSlider::TicksRight; tickInterval in steps.
    TickSlider(int minimum, int maximum, int smallChange, int largeChange, int tickInterval,
               QSlider::TickPosition ticks, int value, QWidget* parent = nullptr);

signals:
    void ValueChanged(int value);
};
