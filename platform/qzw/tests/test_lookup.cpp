// The installation and server lookups: which server a station uses and
// whether it is a client of it, the map modes and the path helpers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ostream>
#include <string>

#include "qzlookup.h"
#include "qztest.h"

namespace {

// Checks how the server name, the client state and the map directory follow from ZRSERVER, ZRMODE
// and the server file, and how paths are joined and directories made. The Lookup fixture clears
// these three inputs around each of its tests, so a test sets just what it needs. The
// parameterised tests run one check over a table of cases, while the path and directory tests need
// none of that state.
std::string hostName() {
    char n[256] = {};
    // One octet is held back because gethostname need not terminate a name it cuts short; the
    // zeroed last octet does.
    gethostname(n, sizeof n - 1);
    return n;
}

// Takes over the malloc'ed string and frees it. A null result becomes "(null)", so a failed lookup
// shows as a mismatch and not as a crash.
std::string owned(char* s) {
    std::string r = s ? s : "(null)";
    free(s);
    return r;
}

class Lookup : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("ZRSERVER");
        unsetenv("ZRMODE");
        // The file may well be absent, so the result is ignored. This is the real installed path,
        // so running these tests removes a station's own server file.
        unlink("/usr/QZ/conf/server");
    }
    void TearDown() override { SetUp(); }
};

TEST_F(Lookup, ServerComesFromEnvironmentThenFileThenThisHost) {
    EXPECT_EQ(hostName(), owned(QZDefaultServerName()));
    EXPECT_EQ(0, ZRisClient());

    // Comment and blank lines are skipped, leading blanks are dropped, and the name ends at the
    // next blank.
    qztest::writeFile("/usr/QZ/conf/server", "# the station's server\n\n   nms.example.invalid  trailing words\n");
    EXPECT_EQ("nms.example.invalid", owned(QZDefaultServerName()));
    EXPECT_EQ("nms.example.invalid", owned(_QZDefaultServerName()));
    EXPECT_NE(0, ZRisClient());

    // The file is still in place here, so this shows that the environment wins over it.
    setenv("ZRSERVER", "other.invalid", 1);
    EXPECT_EQ("other.invalid", owned(QZDefaultServerName()));
    EXPECT_NE(0, _ZRisClient());

    // A name of exactly QZ_MAX_SERVER_NAME characters is accepted. One more gives null and
    // ENAMETOOLONG, with no fallback to the file that still names a server.
    std::string limit(QZ_MAX_SERVER_NAME, 'h');
    setenv("ZRSERVER", limit.c_str(), 1);
    EXPECT_EQ(limit, owned(QZDefaultServerName()));
    setenv("ZRSERVER", (limit + "h").c_str(), 1);
    errno = 0;
    EXPECT_EQ(nullptr, QZDefaultServerName());
    EXPECT_EQ(ENAMETOOLONG, errno);
    EXPECT_EQ(0, ZRisClient()) << "an unusable server name makes no client";
}

struct HostCase {
    const char* label;
    std::string server;
    int client;
};
// gtest finds this by argument lookup and prints the label in place of the struct's raw bytes.
void PrintTo(const HostCase& c, std::ostream* os) { *os << c.label; }

// Deriving from Lookup gives each case the same clearing of variables and file.
class LookupHosts : public Lookup, public ::testing::WithParamInterface<HostCase> {};

TEST_P(LookupHosts, ClientStationTest) {
    setenv("ZRSERVER", GetParam().server.c_str(), 1);
    EXPECT_EQ(GetParam().client, ZRisClient() ? 1 : 0);
}

// The own name counts as this host with a domain added too, and localhost does in any case, but an
// X in front makes it another host. The labels become test names, so they must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lookup, LookupHosts,
                         ::testing::Values(HostCase{"this_host", hostName(), 0},
                                           HostCase{"this_host_other_case", std::string("X") + hostName(), 1},
                                           HostCase{"localhost", "LocalHost", 0},
                                           HostCase{"with_domain", hostName() + ".example.invalid", 0},
                                           HostCase{"other", "zz-not-this-host.invalid", 1}),
                         [](const ::testing::TestParamInfo<HostCase>& i) { return std::string(i.param.label); });

TEST_F(Lookup, ModeAndMapDirectories) {
    EXPECT_STREQ("/usr/QZ/conf", _QZconfDirName());
    EXPECT_STREQ("/usr/QZ/conf", _QZDefaultconfDirName());
    EXPECT_EQ(0, QZDefMode());
    EXPECT_STREQ("/usr/QZ/databases/maps", _QZmapdbDirName());
    EXPECT_STREQ("/usr/QZ/databases/defmap", QZdefmapDirName());
    EXPECT_STREQ("/usr/QZ/databases/snmpCollect", _QZsnmpCollectDirName());
    setenv("ZRMODE", "1", 1);
    EXPECT_EQ(1, QZDefMode());
    EXPECT_STREQ("/usr/QZ/databases/maps", _QZmapdbDirName()) << "the server keeps one set of maps";
    // Only mode 1 and a foreign server together give the directory with the host's name; setting
    // the mode back to 0 below is enough to lose it.
    setenv("ZRSERVER", "other.invalid", 1);
    EXPECT_EQ("/usr/QZ/databases/maps." + hostName(), std::string(_QZmapdbDirName()));
    setenv("ZRMODE", "0", 1);
    EXPECT_EQ(0, _QZDefMode());
    EXPECT_STREQ("/usr/QZ/databases/maps", _QZmapdbDirName());
}

struct ConcatCase {
    const char* label;
    const char* path;
    const char* component;
    const char* result;
};
void PrintTo(const ConcatCase& c, std::ostream* os) { *os << c.label; }

class LookupConcat : public ::testing::TestWithParam<ConcatCase> {};

TEST_P(LookupConcat, AppendsOneSeparator) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "%s", GetParam().path);
    // The path is extended in place and returned, so the buffer needs room for the result, and it
    // is filled afresh before the second call.
    EXPECT_EQ(buf, QZConcatPath(buf, GetParam().component));
    EXPECT_STREQ(GetParam().result, buf);
    std::snprintf(buf, sizeof buf, "%s", GetParam().path);
    EXPECT_STREQ(GetParam().result, _QZConcatPath(buf, GetParam().component));
}

// A slash is added only between two non-empty parts, and only if the path doesn't end in one
// already.
INSTANTIATE_TEST_SUITE_P(Lookup, LookupConcat,
                         ::testing::Values(ConcatCase{"plain", "/usr/QZ/conf", "qzsuf", "/usr/QZ/conf/qzsuf"},
                                           ConcatCase{"trailing_slash", "/usr/QZ/", "conf", "/usr/QZ/conf"},
                                           ConcatCase{"empty_component", "/usr/QZ", "", "/usr/QZ"},
                                           ConcatCase{"null_component", "/usr/QZ", nullptr, "/usr/QZ"},
                                           ConcatCase{"empty_path", "", "rel", "rel"}),
                         [](const ::testing::TestParamInfo<ConcatCase>& i) { return std::string(i.param.label); });

// The result is 1 when a directory was made, 0 when it was already there, and -1 with errno set on
// failure.
TEST(LookupMakeDir, MakesParentsOnlyWhenAsked) {
    std::string base = qztest::makeTempDir("mk");
    std::string deep = base + "/a/b/c";
    errno = 0;
    EXPECT_EQ(-1, QZMakeDir(deep.c_str(), 0755, 0));
    EXPECT_EQ(ENOENT, errno);
    EXPECT_EQ(1, QZMakeDir(deep.c_str(), 0755, 1));
    struct stat st;
    ASSERT_EQ(0, stat(deep.c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(0, _QZMakeDir(deep.c_str(), 0755, 1)) << "an existing directory is no failure";
    qztest::writeFile(base + "/file", "x");
    errno = 0;
    // A plain file in the way is told apart from an existing directory and reported as ENOTDIR.
    EXPECT_EQ(-1, QZMakeDir((base + "/file").c_str(), 0755, 0));
    EXPECT_EQ(ENOTDIR, errno);
    EXPECT_EQ(-1, QZMakeDir((base + "/file/sub").c_str(), 0755, 1));
}

}  // namespace
