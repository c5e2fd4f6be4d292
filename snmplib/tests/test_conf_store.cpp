// Storage of the configuration database: file modes, locks between writers,
// replacement of whole databases under readers, lists and their special
// entries, keys, and the open flags.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "conf_fixture.h"
#include "qzdbm.h"
#include "qzsnmp_conf.h"
#include "qztest.h"

namespace {

const char kDir[] = "/usr/QZ/conf/qzsnmp.conf_db";
// The file-mode test gives this id to the group "qz" and then expects it on the directory and on
// the files in it.
const gid_t kQzGid = 4242;

using qzsnmptest::entry;

// Returns the library's code and frees the entry on success and failure alike. Callers read
// QZsnmpErrno after this returns, so the free must leave the error code as the create set it.
int create(const char* name, const char* community = nullptr) {
    QZsnmpConfEntry* e = entry(name, community);
    int rc = QZsnmpConfCreateEntry(e);
    QZsnmpConfFreeEntry(e);
    return rc;
}

int listLength(QZsnmpConfWcList* l) {
    int n = 0;
    for (; l; l = l->next) ++n;
    return n;
}

// Gives the names in list order, each followed by a space: an empty list is "", and two entries
// read "10.2.*.* 10.1.*.* ". Tests compare the whole string, so it checks order as well as
// content.
std::string wcNames() {
    QZsnmpConfWcList* l = QZsnmpConfReadWcList();
    std::string s;
    for (QZsnmpConfWcList* p = l; p; p = p->next) s += std::string(p->confEntry->name) + " ";
    QZsnmpConfFreeWcList(l);
    return s;
}

// Argument 0 starts the scan at the first entry and 1 goes on from there until null. Each entry
// returned belongs to the caller and is freed before the next is read.
int nodeCount() {
    int n = 0;
    for (QZsnmpConfEntry* e = QZsnmpConfReadNextEntry(0); e; e = QZsnmpConfReadNextEntry(1)) {
        ++n;
        QZsnmpConfFreeEntry(e);
    }
    return n;
}

// Walks the cached destinations the way nodeCount() walks the entries. Tests use it to see whether
// a change of the wildcards has emptied the cache.
int cacheCount() {
    int n = 0;
    for (QZsnmpConfDest* d = QZsnmpConfReadNextDest(0); d; d = QZsnmpConfReadNextDest(1)) {
        ++n;
        QZsnmpConfFreeDest(d);
    }
    return n;
}

// The overlays come before the open, so that names resolve from the test's hosts file alone. A
// failed assertion in SetUp skips the test body, but TearDown still runs and closes.
class SnmpConfStore : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qztest::overlayFile("/etc/nsswitch.conf", "passwd: files\ngroup: files\nhosts: files\n"));
        ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n10.1.2.3 alpha\n"));
        ASSERT_EQ(0, QZsnmpConfOpen(QZSNMP_CONF_WRITE | QZSNMP_CONF_CREATE)) << QZsnmpErrno;
    }
    void TearDown() override { QZsnmpConfClose(); }
};

// Communities are secrets of the station: whatever umask a tool runs with,
// the files are the group's only, and the umask is not touched.
TEST(SnmpConfFiles, DatabaseFilesAreTheGroupsOnlyWhateverTheUmask) {
    ASSERT_TRUE(qztest::overlayGroup("qz", kQzGid));
    // Mask 0 would let through rights for everybody and 077 would strip the group's, so modes that
    // are right under both cannot come from the umask.
    for (mode_t mask : {mode_t(0), mode_t(077)}) {
        SCOPED_TRACE(mask);
        // The open must create the directory under the current mask; without the removal the
        // second round would only look at what the first had made.
        qztest::runProgram({"/bin/rm", "-rf", kDir});
        umask(mask);
        ASSERT_EQ(0, QZsnmpConfOpen(QZSNMP_CONF_WRITE | QZSNMP_CONF_CREATE));
        // umask() can only be read by setting it. Setting the value already expected returns the
        // old one and changes nothing.
        EXPECT_EQ(mask, umask(mask));
        struct stat st;
        ASSERT_EQ(0, stat(kDir, &st));
        // The leading 2 is the set-group-ID bit, which on Linux makes new files in the directory
        // take its group instead of the creating process's.
        EXPECT_EQ(02770u, st.st_mode & 07777);
        EXPECT_EQ(kQzGid, st.st_gid);
        // A replaced database is as private as the one it replaces.
        QZsnmpConfEntry* e = entry("10.1.*.*", "wc");
        ASSERT_EQ(0, QZsnmpConfCreateEntry(e));
        QZsnmpConfFreeEntry(e);
        ASSERT_EQ(0, QZsnmpConfDeleteNodedb());
        for (const char* f : {"nodedb", "wilddb", "coldb", "cachedb"}) {
            for (const char* ext : {".dir", ".pag"}) {
                std::string p = std::string(kDir) + "/" + f + ext;
                ASSERT_EQ(0, stat(p.c_str(), &st)) << p;
                EXPECT_EQ(0660u, st.st_mode & 07777) << p;
                EXPECT_EQ(kQzGid, st.st_gid) << p;
            }
        }
        QZsnmpConfClose();
    }
}

TEST_F(SnmpConfStore, EntriesCreateOnceStoreAgainAndDeleteQuietly) {
    ASSERT_EQ(0, create("10.1.2.3", "a"));
    EXPECT_EQ(-1, create("10.1.2.3", "b"));
    EXPECT_EQ(QZSNMPERR_ENTRY_REPLACE, QZsnmpErrno);
    // Every written form of an address is one key.
    EXPECT_EQ(-1, create("10.1.515", "c"));
    EXPECT_EQ(QZSNMPERR_ENTRY_REPLACE, QZsnmpErrno);

    ASSERT_EQ(0, create("10.1.*.*", "w1"));
    ASSERT_EQ(0, create("10.2.*.*", "w2"));
    EXPECT_EQ(-1, create("10.1.*.*", "again"));
    QZsnmpConfEntry* e = entry("10.1.*.*", "w1b");
    // Create refuses a wildcard already in the list; store replaces it and moves it to the end, so
    // 10.1.*.* now follows 10.2.*.*. The position matters because earlier wildcards win when a
    // destination is resolved.
    ASSERT_EQ(0, QZsnmpConfStoreEntry(e));
    QZsnmpConfFreeEntry(e);
    EXPECT_EQ("10.2.*.* 10.1.*.* ", wcNames());

    // Deleting a target that has no entry counts as success.
    EXPECT_EQ(0, QZsnmpConfDeleteEntry("nowhere.example"));
    EXPECT_EQ(0, QZsnmpConfDeleteEntry("10.2.*.*"));
    EXPECT_EQ("10.1.*.* ", wcNames());
    // In a three-part address the last number fills two bytes: 515 is 2 * 256 + 3, so this deletes
    // the node stored as 10.1.2.3.
    EXPECT_EQ(0, QZsnmpConfDeleteEntry("10.1.515"));
    QZsnmpConfEntry* gone = QZsnmpConfReadEntry("10.1.2.3");
    EXPECT_EQ(nullptr, gone);
    QZsnmpConfFreeEntry(gone);
}

TEST_F(SnmpConfStore, TargetsAreKeyedCanonicallyAndOverlongKeysRefused) {
    char key[QZSNMP_KEY_SIZE];
    uint32_t addr = 0;
    // In a two-part address the last number fills three bytes, so 10.1 becomes 10.0.0.1. The key
    // is the rewritten address and not the text as typed.
    ASSERT_EQ(0, _QZsnmpConfGetKey("10.1", key, &addr, 1));
    EXPECT_STREQ("10.0.0.1", key);
    // With a last argument of 1 the name is not looked up: alpha is in the hosts file, yet the
    // address comes back as all ones. With 0, below, it is resolved.
    ASSERT_EQ(0, _QZsnmpConfGetKey("alpha", key, &addr, 1));
    EXPECT_STREQ("alpha", key);
    EXPECT_EQ(0xFFFFFFFFu, addr);
    ASSERT_EQ(0, _QZsnmpConfGetKey("alpha", key, &addr, 0));
    EXPECT_EQ(inet_addr("10.1.2.3"), addr);
    // A failed lookup is no error here. The call returns 0 with the name as key, and only the
    // all-ones address tells the caller that nothing was found.
    ASSERT_EQ(0, _QZsnmpConfGetKey("unknown.invalid", key, &addr, 0));
    EXPECT_STREQ("unknown.invalid", key);
    EXPECT_EQ(0xFFFFFFFFu, addr);

    // Cut to 255 characters the name would become another target's key.
    std::string longName(300, 'n');
    EXPECT_EQ(-1, _QZsnmpConfGetKey(longName.c_str(), key, &addr, 1));
    EXPECT_EQ(-1, create(longName.c_str(), "x"));
    EXPECT_EQ(QZSNMPERR_BAD_TARGET, QZsnmpErrno);
    EXPECT_EQ(nullptr, QZsnmpConfResolveDest(longName.c_str(), 0));
    // Neither the refused create nor the refused resolve left an entry behind under a shortened
    // key.
    EXPECT_EQ(0, nodeCount());
}

TEST_F(SnmpConfStore, ListRewriteKeepsDefaultAndControlAndEmptiesTheCache) {
    QZsnmpConfEntry* def = entry("*.*.*.*", "dflt");
    ASSERT_EQ(0, QZsnmpConfStoreDefault(def));
    QZsnmpConfFreeEntry(def);
    // Caching has to be on (cacheFlags 2), or the resolve below would put nothing in the cache and
    // its emptying could not be seen.
    QZsnmpConfCntl c{600, 2, 1};
    ASSERT_EQ(0, QZsnmpConfStoreCntl(&c));
    ASSERT_EQ(0, create("10.1.*.*", "w1"));
    ASSERT_EQ(0, create("10.3.*.*", "w3"));
    QZsnmpConfDest* d = QZsnmpConfResolveDest("10.1.2.3", 0);
    ASSERT_NE(nullptr, d);
    QZsnmpConfFreeDest(d);
    ASSERT_EQ(1, cacheCount());

    // A list with one bad entry changes nothing.
    QZsnmpConfWcList* bad = QZsnmpConfAllocWcList(entry("10.9.*.*", "ok"));
    bad->next = QZsnmpConfAllocWcList(entry("*.*.*.*", "not a wildcard"));
    // The good entry stands before the bad one, so a store that wrote as it went would leave
    // 10.9.*.* behind. The list stays the caller's after the failure and is freed here.
    EXPECT_EQ(-1, QZsnmpConfStoreWcList(bad));
    EXPECT_EQ(QZSNMPERR_BAD_TARGET, QZsnmpErrno);
    QZsnmpConfFreeWcList(bad);
    EXPECT_EQ("10.1.*.* 10.3.*.* ", wcNames());
    EXPECT_EQ(1, cacheCount());

    // Null is a valid, empty list. The cache goes with the old wildcards because its destinations
    // were worked out from them, while the default and the control record have to survive the
    // rewrite.
    ASSERT_EQ(0, QZsnmpConfStoreWcList(nullptr));
    EXPECT_EQ("", wcNames());
    EXPECT_EQ(0, cacheCount());
    QZsnmpConfEntry* back = QZsnmpConfReadDefault();
    ASSERT_NE(nullptr, back);
    EXPECT_STREQ("dflt", back->community);
    QZsnmpConfFreeEntry(back);
    QZsnmpConfCntl* cb = QZsnmpConfReadCntl();
    ASSERT_NE(nullptr, cb);
    EXPECT_EQ(600, cb->ipAddrAge);
    EXPECT_EQ(1, cb->compatFlags);
    free(cb);
}

TEST_F(SnmpConfStore, ControlRecordIsCheckedInOrder) {
    // Age and cache flags are both bad at first and the age is reported; once it is mended, the
    // cache flags are. The compatibility flags turn bad only in the last step.
    QZsnmpConfCntl bad{-1, 3, 0};
    EXPECT_EQ(-1, QZsnmpConfStoreCntl(&bad));
    EXPECT_EQ(QZSNMPERR_BAD_ADDR_AGE, QZsnmpErrno);
    bad.ipAddrAge = 5;
    EXPECT_EQ(-1, QZsnmpConfStoreCntl(&bad));
    EXPECT_EQ(QZSNMPERR_BAD_CACHING, QZsnmpErrno);
    bad.cacheFlags = 0;
    bad.compatFlags = 7;
    EXPECT_EQ(-1, QZsnmpConfStoreCntl(&bad));
    EXPECT_EQ(QZSNMPERR_BAD_COMPAT, QZsnmpErrno);
    // All three stores were refused, so there is no record to read. The call then gives built-in
    // values rather than null.
    QZsnmpConfCntl* c = QZsnmpConfReadCntl();
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(43200, c->ipAddrAge);
    free(c);
}

// Two processes adding at once: each add reads the list and stores at its
// end, so without the lock both would take the same position.
TEST_F(SnmpConfStore, ConcurrentWritersLoseNoEntry) {
    // Closed before the fork so that each child opens the database for itself and shares no open
    // handle with the parent or its sibling.
    QZsnmpConfClose();
    const int kPerWriter = 25;
    pid_t kids[2];
    for (int w = 0; w < 2; ++w) {
        kids[w] = fork();
        ASSERT_GE(kids[w], 0);
        if (kids[w] == 0) {
            // A gtest failure in a child would not reach the parent's result, so the child counts
            // failures and reports them through its exit status.
            int failures = QZsnmpConfOpen(QZSNMP_CONF_WRITE) < 0 ? 1 : 0;
            for (int i = 0; i < kPerWriter; ++i) {
                // The writers use separate ranges, 10.1 and 10.2, so no create can meet the
                // other's key. A failure or a missing entry can then only come from the two
                // running at once.
                std::string wc = "10." + std::to_string(w + 1) + "." + std::to_string(i) + ".*";
                std::string node = "10." + std::to_string(w + 1) + "." + std::to_string(i) + ".7";
                if (create(wc.c_str(), "w") < 0) ++failures;
                if (create(node.c_str(), "n") < 0) ++failures;
            }
            QZsnmpConfClose();
            // _exit() skips the exit handlers and the stdio buffers copied from the parent, which
            // would otherwise be run or written a second time.
            _exit(failures ? 1 : 0);
        }
    }
    for (pid_t k : kids) {
        // If waitpid() fails, status stays -1, which WIFEXITED does not take for a normal exit, so
        // the check below fails as it should.
        int status = -1;
        waitpid(k, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ASSERT_EQ(0, QZsnmpConfOpen(QZSNMP_CONF_READ));
    QZsnmpConfWcList* l = QZsnmpConfReadWcList();
    EXPECT_EQ(2 * kPerWriter, listLength(l));
    QZsnmpConfFreeWcList(l);
    EXPECT_EQ(2 * kPerWriter, nodeCount());
}

// A reader that keeps the database open sees what another process replaced,
// and emptying a database replaces its file rather than cutting it short
// under the reader.
TEST_F(SnmpConfStore, LongLivedReadersSeeReplacedDatabases) {
    ASSERT_EQ(0, create("10.1.*.*", "old"));
    ASSERT_EQ(0, create("10.7.7.7", "node"));
    QZsnmpConfClose();

    qzsnmptest::ConfReader reader([] { return wcNames() + "| " + std::to_string(nodeCount()) + "\n"; });
    ASSERT_TRUE(reader.started());
    auto query = [&] { return reader.ask(); };
    EXPECT_EQ("10.1.*.* | 1\n", query());

    ASSERT_EQ(0, QZsnmpConfOpen(QZSNMP_CONF_WRITE));
    struct stat before, after;
    ASSERT_EQ(0, stat((std::string(kDir) + "/nodedb.pag").c_str(), &before));
    QZsnmpConfWcList* l = QZsnmpConfAllocWcList(entry("10.4.*.*", "new"));
    l->next = QZsnmpConfAllocWcList(entry("10.5.*.*", "new"));
    ASSERT_EQ(0, QZsnmpConfStoreWcList(l));
    QZsnmpConfFreeWcList(l);
    ASSERT_EQ(0, QZsnmpConfDeleteNodedb());
    ASSERT_EQ(0, stat((std::string(kDir) + "/nodedb.pag").c_str(), &after));
    // A different inode means a new file took the name. The old one stays whole for a process that
    // still has it open.
    EXPECT_NE(before.st_ino, after.st_ino);
    // The same reader process answers at once, without eventually(), so reading the lists must
    // notice a replaced file on the next call.
    EXPECT_EQ("10.4.*.* 10.5.*.* | 0\n", query());
}

// The result is 1 when the request needs a right the current opening lacks, 0 when both have the
// same rights, and -1 when the current opening has them all and more.
TEST(SnmpConfOpenFlags, ComparedAsSetsOfRights) {
    struct {
        int requested, current, want;
    } cases[] = {
        {0, 0, 0},   {0, 1, -1},  {1, 0, 1},  {4, 0, 0},  {1, 5, 0},
        {2, 1, 1},   {1, 2, -1},  {2, 9, 1},  {8, 1, -1}, {0, 8, 1},
        {6, 1, 1},   {9, 8, 1},   {9, 1, -1},
    };
    // Bit 4 adds no right: 4 against 0 and 1 against 5 both give 0. Bit 8 takes one away, so 0
    // against 8 is 1 while 9 against 1 is -1, though 9 is the larger number.
    for (auto& c : cases)
        EXPECT_EQ(c.want, _compareOpenFlags(c.requested, c.current)) << c.requested << " vs " << c.current;
}

TEST_F(SnmpConfStore, OpeningToEmptyAfterAToleratingWriterReallyEmpties) {
    QZsnmpConfClose();
    ASSERT_EQ(0, QZsnmpConfOpen(QZSNMP_CONF_WRITE | QZSNMP_CONF_NOCOL));
    ASSERT_EQ(0, create("10.7.7.7", "node"));
    ASSERT_EQ(0, create("10.1.*.*", "wc"));
    QZsnmpConfCntl c{99, 2, 2};
    ASSERT_EQ(0, QZsnmpConfStoreCntl(&c));
    QZsnmpConfEntry* def = entry("*.*.*.*", "dflt");
    ASSERT_EQ(0, QZsnmpConfStoreDefault(def));
    QZsnmpConfFreeEntry(def);
    // Keeping a read-only request costs nothing.
    QZsnmpDB* open = _QZsnmpConfCurrentDb();
    // The open writer already covers this request, so the call succeeds and keeps the same handle,
    // as the pointer comparison shows.
    ASSERT_EQ(0, QZsnmpConfOpen(QZSNMP_CONF_READ | QZSNMP_CONF_NOCOL));
    EXPECT_EQ(open, _QZsnmpConfCurrentDb());

    // This request must not be taken as covered by the writer already open: the call would return
    // 0 with all the entries still in place.
    ASSERT_EQ(0, QZsnmpConfOpen(QZSNMP_CONF_TRUNCATE));
    EXPECT_EQ(0, nodeCount());
    EXPECT_EQ("", wcNames());
    // Without a stored default this returns the built-in one, not null, so the community tells
    // them apart. Storing an empty list, by contrast, keeps the stored default.
    QZsnmpConfEntry* d = QZsnmpConfReadDefault();
    ASSERT_NE(nullptr, d);
    EXPECT_STREQ("tavern", d->community);  // the stored default went
    QZsnmpConfFreeEntry(d);
    QZsnmpConfCntl* cb = QZsnmpConfReadCntl();
    ASSERT_NE(nullptr, cb);
    EXPECT_EQ(99, cb->ipAddrAge);  // the control record stayed
    free(cb);
}

}  // namespace
