#include "editor/PageSetupDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QDoubleSpinBox* MarginBox(const char* name, QWidget* parent)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setDecimals(1);
    box->setSingleStep(1.0);
    box->setSuffix(QStringLiteral(" mm"));
    return box;
}

}

PageSetupDialog::PageSetupDialog(const QPageLayout& layout, QList<QPageSize> sizes, QWidget* parent)
    : QDialog(parent),
      Given(layout),
      Sizes(std::move(sizes))
{
    setObjectName(QStringLiteral("PageSetupDialog"));
    setWindowTitle(tr("Pagina instellen"));

    const QPageSize current = layout.pageSize();
    int currentIndex = -1;
    for (int k = 0; k < Sizes.size(); ++k)
        if (Sizes[k].isEquivalentTo(current))
            currentIndex = k;
    if (currentIndex < 0 && current.isValid()) {
        Sizes.prepend(current);
        currentIndex = 0;
    }

    Paper = new QComboBox(this);
    Paper->setObjectName(QStringLiteral("Paper"));
    for (const QPageSize& size : Sizes)
        Paper->addItem(size.name());
    Paper->setCurrentIndex(std::max(currentIndex, 0));

    Orientation = new QComboBox(this);
    Orientation->setObjectName(QStringLiteral("Orientation"));
    Orientation->addItem(tr("Staand"));
    Orientation->addItem(tr("Liggend"));
    Orientation->setCurrentIndex(layout.orientation() == QPageLayout::Landscape ? 1 : 0);

    Left = MarginBox("Left", this);
    Top = MarginBox("Top", this);
    Right = MarginBox("Right", this);
    Bottom = MarginBox("Bottom", this);
    const QMarginsF minimum = layout.minimumMargins();  // in the layout's own units
    const QMarginsF minimumMm =
        QPageLayout(layout.pageSize(), layout.orientation(), minimum, layout.units()).margins(QPageLayout::Millimeter);
    Left->setMinimum(minimumMm.left());
    Top->setMinimum(minimumMm.top());
    Right->setMinimum(minimumMm.right());
    Bottom->setMinimum(minimumMm.bottom());
    LimitMargins();
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    Left->setValue(margins.left());
    Top->setValue(margins.top());
    Right->setValue(margins.right());
    Bottom->setValue(margins.bottom());
    GivenShown = ShownMargins();

    connect(Paper, &QComboBox::currentIndexChanged, this, &PageSetupDialog::LimitMargins);
    connect(Orientation, &QComboBox::currentIndexChanged, this, &PageSetupDialog::LimitMargins);

    auto* form = new QFormLayout;
    form->addRow(tr("Papierformaat:"), Paper);
    form->addRow(tr("Afdrukstand:"), Orientation);
    form->addRow(tr("Linkermarge:"), Left);
    form->addRow(tr("Bovenmarge:"), Top);
    form->addRow(tr("Rechtermarge:"), Right);
    form->addRow(tr("Ondermarge:"), Bottom);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(buttons);
}

QList<QPageSize> PageSetupDialog::PaperSizes(const QList<QPageSize>& supported)
{
    if (!supported.isEmpty())
        return supported;
    QList<QPageSize> sizes;
    for (QPageSize::PageSizeId id : {QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::B5, QPageSize::Letter,
                                     QPageSize::Legal, QPageSize::Executive})
        sizes << QPageSize(id);
    return sizes;
}

void PageSetupDialog::LimitMargins()
{
    const QPageSize size = Sizes.value(Paper->currentIndex(), Given.pageSize());
    QSizeF extent = size.size(QPageSize::Millimeter);
    if (Orientation->currentIndex() == 1)
        extent.transpose();
    // Whatever the margins, some page is left to print on.
    const double across = extent.width() / 2 - 5;
    const double down = extent.height() / 2 - 5;
    Left->setMaximum(across);
    Right->setMaximum(across);
    Top->setMaximum(down);
    Bottom->setMaximum(down);
}

QMarginsF PageSetupDialog::ShownMargins() const
{
    return QMarginsF(Left->value(), Top->value(), Right->value(), Bottom->value());
}

QPageLayout PageSetupDialog::pageLayout() const
{
    QPageLayout result = Given;
    const QPageSize size = Sizes.value(Paper->currentIndex(), Given.pageSize());
    if (!size.isEquivalentTo(Given.pageSize()))
        result.setPageSize(size, Given.minimumMargins());
    result.setOrientation(Orientation->currentIndex() == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (ShownMargins() != GivenShown || result.orientation() != Given.orientation() ||
        !size.isEquivalentTo(Given.pageSize())) {
        result.setUnits(QPageLayout::Millimeter);
        result.setMargins(ShownMargins());
    }
    return result;
}
