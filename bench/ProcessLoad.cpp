/*
 * Measures what a stretch of running the Qt event loop costs in CPU time, for this process and for
 * the sound server. Both CPU readers return running totals, so a cost is the difference of two
 * readings; MeasureEventLoop takes one pair before and one after a nested event loop that a timer
 * ends, and divides by the wall time that really passed. Main creates the Qt application before
 * any benchmark runs, since event loops and timers depend on it.
 */
#include "ProcessLoad.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace ProcessLoad {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

void Pump(std::chrono::milliseconds time)
{
    const auto end = Clock::now() + time;
    while (Clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // processEvents returns as soon as nothing is pending; the sleep keeps the wait from
        // spinning and adding CPU time of its own.
        std::this_thread::sleep_for(1ms);
    }
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ServerCpuSeconds()
{
    const char* runtime = std::getenv("PULSE_RUNTIME_PATH");
    if (!runtime)
        return -1;
    std::ifstream pidFile(std::string(runtime) + "/pid");
    long pid = 0;
    if (!(pidFile >> pid))
        return -1;
    std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // The process name, field 2, stands in parentheses and may hold spaces or a ')' itself, so
    // counting starts after the last one.
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long user = 0, system = 0;
    // The remaining text begins with field 3. Fields 14 and 15 are user and system time in clock
    // ticks: at 100 ticks a second, 250 ticks are 2.5 s.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stoul(field);
        if (i == 15)
            system = std::stoul(field);
    }
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

double MeasureEventLoop(benchmark::State& state, std::chrono::milliseconds time)
{
    const double cpu = CpuSeconds();
    const double server = ServerCpuSeconds();
    const auto start = Clock::now();
    QEventLoop loop;
    QTimer::singleShot(time, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(wall);
    state.counters["cpu_percent"] = (CpuSeconds() - cpu) / wall * 100;
    if (server >= 0)
        state.counters["server_cpu_percent"] = (ServerCpuSeconds() - server) / wall * 100;
    return wall;
}

int Main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}
