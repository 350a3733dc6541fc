#include "platform/PlainNumber.h"

#include <QLocale>

QString PlainNumber::Format(double value)
{
    // Negative zero would otherwise read "-0".
    if (value == 0.0)
        return QStringLiteral("0");
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}
