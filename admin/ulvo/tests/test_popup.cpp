// zrulvo_popup with a catalogue made by gencat and a recording qzxnote on the
// search path: which words reach the message box.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "qztest.h"

namespace {

struct PopupCase {
    const char* label;
    std::vector<std::string> args;
    std::string words;  // qzxnote's arguments, one a line
};

void PrintTo(const PopupCase& c, std::ostream* os) { *os << c.label; }

class Popup : public ::testing::TestWithParam<PopupCase> {
protected:
    void SetUp() override {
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
                          "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > /tmp/qzxnote.rec\n", 0755);
    }
    qztest::RunResult popup(const std::vector<std::string>& args) {
        std::vector<std::string> argv{qztest::binPath("zrulvo_popup")};
        argv.insert(argv.end(), args.begin(), args.end());
        return qztest::runProgram(argv, "", {"PATH=/tmp/bin:/usr/bin:/bin"});
    }
};

TEST_P(Popup, WordsArriveAsArguments) {
    qztest::RunResult r = popup(GetParam().args);
    EXPECT_EQ(0, r.exitCode()) << r.err;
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
    EXPECT_EQ(0, popup({"1", "a"}).exitCode());
    EXPECT_EQ("Unable\nto\ntranslate.\n", qztest::readFile("/tmp/qzxnote.rec"));
}

TEST_F(Popup, NoMessageBoxIsNoFailure) {
    unlink("/tmp/bin/qzxnote");
    qztest::RunResult r = popup({"1", "a"});
    EXPECT_EQ(0, r.exitCode());
    EXPECT_EQ("", r.err);
}

TEST_F(Popup, UsageWithoutANumber) {
    qztest::RunResult r = popup({});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("Usage: zrulvo_popup msgNumber [arg1..arg6]\n", r.err);
    EXPECT_NE(0, access("/tmp/qzxnote.rec", F_OK));
}

}  // namespace
