// zrdbformat as a program with the object database, zrcold and the security
// daemon running: reports compared with golden files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbtools_security.h"
#include "objdb_setup.h"
#include "qztest.h"
#include "qzwdb.h"
#include "zrcollection.h"

namespace {

std::string golden(const std::string& name) { return qztest::readFile(std::string(DBTOOLS_GOLDEN_DIR) + "/" + name); }

// The arguments are taken by value because the program's path is inserted in front of them.
qztest::RunResult zrdbformat(std::vector<std::string> args) {
    args.insert(args.begin(), qztest::binPath("zrdbformat"));
    return qztest::runProgram(args);
}

// Fixture that fills the database and registers the collection in the test process, then lets the
// tool run as a separate process against the same services. The security daemon comes first and
// zrcold last, and the teardown goes the other way round.
class Zrdbformat : public ::testing::Test {
protected:
    void SetUp() override {
        port_ = qztest::freeLoopbackPort();
        // The port picked above is passed on in a line such as "zrcold 40000/tcp". The wait
        // further down uses the same number, so both must come from port_.
        security_.start("SECURITY_LEVEL_FLAG = OFF\n", "zrcold " + std::to_string(port_) + "/tcp\n");
        ASSERT_TRUE(qztest::openObjectDatabase());
        QZwFieldId addr = QZwDbCreateField("IP Address", qzwStringField, 0);
        QZwFieldId router = QZwDbCreateField("isRouter", qzwBooleanField, QZW_CAPABILITY_FIELD);
        QZwFieldId status = QZwDbCreateField("IP Status", qzwEnumField, 0);
        QZwFieldId parent = QZwDbCreateField("Parent Object", qzwIntField, 0);
        QZwFieldId note = QZwDbCreateField("Note", qzwStringField, 0);
        ASSERT_TRUE(addr && router && status && parent && note);
        ASSERT_TRUE(qztest::nameEnumValues(status, {"Unknown", "Normal", "Critical"}));
        struct Obj {
            const char* name;
            const char* addr;
            int router, status, parent;
            const char* note;
        };
        const Obj objs[] = {{"r1", "9.1.10.2", 1, 1, 0, "core"},
                            {"r2", "9.1.2.10", 1, 2, 0, "${n} stays"},
                            {"s1", "10.0.0.1", 0, 1, 1, "server"},
                            {"s2", "9.1.2.9", 0, 0, 2, "printer"},
                            {"s3", "9.1.2.200", 0, 1, 2, "backup"}};
        for (const Obj& o : objs) {
            QZwObjectId id = QZwDbCreateObjectBySelectionName(o.name);
            ASSERT_NE(0u, id);
            ASSERT_EQ(0, QZwDbSetFieldStringValue(id, addr, o.addr));
            ASSERT_EQ(0, QZwDbSetFieldBooleanValue(id, router, o.router));
            ASSERT_EQ(0, QZwDbSetFieldEnumByValue(id, status, o.status));
            // Parents are the ids of objects made earlier in this loop, r1 being 1 and r2 being 2.
            // A 0 means that there is no parent.
            ASSERT_EQ(0, QZwDbSetFieldIntegerValue(id, parent, o.parent));
            ASSERT_EQ(0, QZwDbSetFieldStringValue(id, note, o.note));
        }
        pid_ = qztest::startProgram({qztest::binPath("zrcold"), "-i", "1"});
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(qztest::waitForTcpPort(port_, 20000));
        ASSERT_GE(zrCollectionOpen(), 0);
        ASSERT_EQ(0, zrCollectionAdd("Routers", "", "isRouter = true", 0));
        // The test process gives up the database here and the tool opens it for itself. The
        // connection to zrcold stays open until TearDown or until a test closes it.
        QZwDone();
    }
    void TearDown() override {
        zrCollectionDone();
        // The pid is -1 when the daemon was not started or a test has already stopped it, and then
        // there is nothing to stop.
        if (pid_ > 0) qztest::stopProgram(pid_);
        security_.stop();
    }
    SecurityDaemon security_;
    uint16_t port_ = 0;
    pid_t pid_ = -1;
};

// Uses the placeholders both inside and outside of groups and ends with two lines of unknown
// purpose. TABLE and BOGUS are the 12th and 13th lines of this text, but the messages expected for
// them say 11 and 12. Adding or removing a line above them changes those numbers.
const char kGrouped[] =
    "# status report\n"
    "HEADER:Selected ${NUMMATCH}, failed ${NUMFAIL}, of ${TOTAL_OBJECTS} ${GROUPNAME}\n"
    "SELECTRULE:IP Status!Unknown\n"
    "GROUPBY:status:IP Status\n"
    "GROUPSPREAMBLE:group ${GROUPNAME}: ${NUMMATCH}\n"
    "GROUPHEADER:== ${GROUPNAME} ==\n"
    "SELECTFIELD:n:Selection Name\n"
    "SELECTFIELD:p:Parent Object:Selection Name\n"
    "OUTPUT:${n} under ${p}: ${n}\n"
    "GROUPFOOTER:-- ${NUMMATCH} of ${TOTAL_OBJECTS}, ${NUMFAIL} failed\n"
    "\n"
    "TABLE:objects\n"
    "BOGUS:line\n"
    "FOOTER:end: ${NUMMATCH} ${GROUPNAME}\n";

TEST_F(Zrdbformat, ReportsMatchTheGoldenFiles) {
    // ${n} is used twice in one line, ${undefined} has no SELECTFIELD behind it, and the second
    // OUTPUT begins with blanks. The golden file fixes what becomes of each.
    qztest::writeFile("/tmp/plain.fmt", "SELECTFIELD:id:OBJECT ID\nSELECTFIELD:n:Selection Name\n"
                                        "SELECTFIELD:note:Note\nOUTPUT:${id} ${n} ${n} ${undefined}\nOUTPUT:  ${note}\n");
    qztest::writeFile("/tmp/grouped.fmt", kGrouped);
    // Sorting and grouping name different fields here, and the rule takes out s2, whose note is
    // "printer".
    qztest::writeFile("/tmp/sorted.fmt", "SELECTRULE:Note!printer\nSORTBY:a:IP Address\nSELECTFIELD:a:IP Address\n"
                                         "HEADER:${NUMMATCH} of ${TOTAL_OBJECTS}\nGROUPBY:x:object id\n"
                                         "GROUPHEADER:${NUMMATCH} in [${GROUPNAME}]\nOUTPUT:${a}\n");
    // The name n stands for Note in SORTBY and for Selection Name in SELECTFIELD, so the golden
    // file shows which of the two ${n} prints.
    qztest::writeFile("/tmp/kohort.fmt", "SELECTRULE:Kohort=Routers\nSORTBY:n:Note\nSELECTFIELD:n:Selection Name\n"
                                         "OUTPUT:${n}\n");
    struct Case {
        std::vector<std::string> args;
        const char* golden;
        std::string err;
    };
    // Messages start with a newline and do not end with one, so several of them can be joined by
    // plain concatenation.
    const std::string undeciphered = "\n\tError.\tCannot decipher line purpose of line 12:BOGUS:line";
    // Lines that cannot be deciphered do not change the exit status: the grouped report still ends
    // with 0. Its errors come as BOGUS, TABLE, BOGUS, so the order and the repetition are part of
    // the comparison. The numbers 1 and 3 select a range, while -1 and 2 give the same report as
    // no numbers at all.
    const std::vector<Case> cases = {
        {{"-f", "/tmp/plain.fmt"}, "format_plain.out", ""},
        {{"-f", "/tmp/plain.fmt", "1", "3"}, "format_range.out", ""},
        {{"-f", "/tmp/plain.fmt", "-1", "2"}, "format_plain.out", ""},
        {{"-f", "/tmp/grouped.fmt"},
         "format_grouped.out",
         undeciphered + "\n\tError.\tCannot decipher line purpose of line 11:TABLE:objects" + undeciphered},
        {{"-f", "/tmp/sorted.fmt"}, "format_sorted.out", ""},
        {{"-f", "/tmp/kohort.fmt"}, "format_kohort.out", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        auto r = zrdbformat(c.args);
        EXPECT_EQ(0, r.exitCode());
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ(golden(c.golden), r.out);
    }
}

TEST_F(Zrdbformat, BadCommandLinesFilesAndFields) {
    qztest::writeFile("/tmp/nofield.fmt", "SELECTFIELD:x:No Such\nOUTPUT:${x}\n");
    qztest::writeFile("/tmp/nocoll.fmt", "SELECTRULE:Kohort=Nothing\nOUTPUT:x\n");
    // The usage text contains the path by which the program was started, so it is built from
    // binPath and not written out.
    const std::string usage = "\nUsage: " + qztest::binPath("zrdbformat") + " [[-f  [<input file>]]\n\t\t   [-h]]\n\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // Command line errors come before the format file is looked at: "-x" and a lone range number
    // both name nofield.fmt, yet the output is the usage alone without the missing field. "-h" by
    // itself ends with 0, but together with "-f" it is refused with 1.
    const std::vector<Case> cases = {
        {{"-h"}, 0, usage},
        {{}, 1, usage},
        {{"-x", "/tmp/nofield.fmt"}, 1, usage},
        {{"-f", "/tmp/nofield.fmt", "1"}, 1, usage},
        {{"-h", "-f"}, 1, usage},
        {{"-f", "/tmp/absent.fmt"}, 1, "\n\tFile Access Error:\n\tFile '/tmp/absent.fmt' does not exist."},
        {{"-f", "/tmp/nofield.fmt"},
         1,
         "\n\tFieldID Not Found: 'No Such' returned 0\n\tSuggestion:  Check spelling of the field or edit files under"
         "\n\t             \\usr\\qz\\fields to define a new field.  Then run"
         "\n\t             qzw_fields to load the new field in the database."},
        {{"-f", "/tmp/nocoll.fmt"}, 1, "\n\nCollection [Nothing] does not exist.  Exiting.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "none" : c.args.back());
        auto r = zrdbformat(c.args);
        EXPECT_EQ(c.status, r.exitCode());
        EXPECT_EQ(c.err, r.err);
    }
    // Without the collection daemon the tool ends with status 1.
    zrCollectionDone();
    // The client connection was closed first, while zrcold was still there to close it with.
    qztest::stopProgram(pid_);
    // Tells TearDown that the daemon is gone, so that it does not stop the same pid a second time.
    pid_ = -1;
    auto r = zrdbformat({"-f", "/tmp/nocoll.fmt"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("\n*ZRCOLD is not started.*\n*Please start ZRCOLD (qzstart zrcold) and then attempt the command again.*\n",
              r.err);
    // zrcold is still down at this point, so the refusal also has to come before the complaint
    // about the missing daemon.
    security_.start("SECURITY_LEVEL_FLAG = ON\n");
    r = zrdbformat({"-f", "/tmp/nocoll.fmt"});
    EXPECT_EQ(1, r.exitCode());
    // find gives 0 only when the error text begins with the refusal. What may follow it is left
    // open, and the whole text is shown on failure.
    EXPECT_EQ(0u, r.err.find("zrs_isClientAuthorized(): permission denied for \"zrdbformat\".\n")) << r.err;
}

}  // namespace
