#include "widgets/DecimalUpDown.h"

#include "text/PlainNumber.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QStyle>

DecimalUpDown::DecimalUpDown(QWidget* parent) : QDoubleSpinBox(parent)
{
    // Like the classic up-down: typing commits on Enter or leaving the field,
    // not on every keystroke, so half-typed numbers never become settings.
    setKeyboardTracking(false);
}

DecimalUpDown::DecimalUpDown(double minimum, double maximum, double increment, int decimals, double value,
                             QWidget* parent)
    : DecimalUpDown(parent)
{
    // Decimals first: the spin box rounds range and value to them.
    setDecimals(decimals);
    setRange(minimum, maximum);
    setSingleStep(increment);
    setValue(value);
}

QString DecimalUpDown::DecimalText() const
{
    return PlainNumber::Format(value(), locale());
}

bool DecimalUpDown::Unconfirmed() const
{
    return lineEdit()->text() != textFromValue(value());
}

void DecimalUpDown::keyPressEvent(QKeyEvent* event)
{
    emit Typed();
    QDoubleSpinBox::keyPressEvent(event);
}

void DecimalUpDown::focusOutEvent(QFocusEvent* event)
{
    const bool elsewhere = event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
    if (!elsewhere || !Unconfirmed()) {
        QDoubleSpinBox::focusOutEvent(event);
        return;
    }
    // The spin box would take the typed text as confirmed; keep it typed
    // instead, to be confirmed or dropped when the user is back.
    const QString typed = lineEdit()->text();
    const int cursor = lineEdit()->cursorPosition();
    setValue(value());
    QDoubleSpinBox::focusOutEvent(event);
    lineEdit()->setText(typed);
    lineEdit()->setCursorPosition(cursor);
}

void DecimalUpDown::hideEvent(QHideEvent* event)
{
    // Before the focus leaves the hidden field, which would confirm the text.
    if (!event->spontaneous() && Unconfirmed())
        setValue(value());
    QDoubleSpinBox::hideEvent(event);
}

void DecimalUpDown::stepBy(int steps)
{
    // A typed number is where the step starts from; only the stepped value
    // takes effect.
    double from = value();
    QString typed = lineEdit()->text();
    int position = lineEdit()->cursorPosition();
    if (Unconfirmed() && validate(typed, position) == QValidator::Acceptable)
        from = valueFromText(typed);
    // setValue rounds through the decimal text of decimals() places, which
    // removes the binary error the addition brings in.
    setValue(from + steps * singleStep());
    if (style()->styleHint(QStyle::SH_SpinBox_SelectOnStep, nullptr, this))
        selectAll();
}

QValidator::State DecimalUpDown::validate(QString& input, int& pos) const
{
    input = WithLocaleDecimalSign(input);
    return QDoubleSpinBox::validate(input, pos);
}

void DecimalUpDown::fixup(QString& input) const
{
    input = WithLocaleDecimalSign(input);
    QDoubleSpinBox::fixup(input);
}

double DecimalUpDown::valueFromText(const QString& text) const
{
    return QDoubleSpinBox::valueFromText(WithLocaleDecimalSign(text));
}

QString DecimalUpDown::WithLocaleDecimalSign(QString text) const
{
    // The field never shows group separators, so either sign can only mean
    // the decimal sign.
    const QString sign = locale().decimalPoint();
    text.replace(QLatin1Char('.'), sign);
    text.replace(QLatin1Char(','), sign);
    return text;
}
