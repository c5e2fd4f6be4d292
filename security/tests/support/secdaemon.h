// The real zrsecd in a test's namespace: the seeds of its keys, its start
// beside the test, and the check of what it left on its standard error.
#pragma once

#include <gtest/gtest.h>

#include <stdint.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace secpeer {

// Where a daemon started by startZrsecd writes its standard error.
extern const char* const kDaemonErr;

// n bytes from the system's random source.
std::string randomBytes(size_t n);

// What every test of the real daemon needs first: the engine, a free loopback
// port as the "zrsecd" service (into *port), the settings and daemon-key
// directories and fresh seeds.
::testing::AssertionResult prepareDaemon(uint16_t* port);

// Fresh seeds for the daemon's and the client daemon's keys, in
// /usr/QZ/security/conf (which must exist).
void writeSeeds();

// Starts the installed zrsecd with the options and waits for its local
// socket. *pid is set as soon as it runs, so that the caller stops it even
// when the socket does not come; the failure shows the daemon's output.
::testing::AssertionResult startZrsecd(pid_t* pid, const std::vector<std::string>& options = {"-V"});

// A daemon's standard error holds no report of the sanitizers.
::testing::AssertionResult noSanitizerReport(const std::string& output);

// Stops a daemon of startZrsecd, if one was started, and expects no
// sanitizer report in its standard error.
void stopZrsecd(pid_t pid);

}  // namespace secpeer
