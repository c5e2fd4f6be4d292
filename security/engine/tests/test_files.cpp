// The account files kept in the private directories: the LSF table of an
// account, the user-information file and the US download it drives (through
// our server zrauthd), and the RAPPS lookup.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "authserver_fixture.h"
#include "enginetest.h"
#include "qztest.h"
#include "zrgss/zelta_files.h"
#include "zrgss/zelta_names.h"
#include "zrgss/zelta_nsm.h"

namespace {

const char* kSocket = "/tmp/agent/.zelta_as_req";

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        enginetest::installEngineFiles(std::string("cacheroot /tmp/tkt/\ncomdname ") + kSocket +
                                       "\nlsfroot /tmp/files/lsf/\nusroot /tmp/files/us/\n");
        ASSERT_EQ(mkdir("/tmp/files", 0755), 0);
        ASSERT_EQ(mkdir("/tmp/files/lsf", 0700), 0);
        ASSERT_EQ(mkdir("/tmp/files/us", 0700), 0);
    }
    void TearDown() override {
        if (server_ > 0) qztest::stopProgram(server_);
    }
    void startServer() {
        ASSERT_EQ(mkdir("/tmp/agent", 0755), 0);
        ASSERT_EQ(mkdir("/tmp/as", 0700), 0);
        zelta_principal as = nullptr;
        ASSERT_EQ(get_AS_name(&as), 0);
        char* asText = nullptr;
        zelta_unparse_name(as, &asText);
        xfree_princ(as);
        // alice (password "secret1"), who logs on: the server hands files only
        // to a principal that holds its ticket for the server.
        qztest::writeFile("/tmp/as/principals",
                          std::string(asText) + " 0123456789abcdef\n" + authserver::nameText("alice") + " " +
                              authserver::keyHex("alice", "secret1") + "\n",
                          0600);
        free(asText);
        server_ = qztest::startProgram({qztest::binPath("zrauthd"), "--socket", kSocket, "--db",
                                        "/tmp/as/principals", "--files", "/tmp/as"});
        ASSERT_GT(server_, 0);
        ASSERT_TRUE(qztest::eventually(
            [] {
                struct stat st;
                return lstat(kSocket, &st) == 0 && S_ISSOCK(st.st_mode);
            },
            5000));
        uint32_t minor = 0;
        NSM_DATA pw = {7, reinterpret_cast<unsigned char*>(const_cast<char*>("secret1"))};
        ASSERT_EQ(nsm_login(&minor, "alice", &pw, 0), 0u) << minor;
    }
    pid_t server_ = -1;
};

}  // namespace

TEST_F(Files, LsfTableTakesTheAccountsFilesAndFindsOneByItsFirstLine) {
    const struct {
        const char* name;
        const char* firstLine;
    } files[] = {
        {"ABCDEF07.LSF", "APPL:KEY7\n"}, {"ABC01.lsf", "APPL:KEY1\n"}, {"XYZ03.LSF", "APPL:KEY3\n"},
        {"ABC.LSF", "APPL:NONE\n"},      {"ABCDE.TXT", "APPL:KEY1\n"},
    };
    for (const auto& f : files) qztest::writeFile(std::string("/tmp/files/lsf/") + f.name, f.firstLine, 0600);
    std::vector<LSFTABLE> table(ZELTA_LSF_TABLE_SIZE);
    EXPECT_EQ(create_lsf_table(table.data(), "ABCDEFGH"), 8);
    std::vector<std::string> taken;
    for (const LSFTABLE* t = table.data(); t->series != -1; ++t) taken.push_back(t->name);
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(taken, (std::vector<std::string>{"ABC01.lsf", "ABCDEF07.LSF"}));
    // The account as given lower-case matches the upper-case prefixes too.
    EXPECT_EQ(create_lsf_table(table.data(), "abcdefgh"), 8);
    EXPECT_EQ(create_lsf_table(table.data(), "QQQ"), 0);

    struct Case {
        const char* account;
        const char* second;
        const char* first;
        zelta_error_code rc;
        const char* found;
    } cases[] = {
        {"ABCDEFGH", "KEY7", "APPL", 0, "ABCDEF07.LSF"},
        {"ABCDEFGH", "KEY1", "APPL", 0, "ABC01.lsf"},
        {"ABCDEFGH", "KEY3", "APPL", GXQ_E_LSF_NOT_FOUND, ""},   // another account's file
        {"ABCDEFGH", "KEY", "APPL", GXQ_E_LSF_NOT_FOUND, ""},    // the whole line must match
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.account) + " " + c.second);
        char name[13] = "";
        EXPECT_EQ(get_lsf_file(c.account, c.second, c.first, name), c.rc);
        EXPECT_STREQ(name, c.found);
    }
    char name[13] = "";
    EXPECT_EQ(get_lsf_file(nullptr, "KEY7", "APPL", name), GXQ_E_FILE_ARG);
}

TEST_F(Files, LsfTableRefusesAnAccountWithEveryIdentifierUsed) {
    qztest::writeFile("/tmp/files/lsf/AB99.LSF", "APPL:KEY\n", 0600);
    char name[13] = "";
    EXPECT_EQ(get_lsf_file("ABX", "KEY", "APPL", name), GXQ_E_FILE_IO);
}

TEST_F(Files, VersionAndRealmOfSignonFiles) {
    qztest::writeFile("/tmp/files/lsf/GOOD.LSF", "version 12\nREALM Sekvo Realm\nrecords\n", 0600);
    qztest::writeFile("/tmp/files/lsf/NOREALM.LSF", "VERSION 3\n", 0600);
    qztest::writeFile("/tmp/files/lsf/BADVER.LSF", "VERSION 0\nREALM x\n", 0600);
    struct Case {
        const char* name;
        int kind;
        zelta_error_code rc;
        int version;
        const char* realm;
    } cases[] = {
        {"GOOD.LSF", 1, 0, 12, "Sekvo Realm"},
        {"NOREALM.LSF", 1, GXQ_E_FILE_IO, 0, nullptr},
        {"BADVER.LSF", 1, GXQ_E_VERSION_RANGE, 0, nullptr},
        {"MISSING.LSF", 1, GXQ_E_LSF_OPEN, 0, nullptr},
        {"MISSING", 3, 0, 0, nullptr},                  // a US file not yet fetched
        {"../lsf/GOOD.LSF", 3, GXQ_E_FILE_NAME, 0, nullptr},
        {"GOOD.LSF", 2, NSM_E_FILE_TYPE, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int version = -1;
        char* realm = nullptr;
        EXPECT_EQ(get_file_version_realm(nullptr, c.name, c.kind, 0, &version, &realm), c.rc);
        if (!c.rc) {
            EXPECT_EQ(version, c.version);
        }
        EXPECT_STREQ(realm, c.realm);
        free(realm);
    }
}

TEST_F(Files, UserInformationFileIsPrivateAndReadBack) {
    char line1[] = "USFILE1 7";
    char line2[] = "ignored\n";
    char* records[] = {line1, line2, nullptr};
    ASSERT_EQ(create_USINFO_file(records), 0);
    char* path = nullptr;
    ASSERT_EQ(zelta_usinfo_pathname(&path), 0);
    EXPECT_STREQ(path, "/tmp/files/us/USINFO");
    EXPECT_EQ(qztest::readFile(path), "USFILE1 7\nignored\n");
    struct stat st;
    ASSERT_EQ(stat(path, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    char name[ZELTA_PATH_SIZE];
    int version = 0;
    EXPECT_EQ(get_us_file_name_version(name, &version), 0);
    EXPECT_STREQ(name, "USFILE1");
    EXPECT_EQ(version, 7);
    // Never written through a link planted in its place.
    unlink(path);
    ASSERT_EQ(symlink("/tmp/files/elsewhere", path), 0);
    EXPECT_EQ(create_USINFO_file(records), GXQ_E_USINFO_WRITE);
    EXPECT_NE(access("/tmp/files/elsewhere", F_OK), 0);
    free(path);
}

// The US file is fetched when the user-information file names a newer
// version (or 1 over 9998), never over 9999.
TEST_F(Files, UsFileIsDownloadedOnlyWhenTheServerHasANewerOne) {
    startServer();
    qztest::writeFile("/tmp/as/USFILE1", "VERSION 5\nREALM R\nserver copy");
    struct Case {
        int wanted;
        const char* local;   // null: no local file
        bool fetched;
    } cases[] = {
        {5, nullptr, true},
        {5, "VERSION 4\nREALM R\nlocal copy\n", true},
        {5, "VERSION 5\nREALM R\nlocal copy\n", false},
        {1, "VERSION 9998\nREALM R\nlocal copy\n", true},
        {5, "VERSION 9999\nREALM R\nlocal copy\n", false},
        {0, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.wanted) + " " + (c.local ? c.local : "none"));
        unlink("/tmp/files/us/USFILE1");
        if (c.local) qztest::writeFile("/tmp/files/us/USFILE1", c.local, 0600);
        std::string info = "USFILE1 " + std::to_string(c.wanted);
        char* records[] = {&info[0], nullptr};
        ASSERT_EQ(create_USINFO_file(records), 0);
        char* name = nullptr;
        EXPECT_EQ(check_download_USfile("alice", &name), 0);
        EXPECT_STREQ(name, "USFILE1");
        free(name);
        const std::string now = access("/tmp/files/us/USFILE1", F_OK) == 0
                                    ? qztest::readFile("/tmp/files/us/USFILE1")
                                    : std::string();
        EXPECT_EQ(now.find("server copy") != std::string::npos, c.fetched) << now;
    }
    // A name in the user-information file that would leave the directory.
    char evil[] = "../../as/USFILE1 5";
    char* records[] = {evil, nullptr};
    ASSERT_EQ(create_USINFO_file(records), 0);
    char* name = nullptr;
    EXPECT_EQ(check_download_USfile("alice", &name), GXQ_E_FILE_NAME);
    free(name);
}

TEST_F(Files, RappsLineGivesTheLsfFileOfAnApplication) {
    startServer();
    qztest::writeFile("/tmp/as/ACCOUNTS",
                      "PAYROLL/SYS1 PAY.LSF 4\nMAIL/SYS2\nNOLSF/SYS3 \nEVIL/SYS4 ../x 1\n~~LAST~~\nuser1\n");
    ASSERT_EQ(down_load_RAPPS_RUSERS(0, "alice"), 0);
    struct stat st;
    ASSERT_EQ(stat(zelta_rapps_path(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(qztest::readFile(zelta_rusers_path()), "user1\n");
    struct Case {
        const char* first;
        const char* second;
        zelta_error_code rc;
        const char* lsf;
        int series;
    } cases[] = {
        {"PAY", "SYS", 0, "PAY.LSF", 4},               // keys match as prefixes
        {"PAYROLL", "SYS9", GXQ_E_RAPPS_NOT_FOUND, "", 0},
        {"MAIL", "SYS2", GXQ_E_RAPPS_NO_LSF, "", 0},
        {"EVIL", "SYS4", GXQ_E_RAPPS_NO_LSF, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        char lsf[13] = "junk";
        char path[ZELTA_PATH_SIZE] = "";
        int series = -1;
        EXPECT_EQ(get_RAPPS_LSF_info(0, nullptr, c.first, c.second, lsf, &series, path), c.rc);
        EXPECT_STREQ(lsf, c.lsf);
        EXPECT_EQ(series, c.series);
    }
    delete_Rx_files();
    char lsf[13], path[ZELTA_PATH_SIZE] = "";
    int series = 0;
    EXPECT_EQ(get_RAPPS_LSF_info(0, nullptr, "PAY", "SYS", lsf, &series, path), GXQ_E_FILE_IO);
    EXPECT_STREQ(path, zelta_rapps_path());
}
