#include "common/TestServer.h"

#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <cstdlib>

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

pid_t TestServer::Pid()
{
    QFile pidFile(QString::fromStdString(Environment("PULSE_RUNTIME_PATH") + "/pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return 0;
    return pid_t(pidFile.readAll().trimmed().toLong());
}

bool TestServer::Kill()
{
    const pid_t server = Pid();
    if (server <= 0 || ::kill(server, SIGTERM) != 0)
        return false;
    // The server is not our child: it is gone once it is missing or a zombie.
    for (int i = 0; i < 500; ++i) {
        QFile stat(QString("/proc/%1/stat").arg(server));
        if (!stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z "))
            return true;
        QThread::msleep(10);
    }
    return false;
}

bool TestServer::Start()
{
    const std::string command = Environment("VELMO_TEST_PULSE_CMD");
    return QProcess::startDetached("/bin/sh",
                                   {"-c", QString::fromStdString("exec " + command + " </dev/null >/dev/null 2>&1")});
}
