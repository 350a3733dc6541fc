#include "widgets/ProblemBanner.h"

#include <QCoreApplication>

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
    // The texts come from the core in Dutch, marked for translation there.
    setText(QCoreApplication::translate("Messages", problem.toUtf8().constData()));
    setVisible(!problem.isEmpty());
}
