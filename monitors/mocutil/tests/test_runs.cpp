// Whole runs of each mode on a small table: what they print, the table they
// leave in mib.odi and the two logs, against goldens.
#include <sys/stat.h>

#include "mocutil_fixture.h"

namespace moctest {
namespace {

// Three classes in mib.odi to work on.
const char* const kTable =
    "router\n7 1.3.6.1.3.5.1\n1\n10 1.3.6.1.2.1.4.20.1.1/40\n2\n8 1.3.6.1.2.1.1.1\n8 1.3.6.1.2.1.1.5\n1\n1/40\n"
    "9 1.3.6.1.2.1.4.20.1\n"
    "hub\n7 1.3.6.1.3.5.2\n0\n1\n8 1.3.6.1.2.1.1.3\n0\n0\n"
    "bridge\n7 1.3.6.1.3.5.3\n2\n11 1.3.6.1.2.1.17.4.3.1.1/100\n11 1.3.6.1.2.1.17.4.3.1.2/2\n0\n2\n1/140\n2/2\n"
    "10 1.3.6.1.2.1.17.4.3.1\n";

// A definition file with a new class, a duplicate name, a duplicate
// registration, a broken class, and a last class that no blank line closes.
const char* const kAdditions =
    "-- new classes for the lab\n"
    "\n"
    "switch OBJECT CLASS\n"
    "  ATTRIBUTES { 1 3 6 1 2 1 1 1 } ;\n"
    "  REGISTERED AS { 1 3 6 1 3 5 4 } ;\n"
    "\n"
    "hub OBJECT CLASS\n"
    "  REGISTERED AS { 1 3 6 1 3 5 9 } ;\n"
    "\n"
    "hub2 OBJECT CLASS\n"
    "  REGISTERED AS { 1 3 6 1 3 5 2 } ;\n"
    "\n"
    "broken OBJECT CLASS\n"
    "  ATTRIBUTES { 1 3 x } ;\n"
    "  REGISTERED AS { 1 3 6 1 3 5 5 } ;\n"
    "\n"
    "modem OBJECT CLASS\n"
    "  TABLE ENTRY {1 3 6 1 2 1 10 7} ;\n"
    "  REGISTERED AS {1 3 6 1 3 5 6} ;\n";

class Runs : public MocutilTest {
protected:
    // What a run printed and left, as one text for a golden.
    std::string outcome(const qztest::RunResult& r) const {
        std::string s = "== exit " + std::to_string(r.exitCode()) + "\n== stdout\n" + r.out + "== stderr\n" + r.err;
        for (const char* f : {"mib.odi", "qzsmib.log", "qzsmiberr.log", "list"})
            if (exists(f)) s += std::string("== ") + f + "\n" + get(f);
        return s;
    }
};

TEST_F(Runs, AddLogsEachClassAndWritesTheTable) {
    put("mib.odi", kTable);
    put("defs", kAdditions);
    qztest::RunResult r = local({"-a", "defs"});
    golden("add.txt", outcome(r));
    struct stat st;
    for (const char* f : {"mib.odi", "qzsmib.log", "qzsmiberr.log"}) {
        ASSERT_EQ(stat(path(f).c_str(), &st), 0) << f;
        EXPECT_EQ(st.st_mode & 07777, 0644u) << f << " is plain data: no set-group-id, no execute bits";
    }
}

TEST_F(Runs, ReplaceKeepsThePlaceAndAppendsTheUnknown) {
    put("mib.odi", kTable);
    put("defs",
        "hub OBJECT CLASS\n  ATTRIBUTES { 1 3 6 1 2 1 1 4 } ;\n  REGISTERED AS { 1 3 6 1 3 5 2 } ;\n\n"
        "gateway OBJECT CLASS\n  REGISTERED AS { 1 3 6 1 3 5 7 } ;\n\n"
        "router OBJECT CLASS\n  REGISTERED AS { 1 3 6 1 3 5 1 } ;\n");
    golden("replace.txt", outcome(local({"-R", "defs"})));
}

TEST_F(Runs, DeleteByDefinitionFile) {
    put("mib.odi", kTable);
    put("defs",
        "hub OBJECT CLASS\n  REGISTERED AS { 5 } ;\n\n"
        "nothere OBJECT CLASS\n  REGISTERED AS { 6 } ;\n\n"
        "router OBJECT CLASS\n  REGISTERED AS { 1 } ;\n");
    golden("delete_file.txt", outcome(local({"-D", "defs"})));
}

TEST_F(Runs, SyntaxCheckWritesNothingButTheLogs) {
    put("mib.odi", kTable);
    put("defs", kAdditions);
    qztest::RunResult r = local({"-s", "defs"});
    golden("syntax.txt", outcome(r));
    EXPECT_EQ(get("mib.odi"), kTable);

    put("good", kRouter);
    r = local({"-s", "good"});
    EXPECT_EQ(r.out, kRouter) << "a file of valid definitions prints only its own lines";
}

TEST_F(Runs, DeleteByName) {
    put("mib.odi", kTable);
    qztest::RunResult missing = local({"-d", "nothere"});
    EXPECT_EQ(missing.out, "Cannot find matching object class: nothere\n\n");
    EXPECT_EQ(get("mib.odi"), kTable);

    qztest::RunResult r = local({"-d", "hub"});
    golden("delete_name.txt", outcome(r));
    EXPECT_FALSE(exists("qzsmib.log")) << "a delete by name keeps no log";
}

TEST_F(Runs, ListBeforeAndAfterAdding) {
    put("mib.odi", kTable);
    qztest::RunResult before = local({"-L", "list"});
    golden("list_before.txt", outcome(before));
    EXPECT_FALSE(exists("qzsmib.log"));

    put("defs", kAdditions);
    // -L after -a: the classes are added in memory and listed, the file stays.
    qztest::RunResult after = local({"-a", "defs", "-L", "list"});
    EXPECT_EQ(get("mib.odi"), kTable);
    golden("list_after.txt", get("list"));

    // -L before -a: added, written and listed.
    ASSERT_EQ(local({"-L", "list", "-a", "defs"}).exitCode(), 0);
    EXPECT_EQ(get("list"), goldenText("list_after.txt"));
    qztest::RunResult again = local({"-L", "list2"});
    EXPECT_EQ(get("list2"), get("list"));
    (void)after;
}

TEST_F(Runs, EmptyFilesAndNoTable) {
    // No table yet: nothing said, and the first updating run makes the file.
    put("empty", "");
    qztest::RunResult r = local({"-a", "empty"});
    EXPECT_EQ(r.exitCode(), 0);
    EXPECT_EQ(r.err, "");
    ASSERT_TRUE(exists("mib.odi"));
    EXPECT_EQ(get("mib.odi"), "");

    // An empty definition file rewrites the same classes.
    put("mib.odi", kTable);
    r = local({"-a", "empty"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(get("mib.odi"), kTable);
}

TEST_F(Runs, MissingDefinitionFileEndsTheRun) {
    put("mib.odi", kTable);
    qztest::RunResult r = local({"-a", "nothere"});
    EXPECT_EQ(r.exitCode(), 1);
    EXPECT_EQ(r.err, "Unable to open input file: No such file or directory\n");
    EXPECT_EQ(get("mib.odi"), kTable);
}

TEST_F(Runs, ListingReadBackIsTheSameTable) {
    put("mib.odi", kTable);
    ASSERT_EQ(local({"-L", "list"}).exitCode(), 0);
    std::string list = get("list");
    ASSERT_TRUE(unlink(path("mib.odi").c_str()) == 0);
    qztest::RunResult r = local({"-a", "list"});
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(get("qzsmiberr.log"), "");
    EXPECT_EQ(get("mib.odi"), kTable);
    ASSERT_EQ(local({"-L", "list2"}).exitCode(), 0);
    EXPECT_EQ(get("list2"), list);
}

}  // namespace
}  // namespace moctest
