#include "widgets/KeyboardPanel.h"

#include "keyboard/Keyboard.h"
#include "tuning/Notes.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

QRect toQRect(const KeyRect& r)
{
    return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1));
}

}

KeyboardPanel::KeyboardPanel(const Keyboard* kb, QWidget* parent) : QFrame(parent), Kb(kb)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void KeyboardPanel::SetKeys(int keyOn, int maxKey)
{
    KeyOn = keyOn;
    MaxKey = maxKey;
}

QImage KeyboardPanel::Compose() const
{
    QImage image(contentsRect().size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromRgba(Background));
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const int last = std::min(MaxKey, Keyboard::MaxKeys);
    for (int k = 0; k < last; ++k) {
        const bool sharp = !Notes::IsNatural(k);
        const bool sounding = k == KeyOn;
        const QColor colour =
            QColor::fromRgba(sharp ? (sounding ? SharpSounding : Sharp) : (sounding ? NaturalSounding : Natural));
        painter.fillRect(toQRect(Kb->UpperRect[k]), colour);
        if (Kb->IsNatural[k] == 1)
            painter.fillRect(toQRect(Kb->LowerRect[k]), colour);
    }
    return image;
}

void KeyboardPanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.drawImage(contentsRect().topLeft(), Compose());
}

void KeyboardPanel::InvalidateKey(int KeyNo)
{
    if (KeyNo < 0 || KeyNo >= Kb->Compass || KeyNo >= Keyboard::MaxKeys)
        return;
    const QPoint offset = contentsRect().topLeft();
    update(toQRect(Kb->UpperRect[KeyNo]).translated(offset));
    if (Kb->IsNatural[KeyNo] == 1)
        update(toQRect(Kb->LowerRect[KeyNo]).translated(offset));
}

QPoint KeyboardPanel::ToClient(QPointF position) const
{
    return position.toPoint() - contentsRect().topLeft();
}

void KeyboardPanel::mousePressEvent(QMouseEvent* event)
{
    emit MouseDown(event->button(), ToClient(event->position()));
}

void KeyboardPanel::mouseMoveEvent(QMouseEvent* event)
{
    emit MouseMove(ToClient(event->position()));
}

void KeyboardPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    emit ClientResized();
}
