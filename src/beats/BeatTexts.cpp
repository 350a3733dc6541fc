#include "beats/BeatTexts.h"

#include <QCoreApplication>

#include <cmath>

QString BeatTexts::Rate(double beats)
{
    const QString digits = QString::number(std::fabs(beats), 'f', 2);
    if (digits == QLatin1String("0.00"))
        return digits;
    return (beats < 0.0 ? QLatin1Char('-') : QLatin1Char('+')) + digits;
}

QString BeatTexts::KindName(BeatTable::Kind kind)
{
    switch (kind) {
    case BeatTable::Kind::Fifth: return QCoreApplication::translate("BeatTexts", "Kwinten");
    case BeatTable::Kind::Fourth: return QCoreApplication::translate("BeatTexts", "Kwarten");
    case BeatTable::Kind::MajorThird: return QCoreApplication::translate("BeatTexts", "Grote tertsen");
    case BeatTable::Kind::MinorThird: return QCoreApplication::translate("BeatTexts", "Kleine tertsen");
    case BeatTable::Kind::MajorSixth: return QCoreApplication::translate("BeatTexts", "Grote sexten");
    }
    return QString();
}

QString BeatTexts::Octave(const char* const* names, std::int32_t lowest)
{
    if (names == nullptr || lowest < 0)
        return QString();
    return QString::fromLatin1(names[lowest]) + QLatin1Char('-') +
           QString::fromLatin1(names[lowest + BeatTable::OctaveSpan]);
}

QString BeatTexts::Heading(const BeatTable& table)
{
    return QCoreApplication::translate("BeatTexts", "Zwevingen per seconde, %1 (+ wijd, - nauw)")
        .arg(QString::fromLatin1(table.OctaveName()));
}
