#include "widgets/PanelBar.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSizeGrip>
#include <QToolTip>
#include <qdrawutil.h>

#include <cmath>

namespace {
// A fitted panel never shrinks below this, so an empty one stays clickable.
constexpr int MinimumFittedWidth = 10;
// The panel border, one pixel on each side.
constexpr int BorderWidth = 1;
}

PanelBar::PanelBar(QWidget* parent) : QWidget(parent)
{
    // The owner window may carry another cursor; the bars keep the arrow.
    setCursor(Qt::ArrowCursor);
    setFixedHeight(BarHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

int PanelBar::AddPanel(const QString& name, const QString& text, const QString& toolTip, int width,
                       Qt::Alignment alignment, BorderStyle border)
{
    Panel panel;
    panel.Name = name;
    panel.Text = text;
    panel.ToolTip = toolTip;
    panel.FixedWidth = width > 0 ? width : 0;
    panel.Alignment = alignment;
    panel.Border = border;
    Panels.push_back(panel);
    UpdateWidths();
    return int(Panels.size()) - 1;
}

int PanelBar::Count() const
{
    return int(Panels.size());
}

int PanelBar::PanelIndex(const QString& name) const
{
    for (int i = 0; i < Count(); ++i)
        if (Panels[i].Name == name)
            return i;
    return -1;
}

QString PanelBar::Name(int panel) const
{
    return Valid(panel) ? Panels[panel].Name : QString();
}

void PanelBar::SetText(int panel, const QString& text)
{
    if (!Valid(panel) || Panels[panel].Text == text)
        return;
    Panels[panel].Text = text;
    UpdateWidths();
}

QString PanelBar::Text(int panel) const
{
    return Valid(panel) ? Panels[panel].Text : QString();
}

void PanelBar::SetToolTip(int panel, const QString& toolTip)
{
    if (Valid(panel))
        Panels[panel].ToolTip = toolTip;
}

QString PanelBar::ToolTip(int panel) const
{
    return Valid(panel) ? Panels[panel].ToolTip : QString();
}

void PanelBar::SetBorder(int panel, BorderStyle border)
{
    if (!Valid(panel) || Panels[panel].Border == border)
        return;
    Panels[panel].Border = border;
    update(PanelRect(panel));
}

PanelBar::BorderStyle PanelBar::Border(int panel) const
{
    return Valid(panel) ? Panels[panel].Border : Sunken;
}

QRect PanelBar::PanelRect(int panel) const
{
    if (!Valid(panel))
        return QRect();
    int left = 0;
    for (int i = 0; i < panel; ++i)
        left += Panels[i].Width;
    return QRect(left, 0, Panels[panel].Width, height());
}

QRect PanelBar::TextRect(int panel) const
{
    return PanelRect(panel).adjusted(BorderWidth + TextMargin, BorderWidth, -BorderWidth - TextMargin, -BorderWidth);
}

int PanelBar::PanelAt(const QPoint& point) const
{
    if (point.y() < 0 || point.y() >= height() || point.x() < 0)
        return -1;
    int left = 0;
    for (int i = 0; i < Count(); ++i) {
        left += Panels[i].Width;
        if (point.x() < left)
            return i;
    }
    return -1;
}

QString PanelBar::ToolTipAt(const QPoint& point) const
{
    const int panel = PanelAt(point);
    if (panel >= 0 && !Panels[panel].ToolTip.isEmpty())
        return Panels[panel].ToolTip;
    return toolTip();
}

void PanelBar::SetSizeGrip(bool shown)
{
    if (shown && !Grip) {
        Grip = new QSizeGrip(this);
        PlaceGrip();
        Grip->show();
    } else if (!shown && Grip) {
        delete Grip;
        Grip = nullptr;
    }
}

bool PanelBar::SizeGrip() const
{
    return Grip != nullptr;
}

QSize PanelBar::sizeHint() const
{
    int width = 0;
    for (const Panel& panel : Panels)
        width += panel.Width;
    if (Grip)
        width += Grip->sizeHint().width();
    return QSize(width, height());
}

QSize PanelBar::minimumSizeHint() const
{
    return QSize(0, height());
}

bool PanelBar::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const QString text = ToolTipAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
            e->ignore();
        } else {
            // The rectangle makes the tip follow the pointer from panel to panel.
            const int panel = PanelAt(help->pos());
            const QRect area = panel >= 0 && !Panels[panel].ToolTip.isEmpty() ? PanelRect(panel) : QRect();
            QToolTip::showText(help->globalPos(), text, this, area);
        }
        return true;
    }
    return QWidget::event(e);
}

void PanelBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(palette().color(QPalette::WindowText));
    for (int i = 0; i < Count(); ++i) {
        const Panel& panel = Panels[i];
        const QRect area = PanelRect(i);
        qDrawShadePanel(&painter, area, palette(), panel.Border == Sunken, BorderWidth);
        painter.save();
        painter.setClipRect(area.adjusted(BorderWidth, BorderWidth, -BorderWidth, -BorderWidth));
        painter.drawText(TextRect(i), int(panel.Alignment | Qt::AlignVCenter) | Qt::TextSingleLine, panel.Text);
        painter.restore();
    }
}

void PanelBar::mousePressEvent(QMouseEvent* e)
{
    const int panel = PanelAt(e->position().toPoint());
    if (panel >= 0)
        emit PanelClicked(panel, e->button(), 1);
    // Taken here so the window below does not see it; the context menu of a
    // right click still follows as an event of its own.
    e->accept();
}

void PanelBar::mouseDoubleClickEvent(QMouseEvent* e)
{
    const int panel = PanelAt(e->position().toPoint());
    if (panel >= 0)
        emit PanelClicked(panel, e->button(), 2);
    e->accept();
}

void PanelBar::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    PlaceGrip();
}

void PanelBar::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
        UpdateWidths();
}

bool PanelBar::Valid(int panel) const
{
    return panel >= 0 && panel < Count();
}

int PanelBar::FittingWidth(const QString& text) const
{
    // Fractional metrics, rounded up: at a fractional scale the rounded
    // integer advance can be a pixel short. The ink may also reach past the
    // advance (italic, overhanging glyphs).
    const QFontMetricsF metrics(font());
    const qreal ink = std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).width());
    return std::max(MinimumFittedWidth, int(std::ceil(ink)) + 2 * (TextMargin + BorderWidth));
}

int PanelBar::FittingHeight() const
{
    const QFontMetricsF metrics(font());
    return std::max(BarHeight, int(std::ceil(metrics.height())) + 2 * (BorderWidth + 1));
}

void PanelBar::UpdateWidths()
{
    bool moved = false;
    for (Panel& panel : Panels) {
        const int width = std::max(panel.FixedWidth, FittingWidth(panel.Text));
        moved = moved || width != panel.Width;
        panel.Width = width;
    }
    const int barHeight = FittingHeight();
    if (barHeight != height()) {
        setFixedHeight(barHeight);
        moved = true;
    }
    updateGeometry();
    update();
    if (moved)
        emit PanelsMoved();
}

void PanelBar::PlaceGrip()
{
    if (!Grip)
        return;
    const QSize size = Grip->sizeHint().boundedTo(QSize(BarHeight, height()));
    Grip->setGeometry(width() - size.width(), height() - size.height(), size.width(), size.height());
}
