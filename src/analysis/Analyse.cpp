#include "analysis/Analyse.h"

#include "tuning/IntervalDeviation.h"
#include "tuning/Notes.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

const QColor TextColour(0, 0, 0, 255);
const QColor NameColour(255, 255, 255, 255);

QColor PatchColour(IntervalDeviation::Colour c)
{
    return QColor(c.Red, c.Green, c.Blue, 255);
}

// Everything one label needs from the font, measured once per paint.
struct LabelFont {
    int fh;
    qreal Ascent;
};

// An ellipse of halfWidth * fh either side of (x, y) and fh high, with the text
// starting at the top-left corner of its bounding box.
void DrawLabel(QPainter& g, const LabelFont& f, float x, float y, float halfWidth, float width, const QColor& fill,
               const QString& text)
{
    const float left = x - halfWidth * f.fh;
    const int halfHeight = f.fh / 2;  // whole pixels
    const float top = y - halfHeight;
    g.setPen(Qt::NoPen);
    g.setBrush(fill);
    g.drawEllipse(QRectF(left, top, width * f.fh, f.fh));
    g.setPen(TextColour);
    g.drawText(QPointF(left, top + f.Ascent), text);
}

}

Analyse::Analyse(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Analyse"));
    setWindowTitle(tr("Analyse"));
    resize(292, 266);
    for (int k = 0; k < Notes::PerOctave; ++k)
        Freqs[k] = std::exp2(k / double(Notes::PerOctave));
    MyInit();
}

void Analyse::SetTemperament(const Temperament& temperament)
{
    std::copy_n(temperament.Ratios, Notes::PerOctave, Freqs);
    update();
}

void Analyse::MyInit()
{
    // Right-aligned in two columns, so that the circle's labels line up.
    static const auto padded = [] {
        std::array<std::array<char, 3>, Notes::PerOctave> table{};
        for (int k = 0; k < Notes::PerOctave; ++k)
            std::snprintf(table[k].data(), table[k].size(), "%2s", Notes::Names[k]);
        return table;
    }();
    for (int k = 0; k < Notes::PerOctave; ++k)
        Names[k] = padded[k].data();
}

QString Analyse::DeviationText(double cents)
{
    return QString::asprintf("%+05.2f", cents);
}

void Analyse::DrawDiagram(QPainter& g, int W, int H) const
{
    const float size = H / 36.0f;
    // A font of no size cannot be made; a window that low shows nothing anyway.
    if (!(size > 0.0f))
        return;

    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPointSizeF(size);
    g.save();
    g.setFont(font);
    g.setRenderHint(QPainter::Antialiasing, false);
    const QFontMetricsF metrics(font, g.device());
    const LabelFont f{g.fontMetrics().lineSpacing(), metrics.ascent()};

    const int cx = W / 2;
    const int cy = H / 2;
    const double pi = 2.0 * std::asin(1.0);
    auto pointX = [&](double theta, double factor) { return float(cx + std::cos(theta) * factor * cx); };
    auto pointY = [&](double theta, double factor) { return float(cy - std::sin(theta) * factor * cy); };
    auto name = [&](double theta, double factor, int note) {
        DrawLabel(g, f, pointX(theta, factor), pointY(theta, factor), 0.65f, 1.3f, NameColour,
                  QString::fromLatin1(Names[note]));
    };
    auto value = [&](double theta, double factor, double cents, IntervalDeviation::Colour colour) {
        DrawLabel(g, f, pointX(theta, factor), pointY(theta, factor), 1.5f, 3.0f, PatchColour(colour),
                  DeviationText(cents));
    };

    for (int i = 0; i < Notes::PerOctave; ++i) {
        const double theta = i * 30.0 * pi / 180.0;
        const int root = Notes::CircleOfFifths(i);
        const int third = Notes::Above(root, Notes::MajorThirdSteps);
        name(theta, 0.9, root);
        name(theta, 0.3, third);
        const double d = IntervalDeviation::Cents(Freqs[root], Freqs[third], IntervalDeviation::PureThird);
        value(theta, 0.6, d, IntervalDeviation::ThirdColour(d));
    }
    for (int i = 0; i < Notes::PerOctave; ++i) {
        const double theta = (i * 30.0 + 15.0) * pi / 180.0;
        const int lower = Notes::CircleOfFifths(i);
        const int upper = Notes::CircleOfFifths(i + 1);
        const double d = IntervalDeviation::Cents(Freqs[lower], Freqs[upper], IntervalDeviation::PureFifth);
        value(theta, 0.9, d, IntervalDeviation::FifthColour(d));
    }
    g.restore();
}

void Analyse::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Analyse_Resize();
}

void Analyse::paintEvent(QPaintEvent*)
{
    Analyse_Paint();
}

void Analyse::Analyse_Resize()
{
    update();
}

void Analyse::Analyse_Paint()
{
    QPainter g(this);
    DrawDiagram(g, width(), height());
}
