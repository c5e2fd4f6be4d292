// The gtm error facility: texts of codes, the last error, the log and trace
// files with their wrap in place by lines and by size, a full disk that
// tears no line and loses none, and codes from peers printed without
// formatting and, again and again, counted.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qztest.h"
#include "small_disk.h"
#include "zrotgtm.h"

namespace {

std::vector<std::string> linesOf(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

TEST(GtmError, TextsOfCodes) {
    struct Case {
        uint32_t code;
        const char* text;  // null: no text
    } cases[] = {
        {0xE0000002u, " Memory Allocation Error"},
        {0xC8000006u, " Received GTM Table ID is not valid."},
        {0xB8000001u, " Add new application."},
        {0x95800005u, " New element created by GTM"},
        {0x98000001u, " Add new application."},  // bits 28 and 31: the message table
        {0x85000000u, "error user not defined"},
        {0x88000018u, " Empty Entry received from network."},
        {0x880000FFu, "N/A"},   // beyond the interfaces table
        {0x800000FFu, nullptr}, // beyond the library's table
        {0x08000001u, "N/A"},   // neither error nor message
        {0x00000001u, nullptr},
        {0x8C000003u, " Attempt to write on file has failed "},
    };
    for (const Case& c : cases) {
        const char* t = GtmGetMsg(static_cast<int>(c.code));
        if (c.text == nullptr) EXPECT_EQ(nullptr, t) << std::hex << c.code;
        else EXPECT_STREQ(c.text, t) << std::hex << c.code;
    }
}

TEST(GtmError, FilesWrapAndPeerCodesAreNotFormats) {
    std::string dir = qztest::makeTempDir("gtmerror");
    std::string base = dir + "/gtm";
    OpenGtmError(base.c_str(), 3);
    EXPECT_EQ(0, GtmGetError());
    // A peer's code whose text has a conversion: printed as it stands.
    GtmReportCode(static_cast<int>(0xC0000001u), "peer");
    EXPECT_EQ(static_cast<int>(0xC0000001u), GtmGetError());
    // A local caller passes the argument.
    GtmError(static_cast<int>(0xC0000001u), "local", "/etc/x");
    // A message never changes the last error.
    GtmMsg(static_cast<int>(0xD8000001u), "note");
    EXPECT_EQ(static_cast<int>(0xC0000001u), GtmGetError());
    std::vector<std::string> log = linesOf(base + ".log");
    ASSERT_EQ(3u, log.size());
    EXPECT_NE(std::string::npos, log[0].find("peer:  File %1$s not found")) << log[0];
    EXPECT_NE(std::string::npos, log[1].find("local:  File /etc/x not found")) << log[1];
    EXPECT_NE(std::string::npos, log[2].find("note: Add new application.")) << log[2];
    // The fourth line goes over the first.
    GtmError(static_cast<int>(0xC0000002u), "fourth");
    log = linesOf(base + ".log");
    EXPECT_NE(std::string::npos, log[0].find("fourth:  Memory Allocation Error")) << log[0];
    EXPECT_NE(std::string::npos, log[1].find("local:")) << log[1];

    // Forwarded codes reach the trace file with tracing off when bit 29 asks.
    GtmError(static_cast<int>(0xA0000003u), "inner");
    GtmForwardError("outer");
    // An empty text still leaves the time stamp and routine in the file.
    GtmError(static_cast<int>(0xC4000000u), "empty");
    log = linesOf(base + ".log");
    EXPECT_NE(std::string::npos, log[1].find("empty: ")) << log[1];
    CloseGtmError();  // the forwarded line is flushed with the file
    std::vector<std::string> trace = linesOf(base + ".trace");
    ASSERT_EQ(2u, trace.size());
    EXPECT_NE(std::string::npos, trace[1].find("outer:  Error Code: A0000003")) << trace[1];
    // Opening again closes the files first and starts them afresh.
    OpenGtmError(base.c_str(), 0);
    EXPECT_TRUE(linesOf(base + ".log").empty());
    CloseGtmError();
    CloseGtmError();
    GtmError(0, "");
}

// Lines without end (a trace left on, a code a peer sends again and again):
// neither file grows past its size, and the line that reaches the size wraps
// the file in place, as the line count does, whole at its start.
TEST(GtmError, NeitherFileGrowsPastItsSizeAndNoLineIsLost) {
    const std::string dir = qztest::makeTempDir("gtmsize");
    const std::string base = dir + "/gtm";
    OpenGtmError(base.c_str(), 0);
    GtmTraceFlag = 1;
    char routine[64];
    // Lines of one length (a stamp, the words, the routine): so many fit.
    const size_t length = strlen(GetTime()) + strlen(" In Trace:  ") + strlen("r000000 a routine traced at every step") + 1;
    const int fit = int((1u << 20) / length), total = fit + 10;
    for (int i = 0; i < total; ++i) {
        snprintf(routine, sizeof routine, "r%06d a routine traced at every step", i);
        GtmInTrace(routine);
    }
    for (int i = 0; i < 40000; ++i) GtmReportCode(static_cast<int>(0xC0000001u), "peer");
    GtmTraceFlag = 0;
    CloseGtmError();
    for (const char* end : {".log", ".trace"}) {
        SCOPED_TRACE(end);
        struct stat st {};
        ASSERT_EQ(0, stat((base + end).c_str(), &st));
        EXPECT_LE(st.st_size, 1 << 20);
    }
    // The ten lines past the size went over the ten oldest, from the start;
    // every other line is there as it was written.
    const std::vector<std::string> trace = linesOf(base + ".trace");
    ASSERT_EQ(size_t(fit), trace.size());
    for (int i = 0; i < fit; ++i) {
        const int expected = i < 10 ? fit + i : i;
        snprintf(routine, sizeof routine, "In Trace:  r%06d a routine", expected);
        ASSERT_NE(std::string::npos, trace[size_t(i)].find(routine)) << i << ": " << trace[size_t(i)];
    }
    // The peer's code: its first lines (a burst) and one count of the rest.
    const std::vector<std::string> log = linesOf(base + ".log");
    ASSERT_EQ(41u, log.size());
    EXPECT_NE(std::string::npos, log[40].find("39960 more lines like \"peer: File %1$s not found\"")) << log[40];
}

// A disk that fills under either file: the line the disk takes part of is
// cut off again, what it cannot take is held and written in order ahead of
// the next line once there is room, with one line that says so.
TEST(GtmError, AFullDiskTearsNoLineAndLosesNone) {
    const struct {
        const char* file;
        void (*line)(int i);
    } cases[] = {
        // Log lines of a few routines: a kind's burst never counts them.
        {".log",
         [](int i) {
             const std::string routine = "logged" + std::to_string(i % 50);
             const std::string which = "line " + std::to_string(i);
             GtmMsg(static_cast<int>(0xD800000Bu), routine.c_str(), 7u, which.c_str());
         }},
        {".trace",
         [](int i) {
             const std::string routine = "traced line " + std::to_string(i);
             GtmInTrace(routine.c_str());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        qztest::SmallDisk disk;
        ASSERT_TRUE(disk.mounted()) << disk.why();
        const std::string base = disk.path("gtm");
        OpenGtmError(base.c_str(), 0);
        GtmTraceFlag = 1;
        constexpr int kBefore = 20, kFull = 150, kAfter = 1;
        int i = 0;
        for (; i < kBefore; ++i) c.line(i);
        ASSERT_TRUE(disk.fill());
        // The rest of the file's last page, then nothing.
        for (; i < kBefore + kFull; ++i) c.line(i);
        struct stat st {};
        ASSERT_EQ(0, stat((base + c.file).c_str(), &st));
        EXPECT_LT(st.st_size, 8192);
        disk.room();
        for (; i < kBefore + kFull + kAfter; ++i) c.line(i);
        GtmTraceFlag = 0;
        CloseGtmError();
        EXPECT_EQ("", qztest::numberedLinesFault(qztest::readFile(base + c.file), i, "lines were held and written late"));
    }
}

}  // namespace
