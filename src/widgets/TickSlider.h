#pragma once

#include <QSlider>

// A vertical slider with tick marks on one side, configured in one go.
// Minimum at the bottom. Its value may lie beyond the range when the program
// sets it so; the handle then rests at the nearer end. The user moves the
// value, never sets it from the pointer: a press beside the handle moves it
// one large change towards the pointer (once, without repeating), a wheel
// notch or a key by its steps, and a drag by as many steps as the handle
// travelled; none of these carries a value beyond the range further out.
// ValueChanged is also raised when the program sets a new value.
// Threading: user-interface thread only.
class TickSlider : public QSlider {
    Q_OBJECT
public:
    // ticks: QSlider::TicksLeft or QSlider::TicksRight; tickInterval in steps.
    TickSlider(int minimum, int maximum, int smallChange, int largeChange, int tickInterval,
               QSlider::TickPosition ticks, int value, QWidget* parent = nullptr);

    // The value in force, within the range or not.
    int Value() const { return Current; }
    void SetValue(int value);
    // Where the handle is drawn, in the slider's coordinates.
    QRect HandleRect() const;

signals:
    void ValueChanged(int value);

protected:
    void sliderChange(SliderChange change) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Act(int action);
    void Take(int value);

    int Current = 0;
    // The value and handle position when the handle was grabbed.
    int GrabbedValue = 0;
    int GrabbedPosition = 0;
    // Set while the slider's own value follows Current.
    bool Following = false;
};
