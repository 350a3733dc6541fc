#include "widgets/TickSlider.h"

#include <QApplication>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <algorithm>

namespace {

// Every button press beside the handle steps; none jumps to the pointer, as
// some styles make the left or middle button do.
class SteppingStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_Slider_AbsoluteSetButtons)
            return Qt::NoButton;
        if (hint == SH_Slider_PageSetButtons)
            return Qt::LeftButton | Qt::MiddleButton;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}

TickSlider::TickSlider(int minimum, int maximum, int smallChange, int largeChange, int tickInterval,
                       QSlider::TickPosition ticks, int value, QWidget* parent)
    : QSlider(Qt::Vertical, parent)
{
    auto* style = new SteppingStyle(QStyleFactory::create(QApplication::style()->name()));
    style->setParent(this);
    setStyle(style);
    setRange(minimum, maximum);
    setSingleStep(smallChange);
    setPageStep(largeChange);
    setTickInterval(tickInterval);
    setTickPosition(ticks);
    SetValue(value);
    connect(this, &QSlider::sliderPressed, this, [this] {
        GrabbedValue = Current;
        GrabbedPosition = this->value();
    });
    connect(this, &QAbstractSlider::actionTriggered, this, &TickSlider::Act);
    // Connected last: building the slider is not a change anyone must hear of.
    connect(this, &QSlider::valueChanged, this, [this](int value) {
        if (!Following)
            emit ValueChanged(value);
    });
}

void TickSlider::SetValue(int value)
{
    if (value == Current && this->value() == std::clamp(value, minimum(), maximum()))
        return;
    Take(value);
}

QRect TickSlider::HandleRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

void TickSlider::sliderChange(SliderChange change)
{
    // Also a value set through QSlider::setValue, signals blocked or not.
    if (change == SliderValueChange && !Following)
        Current = value();
    QSlider::sliderChange(change);
}

void TickSlider::mousePressEvent(QMouseEvent* event)
{
    QSlider::mousePressEvent(event);
    // One press, one step.
    setRepeatAction(SliderNoAction);
}

void TickSlider::Act(int action)
{
    // The slider has moved its position for the action but not yet its value.
    int from = Current;
    int moved = sliderPosition() - value();
    switch (action) {
    case SliderSingleStepAdd:
    case SliderSingleStepSub:
    case SliderPageStepAdd:
    case SliderPageStepSub: break;
    case SliderMove:
        if (isSliderDown()) {
            from = GrabbedValue;
            moved = sliderPosition() - GrabbedPosition;
        }
        break;
    case SliderToMinimum:
    case SliderToMaximum:
        from = sliderPosition();
        moved = 0;
        break;
    default: return;
    }
    // A value beyond the range may come back into it, never go further out.
    const int target = std::clamp(from + moved, std::min(from, minimum()), std::max(from, maximum()));
    if (target == Current) {
        Following = true;
        setSliderPosition(std::clamp(Current, minimum(), maximum()));
        Following = false;
        return;
    }
    Take(target);
}

void TickSlider::Take(int value)
{
    Current = value;
    Following = true;
    setValue(std::clamp(value, minimum(), maximum()));
    Following = false;
    emit ValueChanged(Current);
}
