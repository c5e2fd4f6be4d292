// Registry and trace state is made once per process (the first
// mp_initialize reads xmpcfg.dat, the first record reads TRACE_MASK), so the
// tests that depend on it run each case in a forked child. The child reports
// through a file, which the parent reads once it has ended.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "qztest.h"

namespace xmpu {

// Runs f in a child, f writing its report into the stream it is given; the
// report, or "child failed (<status>)" when the child did not end with 0.
inline std::string reportFromChild(const std::function<void(std::ostream&)>& f) {
    static int serial = 0;
    std::string path = "/tmp/xmpu-report-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    int status = qztest::inChild([&]() {
        std::ostringstream out;
        f(out);
        std::ofstream file(path);
        file << out.str();
        return file.good() ? 0 : 3;
    });
    std::string report = qztest::readFile(path);
    unlink(path.c_str());
    if (status != 0) return "child failed (" + std::to_string(status) + ")\n" + report;
    return report;
}

}  // namespace xmpu
