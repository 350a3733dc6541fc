#include "help/ShortcutsWindow.h"

#include "keys/KeyCommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

ShortcutsWindow::ShortcutsWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Shortcuts"));
    setWindowTitle(tr("Sneltoetsen"));
    const auto rows = KeyCommands::Rows();
    List = new QTableWidget(int(rows.size()), 2, this);
    List->setHorizontalHeaderLabels({tr("Toets"), tr("Wat het doet")});
    List->verticalHeader()->hide();
    List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List->setSelectionMode(QAbstractItemView::NoSelection);
    List->setWordWrap(false);
    for (int i = 0; i < int(rows.size()); ++i) {
        List->setItem(i, 0, new QTableWidgetItem(QCoreApplication::translate(KeyCommands::Context, rows[i].KeyText)));
        List->setItem(i, 1, new QTableWidgetItem(QCoreApplication::translate(KeyCommands::Context, rows[i].What)));
    }
    List->resizeColumnsToContents();
    List->horizontalHeader()->setStretchLastSection(true);

    auto* menus = new QLabel(tr("Alt met de onderstreepte letter opent een menu; in een menu kiest de onderstreepte "
                                "letter het item."),
                             this);
    menus->setWordWrap(true);
    // Escape closes the list, as it would a dialog.
    auto* close = new QAction(this);
    close->setShortcut(Qt::Key_Escape);
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);

    auto* column = new QVBoxLayout(this);
    column->addWidget(List);
    column->addWidget(menus);
    const QFontMetrics metrics(List->font());
    resize(List->horizontalHeader()->length() + 6 * metrics.averageCharWidth(),
           (int(rows.size()) + 4) * List->verticalHeader()->defaultSectionSize());
}
