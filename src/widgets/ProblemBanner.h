#pragma once

#include <QLabel>

// A red bar that shows why something the tuner relies on is not working (no
// sound reaching the server, settings not stored) for as long as it lasts, and
// hides itself once the text is empty again.
// Threading: user-interface thread only.
class ProblemBanner : public QLabel {
    Q_OBJECT
public:
    ProblemBanner(const QString& name, QWidget* parent = nullptr);

    // An empty text hides the bar.
    void ShowProblem(const QString& problem);
};
