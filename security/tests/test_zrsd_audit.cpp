// The daemon's audit writer in the daemon's own process: the record's
// layout, which records the audit mask lets through, the files' mode and
// group, the check that the file is what the daemon wrote, rotation at the
// size limit and trimming to the configured count, and refusal of links
// and of anything but a regular file.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "qztest.h"
#include "small_disk.h"
#include "secclient.h"
#include "secpeer.h"
#include "zrsdaemon.h"
#include "zrstransport.h"

namespace {

// Runs the audit writer in this process against real files, then the administrator's client calls
// against a scripted daemon. The writer tests share the global sec_context: settings() writes the
// configuration and replaces the context, zrs_iAudit appends a record and moves the context's size
// and file counts along, and the tests compare those counts with the files on disk. Archives stay
// beside the live file until the configured count is reached, then go to the temporary directory.
// The client tests instead read the peer's log to see which requests were sent.
const char* kDir = "/usr/QZ/security/audit";
const char* kLog = "/usr/QZ/security/audit/log";
const char* kOld = "/usr/QZ/security/audit/old";
const unsigned kGroup = 4321;

// Clearing the record first leaves every field not set here at zero. The strings must fit their
// fields, since strcpy does not check lengths.
ZRSLogInfo session(const char* login, const char* id, const char* host) {
    ZRSLogInfo r;
    memset(&r, 0, sizeof r);
    strcpy(r.zrlogin, login);
    strcpy(r.client_id, id);
    strcpy(r.client_host, host);
    return r;
}

// Gives full paths of names that begin with the prefix, in whatever order readdir returns them. A
// directory that does not exist gives an empty list, just as one without matches does.
std::vector<std::string> filesIn(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind(prefix, 0) == 0) names.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    return names;
}

// Uses lstat, so a link is measured itself and not its target. A missing file gives -1, which
// differs from an empty one.
off_t sizeOf(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

class AuditWriter : public ::testing::Test {
protected:
    void SetUp() override {
        // The group must resolve to kGroup before a record is written, because the layout test
        // expects that number as the file's group.
        ASSERT_TRUE(qztest::overlayGroup(ZRS_SECURITY_GROUP, kGroup));
        // The directory for moved files is not made here, so the writer has to cope with its
        // absence when it first moves a file.
        ASSERT_EQ(system("mkdir -p /usr/QZ/security/conf /usr/QZ/security/audit"), 0);
        settings("SECURITY_LEVEL_FLAG = ON\nAUDITLOG_MASK = ALL\n");
    }
    void TearDown() override {
        delete sec_context;
        sec_context = nullptr;
    }
    // Fresh settings from the file, with the test's audit file and directory.
    void settings(const std::string& conf) {
        // The name and directory lines are added straight after conf, so conf has to end with a
        // line feed.
        qztest::writeFile(ZRS_SEC_CONF,
                          conf + "AUDITLOG_NAME = " + kLog + "\nAUDITLOG_TMPDIR = " + kOld + "\n", 0644);
        delete sec_context;
        // A new context drops the counts held in memory; only bookkeeping saved on disk can carry
        // over. The check after it shows that the file was really read.
        sec_context = new ZRSContext(SERVER_t);
        ASSERT_STREQ(sec_context->retrieve_audit_logname(), kLog);
    }
};

TEST_F(AuditWriter, RecordLayoutModeAndGroup) {
    const ZRSLogInfo r = session("adm", "root", "h1");
    // The texts form a list of varying length that ends at a null pointer. The cast makes sure
    // that a char pointer, not an integer, is passed as the end mark.
    ASSERT_EQ(zrs_iAudit(&r, ZRS_AUDIT_LOGON, "Login Succeeded.", static_cast<const char*>(nullptr)), 0);
    const std::string line = qztest::readFile(kLog);
    // The widths add up to 74, so this record starts with "   74". That length counts its own five
    // characters and the closing line feed.
    ASSERT_EQ(line.size(), 5u + 3 + 2 + 3 + 24 + 3 + 3 + 3 + 7 + 4 + 16 + 1) << line;
    EXPECT_EQ(line.substr(0, 5), std::to_string(line.size()).insert(0, 5 - std::to_string(line.size()).size(), ' '));
    EXPECT_EQ(line.substr(5, 5), "  2LI");
    EXPECT_EQ(line.substr(10, 3), " 24");
    // Each field follows its own length, right-aligned in three places, or four for the text:
    // "root@h1" has 7 characters and "Login Succeeded." has 16.
    EXPECT_EQ(line.substr(37), "  3adm  7root@h1  16Login Succeeded.\n");
    EXPECT_EQ(line.find('\0'), std::string::npos);
    struct stat st;
    ASSERT_EQ(lstat(kLog, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_gid, kGroup);
    EXPECT_EQ(sec_context->retrieve_audit_cursize(), static_cast<int>(line.size()));
    EXPECT_EQ(sec_context->retrieve_audit_numlog(), 1);
}

// Each record is written only when its own category is audited.
TEST_F(AuditWriter, CategoryFilterLevelsAndTestMode) {
    // A log-off counts as LOGIN. Status 50 means the mask leaves the category out, 54 that the
    // type is not accepted here even under ALL, and 23 that security is off or, in test mode, that
    // the session is not the test user's. The test mode settings name no mask, yet the test user's
    // record is written.
    struct Case {
        const char* what;
        std::string conf;
        int type;
        const char* id;
        int status;
    } cases[] = {
        {"log-on, all audited", "SECURITY_LEVEL_FLAG = ON\nAUDITLOG_MASK = ALL\n", ZRS_AUDIT_LOGON, "root", 0},
        {"log-off under LOGIN", "SECURITY_LEVEL_FLAG = ON\nAUDITLOG_MASK = LOGIN\n", ZRS_AUDIT_LOGOFF, "root", 0},
        {"decision under FACCESS", "SECURITY_LEVEL_FLAG = ON\nAUDITLOG_MASK = FACCESS\n", ZRS_AUDIT_FACCESS, "root", 0},
        {"decision with only LOGIN audited", "SECURITY_LEVEL_FLAG = ON\nAUDITLOG_MASK = LOGIN\n", ZRS_AUDIT_FACCESS,
         "root", 50},
        {"log-on with only FACCESS audited", "SECURITY_LEVEL_FLAG = ON\nAUDITLOG_MASK = FACCESS\n", ZRS_AUDIT_LOGON,
         "root", 50},
        {"change with only LOGIN audited", "SECURITY_LEVEL_FLAG = ON\nAUDITLOG_MASK = LOGIN\n", ZRS_AUDIT_CONFIG,
         "root", 50},
        {"change under CONFIG", "SECURITY_LEVEL_FLAG = ON\nAUDITLOG_MASK = CONFIG\n", ZRS_AUDIT_CONFIG, "root", 0},
        {"only AGENTSET audited", "SECURITY_LEVEL_FLAG = ON\nAUDITLOG_MASK = AGENTSET\n", ZRS_AUDIT_LOGON, "root", 50},
        {"nothing audited", "SECURITY_LEVEL_FLAG = ON\nAUDITLOG_MASK = OFF\n", ZRS_AUDIT_LOGON, "root", 50},
        {"SNMP set is not the daemon's", "SECURITY_LEVEL_FLAG = ON\nAUDITLOG_MASK = ALL\n", ZRS_AUDIT_AGENTSET, "root",
         54},
        {"unknown type", "SECURITY_LEVEL_FLAG = ON\nAUDITLOG_MASK = ALL\n", 99, "root", 54},
        {"security off", "SECURITY_LEVEL_FLAG = OFF\nAUDITLOG_MASK = ALL\n", ZRS_AUDIT_LOGON, "root", 23},
        {"test mode, the test user", "SECURITY_LEVEL_FLAG = TESTMODE\nTEST_MODE_ID = tester\nTEST_MODE_HOSTNAME = h1\n",
         ZRS_AUDIT_LOGON, "tester", 0},
        {"test mode, somebody else",
         "SECURITY_LEVEL_FLAG = TESTMODE\nTEST_MODE_ID = tester\nTEST_MODE_HOSTNAME = h1\n", ZRS_AUDIT_LOGON, "root", 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log and the saved bookkeeping go before the settings are read, or the new context
        // could start with the counts of the previous case.
        unlink(kLog);
        unlink(ZRS_AUDIT_INFO);
        settings(c.conf);
        const ZRSLogInfo r = session("adm", c.id, "h1");
        EXPECT_EQ(zrs_iAudit(&r, c.type, "text", static_cast<const char*>(nullptr)), c.status);
        // The file must exist exactly when the status is 0; a refused record may not even leave an
        // empty file behind.
        EXPECT_EQ(access(kLog, F_OK) == 0, c.status == 0);
    }
}

TEST_F(AuditWriter, RecordOverTheLimitIsNotWritten) {
    const ZRSLogInfo r = session("adm", "root", "h1");
    const std::string big(1990, 'x');
    // The two texts come to 1999 characters before the other fields are added. The record is
    // refused whole, not shortened, and no file is begun for it.
    EXPECT_EQ(zrs_iAudit(&r, ZRS_AUDIT_CONFIG, big.c_str(), "more text", static_cast<const char*>(nullptr)), 3);
    EXPECT_NE(access(kLog, F_OK), 0);
    // A line feed in a text cannot start a record of its own.
    ASSERT_EQ(zrs_iAudit(&r, ZRS_AUDIT_CONFIG, "one\ntwo", static_cast<const char*>(nullptr)), 0);
    const std::string line = qztest::readFile(kLog);
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    // The line feed becomes a question mark, one character for one, so the length field still says
    // 7.
    EXPECT_NE(line.find("   7one?two"), std::string::npos) << line;
}

// Files rotate at the size limit (1 megabyte here) and at most three are
// kept; the oldest archive goes into the audit temporary directory. Nothing
// written is lost, even when several rotations fall into the same second.
TEST_F(AuditWriter, RotationAtSizeAndCount) {
    settings("SECURITY_LEVEL_FLAG = ON\nAUDITLOG_MASK = ALL\nAUDITLOG_SIZE = 1\nAUDITLOG_NUM_FILE = 3\n");
    const ZRSLogInfo r = session("adm", "root", "h1");
    // A record is 58 bytes of fields and line end plus 1900 of text, 1958 in all. At most 535 of
    // these stay below 1048576, so 2300 records need at least five files; as three are kept, older
    // ones must move.
    const std::string text(1900, 'a');
    size_t written = 0;
    const long long limit = 1048576;
    for (int i = 0; i < 2300; ++i) {
        const off_t before = sizeOf(kLog) < 0 ? 0 : sizeOf(kLog);
        ASSERT_EQ(zrs_iAudit(&r, ZRS_AUDIT_CONFIG, text.c_str(), static_cast<const char*>(nullptr)), 0) << i;
        const off_t after = sizeOf(kLog);
        // If the file grew, the difference is the new record. If it shrank, a new file was begun
        // and its whole size is new.
        written += static_cast<size_t>(after > before ? after - before : after);
        ASSERT_LT(after, limit);
        ASSERT_LE(sec_context->retrieve_audit_numlog(), 3);
    }
    // The dot in the prefix leaves out the live file, which is named just "log".
    const std::vector<std::string> archives = filesIn(kDir, "log.");
    const std::vector<std::string> moved = filesIn(kOld, "log.");
    EXPECT_EQ(archives.size(), 2u);
    EXPECT_GE(moved.size(), 1u);
    EXPECT_EQ(sec_context->retrieve_audit_numlog(), 3);
    // The list holds the archives only, while the count of 3 includes the live file.
    EXPECT_EQ(sec_context->get_auditlogListX()->size(), 2);
    size_t total = static_cast<size_t>(sizeOf(kLog));
    for (const std::string& f : archives) {
        total += static_cast<size_t>(sizeOf(f));
        EXPECT_LT(sizeOf(f), limit);
        struct stat st;
        ASSERT_EQ(lstat(f.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u) << f;
    }
    // Every byte written must turn up in the live file, an archive or a moved file. An archive
    // overwritten by another of the same name would make the sum too small.
    for (const std::string& f : moved) total += static_cast<size_t>(sizeOf(f));
    EXPECT_EQ(total, written);
    // The bookkeeping carries the files over to the next settings.
    ASSERT_EQ(zrs_saveAuditInfoX(sec_context), 0);
    settings("SECURITY_LEVEL_FLAG = ON\nAUDITLOG_MASK = ALL\nAUDITLOG_SIZE = 1\nAUDITLOG_NUM_FILE = 3\n");
    EXPECT_EQ(sec_context->retrieve_audit_numlog(), 3);
    EXPECT_EQ(sec_context->retrieve_audit_cursize(), sizeOf(kLog));
}

// A file that another hand has changed is moved aside and a new one begun.
TEST_F(AuditWriter, CorruptedFileIsMovedAside) {
    const ZRSLogInfo r = session("adm", "root", "h1");
    ASSERT_EQ(zrs_iAudit(&r, ZRS_AUDIT_LOGON, "first", static_cast<const char*>(nullptr)), 0);
    const std::string first = qztest::readFile(kLog);
    FILE* f = fopen(kLog, "a");
    ASSERT_NE(f, nullptr);
    // One byte is enough: the file is now one longer than the size the context has counted.
    fputc('x', f);
    fclose(f);
    ASSERT_EQ(zrs_iAudit(&r, ZRS_AUDIT_LOGON, "second", static_cast<const char*>(nullptr)), 0);
    const std::vector<std::string> corrupted = filesIn(kOld, "log.corrupted.");
    ASSERT_EQ(corrupted.size(), 1u);
    // The moved file keeps both the daemon's record and the stray byte, so nothing is lost for a
    // later look. It no longer counts among the audit files, so the count stays at 1.
    EXPECT_EQ(qztest::readFile(corrupted[0]), first + "x");
    const std::string now = qztest::readFile(kLog);
    EXPECT_NE(now.find("second"), std::string::npos);
    EXPECT_EQ(now.find("first"), std::string::npos);
    EXPECT_EQ(sec_context->retrieve_audit_cursize(), static_cast<int>(now.size()));
    EXPECT_EQ(sec_context->retrieve_audit_numlog(), 1);
}

// A disk that fills under the trail: the record it takes part of is cut off
// again and reported, and the trail stays whole and counted, so the next
// record after room comes back follows the last whole one in the same file,
// which is never moved aside as damaged.
TEST_F(AuditWriter, AFullDiskLeavesTheTrailWholeAndInPlace) {
    qztest::SmallDisk disk(kDir);
    ASSERT_TRUE(disk.mounted()) << disk.why();
    // The settings are read again once the small disk is in place, so the context begins anew for
    // the directory it now covers.
    settings("SECURITY_LEVEL_FLAG = ON\nAUDITLOG_MASK = ALL\n");
    const ZRSLogInfo r = session("adm", "root", "h1");
    ASSERT_EQ(zrs_iAudit(&r, ZRS_AUDIT_LOGON, "record 0", static_cast<const char*>(nullptr)), 0);
    ASSERT_TRUE(disk.fill());
    // The rest of the trail's last page, then a record it takes part of.
    int failed = 0, n = 1;
    const std::string pad(150, 'p');
    // The bound ends the loop if the disk never refuses a record; failed is then still 0 and the
    // next assertion stops the test.
    for (; n < 200 && failed == 0; ++n) {
        const std::string text = "record " + std::to_string(n) + " " + pad;
        failed = zrs_iAudit(&r, ZRS_AUDIT_LOGON, text.c_str(), static_cast<const char*>(nullptr));
    }
    ASSERT_EQ(53, failed);
    // The loop steps n once more after the failure, so the refused record is n - 1. If record 5
    // fails, n is 6 and lost is 5; records 0 to 4 are in the trail, and the one written after room
    // makes six lines.
    const int lost = n - 1;
    // The counted size must match the file after the failure. If part of the record remained, the
    // next write would find a mismatch and move the trail aside.
    EXPECT_EQ(sec_context->retrieve_audit_cursize(), sizeOf(kLog));
    disk.room();
    ASSERT_EQ(zrs_iAudit(&r, ZRS_AUDIT_LOGON, "record after", static_cast<const char*>(nullptr)), 0);
    EXPECT_TRUE(filesIn(kOld, "log.").empty());
    EXPECT_TRUE(filesIn(kDir, "log.").empty());
    const std::string trail = qztest::readFile(kLog);
    EXPECT_EQ(sec_context->retrieve_audit_cursize(), static_cast<int>(trail.size()));
    size_t lines = 0;
    for (size_t at = 0; (at = trail.find('\n', at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(size_t(lost) + 1, lines) << trail;
    EXPECT_NE(trail.find("record 0"), std::string::npos);
    // The space after the number keeps a search for record 1 from matching record 10.
    EXPECT_NE(trail.find("record " + std::to_string(lost - 1) + " "), std::string::npos);
    EXPECT_EQ(trail.find("record " + std::to_string(lost) + " "), std::string::npos);
    // The record after room is the trail's last line.
    const size_t last = trail.rfind('\n', trail.size() - 2);
    // The search starts at the line feed before the last line, so a match earlier in the trail
    // does not count.
    EXPECT_NE(trail.find("record after", last == std::string::npos ? 0 : last), std::string::npos);
    EXPECT_EQ(sec_context->retrieve_audit_numlog(), 1);
}

// A file found where a new audit file is to begin is kept under another name.
TEST_F(AuditWriter, ForeignFileIsRenamedNotAppended) {
    // The context has counted no audit file yet, so one already there cannot be the daemon's. Its
    // mode, 0644, also differs from the 0640 expected of the new file.
    qztest::writeFile(kLog, "not ours\n", 0644);
    const ZRSLogInfo r = session("adm", "root", "h1");
    ASSERT_EQ(zrs_iAudit(&r, ZRS_AUDIT_LOGON, "text", static_cast<const char*>(nullptr)), 0);
    const std::vector<std::string> renamed = filesIn(kDir, "log.renamed.");
    ASSERT_EQ(renamed.size(), 1u);
    EXPECT_EQ(qztest::readFile(renamed[0]), "not ours\n");
    EXPECT_EQ(qztest::readFile(kLog).find("not ours"), std::string::npos);
    struct stat st;
    ASSERT_EQ(lstat(kLog, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A link or something other than a regular file in the audit file's place
// is refused, and whatever the link points to stays untouched.
TEST_F(AuditWriter, LinksAndSpecialFilesAreRefused) {
    const ZRSLogInfo r = session("adm", "root", "h1");
    qztest::writeFile("/tmp/victim", "precious\n", 0600);
    struct Case {
        const char* what;
        std::string make;
    } cases[] = {
        {"symbolic link", std::string("ln -s /tmp/victim ") + kLog},
        {"named pipe", std::string("mkfifo ") + kLog},
        {"directory", std::string("mkdir ") + kLog},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(system(("rm -rf " + std::string(kLog) + " && " + c.make).c_str()), 0);
        // The first pass has a count of zero, as when a file is to be begun. The values set at the
        // end make the second pass run as if a file of 10 bytes were already in use; both ways
        // must give 51.
        for (int i = 0; i < 2; ++i) {   // a first write and one with a count
            EXPECT_EQ(zrs_iAudit(&r, ZRS_AUDIT_LOGON, "text", static_cast<const char*>(nullptr)), 51);
            sec_context->set_audit_numlog(1);
            sec_context->init_audit_cursize(10);
        }
        // Without this reset the next case would start with a count and miss the first-write path.
        sec_context->set_audit_numlog(0);
        sec_context->init_audit_cursize(0);
        EXPECT_EQ(qztest::readFile("/tmp/victim"), "precious\n");
    }
    ASSERT_EQ(system(("rm -rf " + std::string(kLog)).c_str()), 0);
    // Once the place is free, the same context writes normally, so earlier refusals leave nothing
    // behind that blocks it.
    EXPECT_EQ(zrs_iAudit(&r, ZRS_AUDIT_LOGON, "text", static_cast<const char*>(nullptr)), 0);
}

TEST(AuditDirectories, CreateTmpdirMakesAndUndoes) {
    std::string list;
    int count = -1;
    ASSERT_EQ(create_tmpdir("/tmp/a/b/c", 0700, &list, &count), 0);
    EXPECT_EQ(count, 3);
    // Each directory made is listed with a closing zero byte, 7 + 9 + 11 = 27 bytes. The explicit
    // length is needed because the string has zeros inside. /tmp existed before and is not listed.
    EXPECT_EQ(list, std::string("/tmp/a\0/tmp/a/b\0/tmp/a/b/c\0", 27));
    struct stat st;
    ASSERT_EQ(lstat("/tmp/a/b/c", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // When the whole path exists the call succeeds and counts nothing as made, so a caller undoing
    // its work would not remove older directories.
    EXPECT_EQ(create_tmpdir("/tmp/a/b/c", 0700, &list, &count), 0);
    EXPECT_EQ(count, 0);

    // A file on the way: what was made is removed again.
    qztest::writeFile("/tmp/a/file", "", 0644);
    EXPECT_EQ(create_tmpdir("/tmp/a/file/x", 0700, &list, &count), -1);
    EXPECT_EQ(count, 0);
    EXPECT_NE(access("/tmp/a/file/x", F_OK), 0);
    EXPECT_EQ(create_tmpdir("relative/path", 0700, &list, &count), -1);
}

TEST(AuditNames, MovedFileNames) {
    const std::string archive = generate_archive_logname("/x/log");
    ASSERT_EQ(archive.size(), strlen("/x/log.") + 14);
    EXPECT_EQ(archive.rfind("/x/log.", 0), 0u);
    // The search starts at 7, the length of "/x/log.", so all 14 characters after it must be
    // digits.
    EXPECT_EQ(archive.find_first_not_of("0123456789", 7), std::string::npos);
    EXPECT_EQ(setup_new_filename("/x/log").rfind("/x/log.renamed.", 0), 0u);
    EXPECT_EQ(setup_corrupted_filename("/x/log", "/keep").rfind("/keep/log.corrupted.", 0), 0u);
    // A directory of "/" must not lead to a doubled slash.
    EXPECT_EQ(setup_corrupted_filename("/x/log", "/").rfind("/log.corrupted.", 0), 0u);
}

// ---- the administrator's client calls, against the scripted daemon -----------------------------

class AdminCalls : public secpeer::PeerTest {
protected:
    void SetUp() override {
        secpeer::installAliceAndDaemon();
        // The record is static because sec_loginfo keeps pointing to it after SetUp returns.
        static ZRSLogInfo record;
        record = secpeer::loginRecord("alice", "", "root", "station1");
        sec_loginfo = &record;
    }
};

TEST_F(AdminCalls, ForceMessageAndDistribution) {
    secpeer::Script s;
    // The distribution answer carries two numbers, the status 0 and the kinds done, 6, which come
    // back as the return value and through done. The other requests get the bare status 7. Each
    // answer ends with a zero byte.
    s.answer = [](const secpeer::Request& r, std::string* reply, int*) {
        *reply = r.type == ZRS_MSG_SEC_ADMIN_DISTRIBUTION ? std::string("0 6") : std::string("7");
        reply->push_back('\0');
        return true;
    };
    peer_ = secpeer::startDaemon(s);
    ASSERT_GT(peer_, 0);
    ASSERT_EQ(zrs_isSecOn(), ZRS_SEC_ON);
    ASSERT_EQ(zrs_initSecContext(), 0);
    // These two lengths sit on either side of the limit: a host of 265 characters is sent, one of
    // 266 is refused with 29.
    const std::string host265(265, 'h'), host266(266, 'h');
    struct Case {
        const char* what;
        std::function<int()> call;
        int status;
    } cases[] = {
        {"force", [] { return zrs_AdminForceUser("bob", "bobid", "h2"); }, 7},
        {"message", [] { return zrs_AdminMessageUser("bob", "bobid", "h2", "hello"); }, 7},
        {"host of 265", [&] { return zrs_AdminMessageUser("bob", "bobid", host265.c_str(), "x"); }, 7},
        {"host of 266", [&] { return zrs_AdminMessageUser("bob", "bobid", host266.c_str(), "x"); }, 29},
        {"login of 9", [] { return zrs_AdminForceUser("bobbobbob", "bobid", "h2"); }, 30},
        {"no login", [] { return zrs_AdminForceUser(nullptr, "bobid", "h2"); }, 30},
        {"empty client id", [] { return zrs_AdminForceUser("bob", "", "h2"); }, 29},
        {"message too long", [] { return zrs_AdminMessageUser("bob", "bobid", "h2", std::string(1011, 'm').c_str()); },
         33},
        {"no kind to distribute", [] { return zrs_AdminDistributeFiles("srv2", 1, nullptr); }, 63},
    };
    // The cases that expect 7 got the daemon's answer. The others are refused on the client's side
    // and must leave no line in the peer's log.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.status);
    }
    int done = -1;
    EXPECT_EQ(zrs_AdminDistributeFiles("srv2", 6, &done), 0);
    EXPECT_EQ(done, 6);

    // Closing the channel lets the peer finish, and waiting for it makes sure that its log is
    // complete before it is read.
    _sec->ch.shutdown();
    EXPECT_EQ(secpeer::reap(peer_), 0);
    peer_ = -1;
    const std::vector<std::string> log = secpeer::peerLog();
    // Six lines are the context, the announcement, the force request, two messages and the
    // distribution.
    ASSERT_EQ(log.size(), 6u) << qztest::readFile(secpeer::kPeerLog);
    EXPECT_EQ(log[2], "2321 conf=0 bob|bobid|h2|");
    EXPECT_EQ(log[3], "2322 conf=0 bob|bobid|h2|hello|");
    EXPECT_EQ(log[4], "2322 conf=0 bob|bobid|" + host265 + "|x|");
    // The distribution request is sent whole: 1024 bytes.
    const std::string head = "2326 conf=0 6|alice|root|srv2|";
    EXPECT_EQ(log[5].rfind(head, 0), 0u) << log[5];
    EXPECT_EQ(log[5].size(), strlen("2326 conf=0 ") + 1024);
}

TEST_F(AdminCalls, WithoutConnection) {
    EXPECT_EQ(zrs_AdminMessageUser("bob", "bobid", "h2", "hello"), 5);
    EXPECT_EQ(zrs_AdminForceUser("bob", "bobid", "h2"), 5);
    EXPECT_EQ(zrs_AdminDistributeFiles("srv2", 2, nullptr), 5);
    // No daemon to reach for a connection of its own.
    EXPECT_EQ(zrs_refreshContext(ZRS_REFRESH_LOCK), 4);
}

}  // namespace
