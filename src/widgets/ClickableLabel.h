#pragma once

#include <QLabel>

// A text label that reports a left click (press and release on the label),
// the way a push button does, without taking the focus.
// Threading: user-interface thread only.
class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickableLabel(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool Pressed = false;
};
