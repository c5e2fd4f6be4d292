// The transfer tools' parts that need no database: the list classes, the
// readers of the collector's texts (description file, dump lines,
// mibExpr.conf) and the archive file utilities.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "colreaders.h"
#include "nl_fUtl.h"
#include "nl_list.h"
#include "qztest.h"

namespace {

std::string items(NodeList& l) {
    std::string out;
    l.first();
    for (int i = 0; i < l.count(); ++i, l.next()) out += static_cast<const char*>(l.current());
    return out;
}

TEST(NodeListTest, OrderCursorAndRemoval) {
    char a[] = "a", b[] = "b", c[] = "c", x[] = "x";
    NodeList l;
    EXPECT_EQ(l.removeCurrent(), nullptr) << "empty list";
    EXPECT_EQ(l.insertFirst(nullptr), 1) << "null items are refused";
    l.insertFirst(a);
    l.insertFirst(b);
    l.insertFirst(c);
    EXPECT_EQ(items(l), "cba");
    EXPECT_EQ(l.remove(x), 1) << "not in the list";
    EXPECT_EQ(l.count(), 3);
    EXPECT_EQ(l.contains("a"), 1) << "the last node is searched too";
    EXPECT_EQ(l.isLast(), 1);
    EXPECT_EQ(l.contains("zz"), 0);

    // Popping from the head gives the reverse of the insertions.
    std::string popped;
    for (;;) {
        l.first();
        void* item = l.removeCurrent();
        if (!item) break;
        popped += static_cast<const char*>(item);
    }
    EXPECT_EQ(popped, "cba");
    EXPECT_EQ(l.count(), 0);
    EXPECT_EQ(l.current(), nullptr);

    NodeList one;
    one.append(a);
    EXPECT_EQ(one.removeCurrent(), a);
    EXPECT_EQ(one.current(), nullptr) << "a one-node list is empty with the cursor unset";
    EXPECT_EQ(one.isLast(), 1);

    NodeList kept;
    kept.append(a);
    kept.append(b);
    NodeList copy(kept);
    EXPECT_EQ(copy.current(), nullptr) << "a copy has no cursor";
    EXPECT_EQ(items(copy), "ab") << "append keeps the order; the copy shares the items";
    NodeList assigned;
    assigned = kept;
    EXPECT_EQ(assigned.current(), a) << "an assigned list's cursor is on its head";
}

std::string readBang(const std::string& text, int* lines) {
    std::string path = qztest::makeTempDir("bang") + "/f!";
    qztest::writeFile(path, text);
    FILE* f = std::fopen(path.c_str(), "r");
    BangFile b;
    readBangFile(f, &b);
    std::fclose(f);
    *lines = b.lines;
    std::string out;
    for (int i = 0; i < b.lines; ++i) out += "[" + b.line[i] + "]";
    return out;
}

TEST(CollectorTexts, DescriptionFileLines) {
    int lines = 0;
    EXPECT_EQ(readBang("octets\nCOUNTER\n.1.3.6.1.2.1.2.2.1.10\n2\nextra\n", &lines),
              "[octets][COUNTER][.1.3.6.1.2.1.2.2.1.10][2]");
    EXPECT_EQ(lines, 4);
    EXPECT_EQ(readBang("u\nEXPRESSION\nerrRate\n", &lines), "[u][EXPRESSION][errRate]");
    EXPECT_EQ(lines, 3) << "a file of three lines is short";
    EXPECT_EQ(readBang("u\nt\nid\nlast-without-newline", &lines), "[u][t][id][last-without-newline]");
    readBang(std::string(600, 'x') + "\nb\n", &lines);
    EXPECT_EQ(lines, 3) << "a line past 511 characters is read in two pieces";
}

struct DumpCase {
    const char* label;
    const char* line;
    bool ip, general;
    bool ok;
    const char* collectTime;
    const char* host;
    int start, stop;
    const char* ipAddr;
    const char* stringValue;
    double value;
};

TEST(CollectorTexts, DumpLines) {
    setenv("TZ", "UTC", 1);
    tzset();
    const DumpCase cases[] = {
        {"six fields", "x\th1\t5.5\t12.9\t0\t10.0.0.1\n", false, false, true, "01/01/70 00:00:00", "h1", 12, 0,
         "10.0.0.1", "", 5.5},
        {"five fields: no address", "01/02/03 04:05:06\th\t1\t2\t86400\n", false, false, true, "01/02/70 00:00:00",
         "h", 2, 86400, "", "", 1},
        {"four fields: field 1 kept", "field one\th\t1\t2\n", false, false, true, "field one", "h", 2, 0, "", "", 1},
        {"a run of separators is one", "t\t\th\t\t7\t3\t\t4\n", false, false, true, "01/01/70 00:00:04", "h", 3, 4,
         "", "", 7},
        {"IPADDRESS: dotted text", "t\th\t16909060\t1\t2\t\n", true, false, true, "01/01/70 00:00:02", "h", 1, 2, "",
         "4.3.2.1", 16909060},
        {"general: integer ticks, field 1 kept", "kept\th\t1\t12.9\t99\tip\n", false, true, true, "kept", "h", 12,
         99, "ip", "", 1},
        {"standard error text", "Segmentation fault\n", false, false, false, "", "", 0, 0, "", "", 0},
        {"field 4 not a number", "a\tb\tc\td\te\n", false, false, false, "", "", 0, 0, "", "", 0},
        {"field 5 not a number", "a\tb\t1\t2\tlater\n", false, false, false, "", "", 0, 0, "", "", 0},
    };
    for (const DumpCase& c : cases) {
        ColDataRec r{};
        DumpLineMode m;
        m.ipAddress = c.ip;
        m.general = c.general;
        ASSERT_EQ(parseDumpLine(c.line, m, &r), c.ok) << c.label;
        if (!c.ok) continue;
        EXPECT_STREQ(r.collectTime, c.collectTime) << c.label;
        EXPECT_STREQ(r.hostName, c.host) << c.label;
        EXPECT_EQ(r.startTicks, c.start) << c.label;
        EXPECT_EQ(r.stopTicks, c.stop) << c.label;
        EXPECT_STREQ(r.ipAddr, c.ipAddr) << c.label;
        EXPECT_STREQ(r.stringValue, c.stringValue) << c.label;
        EXPECT_EQ(r.floatValue, c.value) << c.label;
    }
    ColDataRec r{};
    std::string longHost = "t\t" + std::string(400, 'h') + "\t1\t2\t3\t" + std::string(40, '9') + "\n";
    ASSERT_TRUE(parseDumpLine(longHost.c_str(), DumpLineMode{}, &r));
    EXPECT_EQ(std::strlen(r.hostName), sizeof r.hostName - 1) << "long fields are cut to the record";
    EXPECT_EQ(std::strlen(r.ipAddr), sizeof r.ipAddr - 1);
}

TEST(CollectorTexts, PostfixIntoInfix) {
    struct Case {
        const char* postfix;
        const char* infix;
    } cases[] = {
        {"a b c * +", "(a+(b*c))"},
        {"x", "x"},
        {"a -5", "(-5a)"},
        {"inErr outErr + inPkts /", "((inErr+outErr)/inPkts)"},
        {"+", "(+)"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(postfixToInfix(c.postfix), c.infix) << c.postfix;
}

TEST(CollectorTexts, MibExprEntries) {
    std::string path = qztest::makeTempDir("mibexpr") + "/mibExpr.conf";
    qztest::writeFile(path,
                      "# comment\n"
                      "other \\\n"
                      "not this one \\\n"
                      "x y +\n"
                      "errRate \\\n"
                      "# skipped inside the description\n"
                      "errors per packet \\\n"
                      "inErr outErr + \\\n"
                      "   inPkts /\n"
                      "multi\n"
                      "first part\r\n"
                      "second part \\\n"
                      "a b *\n");
    struct Case {
        const char* name;
        bool found;
        const char* description;
        const char* expression;
    } cases[] = {
        {"errRate", true, "errors per packet ", "((inErr+outErr)/inPkts)"},
        {"other", true, "not this one ", "(x+y)"},
        {"multi", true, "first part\rsecond part ", "(a*b)"},
        {"absent", false, "", ""},
    };
    for (const Case& c : cases) {
        FILE* f = std::fopen(path.c_str(), "r");
        MibExpression e;
        readMibExpression(f, c.name, &e);
        std::fclose(f);
        EXPECT_EQ(e.found, c.found) << c.name;
        EXPECT_EQ(e.description, c.description) << c.name;
        EXPECT_EQ(e.expression, c.expression) << c.name;
    }
}

TEST(ArchiveFiles, StampedCopiesMovesAndRemoval) {
    zrDbHandle h;  // not initialised: the utilities' messages go nowhere
    // The collector makes its directory; the archive below it is the tools'.
    mkdir("/usr/QZ/databases", 0755);
    ASSERT_EQ(access("/usr/QZ/databases", F_OK), 0);
    mkdir("/usr/QZ/databases/snmpCollect", 0755);
    std::string dir = qztest::makeTempDir("collect");
    std::string data = dir + "/cpuload";
    qztest::writeFile(data, "QZCOLDATA 1\n");
    qztest::writeFile(data + "!", "u\nt\nid\n1\n");
    char name[COL_NAME_MAX];
    ASSERT_EQ(prepFilesForXrf(&h, data.c_str(), 0, name), 0);
    time_t now = time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    std::string year = std::to_string(t.tm_year + 1900);
    EXPECT_EQ(std::string(name).substr(0, 8), "cpuload.");
    EXPECT_EQ(std::strlen(name), std::strlen("cpuload.020452001090507"));
    EXPECT_EQ(std::string(name).substr(13, 4), year) << "month, day of the year, then the year";
    std::string archive = colArchiveDir();
    EXPECT_EQ(qztest::readFile(archive + "/" + name), "QZCOLDATA 1\n");
    EXPECT_EQ(qztest::readFile(archive + "/" + name + "!"), "u\nt\nid\n1\n");
    EXPECT_EQ(access(data.c_str(), F_OK), 0) << "a snapshot leaves the source";
    ASSERT_EQ(fileRemove(&h, name, archive.c_str()), 0);
    EXPECT_NE(access((archive + "/" + name + "!").c_str(), F_OK), 0);
    EXPECT_EQ(fileRemove(&h, "nothing-matches", archive.c_str()), -1);

    ASSERT_EQ(prepFilesForXrf(&h, data.c_str(), 1, name), 0);
    EXPECT_NE(access(data.c_str(), F_OK), 0) << "archive mode moves the data file";
    EXPECT_EQ(access((archive + "/" + name).c_str(), F_OK), 0);

    // A directory that cannot be made leaves the source alone.
    qztest::writeFile(dir + "/plain", "x");
    EXPECT_EQ(fileCopy(&h, (dir + "/plain").c_str(), "n", (dir + "/plain/sub").c_str()), -1);
    EXPECT_EQ(fileMove(&h, (dir + "/plain").c_str(), "n", (dir + "/plain/sub").c_str()), -1);
    EXPECT_EQ(qztest::readFile(dir + "/plain"), "x");
    EXPECT_EQ(fileCopy(&h, (dir + "/plain").c_str(), "n", (dir + "/made").c_str()), 0) << "a missing one is made";
    EXPECT_EQ(qztest::readFile(dir + "/made/n"), "x");
}

}  // namespace
