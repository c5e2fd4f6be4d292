// setmaint over a real object database whose collection fields a real zrcold
// created; definitions come from the daemon and from other writers of the
// database.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include <string>
#include <vector>

#include "objdb_setup.h"
#include "qztest.h"
#include "qzwdb.h"
#include "secpeer.h"
#include "zrcollection.h"

namespace {

std::string golden(const std::string& name) { return qztest::readFile(std::string(COLTOOLS_GOLDEN_DIR) + "/" + name); }

qztest::RunResult setmaint(std::vector<std::string> args) {
    args.insert(args.begin(), qztest::binPath("setmaint"));
    return qztest::runProgram(args);
}

class Setmaint : public ::testing::Test {
protected:
    void SetUp() override {
        port_ = qztest::freeLoopbackPort();
        secPort_ = qztest::freeLoopbackPort();
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "zrcold " + std::to_string(port_) + "/tcp\nzrsecd " +
                                                             std::to_string(secPort_) + "/tcp\n"));
        setenv("ZRSERVER", "127.0.0.1", 1);
        // setmaint asks the security service; the local root switches it off.
        startSecurity("SECURITY_LEVEL_FLAG = OFF\n");
        ASSERT_TRUE(qztest::openObjectDatabase());
        QZwFieldId router = QZwDbCreateField("isRouter", qzwBooleanField, QZW_CAPABILITY_FIELD);
        ASSERT_NE(0u, QZwDbCreateField("ifcount", qzwIntField, 0));
        QZwObjectId a = QZwDbCreateObjectBySelectionName("alpha");
        ASSERT_TRUE(router && a);
        ASSERT_EQ(0, QZwDbSetFieldBooleanValue(a, router, 1));
        // The daemon creates the collection fields at its start.
        pid_ = qztest::startProgram({qztest::binPath("zrcold"), "-i", "1"});
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(qztest::waitForTcpPort(port_, 20000));
    }
    void TearDown() override {
        zrCollectionDone();
        stopDaemon();
        stopSecurity();
        QZwDone();
    }
    // Our security daemon with the given settings, its keys made from fresh
    // seeds.
    void startSecurity(const std::string& conf) {
        stopSecurity();
        static bool engine = false;
        if (!engine) {
            secpeer::installEngine();
            engine = true;
        }
        ASSERT_EQ(0, system("mkdir -p /usr/QZ/security/conf && install -d -m 0700 /usr/QZ/security/Daemons && "
                            "head -c 32 /dev/urandom > /usr/QZ/security/conf/zrsecd.seed && "
                            "head -c 32 /dev/urandom > /usr/QZ/security/conf/zrsecltd.seed && "
                            "chmod 0600 /usr/QZ/security/conf/*.seed"));
        chmod("/usr/QZ/sockets", 0755);
        qztest::writeFile("/usr/QZ/security/conf/sec.conf", conf, 0644);
        secPid_ = qztest::startProgram({qztest::binPath("zrsecd")});
        ASSERT_GT(secPid_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket("/usr/QZ/sockets/ZRSEC.s", 20000));
        ASSERT_TRUE(qztest::waitForTcpPort(secPort_, 20000));
    }
    void stopSecurity() {
        if (secPid_ > 0) qztest::stopProgram(secPid_);
        secPid_ = -1;
        unlink("/usr/QZ/sockets/ZRSEC.s");
    }
    void stopDaemon() {
        if (pid_ > 0) qztest::stopProgram(pid_);
        pid_ = -1;
    }
    // A definition written straight into the database, rule split over the
    // given rule fields, as other writers of the database may leave it.
    void rawDefinition(const char* name, const char* desc, const std::vector<const char*>& rules) {
        static const char* const ruleFields[] = {"zrCollectionRule", "zrCollectionRule2", "zrCollectionRule3"};
        QZwObjectId o = QZwDbCreateObject(nullptr);
        ASSERT_NE(0u, o);
        ASSERT_EQ(0, QZwDbSetFieldBooleanValue(o, QZwDbFieldNameToFieldId("isCollection"), 1));
        ASSERT_EQ(0, QZwDbSetFieldStringValue(o, QZwDbFieldNameToFieldId("zrCollectionName"), name));
        if (desc) {
            ASSERT_EQ(0, QZwDbSetFieldStringValue(o, QZwDbFieldNameToFieldId("zrCollectionDescription"), desc));
        }
        for (size_t k = 0; k < rules.size(); ++k)
            ASSERT_EQ(0, QZwDbSetFieldStringValue(o, QZwDbFieldNameToFieldId(ruleFields[k]), rules[k]));
    }
    void fixtureDefinitions() {
        ASSERT_GE(zrCollectionOpen(), 0) << zrCollectionErrorMsg(zrCollectionError());
        ASSERT_EQ(0, zrCollectionAdd("routers", "core: and edge", "isRouter = true", 0));
        ASSERT_EQ(0, zrCollectionAdd("quiet", "", "ifcount < 2", 0));
        ASSERT_EQ(0, zrCollectionDone());
        rawDefinition("split", "rule in two fields", {"isRouter = true ||", " ifcount > 3"});
        rawDefinition("wrapped", nullptr, {"ifcount = 1\n|| ifcount = 4"});
    }

    uint16_t port_ = 0;
    uint16_t secPort_ = 0;
    pid_t pid_ = -1;
    pid_t secPid_ = -1;
};

TEST_F(Setmaint, DumpRemoveLoadDumpGivesTheSameFile) {
    fixtureDefinitions();
    auto r = setmaint({"-d", "/tmp/first.conf"});
    ASSERT_EQ(0, r.exitCode()) << r.out << r.err;
    EXPECT_EQ(golden("setmaint_dump.conf"), qztest::readFile("/tmp/first.conf"));

    stopDaemon();
    for (const char* name : {"routers", "quiet", "split", "wrapped"}) {
        r = setmaint({"-r", name});
        EXPECT_EQ(0, r.exitCode());
        EXPECT_EQ(std::string("setmaint: Kohort ") + name + " deleted.\n", r.out);
    }
    r = setmaint({"-v"});
    EXPECT_EQ("setmaint: No Kohort entries found.\n", r.out);

    r = setmaint({"-l", "/tmp/first.conf"});
    ASSERT_EQ(0, r.exitCode()) << r.out << r.err;
    EXPECT_EQ("", r.out);
    r = setmaint({"-d", "/tmp/second.conf"});
    ASSERT_EQ(0, r.exitCode());
    EXPECT_EQ(qztest::readFile("/tmp/first.conf"), qztest::readFile("/tmp/second.conf"));
}

TEST_F(Setmaint, WithoutAFileNameTheDefaultFileIsUsed) {
    fixtureDefinitions();
    ASSERT_TRUE(mkdir("/usr/QZ/conf", 0755) == 0 || errno == EEXIST);
    ASSERT_EQ(0, setmaint({"-d"}).exitCode());
    EXPECT_EQ(golden("setmaint_dump.conf"), qztest::readFile("/usr/QZ/conf/collection.conf"));
    // Loading the dump back replaces each definition instead of adding a
    // second one of the same name.
    auto r = setmaint({"-l"});
    ASSERT_EQ(0, r.exitCode()) << r.out;
    EXPECT_EQ("setmaint: Kohort routers replaced.\nsetmaint: Kohort quiet replaced.\n"
              "setmaint: Kohort split replaced.\nsetmaint: Kohort wrapped replaced.\n",
              r.out);
    ASSERT_EQ(0, setmaint({"-d", "/tmp/again.conf"}).exitCode());
    EXPECT_EQ(golden("setmaint_dump.conf"), qztest::readFile("/tmp/again.conf"));
}

// A loaded record takes the place of the definition of its name, fields it
// leaves empty included; where several bear the name, which one it means is
// unknown and the record is refused.
TEST_F(Setmaint, LoadReplacesOneDefinitionOfTheNameAndRefusesAmbiguousOnes) {
    rawDefinition("split", "old words", {"isRouter = true ||", " ifcount > 3", "|| ifcount = 9"});
    rawDefinition("twin", "first", {"ifcount = 1"});
    rawDefinition("twin", "second", {"ifcount = 2"});
    stopDaemon();
    qztest::writeFile("/tmp/in.conf",
                      "name:split\ndesc:\nrule:ifcount = 7\nrule:\nrule:\nrule:\nrule:\nrule:\nrule:\nrule:\n\n"
                      "name:twin\ndesc:third\nrule:ifcount = 3\nrule:\nrule:\nrule:\nrule:\nrule:\nrule:\nrule:\n\n"
                      "name:fresh\ndesc:new\nrule:ifcount = 4\nrule:\nrule:\nrule:\nrule:\nrule:\nrule:\nrule:\n");
    auto r = setmaint({"-l", "/tmp/in.conf"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("setmaint: Kohort split replaced.\n"
              "setmaint: More than one Kohort named twin; twin not loaded.\n"
              "          Remove the extra ones with setmaint -r twin -o <oid> first.\n",
              r.out);
    ASSERT_EQ(0, setmaint({"-d", "/tmp/out.conf"}).exitCode());
    const std::string empty7 = "rule:\nrule:\nrule:\nrule:\nrule:\nrule:\nrule:\n\n";
    EXPECT_EQ("name:split\ndesc:\nrule:ifcount = 7\n" + empty7 + "name:twin\ndesc:first\nrule:ifcount = 1\n" +
                  empty7 + "name:twin\ndesc:second\nrule:ifcount = 2\n" + empty7 +
                  "name:fresh\ndesc:new\nrule:ifcount = 4\n" + empty7,
              qztest::readFile("/tmp/out.conf"));
}

TEST_F(Setmaint, ViewListsEachDefinitionWithItsObjectId) {
    ASSERT_GE(zrCollectionOpen(), 0);
    ASSERT_EQ(0, zrCollectionAdd("routers", "", "isRouter = true", 0));
    ASSERT_EQ(0, zrCollectionDone());
    QZwFieldValue v{};
    v.field_type = qzwStringField;
    v.un.string_val = const_cast<char*>("routers");
    QZwFieldBinding b{QZwDbFieldNameToFieldId("zrCollectionName"), &v};
    QZwObjectIdList* l = QZwDbListObjectsByFieldValue(&b);
    ASSERT_TRUE(l && l->count == 1);
    std::string id = std::to_string(l->object_ids[0]);
    QZwDbFreeObjectIdList(l);
    auto r = setmaint({"-v"});
    EXPECT_EQ(0, r.exitCode());
    EXPECT_EQ("ObjectId: " + id + "\n    Name: routers\n", r.out);
}

TEST_F(Setmaint, RemovingChoosesAmongDefinitionsOfOneName) {
    rawDefinition("dup", "first", {"a = 1"});
    rawDefinition("dup", "second", {"a = 2"});
    // Running daemon: refused, nothing touched.
    auto r = setmaint({"-r", "dup"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("zrcold is running.  You must stop it (qzstop zrcold) before using this option.", r.out);
    stopDaemon();

    QZwFieldValue v{};
    v.field_type = qzwStringField;
    v.un.string_val = const_cast<char*>("dup");
    QZwFieldBinding b{QZwDbFieldNameToFieldId("zrCollectionName"), &v};
    QZwObjectIdList* l = QZwDbListObjectsByFieldValue(&b);
    ASSERT_TRUE(l && l->count == 2);
    std::string first = std::to_string(l->object_ids[0]), second = std::to_string(l->object_ids[1]);
    QZwDbFreeObjectIdList(l);

    // Whatever removes nothing ends with status 1.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{"-r", "dup"}, 1,
         "setmaint: More than one Kohort with the same name.\n"
         "          Specify the oject id of which Kohort you\n"
         "          wanted deleted using -o.\n"
         "dup\n\t" + first + "\n\t" + second + "\n"},
        {{"-r", "dup", "-o", "99999"}, 1, "setmaint: ObjectId 99999 is not a Kohort object.\n"},
        {{"-r", "nosuch"}, 1, "setmaint: No Kohorts found with specified name.\n"},
        {{"-r", "dup", "-o", second}, 0, "setmaint: Kohort dup deleted.\n"},
        // one left: an id other than its own is refused, none removes it
        {{"-r", "dup", "-o", second}, 1, "setmaint: ObjectId " + second + " is not a Kohort object.\n"},
        {{"-r", "dup"}, 0, "setmaint: Kohort dup deleted.\n"},
        {{"-r", "dup"}, 1, "setmaint: No Kohorts found with specified name.\n"},
    };
    for (const Case& c : cases) {
        r = setmaint(c.args);
        EXPECT_EQ(c.status, r.exitCode());
        EXPECT_EQ(c.out, r.out) << c.args[1] << (c.args.size() > 2 ? " -o " + c.args[3] : "");
    }
}

TEST_F(Setmaint, LoadStopsAtTheFirstMalformedRecord) {
    const std::string rules8 = "rule:a = 1\nrule:\nrule:\nrule:\nrule:\nrule:\nrule:\nrule:\n";
    struct Case {
        std::string file;
        int status;
        std::string out;
    } cases[] = {
        {"nome:x\n", 1, "Error parsing the file. Kohort name expected.\n"},
        {"name:\n", 1, "The Kohort name is missing.\n"},
        {"name:x\nrule:a = 1\n", 1, "Error parsing the file.  Kohort desc expected.\n"},
        {"name:x\n", 1, "Error parsing the file.  Kohort desc expected.\n"},
        {"name:x\ndesc:d\nrule:a = 1\nrule:\nrule:\n", 1, "Error parsing the file.  Kohort rule expected.\n"},
        {"name:x\ndesc:d\nrule:a = 1\ndesc:\n", 1, "Error parsing the file.  Kohort rule expected.\n"},
        // the last record may end right after its eighth rule line
        {"name:last\ndesc:d\n" + rules8, 0, ""},
        {"name:last\ndesc:d\n" + rules8.substr(0, rules8.size() - 1), 0, "setmaint: Kohort last replaced.\n"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        qztest::writeFile("/tmp/in.conf", c.file);
        auto r = setmaint({"-l", "/tmp/in.conf"});
        EXPECT_EQ(c.status, r.exitCode());
        EXPECT_EQ(c.out, r.out);
    }
    auto r = setmaint({"-v"});
    EXPECT_NE(std::string::npos, r.out.find("Name: last\n"));
    EXPECT_EQ(1u, [&] {
        size_t n = 0;
        for (size_t p = 0; (p = r.out.find("Name: last\n", p)) != std::string::npos; ++p) ++n;
        return n;
    }());
    r = setmaint({"-l", "/tmp/none/such.conf"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("fopen: No such file or directory\n", r.err);
}

TEST_F(Setmaint, BadCommandLinesGetTheUsage) {
    // Options act in order: what comes before the bad one has run.
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{}, ""},
        {{"-v", "-x"}, "setmaint: No Kohort entries found.\n"},
        {{"-v", "-v", "-v"}, ""},
        {{"-x"}, ""},
        {{"-o"}, ""},
        {{"-r"}, ""},
        {{"-o", "5"}, ""},
        {{"-r", "dup", "-o", "five"}, ""},
    };
    const std::string usage = golden("setmaint_usage.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        auto r = setmaint(c.args);
        EXPECT_EQ(1, r.exitCode());
        EXPECT_EQ(usage, r.err);
        EXPECT_EQ(c.out, r.out);
    }
}

// The security service decides who may run setmaint: with security off
// everybody, with it on only a logged-on user whose group grants "x" on
// "setmaint"; without the service nobody.
TEST_F(Setmaint, TheSecurityServiceDecides) {
    const std::string refused = "zrs_isClientAuthorized(): permission denied for \"setmaint\".\n";
    const std::vector<std::string> asNobody = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                               "--clear-groups", qztest::binPath("setmaint"), "-v"};
    {
        SCOPED_TRACE("off, another user");
        auto r = qztest::runProgram(asNobody);
        EXPECT_EQ(std::string::npos, r.err.find(refused)) << r.err;
    }
    {
        SCOPED_TRACE("on, nobody logged on");
        startSecurity("SECURITY_LEVEL_FLAG = ON\n");
        auto r = setmaint({"-v"});
        EXPECT_EQ(1, r.exitCode());
        EXPECT_EQ("", r.out);
        EXPECT_EQ(0u, r.err.find(refused)) << r.err;
        EXPECT_NE(std::string::npos, r.err.find("authorized=0, status=36.")) << r.err;
    }
    {
        SCOPED_TRACE("no security service");
        stopSecurity();
        auto r = setmaint({"-v"});
        EXPECT_EQ(1, r.exitCode());
        EXPECT_EQ(0u, r.err.find(refused)) << r.err;
        EXPECT_NE(std::string::npos, r.err.find("authorized=0, status=6.")) << r.err;
    }
}

}  // namespace
