// The text form qzsnmp.conf: lines, parsing, import (all or nothing) and
// export (byte-stable, written aside), and the temporary database built from
// it when no database exists.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "qzsnmp_conf.h"
#include "qztest.h"

namespace {

const char kFile[] = "/usr/QZ/conf/qzsnmp.conf";
const char kDir[] = "/usr/QZ/conf/qzsnmp.conf_db";

std::string exportToString(int flags = 0) {
    std::string path = qztest::makeTempDir("export") + "/out.conf";
    EXPECT_EQ(0, QZsnmpConfExportFile(path.c_str(), flags)) << QZsnmpErrno;
    return qztest::readFile(path);
}

std::string dirEntries(const std::string& dir) {
    std::string names;
    if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* de = readdir(d))
            if (de->d_name[0] != '.') names += std::string(de->d_name) + " ";
        closedir(d);
    }
    return names;
}

std::string sortedEntries(const std::string& dir) {
    std::vector<std::string> v;
    std::string all = dirEntries(dir);
    for (size_t p = 0, q; (q = all.find(' ', p)) != std::string::npos; p = q + 1) v.push_back(all.substr(p, q - p));
    std::sort(v.begin(), v.end());
    std::string out;
    for (auto& n : v) out += n + " ";
    return out;
}

class SnmpConfFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qztest::overlayFile("/etc/nsswitch.conf", "passwd: files\ngroup: files\nhosts: files\n"));
        ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n10.1.2.3 alpha\n"));
    }
    void TearDown() override { QZsnmpConfClose(); }
    void openDb() { ASSERT_EQ(0, QZsnmpConfOpen(QZSNMP_CONF_WRITE | QZSNMP_CONF_CREATE)) << QZsnmpErrno; }
};

// Every field at its widest, '#' in both communities, every kind of entry.
std::string richFile() {
    std::string c255(254, 'c');
    c255.insert(10, "#");
    std::string s255(255, 's');
    s255[3] = '#';
    return "#\n# a comment\n"
           "10.1.2.3:" + c255 + ":10.9.9.9:30:2:60:1161:" + s255 + ":100:200:300:400:1:0:1\n" +
           "10.1.2.4:pub:::::::::::::\n"
           "alpha:x:*:::::set\n"
           "10.1.*.*:wc1::5\n"
           "10.2.3.1-9:wc2:::7\n"
           "*.*.*.*:dflt:*:20:3:300:161::604800:900:86400:800:1:1:1\n";
}

TEST_F(SnmpConfFile, ExportImportExportGivesTheSameBytes) {
    openDb();
    qztest::writeFile(kFile, richFile(), 0640);
    ASSERT_EQ(0, QZsnmpConfImportFile(kFile, 0)) << QZsnmpErrno;
    std::string first = exportToString();
    EXPECT_NE(std::string::npos, first.find(":" + std::string(255, 's').replace(3, 1, "#") + ":"));
    EXPECT_NE(std::string::npos, first.find("\n10.1.2.4:pub:::::::::::::\n"));
    std::string path = qztest::makeTempDir("again") + "/qzsnmp.conf";
    qztest::writeFile(path, first);
    ASSERT_EQ(0, QZsnmpConfImportFile(path.c_str(), 0)) << QZsnmpErrno;
    EXPECT_EQ(first, exportToString());
}

TEST_F(SnmpConfFile, ExportReplacesTheFileWholeAndKeepsItFromOthers) {
    ASSERT_TRUE(qztest::overlayGroup("qz", 4242));
    openDb();
    qztest::writeFile(kFile, "old content\n", 0666);
    QZsnmpConfCntl c{43200, 2, 2};
    ASSERT_EQ(0, QZsnmpConfStoreCntl(&c));
    ASSERT_EQ(0, QZsnmpConfExportFile(nullptr, QZSNMP_EXPORT_MIRROR));  // mirror: the default file
    std::string text = qztest::readFile(kFile);
    EXPECT_EQ(0u, text.find("#\n#  Zorvane SNMP Configuration File \n"));
    struct stat st;
    ASSERT_EQ(0, stat(kFile, &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);
    EXPECT_EQ(4242u, st.st_gid);
    EXPECT_EQ("qzsnmp.conf ", dirEntries("/usr/QZ/conf").substr(0, 12));
    EXPECT_EQ(std::string::npos, dirEntries("/usr/QZ/conf").find("qzsnmp.conf."));

    // No mirror wanted: the file is left alone.
    c.compatFlags = 0;
    ASSERT_EQ(0, QZsnmpConfStoreCntl(&c));
    ASSERT_EQ(0, unlink(kFile));
    ASSERT_EQ(0, QZsnmpConfExportFile(nullptr, QZSNMP_EXPORT_MIRROR));
    EXPECT_NE(0, access(kFile, F_OK));
}

TEST_F(SnmpConfFile, AFailingImportLeavesTheConfigurationAsItWas) {
    openDb();
    qztest::writeFile(kFile, richFile(), 0640);
    ASSERT_EQ(0, QZsnmpConfImportFile(kFile, 0));
    const std::string before = exportToString();
    std::string dir = qztest::makeTempDir("bad");

    struct {
        const char* what;
        std::string text;
        int code;
    } cases[] = {
        {"malformed third line", "10.5.5.5:a\n10.5.*.*:w\n10.5.5.6:b:*:00\n", QZSNMPERR_BAD_TIMEOUT},
        // Found only while storing: the node entry before it must not stay.
        {"duplicate wildcard", "10.5.5.5:a\n10.5.*.*:w\n10.5.5.7:c\n10.5.*.*:w2\n", QZSNMPERR_ENTRY_REPLACE},
        {"second default", "10.5.5.5:a\n*.*.*.*:d1\n*.*.*.*:d2\n", QZSNMPERR_ENTRY_REPLACE},
        // One line too long for the reader is an error, not two entries.
        {"over-long line", "10.5.5.5:" + std::string(5000, 'x') + "\n", QZSNMPERR_CONF_CORRUPT},
        {"over-long tail that parses", "10.5.5.5:a:" + std::string(4085, ' ') + "\n10.6.6.6:b\n", QZSNMPERR_CONF_CORRUPT},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir + "/in.conf";
        qztest::writeFile(path, c.text);
        EXPECT_EQ(-1, QZsnmpConfImportFile(path.c_str(), 0));
        EXPECT_EQ(c.code, QZsnmpErrno);
        EXPECT_EQ(before, exportToString());

        // Standard input gets no checking pass; it is refused whole too.
        int saved = dup(0);
        int fd = open(path.c_str(), O_RDONLY);
        dup2(fd, 0);
        close(fd);
        clearerr(stdin);
        EXPECT_EQ(-1, QZsnmpConfImportFile(nullptr, 0));
        dup2(saved, 0);
        close(saved);
        clearerr(stdin);
        EXPECT_EQ(before, exportToString());
    }
    // Nothing left aside: the database directory holds its eight files only.
    EXPECT_EQ("cachedb.dir cachedb.pag coldb.dir coldb.pag nodedb.dir nodedb.pag wilddb.dir wilddb.pag ",
              sortedEntries(kDir));
}

TEST_F(SnmpConfFile, ImportReplacesWildcardsAndKeepsTheDefaultUnlessGiven) {
    openDb();
    qztest::writeFile(kFile, richFile(), 0640);
    ASSERT_EQ(0, QZsnmpConfImportFile(kFile, 0));
    qztest::writeFile(kFile, "10.8.8.8:n\n", 0640);
    ASSERT_EQ(0, QZsnmpConfImportFile(kFile, 0));
    QZsnmpConfWcList* l = QZsnmpConfReadWcList();
    EXPECT_EQ(nullptr, l);
    QZsnmpConfFreeWcList(l);
    QZsnmpConfEntry* d = QZsnmpConfReadDefault();
    EXPECT_STREQ("dflt", d->community);
    QZsnmpConfFreeEntry(d);
    QZsnmpConfEntry* old = QZsnmpConfReadEntry("10.1.2.4");
    EXPECT_NE(nullptr, old);  // node entries the file does not name stay
    QZsnmpConfFreeEntry(old);
}

TEST(SnmpConfParse, FieldsAndTheirRefusals) {
    struct {
        const char* line;
        int code;  // 0: parses
    } cases[] = {
        {"10.1.2.3:", 0},          {"10.1.2.3::*:00", QZSNMPERR_BAD_TIMEOUT},
        {"10.1.2.3::*:12x", 0},    {"10.1.2.3::*::-2", QZSNMPERR_BAD_RETRY},
        {"10.1.2.3::::::70000", QZSNMPERR_BAD_REMOTE_PORT},
        {":pub", QZSNMPERR_BAD_TARGET}, {"10.1.2:pub", QZSNMPERR_BAD_TARGET},
        {"10.1.*.*:pub", 0},       {"*.*.*.*:pub", 0},
        {"10.1.2.3::::::::::::12", QZSNMPERR_BAD_DISCOVERY_POLL},
        {"10.1.2.3::::::::x", QZSNMPERR_BAD_NODE_DOWN},
        {"10.1.2.3::::::99999999999", QZSNMPERR_BAD_REMOTE_PORT},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.line);
        QZsnmpErrno = 0;
        QZsnmpConfEntry* e = QZsnmpConfParseEntry(c.line);
        EXPECT_EQ(c.code == 0, e != nullptr);
        if (c.code) {
            EXPECT_EQ(c.code, QZsnmpErrno);
        }
        QZsnmpConfFreeEntry(e);
    }
    QZsnmpConfEntry* e = QZsnmpConfParseEntry("10.1.2.3::*:12x::::::::::");
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(12, e->timeout);
    EXPECT_EQ(-1, e->retry);
    EXPECT_EQ(0xFFFF, e->remotePort);
    char* buf = nullptr;
    size_t len = 0;
    FILE* s = open_memstream(&buf, &len);
    QZsnmpConfPrintEntry(s, e, 0);
    fclose(s);
    EXPECT_STREQ("10.1.2.3::*:12:::::::::::\n", buf);
    free(buf);
    QZsnmpConfFreeEntry(e);
    e = QZsnmpConfParseEntry("10.1.2.3::::::161");
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(htons(161), e->remotePort);
    QZsnmpConfFreeEntry(e);
}

TEST(SnmpConfParse, LogicalLinesJoinContinuationsAndDropComments) {
    char* path = strdup("/tmp/linesXXXXXX");
    int fd = mkstemp(path);
    std::string text = "   \n  # remark\n10.1.2.3:pu\\\nb:*   # trailing\n10.1.2.4:a#b:*\n";
    ASSERT_EQ(static_cast<ssize_t>(text.size()), write(fd, text.data(), text.size()));
    close(fd);
    FILE* f = fopen(path, "r");
    char* l = _QZsnmpConfGetNextLine(f);
    ASSERT_NE(nullptr, l);
    EXPECT_STREQ("10.1.2.3:pub:*", l);
    l = _QZsnmpConfGetNextLine(f);
    ASSERT_NE(nullptr, l);
    EXPECT_STREQ("10.1.2.4:a#b:*", l);
    EXPECT_EQ(nullptr, _QZsnmpConfGetNextLine(f));
    fclose(f);
    unlink(path);
    free(path);
}

TEST_F(SnmpConfFile, CompatibleExportLeavesOutOtherPorts) {
    openDb();
    qztest::writeFile(kFile, "10.1.2.3:a:::::1161\n10.1.2.4:b\n10.1.2.5:c:::::161\n", 0640);
    ASSERT_EQ(0, QZsnmpConfImportFile(kFile, 0));
    std::string out = exportToString(QZSNMP_EXPORT_COMPAT32);
    EXPECT_NE(std::string::npos, out.find("#  WARNING: DO NOT IMPORT THIS FILE INTO SNMP CONFIGUATION DATABASE\n"));
    EXPECT_EQ(std::string::npos, out.find("10.1.2.3:"));
    EXPECT_NE(std::string::npos, out.find("\n10.1.2.4:b:"));
    EXPECT_NE(std::string::npos, out.find("\n10.1.2.5:c:::::161:"));
}

TEST(SnmpConfPrint, VerboseFormShowsUnsetValuesAsDefault) {
    QZsnmpConfEntry* e = QZsnmpConfParseEntry("10.1.2.3:pub:10.1.2.3::4");
    ASSERT_NE(nullptr, e);
    char* buf = nullptr;
    size_t len = 0;
    FILE* s = open_memstream(&buf, &len);
    QZsnmpConfPrintEntry(s, e, QZSNMP_PRINT_VERBOSE);
    fclose(s);
    std::string out = buf;
    free(buf);
    QZsnmpConfFreeEntry(e);
    for (const char* line : {"\nname           = 10.1.2.3\n", "community      = pub\n", "proxy          = <none>\n",
                             "timeout        = <default>\n", "retry          = 4\n",
                             "remotePort     = <default>\n", "setCommunity   = <default>\n",
                             "fixedIternal   = <default>\n", "nodeDownIntrval= <default>\n",
                             "useAutoAdjust   = <default>\n"})
        EXPECT_NE(std::string::npos, out.find(line)) << line;
}

// ---- the temporary database ------------------------------------------------------------

TEST_F(SnmpConfFile, WithoutADatabaseTheTextFileIsUsedAndNothingStaysBehind) {
    qztest::writeFile(kFile, "10.1.2.3:node\n10.2.*.*:wild\n", 0640);
    ASSERT_EQ(0, QZsnmpConfOpen(QZSNMP_CONF_READ)) << QZsnmpErrno;
    EXPECT_NE(0, access(kDir, F_OK));
    EXPECT_EQ("", dirEntries("/tmp").find("qzsnmpdb") == std::string::npos ? "" : dirEntries("/tmp"));
    EXPECT_STREQ(kDir, QZsnmpConfDbName());

    QZsnmpConfEntry* e = QZsnmpConfReadEntry("10.1.2.3");
    ASSERT_NE(nullptr, e);
    EXPECT_STREQ("node", e->community);
    QZsnmpConfFreeEntry(e);
    for (const char* key : {"10.2.0.9", "10.2.0.9"}) {  // the second from the cache
        QZsnmpConfDest* d = QZsnmpConfResolveDest(key, 0);
        ASSERT_NE(nullptr, d) << QZsnmpErrno;
        EXPECT_STREQ("wild", d->confEntry->community);
        QZsnmpConfFreeDest(d);
    }
    // Rewriting works on a database whose files are gone.
    ASSERT_EQ(0, QZsnmpConfStoreWcList(nullptr));
    QZsnmpConfDest* d = QZsnmpConfResolveDest("10.2.0.9", 0);
    ASSERT_NE(nullptr, d);
    EXPECT_STREQ("tavern", d->confEntry->community);
    QZsnmpConfFreeDest(d);
    QZsnmpConfClose();
    EXPECT_NE(0, access(kDir, F_OK));
    EXPECT_EQ(std::string::npos, dirEntries("/tmp").find("qzsnmpdb"));
}

TEST_F(SnmpConfFile, NoDatabaseAndNoTextFileIsMissing) {
    EXPECT_EQ(-1, QZsnmpConfOpen(QZSNMP_CONF_READ));
    EXPECT_EQ(QZSNMPERR_CONF_MISSING, QZsnmpErrno);
    // A bad text file gives no database either, and leaves nothing.
    qztest::writeFile(kFile, "10.1.2:bad\n", 0640);
    EXPECT_EQ(-1, QZsnmpConfOpen(QZSNMP_CONF_READ));
    EXPECT_EQ(QZSNMPERR_BAD_TARGET, QZsnmpErrno);
    EXPECT_EQ(std::string::npos, dirEntries("/tmp").find("qzsnmpdb"));
}

TEST_F(SnmpConfFile, AMissingCollectionDatabaseFailsUnlessTolerated) {
    openDb();
    QZsnmpConfClose();
    ASSERT_EQ(0, unlink((std::string(kDir) + "/coldb.pag").c_str()));
    ASSERT_EQ(0, unlink((std::string(kDir) + "/coldb.dir").c_str()));
    EXPECT_EQ(-1, QZsnmpConfOpen(QZSNMP_CONF_READ));
    EXPECT_EQ(QZSNMPERR_CONF_MISSING, QZsnmpErrno);
    EXPECT_EQ(0, access((std::string(kDir) + "/nodedb.pag").c_str(), F_OK));
    EXPECT_EQ(0, QZsnmpConfOpen(QZSNMP_CONF_NOCOL));
}

}  // namespace
