// iftypemigrate on a fixture database: the values come back in the new
// enumeration, an already migrated database is left alone, and a failure
// part way leaves the saved values and the upgrade log lines.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "qztest.h"
#include "qzwdb.h"

namespace {

// The directory comes from the running test binary, so the shim is found whatever the working
// directory is. readlink does not end its result with a null byte, so the returned length bounds
// the string. When it fails, dir is empty, rfind gives npos, npos + 1 wraps to 0 and the bare
// library name is returned.
std::string shimPath() {
    char self[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir(self, n > 0 ? static_cast<size_t>(n) : 0);
    return dir.substr(0, dir.rfind('/') + 1) + "libiftype_failshim.so";
}

class IfTypeMigrate : public ::testing::Test {
protected:
    // Builds a fresh default database from base.fields and gives five objects their values. ASSERT
    // is used throughout, because a test on a half built database would fail for unrelated
    // reasons.
    void SetUp() override {
        ASSERT_EQ(0, QZwDbMakeDbDir("default"));
        qztest::RunResult r = qztest::runProgram({qztest::binPath("qzw_fields"), "-c", "-D", "/usr/QZ/databases/default",
                                                  std::string(QZ_SOURCE_DIR) + "/platform/qzw_fields/base.fields"});
        ASSERT_EQ(0, r.exitCode()) << r.err;
        ASSERT_EQ(0, QZwDbInit());
        QZwFieldId f = QZwDbFieldNameToFieldId("SNMP ifType");
        ASSERT_NE(0u, f);
        // the first object has a value, the second none
        const std::vector<std::pair<const char*, int>> objs = {{"a", 6}, {"b", -1}, {"c", 24}, {"d", 0}, {"e", 32}};
        for (const auto& o : objs) {
            QZwObjectId id = QZwDbCreateObjectBySelectionName(o.first);
            ASSERT_NE(0u, id);
            ids_[o.first] = id;
            // 0 is a real value here (object d), so only the negative marker of b skips the write.
            if (o.second >= 0) {
                ASSERT_EQ(0, QZwDbSetFieldEnumByValue(id, f, o.second));
            }
        }
        // The session ends before a test starts the tool. values() and enumName() each open and
        // close their own, so they read what the tool left and not something held since SetUp.
        QZwDone();
    }

    // Each object's value of "SNMP ifType" (-1: none), read afresh.
    std::map<std::string, int> values() {
        std::map<std::string, int> out;
        EXPECT_EQ(0, QZwDbInit());
        QZwFieldId f = QZwDbFieldNameToFieldId("SNMP ifType");
        for (const auto& o : ids_) {
            QZwFieldValue* v = QZwDbGetFieldValue(o.second, f);
            out[o.first] = v ? v->un.enum_val : -1;
            QZwDbFreeFieldValue(v);
        }
        QZwDone();
        return out;
    }
    std::string enumName(int value) {
        EXPECT_EQ(0, QZwDbInit());
        // The name is the caller's to free, so it is copied into a string first. "(none)" stands
        // for a value without a name.
        char* n = QZwDbGetEnumName(QZwDbFieldNameToFieldId("SNMP ifType"), value);
        std::string s = n ? n : "(none)";
        free(n);
        QZwDone();
        return s;
    }
    qztest::RunResult migrate(std::vector<std::string> env = {}) {
        return qztest::runProgram({qztest::binPath("iftypemigrate")}, "", env);
    }

    std::map<std::string, QZwObjectId> ids_;
};

// Must agree with the list in SetUp: the same objects and values, with -1 for b as values()
// reports it.
const std::map<std::string, int> Before = {{"a", 6}, {"b", -1}, {"c", 24}, {"d", 0}, {"e", 32}};

TEST_F(IfTypeMigrate, ValuesComeBackInTheNewEnumeration) {
    // 150 tells the two enumerations apart: without a name before the run, named after it. 154 has
    // no name even afterwards, just past the named 153.
    ASSERT_EQ("(none)", enumName(150)) << "value 150 has no name before";
    qztest::RunResult r = migrate();
    EXPECT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ(Before, values());
    EXPECT_EQ("MPLS Tunnel Virtual Interface", enumName(150));
    EXPECT_EQ("Ethernet CSMACD", enumName(6));
    EXPECT_EQ("Voice Over Frame Relay", enumName(153));
    EXPECT_EQ("(none)", enumName(154));
    std::string e = r.err;
    // The two blanks before the number and the newline after it pin the whole id: a search for 2
    // would otherwise also hit 12 or 21. Object b had no value, so no such line may name it.
    EXPECT_NE(std::string::npos, e.find("0  " + std::to_string(ids_["a"]) + "\n")) << e;
    EXPECT_EQ(std::string::npos, e.find("  " + std::to_string(ids_["b"]) + "\n")) << e;
    EXPECT_NE(std::string::npos, e.find("newFieldId=")) << e;
    EXPECT_NE(std::string::npos, e.find("mig_iftype got ")) << e;
    EXPECT_NE(0, access("/tmp/update.log", F_OK)) << qztest::readFile("/tmp/update.log");

    // The second run must be recognised as a repeat: exit status 0, this one line and nothing else
    // on the error output, and the values unchanged.
    r = migrate();
    EXPECT_EQ(0, r.exitCode());
    EXPECT_EQ("Iftype migration has already been run\n", r.err);
    EXPECT_EQ(Before, values());
}

TEST_F(IfTypeMigrate, FailureAfterTheDeleteLeavesTheSavedValues) {
    // The shim is loaded ahead of the program's own libraries. AddressSanitizer insists on coming
    // first in that order and would stop the program at its start, so its check is switched off
    // for this run.
    qztest::RunResult r = migrate({"LD_PRELOAD=" + shimPath(), "IFTYPE_FAIL_AFTER=1",
                                   "ASAN_OPTIONS=verify_asan_link_order=0"});
    EXPECT_EQ(1, r.exitCode()) << r.err;
    std::string log = qztest::readFile("/tmp/update.log");
    const std::string head = "\nError: Could not set field value during iftype migration, ";
    ASSERT_EQ(0u, log.find(head)) << log;
    size_t saved = log.find("\nThe former values of 'SNMP ifType' are saved in /tmp/iftypemigrate.");
    ASSERT_NE(std::string::npos, saved) << log;
    EXPECT_NE(std::string::npos, log.find("\nError: Database migration failed\n"));
    // Cuts the file's name out of the log, from the search hit at or after saved up to the end of
    // that line.
    std::string path = log.substr(log.find("/tmp/iftypemigrate.", saved));
    path = path.substr(0, path.find('\n'));
    std::string expect;
    // One "id value" line per object that had a value, in the order of creation; b is absent.
    // Object c, for instance, gives its id, a blank and 24.
    for (const char* n : {"a", "c", "d", "e"})
        expect += std::to_string(ids_[n]) + " " + std::to_string(Before.at(n)) + "\n";
    EXPECT_EQ(expect, qztest::readFile(path));
    // one value made it back, the others are only in the saved file
    int back = 0;
    // Counts the objects that have a value again; -1 means none, so 0 for d would still count.
    for (const auto& v : values()) back += v.second >= 0;
    EXPECT_EQ(1, back);
}

// The saved values go to the temporary directory, where anyone makes names:
// names a user made beforehand of the times and process numbers the run may
// have do not keep it from saving them and migrating.
TEST_F(IfTypeMigrate, NamesMadeBeforeInTheTemporaryDirectoryDoNotStopIt) {
    // Taken before the run, so the 60 seconds from here on cover its start. With 599 process
    // numbers for each second that makes 35940 directories.
    const long now = static_cast<long>(time(nullptr));
    ASSERT_EQ(0, qztest::asMemberOf(4242, [&] {
        for (long t = now; t < now + 60; ++t)
            for (int pid = 1; pid < 600; ++pid) {
                const std::string n = "/tmp/iftypemigrate." + std::to_string(t) + "." + std::to_string(pid) + ".values";
                if (mkdir(n.c_str(), 0755) != 0) return 1;
            }
        return 0;
    }));
    qztest::RunResult r = migrate();
    EXPECT_EQ(0, r.exitCode()) << r.err << qztest::readFile("/tmp/update.log");
    EXPECT_EQ(Before, values());
    EXPECT_EQ("MPLS Tunnel Virtual Interface", enumName(150));
    // A shell is needed to expand the pattern. The directories would otherwise stay behind in /tmp
    // for later tests.
    qztest::runProgram({"/bin/sh", "-c", "rm -rf /tmp/iftypemigrate.*"});
}

TEST_F(IfTypeMigrate, NoDatabaseOrFieldIsLogged) {
    // the upgrade log is never written through a link
    qztest::writeFile("/tmp/elsewhere", "keep");
    ASSERT_EQ(0, symlink("/tmp/elsewhere", "/tmp/update.log"));
    ASSERT_EQ(0, system("rm -rf /usr/QZ/databases/default"));
    EXPECT_EQ(1, migrate().exitCode());
    EXPECT_EQ("keep", qztest::readFile("/tmp/elsewhere"));
    // The link has to go before the next run, whose log is to be a regular file with exactly the
    // expected text.
    unlink("/tmp/update.log");
    EXPECT_EQ(1, migrate().exitCode());
    EXPECT_EQ("\nError: Could not connect to database for iftype migration.\n", qztest::readFile("/tmp/update.log"));

    // Removes the first message, since the check below wants the next one at position 0. The new
    // database directory has no field definitions, so the run gets past connecting and fails at
    // the field lookup.
    unlink("/tmp/update.log");
    ASSERT_EQ(0, QZwDbMakeDbDir("default"));
    EXPECT_EQ(1, migrate().exitCode());
    std::string log = qztest::readFile("/tmp/update.log");
    EXPECT_EQ(0u, log.find("\nError: Could not get field id of 'SNMP ifType' during iftype migration, ")) << log;
    EXPECT_NE(std::string::npos, log.find("\nError: Database migration failed\n"));
}

}  // namespace
