// The trace facility in real processes: golden traces of a scripted session
// under TRACE_MASK set to LEVEL_ALL and to single levels (times, addresses
// and ids normalised), the record format's edge cases, the trace files (no
// file without TRACE_MASK, 0600, no link followed, no file of another owner
// taken over), the 257th thread, and what TRACE_FUNCTION and TRACE_COUNT do.
#include <dirent.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "qztest.h"
#include "xmp.h"
#include "xmp_at.h"
#include "xmp_trace_files.h"
#include "xmp_util_int.h"
#include "xmpu_child.h"

namespace {

// Runs traced code in child processes and checks the trace files they leave, so that environment,
// current directory and trace state set for one case do not reach the next. traced() prepares a
// fresh directory and the environment, runs a callback in the child, then reads back the files and
// whatever the callback reported. recordLines() builds on it to give the lines after a file's
// header, with varying parts masked by normalised(). On these rest the golden comparison of a
// scripted session and the tests of record format, file ownership and threads. Tests that need a
// prepared path or depend on indentation state call reportFromChild directly.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        // Skipping names that begin with a dot drops the entries for the directory itself and its
        // parent, which would otherwise count as trace files.
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') out.push_back(e->d_name);
        closedir(d);
    }
    // readdir promises no order. Sorting lets tests address files by index and compare whole
    // lists.
    std::sort(out.begin(), out.end());
    return out;
}

// Times, addresses, process and thread ids vary from run to run.
std::string normalised(const std::string& trace) {
    // The number between the dashes is replaced together with its sign, so separators compare
    // equal whatever the length of the time value.
    std::string s = std::regex_replace(trace, std::regex("----(-?[0-9]+)----"), "----TIME----");
    // The day of the month may be padded with a blank, which is why its two places accept a blank
    // as well as digits.
    s = std::regex_replace(s, std::regex("PID = [0-9]+ TID = [0-9]+ [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]{2} "
                                         "[0-9:]{8} [0-9]{4}"),
                           "PID = P TID = T DATE");
    // Ids appear as eight-digit values, just like ordinary arguments, so they are masked only
    // where they follow the exit of _get_pid or _get_tid. The group is written $01 because $1
    // followed by the 0 of 0xPID would be read as group 10.
    s = std::regex_replace(s, std::regex("(EXIT: +_get_[pt]id\n +PARAM1:  )0x[0-9A-F]{8}"), "$010xPID");
    // Starting at nine digits leaves eight-digit values such as 0x0000001A alone. The record tests
    // compare those literally, so widening this range would hide wrong values.
    return std::regex_replace(s, std::regex("0x[0-9A-F]{9,16}"), "0xADDR");
}

// The descriptor is zeroed first, so desc(0, 0) is an all-zero entry that can close a descriptor
// list.
OM_descriptor desc(OM_type t, OM_syntax s) {
    OM_descriptor d{};
    d.type = t;
    d.syntax = s;
    return d;
}

// A session of the kind an application runs: a workspace, an identifier
// converted both ways, an object made, given a value, read and deleted, a
// context made with its defaults (the common package's init method), an
// assertion with nothing in it refused by om_encode (the validation's
// finding), a feature query, the end of the workspace: public calls only.
void scriptedSession() {
    OM_workspace ws = mp_initialize();
    // Without a workspace none of the following calls has anything to work on, so the session ends
    // quietly and the caller's file checks show it.
    if (!ws) return;
    // The label conversions fill these two. Their elements are released with at_free near the end,
    // after the last call that uses them.
    OM_object_identifier cls{0, nullptr}, sub{0, nullptr};
    at_label_to_oid(ws, "LQN", "OMP_O_C_LQN_COMMAND_OUTPUT", 3, &cls);
    at_label_to_oid(ws, "LQN", "OMP_O_C_LQN_RESULT_STRINGS", 3, &sub);
    char* text = nullptr;
    at_oid_to_str(cls, &text);
    at_free(text);
    OM_private_object obj = nullptr;
    om_create(cls, OM_FALSE, ws, &obj);
    char hello[] = "hello";
    // The nested object in public form: its class comes first, then its two values, then the zero
    // entry that ends the list.
    OM_descriptor value[4] = {desc(OM_CLASS, OM_S_OBJECT_IDENTIFIER_STRING), desc(21019, OM_S_ENUMERATION),
                              desc(21022, OM_S_PRINTABLE_STRING), desc(0, 0)};
    // This borrows the elements of sub and makes no copy, one reason why sub must not be freed
    // before om_put has run.
    value[0].value.string = sub;
    value[1].value.enumeration = 1;
    value[2].value.string = OM_string{5, hello};
    OM_descriptor source[2] = {desc(21025, OM_S_OBJECT), desc(0, 0)};
    // The outer descriptor only points at the array above, so both arrays have to live until
    // om_put returns.
    source[0].value.object.object = value;
    om_put(obj, OM_INSERT_AT_END, source, nullptr, 0, 0);
    OM_public_object copy = nullptr;
    OM_value_position total = 0;
    om_get(obj, OM_NO_EXCLUSIONS, nullptr, OM_FALSE, 0, 0, &copy, &total);
    // om_get hands back a separate public object, which is deleted on its own besides obj.
    if (copy) om_delete(copy);
    om_delete(obj);
    OM_private_object context = nullptr;
    // The cast is needed because the identifier's elements pointer is not const, while the class
    // constant is.
    om_create(OM_object_identifier{10, const_cast<OM_uint8*>(IMP_D_MP_C_CONTEXT)}, OM_TRUE, ws, &context);
    if (context) om_delete(context);
    OM_private_object ava = nullptr, encoding = nullptr;
    om_create(OM_object_identifier{10, const_cast<OM_uint8*>(IMP_D_MP_C_AVA)}, OM_FALSE, ws, &ava);
    if (ava) {
        om_encode(ava, OM_object_identifier{2, const_cast<char*>("\x51\x01")}, &encoding);
        // A refusal is the expected outcome, but an encoding that does come back is still
        // released.
        if (encoding) om_delete(encoding);
        om_delete(ava);
    }
    OM_uint8 xom[] = {0x56, 0x06, 0x01, 0x02, 0x04};
    // The entry with length 0 and a null pointer ends the feature list, which is passed without a
    // count.
    MP_feature list[] = {{{5, xom}, OM_FALSE}, {{0, nullptr}, OM_FALSE}};
    mp_version(ws, list);
    at_free(cls.elements);
    at_free(sub.elements);
    // The workspace goes last, after the objects made in it have been deleted.
    mp_shutdown(ws);
}

// Runs f in a child with the environment given (name, value; a null value
// unsets) in a fresh trace directory, which is the child's current one; the
// names and contents of the files the child left there.
struct Outcome {
    // Sorted by name. The entry at the same index in contents holds that file's text.
    std::vector<std::string> files;
    std::vector<std::string> contents;
    // What the callback wrote to its stream in the child. It is the way for values seen there,
    // such as process ids, to reach the parent's checks.
    std::string report;
};

// With pathInEnv false, TRACE_PATH stays unset unless env names it, and the trace falls back to
// the current directory. That is the same temporary directory, so the files are collected alike.
Outcome traced(const std::vector<std::pair<const char*, const char*>>& env, const std::function<void(std::ostream&)>& f,
               bool pathInEnv = true) {
    Outcome o;
    // Made in the parent, which needs the name to read the files once the child has ended.
    std::string dir = qztest::makeTempDir("xmptrace");
    o.report = xmpu::reportFromChild([&](std::ostream& out) {
        // Clears settings inherited from the shell that runs the tests. A TRACE_MASK left over
        // there would otherwise create files in cases that expect none.
        for (const char* v : {"TRACE_MASK", "TRACE_PATH", "TRACE_FUNCTION", "TRACE_COUNT", "LAN_ZORVANE_PATH"})
            unsetenv(v);
        // A failure lands in the report, where tests that compare the report exactly will show it.
        if (chdir(dir.c_str()) != 0) out << "chdir failed\n";
        if (pathInEnv) setenv("TRACE_PATH", dir.c_str(), 1);
        // Applied after the default TRACE_PATH, so a case can replace it, as the long path test
        // does.
        for (const auto& [name, value] : env) {
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
        f(out);
    });
    o.files = filesIn(dir);
    for (const std::string& name : o.files) o.contents.push_back(qztest::readFile(dir + "/" + name));
    return o;
}

// The parameter is a level name used twice: as the value of TRACE_MASK and as part of the golden
// file's name.
class TraceGolden : public ::testing::TestWithParam<const char*> {};

TEST_P(TraceGolden, ScriptedSession) {
    const char* level = GetParam();
    Outcome o = traced({{"TRACE_MASK", level}}, [](std::ostream& out) {
        // The child reports its process id so that the parent can work out the file name. On Linux
        // the main thread's id equals the process id, hence the same number on both sides of the
        // underscore.
        out << getpid();
        scriptedSession();
    });
    // The session passes every level named here, so each golden holds what
    // its level traces (one thread, one file); an empty one would show
    // nothing of that level.
    ASSERT_EQ(o.files.size(), 1u) << level << ": the session left no trace of this level";
    EXPECT_EQ(o.files[0], o.report + "_" + o.report + ".trc") << "named by the process and thread ids";
    std::string got = normalised(o.contents[0]);
    std::string golden = std::string(XMPU_SOURCE_DIR) + "/tests/golden/trace_" + level + ".txt";
    // With XMPU_UPDATE_GOLDEN set, the normalised trace becomes the new golden and nothing is
    // compared. The resulting files have to be read through before they are kept.
    if (std::getenv("XMPU_UPDATE_GOLDEN")) {
        qztest::writeFile(golden, got);
        return;
    }
    std::string want = qztest::readFile(golden);
    // Stops at an empty golden, so the message names the file instead of showing a whole trace as
    // a difference.
    ASSERT_FALSE(want.empty()) << "no golden trace " << golden;
    EXPECT_EQ(got, want) << level;
}

// A level added here also needs its own trace_<level>.txt, which a run in update mode writes.
INSTANTIATE_TEST_SUITE_P(Levels, TraceGolden,
                         ::testing::Values("LEVEL_ALL", "LEVEL_MP", "LEVEL_XOM", "LEVEL_CONV", "LEVEL_UTIL",
                                           "LEVEL_SYS", "LEVEL_OBJ", "LEVEL_USER"));

TEST(TraceFiles, NoFileUnlessTraceMaskNamesALevel) {
    struct Case {
        const char* what;
        const char* mask;  // null: unset
    };
    // Level names are matched by case, and a number is not taken as a mask: both level_all and 255
    // must leave tracing off.
    const Case cases[] = {{"unset", nullptr}, {"LEVEL_NONE", "LEVEL_NONE"}, {"no level name", "level_all"},
                          {"empty", ""}, {"a number", "255"}};
    for (const Case& c : cases) {
        Outcome o = traced({{"TRACE_MASK", c.mask}}, [](std::ostream&) {
            scriptedSession();
            // A record offered at every level closes the gap that the session might simply not
            // pass some level.
            MPU_TRACE0(LEVEL_ALL, DEBUG_PROCESS, "every level");
        });
        EXPECT_TRUE(o.files.empty()) << c.what;
        EXPECT_EQ(o.report, "") << c.what;
    }
}

TEST(TraceFiles, FirstRecordMakesTheThreadsFile) {
    // Both ways of finding the directory must give the same single file with the same mode.
    for (bool inPath : {true, false}) {
        Outcome o = traced({{"TRACE_MASK", "LEVEL_MP"}},
                           [](std::ostream& out) {
                               // A level outside the mask must leave neither text nor a file. The
                               // check after it therefore reports 0, and the file appears only
                               // once mp_initialize traces.
                               MPU_TRACE0(LEVEL_XOM, DEBUG_PROCESS, "suppressed: no file yet");
                               struct stat st {};
                               out << (stat((std::to_string(getpid()) + "_" + std::to_string(getpid()) + ".trc").c_str(),
                                            &st) == 0);
                               OM_workspace ws = mp_initialize();
                               std::string name = std::to_string(getpid()) + "_" + std::to_string(getpid()) + ".trc";
                               // The mask 07777 keeps the set-id and sticky bits beside the
                               // permissions, so exactly 600 also rules those out.
                               if (stat(name.c_str(), &st) == 0) out << " mode " << std::oct << (st.st_mode & 07777);
                               mp_shutdown(ws);
                           },
                           inPath);
        ASSERT_EQ(o.files.size(), 1u) << (inPath ? "TRACE_PATH" : "current directory");
        EXPECT_EQ(o.report, "0 mode 600");
        // rfind with position 0 tests whether the text starts with the header, without searching
        // further.
        EXPECT_EQ(o.contents[0].rfind("\nXMP API Trace file PID = ", 0), 0u) << o.contents[0].substr(0, 80);
        EXPECT_NE(o.contents[0].find("\n\n----"), std::string::npos) << "an empty line after the header";
        EXPECT_EQ(o.contents[0].find("suppressed"), std::string::npos);
    }
}

// Each case's records in a child under LEVEL_ALL; the lines after the header.
std::vector<std::string> recordLines(const std::function<void()>& f, std::vector<std::pair<const char*, const char*>> env = {
                                                                         {"TRACE_MASK", "LEVEL_ALL"}}) {
    Outcome o = traced(env, [&](std::ostream&) { f(); });
    std::vector<std::string> lines;
    // No file gives an empty list, which cannot match a case that expects records.
    if (o.contents.empty()) return lines;
    std::istringstream in(normalised(o.contents[0]));
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        if (++n > 3) lines.push_back(line);  // the empty line, the header, the empty line
    return lines;
}

using Lines = std::vector<std::string>;
// Matches only text that normalised() has treated, since the real separator carries the time in
// place of TIME.
const std::string kSep = "----TIME----------------------------------------------------------";

// Each row runs in its own child, so a row that leaves the indentation raised cannot shift the
// next one.
TEST(TraceRecords, FormatEdgeCases) {
    struct Case {
        const char* what;
        std::function<void()> f;
        Lines want;
    };
    const Case cases[] = {
        {"nargs 0: separator and head line", [] { MPU_TRACE0(2, DEBUG_PROCESS, "f"); },
         {kSep, "2   PROCESS:  f"}},
        {"nargs 7 as nargs 0",
         [] { _mp_debug(2, DEBUG_PROCESS, "f", 7, 1, 5, 1, 1, 6, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); },
         {kSep, "2   PROCESS:  f"}},
        {"depth 0: the value in hexadecimal only", [] { MPU_TRACE1(2, DEBUG_PROCESS, "f", DT_OM_RETURN, 26, 0); },
         {kSep, "2   PROCESS:  f", "              VALUE1:  0x0000001A"}},
        {"type 1, depth 1: the value twice", [] { MPU_TRACE1(2, DEBUG_PROCESS, "f", DT_INT_HEX, 255, 1); },
         {kSep, "2   PROCESS:  f", "              VALUE1:  0x000000FF INTEGER(HEX) : 0x000000FF"}},
        {"names and decimal",
         [] { MPU_TRACE2(2, DEBUG_PROCESS, "f", DT_OM_RETURN, 26, 1, DT_INT_DEC, 4294967295u, 1); },
         {kSep, "2   PROCESS:  f", "              VALUE1:  0x0000001A OM_RETURN : OM_WRONG_VALUE_MAKEUP",
          "              VALUE2:  0xFFFFFFFF INTEGER(DEC) : 4294967295"}},
        {"entry, nested record, exit",
         [] {
             // ENTRY moves the following records three columns right, and EXIT steps back before
             // it is written, so it lines up with its ENTRY. Arguments of an ENTRY are labelled
             // PARAM, those of a PROCESS record VALUE.
             MPU_TRACE1(2, DEBUG_ENTRY, "g", DT_BOOLEAN, 1, 1);
             MPU_TRACE0(2, DEBUG_PROCESS, "inside");
             MPU_TRACE0(2, DEBUG_EXIT, "g");
         },
         {kSep, "2   ENTRY:    g", "              PARAM1:  0x00000001 BOOLEAN : TRUE", kSep,
          "2      PROCESS:  inside", kSep, "2   EXIT:     g"}},
        {"a level of 2048", [] { MPU_TRACE0(2048, DEBUG_ERROR, "h"); }, {kSep, "2048 ERROR:    h"}},
        {"kind 4", [] { MPU_TRACE0(2, 4, "k"); }, {kSep, "ILLEGAL DEBUG TYPE [4]"}},
        {"codes without a printer",
         [] {
             // After the count, arguments come in threes: type code, value, depth. Four are in use
             // here, and the two zero triples fill the six places of the call.
             _mp_debug(2, DEBUG_PROCESS, "u", 4, 6, 1, 1, 27, 2, 1, 63, 3, 1, 80, 4, 1, 0, 0, 0, 0, 0, 0);
         },
         {kSep, "2   PROCESS:  u", "              VALUE1:  0x00000001 UNKNOWN debug type [6]",
          "              VALUE2:  0x00000002 UNKNOWN debug type [27]",
          "              VALUE3:  0x00000003 UNKNOWN debug type [63]",
          "              VALUE4:  0x00000004 UNKNOWN debug type [80]"}},
        // A structure is dumped below its value line, from three columns further right.
        {"a null workspace dumps its NULL line", [] { MPU_TRACE1(2, DEBUG_PROCESS, "w", DT_WORKSPACE, 0, 1000); },
         {kSep, "2   PROCESS:  w", "              VALUE1:  0x00000000 WORKSPACE",
          "                ERROR a NULL pointer was passed"}},
        {"a printer's lines start three columns further right",
         [] { MPU_TRACE1(2, DEBUG_PROCESS, "t", DT_TYPE, 2019, 1); },
         {kSep, "2   PROCESS:  t", "              VALUE1:  0x000007E3 DESCRIPTOR TYPE",
          "                MP_ATTRIBUTE_ID_ERROR"}},
    };
    for (const Case& c : cases) EXPECT_EQ(recordLines(c.f), c.want) << c.what;
}

TEST(TraceRecords, IndentationNeverBelowZeroAndClampedInItsBuffer) {
    std::string got = xmpu::reportFromChild([](std::ostream& out) {
        std::string dir = qztest::makeTempDir("xmpindent");
        setenv("TRACE_PATH", dir.c_str(), 1);
        setenv("TRACE_MASK", "LEVEL_ALL", 1);
        for (OM_sint32 start : {0, 1, 2, 3, 7}) {
            // The indentation belongs to the thread's trace entry, so a first record is written
            // before _mp_debug_put_indent sets it.
            MPU_TRACE0(2, DEBUG_PROCESS, "make the entry");
            _mp_debug_put_indent(start);
            // EXIT takes three columns off but stops at zero: 7 becomes 4, while 1 and 2 become 0.
            MPU_TRACE0(2, DEBUG_EXIT, "x");
            out << start << "->" << _mp_debug_get_indent() << " ";
        }
        // The stored number is not cut: ENTRY raises it to 100003. Clamping applies to the text
        // that is written, so matching exits can still bring the count back.
        _mp_debug_put_indent(100000);
        MPU_TRACE1(2, DEBUG_ENTRY, "deep", DT_STRING, "s", 1);
        out << _mp_debug_get_indent();
    });
    EXPECT_EQ(got, "0->0 1->0 2->0 3->0 7->4 100003");

    Lines deep = recordLines([] {
        MPU_TRACE0(2, DEBUG_PROCESS, "make the entry");
        _mp_debug_put_indent(100000);
        MPU_TRACE1(2, DEBUG_ENTRY, "deep", DT_STRING, "s", 1);
    });
    // Two records make six lines: separator and head for the first, then separator, head, value
    // line and string text for the second. The indexes below count on this.
    ASSERT_EQ(deep.size(), 6u);
    // The head's label text holds at most 199 columns, the label kept whole.
    EXPECT_EQ(deep[3], "2   " + std::string(190, ' ') + "ENTRY:    deep");
    // The value lines' prefix is clamped too: 199 columns and the blank after them.
    std::string valuePrefix(200, ' ');
    EXPECT_EQ(deep[4], valuePrefix + "PARAM1:  0xADDR STRING");
    EXPECT_EQ(deep[5], std::string(199, ' ') + "[s]");
}

TEST(TraceRecords, DepthLimit) {
    // TRACE_MASK sets the limit to 1000: 5000 bytes asked, 1000 shown.
    static unsigned char bytes[5000];
    Lines lines = recordLines([] { MPU_TRACE1(2, DEBUG_PROCESS, "a", DT_ADDRESS, bytes, 5000); });
    int byteLines = 0;
    for (const std::string& l : lines)
        if (l.find("0x00 ") != std::string::npos) ++byteLines;
    // At eight bytes to a line, 1000 bytes fill 125 lines. Without the limit 5000 bytes would take
    // 625.
    EXPECT_EQ(byteLines, 125);
    // With _mp_debug_level before the first record, TRACE_MASK is never
    // read: its levels and its limit; a limit of 0 makes every value bare.
    Lines bare = recordLines(
        [] {
            // The limit of 0 overrides the depth of 1 asked for below, so the typed form of the
            // value disappears and 17 shows only as 0x00000011.
            _mp_debug_level(LEVEL_CONV, 0);
            MPU_TRACE0(LEVEL_MP, DEBUG_PROCESS, "not conv");
            MPU_TRACE1(LEVEL_CONV, DEBUG_PROCESS, "c", DT_INT_HEX, 17, 1);
        },
        {{"TRACE_MASK", "LEVEL_MP"}});
    EXPECT_EQ(bare, (Lines{kSep, "32  PROCESS:  c", "              VALUE1:  0x00000011"}));
}

TEST(TraceFiles, NoLinkFollowedNoOtherOwnersFileTakenOver) {
    std::string dir = qztest::makeTempDir("xmpowned");
    std::string target = dir + "/target";
    struct Case {
        const char* what;
        // Puts something at the path the trace file would use. It runs in the child, because the
        // name contains the child's process id.
        std::function<void(const std::string& path)> plant;
        bool traced;  // whether the thread's file holds the record
    };
    const Case cases[] = {
        {"a link at the place", [&](const std::string& p) {
             qztest::writeFile(target, "kept\n");
             ASSERT_EQ(symlink(target.c_str(), p.c_str()), 0);
         }, false},
        // Moved aside untouched; the thread's file takes its name back.
        {"a file of another owner", [&](const std::string& p) {
             qztest::writeFile(p, "theirs\n", 0644);
             // Giving a file to another user takes root rights on Linux, and the check below
             // expects uid 0, so this test has to run as root.
             ASSERT_EQ(chown(p.c_str(), 12345, 12345), 0);
         }, true},
        {"a file of the caller's own", [&](const std::string& p) { qztest::writeFile(p, "old\n", 0644); }, true},
    };
    for (const Case& c : cases) {
        std::string tdir = qztest::makeTempDir("xmpplant");
        std::string got = xmpu::reportFromChild([&](std::ostream& out) {
            std::string path = tdir + "/" + std::to_string(getpid()) + "_" + std::to_string(getpid()) + ".trc";
            c.plant(path);
            setenv("TRACE_PATH", tdir.c_str(), 1);
            setenv("TRACE_MASK", "LEVEL_ALL", 1);
            MPU_TRACE0(2, DEBUG_PROCESS, "the record");
            MPU_TRACE0(2, DEBUG_PROCESS, "a second record");
            struct stat st {};
            // lstat describes the link itself. With stat, a link left in place would look like its
            // target.
            lstat(path.c_str(), &st);
            std::string content = qztest::readFile(path);
            out << (content.find("the record") != std::string::npos) << " uid " << st.st_uid << " mode " << std::oct
                << (st.st_mode & 07777) << " ";
            // Reports the link target's text and then the file expected under the name used for
            // moving a foreign file aside.
            out << (S_ISLNK(st.st_mode) ? "link " : "") << qztest::readFile(target) << "aside "
                << qztest::readFile(path + ".planted-by-12345");
        });
        // The first 17 characters are exactly the text up to the blank after 600: record present,
        // owner root, mode tightened from the planted 0644.
        if (c.traced)
            EXPECT_EQ(got.substr(0, 17), "1 uid 0 mode 600 ") << c.what << ": " << got;
        else
            EXPECT_EQ(got[0], '0') << c.what << ": " << got;
        // Checks both directions: the foreign file must turn up aside with its text, and the other
        // cases must leave no such copy.
        EXPECT_EQ(got.find("aside theirs") != std::string::npos, std::string(c.what) == "a file of another owner")
            << c.what << ": " << got;
        unlink(target.c_str());
    }
    EXPECT_EQ(qztest::readFile(target), "");
}

TEST(TraceFiles, TheFunctionFilterIsReadNotActedOn) {
    // The mixed case of Mp_Version shows that the name is stored in lower case, and the count of 5
    // is stored as -5.
    Outcome o = traced({{"TRACE_MASK", "LEVEL_ALL"}, {"TRACE_FUNCTION", "Mp_Version"}, {"TRACE_COUNT", "5"}},
                       [](std::ostream& out) {
                           scriptedSession();
                           out << _mp_debug_trace_function() << " " << _mp_debug_trace_count();
                       });
    EXPECT_EQ(o.report, "mp_version -5");
    ASSERT_EQ(o.contents.size(), 1u);
    EXPECT_NE(o.contents[0].find("at_oid_to_str"), std::string::npos) << "other functions are traced too";
    Outcome unset = traced({{"TRACE_MASK", "LEVEL_ALL"}, {"TRACE_COUNT", "5"}}, [](std::ostream& out) {
        // The getters are asked after a record has been written, since the environment is read in
        // the course of tracing.
        MPU_TRACE0(2, DEBUG_PROCESS, "r");
        out << (_mp_debug_trace_function() == nullptr) << " " << _mp_debug_trace_count();
    });
    EXPECT_EQ(unset.report, "1 0") << "TRACE_COUNT is read only beside TRACE_FUNCTION";
}

TEST(TraceFiles, RegisteredStreams) {
    Outcome o = traced({{"TRACE_MASK", "LEVEL_ALL"}}, [](std::ostream&) {
        // An ENTRY without an EXIT leaves the first stream indented. If the new stream inherited
        // that, its record would start three columns further right.
        MPU_TRACE0(2, DEBUG_ENTRY, "first file");
        _mp_debug_register("named");
        MPU_TRACE0(2, DEBUG_PROCESS, "second file");
    });
    ASSERT_EQ(o.files.size(), 2u);
    // Digits sort before letters, so the file named by ids comes first and named.trc second.
    EXPECT_EQ(o.files[1], "named.trc");
    EXPECT_NE(o.contents[1].find("XMP API Trace file PID"), std::string::npos);
    EXPECT_NE(o.contents[1].find("2   PROCESS:  second file"), std::string::npos) << "indentation starts again";
    EXPECT_EQ(o.contents[0].find("second file"), std::string::npos);
}

TEST(TraceFiles, LongTracePathIsClampedToItsBuffer) {
    std::string base = qztest::makeTempDir("xmplong");
    // A trace directory of more than 255 characters: the path is cut at 255,
    // which names a shorter file in the directory above it.
    std::string upper = base + "/" + std::string(200, 'd');
    // Each directory name stays within the usual limit of 255 characters for one name, while the
    // whole path is at least 302 long.
    std::string longDir = upper + "/" + std::string(100, 'e');
    ASSERT_EQ(mkdir(upper.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(longDir.c_str(), 0755), 0);
    Outcome o = traced({{"TRACE_MASK", "LEVEL_ALL"}, {"TRACE_PATH", longDir.c_str()}},
                       [](std::ostream&) { MPU_TRACE0(2, DEBUG_PROCESS, "r"); });
    EXPECT_TRUE(filesIn(longDir).empty());
    // What is left of the last name after the cut. With a base of 20 characters, upper has 221,
    // and 255 - 222 leaves 33 letters. The base must be at most 52 characters long, or nothing of
    // the last name would remain.
    std::string cut = longDir.substr(0, 255).substr(upper.size() + 1);
    EXPECT_EQ(filesIn(upper), (std::vector<std::string>{cut, std::string(100, 'e')}));
    EXPECT_NE(qztest::readFile(upper + "/" + cut).find("PROCESS:  r"), std::string::npos);
}

TEST(TraceFiles, The257thThreadGetsNoTrace) {
    Outcome o = traced({{"TRACE_MASK", "LEVEL_ALL"}}, [](std::ostream& out) {
        std::mutex m;
        std::condition_variable cv;
        int traced = 0;
        bool release = false;
        std::vector<std::thread> threads;
        // Threads stay alive until all have traced, so each has its own id.
        for (int i = 0; i < 257; ++i) {
            // The index is captured by value because the loop goes on changing it, while lock,
            // condition and counters are shared by reference.
            threads.emplace_back([&, i] {
                // Traced before the lock is taken, so a raised count means that this thread's
                // record is done.
                MPU_TRACE1(2, DEBUG_PROCESS, "thread", DT_INT_DEC, i, 1);
                std::unique_lock<std::mutex> lock(m);
                ++traced;
                cv.notify_all();
                cv.wait(lock, [&] { return release; });
            });
            std::unique_lock<std::mutex> lock(m);
            // Starting the next thread only after this one has traced fixes the order, so index
            // 256 is certain to be the 257th to ask for a trace.
            cv.wait(lock, [&] { return traced == i + 1; });
        }
        {
            // Set under the lock, so a thread between testing the flag and going to sleep cannot
            // miss the wake-up.
            std::lock_guard<std::mutex> lock(m);
            release = true;
        }
        cv.notify_all();
        for (std::thread& t : threads) t.join();
        out << traced;
    });
    // All 257 were counted, so the call without a trace returned normally and did not block or end
    // the process.
    EXPECT_EQ(o.report, "257");
    EXPECT_EQ(o.files.size(), 256u);
    bool last = false;
    // The line end in the pattern makes it match the whole number 256, the index of the last
    // thread.
    for (const std::string& c : o.contents)
        if (c.find("INTEGER(DEC) : 256\n") != std::string::npos) last = true;
    EXPECT_FALSE(last) << "the 257th thread wrote nowhere";
}

}  // namespace

namespace {

// Threads tracing at once: each has its own file, which holds every record
// of that thread, whole and in order.
TEST(TraceFiles, ThreadsTraceAtOnceIntoTheirOwnFiles) {
    Outcome o = traced({{"TRACE_MASK", "LEVEL_ALL"}}, [](std::ostream& out) {
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < 300; ++i) {
                    // The value carries both thread and step: thread 3 at step 42 gives 3042,
                    // split again below by / 1000 and % 1000. Steps must stay under 1000 for that.
                    MPU_TRACE1(2, DEBUG_ENTRY, "step", DT_INT_DEC, t * 1000 + i, 1);
                    MPU_TRACE0(2, DEBUG_EXIT, "step");
                }
            });
        for (std::thread& th : threads) th.join();
        out << "done";
    });
    ASSERT_EQ(o.report, "done");
    // One file for each of the eight threads; the child's main thread traces nothing and so has
    // none.
    ASSERT_EQ(o.files.size(), 8u);
    for (const std::string& c : o.contents) {
        std::regex value("PARAM1:  0x[0-9A-F]{8} INTEGER\\(DEC\\) : ([0-9]+)\n");
        // Starting last at -1 makes the first expected step 0, and thread stays -1 until the first
        // record shows whose file this is.
        int count = 0, thread = -1, last = -1;
        for (std::sregex_iterator it(c.begin(), c.end(), value), end; it != end; ++it, ++count) {
            int v = std::stoi((*it)[1]);
            if (thread < 0) thread = v / 1000;
            EXPECT_EQ(v / 1000, thread) << "another thread's record";
            EXPECT_EQ(v % 1000, last + 1) << "records in order";
            last = v % 1000;
        }
        // The order check alone would pass a file that stops early, so the number of records is
        // checked too.
        EXPECT_EQ(count, 300);
        // Every ENTRY has its EXIT at the same column: nothing interleaved.
        std::istringstream in(c);
        std::string line;
        int entries = 0, exits = 0;
        while (std::getline(in, line)) {
            // The whole line is compared, indentation included. A lost EXIT would push later
            // entries three columns right, and they would no longer be counted.
            if (line == "2   ENTRY:    step") ++entries;
            if (line == "2   EXIT:     step") ++exits;
        }
        EXPECT_EQ(entries, 300);
        EXPECT_EQ(exits, 300);
    }
}

}  // namespace
