#include "common/UnwritableSettings.h"

#include "common/VelmoTest.h"

#include <QDir>
#include <QFile>

UnwritableSettings::UnwritableSettings() : Folder(VelmoTest::ConfigHome() + "/Hollomark"), Aside(Folder + ".aside")
{
    QDir().mkpath(Folder);
    QFile blocker(Folder);
    Moved = QDir().rename(Folder, Aside);
    IsBlocked = Moved && blocker.open(QIODevice::WriteOnly);
}

UnwritableSettings::~UnwritableSettings()
{
    Restore();
}

bool UnwritableSettings::Restore()
{
    if (!Moved)
        return true;
    Moved = IsBlocked = false;
    QFile::remove(Folder);
    return QDir().rename(Aside, Folder);
}
