#pragma once

#include <QDoubleSpinBox>

// A numeric up-down whose value is always the exact decimal shown: stepping
// goes through the decimal text, so 440 stepped up by 0.1 five times is
// exactly 440.5, and value() is the double that reading that decimal gives.
// Shows the decimal sign of its locale() and accepts both ',' and '.' typed
// as decimal sign. A typed value takes effect only when confirmed: on Enter,
// on a step, or when the focus moves to another control of the window. Losing
// the focus to another window or a pop-up menu confirms nothing, and hiding
// the field throws an unconfirmed value away. Steps stop at the range ends.
// Threading: user-interface thread only.
class DecimalUpDown : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit DecimalUpDown(QWidget* parent = nullptr);
    DecimalUpDown(double minimum, double maximum, double increment, int decimals, double value,
                  QWidget* parent = nullptr);

    // The value as a plain number with as many decimals as it holds, in the
    // field's locale: "440", "440.5" ("440,5" in Dutch).
    QString DecimalText() const;
    // Whether the text differs from the value in force: typed, not confirmed.
    bool Unconfirmed() const;

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    double valueFromText(const QString& text) const override;

signals:
    // A key was pressed in the field, whatever it does to the text.
    void Typed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString WithLocaleDecimalSign(QString text) const;
};
