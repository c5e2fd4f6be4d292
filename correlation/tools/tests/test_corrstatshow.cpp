// corrstatshow on the object database and the real xnote on the test's own X
// server: the words xnote is started with (read from the running box's
// command line), the box on the screen, and the exit once the operator
// dismisses it; the selection from QZwSelection1 or the argument, a value of
// one blank, an unknown object.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "objdb_setup.h"
#include "qzguitest.h"
#include "qztest.h"
#include "qzwdb.h"

namespace {

// The pid of a child of parent, or -1.
pid_t childOf(pid_t parent) {
    DIR* d = opendir("/proc");
    pid_t found = -1;
    while (dirent* e = d ? readdir(d) : nullptr) {
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...: comm may hold blanks, so read after ")".
        size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state;
        long ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent) found = static_cast<pid_t>(std::atol(e->d_name));
    }
    if (d) closedir(d);
    return found;
}

struct CorrStatShow : qzgui::ProgramTest {
    void SetUp() override {
        ProgramTest::SetUp();
        for (const char* d : {"/usr/QZ", "/usr/QZ/databases", "/usr/QZ/fields"}) mkdir(d, 0755);
        ASSERT_TRUE(qztest::openObjectDatabase());
        for (const std::string& f : {std::string(QZ_BASE_FIELDS), std::string(CORR_FIELDS)}) {
            qztest::RunResult r =
                qztest::runProgram({qztest::binPath("qzw_fields"), "-c", "-D", "/usr/QZ/databases/default", f});
            ASSERT_EQ(r.exitCode(), 0) << f << ": " << r.err;
        }
        stat1_ = QZwDbFieldNameToFieldId("CorrStat1");
        ASSERT_NE(stat1_, 0u);
        for (const char* name : {"router7", "gw2"}) ASSERT_NE(QZwDbCreateObjectByHostname(name), 0u) << name;
    }
    void TearDown() override {
        if (pid_ > 0) qztest::stopProgram(pid_, 9, 1000);
        ProgramTest::TearDown();
    }
    void setStatus(const char* name, const char* value) {
        QZwObjectId id = QZwDbSelectionNameToObjectId(name);
        if (value)
            ASSERT_EQ(QZwDbSetFieldStringValue(id, stat1_, value), 0);
        else
            QZwDbUnsetFieldValue(id, stat1_);
    }

    QZwFieldId stat1_ = 0;
    pid_t pid_ = -1;
};

struct ShowCase {
    const char* what;
    const char* router7;  // CorrStat1 of router7 (null: none), "+x": x recorded by StateShift
    const char* gw2;
    std::vector<std::string> args;
    const char* selection;  // QZwSelection1, null: unset
    const char* note;       // xnote's arguments: its sky-blue ground, then the words
    int status;
};

TEST_F(CorrStatShow, ShowsTheNewestStateInXnote) {
    const ShowCase cases[] = {
        {"several words", "+down since noon", nullptr, {"router7"}, nullptr,
         "-bg skyblue The current correlation status is: down since noon", 0},
        {"selection up to its colon", "up", nullptr, {}, "router7:extra:more",
         "-bg skyblue The current correlation status is: up", 0},
        {"one blank", " ", nullptr, {"router7"}, nullptr, "-bg skyblue No Correlation Status", 0},
        {"no value", nullptr, nullptr, {}, "router7", "-bg skyblue No Correlation Status", 0},
        {"argument over the variable", "a", "b", {"gw2"}, "router7", "-bg skyblue The current correlation status is: b", 0},
        // An object the database does not know is said to be unknown.
        {"unknown object", "a", nullptr, {"ghost"}, nullptr, "-bg skyblue Object ghost is not in the object database", 1},
        {"nothing named", "a", nullptr, {}, "", "-bg skyblue Object selection name not specified", 1},
    };
    for (const ShowCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.router7 && c.router7[0] == '+') {
            setStatus("router7", "older");
            qztest::RunResult shift = qztest::runProgram({qztest::binPath("StateShift"), "router7", c.router7 + 1});
            ASSERT_EQ(shift.exitCode(), 0) << shift.out;
        } else {
            setStatus("router7", c.router7);
        }
        setStatus("gw2", c.gw2);
        std::vector<std::string> argv = {qztest::binPath("corrstatshow")};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::vector<std::string> env = displayEnv();
        env.push_back("NLSPATH=/nonexistent/%N");
        // Unset in the child when the case has none.
        if (c.selection) env.push_back(std::string("QZwSelection1=") + c.selection);
        unsetenv("QZwSelection1");
        pid_ = qztest::startProgram(argv, env);
        ASSERT_GT(pid_, 0);
        pid_t note = -1;
        ASSERT_TRUE(qztest::eventually(
            [&] {
                note = childOf(pid_);
                return note > 0 && qztest::commandLineOf(note).find("/usr/QZ/bin/xnote") == 0;
            },
            20000));
        EXPECT_EQ(qztest::commandLineOf(note), std::string("/usr/QZ/bin/xnote ") + c.note);
        std::string out;
        ASSERT_EQ(0, xdotool({"search", "--sync", "--onlyvisible", "--class", "XRd"}, &out));
        std::istringstream ids(out);
        std::string id;
        ids >> id;
        // xnote's one box, titled as the toolkit's would not be.
        std::string title;
        EXPECT_EQ(0, xdotool({"getwindowname", id}, &title));
        EXPECT_EQ("Error\n", title);
        EXPECT_FALSE(screenshot(std::string("corrstatshow-") + (c.status ? "refused" : "shown")).empty());
        // On a loaded machine the note's first Return has been seen to go
        // unanswered: the key is given again while the program runs (one
        // more to a note that is going changes nothing).
        int status = -1;
        for (int tries = 0; tries < 6 && status == -1; ++tries) {
            if (xdotool({"windowfocus", "--sync", id}) == 0) xdotool({"key", "Return"});
            status = qztest::waitExit(pid_, 10000);
        }
        pid_ = -1;
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
    }
}

TEST(CorrStatShowAlone, BadCommandLinesAndAMissingDatabase) {
    qztest::RunResult r = qztest::runProgram({qztest::binPath("corrstatshow"), "-x"});
    EXPECT_EQ(r.exitCode(), 2);
    EXPECT_EQ(r.err, "usage: corrstatshow [selection_name]\n");
    r = qztest::runProgram({qztest::binPath("corrstatshow"), "a", "b"});
    EXPECT_EQ(r.exitCode(), 2);
    // No database in this namespace: the reason on standard output, no box.
    r = qztest::runProgram({qztest::binPath("corrstatshow"), "router7"}, "", {"DISPLAY=:99"});
    EXPECT_EQ(r.exitCode(), 1);
    EXPECT_EQ(r.out.find("qzwinit failed: "), 0u) << r.out;
}

}  // namespace
