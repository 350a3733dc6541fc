#include "widgets/ProblemBanner.h"

ProblemBanner::ProblemBanner(const QString& name, QWidget* parent) : QLabel(parent)
{
    setObjectName(name);
    setAlignment(Qt::AlignCenter);
    setMargin(3);
    setAutoFillBackground(true);
    setStyleSheet("QLabel { background-color: #b00000; color: white; font-weight: bold; }");
    hide();
}

void ProblemBanner::ShowProblem(const QString& problem)
{
    setText(problem);
    setVisible(!problem.isEmpty());
}
