#pragma once

#include <QMainWindow>

// The main window: the manual, the status bars and the settings in force.
// Threading: user-interface thread only.
class Main : public QMainWindow {
    Q_OBJECT
public:
    explicit Main(QWidget* parent = nullptr);
};
