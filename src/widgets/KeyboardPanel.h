#pragma once

#include "keyboard/Keyboard.h"

#include <QFrame>
#include <QImage>

// The drawn manual: every playable key in its plain or sounding colour over
// black, composed off-screen and copied in one go. It reports mouse
// events in the coordinates of its client area (inside the sunken border),
// the space in which the Keyboard record lays out the keys.
// Threading: user-interface thread only.
class KeyboardPanel : public QFrame {
    Q_OBJECT
public:
    // The colours of the manual (the sounding ones half transparent over black).
    static constexpr QRgb Background = 0xFF000000;
    static constexpr QRgb Natural = 0xFFA52A2A;
    static constexpr QRgb Sharp = 0xFFFFFF00;
    static constexpr QRgb NaturalSounding = 0x7FA52A2A;
    static constexpr QRgb SharpSounding = 0x7FFAEBD7;

    // kb is not owned; its layout is read on every paint.
    explicit KeyboardPanel(const Keyboard* kb, QWidget* parent = nullptr);

    // The sounding key (none when outside the manual) and the number of
    // playable keys, drawn from the next paint on; asks for no repaint itself.
    void SetKeys(int keyOn, int maxKey);

    // The client area the keys are laid out in.
    QRect ClientRect() const { return contentsRect(); }
    // Asks for one key's area to be drawn again; ignores indices outside the manual.
    void InvalidateKey(int KeyNo);
    // Composes the whole manual as the screen would show it, client area sized.
    QImage Compose() const;

signals:
    void MouseDown(Qt::MouseButton button, QPoint position);
    void MouseMove(QPoint position);
    void ClientResized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPoint ToClient(QPointF position) const;

    const Keyboard* Kb;
    int KeyOn = Keyboard::NoKey;
    int MaxKey = 0;
};
