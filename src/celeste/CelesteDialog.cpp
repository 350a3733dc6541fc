#include "celeste/CelesteDialog.h"

#include "settings/SettingsTable.h"
#include "widgets/DecimalUpDown.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

DecimalUpDown* Field(SettingsTable::Setting id, double step, int decimals, double value, QWidget* parent)
{
    const SettingsTable::Row& row = SettingsTable::Of(id);
    auto* field = new DecimalUpDown(row.Minimum, row.Maximum, step, decimals, value, parent);
    field->setObjectName(QString::fromLatin1(row.Key));
    field->setSuffix(QString::fromUtf8(row.Unit));
    return field;
}

}

CelesteDialog::CelesteDialog(std::uint32_t mode, double hertz, double cents, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CelesteDialog"));
    setWindowTitle(tr("Celeste"));

    auto* intro = new QLabel(tr("Verstemt de referentietoon, om een celeste (zwevend register) tegen te stemmen.\n"
                                "In hertz blijft de zweving over het hele klavier gelijk."),
                             this);
    Off = new QRadioButton(tr("&Uit"), this);
    InHertz = new QRadioButton(tr("&Zwevingen per seconde:"), this);
    InCents = new QRadioButton(tr("&Cent:"), this);
    Off->setObjectName(QStringLiteral("CelesteOff"));
    InHertz->setObjectName(QStringLiteral("CelesteInHertz"));
    InCents->setObjectName(QStringLiteral("CelesteInCents"));
    HertzField = Field(SettingsTable::CelesteHz, 0.001, 3, hertz, this);
    CentsField = Field(SettingsTable::CelesteCent, 0.1, 1, cents, this);

    auto* choices = new QGridLayout;
    choices->addWidget(Off, 0, 0);
    choices->addWidget(InHertz, 1, 0);
    choices->addWidget(HertzField, 1, 1);
    choices->addWidget(InCents, 2, 0);
    choices->addWidget(CentsField, 2, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Annuleren"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* column = new QVBoxLayout(this);
    column->addWidget(intro);
    column->addLayout(choices);
    column->addWidget(buttons);

    (mode == 1 ? InHertz : mode == 2 ? InCents : Off)->setChecked(true);
    for (QRadioButton* radio : {Off, InHertz, InCents})
        connect(radio, &QRadioButton::toggled, this, &CelesteDialog::ShowMode);
    ShowMode();
}

void CelesteDialog::ShowMode()
{
    HertzField->setEnabled(InHertz->isChecked());
    CentsField->setEnabled(InCents->isChecked());
}

void CelesteDialog::accept()
{
    HertzField->interpretText();
    CentsField->interpretText();
    QDialog::accept();
}

std::uint32_t CelesteDialog::Mode() const
{
    return InHertz->isChecked() ? 1 : InCents->isChecked() ? 2 : 0;
}

double CelesteDialog::Hertz() const
{
    return HertzField->value();
}

double CelesteDialog::Cents() const
{
    return CentsField->value();
}
