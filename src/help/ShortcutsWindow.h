#pragma once

#include <QWidget>

class QTableWidget;

// "Sneltoetsen": every key of the keyboard scheme and what it does, one row of
// the scheme's table per line, and how the menus open from the keyboard.
// Threading: user-interface thread only.
class ShortcutsWindow : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutsWindow(QWidget* parent = nullptr);

    // The key column and the description column, as shown.
    QTableWidget* Table() const { return List; }

private:
    QTableWidget* List;
};
