#pragma once

#include <QLabel>

class SettingsModel;

// A bar that shows why the settings could not be stored, for as long as they
// cannot, and hides itself again once a write succeeds.
// Threading: user-interface thread only.
class SettingsProblemBanner : public QLabel {
    Q_OBJECT
public:
    SettingsProblemBanner(SettingsModel* model, QWidget* parent = nullptr);

private:
    void ShowProblem();

    SettingsModel* Model;
};
