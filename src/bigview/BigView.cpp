#include "bigview/BigView.h"

#include "keys/KeyCommands.h"
#include "listenview/ListenView.h"
#include "pitch/Footages.h"

#include <QCoreApplication>

#include <QFontMetricsF>
#include <QPainter>
#include <QShowEvent>

#include <algorithm>

namespace {

const QColor Background(0, 0, 0);
const QColor Ink(255, 255, 255);
const QColor Dim(170, 170, 170);  // silent, or heard but not yet steady
const QColor Warning(255, 176, 0);  // the celeste offset, which no one may forget

// Narrow letters let the numbers grow taller in a window of any shape.
QFont Face()
{
    QFont font(QStringLiteral("Liberation Sans Narrow"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    return font;
}

// Draws text in a type whose height fills the box, smaller only where the text
// would not fit its width.
void FitText(QPainter& painter, const QRectF& box, const QString& text, Qt::Alignment alignment)
{
    if (text.isEmpty())
        return;
    QFont font = Face();
    const double size = 0.88 * box.height();
    font.setPixelSize(std::max(1, int(size)));
    const double width = QFontMetricsF(font).horizontalAdvance(text);
    if (width > box.width())
        font.setPixelSize(std::max(1, int(size * box.width() / width)));
    painter.setFont(font);
    if (!(alignment & Qt::AlignVertical_Mask))
        alignment |= Qt::AlignVCenter;
    painter.drawText(box, alignment, text);
}

// The way back and the way to the list of keys, from the keyboard scheme itself.
QString Hint()
{
    QStringList parts;
    for (const KeyCommands::Row& row : KeyCommands::Rows())
        if (row.Does == KeyCommands::Action::BigView || row.Does == KeyCommands::Action::Shortcuts)
            parts << QCoreApplication::translate(KeyCommands::Context, row.KeyText) + QStringLiteral(": ") +
                         QCoreApplication::translate(KeyCommands::Context, row.What);
    return parts.join(QStringLiteral("     "));
}

}  // namespace

BigView::BigView(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("BigView"));
    setWindowTitle(tr("Groot beeld"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
    resize(960, 540);
}

void BigView::SetTone(const QString& keyName, double frequency)
{
    KeyName = keyName;
    Frequency = frequency;
    update();
}

void BigView::SetFootage(std::uint32_t factor)
{
    const int row = Footages::IndexOf(factor);
    Footage = row < 0 ? QString() : QString::fromUtf8(Footages::Rows[row].Caption);
    update();
}

void BigView::SetTemperament(const QString& name)
{
    Temperament = name;
    update();
}

void BigView::SetCeleste(const QString& text)
{
    Celeste = text;
    update();
}

void BigView::SetMeasurement(const Measurement& m)
{
    Heard = m;
    update();
}

void BigView::ClearMeasurement()
{
    Heard.reset();
    update();
}

QString BigView::FrequencyText(double frequency, const QLocale& locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(frequency, 'f', 2) + QStringLiteral(" Hz");
}

QString BigView::FrequencyText() const
{
    return KeyName.isEmpty() ? QString() : FrequencyText(Frequency, locale());
}

QString BigView::DeviationText() const
{
    if (!Heard)
        return {};
    return Heard->valid ? ListenView::CentsText(Heard->cents, locale()) : QStringLiteral("–");
}

QString BigView::RelationText() const
{
    return Heard && Heard->valid ? ListenView::RelationText(Heard->octave, Heard->twelfth) : QString();
}

BigView::Boxes BigView::Layout() const
{
    const double w = width(), h = height();
    const double margin = 0.03 * h, gap = 0.03 * w;
    const double inner = w - 2 * margin;
    const auto row = [&](double top, double height, double split) {
        const double left = (inner - gap) * split;
        return std::pair{QRectF(margin, top, left, height),
                         QRectF(margin + left + gap, top, inner - left - gap, height)};
    };
    Boxes b;
    // A relation is named under the deviation, the temperament's row giving way to it.
    const double related = RelationText().isEmpty() ? 0.0 : 0.06 * h;
    const double rowA = margin, rowB = rowA + 0.36 * h, rowC = rowB + 0.27 * h + related;
    std::tie(b.Key, b.Frequency) = row(rowA, 0.34 * h, 0.3);
    std::tie(b.Footage, b.Deviation) = row(rowB, 0.25 * h, 0.3);
    if (related > 0.0) {
        b.Deviation.setHeight(0.23 * h);
        b.Relation = QRectF(b.Deviation.left(), b.Deviation.bottom(), b.Deviation.width(), 0.08 * h);
    }
    std::tie(b.Temperament, b.Celeste) = row(rowC, 0.23 * h - related, 0.4);
    b.Hint = QRectF(margin, h - margin - 0.05 * h, inner, 0.05 * h);
    return b;
}

void BigView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect(), Background);
    const Boxes b = Layout();

    painter.setPen(KeyName.isEmpty() ? Dim : Ink);
    FitText(painter, b.Key, KeyName.isEmpty() ? QStringLiteral("–") : KeyName, Qt::AlignLeft);
    painter.setPen(Ink);
    FitText(painter, b.Frequency, FrequencyText(), Qt::AlignRight);
    FitText(painter, b.Footage, Footage, Qt::AlignLeft);
    painter.setPen(Heard && Heard->valid && Heard->steady ? Ink : Dim);
    FitText(painter, b.Deviation, DeviationText(), Qt::AlignRight);
    FitText(painter, b.Relation, RelationText(), Qt::AlignRight);
    painter.setPen(Ink);
    FitText(painter, b.Temperament, Temperament, Qt::AlignLeft);
    if (!Celeste.isEmpty()) {
        painter.setPen(QPen(Warning, std::max(2.0, 0.006 * height())));
        painter.drawRect(b.Celeste);
        // Named in small type on the frame's top edge, as a group box is.
        const double pad = 0.03 * b.Celeste.height();
        FitText(painter, b.Celeste.adjusted(pad, pad, -pad, -pad), Celeste, Qt::AlignRight);
        QFont small = Face();
        small.setPixelSize(std::max(1, int(0.16 * b.Celeste.height())));
        const QString name = tr("celeste");
        const QSizeF size(QFontMetricsF(small).horizontalAdvance(name) + 2 * pad, QFontMetricsF(small).height());
        const QRectF caption(QPointF(b.Celeste.left() + 4 * pad, b.Celeste.top() - size.height() / 2), size);
        painter.fillRect(caption, Background);
        painter.setFont(small);
        painter.drawText(caption, Qt::AlignCenter, name);
    }
    painter.setPen(Dim);
    FitText(painter, b.Hint, Hint(), Qt::AlignLeft);
}

void BigView::ToggleFullScreen()
{
    if (isVisible() && isFullScreen()) {
        if (WasHidden)
            hide();
        else
            showNormal();
        return;
    }
    WasHidden = !isVisible();
    showFullScreen();
    raise();
    activateWindow();
}

void BigView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The keys pressed in it go to the window itself, which hands them on.
    setFocus();
    emit Showing(true);
}

void BigView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Back to the window it belongs to, so the keys reach the manual again.
    if (parentWidget() && !event->spontaneous())
        parentWidget()->window()->activateWindow();
    emit Showing(false);
}
