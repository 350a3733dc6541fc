#include "app/AppIdentity.h"

#include <QGuiApplication>

void AppIdentity::Apply()
{
    QCoreApplication::setOrganizationName("Hollomark");
    QCoreApplication::setApplicationName("Velmo8");
    QGuiApplication::setDesktopFileName("nl.hollomark.Velmo");
}
