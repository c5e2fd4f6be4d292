// The delivery log's outcome lines and the dump file's entries, written for
// the page in hand.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstring>
#include <ctime>
#include <string>

#include "pager_daemon.h"
#include "qztest.h"

namespace {

// Where dump_page writes its entries. The tests take the file away or write it anew before the
// call, so what they read back is the outcome of their own calls.
const char kDump[] = "/usr/QZ/log/zrpager.dumped";

// Stands in for taking a page off the queue: it fills the global current_page that the dump and
// log functions work from. Clearing the whole record first leaves tries and first_queued at zero
// whatever an earlier test set, and received lies 30 seconds back so that the log has an age to
// show.
void hold(const char* person, const char* direct, const char* pagerId, const char* carrier, const char* message) {
    memset(&current_page, 0, sizeof current_page);
    current_page.id = 12;
    current_page.priority = 4;
    current_page.received = static_cast<int32_t>(time(nullptr)) - 30;
    snprintf(current_page.person, sizeof current_page.person, "%s", person);
    snprintf(current_page.direct_number, sizeof current_page.direct_number, "%s", direct);
    snprintf(current_page.pager_id, sizeof current_page.pager_id, "%s", pagerId);
    snprintf(current_page.carrier, sizeof current_page.carrier, "%s", carrier);
    snprintf(current_page.message, sizeof current_page.message, "%s", message);
    strcpy(current_page.from, "ops");
    page_in_hand = true;
}

// The line must queue the page again the way it was addressed. A name, or a number equal to its
// own direct number, goes out bare. An address with @ gets -n only when pager_id is empty:
// 1234@Metro with pager_id 1234 has none. 1234x fits no form, so its line is a comment listing the
// fields.
TEST(DumpFile, ReQueueLinesByAddressing) {
    struct Case {
        const char* person;
        const char* direct;
        const char* pagerId;
        const char* carrier;
        const char* line;
    } cases[] = {
        {"ann", "4321", "", "Metro", "-p 4 ann hello\n"},
        {"5551212", "5551212", "", "", "-p 4 5551212 hello\n"},
        {"1234@Metro", "1234", "1234", "Metro", "-p 4 1234@Metro hello\n"},
        {"1234@Metro", "1234", "", "Metro", "-p 4 -n 1234@Metro hello\n"},
        {"1234x", "1234", "99", "", "# Unknown entry type to name 1234x, npager 1234, apager 99, carrier  from ops hello\n"},
    };
    mkdir("/usr/QZ/log", 0755);
    for (const Case& c : cases) {
        // Entries are appended, so without this the check for "# " at offset 0 would look at the
        // first case's entry each time.
        unlink(kDump);
        hold(c.person, c.direct, c.pagerId, c.carrier, "hello");
        dump_page("Retry time exceeded");
        const std::string text = qztest::readFile(kDump);
        EXPECT_EQ(0u, text.find("# ")) << text;
        // The header must end with the reason and the re-queue line must follow at once, so one
        // search checks both the text and the order.
        EXPECT_NE(std::string::npos, text.find(" - Retry time exceeded\n" + std::string(c.line))) << text;
    }
}

TEST(DumpFile, AppendsAndKeepsEarlierEntries) {
    mkdir("/usr/QZ/log", 0755);
    unlink(kDump);
    hold("5551212", "5551212", "", "", "one");
    dump_page("Cannot dial direct pager #");
    hold("5551212", "5551212", "", "", "two");
    dump_page("Cannot dial direct pager #");
    const std::string text = qztest::readFile(kDump);
    // The "# " right after the first entry is the second one's header, which shows that the
    // entries stand end to end.
    EXPECT_NE(std::string::npos, text.find("-p 4 5551212 one\n# ")) << text;
    EXPECT_NE(std::string::npos, text.find("-p 4 5551212 two\n")) << text;
}

// Without the log directory the page is not lost: its re-queue line goes
// into the delivery log after the error.
TEST(DumpFile, AnUnwritableDumpFileLeavesThePageInTheLog) {
    // The log directory replaced by a file: nothing can be made under it.
    rmdir("/usr/QZ/log");
    unlink("/usr/QZ/log");
    qztest::writeFile("/usr/QZ/log", "not a directory");
    hold("ann", "4321", "", "Metro", "hello");
    testing::internal::CaptureStdout();
    log_dumped();
    dump_page("Carrier doesn't exist");
    const std::string out = testing::internal::GetCapturedStdout();
    unlink("/usr/QZ/log");
    mkdir("/usr/QZ/log", 0755);
    EXPECT_NE(std::string::npos, out.find(" DUMPED to zrpager.dumped (ID 12 Pri 4 Secs ")) << out;
    EXPECT_NE(std::string::npos,
              out.find("Error: Cannot write to dump file \"/usr/QZ/log/zrpager.dumped\".\n-p 4 ann hello\n"))
        << out;
}

// On a full disk the dump file keeps no part of the entry (the disk took
// part of it: cut off again) and the page is on record in the log instead.
TEST(DumpFile, AFullDiskLeavesTheDumpFileWholeAndThePageInTheLog) {
    mkdir("/usr/QZ/log", 0755);
    // The assertion has to stop the test when the mount fails, or fillDisk would go on to fill the
    // disk that really holds the log directory.
    ASSERT_EQ(0, mount("qz-pagerlog", "/usr/QZ/log", "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755"))
        << strerror(errno);
    // An entry before, ending short of its page's end.
    const std::string before = "# earlier\n" + std::string(3980, 'p') + "\n";
    // The text is 10 + 3980 + 1 = 3991 bytes, which leaves 105 of a 4096-byte page. A full tmpfs
    // can still take that much of the next entry.
    qztest::writeFile(kDump, before, 0640);
    ASSERT_TRUE(qztest::fillDisk("/usr/QZ/log/filler"));
    // With 300 characters the message alone is longer than the 105 bytes left, so the write can
    // only succeed in part.
    hold("ann", "4321", "", "Metro", std::string(300, 'm').c_str());
    testing::internal::CaptureStdout();
    dump_page("Carrier doesn't exist");
    const std::string out = testing::internal::GetCapturedStdout();
    // Read before the unmount, since the file is gone with the tmpfs.
    const std::string text = qztest::readFile(kDump);
    umount2("/usr/QZ/log", MNT_DETACH);
    EXPECT_EQ(before, text);
    EXPECT_NE(std::string::npos, out.find("Error: Cannot write to dump file \"/usr/QZ/log/zrpager.dumped\".\n-p 4 ann " +
                                          std::string(300, 'm') + "\n"))
        << out;
}

TEST(DeliveryLog, SecsAndTriesOfTheOutcome) {
    hold("5551212", "5551212", "", "", "1");
    testing::internal::CaptureStdout();
    log_succeeded();
    // The log counts the try just made on top of those stored: 0 is shown as 1, and 2 as 3.
    current_page.tries = 2;
    // Once first_queued is set, the seconds run from it and not from received: about 600, not 30.
    // The patterns "Secs 3" and "Secs 60" leave the last digit open, so a run a few seconds slow
    // still matches.
    current_page.first_queued = static_cast<int32_t>(time(nullptr)) - 600;
    log_failed();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find(" SUCCEEDED (ID 12 Pri 4 Secs 3")) << out;
    EXPECT_NE(std::string::npos, out.find("Tries 1) [ops] 5551212: 1\n")) << out;
    EXPECT_NE(std::string::npos, out.find(" FAILED (ID 12 Pri 4 Secs 60")) << out;
    EXPECT_NE(std::string::npos, out.find("Tries 3) [ops] 5551212: 1\n")) << out;
}

}  // namespace
