// Each user's default map in the real dbm database "defmap_db".
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "model/DefaultMap.h"
#include "qzlookup.h"
#include "qztest.h"
#include "require.h"

namespace {

constexpr unsigned kQzGid = 4711;
constexpr uid_t kUserA = 2001;
constexpr uid_t kUserB = 2002;

// Runs f as the user (a member of group qz, as operators are) and comes back.
template <class F>
auto asUser(uid_t uid, F f) {
    gid_t groups[] = {kQzGid};
    EXPECT_EQ(setgroups(1, groups), 0);
    EXPECT_EQ(setresgid(kQzGid, kQzGid, 0), 0);
    EXPECT_EQ(setresuid(uid, uid, 0), 0);
    auto r = f();
    EXPECT_EQ(setresuid(0, 0, 0), 0);
    EXPECT_EQ(setresgid(0, 0, 0), 0);
    return r;
}

std::string take(char* text) {
    std::string s = text ? text : "<none>";
    free(text);
    return s;
}

struct DefaultMaps : ::testing::Test {
    void SetUp() override {
        QZTEST_REQUIRE(geteuid() == 0, "root", "the test acts as two users");
        ASSERT_TRUE(qztest::overlayGroup("qz", kQzGid));
        unsetenv("ZRMODE");
    }
};

TEST_F(DefaultMaps, TwoUsersKeepTheirOwnAndRemovalTakesEveryUsersEntry) {
    const std::string dir = QZdefmapDirName();
    struct stat st;
    ASSERT_NE(stat(dir.c_str(), &st), 0);   // made on first use, with its parents

    // The first use (the install step's, as root) makes the directory; a
    // user without an entry then reads none, and no error.
    EXPECT_EQ(take(getDefaultMap()), "<none>");
    EXPECT_EQ(take(asUser(kUserA, [] { return getDefaultMap(); })), "<none>");
    EXPECT_EQ(UDMError, 0);

    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 02770u);
    EXPECT_EQ(st.st_gid, kQzGid);
    for (const char* f : {"/defmap_db.pag", "/defmap_db.dir"}) {
        SCOPED_TRACE(f);
        ASSERT_EQ(stat((dir + f).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0660u);
        EXPECT_EQ(st.st_gid, kQzGid);
    }

    EXPECT_EQ(asUser(kUserA, [] { return setDefaultMap("first"); }), 0);
    EXPECT_EQ(asUser(kUserA, [] { return setDefaultMap("campus"); }), 0);   // replaces
    EXPECT_EQ(asUser(kUserB, [] { return setDefaultMap("lab"); }), 0);
    EXPECT_EQ(take(asUser(kUserA, [] { return getDefaultMap(); })), "campus");
    EXPECT_EQ(take(asUser(kUserB, [] { return getDefaultMap(); })), "lab");

    // The record carries the user id it is stored under.
    DefaultMapDb* db = openDefaultMapDb();
    ASSERT_NE(db, nullptr);
    dbmap* rec = dbmGetByInt(db, static_cast<int>(kUserB));
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->uid, static_cast<long>(kUserB));
    EXPECT_EQ(take(rec->mapName), "lab");
    EXPECT_EQ(dbmStoreByInt(db, 3003, "campus"), 0);
    closeDefaultMapDb(db);

    // Removing a map takes it from every user whose default it is.
    EXPECT_EQ(removeDefaultMapEntries("campus"), 0);
    EXPECT_EQ(take(asUser(kUserA, [] { return getDefaultMap(); })), "<none>");
    EXPECT_EQ(take(asUser(kUserB, [] { return getDefaultMap(); })), "lab");
    db = openDefaultMapDb();
    EXPECT_EQ(dbmGetByInt(db, 3003), nullptr);
    closeDefaultMapDb(db);
    EXPECT_EQ(removeDefaultMapEntries("nothing"), 0);
}

// A name the record cannot hold is not stored, and the caller hears of it.
TEST_F(DefaultMaps, FailedStoreIsReported) {
    EXPECT_EQ(setDefaultMap("kept"), 0);
    EXPECT_EQ(setDefaultMap(std::string(300, 'm').c_str()), -1);
    EXPECT_EQ(take(getDefaultMap()), "kept");
}

// A directory the database cannot be made in: every call fails and says so.
TEST_F(DefaultMaps, UnopenableDatabaseFailsEveryCall) {
    std::string dir = QZdefmapDirName();
    std::string parent = dir.substr(0, dir.rfind('/'));
    ASSERT_EQ(QZMakeDir(parent.c_str(), 0755, 1) >= 0, true);
    qztest::writeFile(dir, "not a directory");
    EXPECT_EQ(setDefaultMap("x"), -1);
    EXPECT_EQ(UDMError, 1);
    EXPECT_EQ(getDefaultMap(), nullptr);
    EXPECT_EQ(removeDefaultMapEntries("x"), -1);
    EXPECT_EQ(openDefaultMapDb(), nullptr);
}

// A member of qz puts links where root is about to make the database: in
// place of its directory, or of its files in a directory of their own.
// Root makes nothing through them and their targets keep their bytes.
TEST_F(DefaultMaps, LinksAMemberPlantedAreNeverFollowedByRoot) {
    const std::string dir = QZdefmapDirName();
    const std::string parent = dir.substr(0, dir.rfind('/'));
    ASSERT_EQ(QZMakeDir(parent.c_str(), 0755, 1) >= 0, true);
    ASSERT_EQ(chown(parent.c_str(), 0, kQzGid), 0);
    ASSERT_EQ(chmod(parent.c_str(), 01770), 0);
    ASSERT_EQ(mkdir("/tmp/elsewhere", 0755), 0);
    qztest::writeFile("/tmp/victim", "precious\n", 0600);
    struct Case {
        const char* what;
        std::function<int()> plant;
    } cases[] = {
        {"directory", [&] { return symlink("/tmp/elsewhere", dir.c_str()); }},
        {"files",
         [&] {
             if (mkdir(dir.c_str(), 02770) != 0) return 1;
             for (const char* f : {"/defmap_db.pag", "/defmap_db.dir"})
                 if (symlink("/tmp/victim", (dir + f).c_str()) != 0) return 2;
             return 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(qztest::asMemberOf(kQzGid, c.plant), 0);
        EXPECT_EQ(setDefaultMap("x"), -1);
        EXPECT_EQ(openDefaultMapDb(), nullptr);
        EXPECT_EQ(qztest::readFile("/tmp/victim"), "precious\n");
        struct stat st;
        EXPECT_NE(lstat("/tmp/elsewhere/defmap_db.pag", &st), 0) << "made through the link";
        qztest::runProgram({"/bin/rm", "-rf", dir});
    }
}

// The record's XDR form: the nullable name, then the id as 4 big-endian bytes.
TEST(DefaultMapCodec, RoundTripAndLimits) {
    dbmap rec;
    char name[] = "campus";
    rec.mapName = name;
    rec.uid = 258;
    char* data = nullptr;
    int len = 0;
    ASSERT_NE(encodeMapName(&rec, &data, &len), 0);
    ASSERT_GE(len, 4);
    EXPECT_EQ(std::string(data + len - 4, 4), std::string("\0\0\x01\x02", 4));
    auto* back = static_cast<dbmap*>(decodeMapName(data, len));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->uid, 258);
    EXPECT_EQ(take(back->mapName), "campus");
    free(data);
    // Truncated bytes decode to nothing.
    ASSERT_NE(encodeMapName(&rec, &data, &len), 0);
    EXPECT_EQ(decodeMapName(data, len - 2), nullptr);
    free(data);
    XDR x;
    char buf[16];
    xdrmem_create(&x, buf, sizeof buf, XDR_ENCODE);
    EXPECT_EQ(xdr_dbmap(&x, nullptr), 0);
}

}  // namespace
