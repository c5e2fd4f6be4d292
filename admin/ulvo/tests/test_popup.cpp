// zrulvo_popup with a catalogue made by gencat and the real qzxnote on the
// test's own X server, reached through a wrapper on the search path that
// records its arguments: which words reach the message box, and that the
// popup waits for the box and ends once a key closed it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "qzguitest.h"
#include "qztest.h"

namespace {

struct PopupCase {
    const char* label;
    std::vector<std::string> args;
    std::string words;  // qzxnote's arguments, one a line
};

void PrintTo(const PopupCase& c, std::ostream* os) { *os << c.label; }

class Popup : public qzgui::ProgramTest, public ::testing::WithParamInterface<PopupCase> {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_EQ(0, system("mkdir -p /usr/QZ/nls/C /tmp/bin"));
        qztest::writeFile("/tmp/zrulvo.msg",
                          "$set 1\n"
                          "1 Node %s has %s entries\n"
                          "2 %2$s then %1$s\n"
                          "3 [%s] [%s] [%s] %d%%\n"
                          "4 every\\targ: %s %s %s %s %s %s %s\n");
        qztest::RunResult r =
            qztest::runProgram({"/usr/bin/gencat", "/usr/QZ/nls/C/zrulvo.cat", "/tmp/zrulvo.msg"});
        ASSERT_EQ(0, r.exitCode()) << r.err;
        qztest::writeFile("/tmp/bin/qzxnote",
                          "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > /tmp/qzxnote.rec\n"
                          "exec " + qztest::binPath("qzxnote") + " \"$@\"\n",
                          0755);
    }
    void TearDown() override {
        if (pid_ > 0) qztest::stopProgram(pid_, 9, 1000);
        ProgramTest::TearDown();
    }
    std::vector<std::string> argv(const std::vector<std::string>& args) const {
        std::vector<std::string> out{qztest::binPath("zrulvo_popup")};
        out.insert(out.end(), args.begin(), args.end());
        return out;
    }
    std::vector<std::string> env() const {
        std::vector<std::string> e = displayEnv();
        e.push_back("PATH=/tmp/bin:/usr/bin:/bin");
        return e;
    }
    // Runs zrulvo_popup where no box comes up.
    qztest::RunResult popup(const std::vector<std::string>& args) { return qztest::runProgram(argv(args), "", env()); }
    // Runs zrulvo_popup, waits for its box on the display, closes it with a
    // key and answers the popup's exit code (-1 when it did not end).
    int popupClosedByKey(const std::vector<std::string>& args) {
        pid_ = qztest::startProgram(argv(args), env());
        EXPECT_GT(pid_, 0);
        if (pid_ <= 0) return -1;
        std::string out;
        EXPECT_EQ(0, xdotool({"search", "--sync", "--onlyvisible", "--class", "XRd"}, &out));
        std::istringstream in(out);
        std::string id;
        in >> id;
        EXPECT_FALSE(id.empty()) << "no message box appeared";
        if (id.empty()) return -1;
        // The popup waits for its box: it must still be running now.
        EXPECT_EQ(-1, qztest::waitExit(pid_, 0));
        EXPECT_EQ(0, xdotool({"windowfocus", "--sync", id}));
        EXPECT_EQ(0, xdotool({"key", "Return"}));
        int status = qztest::waitExit(pid_, 20000);
        if (status == -1) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    pid_t pid_ = -1;
};

TEST_P(Popup, WordsArriveAsArguments) {
    EXPECT_EQ(0, popupClosedByKey(GetParam().args));
    EXPECT_EQ(GetParam().words, qztest::readFile("/tmp/qzxnote.rec"));
}

INSTANTIATE_TEST_SUITE_P(
    Messages, Popup,
    ::testing::Values(
        PopupCase{"two arguments", {"1", "gw1", "12"}, "Node\ngw1\nhas\n12\nentries\n"},
        PopupCase{"shell characters stay literal", {"1", "a;b", "\"$HOME\"'`id`"}, "Node\na;b\nhas\n\"$HOME\"'`id`\nentries\n"},
        PopupCase{"positions", {"2", "a", "b"}, "b\nthen\na\n"},
        PopupCase{"absent arguments are empty, other conversions are text", {"3", "x"}, "[x]\n[]\n[]\n%d%\n"},
        PopupCase{"at most six arguments", {"4", "1", "2", "3", "4", "5", "6", "7"}, "every\narg:\n1\n2\n3\n4\n5\n6\n"},
        PopupCase{"message not in the catalogue", {"99"}, "Unable\nto\nlocate\nmessage\nin\nzrulvo.cat\ncatalog.\n"},
        PopupCase{"not a number", {"abc"}, "Unable\nto\ntranslate.\n"},
        PopupCase{"number zero", {"0"}, "Unable\nto\ntranslate.\n"}));

TEST_F(Popup, MissingCatalogueCannotTranslate) {
    unlink("/usr/QZ/nls/C/zrulvo.cat");
    EXPECT_EQ(0, popupClosedByKey({"1", "a"}));
    EXPECT_EQ("Unable\nto\ntranslate.\n", qztest::readFile("/tmp/qzxnote.rec"));
}

TEST_F(Popup, NoMessageBoxIsNoFailure) {
    unlink("/tmp/bin/qzxnote");
    qztest::RunResult r = popup({"1", "a"});
    EXPECT_EQ(0, r.exitCode());
    EXPECT_EQ("", r.err);
}

TEST_F(Popup, UsageWithoutANumber) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"-x", "1"}}) {
        qztest::RunResult r = popup(args);
        EXPECT_EQ(1, r.exitCode());
        EXPECT_EQ("Usage: zrulvo_popup msgNumber [arg1..arg6]\n", r.err);
        EXPECT_NE(0, access("/tmp/qzxnote.rec", F_OK)) << "no message box";
    }
}

}  // namespace
