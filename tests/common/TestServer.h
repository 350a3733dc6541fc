#pragma once

#include <string>
#include <sys/types.h>

// The value of an environment variable, empty when it is not set.
std::string Environment(const char* name);

// The private sound server of the tests, frozen, stopped and started again by
// the tests that check recovery. Threading: the test's own thread.
class TestServer {
public:
    // The server's process, from the pid file in PULSE_RUNTIME_PATH; 0 when unknown.
    static pid_t Pid();
    // Stops the server and waits until it is gone; false when that failed.
    static bool Kill();
    // Starts it again with the command scripts/test-pulse leaves in VELMO_TEST_PULSE_CMD.
    static bool Start();
};
