// The collector's driver with its event loop running in a VM of its own:
// started on its steps, its output going to a file, and waited for until the
// loop's thread has signalled that it runs.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jvm.h"

namespace collectortest {

const std::string kLoopOut = "/tmp/collector.out";
const std::string kLoopErr = "/tmp/collector.err";

// The VM's pid in *pid (stop it when done); its output in kLoopOut.
inline ::testing::AssertionResult startLoop(const std::vector<std::string>& steps, pid_t* pid) {
    *pid = jnitest::startJava("com.quarel.wsqc.collector.CollectorDriver", steps, kLoopOut, kLoopErr);
    if (*pid <= 0) return ::testing::AssertionFailure() << "no VM started";
    if (!jnitest::lineEventually(kLoopOut, "threadIsRunning events"))
        return ::testing::AssertionFailure() << "the loop did not start\n"
                                             << qztest::readFile(kLoopOut) << qztest::readFile(kLoopErr);
    return ::testing::AssertionSuccess();
}

}  // namespace collectortest
