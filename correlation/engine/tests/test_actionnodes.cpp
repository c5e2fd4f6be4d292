// The SNMP set, state and page nodes: the command texts they compose from
// their settings and the event (names from a private /etc/hosts), pieces
// refused, what arms them, and their data strings and identities.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "agentaddr.h"
#include "corrdnode.h"
#include "corrstore.h"
#include "engine_fixture.h"
#include "nodehost.h"
#include "objectsig.h"
#include "pagednode.h"
#include "qztest.h"
#include "require.h"
#include "setmibdnode.h"
#include "setstatednode.h"
#include "zrtoken.h"

namespace {

const char kHosts[] =
    "127.0.0.1 localhost\n"
    "10.1.2.3 router3.example.net router3\n"
    "10.9.9.9 edge9.example.net edge9\n";

// 10.1.2.3 in the "Origin" form: network-order bytes read as one integer.
std::string originNumber(const char* dotted) {
    AgentAddress a(dotted);
    return std::to_string(a.value());
}

// What follows the command: "~", the date, the attribute values.
std::string tail(EventInst* inst) {
    if (!inst->isParsed()) inst->parse();
    zrcString t("~");
    t.append(inst->time().longDate());
    inst->appendAttributeValues(t);
    return nodehost::textOf(AttrValue(t));
}

class ActionNodes : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(qztest::overlayFile("/etc/hosts", kHosts)) << "private /etc/hosts"; }
};

QZsnmpPdu* trapWith(const std::vector<std::string>& texts, const char* agent = "10.1.2.3") {
    zrtest::TrapFields f;
    f.agent = agent;
    QZsnmpPdu* pdu = zrtest::makePdu(f);
    for (const std::string& t : texts) zrtest::addBinding(pdu, 0x04, t);
    return pdu;
}

TEST_F(ActionNodes, SetMibCommandTexts) {
    const std::string origin9 = originNumber("10.9.9.9");
    zrtest::Event ev(trapWith({"10.1.2.3", "10.7.7.7", origin9, "router3", "sysContact.0", "ops desk",
                               "no.such.host.invalid", "edge9"}));
    EventInst* inst = ev.inst();
    const struct {
        const char* target;
        std::string destination;  // empty: nothing composed
    } cases[] = {
        {"1", "router3.example.net"},  // dotted, named
        {"2", "10.7.7.7"},             // dotted, no name: as written
        {"3", "edge9.example.net"},    // the number form
        {"Origin", "router3.example.net"},
        {"4", "router3.example.net"},  // a name without a dot: its official name
        {"8", "edge9.example.net"},
        {"7", ""},                     // unknown name
        {"99", ""},                    // no such attribute
    };
    // An unknown name is tried as written until the name cache's answer is
    // in; from then on it is not known.
    EXPECT_EQ("no.such.host.invalid", nodehost::hostOfText("no.such.host.invalid"));
    ASSERT_TRUE(zrtest::hostAnswered("no.such.host.invalid"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        zrtest::Held<SetMIBDnode> n;
        n->setTargetAttr(c.target);
        n->setCommunity("private");
        n->setVarName("sysContact.0");
        n->setVarType("OctetString");
        n->setSetValue("ops-desk");
        const std::string want =
            c.destination.empty() ? ""
                                  : "/usr/QZ/bin/agentset " + c.destination +
                                        " sysContact.0 OctetString \"ops-desk\"" + tail(inst);
        EXPECT_EQ(n->commandLine(ev.data()), want);
        // The community goes beside the command, never in it.
        EXPECT_EQ(std::vector<std::string>{"QZSNMP_COMMUNITY=private"}, n->programEnv());
    }

    // Variable and value from the event; a value in quotes may hold blanks.
    zrtest::Held<SetMIBDnode> n;
    n->setTargetAttr("1");
    n->setCommunity("");
    n->setVarAttr("5");
    n->setVarType("OctetString");
    n->setValueAttr("6");
    EXPECT_EQ(n->commandLine(ev.data()),
              "/usr/QZ/bin/agentset router3.example.net sysContact.0 OctetString \"ops desk\"" + tail(inst));
    EXPECT_EQ(std::vector<std::string>{"QZSNMP_COMMUNITY="}, n->programEnv());
    // A community no command line could carry goes whole: it is never a word.
    n->setCommunity("pub lic;\"'~");
    EXPECT_EQ(std::vector<std::string>{"QZSNMP_COMMUNITY=pub lic;\"'~"}, n->programEnv());
    EXPECT_NE("", n->commandLine(ev.data()));
    // With neither value nor attribute, the enterprise.
    n->setValueAttr("");
    n->setUseEnterpriseId(true);
    EXPECT_EQ(n->commandLine(ev.data()), "/usr/QZ/bin/agentset router3.example.net sysContact.0 OctetString "
                                         "\"1.3.6.1.4.1.99\"" + tail(inst));
}

TEST_F(ActionNodes, SetMibMissingAndRefusedPieces) {
    zrtest::Event ev(trapWith({"x\"y", "a$b", "two words", std::string(255, 'v'), "semi;colon", "ok~no", "fine"}));
    struct Case {
        const char* what;
        const char* varName;
        const char* varAttr;
        const char* value;
        const char* valueAttr;
        const char* community;
        const char* type;
        const char* target;
        const char* logged;
    };
    const Case cases[] = {
        {"no destination", "v", "", "1", "", "c", "INTEGER", "", "No Destination Address identified"},
        {"no variable", "", "", "1", "", "c", "INTEGER", "Origin", "No Variable Name identified"},
        {"no value", "v", "", "", "", "c", "INTEGER", "Origin", "No variable value specified"},
        {"value with a quote", "v", "", "", "1", "c", "OctetString", "Origin", "the value holds"},
        {"value with a dollar", "v", "", "", "2", "c", "OctetString", "Origin", "the value holds"},
        {"value with a tilde", "v", "", "", "6", "c", "OctetString", "Origin", "the value holds"},
        {"value over 254", "v", "", "", "4", "c", "OctetString", "Origin", "longer than 254"},
        {"variable with a blank", "", "3", "1", "", "c", "INTEGER", "Origin", "the variable holds"},
        {"variable with a semicolon", "", "5", "1", "", "c", "INTEGER", "Origin", "the variable holds"},
        // The rule's own pieces are held to the same test.
        {"type with a semicolon", "v", "", "1", "", "c", "INTEGER;", "Origin", "the type holds"},
        {"value set in the rule", "v", "", "a\"b", "", "c", "OctetString", "Origin", "the value holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zrtest::LogCapture log;
        zrtest::Held<SetMIBDnode> n;
        n->setTargetAttr(c.target);
        n->setVarName(c.varName);
        if (*c.varAttr) n->setVarAttr(c.varAttr);
        n->setSetValue(c.value);
        if (*c.valueAttr) n->setValueAttr(c.valueAttr);
        n->setCommunity(c.community);
        n->setVarType(c.type);
        EXPECT_EQ(n->commandLine(ev.data()), "");
        EXPECT_TRUE(log.has(c.logged)) << log.text();
    }
}

TEST_F(ActionNodes, OnlyAnArmedSetUpMakesThemSend) {
    // No action server listens: a node that sends says so in the log.
    zrtest::Event ev(trapWith({}));
    for (bool arm : {false, true}) {
        SCOPED_TRACE(arm ? "armed" : "not armed");
        zrtest::LogCapture log;
        zrtest::MaskScope mask(AOT_ACTIONS);
        zrtest::Held<SetMIBDnode> mib;
        mib->setTargetAttr("Origin");
        mib->setVarName("sysContact.0");
        mib->setVarType("OctetString");
        mib->setSetValue("x");
        zrtest::Held<SetStateDnode> state;
        state->setStateValue("down");
        state->setObjectAttr("Origin");
        zrtest::Held<PageDnode> page;
        page->setActionText("/usr/QZ/bin/pageAction ops disk-full");
        ArmedCorrDnodeSetup armed(nullptr);
        CorrDnodeSetup plain(nullptr);
        for (Dnode* n : {static_cast<Dnode*>(mib.node), static_cast<Dnode*>(state.node),
                         static_cast<Dnode*>(page.node)}) {
            n->setup(arm ? static_cast<DnodeSetup*>(&armed) : static_cast<DnodeSetup*>(&plain));
            EXPECT_TRUE(n->resolve(ev.data()));
        }
        const std::string text = log.text();
        size_t sends = 0;
        for (size_t at = text.find("unable to connect to actionsvr"); at != std::string::npos;
             at = text.find("unable to connect to actionsvr", at + 1))
            ++sends;
        EXPECT_EQ(sends, arm ? 3u : 0u) << text;
        EXPECT_EQ(mib->armed(), arm);
        EXPECT_EQ(state->armed(), arm);
    }
}

TEST_F(ActionNodes, SetStateCommandTexts) {
    zrtest::Event ev(trapWith({"10.7.7.7", originNumber("10.9.9.9"), "router3", "no-such-host", "0"}));
    EventInst* inst = ev.inst();
    const struct {
        const char* attr;
        const char* value;
        std::string want;  // after the program path; empty: nothing
    } cases[] = {
        {"1", "down", "10.7.7.7 down"},
        {"Origin", "down", "router3.example.net down"},
        {"2", "up", "edge9.example.net up"},
        {"3", "up", "router3.example.net up"},
        {"3", "", "router3.example.net router3"},  // the same attribute gives the state
        {"4", "up", ""},
        {"5", "up", ""},
        {"", "up", ""},
        {"1", "two words", ""},
        {"1", "a;b", ""},
    };
    ASSERT_TRUE(zrtest::hostAnswered("no-such-host"));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.attr) + " " + c.value);
        zrtest::Held<SetStateDnode> n;
        n->setStateValue(c.value);
        n->setObjectAttr(c.attr);
        EXPECT_EQ(n->commandLine(ev.data()), c.want.empty() ? "" : "/usr/QZ/bin/StateShift " + c.want + tail(inst));
    }
    zrtest::LogCapture log;
    zrtest::Held<SetStateDnode> none;
    EXPECT_EQ(none->commandLine(ev.data()), "");
    EXPECT_TRUE(log.has("No OID Source identified"));
    EXPECT_TRUE(log.has("corr setstate agent is "));
}

// Rules that name hosts nobody answers for (the name server is silent): each
// event's host would have waited for the resolver's time-out, seconds, were
// it looked up on the rules' thread. The events go on at once with the names
// as written, and one that names a host the hosts file holds gets its
// official name.
TEST_F(ActionNodes, AHostNobodyAnswersForHoldsUpNoEvent) {
    std::string why;
    const int silent = qztest::silentResolver(kHosts, &why);
    QZTEST_REQUIRE(silent >= 0, "a resolver that never answers", why);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i <= 100; ++i) {
        const std::string host = "host" + std::to_string(i) + ".nowhere.test";
        SCOPED_TRACE(host);
        zrtest::Event ev(trapWith({host}));
        zrtest::Held<SetStateDnode> state;
        state->setStateValue("down");
        state->setObjectAttr("1");
        EXPECT_EQ(state->commandLine(ev.data()), "/usr/QZ/bin/StateShift " + host + " down" + tail(ev.inst()));
        zrtest::Held<SetMIBDnode> set;
        set->setTargetAttr("1");
        set->setCommunity("private");
        set->setVarName("sysContact.0");
        set->setVarType("OctetString");
        set->setSetValue("ops-desk");
        EXPECT_EQ(set->commandLine(ev.data()), "/usr/QZ/bin/agentset " + host +
                                                   " sysContact.0 OctetString \"ops-desk\"" + tail(ev.inst()));
    }
    zrtest::Event next(trapWith({"router3"}));
    zrtest::Held<SetStateDnode> state;
    state->setStateValue("up");
    state->setObjectAttr("1");
    EXPECT_EQ(state->commandLine(next.data()), "/usr/QZ/bin/StateShift router3.example.net up" + tail(next.inst()));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(1))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    close(silent);
}

TEST(ActionNodeData, StringsAndIdentities) {
    zrtest::Held<SetMIBDnode> mib;
    EXPECT_EQ(mib->community(), zrString("public"));
    zrTokenString d;
    for (const char* t : {"sysContact.0", "OctetString", "Origin", "0", "", "", "a b \"c\"", "", "1", "priv", "note"})
        d.addToken(t);
    ASSERT_EQ(0, mib->load(d));
    EXPECT_EQ(mib->setValue(), zrString("a b \"c\""));
    EXPECT_EQ(mib->community(), zrString("priv"));
    EXPECT_STREQ(mib->getLabel(), "note");
    zrTokenString back;
    mib->store(back);
    EXPECT_EQ(zrString(back), zrString(d));
    EXPECT_EQ(mib->argumentText(), zrString("SetMIB"));

    zrtest::Held<SetStateDnode> state;
    EXPECT_EQ(state->stateName(), zrString("Set Corr State"));
    EXPECT_STREQ(state->getLabel(), "Set Corr State");
    EXPECT_STREQ(state->typeLabel(), "Dnode");
    zrTokenString s;
    for (const char* t : {"name", "aux", "1", "down", "Origin", "comment"}) s.addToken(t);
    state->load(s);
    EXPECT_TRUE(state->auxStateFlag());
    zrTokenString sback;
    state->store(sback);
    EXPECT_EQ(zrString(sback), zrString(s));

    // Page: the action node's data string, its own kind and signature.
    zrtest::Held<PageDnode> p1, p2;
    zrTokenString a;
    a.addToken("/usr/QZ/bin/pageAction ops disk full");
    a.addToken("pager");
    p1->load(a);
    p2->setActionText("/usr/QZ/bin/pageAction other text");
    zrTokenString pa;
    p1->store(pa);
    EXPECT_EQ(zrString(pa), zrString(a));
    ObjectSig s1(64), s2(64);
    p1->SetSig(s1);
    p2->SetSig(s2);
    EXPECT_TRUE(s1 == s2);
    EXPECT_EQ(p1->argumentText(), zrString(""));

    for (const char* kind : {"SetMIBDnode", "SetState", "Page", "UserExit"}) {
        Dnode* made = createDnodeOfKind(zrString(kind));
        ASSERT_NE(made, nullptr) << kind;
        EXPECT_EQ(made->typeName(), zrString(kind));
        ZR_REF(made, "test");
        ZR_UNREF(made, "test");
    }
    Dnode* page = createDnodeOfKind(zrString("Page"));
    EXPECT_EQ(page->asPageDnode(), page);
    EXPECT_EQ(page->asActionDnode(), page);
    ZR_REF(page, "test");
    ZR_UNREF(page, "test");
}

}  // namespace
