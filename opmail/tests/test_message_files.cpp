// Save, copy and move keep a message and its image packets together; the
// print command gets its printer and file as the operator wrote them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "MessageFiles.h"
#include "qztest.h"

namespace {

// The mailbox, the existing target and the expected contents are all built from these strings, so
// a change to the layout here moves both sides of each comparison together.
std::string msg(const std::string& from, const std::string& headers, const std::string& body) {
    return "From " + from + " Thu Dec 31 14:00:00 2026\n" + headers + "\n" + body + "\n";
}

// The line after the footer reads "2 p1": two packets under the ID p1, which the subjects of kPkt1
// and kPkt2 repeat.
const std::string kText =
    msg("a", "Date: d 1:2\nFrom: a\nTo: b\nSubject: pic\nStatus: R", "see\n--- End of Text ---\n2 p1");
const std::string kPkt1 = msg("a", "Date: d 1:2\nFrom: a\nTo: b\nSubject: ZRI 1 of 2, p1", "one");
const std::string kPkt2 = msg("a", "Date: d 1:2\nFrom: a\nTo: b\nSubject: ZRI 2 of 2, p1", "two");
const std::string kOther = msg("o", "Date: d 1:2\nFrom: o\nTo: b\nSubject: other\nStatus: R", "x");

class MessageFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = qztest::makeTempDir("opmailfiles");
        // kOther stands between the two packets, so a writer that only took the messages directly
        // after the text would write kOther and miss kPkt2.
        qztest::writeFile(dir_ + "/mbox", kText + kPkt1 + kOther + kPkt2, 0600);
        folder_.setPath(dir_ + "/mbox");
        folder_.setWorkDir(dir_);
        ASSERT_EQ(folder_.load(false), MailFolder::loaded);
    }
    std::string dir_;
    MailFolder folder_;
};

TEST_F(MessageFilesTest, SaveCopyAndMoveWriteTheMessageWithItsPackets) {
    const std::string existing = msg("e", "Subject: old", "kept");
    struct {
        const char* name;
        const char* op;
        bool existingTarget;
        std::string expected;
    } cases[] = {
        {"save into a new file", "save", false, kText + kPkt1 + kPkt2},
        {"save replaces an existing file", "save", true, kText + kPkt1 + kPkt2},
        {"copy adds at the end of a mailbox", "copy", true, existing + kText + kPkt1 + kPkt2},
        {"move into a new mailbox", "move", false, kText + kPkt1 + kPkt2},
        {"move adds at the end of a mailbox", "move", true, existing + kText + kPkt1 + kPkt2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture has already run this once. It runs again for each case because a move leaves
        // 'D' marks in folder_, and the second move case needs message 1 back in the list.
        SetUp();
        std::string target = dir_ + "/target";
        if (c.existingTarget) qztest::writeFile(target, existing);
        int rc = std::string(c.op) == "save"   ? writeSelectedMessage(folder_, 1, target, "w")
                 : std::string(c.op) == "copy" ? writeSelectedMessage(folder_, 1, target, "a")
                                               : moveMessage(folder_, 1, target);
        ASSERT_EQ(rc, writeOk);
        EXPECT_EQ(qztest::readFile(target), c.expected);
        bool moved = std::string(c.op) == "move";
        // Packets are not listed: four messages give two lines, kText and kOther, and after a move
        // only kOther is left.
        EXPECT_EQ(folder_.listLines().size(), moved ? 1u : 2u);
        for (const MessageRecord& m : folder_.records())
            if (m.ID == "p1") {
                // The comparison works both ways: a move must mark these records 'D', and a save
                // or copy must not.
                EXPECT_EQ(m.status == 'D', moved) << m.Subject;
            }
        // What was written is a mailbox again, whose image can be found.
        MailFolder again;
        again.setPath(target);
        ASSERT_EQ(again.load(false), MailFolder::loaded);
        // The last message written is kPkt2, "ZRI 2 of 2", so its order is 2 whether or not an
        // older message stands first in the target.
        EXPECT_EQ(again.records().back().order, 2);
    }
}

TEST_F(MessageFilesTest, MoveIntoAFileThatCannotBeOpenedKeepsTheMessage) {
    EXPECT_EQ(moveMessage(folder_, 1, dir_ + "/no/such/dir/x"), writeCannotOpen);
    EXPECT_EQ(folder_.listLines().size(), 2u);
    for (const MessageRecord& m : folder_.records()) EXPECT_NE(m.status, 'D');
    // The list has two lines, so 7 selects nothing. The directory exists here, which keeps this
    // result apart from writeCannotOpen.
    EXPECT_EQ(writeSelectedMessage(folder_, 7, dir_ + "/x", "w"), writeTextUnreadable);
}

// The path holds a space yet must arrive as one argument: only the spaces of the command line
// itself separate arguments, and runs of them yield no empty ones. An empty printer leaves a bare
// "-P".
TEST(PrintCommand, PrinterAndFileAreSubstitutedThenSplit) {
    struct {
        const char* line;
        const char* printer;
        std::vector<std::string> argv;
    } cases[] = {
        {"lpr -r filename", "", {"lpr", "-r", "/t/f x"}},
        {"lpr -Pprintername filename", "lp2", {"lpr", "-Plp2", "/t/f x"}},
        {"lpr -Pprintername filename", "", {"lpr", "-P", "/t/f x"}},
        {"lp -d printername -c filename --", "ink", {"lp", "-d", "ink", "-c", "/t/f x", "--"}},
        {"  pr   filename  ", "", {"pr", "/t/f x"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv;
        ASSERT_TRUE(printCommand(c.line, c.printer, "/t/f x", &argv)) << c.line;
        EXPECT_EQ(argv, c.argv) << c.line;
    }
    std::vector<std::string> argv;
    // A command line without the word filename is refused, as it would never name the file to
    // print.
    EXPECT_FALSE(printCommand("lpr -r", "", "/t/f", &argv));
    // The cut falls at the start of the footer line, so the text keeps its own last newline.
    EXPECT_EQ(cutAtFooter("text\n--- End of Text ---\n3 id\n"), "text\n");
}

}  // namespace
