#pragma once

#include <QLabel>

// The bar that stays in sight while a celeste offset detunes the reference
// tone, in a colour of its own, so that no one tunes a principal against a
// detuned tone by mistake. Hidden while no offset is in force.
// Threading: user-interface thread only.
class CelesteBanner : public QLabel {
    Q_OBJECT
public:
    explicit CelesteBanner(QWidget* parent = nullptr);

    // celeste as SettingsModel::CelesteText gives it; empty hides the bar.
    void ShowCeleste(const QString& celeste);
};
