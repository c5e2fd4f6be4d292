// The client's audit request and the audit bookkeeping file.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "qzhost.h"
#include "qztest.h"
#include "secclient.h"
#include "secpeer.h"
#include "zrstransport.h"

namespace {

using namespace secpeer;

// Tests the client's side of auditing in two halves. The first sends records through zrs_Audit to
// a scripted peer, which writes the unsealed bytes to kCapturedRequest for comparison with a
// request built here field by field, and checks the identity that such a request carries. The
// second saves and reads the bookkeeping file through ZRSContext objects and compares it with the
// bytes that bookkeeping() builds. The peer and the inClient bodies run in other processes, so
// their results come back through files, the peer's log and exit statuses.
const char kCapturedRequest[] = "/tmp/audit.request";
const unsigned kQzGid = 4242;

std::string hostName() {
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    return host;
}

// The station's official name, or its own name when the hosts database
// does not know it (as a login records it).
std::string officialHost() {
    const char* official = qzgethost(hostName().c_str());
    return official && *official ? official : hostName();
}

// The audit request as it should be, with the time stamp it carries.
std::string expectedRequest(int category, const std::string& stamp, const std::string& identity,
                            const std::vector<std::string>& texts) {
    // The body starts with the NUL that ends the length field, which is put in front last. The
    // offsets are then: length at 0, category at 6, stamp at 9 to 32, its NUL at 33, identity from
    // 34.
    std::string body(1, '\0');
    char field[16];
    snprintf(field, sizeof field, "%2d", category);
    // Taking one byte more than the digits brings in the NUL that snprintf wrote; the count and
    // the text lengths below do the same.
    body += std::string(field, 3);
    body += stamp + std::string(1, '\0');
    body += identity + std::string(1, '\0');
    snprintf(field, sizeof field, "%3i", static_cast<int>(texts.size()));
    body += std::string(field, 4);
    for (const std::string& t : texts) {
        snprintf(field, sizeof field, "%4d", static_cast<int>(t.size()));
        // A text ab becomes three blanks, 2, NUL, a, b, NUL: 5 + 2 + 1 = 8 bytes.
        body += std::string(field, 5) + t + std::string(1, '\0');
    }
    // The length counts its own five digits too, hence the 5 added to the body.
    snprintf(field, sizeof field, "%5d", static_cast<int>(body.size() + 5));
    return std::string(field, 5) + body;
}

// ---- the audit request ---------------------------------------------------------------------------

class AuditRequest : public PeerTest {
protected:
    void SetUp() override {
        installAliceAndDaemon();
        Script s;
        // This runs in the peer's process, so the request reaches the test through a file and not
        // through a captured variable.
        s.answer = [](const Request& r, std::string* reply, int*) {
            if (r.type == ZRS_MSG_SEC_XAUDIT) qztest::writeFile(kCapturedRequest, r.text);
            *reply = std::string("0", 2);
            return true;
        };
        // An ASSERT that fails in startPeer returns from startPeer alone; the wrapper makes the
        // failure stop SetUp as well.
        ASSERT_NO_FATAL_FAILURE(startPeer(s));
        // Static, because sec_loginfo keeps pointing at it after SetUp has returned.
        static ZRSLogInfo record;
        record = loginRecord("alice", "", "root", "station1");
        sec_loginfo = &record;
        ASSERT_EQ(zrs_isSecOn(), ZRS_SEC_ON);
        ASSERT_EQ(zrs_initSecContext(), 0);
    }
    // The requests the peer saw after the context and the announcement.
    std::vector<std::string> auditsSeen() {
        // The log is complete once the peer has ended, so it is read after that. A test can send
        // no further request after this call.
        stopPeer();
        std::vector<std::string> log = peerLog();
        return log.size() > 2 ? std::vector<std::string>(log.begin() + 2, log.end())
                              : std::vector<std::string>();
    }
};

TEST_F(AuditRequest, CarriesTheRecordTextEncrypted) {
    sec_context->init_audit_mask(AUDIT_CONFIG);
    // Four entries are passed and three are expected below: the null one is left out of the count
    // and the request, while the empty one is kept with length 0.
    const char* texts[] = {"Security configuration has been updated.", nullptr, "AUDITLOG_SIZE = 30", ""};
    ASSERT_EQ(zrs_Audit(ZRS_AUDIT_CONFIG, 4, texts), 0);

    const std::vector<std::string> seen = auditsSeen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].rfind("2314 conf=1 ", 0), 0u) << seen[0];
    const std::string request = qztest::readFile(kCapturedRequest);
    ASSERT_GT(request.size(), 34u);
    const std::string stamp = request.substr(9, 24);
    // The time stamp is the local time in its fixed form.
    struct tm parsed;
    memset(&parsed, 0, sizeof parsed);
    const char* end = strptime(stamp.c_str(), "%a %b %d %T %Y", &parsed);
    ASSERT_NE(end, nullptr) << stamp;
    EXPECT_EQ(*end, '\0');
    char again[32];
    // strptime also accepts looser forms, such as a day without its leading zero. Writing the
    // parsed time again and comparing shows that the stamp had exactly this form.
    strftime(again, sizeof again, "%a %b %d %T %Y", &parsed);
    EXPECT_EQ(stamp, again);

    EXPECT_EQ(request, expectedRequest(41, stamp, "root@" + officialHost(),
                                       {"Security configuration has been updated.", "AUDITLOG_SIZE = 30", ""}));
}

TEST_F(AuditRequest, IsSentOnlyForAuditedCategoriesAndFittingTexts) {
    const std::string identity = "root@" + officialHost();
    // A text's length has four digits; the request has at most 10240 bytes:
    // 34, the identity and its NUL, the count and its NUL, then per text
    // 5 + its length + 1.
    const size_t head = 34 + identity.size() + 1 + 4;
    const std::string longest(9999, 'x'), tooLong(10000, 'x');
    // What is left for a second text after the head, the first text's 10005 bytes and the second's
    // own 6. With an identity of 26 bytes the head is 65 and rest is 10240 - 65 - 10005 - 6 = 164.
    const size_t rest = ZRS_AUDIT_REQUEST_MAX - head - (5 + 9999 + 1) - 6;
    const std::string filling(rest, 'y'), overfilling(rest + 1, 'y');
    const char* longestText[] = {longest.c_str()};
    const char* tooLongText[] = {tooLong.c_str()};
    const char* fillingTexts[] = {longest.c_str(), filling.c_str()};
    const char* overfillingTexts[] = {longest.c_str(), overfilling.c_str()};
    const std::vector<const char*> empties(999, "");
    // The count field has three digits, so 1000 texts are refused for their number: at 6 bytes
    // each they would stay well below the size limit.
    const std::vector<const char*> tooMany(1000, "");
    struct Case {
        const char* what;
        int mask;
        int type;
        int count;
        const char* const* texts;
        int result;
        size_t sentBytes;   // 0: nothing sent
    } cases[] = {
        {"a configuration record without CONFIG or AGENTSET", AUDIT_LOGIN | AUDIT_FACCESS, 41, 1,
         empties.data(), 50, 0},
        {"an SNMP set with AGENTSET", AUDIT_AGENTSET, 31, 1, empties.data(), 0, head + 6},
        {"a log-on record is the daemon's own", AUDIT_CONFIG | AUDIT_LOGIN, 11, 1, empties.data(), 54, 0},
        {"a text of 9999 bytes", AUDIT_CONFIG, 41, 1, longestText, 0, head + 5 + 9999 + 1},
        {"a text of 10000 bytes", AUDIT_CONFIG, 41, 1, tooLongText, 33, 0},
        {"texts that fill the request exactly", AUDIT_CONFIG, 41, 2, fillingTexts, 0, ZRS_AUDIT_REQUEST_MAX},
        {"texts one byte longer", AUDIT_CONFIG, 41, 2, overfillingTexts, 33, 0},
        {"999 texts", AUDIT_CONFIG, 41, 999, empties.data(), 0, head + 999 * 6},
        {"1000 texts", AUDIT_CONFIG, 41, 1000, tooMany.data(), 33, 0},
        {"a negative count", AUDIT_CONFIG, 41, -1, empties.data(), 33, 0},
        {"no text at all", AUDIT_CONFIG, 41, 0, nullptr, 0, head},
    };
    size_t expectedSent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a case that sends nothing would find the request of the case before it.
        unlink(kCapturedRequest);
        sec_context->init_audit_mask(c.mask);
        EXPECT_EQ(zrs_Audit(c.type, c.count, c.texts), c.result);
        const std::string sent = qztest::readFile(kCapturedRequest);
        EXPECT_EQ(sent.size(), c.sentBytes);
        if (!c.sentBytes) continue;
        ++expectedSent;
        // The length field tells the daemon what it must have received.
        EXPECT_EQ(atoi(sent.substr(0, 5).c_str()), static_cast<int>(c.sentBytes));
    }
    // The last case sends no texts, so its request can be compared whole with one built from an
    // empty list; a case added after it would break this comparison.
    const std::string last = qztest::readFile(kCapturedRequest);
    EXPECT_EQ(last, expectedRequest(41, last.substr(9, 24), identity, {}));
    EXPECT_EQ(auditsSeen().size(), expectedSent);
}

TEST(AuditRequestWithoutDaemon, SecurityOffSendsNothingAndNoDaemonIsReported) {
    ASSERT_EQ(chmod("/usr/QZ/sockets", 0755), 0);
    const pid_t peer = startLevelPeer(ZRS_SEC_OFF, 0);
    ASSERT_GT(peer, 0);
    const char* texts[] = {"x"};
    // Each call runs in a fresh process, so the second one asks for the level again instead of
    // using what the first one learned.
    EXPECT_EQ(inClient([&texts] { return zrs_Audit(ZRS_AUDIT_CONFIG, 1, texts); }), ZRS_SEC_OFF);
    EXPECT_EQ(reap(peer), 0);
    // Nobody listens now: the level cannot be had.
    EXPECT_EQ(inClient([&texts] { return zrs_Audit(ZRS_AUDIT_CONFIG, 1, texts); }), 4);
}

// ---- the caller's identity ------------------------------------------------------------------------

TEST(Identity, IsTheRealUsersLoginAtThisHost) {
    std::string passwd = qztest::readFile("/etc/passwd");
    // The two logins have 8 and 9 characters; the cases below expect the first to be taken and the
    // second to be refused.
    passwd += "abcdefgh:x:5001:5001::/:/bin/sh\nabcdefghi:x:5002:5002::/:/bin/sh\n";
    ASSERT_TRUE(qztest::overlayFile("/etc/passwd", passwd));
    // The host database names the station officially.
    ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n192.0.2.7 official.example.net " +
                                                      hostName() + "\n"));
    struct Case {
        uid_t uid;
        size_t bufferSize;
        int result;
        std::string identity;
    } cases[] = {
        {0, ZRS_IDENTITY_MAX + 1, 0, "root@official.example.net"},
        {5001, ZRS_IDENTITY_MAX + 1, 0, "abcdefgh@official.example.net"},
        {5002, ZRS_IDENTITY_MAX + 1, 33, ""},
        {5003, ZRS_IDENTITY_MAX + 1, 33, ""},   // no entry in the password file
        {0, 5, 33, ""},                          // does not fit the buffer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uid);
        const size_t size = c.bufferSize;
        const uid_t uid = c.uid;
        // The real user id decides, whatever the effective one.
        const int rc = inClient([uid, size] {
            // The real id changes while the effective id stays 0, so the body can still write its
            // result file. 100 reports that the ids could not be set, a value that no case
            // expects.
            if (uid != 0 && setreuid(uid, 0) != 0) return 100;
            // The buffer is one byte longer than the size given, and the mark in that byte shows a
            // write past the end.
            std::vector<char> buf(size + 1, '#');
            const int r = setup_kelvoid(buf.data(), size);
            if (buf[size] != '#') return 101;
            // Written on failure too, as an empty text, so that an identity from the case before
            // is not read again.
            qztest::writeFile("/tmp/identity", r == 0 ? std::string(buf.data()) : "");
            return r;
        });
        EXPECT_EQ(rc, c.result);
        EXPECT_EQ(qztest::readFile("/tmp/identity"), c.identity);
    }
}

// ---- the bookkeeping file -------------------------------------------------------------------------

struct Archive {
    std::string name;
    int size;
};

std::vector<Archive> archivesOf(ZRSContext& settings) {
    std::vector<Archive> out;
    GList<Auditlog>* list = settings.get_auditlogListX();
    for (int i = 0; i < list->size(); ++i) out.push_back({(*list)[i]->logname, (*list)[i]->fsize});
    return out;
}

bool operator==(const Archive& a, const Archive& b) { return a.name == b.name && a.size == b.size; }

void addArchive(ZRSContext& settings, const std::string& name, int size) {
    Auditlog* a = new Auditlog;
    a->logname = strdup(name.c_str());
    a->fsize = size;
    settings.get_auditlogListX()->insert(a);
}

std::string bookkeeping(const std::vector<Archive>& entries) {
    std::string body;
    for (const Archive& e : entries) body += e.name + std::string(1, '\0') + std::to_string(e.size) + std::string(1, '\0');
    char head[6];
    // Length and count stand side by side without a separator, and the length includes these five
    // bytes. One entry /a of size 100 has a body of 3 + 4 = 7 bytes, so the head holds 12 in three
    // places and 1 in two.
    snprintf(head, sizeof head, "%3i%2i", static_cast<int>(body.size() + 5), static_cast<int>(entries.size()));
    return head + body;
}

class Bookkeeping : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qztest::overlayGroup(ZRS_SECURITY_GROUP, kQzGid));
        ASSERT_EQ(system("mkdir -p " ZRS_AUDIT_DIR), 0);
        // The sizes matter, because an entry verifies when the file on disk has the size that the
        // entry lists.
        file("current", 100);
        file("old1", 50);
        file("old2", 70);
    }
    static std::string file(const std::string& name, int size) {
        const std::string path = std::string(ZRS_AUDIT_DIR) + "/" + name;
        qztest::writeFile(path, std::string(static_cast<size_t>(size), 'r'));
        return path;
    }
    static std::string path(const std::string& name) { return std::string(ZRS_AUDIT_DIR) + "/" + name; }
};

TEST_F(Bookkeeping, RoundTripCarriesCurrentFileAndArchives) {
    {
        ZRSContext settings(PROCESS_t);
        settings.set_audit_logname(path("current").c_str());
        settings.init_audit_cursize(100);
        settings.set_audit_numlog(3);
        addArchive(settings, path("old1"), 50);
        addArchive(settings, path("old2"), 70);
        ASSERT_EQ(zrs_saveAuditInfoX(&settings), 0);
        // What was written is no longer the settings' to keep.
        EXPECT_TRUE(archivesOf(settings).empty());
    }
    EXPECT_EQ(qztest::readFile(ZRS_AUDIT_INFO),
              bookkeeping({{path("current"), 100}, {path("old1"), 50}, {path("old2"), 70}}));
    struct stat st;
    ASSERT_EQ(lstat(ZRS_AUDIT_INFO, &st), 0);
    EXPECT_EQ(st.st_mode, static_cast<mode_t>(S_IFREG | 0640));
    EXPECT_EQ(st.st_gid, kQzGid);

    ZRSContext back(PROCESS_t);
    ASSERT_EQ(zrs_readAuditInfoX(&back), 0);
    EXPECT_EQ(std::string(back.retrieve_audit_logname()), path("current"));
    EXPECT_EQ(back.retrieve_audit_cursize(), 100);
    EXPECT_EQ(back.retrieve_audit_numlog(), 3);
    EXPECT_EQ(archivesOf(back), (std::vector<Archive>{{path("old1"), 50}, {path("old2"), 70}}));
}

TEST_F(Bookkeeping, ReadTakesOnlyConsistentFilesAndEntriesThatVerify) {
    const std::string good = bookkeeping({{path("current"), 100}, {path("old1"), 50}});
    std::string shortOne = good;
    shortOne.pop_back();
    std::string wrongCount = good;
    // Index 4 is the last digit of the count, so 2 becomes 3 while the length stays right.
    wrongCount[4] = '3';
    std::string badSize = bookkeeping({{path("current"), 100}});
    // The byte before the final NUL is the last digit of the size: 100 becomes 10x with the length
    // unchanged.
    badSize[badSize.size() - 2] = 'x';
    // numlog is the number of files that verified, the current one included: with old1 listed as
    // 51 bytes but 50 on disk, current and old2 remain and give 2.
    struct Case {
        const char* what;
        std::string content;
        const char* linkTo;   // audit.info is a link to a file with the content
        int result;
        std::string current;
        int numlog;
        int cursize;
        std::vector<Archive> archives;
    } cases[] = {
        {"consistent", good, nullptr, 0, path("current"), 2, 100, {{path("old1"), 50}}},
        {"one byte short of its length", shortOne, nullptr, 55, ZRS_AUDIT_DEFAULT_LOGNAME, 0, 0, {}},
        {"a byte beyond its length", good + "x", nullptr, 55, ZRS_AUDIT_DEFAULT_LOGNAME, 0, 0, {}},
        {"more entries announced than held", wrongCount, nullptr, 55, ZRS_AUDIT_DEFAULT_LOGNAME, 0, 0, {}},
        {"a size that is no number", badSize, nullptr, 55, ZRS_AUDIT_DEFAULT_LOGNAME, 0, 0, {}},
        {"a length of 2", "  2", nullptr, 55, ZRS_AUDIT_DEFAULT_LOGNAME, 0, 0, {}},
        {"two bytes", "40", nullptr, 55, ZRS_AUDIT_DEFAULT_LOGNAME, 0, 0, {}},
        {"a planted link", good, "/tmp/elsewhere", 55, ZRS_AUDIT_DEFAULT_LOGNAME, 0, 0, {}},
        {"archives that changed size are dropped",
         bookkeeping({{path("current"), 100}, {path("old1"), 51}, {path("old2"), 70}}), nullptr, 0,
         path("current"), 2, 100, {{path("old2"), 70}}},
        {"a current file that changed size gives way to the next",
         bookkeeping({{path("current"), 99}, {path("old1"), 50}, {path("old2"), 70}}), nullptr, 0,
         path("old1"), 2, 50, {{path("old2"), 70}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes a link left by an earlier case, which writing the file might otherwise follow to
        // its target.
        unlink(ZRS_AUDIT_INFO);
        if (c.linkTo) {
            qztest::writeFile(c.linkTo, c.content);
            ASSERT_EQ(symlink(c.linkTo, ZRS_AUDIT_INFO), 0);
        } else {
            qztest::writeFile(ZRS_AUDIT_INFO, c.content);
        }
        ZRSContext settings(PROCESS_t);
        // No case expects 7, so the values checked below show that the read set them, to 0 when it
        // refuses the file.
        settings.init_audit_cursize(7);
        settings.set_audit_numlog(7);
        EXPECT_EQ(zrs_readAuditInfoX(&settings), c.result);
        EXPECT_EQ(std::string(settings.retrieve_audit_logname()), c.current);
        EXPECT_EQ(settings.retrieve_audit_numlog(), c.numlog);
        EXPECT_EQ(settings.retrieve_audit_cursize(), c.cursize);
        EXPECT_EQ(archivesOf(settings), c.archives);
    }
}

TEST_F(Bookkeeping, MissingOrUnreadableFileLeavesTheDefaults) {
    ZRSContext settings(PROCESS_t);
    // A missing file has a result of its own, 1, apart from the 55 for one that is refused.
    EXPECT_EQ(zrs_readAuditInfoX(&settings), 1);
    EXPECT_STREQ(settings.retrieve_audit_logname(), ZRS_AUDIT_DEFAULT_LOGNAME);
    EXPECT_EQ(settings.retrieve_audit_numlog(), 0);
    // A pipe in its place is refused without waiting for a writer.
    ASSERT_EQ(mkfifo(ZRS_AUDIT_INFO, 0600), 0);
    EXPECT_EQ(zrs_readAuditInfoX(&settings), 55);
    EXPECT_EQ(zrs_readAuditInfoX(nullptr), 33);
}

TEST_F(Bookkeeping, SaveWritesWhatVerifiesAndReportsFailures) {
    // A link planted where the file goes is replaced, its target untouched.
    qztest::writeFile("/tmp/target", "keep");
    ASSERT_EQ(symlink("/tmp/target", ZRS_AUDIT_INFO), 0);
    {
        ZRSContext settings(PROCESS_t);
        settings.set_audit_logname(path("current").c_str());
        settings.init_audit_cursize(101);   // the file no longer verifies
        settings.set_audit_numlog(3);
        addArchive(settings, path("old1"), 50);
        addArchive(settings, path("gone"), 70);
        // One entry that verifies is enough for success: current is listed as 101 bytes but has
        // 100, and gone does not exist, so old1 alone is written.
        EXPECT_EQ(zrs_saveAuditInfoX(&settings), 0);
        // The archive that was not written stays with the settings.
        EXPECT_EQ(archivesOf(settings), (std::vector<Archive>{{path("gone"), 70}}));
    }
    EXPECT_EQ(qztest::readFile("/tmp/target"), "keep");
    EXPECT_EQ(qztest::readFile(ZRS_AUDIT_INFO), bookkeeping({{path("old1"), 50}}));

    // Nothing in use: the old file goes and nothing is written.
    ZRSContext idle(PROCESS_t);
    EXPECT_EQ(zrs_saveAuditInfoX(&idle), 56);
    EXPECT_NE(access(ZRS_AUDIT_INFO, F_OK), 0);
    EXPECT_EQ(zrs_saveAuditInfoX(nullptr), 33);

    // A file that cannot be made is reported, not taken for success.
    qztest::writeFile("/tmp/current", std::string(100, 'r'));
    ZRSContext settings(PROCESS_t);
    settings.set_audit_logname("/tmp/current");
    settings.init_audit_cursize(100);
    settings.set_audit_numlog(1);
    // A plain file in place of the directory makes the path impossible to create even for root,
    // whom permissions would not stop. The log in /tmp is not touched by this.
    ASSERT_EQ(rename("/usr/QZ/security", "/usr/QZ/security.moved"), 0);
    qztest::writeFile("/usr/QZ/security", "not a directory");
    EXPECT_EQ(zrs_saveAuditInfoX(&settings), 51);
}

TEST_F(Bookkeeping, SaveLeavesOutTheOldestArchivesBeyond999Bytes) {
    ZRSContext settings(PROCESS_t);
    settings.set_audit_logname(path("current").c_str());
    settings.init_audit_cursize(100);
    std::vector<Archive> all;
    // Even without its directory an entry takes at least 24 bytes of name, 2 of size and 2 NULs,
    // so 40 of them need more than 1120 bytes and cannot fit.
    for (int i = 0; i < 40; ++i) {
        const std::string name = "archive.20261217000000." + std::to_string(i);
        file(name, 10 + i);
        addArchive(settings, path(name), 10 + i);
        all.push_back({path(name), 10 + i});
    }
    settings.set_audit_numlog(41);
    ASSERT_EQ(zrs_saveAuditInfoX(&settings), 0);
    const std::string written = qztest::readFile(ZRS_AUDIT_INFO);
    EXPECT_LE(written.size(), static_cast<size_t>(ZRS_AUDIT_INFO_MAX));

    ZRSContext back(PROCESS_t);
    ASSERT_EQ(zrs_readAuditInfoX(&back), 0);
    EXPECT_EQ(std::string(back.retrieve_audit_logname()), path("current"));
    const std::vector<Archive> kept = archivesOf(back);
    ASSERT_FALSE(kept.empty());
    // The newest archives, still oldest first, and as many as fit.
    EXPECT_EQ(kept, std::vector<Archive>(all.end() - static_cast<long>(kept.size()), all.end()));
    std::vector<Archive> oneMore(all.end() - static_cast<long>(kept.size()) - 1, all.end());
    oneMore.insert(oneMore.begin(), Archive{path("current"), 100});
    // One archive more than was kept, with the current file, must pass the limit. bookkeeping()
    // cuts its head to five characters even when the length needs four digits, so the size
    // compared is still right.
    EXPECT_GT(bookkeeping(oneMore).size(), static_cast<size_t>(ZRS_AUDIT_INFO_MAX));
}

}  // namespace
