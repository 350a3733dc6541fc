/*
 * Paints one measurement as a strobe band with up to three lines of text below it. SetMeasurement
 * stores a copy and asks for a repaint; paintEvent then reads that copy, lays out the rows from
 * the widget's size and hands each text to FitText. The text functions are static and take their
 * locale or numbers as arguments, so they give the same result without a widget. Without a valid
 * measurement the band stays a plain ground and one message takes the place of the figures.
 */
#include "listenview/ListenView.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

const QColor Background(0, 0, 0);
const QColor Ink(255, 255, 255);
const QColor Unsettled(170, 170, 170);  // heard, but not yet one steady tone
const QColor Stripe(255, 176, 0);
const QColor BandGround(40, 40, 40);

// Draws text centred in the box, in the largest size up to pixelSize that fits its width.
void FitText(QPainter& painter, const QRectF& box, const QString& text, double pixelSize)
{
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(std::max(1, int(pixelSize)));
    const double width = QFontMetricsF(font).horizontalAdvance(text);
    // Width grows nearly in proportion to pixel size, so one division is enough: text 800 wide in
    // a box of 400 at 100 pixels is set at 50.
    if (width > box.width())
        font.setPixelSize(std::max(1, int(pixelSize * box.width() / width)));
    painter.setFont(font);
    painter.drawText(box, Qt::AlignCenter, text);
}

}  // namespace

ListenView::ListenView(QWidget* parent) : QWidget(parent)
{
    // Qt no longer clears the widget before painting, so paintEvent must cover the whole rectangle
    // itself on each path.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ListenView::SetMeasurement(const Measurement& m)
{
    Current = m;
    update();
}

QString ListenView::CentsText(double cents, const QLocale& locale)
{
    // Rounding comes before the choice of sign, so -0.004 reads as plain zero and not as a
    // negative one.
    const double rounded = std::round(cents * 100.0) / 100.0;
    QString sign;
    if (rounded > 0)
        sign = locale.positiveSign();
    else if (rounded < 0)
        sign = locale.negativeSign();
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return sign + plain.toString(std::fabs(rounded), 'f', 2) + tr(" cent");
}

QString ListenView::BeatsText(double beatsPerSecond, const QLocale& locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(std::fabs(beatsPerSecond), 'f', 2) + tr(" zw/s");
}

QString ListenView::RelationText(int octave, int twelfth)
{
    // The pipe's fundamental against the key's: 2^octave × 3^twelfth, taken as num/den.
    long num = 1, den = 1;
    (octave >= 0 ? num : den) <<= std::abs(octave);
    // Octave -1 with twelfth 1 gives 3/2, a fifth higher; octave 1 with twelfth -1 gives 2/3, a
    // fifth lower. Powers of 2 and 3 share no factor, so the fraction is already in lowest terms.
    if (twelfth > 0)
        num *= 3;
    else if (twelfth < 0)
        den *= 3;
    if (num == den)
        return {};
    const bool higher = num > den;
    const long a = higher ? num : den, b = higher ? den : num;
    QString interval;
    if (b == 1 && a == 2)
        interval = tr("octaaf");
    else if (b == 1 && a == 4)
        interval = tr("twee octaven");
    else if (b == 1 && a == 3)
        interval = tr("duodecime");
    else if (b == 1 && a == 6)
        interval = tr("duodecime en octaaf");
    else if (b == 1 && a == 12)
        interval = tr("duodecime en twee octaven");
    else if (a == 3 && b == 2)
        interval = tr("kwint");
    else if (a == 4 && b == 3)
        interval = tr("kwart");
    else
        interval = QString("%1/%2").arg(a).arg(b);
    return interval + (higher ? tr(" hoger") : tr(" lager"));
}

void ListenView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double w = width(), h = height();
    painter.fillRect(rect(), Background);
    const double margin = 0.03 * h;
    const double inner = w - 2 * margin;
    const QRectF band(margin, margin, inner, 0.2 * h);
    const QRectF cents(margin, band.bottom() + 0.02 * h, inner, 0.34 * h);
    const QRectF beats(margin, cents.bottom(), inner, 0.22 * h);
    // The last row takes what is left above the bottom margin: at height 400 the rows run 12-92,
    // 100-236, 236-324 and 324-388.
    const QRectF relation(margin, beats.bottom(), inner, h - margin - beats.bottom());

    painter.fillRect(band, BandGround);
    if (!Current.valid) {
        painter.setPen(Ink);
        FitText(painter, cents, tr(NothingHeardText), 0.16 * h);
        return;
    }
    PaintStrobe(painter, band);
    const QLocale here = locale();
    painter.setPen(Current.steady ? Ink : Unsettled);
    FitText(painter, cents, CentsText(Current.cents, here), 0.3 * h);
    FitText(painter, beats, BeatsText(Current.beatsPerSecond, here), 0.19 * h);
    const QString related = RelationText(Current.octave, Current.twelfth);
    if (!related.isEmpty())
        FitText(painter, relation, related, 0.11 * h);
}

void ListenView::PaintStrobe(QPainter& painter, const QRectF& band) const
{
    // The phase grows while the pipe is sharp, so the stripes run right; falling, left.
    const double period = band.width() / StrobePeriods;
    // floor keeps the fraction between 0 and 1 for negative turns too: -0.25 gives 0.75 of a
    // period, so a falling phase moves left without a jump at zero.
    const double shift = (Current.strobeTurns - std::floor(Current.strobeTurns)) * period;
    painter.save();
    painter.setClipRect(band);
    painter.setRenderHint(QPainter::Antialiasing);
    // The extra stripe at -1 fills the left edge once the shift passes half a period; the clip
    // cuts off what sticks out on either side.
    for (int i = -1; i <= StrobePeriods; ++i)
        painter.fillRect(QRectF(band.left() + shift + i * period, band.top(), period / 2, band.height()), Stripe);
    painter.restore();
}
