#pragma once

#include <QLabel>

class SoundPlayer;

// A bar that shows the player's problem text while sound does not reach the
// output, and hides itself again once it does.
// Threading: user-interface thread only.
class SoundProblemBanner : public QLabel {
    Q_OBJECT
public:
    SoundProblemBanner(SoundPlayer* player, QWidget* parent = nullptr);

private:
    void ShowProblem();

    SoundPlayer* Player;
};
