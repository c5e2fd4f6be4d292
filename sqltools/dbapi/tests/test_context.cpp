// When zrInitDb reads dbconf.dat, what a short or odd file gives, the trace
// masks and their clamp, and the password that reaches no file.
#include <unistd.h>

#include <string>
#include <vector>

#include "layer_env.h"

namespace {

using layertest::LayerTest;

const char kDbconf[] = "/usr/QZ/conf/dbconf.dat";

class Context : public LayerTest {};

// A setting left out makes zrInitDb read dbconf.dat: without the file the
// initialisation fails with the catalogue's message; with all seven given
// (or a kind whose credentials do not count) the file is never opened.
TEST_P(Context, DbconfIsReadOnlyWhenASettingIsMissing) {
    // A row's change starts from settings(), which gives everything but user and password. The
    // lambdas capture nothing, which is what lets them convert to a plain function pointer.
    struct Case {
        const char* name;
        void (*change)(zrDbSettings&);
        bool reads;
    } const cases[] = {
        {"all given", [](zrDbSettings&) {}, false},
        {"kind INFORMIX without credentials",
         [](zrDbSettings& s) {
             s.databaseKind = "INFORMIX";
             s.userId.clear();
             s.password.clear();
         },
         false},
        {"kind oracle without password",
         [](zrDbSettings& s) {
             // The kind is matched whatever its case: lower-case "oracle" with a user but no
             // password still sends zrInitDb to the file. The next row leaves out the user
             // instead.
             s.databaseKind = "oracle";
             s.userId = "scott";
         },
         true},
        {"kind RQ9/Axel without user",
         [](zrDbSettings& s) {
             s.databaseKind = "rq9/axel";
             s.password = "pw";
         },
         true},
        {"no kind", [](zrDbSettings& s) { s.databaseKind.clear(); }, true},
        {"no instance", [](zrDbSettings& s) { s.instanceName.clear(); }, true},
        {"no log", [](zrDbSettings& s) { s.logFile.clear(); }, true},
        {"no trace", [](zrDbSettings& s) { s.traceFile.clear(); }, true},
        {"no mask", [](zrDbSettings& s) { s.traceMask = -1; }, true},
    };
    // With the file gone, an attempt to read it shows as -1 and a message on stderr, so rc tells
    // whether zrInitDb went to the file.
    ASSERT_EQ(unlink(kDbconf), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: release frees the state and files the old handle points to, and
        // assigning a new handle first would lose those pointers. initflag is cleared too, or the
        // next zrInitDb would be refused as a second one.
        release();
        h_ = zrDbHandle();
        initflag = 0;
        zrDbSettings s = settings();
        c.change(s);
        testing::internal::CaptureStderr();
        int rc = zrInitDb(&h_, &s, "layertest");
        std::string err = testing::internal::GetCapturedStderr();
        if (c.reads) {
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(err, "Could not open /usr/QZ/conf/dbconf.dat file.\n");
            EXPECT_EQ(initflag, 0) << "a failed initialisation may be tried again";
        } else {
            EXPECT_EQ(rc, 0) << h_.errorText;
            EXPECT_EQ(err, "");
            EXPECT_EQ(initflag, 1);
        }
    }
    // With the file there, the kind read or given is kept in upper case.
    qztest::writeFile(kDbconf, "qdl\n\n\ntopotest\n\n\n0\n", 0644);
    release();
    h_ = zrDbHandle();
    initflag = 0;
    zrDbSettings s = settings();
    // No user or password goes with this kind, so the file is read, yet its "qdl" does not replace
    // the kind given here.
    s.databaseKind = "oracle";
    ASSERT_EQ(zrInitDb(&h_, &s, "layertest"), 0);
    EXPECT_EQ(s.databaseKind, "ORACLE");
    EXPECT_EQ(h_.databaseKind, "ORACLE");
    // Once per process.
    zrDbHandle again;
    // The handle is new but the call still fails, as the guard is the global initflag and not
    // anything in the handle.
    EXPECT_EQ(zrInitDb(&again, &s, "layertest"), -1);
    EXPECT_EQ(again.errorNumber, 29);
    EXPECT_EQ(again.errorText, "zrInitDb Failed. Application already initialized.");
    // release() looks after h_ only, so this handle's state is freed by hand.
    delete again.state;
}

// What the settings become from the file's lines: defaults for lines a
// short file lacks, the mask clamped to 0..127 with its message, a last line
// without its newline losing its last character, a line over its limit.
TEST_P(Context, DbconfLinesDefaultsAndMaskClamp) {
    // The file's lines are, in order, kind, user, password, instance, log, trace and mask. The
    // mask column is what the handle keeps and active is what tracing uses: 200 stays 200 in the
    // handle while 127 is active. A missing mask line and "-5" both leave -1, which becomes 0. For
    // "12" without a newline the 2 is lost, so the mask is 1.
    struct Case {
        const char* name;
        std::string content;
        int rc;
        std::string log, trace;
        int mask, active;
        std::string err;
    } const cases[] = {
        {"seven lines", "qdl\nuser\n\x7a\x6c\ntopotest\n" + logPath() + "\n" + tracePath() + "\n16\n", 0,
         logPath(), tracePath(), 16, 16, ""},
        {"four lines", "QDL\n\n\ntopotest\n", 0, ZR_DEFAULT_DBLOG, ZR_DEFAULT_DBTRACE, -1, 0,
         "This is not a valid trace mask value. The changed value is 0.\n"},
        {"negative mask", "QDL\n\n\ntopotest\n" + logPath() + "\n" + tracePath() + "\n-5\n", 0, logPath(),
         tracePath(), -1, 0, "This is not a valid trace mask value. The changed value is 0.\n"},
        {"mask over 127", "QDL\n\n\ntopotest\n" + logPath() + "\n" + tracePath() + "\n200\n", 0, logPath(),
         tracePath(), 200, 127, "This is not a valid trace mask value. The changed value is 127.\n"},
        {"no newline at the end", "QDL\n\n\ntopotest\n" + logPath() + "\n" + tracePath() + "\n12", 0, logPath(),
         tracePath(), 1, 1, ""},
        {"kind of 31 characters", std::string(31, 'K') + "\n\n\ntopotest\n\n\n0\n", -1, "", "", -1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qztest::writeFile(kDbconf, c.content, 0644);
        release();
        h_ = zrDbHandle();
        initflag = 0;
        zrDbSettings s;  // nothing given
        testing::internal::CaptureStderr();
        int rc = zrInitDb(&h_, &s, "layertest");
        std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(rc, c.rc) << h_.errorText << err;
        EXPECT_EQ(err, c.err);
        if (rc != 0) {
            EXPECT_EQ(h_.errorNumber, 28);
            // After a refused file only the error number is compared; the checks below need an
            // initialised handle.
            continue;
        }
        EXPECT_EQ(h_.logPath, c.log);
        EXPECT_EQ(s.logFile, c.log) << "written back into the settings";
        EXPECT_EQ(h_.tracePath, c.trace);
        EXPECT_EQ(h_.traceMask, c.mask);
        EXPECT_EQ(h_.state->activeTraceMask, c.active);
        EXPECT_EQ(h_.databaseKind, "QDL");
        EXPECT_EQ(h_.instanceName, "topotest");
        EXPECT_TRUE(s.password.empty()) << "the file's password is not kept";
    }
}

// A trace entry is written when every bit of its mask is on; a mask outside
// 0..127 is refused with its message.
TEST_P(Context, TraceMasksSelectTheEntries) {
    open(0);
    // An entry is written when (active & mask) == mask. Active 16 with mask 48 gives 16, not 48,
    // so nothing is written; active 48 with mask 16 gives 16, so it is. Mask 0 asks for no bit and
    // passes even when active is 0.
    struct Case {
        int active, mask;
        bool written;
    } const cases[] = {{16, 32, false}, {16, 16, true}, {16, 48, false}, {0, 0, true},
                       {127, 64, true}, {48, 16, true}, {48, 48, true},  {1, 2, false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.active << "/" << c.mask);
        zrSetTraceMask(&h_, c.active);
        // The trace keeps growing through the loop, so each probe has its own number; otherwise an
        // earlier entry could be taken for this one.
        std::string text = "probe " + std::to_string(++n) + ".";
        EXPECT_EQ(zrTrace(&h_, 7, "probe.cpp", text, c.mask), 0);
        EXPECT_EQ(trace().find("Line 7 File probe.cpp  " + text + "\n") != std::string::npos, c.written);
    }
    struct Clamp {
        int mask, active;
        const char* err;
    } const clamps[] = {{200, 127, "This is not a valid trace mask value. The changed value is 127.\n"},
                        {-3, 0, "This is not a valid trace mask value. The changed value is 0.\n"},
                        {127, 127, ""},
                        {0, 0, ""}};
    for (const Clamp& c : clamps) {
        testing::internal::CaptureStderr();
        zrSetTraceMask(&h_, c.mask);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
        EXPECT_EQ(h_.state->activeTraceMask, c.active);
    }
    EXPECT_NE(log().find("127 is the changed trace mask value."), std::string::npos);
    testing::internal::CaptureStderr();
    // zrSetTraceMask brings 200 down to 127 and goes on, but zrTrace refuses the same value: it
    // returns -1, reports to stderr and the log, and adds no entry to the trace.
    EXPECT_EQ(zrTrace(&h_, 1, "probe.cpp", "never", 200), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "200 is not a valid trace mask value.\n");
    EXPECT_NE(log().find("\n200 is not a valid trace mask value."), std::string::npos);
    EXPECT_EQ(trace().find("never"), std::string::npos);
    // The indentation follows the call depth, two blanks a level.
    zrSetTraceMask(&h_, ZR_TRACE_ALL);
    // No selection is open; the call is made just for its Entering and Exiting entries, which must
    // stand at the same indentation.
    zrCancelSelect(&h_);
    std::string t = layertest::masked(trace());
    EXPECT_NE(t.find("Line <n> File context.cpp  Entering zrCancelSelect\n/* <time>   layertest */\n"
                     "Line <n> File context.cpp  Exiting zrCancelSelect\n"),
              std::string::npos)
        << t;
}

// The small checks the tools share.
TEST_P(Context, TimeTextsNumbersLengthsAndTrapFields) {
    open();
    // Texts are read as day, month, year, hour and minute: 040320010506 is 4 March 2001 05:06 UTC,
    // 983682360. What follows the minutes does no harm, as "xyz" shows. 29 February 2000 passes as
    // a leap day, while 31 February, hour 24 and the texts with no time are refused with 1.
    struct Time {
        const char* text;
        int rc;
        time_t when;
    } const times[] = {
        {"01011970000000", 0, 0},      {"040320010506", 0, 983682360}, {"290220000000", 0, 951782400},
        {"31042001", 1, 0},            {"310220000000", 1, 0},         {"010119702400", 1, 0},
        {"01131999", 1, 0},            {"311219992359xyz", 0, 946684740},
    };
    for (const Time& t : times) {
        SCOPED_TRACE(t.text);
        // Starts at a value no row expects, so the row for 0 proves that zrParseTime stored its
        // result.
        time_t when = -1;
        EXPECT_EQ(zrParseTime(&h_, t.text, &when), t.rc);
        if (t.rc == 0) {
            EXPECT_EQ(when, t.when);
        } else {
            EXPECT_NE(log().find(std::string("\n") + t.text + " is not a valid time string in the command."),
                      std::string::npos);
        }
    }
    // Here 0 means numeric and -1 means not. Empty text counts as numeric, and a sign does not
    // count as a digit.
    EXPECT_EQ(zrIsNumeric(""), 0);
    EXPECT_EQ(zrIsNumeric("0123"), 0);
    EXPECT_EQ(zrIsNumeric("12a"), -1);
    EXPECT_EQ(zrIsNumeric("-1"), -1);
    // The limit itself is allowed: 30 characters pass and 31 fail with error 28.
    EXPECT_EQ(zrCheckStrLen(&h_, std::string(30, 'x'), 30), 0);
    EXPECT_EQ(zrCheckStrLen(&h_, std::string(31, 'x'), 30), 1);
    EXPECT_EQ(h_.errorNumber, 28);
    // Both ends of the range 0 to 8 are valid, and the values just outside give error 24.
    for (int c : {0, 8}) EXPECT_EQ(zrCheckTrapCategory(&h_, c), 0) << c;
    for (int c : {-1, 9}) {
        EXPECT_EQ(zrCheckTrapCategory(&h_, c), 1) << c;
        EXPECT_EQ(h_.errorNumber, 24);
    }
    // The first character decides: "Nx" passes although "x" alone fails. Empty text is refused.
    for (const char* s : {"N", "Nx", "?", "u"}) EXPECT_EQ(zrCheckTrapSource(&h_, s), 0) << s;
    for (const char* s : {"x", "", "b"}) {
        EXPECT_EQ(zrCheckTrapSource(&h_, s), 1) << s;
        EXPECT_EQ(h_.errorNumber, 23);
        EXPECT_EQ(h_.errorText, "Invalid Trap Source.");
    }
    EXPECT_EQ(zrSetCommit(&h_, 2), -1);
    EXPECT_EQ(h_.errorNumber, 21);
    // The refused value leaves the mode that open() started with.
    EXPECT_EQ(h_.state->commitMode, 1);
}

// The password of dbconf.dat and of the settings reaches neither the log nor
// the trace, whatever the mask shows.
TEST_P(Context, PasswordsReachNoFile) {
    std::string scrambled;
    // The file holds the password with each character shifted by ZR_PASSWORD_OFFSET, so the
    // shifted form is searched for below as well as the plain one.
    for (char c : std::string("Secr3tPw")) scrambled += char(c + ZR_PASSWORD_OFFSET);
    qztest::writeFile(kDbconf, "ORACLE\nscott\n" + scrambled + "\ntopotest\n\n\n127\n", 0644);
    zrDbSettings s = settings();
    s.databaseKind = "ORACLE";
    s.userId = "scott";
    s.password = "OptPw99";
    // The other settings are complete, so this gap alone brings the file in, and with it a second
    // password beside the one in the settings.
    s.instanceName.clear();  // the file is read
    ASSERT_EQ(zrInitDb(&h_, &s, "layertest"), 0);
    ASSERT_EQ(zrOpenDb(&h_), 0) << h_.serverMessage;
    zrTrapFilter f;
    // Opening, selecting and closing with every trace bit on gives both files entries from more
    // than the initialisation.
    EXPECT_EQ(zrPrepareSelectTrapDb(&h_, &f), 0);
    zrCancelSelect(&h_);
    zrCloseDb(&h_);
    std::string files = log() + trace();
    // Without this check, empty or missing files would let the searches below pass with nothing
    // tested.
    EXPECT_NE(files.find("Application Id: layertest"), std::string::npos) << "the files were written";
    for (const std::string& secret : {std::string("OptPw99"), std::string("Secr3tPw"), scrambled}) {
        EXPECT_EQ(files.find(secret), std::string::npos) << secret;
    }
}

// TEST_P only defines the cases; this line gives them their engines, so each one runs for SQLite
// and for PostgreSQL.
LAYER_INSTANTIATE(Context);

}  // namespace
