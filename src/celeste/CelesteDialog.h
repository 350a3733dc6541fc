#pragma once

#include <QDialog>

#include <cstdint>

class DecimalUpDown;
class QRadioButton;

// Sets the celeste offset: off, a constant beat in hertz (the same beat over
// the whole compass, as celeste ranks are tuned) or an offset in cents. Each
// mode keeps its own value. The caller reads the choice after exec().
// Threading: user-interface thread only.
class CelesteDialog : public QDialog {
    Q_OBJECT
public:
    // mode as the CelesteMode setting stores it: 0 off, 1 hertz, 2 cents.
    CelesteDialog(std::uint32_t mode, double hertz, double cents, QWidget* parent = nullptr);

    std::uint32_t Mode() const;
    double Hertz() const;
    double Cents() const;

    // Takes a typed value over even where the focus never left its field.
    void accept() override;

private:
    void ShowMode();

    QRadioButton* Off;
    QRadioButton* InHertz;
    QRadioButton* InCents;
    DecimalUpDown* HertzField;
    DecimalUpDown* CentsField;
};
