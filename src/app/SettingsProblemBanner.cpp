#include "app/SettingsProblemBanner.h"

#include "model/SettingsModel.h"

SettingsProblemBanner::SettingsProblemBanner(SettingsModel* model, QWidget* parent) : QLabel(parent), Model(model)
{
    setObjectName("SettingsProblem");
    setAlignment(Qt::AlignCenter);
    setMargin(3);
    setAutoFillBackground(true);
    setStyleSheet("QLabel { background-color: #b00000; color: white; font-weight: bold; }");
    connect(Model, &SettingsModel::ProblemChanged, this, &SettingsProblemBanner::ShowProblem);
    ShowProblem();
}

void SettingsProblemBanner::ShowProblem()
{
    setText(Model->Problem());
    setVisible(!Model->Problem().isEmpty());
}
