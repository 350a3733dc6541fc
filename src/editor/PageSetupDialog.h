#pragma once

#include <QDialog>
#include <QList>
#include <QPageLayout>
#include <QPageSize>

class QComboBox;
class QDoubleSpinBox;

// Paper size, orientation and margins of a page, made from plain widgets so
// that it serves every printer, PDF output included, where the toolkit's own
// page-setup dialog only serves the platform's native printers.
// The margins are shown in millimetres; confirmed unchanged, they come back exactly as given.
// Threading: user-interface thread only.
class PageSetupDialog : public QDialog {
    Q_OBJECT
public:
    // sizes: the paper sizes offered; the layout's own size is added when it is missing.
    PageSetupDialog(const QPageLayout& layout, QList<QPageSize> sizes, QWidget* parent = nullptr);

    // The page as the dialog leaves it.
    QPageLayout pageLayout() const;

    // The sizes to offer for a printer: those it reports, or the common ones when it reports none.
    static QList<QPageSize> PaperSizes(const QList<QPageSize>& supported);

    QComboBox* Paper;
    QComboBox* Orientation;
    QDoubleSpinBox* Left;
    QDoubleSpinBox* Top;
    QDoubleSpinBox* Right;
    QDoubleSpinBox* Bottom;

private:
    // Keeps every margin below half the paper's extent in its direction.
    void LimitMargins();
    QMarginsF ShownMargins() const;

    QPageLayout Given;
    QList<QPageSize> Sizes;
    QMarginsF GivenShown;
};
