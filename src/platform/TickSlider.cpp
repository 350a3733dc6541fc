#include "platform/TickSlider.h"

TickSlider::TickSlider(int minimum, int maximum, int smallChange, int largeChange, int tickInterval,
                       QSlider::TickPosition ticks, int value, QWidget* parent)
    : QSlider(Qt::Vertical, parent)
{
    setRange(minimum, maximum);
    setSingleStep(smallChange);
    setPageStep(largeChange);
    setTickInterval(tickInterval);
    setTickPosition(ticks);
    setValue(value);
    // Connected last: building the slider is not a change anyone must hear of.
    connect(this, &QSlider::valueChanged, this, &TickSlider::ValueChanged);
}
