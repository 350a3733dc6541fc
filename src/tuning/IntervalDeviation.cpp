#include "tuning/IntervalDeviation.h"

#include "tuning/Cents.h"

#include <cmath>

namespace {

// Red rises by redPerCent up to yellowAt cents; beyond it green falls off as yellowAt / |d|.
IntervalDeviation::Colour scaleColour(double cents, double yellowAt, double redPerCent)
{
    const double d = std::fabs(cents);
    if (std::isnan(d))
        return {255, 0, 0};
    if (d < yellowAt)
        return {int(redPerCent * d), 255, 0};
    return {255, int(yellowAt / d * 255.0), 0};
}

}

double IntervalDeviation::Cents(double lower, double upper, double pure)
{
    if (upper < lower)
        upper *= 2.0;
    return Cents::FromRatio((upper / lower) / pure);
}

IntervalDeviation::Colour IntervalDeviation::ThirdColour(double cents)
{
    return scaleColour(cents, 16.0, 16.0);
}

IntervalDeviation::Colour IntervalDeviation::FifthColour(double cents)
{
    return scaleColour(cents, 4.0, 64.0);
}
