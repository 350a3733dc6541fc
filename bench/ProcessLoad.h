#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

// What the benchmarks of the sound server share: running the event loop of
// the user-interface thread, and the CPU that this process and the private
// test server (scripts/test-pulse) spend meanwhile.
// Threading: the thread that runs the Qt event loop.
namespace ProcessLoad {

// Runs the event loop for time, in short slices.
void Pump(std::chrono::milliseconds time);

// CPU time of this process so far, in seconds.
double CpuSeconds();
// CPU time of the sound server process, from /proc; negative when unknown.
double ServerCpuSeconds();

// One iteration of state: a real event loop for time, so that timers count as
// they do in the program; sets the iteration's time and the counters
// cpu_percent and server_cpu_percent (shares of one core). Returns the seconds it ran.
double MeasureEventLoop(benchmark::State& state, std::chrono::milliseconds time);

// main() of a benchmark run on the user-interface thread.
int Main(int argc, char** argv);

}
