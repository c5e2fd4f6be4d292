// The graph library's failure records as the log facility receives them:
// read back from a log port, their subsystem, catalogue and formatted lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ntl_fixture.h"
#include "qztl.h"
#include "qzwdb.h"
#include "vadodebug.h"

namespace {

// Runs the logging functions against a real log port and checks the records that arrive. The
// fixture opens the port, switches on the library's component and clears the error codes and trace
// flag, which are process-wide, before and after each test. A test sets an error, calls a logging
// function, then collects the records through take(), which parses and formats each into a Logged
// for comparison.
struct Logged {
    // The numbers stay -1 when a record does not parse, so the comparisons with 50, 1 and 0 fail
    // instead of passing by accident.
    int subsys = -1;
    std::string msgcat;
    int setnum = -1, msgnum = -1;
    std::string line;
};

// A log port that takes every class of the external records, and the
// library's component bound to it as well, so that its records are written.
class DebugLog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GE(ntltest::facilityWithPort(true, QZTL_QZEXTERNAL, 0xFFFFFFFFu), 0);
        err_num st = 0;
        tl_bind_type bf{};
        tl_ctl_flag_type ctl{};
        ctl.trace_log_bit = 1;
        set_of_32 all = 0xFFFFFFFFu;
        // 50 is the subsystem number the logging functions pass to QZuLogS, so this must be the
        // component that is bound and enabled.
        ASSERT_EQ(0, ntl_bind(0, 50, bf, &st));
        ASSERT_EQ(0, ntl_control(50, nullptr, enable, nullptr, ctl, -1, &st));
        // Opens every class: the functions log under class 4 or, in Dbg, under whatever class the
        // caller gives.
        ASSERT_EQ(0, ntl_control(50, nullptr, set_class, &all, ctl, -1, &st));
        // An error or trace flag left by an earlier test would add records here, or change the
        // codes returned.
        GtmError(0, "");
        GtmTraceFlag = 0;
        _QZwError = 0;
    }
    void TearDown() override {
        GtmError(0, "");
        GtmTraceFlag = 0;
        _QZwError = 0;
    }
    // Turns the waiting records into Logged values in the order drained. A record that fails to
    // parse or format is still added, so the counts the tests check include it.
    static std::vector<Logged> take() {
        std::vector<Logged> out;
        for (const std::string& rec : ntltest::drain(QZTL_QZEXTERNAL, true)) {
            std::string data = ntltest::dataOf(rec);
            QZuTLRecordInfo info{};
            Logged l;
            if (QZuTLParseRecord(data.data(), data.size(), &info) == 0) {
                l.subsys = info.subsys;
                l.msgcat = info.msgcat != nullptr ? info.msgcat : "";
                l.setnum = info.setnum;
                l.msgnum = info.msgnum;
            }
            char text[QZTL_RECORD_SIZE];
            // A negative result means the text buffer holds no usable line; "<bad>" then shows up
            // in the failed comparison.
            l.line = QZuTLFormat(data.data(), data.size(), nullptr, text, sizeof text) < 0 ? "<bad>" : text;
            out.push_back(l);
        }
        return out;
    }
};

TEST_F(DebugLog, RecordsCarryTheCodeTextLineAndFile) {
    // Nothing wrong and no tracing: no record.
    EXPECT_EQ(0, GtmDebugLog("quiet.cpp", 1));
    _QZwError = 0;
    EXPECT_EQ(0, QZwDebug("quiet.cpp", 2));
    for (int tolerated : {62, 69, 80, 82, 102, 141}) {
        _QZwError = tolerated;
        GtmTraceFlag = 1;  // the tolerant form stays silent even when tracing
        EXPECT_EQ(0, QZwDebugNF("quiet.cpp", 3)) << tolerated;
    }
    GtmTraceFlag = 0;
    _QZwError = 0;
    // Checked before any real failure is logged, so a stray record is blamed on the quiet calls
    // above.
    EXPECT_TRUE(take().empty());

    GtmError(gtmCode(GTM_INVALID_TABLE_ID), "test");
    EXPECT_EQ(gtmCode(GTM_INVALID_TABLE_ID), GtmDebugLog("./vadocreate.c", 412));
    GtmError(0, "");
    // Tracing with no error set: the call still returns 0 but now writes a record, the one with
    // "N/A" expected below.
    GtmTraceFlag = 1;
    EXPECT_EQ(0, GtmDebugLog("./vadoframe.c", 7));
    GtmTraceFlag = 0;
    _QZwError = 63;
    // 63 is not among the tolerated codes, so this form logs it and returns it unchanged.
    EXPECT_EQ(63, QZwDebugNF("./nl_Protocol", 33));
    _QZwError = 0;
    // This text ends in a full stop and the next does not; both expected lines end in exactly one.
    Dbg("./nl_Protocol", 145, "p()", "The oid_to_protocol file cannot be parsed.", QZTL_WARNING);
    Dbg("./vadosync.c", 88, "wait()", "no map object", QZTL_ERROR);

    std::vector<Logged> got = take();
    // Two records from GtmDebugLog, one from QZwDebugNF and two from Dbg, in call order; the
    // indexes below rely on that order.
    ASSERT_EQ(5u, got.size());
    for (const Logged& l : got) {
        EXPECT_EQ(50, l.subsys) << l.line;
        EXPECT_EQ("xxmap", l.msgcat) << l.line;
        EXPECT_EQ(1, l.setnum) << l.line;
        EXPECT_EQ(0, l.msgnum) << l.line;
    }
    // The code is printed in hexadecimal without a prefix, whereas map library codes are printed
    // in decimal.
    EXPECT_EQ("GTM error code c8000006 :  Received GTM Table ID is not valid.  Line 412 of file ./vadocreate.c.",
              got[0].line);
    EXPECT_EQ("GTM error code 0 : N/A  Line 7 of file ./vadoframe.c.", got[1].line);
    EXPECT_EQ("QZw error code 63 : " + std::string(QZwErrorMsg(63)) + ".  Line 33 of file ./nl_Protocol.",
              got[2].line);
    EXPECT_EQ("./nl_Protocol[145]  Function p() : The oid_to_protocol file cannot be parsed.", got[3].line);
    EXPECT_EQ("./vadosync.c[88]  Function wait() : no map object.", got[4].line);
}

// The path the compiler was given (the build machine's, relative or not)
// never reaches the log: the line names the file as "./<name>".
TEST_F(DebugLog, AFileIsNamedWithoutTheBuildMachinesPath) {
    _QZwError = 63;
    // A relative path, an absolute path and a Dbg call are tried in turn, because each logging
    // function shortens the name itself.
    EXPECT_EQ(63, QZwDebug("../../../topology/xxmap/src/row_keys.h", 40));
    _QZwError = 0;
    GtmError(gtmCode(GTM_INVALID_TABLE_ID), "test");
    GtmDebugLog("/home/builder/tree/topology/xxmap/src/table_query.h", 23);
    GtmError(0, "");
    Dbg("/abs/dir/vadosync.cpp", 88, "wait()", "no map object", QZTL_ERROR);
    const std::vector<Logged> got = take();
    ASSERT_EQ(3u, got.size());
    // Only the tail of the line is looked for, as the error text before it is not the subject
    // here.
    EXPECT_NE(std::string::npos, got[0].line.find("Line 40 of file ./row_keys.h.")) << got[0].line;
    EXPECT_NE(std::string::npos, got[1].line.find("Line 23 of file ./table_query.h.")) << got[1].line;
    EXPECT_EQ("./vadosync.cpp[88]  Function wait() : no map object.", got[2].line);
    for (const Logged& l : got) EXPECT_EQ(std::string::npos, l.line.find("topology/")) << l.line;
}

TEST_F(DebugLog, MapErrorSixIsLoggedBeforeTheProcessEnds) {
    // The death test runs the block in a child process, so the exit does not end the test program.
    EXPECT_EXIT(
        {
            _QZwError = 6;
            QZwDebug("./fatal.c", 9);
        },
        ::testing::ExitedWithCode(6), "");
    // The child wrote this record to the port the parent reads, and a process that has exited can
    // write nothing more, so logging came before the exit.
    std::vector<Logged> got = take();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ("QZw error code 6 : " + std::string(QZwErrorMsg(6)) + ".  Line 9 of file ./fatal.c.", got[0].line);
}

}  // namespace
