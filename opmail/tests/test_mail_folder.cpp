// The mail folder as the tool reads and rewrites it: the list from folders
// with the awkward cases of real mailboxes, the growth and the rewriting of
// the folder under the tool, and the rewrite's care for mail that arrives
// meanwhile.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "MailFolder.h"
#include "qztest.h"

namespace {

// Joins an mbox separator line, the headers, a newline, the body and a closing newline. Headers
// that end in a newline get a blank line before the body. Headers without one, as in most tests
// here, have only their last field ended, so a body follows it directly, and an empty body leaves
// the closing newline as the blank line.
std::string msg(const std::string& from, const std::string& headers, const std::string& body) {
    return "From " + from + " Thu Dec 31 14:00:00 2026\n" + headers + "\n" + body + "\n";
}

// Has no Status field, so the rewrite tests can tell a rewritten folder by the Status line added
// to it. Its headers end in a newline, so the first "\n\n" marks the end of the headers.
const std::string kPlain = msg("ann@x",
                               "Date: Thu, 31 Dec 2026 14:22:33 +0100\nFrom: Ann <ann@x>\nTo: bob@y\n"
                               "Subject: hello\n",
                               "first line\n");

struct ListCase {
    const char* name;
    std::string folder;
    std::vector<std::string> lines;
};

// Gives each test a fresh directory holding at most the folder itself. SetUp creates no mbox, so a
// test that skips write() runs without a folder.
class FolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = qztest::makeTempDir("opmail");
        path_ = dir_ + "/mbox";
        folder_.setPath(path_);
        // The work directory is the folder's own, so a working copy left by rewrite() would show
        // up in a listing of dir_.
        folder_.setWorkDir(dir_);
    }
    void write(const std::string& text) { qztest::writeFile(path_, text, 0600); }
    // Writes the old text back with the new text behind it, so messages already read keep their
    // offsets, as they would after a delivery.
    void append(const std::string& text) { qztest::writeFile(path_, qztest::readFile(path_) + text, 0600); }

    std::string dir_, path_;
    MailFolder folder_;
};

// The list line's counts: lines and bytes of the whole message.
std::string counts(const std::string& m) {
    size_t lines = 0;
    // Adds one for each newline. Every message from msg() ends in one, so this is its number of
    // lines.
    for (char c : m) lines += c == '\n';
    return std::to_string(lines) + "/" + std::to_string(m.size());
}

TEST_F(FolderTest, ListShowsTextMessagesWithTheirHeaderFields) {
    const std::string h = "Date: d 1:2:3\nFrom: a\nTo: b\n";
    const std::string s1 = msg("a", h + "Subject: s1\nStatus: O", ""), s2 = msg("b", h + "Subject: s2\nStatus: R", ""),
                      s3 = msg("c", h + "Subject: s3\nStatus: U", "");
    // The trailer of pic announces two packets under the identifier p1.uu, and the subjects of p1
    // and p2 carry the same identifier. Only pic and after are listed, so after gets number 2
    // although it is the fourth message in the folder.
    const std::string pic = msg("a", h + "Subject: pic\nStatus: R", "x\n--- End of Text ---\n2 p1.uu"),
                      p1 = msg("a", h + "Subject: ZRI 1 of 2, p1.uu", "begin"),
                      p2 = msg("a", h + "Subject: ZRI 2 of 2, p1.uu", "end"),
                      after = msg("c", h + "Subject: after\nStatus: R", "");
    std::string longSubject(300 - 9,
                            's');  // with "Subject: ", 300 bytes and the newline
    // The subject line is 301 bytes with its newline. In pieces of 149 bytes, the length the split
    // message below is built around, that makes 149 + 149 + 3, hence the two lines expected on top
    // of the newline count. The list shows only the first 89 characters of the subject.
    const std::string longLine = msg("a", h + "Subject: " + longSubject + "\nStatus: R", "");
    const std::string ownLine = msg("a", h + "Subject: s\nStatus: R", "");
    const std::string hostile = msg("a", h + "Subject: ZRI 1 of 1, ../../etc/x\nStatus: R", "");
    // "Subject: " and 140 letters fill 149 bytes, so the next piece of the same line begins with
    // "From evil". It must add one to the line count and not start a second message.
    const std::string split = msg("a", h + "Subject: " + std::string(149 - 9, 'q') + "From evil\nStatus: R", "");
    const std::vector<ListCase> cases = {
        {"empty folder", "", {}},
        {"date cut at its last colon, no status is new",
         kPlain,
         {"N   1 Ann <ann@x> Thu, 31 Dec 2026 14:22 " + counts(kPlain) + " hello"}},
        {"status letters",
         s1 + s2 + s3,
         {"U   1 a d 1:2 " + counts(s1) + " s1", "R   2 a d 1:2 " + counts(s2) + " s2",
          "U   3 a d 1:2 " + counts(s3) + " s3"}},
        {"packets are not listed and do not take a number",
         pic + p1 + p2 + after,
         {"R   1 a d 1:2 " + counts(pic) + " pic", "R   2 a d 1:2 " + counts(after) + " after"}},
        {"a 300-byte header line counts as three lines",
         longLine,
         {"R   1 a d 1:2 " + std::to_string(std::stoi(counts(longLine)) + 2) +
          counts(longLine).substr(counts(longLine).find('/')) + " " + longSubject.substr(0, 89)}},
        {"lines before the first message belong to none",
         "stray line\n--- End of Text ---\n4 stray\nSubject: ZRI 1 of 1, "
         "stray\n" +
             ownLine,
         {"R   1 a d 1:2 " + counts(ownLine) + " s"}},
        {"an identifier that would leave the directory is no image",
         hostile,
         {"R   1 a d 1:2 " + counts(hostile) + " ZRI 1 of 1, ../../etc/x"}},
        {"a header line piece that starts with From is no message",
         split,
         {"R   1 a d 1:2 " + std::to_string(std::stoi(counts(split)) + 1) +
          counts(split).substr(counts(split).find('/')) + " " + std::string(89, 'q')}},
    };
    // All cases go through the same folder_ object, so each load(false) must also replace what the
    // case before it left in the table.
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.folder);
        ASSERT_EQ(folder_.load(false), MailFolder::loaded);
        EXPECT_EQ(folder_.listLines(), c.lines);
    }
}

// Unlike listLines(), records() includes the packets. A text message takes nPkt and ID from its
// trailer, a packet takes order, nPkt and ID from its subject. The two totals here, 3 and 5,
// differ on purpose of nothing: each record keeps its own.
TEST_F(FolderTest, PacketsAndTrailersCarryTheImage) {
    write(msg("a", "Date: d 1:2\nFrom: a\nTo: b\nSubject: pic\nStatus: R", "x\n--- End of Text ---\n3 abc") +
          msg("a", "Date: d 1:2\nFrom: a\nTo: b\nSubject: ZRI 2 of 5, abc\nStatus: R", "") +
          msg("a", "Date: d 1:2\nFrom: a\nTo: b\nSubject: bad\nStatus: R", "x\n--- End of Text ---\nnothing"));
    ASSERT_EQ(folder_.load(false), MailFolder::loaded);
    const auto& r = folder_.records();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].type, 't');
    EXPECT_EQ(r[0].nPkt, 3);
    EXPECT_EQ(r[0].ID, "abc");
    EXPECT_EQ(r[1].type, 'i');
    EXPECT_EQ(r[1].order, 2);
    EXPECT_EQ(r[1].nPkt, 5);
    EXPECT_EQ(r[1].ID, "abc");
    // A packet has screen index 0, being on no line. The text message after it has 2, the second
    // listed line, though it is the third record.
    EXPECT_EQ(r[1].scrIdx, 0);
    EXPECT_EQ(r[2].nPkt, 0);
    EXPECT_EQ(r[2].scrIdx, 2);
    // The trailer "nothing" holds no count and identifier. The message still loads, with nPkt 0,
    // and the folder as a whole carries the error flag.
    EXPECT_TRUE(folder_.footerError());
}

TEST_F(FolderTest, MessageTextStopsBeforeTheSeparator) {
    std::string second = msg("b", "Date: d 1:2\nFrom: b\nTo: c\nSubject: two", "body two\n");
    write(kPlain + second);
    ASSERT_EQ(folder_.load(false), MailFolder::loaded);
    std::string text;
    // The index counts from 0, while markDeleted() and recordAt() take the list's numbers, which
    // start at 1. The expected text lacks the last newline, the blank line that parts one message
    // from the next.
    ASSERT_TRUE(folder_.messageText(0, &text));
    EXPECT_EQ(text, kPlain.substr(0, kPlain.size() - 1));
    ASSERT_TRUE(folder_.messageText(1, &text));
    EXPECT_EQ(text, second.substr(0, second.size() - 1));
    EXPECT_FALSE(folder_.messageText(2, &text));
    // A folder cut short under the tool reports the read as failed.
    write(kPlain);
    EXPECT_FALSE(folder_.messageText(1, &text));
}

TEST_F(FolderTest, RefreshReadsAppendedMailAndNoticesARewrittenFolder) {
    write(kPlain);
    ASSERT_EQ(folder_.load(false), MailFolder::loaded);
    append(msg("c", "Date: d 1:2\nFrom: c\nTo: b\nSubject: later\nStatus: R", ""));
    ASSERT_EQ(folder_.load(true), MailFolder::loaded);
    ASSERT_EQ(folder_.listLines().size(), 2u);
    EXPECT_EQ(folder_.listLines()[1].substr(0, 12), "R   2 c d 1 ");
    // The first message must keep its own size: the appended mail may not be counted into it.
    EXPECT_EQ(folder_.records()[0].nChar, static_cast<long>(kPlain.size()));

    write("xx" + kPlain);  // another program rewrote it
    EXPECT_EQ(folder_.load(true), MailFolder::changed);
    write("");
    EXPECT_EQ(folder_.load(true), MailFolder::changed);
    // A missing folder is told apart from an empty one, which loads and lists nothing.
    unlink(path_.c_str());
    EXPECT_EQ(folder_.load(false), MailFolder::cannotOpen);
}

TEST_F(FolderTest, FullTableShowsTheFirstMessagesAndKeepsTheRest) {
    // The table holds two records, so the third message is never listed. The rewrite must still
    // carry it over, or mail the user never saw would be lost.
    MailFolder small(2);
    small.setPath(path_);
    small.setWorkDir(dir_);
    std::string three = msg("a", "Subject: 1", "") + msg("b", "Subject: 2", "") + msg("c", "Subject: 3", "");
    write(three);
    ASSERT_EQ(small.load(false), MailFolder::loaded);
    EXPECT_TRUE(small.truncated());
    EXPECT_EQ(small.listLines().size(), 2u);
    ASSERT_EQ(small.rewrite(), MailFolder::rewritten);
    std::string back = qztest::readFile(path_);
    EXPECT_NE(back.find("From c"), std::string::npos) << back;
}

TEST_F(FolderTest, DeleteRenumbersTheLinesAfterIt) {
    std::string all;
    for (char c = '1'; c <= '5'; ++c) all += msg(std::string(1, c), "Date: d 1:2\nSubject: m" + std::string(1, c), "");
    write(all);
    ASSERT_EQ(folder_.load(false), MailFolder::loaded);
    ASSERT_TRUE(folder_.markDeleted(2));
    auto lines = folder_.listLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].substr(0, 5), "R   2");
    EXPECT_NE(lines[1].find("m3"), std::string::npos);
    // recordAt() turns a list number into a record index. Once message 2 is deleted, number 2
    // leads to the message from "3".
    EXPECT_EQ(folder_.records()[static_cast<size_t>(folder_.recordAt(2))].From, "3");
    // Four lines remain, so 5, valid before the deletion, is refused.
    EXPECT_FALSE(folder_.markDeleted(5));
}

// Deleting pic must also drop pkt, which carries its identifier q1. The stray line before the
// first message and the mail appended after the load come through unchanged.
TEST_F(FolderTest, RewriteWritesStatusesDropsDeletedAndKeepsNewMail) {
    std::string preamble = "stray\n";
    std::string pic = msg("a", "Date: d 1:2\nFrom: a\nTo: b\nSubject: pic\nStatus: O", "x\n--- End of Text ---\n1 q1");
    std::string pkt = msg("a", "Date: d 1:2\nFrom: a\nTo: b\nSubject: ZRI 1 of 1, q1", "data");
    // "Status:" inside the subject and the X-Status field must not be taken for the Status field:
    // both stay as they are and a real one is added after them.
    std::string statusSubject = msg("s", "Date: d 1:2\nFrom: s\nTo: b\nSubject: Re: Status: fine\nX-Status: A", "");
    write(preamble + kPlain + pic + pkt + statusSubject);
    ASSERT_EQ(folder_.load(false), MailFolder::loaded);
    ASSERT_TRUE(folder_.markDeleted(2));
    std::string later = msg("late", "Subject: arrived meanwhile", "");
    append(later);
    ASSERT_EQ(folder_.rewrite(), MailFolder::rewritten);
    // A successful rewrite empties the table, so the folder has to be loaded again before further
    // use.
    EXPECT_TRUE(folder_.records().empty());
    std::string plainU = kPlain;
    // One past the first newline of "\n\n" is the start of the blank line, so the field becomes
    // the last header. A message listed as N goes back as U.
    plainU.insert(kPlain.find("\n\n") + 1, "Status: U\n");
    std::string statusKept = statusSubject;
    statusKept.insert(statusSubject.find("\n\n") + 1, "Status: R\n");
    EXPECT_EQ(qztest::readFile(path_), preamble + plainU + statusKept + later);
    // Nothing of the working copy is left behind.
    EXPECT_EQ(qztest::runProgram({"/bin/sh", "-c", "ls " + dir_}).out, "mbox\n");
}

TEST_F(FolderTest, RewriteRespectsTheDeliveryLock) {
    write(kPlain);
    const std::string lock = path_ + ".lock";
    struct Case {
        const char* name;
        bool stale;
        int expected;
    } cases[] = {
        {"a delivery holds the lock", false, MailFolder::rewriteWriteFailed},
        {"a lock left by a dead delivery", true, MailFolder::rewritten},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loads in each round, since the write at the end of a round replaces the folder and a
        // successful rewrite empties the table.
        ASSERT_EQ(folder_.load(false), MailFolder::loaded);
        qztest::writeFile(lock, "");
        if (c.stale) {
            // Sets access and modification time an hour back, which makes the lock count as
            // abandoned.
            struct timeval old[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
            ASSERT_EQ(utimes(lock.c_str(), old), 0);
        }
        // Leaves the rewrite no time to wait, so a held lock makes it fail instead of delaying the
        // test.
        folder_.setLockWait(0);
        EXPECT_EQ(folder_.rewrite(), c.expected);
        std::string after = qztest::readFile(path_);
        EXPECT_EQ(after.find("Status: U") != std::string::npos, c.expected == MailFolder::rewritten);
        EXPECT_EQ(access(lock.c_str(), F_OK) == 0, !c.stale) << "a held lock is never taken from its owner";
        unlink(lock.c_str());
        // Puts back a folder without a Status line, or the next round's search for "Status: U"
        // would find the previous one's.
        write(kPlain);
    }
}

// A user without a folder (never had mail) has nothing to write back: the
// rewrite succeeds and makes none; a folder gone from under messages read
// from it is a failure.
TEST_F(FolderTest, RewriteOfNoFolderIsNothingToDoUnlessMailWasRead) {
    ASSERT_EQ(folder_.load(false), MailFolder::cannotOpen);
    EXPECT_EQ(folder_.rewrite(), MailFolder::rewritten);
    EXPECT_NE(access(path_.c_str(), F_OK), 0) << "a folder was made";
    EXPECT_NE(access((path_ + ".lock").c_str(), F_OK), 0) << "the lock was left";
    write(kPlain);
    ASSERT_EQ(folder_.load(false), MailFolder::loaded);
    ASSERT_EQ(unlink(path_.c_str()), 0);
    EXPECT_EQ(folder_.rewrite(), MailFolder::rewriteReadFailed);
    EXPECT_EQ(folder_.records().size(), 1u) << "the table is kept";
}

TEST_F(FolderTest, RewriteRefusesAFolderChangedUnderIt) {
    write(kPlain + kPlain);
    ASSERT_EQ(folder_.load(false), MailFolder::loaded);
    write("other\n");
    // The failed rewrite must leave both sides alone: the other program's text in the folder and
    // the two records in the table.
    EXPECT_EQ(folder_.rewrite(), MailFolder::rewriteChanged);
    EXPECT_EQ(qztest::readFile(path_), "other\n");
    EXPECT_EQ(folder_.records().size(), 2u) << "the table is kept";
}

// Accepted identifiers have 1 to 19 characters: 19 digits pass, 20 do not. Dots are allowed within
// a name, but "." and ".." are refused, as they name directories.
TEST(ImageIds, OnlyPlainWordsNameAnImage) {
    struct {
        const char* id;
        bool ok;
    } cases[] = {{"abc", true},
                 {"a.b_c-1", true},
                 {"", false},
                 {".", false},
                 {"..", false},
                 {"a/b", false},
                 {"a b", false},
                 {"$(rm)", false},
                 {"-", true},
                 {"1234567890123456789", true},
                 {"12345678901234567890", false}};
    for (const auto& c : cases) EXPECT_EQ(isSafeImageId(c.id), c.ok) << c.id;

    struct {
        const char* subject;
        bool ok;
        int order, total;
    } subjects[] = {{"2 of 5, abc", true, 2, 5},  {"6 of 5, abc", false, 0, 0}, {"0 of 5, abc", false, 0, 0},
                    {"1 of 1,abc", true, 1, 1},   {"x of 5, abc", false, 0, 0}, {"1 of 999999999999, a", false, 0, 0},
                    {"1 of 2, ../x", false, 0, 0}};
    // The order must lie between 1 and the total, the space after the comma is optional, and a
    // total too large for an int is refused. An unsafe identifier fails the whole subject. The
    // numbers are compared only where parsing succeeds.
    for (const auto& s : subjects) {
        int k = 0, n = 0;
        std::string id;
        EXPECT_EQ(parseImageSubject(s.subject, &k, &n, &id), s.ok) << s.subject;
        if (s.ok) {
            EXPECT_EQ(k, s.order);
            EXPECT_EQ(n, s.total);
        }
    }
}

}  // namespace

namespace {

// A delivery holding the folder's fcntl lock delays the rewrite; what it
// appended meanwhile is in the folder afterwards, behind the rewritten mail.
TEST_F(FolderTest, RewriteWaitsForADeliveryHoldingTheFolderLock) {
    write(kPlain);
    ASSERT_EQ(folder_.load(false), MailFolder::loaded);
    // Opened after the load because POSIX drops a process's fcntl locks on a file when it closes
    // any descriptor of it. For the same reason nothing in this process may read the folder until
    // the lock is released.
    int fd = open(path_.c_str(), O_RDWR | O_APPEND);
    ASSERT_GE(fd, 0);
    // Zeroed, l_start and l_len cover the whole file, including what is appended later.
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(fd, F_SETLK, &fl), 0);
    // A process never conflicts with its own fcntl locks, so the rewrite runs in a child, which
    // has a copy of the loaded table but does not inherit the lock.
    pid_t child = fork();
    // _exit skips the exit handlers and stdio buffers copied from the test process. The result
    // travels back as the exit code.
    if (child == 0) _exit(folder_.rewrite() == MailFolder::rewritten ? 0 : 1);
    ASSERT_GT(child, 0);
    // Writing only once the child is blocked on the lock makes sure the delivery falls within the
    // wait.
    ASSERT_TRUE(qztest::waitForLockWaiter(child, 30000)) << "the rewrite did not wait for the lock";
    const std::string delivered = msg("late", "Subject: delivered under the lock", "");
    ASSERT_EQ(::write(fd, delivered.data(), delivered.size()), static_cast<ssize_t>(delivered.size()));
    fl.l_type = F_UNLCK;
    // Unlocks only after the whole message is written, so the rewrite cannot find half of it.
    ASSERT_EQ(fcntl(fd, F_SETLK, &fl), 0);
    close(fd);
    EXPECT_EQ(qztest::waitExit(child, 30000), 0);
    std::string plainU = kPlain;
    plainU.insert(kPlain.find("\n\n") + 1, "Status: U\n");
    EXPECT_EQ(qztest::readFile(path_), plainU + delivered);
}

}  // namespace
