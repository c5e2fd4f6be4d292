// The login cache: one file per system user and server, in a directory that
// every user writes, so nothing planted there may be followed or believed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "clientfixture.h"
#include "qztest.h"
#include "zrstransport.h"

namespace {

using clientfx::aliceRecord;

const char* const kDir = "/usr/QZ/security/cache";
const uid_t kJoe = 1001, kEve = 1002;

class LoginCache : public ::testing::Test {
protected:
    void SetUp() override {
        clientfx::addUsers("joe:x:1001:1001::/tmp:/bin/sh\neve:x:1002:1002::/tmp:/bin/sh\n");
    }
    static ZRSLogInfo recordOf(const char* clientId) {
        ZRSLogInfo r = aliceRecord();
        strcpy(r.client_id, clientId);
        memcpy(r.passkey, "SECRET!!", 8);
        return r;
    }
    // Runs body as another system user (the cache directory is shared).
    static int asUser(uid_t uid, const std::function<int()>& body) {
        return secpeer::inClient([&] {
            if (setgid(uid) != 0 || setuid(uid) != 0) return 99;
            return body();
        });
    }
};

TEST_F(LoginCache, WrittenFileIsTheRecordWithoutPasskeyOwnerOnly) {
    ZRSLogInfo r = recordOf("root");
    ASSERT_EQ(zrs_update_Cache(&r), 0);

    const std::string path = "/usr/QZ/security/cache/U0.srv";
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, 0u);
    const std::string bytes = qztest::readFile(path);
    ASSERT_EQ(bytes.size(), 824u);
    EXPECT_EQ(bytes.substr(283, 8), std::string(8, '\0'));
    // Everything else is the record as packed.
    unsigned char packed[ZRS_LOGINFO_SIZE];
    memset(r.passkey, 0, sizeof r.passkey);
    zrs_packLogInfo(r, packed);
    EXPECT_EQ(bytes, std::string(reinterpret_cast<char*>(packed), sizeof packed));
    // The caller's record keeps its passkey.
    ZRSLogInfo caller = recordOf("root");
    ASSERT_EQ(zrs_update_Cache(&caller), 0);
    EXPECT_EQ(memcmp(caller.passkey, "SECRET!!", 8), 0);

    // The directory every user writes into, sticky.
    ASSERT_EQ(lstat(kDir, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 01733u);

    // Read back by both forms; no passkey comes out of a cache.
    for (int form = 0; form < 2; ++form) {
        SCOPED_TRACE(form);
        ZRSLogInfo back;
        memset(&back, 0x55, sizeof back);
        ASSERT_EQ(form == 0 ? zrs_retrieve_Cache(&back, "srv") : zrs_retrieve_Cache(&back, "root", "srv"), 0);
        EXPECT_STREQ(back.zrlogin, "alice");
        EXPECT_STREQ(back.zrgroup, "users");
        EXPECT_STREQ(back.client_id, "root");
        EXPECT_STREQ(back.client_host, "station1");
        EXPECT_STREQ(back.servername, "srv");
        EXPECT_EQ(back.status, ZRLOGIN);
        EXPECT_EQ(back.sync_val, 12345);
        EXPECT_EQ(memcmp(back.passkey, "\0\0\0\0\0\0\0\0", 8), 0);
    }
}

TEST_F(LoginCache, FileBelongsToTheRecordsUser) {
    ZRSLogInfo r = recordOf("joe");
    ASSERT_EQ(zrs_update_Cache(&r), 0);
    struct stat st;
    ASSERT_EQ(lstat("/usr/QZ/security/cache/U1001.srv", &st), 0);
    EXPECT_EQ(st.st_uid, kJoe);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ZRSLogInfo back;
    EXPECT_EQ(zrs_retrieve_Cache(&back, "joe", "srv"), 0);
    // joe himself finds it as his own.
    EXPECT_EQ(asUser(kJoe, [] {
                  ZRSLogInfo mine;
                  return zrs_retrieve_Cache(&mine, "srv");
              }),
              0);
}

TEST_F(LoginCache, UnknownUsersAndMissingFiles) {
    ZRSLogInfo r = recordOf("nosuch");
    EXPECT_EQ(zrs_update_Cache(&r), 29);
    ZRSLogInfo back;
    EXPECT_NE(zrs_retrieve_Cache(&back, "nosuch", "srv"), 0);
    EXPECT_NE(zrs_delete_Cache("nosuch", "srv"), 0);
    EXPECT_EQ(zrs_retrieve_Cache(&back, "srv"), 35);
    EXPECT_EQ(zrs_delete_Cache("root", "srv"), 35);
    // A server name cannot lead out of the directory.
    r = recordOf("root");
    strcpy(r.servername, "../../../../tmp/x");
    EXPECT_EQ(zrs_update_Cache(&r), 35);
    EXPECT_EQ(access("/tmp/x", F_OK), -1);
    EXPECT_EQ(zrs_retrieve_Cache(&back, "../x"), 35);
}

TEST_F(LoginCache, PlantedLinkIsReplacedNotFollowed) {
    ASSERT_EQ(mkdir("/usr/QZ/security", 0755) == 0 || errno == EEXIST, true);
    ASSERT_EQ(mkdir(kDir, 01733) == 0 || errno == EEXIST, true);
    chmod(kDir, 01733);
    qztest::writeFile("/tmp/victim", "keep me", 0644);
    // eve plants a link under joe's name, and one under her own.
    ASSERT_EQ(asUser(kEve, [] {
                  return symlink("/tmp/victim", "/usr/QZ/security/cache/U1001.srv") == 0 &&
                                 symlink("/tmp/victim", "/usr/QZ/security/cache/U1002.srv") == 0
                             ? 0
                             : 1;
              }),
              0);
    ZRSLogInfo back;
    // Reading does not go through a link.
    EXPECT_EQ(zrs_retrieve_Cache(&back, "eve", "srv"), 35);

    // A login of joe written by root replaces the link with joe's file.
    ZRSLogInfo r = recordOf("joe");
    ASSERT_EQ(zrs_update_Cache(&r), 0);
    EXPECT_EQ(qztest::readFile("/tmp/victim"), "keep me");
    struct stat st;
    ASSERT_EQ(lstat("/usr/QZ/security/cache/U1001.srv", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, kJoe);
    EXPECT_EQ(zrs_retrieve_Cache(&back, "joe", "srv"), 0);
}

TEST_F(LoginCache, ForeignOrTamperedFilesAreRefused) {
    ZRSLogInfo joe = recordOf("joe");
    ASSERT_EQ(zrs_update_Cache(&joe), 0);
    const std::string path = "/usr/QZ/security/cache/U1001.srv";
    const std::string good = qztest::readFile(path);
    ZRSLogInfo eveRecord = recordOf("eve");
    unsigned char eveBytes[ZRS_LOGINFO_SIZE];
    zrs_packLogInfo(eveRecord, eveBytes);

    struct Case {
        const char* what;
        std::string bytes;
        uid_t owner;
        mode_t mode;
        int expected;
    } cases[] = {
        {"joe's own", good, kJoe, 0600, 0},
        {"owned by eve", good, kEve, 0600, 35},
        {"owned by root", good, 0, 0600, 35},
        {"writable by others", good, kJoe, 0666, 35},
        {"short", good.substr(0, 823), kJoe, 0600, 35},
        {"long", good + "x", kJoe, 0600, 35},
        {"naming eve", std::string(reinterpret_cast<char*>(eveBytes), sizeof eveBytes), kJoe, 0600, 35},
        {"unterminated login", std::string(9, 'a') + good.substr(9), kJoe, 0600, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(path.c_str());
        qztest::writeFile(path, c.bytes, c.mode);
        ASSERT_EQ(chown(path.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        ZRSLogInfo back;
        EXPECT_EQ(zrs_retrieve_Cache(&back, "joe", "srv"), c.expected);
    }
    // A directory in the file's place is no cache either.
    unlink(path.c_str());
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    ZRSLogInfo back;
    EXPECT_EQ(zrs_retrieve_Cache(&back, "joe", "srv"), 35);
}

TEST_F(LoginCache, UsersWriteAndRemoveOnlyTheirOwn) {
    ZRSLogInfo joe = recordOf("joe");
    ASSERT_EQ(zrs_update_Cache(&joe), 0);
    EXPECT_EQ(asUser(kEve, [] {
                  ZRSLogInfo mine = recordOf("eve");
                  ZRSLogInfo his = recordOf("joe");
                  // Her own is written; joe's would not be joe's, so it is refused.
                  int rc = zrs_update_Cache(&mine) == 0 ? 0 : 1;
                  rc |= zrs_update_Cache(&his) == 35 ? 0 : 2;
                  // The sticky directory keeps his file from her.
                  rc |= zrs_delete_Cache("joe", "srv") == 35 ? 0 : 4;
                  return rc;
              }),
              0);
    struct stat st;
    ASSERT_EQ(lstat("/usr/QZ/security/cache/U1002.srv", &st), 0);
    EXPECT_EQ(st.st_uid, kEve);
    ZRSLogInfo back;
    EXPECT_EQ(zrs_retrieve_Cache(&back, "joe", "srv"), 0);
    EXPECT_EQ(memcmp(back.passkey, "\0\0\0\0\0\0\0\0", 8), 0);
}

TEST_F(LoginCache, DeletingTheOwnCacheDropsTheLoginRecord) {
    ZRSLogInfo r = recordOf("root");
    ASSERT_EQ(zrs_update_Cache(&r), 0);
    sec_loginfo = new ZRSLogInfo(r);
    EXPECT_EQ(zrs_delete_Cache(sec_loginfo), 0);
    EXPECT_EQ(sec_loginfo, nullptr);
    EXPECT_EQ(access("/usr/QZ/security/cache/U0.srv", F_OK), -1);
    // Nothing left to remove: the record in memory stays.
    sec_loginfo = new ZRSLogInfo(r);
    EXPECT_EQ(zrs_delete_Cache(&r), 35);
    ASSERT_NE(sec_loginfo, nullptr);
    delete sec_loginfo;
    sec_loginfo = nullptr;

    // The named form removes another user's file.
    ZRSLogInfo joe = recordOf("joe");
    ASSERT_EQ(zrs_update_Cache(&joe), 0);
    EXPECT_EQ(zrs_delete_Cache("joe", "srv"), 0);
    EXPECT_EQ(access("/usr/QZ/security/cache/U1001.srv", F_OK), -1);
}

}  // namespace
