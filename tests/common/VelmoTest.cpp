#include "common/VelmoTest.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdlib>

namespace {
QString configHome;
}

VelmoTest::VelmoTest() : Dir(std::make_unique<QTemporaryDir>())
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    configHome = Dir->path() + "/config";
    QDir().mkpath(configHome);
    QDir().mkpath(Dir->path() + "/etc-xdg");
    qputenv("XDG_CONFIG_HOME", configHome.toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", (Dir->path() + "/etc-xdg").toLocal8Bit());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configHome);
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, Dir->path() + "/etc-xdg");
}

VelmoTest::~VelmoTest() = default;

QString VelmoTest::ConfigHome()
{
    return configHome;
}

QString VelmoTest::SettingsFile()
{
    return configHome + "/Hollomark/Velmo8.conf";
}

void VelmoTest::ClearSettings()
{
    QFile::remove(SettingsFile());
}

void VelmoTest::RequirePlatform(const QString& used)
{
    const QString told = qEnvironmentVariable("VELMO_TEST_PLATFORM");
    if (!told.isEmpty() && used != told)
        qFatal("the test should run on the %s platform, not on %s", qPrintable(told), qPrintable(used));
}
