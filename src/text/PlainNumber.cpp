#include "text/PlainNumber.h"

QString PlainNumber::Format(double value, const QLocale& locale)
{
    // Negative zero would otherwise read "-0".
    if (value == 0.0)
        value = 0.0;
    QLocale plain = locale;
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    return plain.toString(value, 'f', QLocale::FloatingPointShortest);
}
