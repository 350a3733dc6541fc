#include "widgets/SoundProblemBanner.h"

#include "sound/SoundPlayer.h"

SoundProblemBanner::SoundProblemBanner(SoundPlayer* player, QWidget* parent) : QLabel(parent), Player(player)
{
    setObjectName("SoundProblem");
    setAlignment(Qt::AlignCenter);
    setMargin(3);
    setAutoFillBackground(true);
    setStyleSheet("QLabel { background-color: #b00000; color: white; font-weight: bold; }");
    connect(Player, &SoundPlayer::ProblemChanged, this, &SoundProblemBanner::ShowProblem);
    ShowProblem();
}

void SoundProblemBanner::ShowProblem()
{
    const QString problem = QString::fromStdString(Player->Problem());
    setText(problem);
    setVisible(!problem.isEmpty());
}
