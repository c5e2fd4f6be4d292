// The image sender mails each piece through the mail command on the path,
// with the packet subject, and refuses what would let a word become an option.
#include <gtest/gtest.h>
#include <unistd.h>

#include "qztest.h"

namespace {

class SenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The script numbers its calls by counting the argv files already there, so the first call
        // writes 0.argv and 0.in.
        dir_ = qztest::makeTempDir("opmailsender");
        // A mail command that records its arguments and its input per call.
        qztest::writeFile(dir_ + "/Mail",
                          "#!/bin/sh\nn=$(ls " + dir_ + "/sent 2>/dev/null | grep -c argv)\nmkdir -p " + dir_ +
                              "/sent\nprintf '%s\\n' \"$@\" > " + dir_ + "/sent/$n.argv\ncat > " + dir_ +
                              "/sent/$n.in\n",
                          0755);
        for (const char* s : {"aa", "ab", "ac"})
            qztest::writeFile(dir_ + "/Uenc" + s, std::string("piece ") + s + "\n");
        qztest::writeFile(dir_ + "/Uenc", "whole\n");
    }
    qztest::RunResult run(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {qztest::binPath("opmailSender")};
        argv.insert(argv.end(), args.begin(), args.end());
        // The test directory comes first on the path so that its Mail is the one found; the system
        // directories supply ls, grep and cat to the script.
        return qztest::runProgram(argv, "", {"PATH=" + dir_ + ":/usr/bin:/bin"});
    }
    std::string dir_;
};

TEST_F(SenderTest, MailsEachPieceWithItsPacketSubject) {
    // The two blanks between the recipients check that a run of blanks yields no empty recipient.
    qztest::RunResult r = run({"Uenc", dir_ + "/Uenc", "3", "ann  bob@x"});
    ASSERT_EQ(r.exitCode(), 0) << r.err;
    for (int k = 0; k < 3; ++k) {
        std::string suffix = std::string("a") + static_cast<char>('a' + k);
        // The script records "$@", which leaves out the command name, so the list starts at -s.
        EXPECT_EQ(qztest::readFile(dir_ + "/sent/" + std::to_string(k) + ".argv"),
                  "-s\nZRI " + std::to_string(k + 1) + " of 3, Uenc\n--\nann\nbob@x\n");
        EXPECT_EQ(qztest::readFile(dir_ + "/sent/" + std::to_string(k) + ".in"), "piece " + suffix + "\n");
        EXPECT_NE(access((dir_ + "/Uenc" + suffix).c_str(), F_OK), 0) << "a mailed piece is removed";
    }
    // The whole file goes too, but only because every piece was mailed.
    EXPECT_NE(access((dir_ + "/Uenc").c_str(), F_OK), 0);
}

TEST_F(SenderTest, RefusesBadArgumentsBeforeMailingAnything) {
    struct {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"a recipient like an option", {"Uenc", "", "3", "ann -x"}},
        {"an identifier with a slash", {"../Uenc", "", "3", "ann"}},
        {"a count that is no number", {"Uenc", "", "3x", "ann"}},
        {"no count", {"Uenc", "", "0", "ann"}},
        {"no recipients", {"Uenc", "", "3", "  "}},
        {"too few arguments", {"Uenc", "", "3"}},
    };
    // A copy, so that the empty second argument can be replaced by the real path.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        if (c.args.size() > 1) c.args[1] = dir_ + "/Uenc";
        qztest::RunResult r = run(c.args);
        EXPECT_EQ(r.exitCode(), 2);
        EXPECT_NE(r.err.find("usage: opmailSender"), std::string::npos) << r.err;
        EXPECT_NE(access((dir_ + "/sent").c_str(), F_OK), 0) << "nothing was mailed";
    }
}

TEST_F(SenderTest, AMissingPieceIsReportedAndTheOthersStillGo) {
    unlink((dir_ + "/Uencab").c_str());
    qztest::RunResult r = run({"Uenc", dir_ + "/Uenc", "3", "ann"});
    EXPECT_EQ(r.exitCode(), 1);
    EXPECT_NE(r.err.find("piece 2 of 3"), std::string::npos) << r.err;
    // Piece ab cannot be opened, so Mail is not started for it, and piece ac becomes the second
    // call, number 1.
    EXPECT_EQ(qztest::readFile(dir_ + "/sent/1.in"), "piece ac\n");
}

}  // namespace
