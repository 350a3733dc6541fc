#include "tuning/Cents.h"

#include <cmath>

double Cents::Step()
{
    return std::pow(2.0, 1.0 / PerOctave);
}

double Cents::FromRatio(double ratio)
{
    static const double lnStep = std::log(Step());
    return std::log(ratio) / lnStep;
}

double Cents::ToRatio(double cents)
{
    return std::pow(Step(), cents);
}
