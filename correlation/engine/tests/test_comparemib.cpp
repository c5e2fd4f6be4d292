// The MIB compare node against Debian's agent: the name checks, integer and
// text comparisons (the rule's value on the left), a Counter past 2^31, an
// error status, an agent that never answers, a bad MIB name and the
// failures that never reach the network.
#include <gtest/gtest.h>

#include <string>

#include "comparemibdnode.h"
#include "corrstore.h"
#include "engine_fixture.h"
#include "qztest.h"
#include "snmpd_fixture.h"
#include "zrtoken.h"

namespace {

using zrtest::Probe;

const std::string kTable = ".1.3.6.1.4.1.8072.9999.1.1";

class CompareMib : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n127.0.0.2 silent.test\n"));
        qztest::RunResult mib =
            qztest::runProgram({qztest::binPath("mibload"), MIB_MODULE_DIR, "/usr/share/snmp/mibs"});
        ASSERT_EQ(mib.exitCode(), 0) << mib.err;
        agent_.addConfig(std::string("pass_persist .1.3.6.1.4.1.8072.9999.1 ") + PASSTABLE_PATH);
        std::string why;
        ASSERT_TRUE(agent_.start(&why)) << why;
        // The agent's port, and one that nothing answers on, a short time-out.
        const std::string lines = "127.0.0.1:" + std::string(qzsnmptest::TestAgent::kReadCommunity) + "::10:0::" +
                                  std::to_string(agent_.port()) + ":::::::::\n" + "127.0.0.2:x::5:0::" +
                                  std::to_string(qzsnmptest::freeLoopbackUdpPort()) + ":::::::::\n";
        qztest::RunResult conf = qztest::runProgram({qztest::binPath("xrdsnmpconf"), "-i"}, lines);
        ASSERT_EQ(conf.exitCode(), 0) << conf.err;
    }

    // Resolves one node for an event whose binding 1 is the target text.
    bool run(const std::string& var, int code, const std::string& value, const std::string& target = "127.0.0.1",
             int* hits = nullptr) {
        zrtest::TrapFields f;
        QZsnmpPdu* pdu = zrtest::makePdu(f);
        zrtest::addBinding(pdu, 0x04, target);
        zrtest::Event ev(pdu);
        zrtest::Held<CompareMIBDnode> n;
        auto* probe = new Probe;
        n->Append_dnode(probe);
        n->setTargetAttr("1");
        n->setVarName(var.c_str());
        n->setCompareType(code);
        n->setCompareValue(value.c_str());
        bool passed = n->resolve(ev.data());
        EXPECT_EQ(probe->hits, passed ? 1 : 0);
        if (hits) *hits = probe->hits;
        return passed;
    }

    qzsnmptest::TestAgent agent_;
};

enum { EQ, NE, GT, LT, GE, LE };

TEST_F(CompareMib, NameChecks) {
    EXPECT_TRUE(run("sysUpTime.0", LT, "0"));
    EXPECT_TRUE(run(".1.3.6.1.2.1.1.3.0", LT, "0"));   // the leading-dot rule
    EXPECT_TRUE(run("1.3.6.1.2.1.1.3.0", LT, "0"));    // inside the dotted form
    EXPECT_TRUE(run("sysDescr.0", NE, "surely not this agent"));
}

TEST_F(CompareMib, Comparisons) {
    const std::string int2 = kTable + ".1.2";       // INTEGER 2
    const std::string intMinus = kTable + ".1.1";   // INTEGER -1000
    const std::string text1 = kTable + ".2.1";      // "row 1"
    const std::string counter = kTable + ".5.1";    // Counter 4294967294
    const std::string oid = kTable + ".3.4";        // .1.3.6.1.4.1.8072.4
    const struct {
        std::string var;
        int code;
        const char* value;
        bool holds;
    } cases[] = {
        // The rule's value is the left operand.
        {int2, GT, "10", true},
        {int2, GT, "1", false},
        {int2, LT, "1", true},
        {int2, EQ, "0x2", true},
        {int2, EQ, "02", true},
        {int2, EQ, "abc", false},  // reads as 0
        {intMinus, LT, "-2000", true},
        {intMinus, GE, "-1000", true},
        {counter, GT, "0", true},  // past 2^31: negative
        {counter, EQ, "-2", true},
        {text1, EQ, "row 1", true},
        {text1, NE, "row 2", true},
        {text1, EQ, "row", false},
        {text1, NE, "row", false},  // as many characters as the rule's value
        {text1, GE, "row", true},
        {text1, LE, "row", true},
        {text1, GT, "row", false},
        {text1, LT, "row", false},
        {text1, NE, "row 10", true},
        {text1, GT, "row 10", true},
        {oid, EQ, "1.3.6.1.4.1.8072.4", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.var + " " + std::to_string(c.code) + " " + c.value);
        EXPECT_EQ(run(c.var, c.code, c.value), c.holds);
    }
}

TEST_F(CompareMib, FailuresDoNotPass) {
    const struct {
        const char* what;
        std::string var;
        int code;
        std::string target;
        const char* logged;  // null: only traces
    } cases[] = {
        {"error status", kTable + ".1.999", EQ, "127.0.0.1", nullptr},
        {"a variable without its instance", "sysContact", NE, "127.0.0.1", nullptr},
        {"no agent answers", "sysUpTime.0", GE, "127.0.0.2", "Error sending request to 'silent.test'"},
        {"bad MIB name", "noSuchMibName.0", EQ, "127.0.0.1", "Error from QZmib_read_objid: noSuchMibName.0 not resolved"},
        {"compare code 6", "sysUpTime.0", 6, "127.0.0.1", "Invalid compare type in "},
        {"no target", "sysUpTime.0", EQ, "", "No target node for MIB query identified"},
        {"unknown host", "sysUpTime.0", EQ, "no.such.host.invalid", "is not known"},
        {"target too long", "sysUpTime.0", EQ, std::string(256, 'h'), "characters refused"},
    };
    // A host name is known not to be one once the name cache's lookup is
    // done; the event before that tries the name as written.
    ASSERT_TRUE(zrtest::hostAnswered("no.such.host.invalid"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zrtest::LogCapture log;
        EXPECT_FALSE(run(c.var, c.code, "zz", c.target));
        if (c.logged) {
            EXPECT_TRUE(log.has(c.logged)) << log.text();
            // An answered question is only traced as not holding.
            if (c.code != 6) {
                EXPECT_TRUE(log.has(" = FALSE ")) << log.text();
            }
        }
    }
}

TEST(CompareMibData, StringAndKind) {
    zrtest::Held<CompareMIBDnode> n;
    zrTokenString d;
    for (const char* t : {"sysUpTime.0", "Origin", "0", "100", "qzread", "", "", "0x2", "", "nope", "uptime"})
        d.addToken(t);
    ASSERT_EQ(0, n->load(d));
    EXPECT_EQ(n->compareType(), 2);
    EXPECT_EQ(n->compareValue(), zrString("100"));
    EXPECT_STREQ(n->getLabel(), "uptime");
    zrTokenString back;
    n->store(back);
    zrTokenString expect;
    for (const char* t : {"sysUpTime.0", "Origin", "0", "100", "qzread", "", "", "2", "", "0", "uptime"})
        expect.addToken(t);
    EXPECT_EQ(zrString(back), zrString(expect));
    Dnode* made = createDnodeOfKind(zrString("CompareMIBDnode"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->asCompareMIBDnode(), made);
    ZR_REF(made, "test");
    ZR_UNREF(made, "test");
}

}  // namespace
