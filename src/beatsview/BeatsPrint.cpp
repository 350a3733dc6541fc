#include "beatsview/BeatsPrint.h"

#include "beats/BeatTable.h"
#include "beats/BeatTexts.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace {

constexpr int RateChars = 7;  // "-123.45"
constexpr int GapChars = 3;

QFont Serif(double points)
{
    QFont font(QStringLiteral("Times"));
    font.setStyleHint(QFont::Serif);
    font.setPointSizeF(points);
    return font;
}

QFont Fixed(double points)
{
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(points);
    return font;
}

}

double BeatsPrint::Draw(QPainter& painter, const BeatTable& table, const QRectF& area)
{
    int nameChars = 0;
    for (int i = 0; i < table.Count(); ++i)
        nameChars = std::max(nameChars, int(std::strlen(table.At(i).Name)));
    QStringList cells[BeatTable::KindCount];
    for (int i = 0; i < table.Count(); ++i) {
        const BeatTable::Row& row = table.At(i);
        cells[int(row.Interval)] << QStringLiteral("%1 %2")
                                        .arg(QString::fromLatin1(row.Name), -nameChars)
                                        .arg(BeatTexts::Rate(row.Beats), RateChars);
    }
    const int cellChars = nameChars + 1 + RateChars;

    for (double points = 10.0;; points -= 1.0) {
        const QFont heading = Serif(points);
        const QFont fixed = Fixed(points);
        const QFontMetricsF headingMetrics(heading, painter.device());
        const QFontMetricsF fixedMetrics(fixed, painter.device());
        const double charWidth = fixedMetrics.horizontalAdvance(QLatin1Char('0'));
        const double cellWidth = (cellChars + GapChars) * charWidth;
        const int perLine = std::max(1, 1 + int((area.width() - cellChars * charWidth) / cellWidth));
        int cellLines = 0;
        for (const QStringList& kind : cells)
            cellLines += int((kind.size() + perLine - 1) / perLine);
        const double height =
            headingMetrics.lineSpacing() * (1 + BeatTable::KindCount) + fixedMetrics.lineSpacing() * cellLines;
        if (height > area.height() && points > 6.0)
            continue;

        painter.save();
        double y = area.top();
        const auto line = [&](const QFont& font, const QFontMetricsF& metrics, double x, const QString& text) {
            painter.setFont(font);
            painter.drawText(QPointF(x, y + metrics.ascent()), text);
        };
        line(heading, headingMetrics, area.left(), BeatTexts::Heading(table));
        y += headingMetrics.lineSpacing();
        for (int kind = 0; kind < BeatTable::KindCount; ++kind) {
            line(heading, headingMetrics, area.left(), BeatTexts::KindName(BeatTable::Kind(kind)) + QLatin1Char(':'));
            y += headingMetrics.lineSpacing();
            for (qsizetype i = 0; i < cells[kind].size(); ++i) {
                const int column = int(i % perLine);
                line(fixed, fixedMetrics, area.left() + column * cellWidth, cells[kind][i]);
                if (column == perLine - 1 || i + 1 == cells[kind].size())
                    y += fixedMetrics.lineSpacing();
            }
        }
        painter.restore();
        return height;
    }
}
