// The gtm facility's trace output as the trace facility receives it: read
// back from a trace port, set up as that facility's own tests do. Whoever
// switched tracing on sees every line; the bound of a code's lines is the
// files' alone.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ntl_fixture.h"
#include "qztl.h"
#include "zrotgtm.h"

namespace {

std::vector<std::string> traced() {
    std::vector<std::string> out;
    for (const std::string& rec : ntltest::drain(QZTL_QZEXTERNAL, false)) {
        const std::string data = ntltest::dataOf(rec);
        char text[QZTL_RECORD_SIZE];
        if (QZuTLFormat(data.data(), data.size(), nullptr, text, sizeof text) >= 0) out.push_back(text);
    }
    return out;
}

size_t linesIn(const std::string& path) {
    std::ifstream in(path);
    size_t n = 0;
    for (std::string l; std::getline(in, l);) ++n;
    return n;
}

TEST(GtmTrace, EveryErrorReachesTraceOutputWhateverTheFilesLeaveOut) {
    ASSERT_GE(ntltest::facilityWithPort(false, QZTL_QZEXTERNAL, 0xFFFFFFFFu, 512), 0);
    ASSERT_TRUE(ntltest::callerWantsEverything(50));
    const std::string base = qztest::makeTempDir("gtmtrace") + "/gtm";
    OpenGtmError(base.c_str(), 0);
    GtmTraceFlag = 1;
    for (int i = 0; i < 100; ++i) GtmReportCode(static_cast<int>(0xC0000002u), "peer");
    for (int i = 0; i < 100; ++i) GtmMsg(static_cast<int>(0xB8000001u), "note");
    GtmTraceFlag = 0;
    CloseGtmError();
    const std::vector<std::string> lines = traced();
    size_t errors = 0, notes = 0;
    for (const std::string& l : lines) {
        errors += l == "peer:  Memory Allocation Error";
        notes += l == "note: Add new application.";
    }
    EXPECT_EQ(100u, errors);
    EXPECT_EQ(100u, notes);
    EXPECT_EQ(200u, lines.size()) << (lines.empty() ? "" : lines.back());
    // The log file keeps its burst and its count.
    EXPECT_EQ(41u, linesIn(base + ".log"));
    GtmError(0, "");
}

}  // namespace
