// The base library's trace and log calls: the catalogue-message record they
// pack, and what arrives in the reader's files once tracectl has switched a
// subsystem on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <regex>
#include <sstream>

#include "ntl_fixture.h"
#include "qztl.h"

using ntltest::tracectl;

namespace {

// Packs one record through QZuTraceS on a trace port that wants everything of
// subsystem 84, and returns the record's data ("" when nothing was written).
class Packed : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GE(ntltest::facilityWithPort(false, QZTL_QZEXTERNAL, 0xFFFFFFFFu), 0);
        // The caller's own subsystem must want the record too.
        ASSERT_TRUE(ntltest::callerWantsEverything(76));
    }
    std::string take() {
        auto recs = ntltest::drain(QZTL_QZEXTERNAL, false);
        return recs.empty() ? "" : ntltest::dataOf(recs.back());
    }
    static int entryType(const std::string& rec, int e) {
        int type = -1;
        QZuTLEntry(rec.data(), rec.size(), e, &type, nullptr, nullptr);
        return type;
    }
    template <class T>
    static T value(const std::string& rec, int e) {
        const char* data = nullptr;
        T v{};
        if (QZuTLEntry(rec.data(), rec.size(), e, nullptr, &data, nullptr) == 0) memcpy(&v, data, sizeof v);
        return v;
    }
    static std::string text(const std::string& rec, int e) {
        const char* data = nullptr;
        int len = 0;
        if (QZuTLEntry(rec.data(), rec.size(), e, nullptr, &data, &len) != 0) return "<none>";
        return std::string(data, static_cast<size_t>(len));
    }
    static std::string line(const std::string& rec) {
        char out[QZTL_RECORD_SIZE];
        return QZuTLFormat(rec.data(), rec.size(), nullptr, out, sizeof out) < 0 ? "<bad>" : out;
    }
};

// Through dotl with a format the compiler does not check: the formats below
// are wrong on purpose, or use what printf allows but warns about.
int rawTraceS(int ss, const char* cat, int set, int num, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int rc = dotl(0, ss, QZTL_PROC, cat, set, num, fmt, ap);
    va_end(ap);
    return rc;
}
#define rawTrace(...) rawTraceS(QZTL_QZEXTERNAL, "", 0, 0, __VA_ARGS__)

}  // namespace

TEST_F(Packed, FixedEntriesAndLayout) {
    char prog[] = "packer";
    char* argv[] = {prog, nullptr};
    QZuTLInit(1, argv);
    errno = 42;
    ASSERT_EQ(1, rawTraceS(76, "mycat", 3, 17, "%d %s", 7, static_cast<const char*>(nullptr)));
    EXPECT_EQ(42, errno);
    std::string rec = take();
    QZuTLRecordInfo info;
    ASSERT_EQ(0, QZuTLParseRecord(rec.data(), rec.size(), &info));
    EXPECT_EQ(11, info.maxindex);
    EXPECT_EQ(76, info.subsys);
    EXPECT_STREQ("packer", info.program);
    EXPECT_STREQ("mycat", info.msgcat);
    EXPECT_EQ(3, info.setnum);
    EXPECT_EQ(17, info.msgnum);
    EXPECT_EQ(42, info.saved_errno);
    EXPECT_STREQ("%d %s", info.fmt);
    // Bytes 0-7 hold maxindex, the table follows at 8, the data after it.
    int32_t word;
    memcpy(&word, rec.data(), 4);
    EXPECT_EQ(11, word);
    memcpy(&word, rec.data() + 8 + 8 * 1 + 4, 4);
    EXPECT_EQ(8 * 12, word);
    EXPECT_EQ(QZTL_INTCONV, entryType(rec, 10));
    EXPECT_EQ(7, value<int32_t>(rec, 10));
    EXPECT_EQ(QZTL_STRING, entryType(rec, 11));
    EXPECT_EQ(std::string(8, '\0'), text(rec, 11));
    EXPECT_EQ("7 ", line(rec));
}

// Each format against the types and values it must pack and the text the
// reader makes of them. Values keep their real size on a 64-bit machine.
TEST_F(Packed, ArgumentsByFormat) {
    int dummy = 0;
    struct Case {
        const char* name;
        std::function<int()> call;
        std::vector<int> types;  // entries 10 on
        std::string text;
    } cases[] = {
        {"positional", [] { return QZuTrace(QZTL_PROC, "", 0, 0, "%2$s %1$d", 5, "five"); },
         {QZTL_INTCONV, QZTL_STRING}, "five 5"},
        {"stars", [] { return QZuTrace(QZTL_PROC, "", 0, 0, "[%*.*f]", 8, 2, 3.14159); },
         {QZTL_INT, QZTL_INT, QZTL_DOUBLE}, "[    3.14]"},
        {"short", [] { return QZuTrace(QZTL_PROC, "", 0, 0, "%hd", 0x12345); }, {QZTL_INTCONV}, "9029"},
        {"long", [] { return QZuTrace(QZTL_PROC, "", 0, 0, "%ld|%lu", LONG_MAX, ULONG_MAX); },
         {QZTL_LONG, QZTL_LONG}, "9223372036854775807|18446744073709551615"},
        {"long long and size", [] { return QZuTrace(QZTL_PROC, "", 0, 0, "%lld %zu %jd", -5000000000LL,
                                                    static_cast<size_t>(1) << 40, static_cast<intmax_t>(-1)); },
         {QZTL_LONG, QZTL_LONG, QZTL_LONG}, "-5000000000 1099511627776 -1"},
        {"unsigned int", [] { return QZuTrace(QZTL_PROC, "", 0, 0, "%u %x", 4294967295u, 0xdeadbeefu); },
         {QZTL_INTCONV, QZTL_INTCONV}, "4294967295 deadbeef"},
        {"pointer", [] { return QZuTrace(QZTL_PROC, "", 0, 0, "%p", reinterpret_cast<void*>(0x7fff12345678)); },
         {QZTL_POINTER}, "0x7fff12345678"},
        {"long double", [] { return QZuTrace(QZTL_PROC, "", 0, 0, "%.1Lf %d", 2.5L, 9); },
         {QZTL_DOUBLE, QZTL_INTCONV}, "2.5 9"},
        {"percent", [] { return QZuTrace(QZTL_PROC, "", 0, 0, "%5.2f%%", 1.5); }, {QZTL_DOUBLE}, " 1.50%"},
        {"lone percent", [] { return rawTrace("100%"); }, {QZTL_NONE}, "100%"},
        {"char and count", [&] { return QZuTrace(QZTL_PROC, "", 0, 0, "%c%n!", 'A', &dummy); },
         {QZTL_INT, QZTL_COUNT}, "A!"},
        {"string precision", [] {
             static const char unterminated[4] = {'a', 'b', 'c', 'd'};
             return QZuTrace(QZTL_PROC, "", 0, 0, "%.3s|%.*s", unterminated, 2, unterminated);
         },
         {QZTL_STRING, QZTL_INT, QZTL_STRING}, "abc|ab"},
        {"wide string", [] { return QZuTrace(QZTL_PROC, "", 0, 0, "%ls", L"wide"); }, {QZTL_STRING}, "wide"},
        {"errno", [] { errno = ENOENT; return QZuTrace(QZTL_PROC, "", 0, 0, "gone: %m"); }, {},
         std::string("gone: ") + strerror(ENOENT)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(1, c.call());
        std::string rec = take();
        QZuTLRecordInfo info;
        ASSERT_EQ(0, QZuTLParseRecord(rec.data(), rec.size(), &info));
        ASSERT_EQ(9 + static_cast<int>(c.types.size()), info.maxindex);
        for (size_t k = 0; k < c.types.size(); ++k) EXPECT_EQ(c.types[k], entryType(rec, 10 + static_cast<int>(k))) << k;
        EXPECT_EQ(c.text, line(rec));
    }
    // The values themselves, not only their text.
    ASSERT_EQ(1, QZuTrace(QZTL_PROC, "", 0, 0, "%hd %ld %p", 0x12345, LONG_MIN, reinterpret_cast<void*>(~0ull)));
    std::string rec = take();
    EXPECT_EQ(0x2345, value<int32_t>(rec, 10));
    EXPECT_EQ(LONG_MIN, value<int64_t>(rec, 11));
    EXPECT_EQ(~0ull, value<uint64_t>(rec, 12));
}

// A width or precision beyond the line is cut to the room left in it
// before the value is formatted: the value still ends the line where it
// would have been pushed out of it, a negative * width left-justifies and
// a negative * precision is none, as printf takes them.
TEST_F(Packed, WidthsAndPrecisionsAreCutToTheRoomLeftInTheLine) {
    const std::string sp29(29, ' ');
    struct Case {
        const char* name;
        std::function<int()> call;
        std::string text;  // in a line of 32 bytes: 31 characters at most
    } cases[] = {
        {"star width", [] { return QZuTrace(QZTL_PROC, "", 0, 0, "<%*d", 100000, 7); }, "<" + sp29 + "7"},
        {"left-justified", [] { return QZuTrace(QZTL_PROC, "", 0, 0, "<%-*d", 100000, 7); }, "<7" + sp29},
        {"negative star width", [] { return QZuTrace(QZTL_PROC, "", 0, 0, "<%*d", -100000, 7); }, "<7" + sp29},
        {"literal width", [] { return QZuTrace(QZTL_PROC, "", 0, 0, "<%100000d", 7); }, "<" + sp29 + "7"},
        {"int precision", [] { return QZuTrace(QZTL_PROC, "", 0, 0, "<%.*d", 100000, 7); },
         "<" + std::string(29, '0') + "7"},
        {"zero padding after the sign", [] { return QZuTrace(QZTL_PROC, "", 0, 0, "<%0*d", 100000, -5); },
         "<-" + std::string(28, '0') + "5"},
        {"long hex", [] { return QZuTrace(QZTL_PROC, "", 0, 0, "<%*lx", 100000, 255L); }, "<" + std::string(28, ' ') + "ff"},
        {"short", [] { return QZuTrace(QZTL_PROC, "", 0, 0, "<%*hd", 100000, 7); }, "<" + sp29 + "7"},
        {"char", [] { return QZuTrace(QZTL_PROC, "", 0, 0, "<%*c", 100000, 'x'); }, "<" + sp29 + "x"},
        {"string", [] { return QZuTrace(QZTL_PROC, "", 0, 0, "<%*s", 100000, "abc"); }, "<" + std::string(27, ' ') + "abc"},
        {"negative string precision", [] { return QZuTrace(QZTL_PROC, "", 0, 0, "<%.*s", -1, "abc"); }, "<abc"},
        {"pointer", [] { return QZuTrace(QZTL_PROC, "", 0, 0, "<%*p", 100000, reinterpret_cast<void*>(0x1234)); },
         "<" + std::string(24, ' ') + "0x1234"},
        {"double width and precision", [] { return QZuTrace(QZTL_PROC, "", 0, 0, "<%*.*e", 100000, 100000, 2.5); },
         "<2.5" + std::string(27, '0')},
        {"after other text", [] { return QZuTrace(QZTL_PROC, "", 0, 0, "%d>%*d", 1, 100000, 2); },
         "1>" + std::string(28, ' ') + "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(1, c.call());
        const std::string rec = take();
        char out[32];
        ASSERT_EQ(static_cast<int>(c.text.size()), QZuTLFormat(rec.data(), rec.size(), nullptr, out, sizeof out));
        EXPECT_EQ(c.text, out);
    }
}

TEST_F(Packed, RefusedFormatsAndOversizedRecordsWriteNothing) {
    struct Case {
        const char* name;
        std::function<int()> call;
    } cases[] = {
        {"positional then sequential", [] { return rawTrace("%1$d %s", 1, "x"); }},
        {"sequential then positional", [] { return rawTrace("%d %1$d", 1); }},
        {"position with two types", [] { return rawTrace("%1$d %1$s", 1); }},
        {"too long", [] { return QZuTrace(QZTL_PROC, "", 0, 0, "%s", std::string(20000, 'x').c_str()); }},
        {"beyond the table", [] { return rawTrace("%1100$d", 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(0, c.call());
        EXPECT_EQ("", take());
    }
}

TEST_F(Packed, NothingIsPackedForAnUnwantedRecord) {
    err_num st = 0;
    tl_ctl_flag_type ctl{};
    set_of_32 kind = QZTL_STATE;
    ASSERT_EQ(0, ntl_control(QZTL_QZEXTERNAL, nullptr, set_kind, &kind, ctl, -1, &st));
    errno = 7;
    EXPECT_EQ(-1, QZuTrace(QZTL_PROC, "", 0, 0, "%s", "x"));
    EXPECT_EQ(7, errno);
    EXPECT_EQ(1, QZuTrace(QZTL_STATE, "", 0, 0, "%s", "x"));
    // Another subsystem's trace is wanted only when it is switched on itself.
    ASSERT_EQ(0, ntl_control(76, nullptr, disable, nullptr, ctl, -1, &st));
    EXPECT_EQ(-1, QZuTraceS(76, QZTL_STATE, "", 0, 0, "%s", "x"));
}

// ---- through tracectl and the reader --------------------------------------------------

namespace {

const char kLogFile[] = "/usr/QZ/log/tracectl.LOG00";

std::regex lineRe(const std::string& tail) {
    return std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6} )" + tail);
}

bool hasLine(const std::string& file, const std::regex& re) {
    std::istringstream in(qztest::readFile(file));
    std::string l;
    while (std::getline(in, l))
        if (std::regex_match(l, re)) return true;
    return false;
}

void initNames() {
    static char prog[] = "qztest";
    static char* argv[] = {prog, nullptr};
    QZuTLInit(1, argv);
}

}  // namespace

TEST(TraceLogThroughReader, LogRecordsOfEnabledClassesArriveAsLines) {
    ASSERT_EQ(0, tracectl({"-st"}).exitCode());
    initNames();
    std::string pid = std::to_string(getpid());
    // After -st subsystem 84 has only error and disaster.
    EXPECT_EQ(-1, QZuLogS(84, QZTL_INFORMATIVE, "", 0, 0, "informative %d", 1));
    EXPECT_EQ(-1, QZuLogS(84, QZTL_WARNING, "", 0, 0, "warning %d", 2));
    EXPECT_EQ(1, QZuLogS(84, QZTL_ERROR, "", 0, 0, "disk %s at %d%%", "sda", 93));
    ASSERT_TRUE(ntltest::waitForText(kLogFile, "disk sda"));
    EXPECT_TRUE(hasLine(kLogFile, lineRe("ss=84 LOG ERROR \\S+ qztest\\[" + pid + "\\]: disk sda at 93%")))
        << qztest::readFile(kLogFile);
    EXPECT_EQ(std::string::npos, qztest::readFile(kLogFile).find("informative"));
    EXPECT_EQ(std::string::npos, qztest::readFile(kLogFile).find("warning"));

    // The operator switches the warning class on; then it arrives.
    ASSERT_EQ(0, tracectl({"-l", "W", "E", "-e", "QZEXTERNAL"}).exitCode());
    EXPECT_EQ(1, QZuLog(QZTL_WARNING, "", 0, 0, "warning %d", 3));
    ASSERT_TRUE(ntltest::waitForText(kLogFile, "warning 3"));
    EXPECT_TRUE(hasLine(kLogFile, lineRe("ss=84 LOG WARNING \\S+ qztest\\[" + pid + "\\]: warning 3")));
}

TEST(TraceLogThroughReader, TraceRecordsArriveOnlyWhenSubsystem84TracesThatKind) {
    ASSERT_EQ(0, tracectl({"-st"}).exitCode());
    initNames();
    EXPECT_EQ(-1, QZuTraceS(84, QZTL_PROC, "", 0, 0, "early %d", 1));
    ASSERT_EQ(0, tracectl({"-tn", "PROC", "-e", "QZEXTERNAL", "-f", "/tmp/tr"}).exitCode());
    EXPECT_EQ(-1, QZuTraceS(84, QZTL_STATE, "", 0, 0, "state %d", 2));
    EXPECT_EQ(1, QZuTraceS(84, QZTL_PROC, "", 0, 0, "entering %s", "poll"));
    ASSERT_TRUE(ntltest::waitForText("/tmp/tr.TRC0", "entering poll"));
    std::string pid = std::to_string(getpid());
    EXPECT_TRUE(hasLine("/tmp/tr.TRC0", lineRe("ss=84 TRACE PROC \\S+ qztest\\[" + pid + "\\]: entering poll")));
    std::string all = qztest::readFile("/tmp/tr.TRC0");
    EXPECT_EQ(std::string::npos, all.find("early"));
    EXPECT_EQ(std::string::npos, all.find("state 2"));

    ASSERT_EQ(0, tracectl({"-tf", "-e", "QZEXTERNAL"}).exitCode());
    EXPECT_EQ(-1, QZuTraceS(84, QZTL_PROC, "", 0, 0, "late %d", 3));
}

// A daemon traces at every step whether or not the facility runs; once the
// operator starts it (another process) and switches tracing on, the
// daemon's very next call writes its record, though it looked for the
// facility just before; and so again after the facility was stopped and
// started anew.
TEST(TraceLogThroughReader, TracingStartedAfterACallThatFoundNoFacilityIsTakenAtTheNextCall) {
    initNames();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(-1, QZuTraceS(84, QZTL_PROC, "", 0, 0, "before %d", 1));
        EXPECT_EQ(-1, QZuTraceS(84, QZTL_PROC, "", 0, 0, "before %d", 2));
        ASSERT_EQ(0, tracectl({"-st"}).exitCode());
        ASSERT_EQ(0, tracectl({"-tn", "PROC", "-e", "QZEXTERNAL", "-f", "/tmp/tr"}).exitCode());
        EXPECT_EQ(1, QZuTraceS(84, QZTL_PROC, "", 0, 0, "after round %d", round));
        ASSERT_TRUE(ntltest::waitForText("/tmp/tr.TRC0", "after round " + std::to_string(round)));
        EXPECT_EQ(std::string::npos, qztest::readFile("/tmp/tr.TRC0").find("before"));
        ASSERT_EQ(0, tracectl({"-sp"}).exitCode());
        ASSERT_EQ(0, unlink("/tmp/tr.TRC0"));
    }
}

// The text comes from the record's catalogue, installed where the station's
// catalogues are, when it has the message; a catalogue text whose
// conversions do not fit the values falls back to the default text.
TEST(TraceLogThroughReader, CatalogueTextWhenPresent) {
    std::string dir = qztest::makeTempDir("cat");
    qztest::writeFile(dir + "/qztl.msg", "$set 1\n5 catalogue says %d and %s\n6 wrong types %s %d\n");
    ASSERT_TRUE(mkdir("/usr/QZ/nls", 0755) == 0 || errno == EEXIST);
    auto g = qztest::runProgram({"/usr/bin/gencat", "/usr/QZ/nls/qztl.cat", dir + "/qztl.msg"});
    ASSERT_EQ(0, g.exitCode()) << g.err;
    ASSERT_EQ(0, chmod("/usr/QZ/nls/qztl.cat", 0644));
    ASSERT_EQ(0, tracectl({"-st"}).exitCode());
    EXPECT_EQ(1, QZuLogS(84, QZTL_ERROR, "qztl", 1, 5, "default %d and %s", 7, "x"));
    EXPECT_EQ(1, QZuLogS(84, QZTL_ERROR, "qztl", 1, 6, "fallback %d and %s", 8, "y"));
    EXPECT_EQ(1, QZuLogS(84, QZTL_ERROR, "qztl", 1, 9, "missing %d", 9));
    ASSERT_TRUE(ntltest::waitForText(kLogFile, "missing 9"));
    std::string all = qztest::readFile(kLogFile);
    EXPECT_NE(std::string::npos, all.find(": catalogue says 7 and x\n")) << all;
    EXPECT_NE(std::string::npos, all.find(": fallback 8 and y\n")) << all;
}

TEST(TraceLogThroughReader, TheOutputFileSwitchesAtItsSize) {
    ASSERT_EQ(0, tracectl({"-st"}).exitCode());
    ASSERT_EQ(0, tracectl({"-tn", "PROC", "-e", "QZEXTERNAL", "-f", "/tmp/roll", "-tm", "100"}).exitCode());
    const std::string f0 = "/tmp/roll.TRC0", f1 = "/tmp/roll.TRC1";
    std::string big(900, 'b');
    for (int i = 0; i < 150; ++i) {
        ASSERT_EQ(1, QZuTraceS(84, QZTL_PROC, "", 0, 0, "%04d %s", i, big.c_str()));
        if (i % 10 == 9) {
            // Let the reader keep up with the ring.
            char mark[16];
            snprintf(mark, sizeof mark, ": %04d b", i);
            ASSERT_TRUE(qztest::eventually(
                [&] {
                    return qztest::readFile(f0).find(mark) != std::string::npos ||
                           qztest::readFile(f1).find(mark) != std::string::npos;
                },
                10000));
        }
    }
    struct stat s0 {}, s1 {};
    ASSERT_EQ(0, stat(f0.c_str(), &s0));
    ASSERT_EQ(0, stat(f1.c_str(), &s1));
    EXPECT_LE(s0.st_size, 100 * 1024);
    EXPECT_GT(s0.st_size, 90 * 1024);
    EXPECT_LT(s1.st_size, 100 * 1024);
    EXPECT_NE(std::string::npos, qztest::readFile(f0).find(": 0000 b"));
    EXPECT_NE(std::string::npos, qztest::readFile(f1).find(": 0149 b"));
}

// Only root and the members of group qz trace and log; everybody else runs
// with tracing silently off.
TEST(TraceLogThroughReader, OutsidersOfTheGroupLogNothingAndSeeNoError) {
    ASSERT_TRUE(ntltest::addQzGroup());
    ASSERT_EQ(0, tracectl({"-st"}).exitCode());
    auto logAs = [](const char* text) {
        return [text] {
            errno = 0;
            int rc = QZuLogS(84, QZTL_ERROR, "", 0, 0, "%s", text);
            if (errno != 0) return 100;
            return rc == 1 ? 1 : rc == -1 ? 2 : 3;
        };
    };
    std::string err;
    EXPECT_EQ(2, ntltest::runAs(ntltest::kNobody, ntltest::kNobody, {}, logAs("from outsider"), &err));
    EXPECT_EQ("", err);
    err.clear();
    EXPECT_EQ(1, ntltest::runAs(ntltest::kNobody, ntltest::kNobody, {ntltest::kQzGid}, logAs("from member"), &err));
    EXPECT_EQ("", err);
    ASSERT_TRUE(ntltest::waitForText(kLogFile, "from member"));
    EXPECT_EQ(std::string::npos, qztest::readFile(kLogFile).find("from outsider"));
}
