// The viewer's reading of audit files without a display: slices that add up
// to the whole file, New Updates that shows only what was appended, a record
// still being written left for the next reading, and the refusals of files
// that are not audit logs or come through a link. Then where the text goes
// besides the screen: the saved copy (never through a link, never over
// another account's file) and the print command (never through a shell).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "AuditFeed.h"
#include "AuditOutput.h"
#include "qztest.h"

namespace {

using zrsadmin::AuditFeed;

// One record as the security library writes it, the length blank-padded.
std::string record(const std::string& type, const std::string& who, const std::vector<std::string>& fields) {
    // A length in three digits, then the text: "nina" becomes "004nina".
    auto field3 = [](const std::string& s) {
        char b[8];
        std::snprintf(b, sizeof b, "%03zu", s.size());
        return b + s;
    };
    std::string body = "";
    char count[8];
    std::snprintf(count, sizeof count, "%03zu", fields.size() + 1);
    // The count is one more than the number of free fields, and the date, the account and root@st1
    // stand before those fields in every record.
    body += count + type + field3("Tue Dec 29 10:00:00 2026") + field3(who) + field3("root@st1");
    for (const std::string& f : fields) {
        char b[8];
        // The free fields carry four digits where the fixed ones carry three: "half" becomes
        // "0004half".
        std::snprintf(b, sizeof b, "%04zu", f.size());
        body += b + f;
    }
    body += "\n";
    char head[8];
    // The length covers the whole record, its own five characters and the line end included. The
    // LO record of nina with "half" has a body of 59 characters, so its head is "   64".
    std::snprintf(head, sizeof head, "%5zu", body.size() + 5);
    return head + body;
}

// Reads on from wherever the last open put the feed until slice returns false, gathering the text
// of all calls in one string. The call that returns false is not counted in slices.
std::string readAll(AuditFeed& feed, const AuditCriteria& c, size_t per, int* slices = nullptr) {
    std::string out;
    int n = 0;
    while (feed.slice(c, per, out)) ++n;
    if (slices) *slices = n;
    return out;
}

const char* kLog = "/tmp/feed.audit";

TEST(AuditFeed, SlicesAddUpToTheWholeFileAndNewUpdatesShowOnlyWhatWasAppended) {
    std::string file;
    for (int i = 0; i < 25; ++i) file += record(i % 2 ? "LI" : "CH", "admin", {"change " + std::to_string(i)});
    qztest::writeFile(kLog, file, 0600);
    AuditCriteria all;
    AuditFeed feed;
    ASSERT_EQ(feed.open(kLog, false), AuditFeed::Opened);
    int slices = 0;
    const std::string text = readAll(feed, all, 4, &slices);
    EXPECT_EQ(feed.shown(), 25u);
    // Six slices of 4 hold 24 of the 25 records. Whether the call that reads the last one still
    // returns true is left open, hence "at least".
    EXPECT_GE(slices, 6);
    // Two blanks follow each field in the text, so the search matches a whole field and not the
    // beginning of a longer one.
    EXPECT_NE(text.find("change 0  "), std::string::npos);
    EXPECT_NE(text.find("change 24  "), std::string::npos);
    EXPECT_EQ(feed.offset(), static_cast<off_t>(file.size()));

    // Nothing appended: no new updates, twice.
    EXPECT_EQ(feed.open(kLog, true), AuditFeed::NoNewUpdates);
    // The second try shows that an answer of NoNewUpdates leaves the remembered position as it
    // was.
    EXPECT_EQ(feed.open(kLog, true), AuditFeed::NoNewUpdates);
    // One record whole and the next still being written.
    const std::string next = record("LI", "nina", {"one more"}), partial = record("LO", "nina", {"half"});
    // The first 20 characters of the partial record hold its head, which promises 64, and end
    // inside the date.
    qztest::writeFile(kLog, file + next + partial.substr(0, 20), 0600);
    ASSERT_EQ(feed.open(kLog, true), AuditFeed::Opened);
    const std::string update = readAll(feed, all, 4);
    // The count starts again with each open: 1 here, not 26.
    EXPECT_EQ(feed.shown(), 1u);
    EXPECT_EQ(update, "LI  Tue Dec 29 10:00:00 2026  nina  root@st1  one more  \n");
    // Once it is whole, the next New Updates shows it alone.
    qztest::writeFile(kLog, file + next + partial, 0600);
    ASSERT_EQ(feed.open(kLog, true), AuditFeed::Opened);
    // The reading before must have stopped at the start of the partial record; a position after
    // its 20 characters would lose it.
    EXPECT_EQ(readAll(feed, all, 4), "LO  Tue Dec 29 10:00:00 2026  nina  root@st1  half  \n");
    // Refresh reads from the start again.
    ASSERT_EQ(feed.open(kLog, false), AuditFeed::Opened);
    readAll(feed, all, 100);
    EXPECT_EQ(feed.shown(), 27u);
}

TEST(AuditFeed, ADamagedRecordEndsTheReadingWithTheRecordsBeforeItKept) {
    const std::string good = record("CH", "admin", {"first"});
    std::string lying = record("CH", "admin", {"second"});
    lying.replace(lying.size() - 12, 4, "0999");   // a field longer than its record
    // The replacement kept the record's size, so the length at its head still leads to the third
    // record. That one is whole, and its absence from the text shows that reading does not resume
    // after the damage.
    qztest::writeFile(kLog, good + lying + record("CH", "admin", {"third"}), 0600);
    AuditFeed feed;
    ASSERT_EQ(feed.open(kLog, false), AuditFeed::Opened);
    const std::string text = readAll(feed, {}, 1);
    EXPECT_EQ(feed.shown(), 1u);
    EXPECT_NE(text.find("first"), std::string::npos);
    EXPECT_EQ(text.find("third"), std::string::npos);
    EXPECT_FALSE(feed.reading());
}

TEST(AuditFeed, FilesThatAreNotAuditLogsAreRefused) {
    qztest::writeFile("/tmp/real.audit", record("CH", "admin", {"x"}), 0600);
    unlink("/tmp/link.audit");
    ASSERT_EQ(symlink("/tmp/real.audit", "/tmp/link.audit"), 0);
    // An empty content means that nothing is written: one such path does not exist, the other is
    // the link, whose target is a proper log, so that only the link can be the reason for the
    // refusal. The record of type SO is well formed and refused for standing first; the criteria
    // test has one at the end of a file that opens.
    struct Case {
        const char* what;
        std::string path, content;
        AuditFeed::Open expected;
    } cases[] = {
        {"prose", "/tmp/prose.audit", "This is not an audit log at all.\n", AuditFeed::NotAudit},
        {"five zeros", "/tmp/zeros.audit", "00000" + record("CH", "a", {}).substr(5), AuditFeed::NotAudit},
        {"a first record of type SO", "/tmp/so.audit", record("SO", "a", {}), AuditFeed::NotAudit},
        {"missing", "/tmp/none.audit", "", AuditFeed::CannotOpen},
        {"through a link", "/tmp/link.audit", "", AuditFeed::CannotOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.content.empty()) qztest::writeFile(c.path, c.content, 0600);
        AuditFeed feed;
        EXPECT_EQ(feed.open(c.path, false), c.expected);
        EXPECT_FALSE(feed.reading());
    }
    EXPECT_EQ(zrsadmin::feedWarning(AuditFeed::NotAudit, "/tmp/x"), "/tmp/x is not an audit log!");
    EXPECT_EQ(zrsadmin::feedWarning(AuditFeed::CannotOpen, "/tmp/x"), "Unable to open /tmp/x!");
}

TEST(AuditFeed, CriteriaPickTheRecordsAndSavedBytesReopenAsTheSameRecords) {
    const std::string file = record("LI", "nina", {"in"}) + record("CH", "admin", {"Setting A", "Setting B"}) +
                             record("FA", "nina", {"zrsec_admin"}) + record("SO", "nina", {"out"});
    qztest::writeFile(kLog, file, 0600);
    AuditCriteria login;
    login.on = true;
    login.mask = 1;
    AuditFeed feed;
    ASSERT_EQ(feed.open(kLog, false), AuditFeed::Opened);
    readAll(feed, login, 2);
    EXPECT_EQ(feed.shown(), 2u);
    // Nothing at all with no category.
    AuditCriteria none;
    // With "on" set, the mask left at its default picks no record, while criteria with "on" unset,
    // as in the other readings, let all of them through.
    none.on = true;
    ASSERT_EQ(feed.open(kLog, false), AuditFeed::Opened);
    EXPECT_EQ(readAll(feed, none, 2), "");
    EXPECT_EQ(feed.shown(), 0u);
    // The saved bytes, zero-padded, read as the same text.
    ASSERT_EQ(feed.open(kLog, false), AuditFeed::Opened);
    std::string bytes;
    while (feed.sliceBytes({}, 3, bytes)) {
    }
    // The source's first head is "   62", blank-padded; the saved one begins with zeros. The two
    // files therefore differ in their bytes, and the comparison below is of their text.
    EXPECT_EQ(bytes.substr(0, 2), "00");
    qztest::writeFile("/tmp/copy.audit", bytes, 0600);
    AuditFeed copy;
    ASSERT_EQ(copy.open("/tmp/copy.audit", false), AuditFeed::Opened);
    // sliceBytes has read this feed to its end, so it is opened from the start again before the
    // comparison.
    ASSERT_EQ(feed.open(kLog, false), AuditFeed::Opened);
    EXPECT_EQ(readAll(copy, {}, 10), readAll(feed, {}, 10));
}

TEST(AuditCopy, ANewFileIsPrivateAndNoLinkOrStrangersFileIsReplaced) {
    unlink("/tmp/copy-new");
    unlink("/tmp/copy-link");
    qztest::writeFile("/tmp/copy-target", "keep\n", 0644);
    ASSERT_EQ(symlink("/tmp/copy-target", "/tmp/copy-link"), 0);
    qztest::writeFile("/tmp/copy-others", "theirs\n", 0644);
    // Giving a file away takes root's rights, and with those the mode 0644 would not stop a write:
    // the refusal has to come from looking at the owner.
    ASSERT_EQ(chown("/tmp/copy-others", 4321, 4321), 0);
    qztest::writeFile("/tmp/copy-mine", "old text\n", 0644);
    unlink("/tmp/copy-fifo");
    // Nobody reads from this fifo, so a plain blocking open for writing would hang the test here.
    ASSERT_EQ(mkfifo("/tmp/copy-fifo", 0600), 0);
    struct Case {
        const char* what;
        const char* path;
        bool opens;
    } cases[] = {{"a new file", "/tmp/copy-new", true},
                 {"a link", "/tmp/copy-link", false},
                 {"another account's file", "/tmp/copy-others", false},
                 {"a fifo", "/tmp/copy-fifo", false},
                 {"the account's own file", "/tmp/copy-mine", true},
                 {"no name", "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int fd = zrsadmin::openAuditCopy(c.path);
        EXPECT_EQ(fd >= 0, c.opens);
        if (fd >= 0) {
            ASSERT_EQ(write(fd, "new\n", 4), 4);
            close(fd);
            // The account's own file held "old text"; without truncation the four new bytes would
            // leave "text" on a second line.
            EXPECT_EQ(qztest::readFile(c.path), "new\n");
        }
    }
    struct stat st;
    ASSERT_EQ(stat("/tmp/copy-new", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // A refused open could still have emptied the file on its way, which the missing descriptor
    // alone would not show.
    EXPECT_EQ(qztest::readFile("/tmp/copy-target"), "keep\n");
    EXPECT_EQ(qztest::readFile("/tmp/copy-others"), "theirs\n");
}

TEST(PrintCommand, RunsItsWordsWithoutAShellWithTheTextOnItsInput) {
    unlink("/tmp/printed");
    unlink("/tmp/p2");
    std::string why;
    // tee copies its input to the named file, which shows both that the text arrived and that the
    // two blanks made no empty word.
    EXPECT_TRUE(zrsadmin::runPrintCommand("/usr/bin/tee  /tmp/printed", "the text\n", &why)) << why;
    EXPECT_EQ(qztest::readFile("/tmp/printed"), "the text\n");
    // Split at blanks, the first line names a program "cat;touch", which does not exist; a shell
    // would have run touch and left /tmp/p2 behind.
    struct Case {
        const char* what;
        const char* line;
    } refused[] = {{"a shell's list", "cat;touch /tmp/p2"},
                   {"a missing program", "/nonexistent/lpr -P x"},
                   {"blanks alone", "   "}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(zrsadmin::runPrintCommand(c.line, "text\n"));
    }
    struct stat st;
    EXPECT_NE(lstat("/tmp/p2", &st), 0);
    EXPECT_EQ(zrsadmin::commandWords(" lpr  -P\tq1 "), (std::vector<std::string>{"lpr", "-P", "q1"}));
    // The title stands between blank lines above the text. Without a title the text goes as it is,
    // and an empty text stays empty even with one.
    EXPECT_EQ(zrsadmin::printedText("Report", "a\n"), "\nReport\n\na\n");
    EXPECT_EQ(zrsadmin::printedText("", "a\n"), "a\n");
    EXPECT_EQ(zrsadmin::printedText("Report", ""), "");
}

}  // namespace
