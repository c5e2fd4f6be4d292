// The registration file as the postmaster and the registrar read it: live
// entries are found, deleted ones never, whatever their order; lines that
// are not entries are skipped without taking the reader off the next line;
// the registrar answers from the file as it is at the lookup.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "qzors.h"
#include "qzsregistrar.h"

namespace {

std::string header(const std::string& owner = "") {
    std::string o = owner + std::string(256 - owner.size(), ' ');
    return "1a2b:00000010:5f000000:" + o + ":\n";
}

std::string entry(char status, const std::string& time, const std::string& oc, const std::string& oi,
                  const std::string& agent, const std::string& target, const std::string& stack = "QZs_ACMOT",
                  const std::string& qos = "QZs_CMOT_TCP", const std::string& ops = "YYNNNNNNNNY",
                  const std::string& pw = "") {
    return std::string(1, status) + ":" + time + ":" + oc + ":" + oi + ":" + ops + ":" + stack + ":" + qos + ":" +
           agent + ":" + pw + ":" + target + ":hostA:\n";
}

const char* kClass = "1.3.6.1.4.1.59413.2.2.2.19";

// Deleted entries before and after the live ones, and lines that are not
// entries in between: the reader must take each line on its own.
std::string fixture() {
    return header("nodeA") +
           entry('1', "5e000000", kClass, "ORS_NAME=QZORS_M", "DEAD_FIRST", "10.0.0.9") +
           entry('0', "5e000001", kClass, "ORS_NAME=QZORS_M", "QZORS_M", "127.0.0.1") +
           "garbage without colons\n" +
           "0:5e00000g:" + kClass + ":bad-time:YN:QZs_ACMOT:QZs_CMOT_TCP:X::h:h:\n" +
           entry('0', "5e000002", kClass, "*", "ANY_AGENT", "127.0.0.2") +
           "0:5e000003:" + kClass + ":short:fields:\n" +
           entry('0', "5e000004", "1.2.3", "AE-TITLE-1", "AGENT_AE", "192.0.2.7", "QZs_ACMIP", "QZs_CMIP_EXP",
                 "YNYNNNNNNNN", "secret") +
           entry('1', "5e000005", "1.2.3", "AE-DEAD", "AGENT_GONE", "192.0.2.8") +
           "0:" + std::string(QZS_ORS_MAX_LINE + 10, 'x') + "\n" +
           entry('0', "5e000006", "1.2.4", "AE-NOHOST", "AGENT_NOHOST", "no-such-host.invalid") +
           entry('0', "5e000007", "1.2.3", "AE-TITLE-1", "AGENT_AE_LATER", "192.0.2.9") +
           "0:5e000008:1.2.3:unfinished";
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

class OrsFile : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, system("mkdir -p /usr/QZ/conf"));
        writeFile(QZS_ORS_FILE, fixture());
        QZsSetRegistrarFile(nullptr);
    }
};

TEST_F(OrsFile, ReadsHeaderAndEveryEntryLineAndCountsTheRest) {
    QZsOrsFile f;
    ASSERT_EQ(0, QZsOrsRead(nullptr, &f));
    EXPECT_TRUE(f.headerValid);
    EXPECT_EQ(0x1a2b, f.checksum);
    EXPECT_EQ(0x10u, f.gcTime);
    EXPECT_EQ(0x5f000000u, f.modTime);
    EXPECT_EQ("nodeA", f.owner);
    ASSERT_EQ(7u, f.entries.size());
    // garbage, bad time, short fields, the over-long line, the unfinished last one
    EXPECT_EQ(5, f.skipped);
    const QZsOrsEntry& ae = f.entries[3];
    EXPECT_TRUE(ae.live);
    EXPECT_EQ(0x5e000004u, ae.time);
    EXPECT_EQ("1.2.3", ae.objectClass);
    EXPECT_EQ("AE-TITLE-1", ae.objectInstance);
    EXPECT_EQ("YNYNNNNNNNN", ae.operations);
    EXPECT_EQ("QZs_ACMIP", ae.stack);
    EXPECT_EQ("QZs_CMIP_EXP", ae.qos);
    EXPECT_EQ("AGENT_AE", ae.agent);
    EXPECT_EQ("secret", ae.password);
    EXPECT_EQ("192.0.2.7", ae.targetHost);
    EXPECT_EQ("hostA", ae.hostName);
    EXPECT_FALSE(f.entries[0].live);
}

TEST_F(OrsFile, FindsTheFirstLiveEntryByClassAndInstance) {
    QZsOrsFile f;
    ASSERT_EQ(0, QZsOrsRead(QZS_ORS_FILE, &f));
    struct Case {
        const char* oc;
        const char* oi;
        const char* agent;  // null: none
    } cases[] = {
        {kClass, "ORS_NAME=QZORS_M", "QZORS_M"},  // the deleted one before it is passed over
        {kClass, "any-other", "ANY_AGENT"},       // "*" serves every instance
        {"1.2.3", "AE-TITLE-1", "AGENT_AE"},      // the first of two live ones
        {"1.2.3", "AE-DEAD", nullptr},            // only a deleted entry
        {"1.2.3", "nothing", nullptr},
        {"1.2", "AE-TITLE-1", nullptr},           // a class is matched whole
        {"9.9", "*", nullptr},
    };
    for (const Case& c : cases) {
        const QZsOrsEntry* e = QZsOrsFindObject(f, c.oc, c.oi);
        EXPECT_EQ(c.agent ? c.agent : "(none)", e ? e->agent : "(none)") << c.oc << " " << c.oi;
    }
}

TEST_F(OrsFile, AFileWithoutHeaderOrWithoutEntriesOrMissing) {
    std::string path = "/usr/QZ/conf/qzors.other";
    QZsOrsFile f;
    writeFile(path, entry('0', "00000001", "1.2", "x", "A", "127.0.0.1"));
    ASSERT_EQ(0, QZsOrsRead(path.c_str(), &f));
    EXPECT_FALSE(f.headerValid);
    ASSERT_EQ(1u, f.entries.size());
    EXPECT_EQ("A", f.entries[0].agent);

    writeFile(path, header());
    ASSERT_EQ(0, QZsOrsRead(path.c_str(), &f));
    EXPECT_TRUE(f.headerValid);
    EXPECT_EQ("", f.owner);
    EXPECT_TRUE(f.entries.empty());
    EXPECT_EQ(0, f.skipped);

    unlink(path.c_str());
    errno = 0;
    EXPECT_EQ(-1, QZsOrsRead(path.c_str(), &f));
    EXPECT_EQ(ENOENT, errno);
    EXPECT_TRUE(f.entries.empty());
}

TEST_F(OrsFile, ParsesEntryLinesOnlyWhenWhole) {
    struct Case {
        std::string line;
        bool ok;
    } cases[] = {
        {"0:0000000a:1.2:i:YN:s:q:a:p:t:h:", true},
        {"1:0000000a:1.2:i:YN:s:q:a:p:t:h:\n", true},
        {"0:0000000a::::::::::", true},                     // nine empty fields
        {"2:0000000a:1.2:i:YN:s:q:a:p:t:h:", false},        // status
        {"0-0000000a:1.2:i:YN:s:q:a:p:t:h:", false},
        {"0:000000a:1.2:i:YN:s:q:a:p:t:h::", false},        // seven digits
        {"0:0000000a:1.2:i:YN:s:q:a:p:t:h", false},         // last field unended
        {"0:0000000a:1.2:i:YN:s:q:a:p:t:h:extra", false},
        {"0:0000000a:1.2:i:YN:s:q:a:p:t:h:x:", false},      // ten fields
        {"0:0000000a:" + std::string(QZS_ORS_MAX_LINE - 21, 'c') + ":::::::::", true},
        {"0:0000000a:" + std::string(QZS_ORS_MAX_LINE - 20, 'c') + ":::::::::", false},
    };
    for (const Case& c : cases) {
        QZsOrsEntry e;
        EXPECT_EQ(c.ok, QZsOrsParseLine(c.line, &e)) << c.line.substr(0, 60) << " (" << c.line.size() << ")";
    }
}

TEST_F(OrsFile, RegistrarAnswersAnAeTitleFromLiveEntries) {
    ASSERT_EQ(0, QZsInitRegistrar());
    char name[QZS_OM_NAME_MAX], pw[QZS_OM_PASSWD_MAX];
    QZcNetworkAddress addr;
    int stack = -1, qos = -1, flags = -1;
    ASSERT_EQ(0, QZsGetOMInfo(0, 1, 0, "", "AETITLE", "AE-TITLE-1", name, &addr, &stack, &qos, &flags, pw));
    EXPECT_STREQ("AGENT_AE", name);
    EXPECT_EQ(QZC_NETADDR_IP, addr.t);
    const unsigned char want[4] = {192, 0, 2, 7};
    EXPECT_EQ(0, memcmp(want, addr.u.ipAddress, 4));
    EXPECT_EQ(QZS_STACK_ACMIP, stack);
    EXPECT_EQ(QZS_QOS_CMIP_EXP, qos);
    EXPECT_EQ(0x5, flags);  // Y at positions 0 and 2
    EXPECT_STREQ("secret", pw);

    struct Case {
        const char* kind;
        const char* key;
        int rc;
    } negative[] = {
        {"AETITLE", "AE-DEAD", -1},  // deleted
        {"AETITLE", "no-such-title", -1},
        {"AETITLE", "*", 0},  // the "*" entry is a registration of its own
        {"AETITLE", "AE-NOHOST", -3},
        {"NODENAME", "AE-TITLE-1", -2},
        {"AETITLE", nullptr, -2},
    };
    for (const Case& c : negative)
        EXPECT_EQ(c.rc, QZsGetOMInfo(0, 1, 0, "", c.kind, c.key, name, &addr, nullptr, nullptr, nullptr, nullptr))
            << c.kind << " " << (c.key ? c.key : "(null)");

    // The file is read at each lookup: a deletion shows at once, and no file
    // answers "not found".
    std::string text = fixture();
    size_t at = text.find("0:5e000004");
    text[at] = '1';
    writeFile(QZS_ORS_FILE, text);
    ASSERT_EQ(0, QZsGetOMInfo(0, 1, 0, "", "AETITLE", "AE-TITLE-1", name, &addr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_STREQ("AGENT_AE_LATER", name);
    unlink(QZS_ORS_FILE);
    EXPECT_EQ(-1, QZsGetOMInfo(0, 1, 0, "", "AETITLE", "AE-TITLE-1", name, &addr, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(OrsFile, RegistrarCutsLongNamesToTheirRoom) {
    std::string longAgent(400, 'A');
    writeFile(QZS_ORS_FILE, header() + entry('0', "00000001", "1.2", "T", longAgent, "127.0.0.1"));
    char name[QZS_OM_NAME_MAX + 8];
    memset(name, 'Z', sizeof name);
    ASSERT_EQ(0, QZsGetOMInfo(0, 1, 0, "", "AETITLE", "T", name, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(std::string(QZS_OM_NAME_MAX - 1, 'A'), name);
    EXPECT_EQ('Z', name[QZS_OM_NAME_MAX]);  // nothing written past the room
}

}  // namespace
