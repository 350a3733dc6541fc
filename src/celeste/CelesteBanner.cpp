#include "celeste/CelesteBanner.h"

CelesteBanner::CelesteBanner(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("CelesteBanner"));
    setAlignment(Qt::AlignCenter);
    setMargin(4);
    setAutoFillBackground(true);
    setStyleSheet(
        QStringLiteral("QLabel { background-color: #5b1f8f; color: white; font-weight: bold; font-size: 11pt; }"));
    hide();
}

void CelesteBanner::ShowCeleste(const QString& celeste)
{
    setText(celeste.isEmpty() ? QString() : tr("%1 aan: de referentietoon klinkt verstemd").arg(celeste));
    setVisible(!celeste.isEmpty());
}
