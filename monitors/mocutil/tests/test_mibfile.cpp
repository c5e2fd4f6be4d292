// mib.odi as the table's store: what the reader takes for damage (and then
// never writes back), the table operations' order, and a write that cannot
// lose the old file.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "mocutil_fixture.h"

namespace moctest {
namespace {

const std::string kA = "a\n1 7\n0\n0\n0\n0\n";
const std::string kB = "b\n1 8\n0\n0\n0\n0\n";
const std::string kC = "c\n1 9\n0\n0\n0\n0\n";

struct ReadCase {
    const char* name;
    std::string mib;
    std::string listing;  // of what was read
    std::string err;      // standard error of the listing run
};

class MibReading : public MocutilTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(MibReading, ReadAndNeverWrittenBackWhenDamaged) {
    const ReadCase& c = GetParam();
    put("mib.odi", c.mib);
    qztest::RunResult r = local({"-L", "list"});
    EXPECT_EQ(r.exitCode(), 0);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(get("list"), c.listing);

    // An updating run over what was read.
    put("defs", "z OBJECT CLASS\n REGISTERED AS {99} ;\n\n");
    qztest::RunResult add = local({"-a", "defs"});
    if (c.err.empty()) {
        EXPECT_EQ(add.exitCode(), 0) << add.err;
        ASSERT_EQ(local({"-L", "list2"}).exitCode(), 0);
        EXPECT_EQ(get("list2"), c.listing + "z OBJECT CLASS \n  REGISTERED AS {99}  ;\n\n");
    } else {
        EXPECT_EQ(add.exitCode(), 1);
        EXPECT_NE(add.err.find("Internal MIB file mib.odi not written: "), std::string::npos) << add.err;
        EXPECT_EQ(get("mib.odi"), c.mib) << "a damaged file is left as it was";
    }
}

const char* const kCorrupted = "Internal MIB file corrupted!\n";

INSTANTIATE_TEST_SUITE_P(
    Mocutil, MibReading,
    ::testing::Values(
        ReadCase{"Empty", "", "", ""},
        ReadCase{"NoDistinguishingAttributes", "a\n1 7\n0\n1\n2 1.3\n0\n0\n",
                 "a OBJECT CLASS \n  ATTRIBUTES    {1 3} ;\n  REGISTERED AS {7}  ;\n\n", ""},
        ReadCase{"EndsAfterANameLine", kA + "b\n", "a OBJECT CLASS \n  REGISTERED AS {7}  ;\n\n", ""},
        // A whole row with a value the table cannot hold is kept, so that it
        // can be deleted by name, and the rows after it are read.
        ReadCase{"ZeroTableEntryComponent", kA + "b\n1 8\n0\n0\n0\n2 1.0\n" + kC,
                 "a OBJECT CLASS \n  REGISTERED AS {7}  ;\n\nb OBJECT CLASS \n  TABLE ENTRY   {1 0} ;\n"
                 "  REGISTERED AS {8}  ;\n\nc OBJECT CLASS \n  REGISTERED AS {9}  ;\n\n",
                 kCorrupted},
        ReadCase{"ZeroSnmpIdentifier", kA + "b\n1 8\n0\n0\n1\n0/2\n0\n",
                 "a OBJECT CLASS \n  REGISTERED AS {7}  ;\n\nb OBJECT CLASS \n"
                 "  SNMP DISTINGUISHING ATTRIBUTES  {0 }  INTEGER;\n  REGISTERED AS {8}  ;\n\n",
                 kCorrupted},
        ReadCase{"UnknownSyntaxCode", "b\n1 8\n1\n1 4/41\n0\n0\n0\n", "", kCorrupted},
        ReadCase{"NegativeCountsReadOn", "b\n1 8\n-1\n-2\n0\n-3\n" + kC,
                 "b OBJECT CLASS \n  REGISTERED AS {8}  ;\n\nc OBJECT CLASS \n  REGISTERED AS {9}  ;\n\n",
                 std::string(kCorrupted) + kCorrupted + kCorrupted},
        ReadCase{"IdentifierCountZero", "b\n0 \n0\n0\n0\n0\n", "", kCorrupted},
        ReadCase{"IdentifierTooLong",
                 "b\n33 1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17.18.19.20.21.22.23.24.25.26.27.28.29.30.31.32.33\n"
                 "0\n0\n0\n0\n",
                 "", kCorrupted},
        ReadCase{"IdentifierShorterThanItsCount", "b\n3 1.2\n0\n0\n0\n0\n", "", kCorrupted},
        ReadCase{"NameTooLong", "abcdefghijklmnopqrstuvwxyz0123456\n1 8\n0\n0\n0\n0\n", "", kCorrupted},
        ReadCase{"ElevenSnmpLines", "b\n1 8\n0\n0\n11\n1/2\n2/2\n3/2\n4/2\n5/2\n6/2\n7/2\n8/2\n9/2\n10/2\n11/2\n0\n",
                 "", kCorrupted},
        ReadCase{"MissingLineAfterTheIdentifier", kA + "b\n1 8\n0\n", "a OBJECT CLASS \n  REGISTERED AS {7}  ;\n\n",
                 kCorrupted}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Arcs run to 2^32-1 and are kept whole through the file; a wider number is
// a syntax error of its definition, never a wrapped arc.
TEST_F(MocutilTest, ArcsUpTo32BitsAreKeptWholeAndWiderOnesRefused) {
    put("defs", "wide OBJECT CLASS\n REGISTERED AS {1 2147483648 4294967295} ;\n\n");
    qztest::RunResult r = local({"-a", "defs"});
    ASSERT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_NE(r.out.find("Object class has no syntax error"), std::string::npos) << r.out;
    EXPECT_EQ(get("mib.odi"), "wide\n3 1.2147483648.4294967295\n0\n0\n0\n0\n");
    ASSERT_EQ(local({"-L", "list"}).exitCode(), 0);
    EXPECT_EQ(get("list"), "wide OBJECT CLASS \n  REGISTERED AS {1 2147483648 4294967295}  ;\n\n");

    for (const char* arc : {"4294967296", "18446744073709551617", "99999999999999999999999"}) {
        SCOPED_TRACE(arc);
        put("defs", std::string("more OBJECT CLASS\n REGISTERED AS {1 ") + arc + "} ;\n\n");
        r = local({"-a", "defs"});
        EXPECT_NE(r.out.find(std::string(" objid number ") + arc + " is larger than 4294967295 "), std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("no syntax error"), std::string::npos) << r.out;
        EXPECT_EQ(get("mib.odi"), "wide\n3 1.2147483648.4294967295\n0\n0\n0\n0\n");
    }
    // Leading zeros do not make an arc wide.
    put("defs", "zeros OBJECT CLASS\n REGISTERED AS {2 000000000004294967295} ;\n\n");
    ASSERT_EQ(local({"-a", "defs"}).exitCode(), 0);
    EXPECT_NE(get("mib.odi").find("zeros\n2 2.4294967295\n"), std::string::npos) << get("mib.odi");
}

// A table written when arcs of 2^31 and more were stored as negative numbers
// reads back as the arcs they stood for; a row damaged otherwise can be
// deleted by name, and then the table is written again.
TEST_F(MocutilTest, ATableFromBeforeUnsignedArcsLoadsAndADamagedRowCanBeDeleted) {
    put("mib.odi", "old\n3 1.-1.-2147483648\n0\n0\n1\n-2/2\n0\n");
    qztest::RunResult r = local({"-L", "list"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(get("list"), "old OBJECT CLASS \n  SNMP DISTINGUISHING ATTRIBUTES  {4294967294 }  INTEGER;\n"
                           "  REGISTERED AS {1 4294967295 2147483648}  ;\n\n");
    put("defs", "z OBJECT CLASS\n REGISTERED AS {99} ;\n\n");
    ASSERT_EQ(local({"-a", "defs"}).exitCode(), 0);
    EXPECT_EQ(get("mib.odi"), "old\n3 1.4294967295.2147483648\n0\n0\n1\n4294967294/2\n0\nz\n1 99\n0\n0\n0\n0\n");

    const std::string damaged = kA + "b\n1 8\n0\n0\n1\n0/2\n0\n" + kC;
    put("mib.odi", damaged);
    r = local({"-a", "defs"});
    EXPECT_EQ(r.exitCode(), 1);
    EXPECT_NE(r.err.find("its object class b is damaged; delete it with mocutil -d b"), std::string::npos) << r.err;
    EXPECT_EQ(get("mib.odi"), damaged);
    r = local({"-d", "b"});
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(r.out, "Successfully deleted object class:  b\n");
    EXPECT_EQ(get("mib.odi"), kA + kC);
    r = local({"-a", "defs"});
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(get("mib.odi"), kA + kC + "z\n1 99\n0\n0\n0\n0\n");
}

TEST_F(MocutilTest, UnreadableTableIsListedButNeverReplaced) {
    // mib.odi there, but no file that can be read.
    ASSERT_EQ(mkdir(path("mib.odi").c_str(), 0755), 0);
    qztest::RunResult r = local({"-L", "list"});
    EXPECT_EQ(r.err, "Cannot open internal MIB file.\n");
    EXPECT_EQ(get("list"), "");

    put("defs", "z OBJECT CLASS\n REGISTERED AS {99} ;\n\n");
    r = local({"-a", "defs"});
    EXPECT_EQ(r.exitCode(), 1);
    EXPECT_NE(r.err.find("Internal MIB file mib.odi not written: it could not be read whole.\n"), std::string::npos)
        << r.err;
    r = local({"-d", "z"});
    EXPECT_EQ(r.out, "Cannot find matching object class: z\n\n");
    struct stat st;
    ASSERT_EQ(lstat(path("mib.odi").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

struct TableCase {
    const char* name;
    std::vector<std::string> args;
    std::string defs;
    std::string mib;  // after, over a b c
};

class TableOrder : public MocutilTest, public ::testing::WithParamInterface<TableCase> {};

TEST_P(TableOrder, OtherClassesKeepTheirOrder) {
    const TableCase& c = GetParam();
    put("mib.odi", kA + kB + kC);
    put("defs", c.defs);
    std::vector<std::string> args = c.args;
    qztest::RunResult r = local(args);
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(get("mib.odi"), c.mib);
}

const std::string kNewA = "a\n1 70\n0\n0\n0\n0\n";
const std::string kNewB = "b\n1 80\n0\n0\n0\n0\n";
const std::string kNewC = "c\n1 90\n0\n0\n0\n0\n";

INSTANTIATE_TEST_SUITE_P(
    Mocutil, TableOrder,
    ::testing::Values(TableCase{"ReplaceFirst", {"-R", "defs"}, "a OBJECT CLASS\n REGISTERED AS {70} ;\n", kNewA + kB + kC},
                      TableCase{"ReplaceMiddle", {"-R", "defs"}, "b OBJECT CLASS\n REGISTERED AS {80} ;\n", kA + kNewB + kC},
                      TableCase{"ReplaceLastThenAppend",
                                {"-R", "defs"},
                                "c OBJECT CLASS\n REGISTERED AS {90} ;\n\nd OBJECT CLASS\n REGISTERED AS {100} ;\n",
                                kA + kB + kNewC + "d\n1 100\n0\n0\n0\n0\n"},
                      TableCase{"DeleteFirst", {"-d", "a"}, "", kB + kC},
                      TableCase{"DeleteMiddle", {"-D", "defs"}, "b OBJECT CLASS\n REGISTERED AS {1} ;\n", kA + kC},
                      TableCase{"DeleteLast", {"-d", "c"}, "", kA + kB},
                      TableCase{"NamesAreExact", {"-d", "A"}, "", kA + kB + kC}),
    [](const ::testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

TEST_F(MocutilTest, DeleteSecondOfTwoThenAddAtTheTail) {
    put("mib.odi", kA + kB);
    ASSERT_EQ(local({"-d", "b"}).exitCode(), 0);
    EXPECT_EQ(get("mib.odi"), kA);
    put("defs", "c OBJECT CLASS\n REGISTERED AS {9} ;\n");
    ASSERT_EQ(local({"-a", "defs"}).exitCode(), 0);
    EXPECT_EQ(get("mib.odi"), kA + kC);
}

// A run killed while it writes the table (here by the file-size limit, at
// its first block) leaves the table it started from.
TEST_F(MocutilTest, KilledInMidWriteLeavesTheOldTable) {
    std::string old;
    for (int i = 1; i <= 1000; ++i) old += "c" + std::to_string(i) + "\n1 " + std::to_string(i) + "\n0\n0\n0\n0\n";
    ASSERT_GT(old.size(), 8192u);
    put("mib.odi", old);
    put("defs", "z OBJECT CLASS\n REGISTERED AS {5000} ;\n");
    // The file-size limit (4 KB) lets the small logs through and kills the
    // run inside the table's write.
    std::vector<std::string> argv{"/bin/sh", "-c", "cd \"$0\" && ulimit -f 8 && exec \"$@\"", dir_,
                                  qztest::binPath("mocutil"), "-X", "-a", "defs"};
    qztest::RunResult r = qztest::runProgram(argv);
    ASSERT_TRUE(WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGXFSZ)
        << "the run should have been killed writing, status " << r.status << " " << r.err;
    EXPECT_EQ(get("mib.odi"), old);

    // The next run drops what the killed one left and writes whole.
    qztest::RunResult next = local({"-a", "defs"});
    EXPECT_EQ(next.exitCode(), 0) << next.err;
    EXPECT_EQ(get("mib.odi"), old + "z\n1 5000\n0\n0\n0\n0\n");
    EXPECT_FALSE(exists("mib.odi.new"));
}

TEST_F(MocutilTest, LinksAreNeverFollowed) {
    put("elsewhere", "keep\n");
    put("mib.odi", kA);
    ASSERT_EQ(symlink(path("elsewhere").c_str(), path("mib.odi.new").c_str()), 0);
    ASSERT_EQ(symlink(path("elsewhere").c_str(), path("qzsmib.log").c_str()), 0);
    put("defs", "c OBJECT CLASS\n REGISTERED AS {9} ;\n");
    qztest::RunResult r = local({"-a", "defs"});
    EXPECT_EQ(r.exitCode(), 1);
    EXPECT_EQ(r.err.rfind("Unable to open qzsmib.log file: ", 0), 0u) << r.err;
    EXPECT_EQ(get("elsewhere"), "keep\n");
    EXPECT_EQ(get("mib.odi"), kA);

    unlink(path("qzsmib.log").c_str());
    r = local({"-a", "defs"});
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(get("elsewhere"), "keep\n");
    EXPECT_EQ(get("mib.odi"), kA + kC);
    struct stat st;
    ASSERT_EQ(lstat(path("mib.odi").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

}  // namespace
}  // namespace moctest
