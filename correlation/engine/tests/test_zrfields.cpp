// The object-database field nodes and the collection membership node on a
// real object database with a field of each type, host names from a
// private /etc/hosts, and the collection daemon run for real.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "agentaddr.h"
#include "corrstore.h"
#include "engine_fixture.h"
#include "objdb_setup.h"
#include "objectsig.h"
#include "qztest.h"
#include "qzwdb.h"
#include "zrcollcmpdnode.h"
#include "zrcollection.h"
#include "zrfielddnodes.h"
#include "zrtoken.h"

namespace {

using zrtest::Probe;

const char kHosts[] =
    "127.0.0.1 localhost\n"
    "10.1.1.1 gw1.lab gw1\n"
    "10.3.3.3 hostonly.lab\n";

std::string originNumber(const char* dotted) { return std::to_string(AgentAddress(dotted).value()); }

// Four objects that differ in how a trap can lead to them: gw_ by its selection name, its host
// name or its address, r7_ by selection name, hostOnly_ by its IP Hostname field, and dotted_ by
// an IP Hostname that is itself a dotted address.
class ObjectDb : public ::testing::Test {
protected:
    void SetUp() override {
        // The private files have to be in place before the first name lookup; "hosts: files" keeps
        // lookups from going out to DNS.
        ASSERT_TRUE(qztest::overlayFile("/etc/nsswitch.conf", "passwd: files\ngroup: files\nhosts: files\n"));
        ASSERT_TRUE(qztest::overlayFile("/etc/hosts", kHosts));
        ASSERT_TRUE(qztest::openObjectDatabase());
        host_ = QZwDbCreateField("IP Hostname", qzwStringField, QZW_LOCATE_FIELD | QZW_GENERAL_FIELD);
        // No object is given a value for this field, yet setting other fields needs it to exist:
        // WithoutIsCorrelateEverySetFails deletes it and the set is refused.
        correlate_ = QZwDbCreateField("IsCorrelate", qzwBooleanField, QZW_CAPABILITY_FIELD);
        status_ = QZwDbCreateField("Status", qzwStringField, QZW_GENERAL_FIELD);
        count_ = QZwDbCreateField("Count", qzwIntField, QZW_GENERAL_FIELD);
        up_ = QZwDbCreateField("Up", qzwBooleanField, QZW_CAPABILITY_FIELD);
        router_ = QZwDbCreateField("isRouter", qzwBooleanField, QZW_CAPABILITY_FIELD);
        kind_ = QZwDbCreateField("Kind", qzwEnumField, QZW_GENERAL_FIELD);
        ASSERT_TRUE(host_ && correlate_ && status_ && count_ && up_ && router_ && kind_);
        ASSERT_TRUE(qztest::nameEnumValues(kind_, {"Unset", "Router", "Host"}));
        gw_ = QZwDbCreateObjectBySelectionName("gw1.lab");
        r7_ = QZwDbCreateObjectBySelectionName("router7");
        hostOnly_ = QZwDbCreateObjectBySelectionName("object-h");
        dotted_ = QZwDbCreateObjectBySelectionName("object-d");
        ASSERT_TRUE(gw_ && r7_ && hostOnly_ && dotted_);
        ASSERT_EQ(0, QZwDbSetFieldStringValue(gw_, host_, "gw1.lab"));
        ASSERT_EQ(0, QZwDbSetFieldStringValue(hostOnly_, host_, "hostonly.lab"));
        ASSERT_EQ(0, QZwDbSetFieldStringValue(dotted_, host_, "10.9.9.9"));
        ASSERT_EQ(0, QZwDbSetFieldStringValue(gw_, status_, "up"));
        ASSERT_EQ(0, QZwDbSetFieldIntegerValue(gw_, count_, 10));
        // A failed integer read looks like -1 as well, so CompareFieldCases expects no match on
        // this object even against "-1".
        ASSERT_EQ(0, QZwDbSetFieldIntegerValue(r7_, count_, -1));
        ASSERT_EQ(0, QZwDbSetFieldEnumByName(gw_, kind_, "Router"));
        // gw_ and dotted_ match the rule "isRouter = true" that Collections uses, r7_ is set to
        // false, and hostOnly_ gets no value.
        for (QZwObjectId id : {gw_, dotted_}) ASSERT_EQ(0, QZwDbSetFieldBooleanValue(id, router_, 1));
        ASSERT_EQ(0, QZwDbSetFieldBooleanValue(r7_, router_, 0));
    }
    void TearDown() override { QZwDone(); }

    // An event from the agent whose bindings are the texts.
    static QZsnmpPdu* trap(const std::vector<std::string>& texts, const char* agent = "10.1.1.1") {
        // Bindings are numbered from 1 in the order of the texts, and the nodes name an attribute
        // by that number.
        zrtest::TrapFields f;
        f.agent = agent;
        QZsnmpPdu* pdu = zrtest::makePdu(f);
        for (const std::string& t : texts) zrtest::addBinding(pdu, 0x04, t);
        return pdu;
    }
    std::string text(QZwObjectId id, QZwFieldId f) {
        char* v = QZwDbGetFieldStringValue(id, f);
        std::string s = v ? v : "<none>";
        std::free(v);
        return s;
    }

    QZwFieldId host_ = 0, correlate_ = 0, status_ = 0, count_ = 0, up_ = 0, router_ = 0, kind_ = 0;
    QZwObjectId gw_ = 0, r7_ = 0, hostOnly_ = 0, dotted_ = 0;
};

// The object is found through the text of attribute oidAttr or through the agent address. The
// value comes from value or from attr and, with neither, is one blank. The rows run in turn on one
// database, so a row starts with what the rows before it have written.
TEST_F(ObjectDb, SetFieldTargetsValuesAndTypes) {
    // Attribute 5 holds two words, of which "5.2" picks the second; 6 is the agent's address as
    // one number; 7 to 9 are tried as Booleans, and of these three "True" alone sets 1.
    zrtest::Event ev(trap({"10.1.1.1", "router7", "hostonly.lab", "1", "word1 word2", originNumber("10.1.1.1"),
                           "yes", "TRUE ", "True"}));
    struct Case {
        const char* what;
        const char* field;
        const char* oidAttr;
        bool fromAgent;
        const char* value;
        const char* attr;  // "name" or "name.N"
        bool passes;
        QZwObjectId* object;
        // Null where the set must fail and leave nothing to read back; gw_'s Status is then
        // compared with its text from before the call.
        const char* after;  // string read back; for Booleans "1"/"0"
    };
    const Case cases[] = {
        {"dotted address named", "Status", "1", false, "down", "", true, &gw_, "down"},
        {"no dot: the number 0, the text itself", "Status", "2", false, "x", "", true, &r7_, "x"},
        {"only a host name", "Status", "3", false, "h", "", true, &hostOnly_, "h"},
        {"number form of the address", "Status", "6", false, "n", "", true, &gw_, "n"},
        {"the agent address", "Status", "", true, "agent", "", true, &gw_, "agent"},
        {"a word of an attribute", "Status", "1", false, "", "5.2", true, &gw_, "word2"},
        {"Origin as the value", "Status", "", true, "", "Origin", true, &gw_, "gw1.lab"},
        {"an attribute", "Status", "1", false, "", "2", true, &gw_, "router7"},
        {"the default: one blank", "Status", "1", false, "", "", true, &gw_, " "},
        {"Boolean 'yes' is false", "Up", "1", false, "", "7", true, &gw_, "0"},
        {"Boolean 'TRUE ' is false", "Up", "1", false, "", "8", true, &gw_, "0"},
        {"Boolean 'True'", "Up", "1", false, "", "9", true, &gw_, "1"},
        {"Boolean '1'", "Up", "1", false, "", "4", true, &gw_, "1"},
        {"enumeration by name", "Kind", "1", false, "Host", "", true, &gw_, "Host"},
        {"integer fields are refused", "Count", "1", false, "5", "", false, &gw_, "10"},
        {"no such field", "NoSuchField", "1", false, "v", "", false, &gw_, nullptr},
        {"no object source", "Status", "", false, "v", "", false, &gw_, nullptr},
        {"absent attribute: undetermined", "Status", "99", false, "v", "", false, &gw_, nullptr},
        {"unknown object", "Status", "4", false, "v", "", false, &gw_, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zrtest::LogCapture log;
        zrtest::MaskScope mask(AOT_RESOLVE);
        zrtest::Held<SetZRFieldDnode> n(c.field, c.value);
        // The probe is made with false, yet the node is expected to return true: a set that worked
        // passes on its own account, while the compare node below returns what its children
        // answer.
        auto* probe = new Probe(false);
        n->Append_dnode(probe);
        n->setOidAttr(c.oidAttr);
        n->setOidFromAgentAddr(c.fromAgent);
        n->setAttrName(c.attr);
        const std::string before = text(gw_, status_);
        EXPECT_EQ(n->resolve(ev.data()), c.passes) << log.text();
        EXPECT_EQ(probe->hits, c.passes ? 1 : 0);
        if (c.after == nullptr) {
            EXPECT_EQ(text(gw_, status_), before);
            continue;
        }
        const QZwFieldId f = QZwDbFieldNameToFieldId(c.field);
        std::string got;
        if (std::string(c.field) == "Up") {
            got = std::to_string(QZwDbGetFieldBooleanValue(*c.object, f));
        } else if (std::string(c.field) == "Count") {
            got = std::to_string(QZwDbGetFieldIntegerValue(*c.object, f));
            EXPECT_TRUE(log.has("QZwDbSetField Failed"));
        } else if (std::string(c.field) == "Kind") {
            char* e = QZwDbGetFieldEnumByName(*c.object, f);
            got = e ? e : "";
            std::free(e);
        } else {
            got = text(*c.object, f);
        }
        EXPECT_EQ(got, c.after);
    }
}

TEST_F(ObjectDb, WithoutIsCorrelateEverySetFails) {
    // Removes the field's definition. The same set passes while the field exists, so the refusal
    // comes from its absence.
    ASSERT_EQ(0, QZwDbDeleteField(correlate_));
    zrtest::Event ev(trap({"10.1.1.1"}));
    zrtest::Held<SetZRFieldDnode> n("Status", "down");
    n->setOidAttr("1");
    EXPECT_FALSE(n->resolve(ev.data()));
    EXPECT_EQ(text(gw_, status_), "up");
}

TEST_F(ObjectDb, CompareFieldCases) {
    zrtest::Event ev(trap({"10.1.1.1", "router7", "up", "gw.lab1"}));
    struct Case {
        const char* what;
        const char* field;
        const char* oidAttr;
        bool fromAgent;
        const char* value;
        const char* attr;
        int code;
        bool holds;
    };
    // The order gives the compare codes 0 to 5 that the node takes; 6 is the first code past them.
    enum { EQ, NE, GT, LT, GE, LE };
    // Values compare as texts whatever the field's type: "10" is less than "9" because 1 sorts
    // before 9, and an enumeration gives its name "Router" and not its number.
    const Case cases[] = {
        {"string equal", "Status", "1", false, "up", "", EQ, true},
        {"string not equal", "Status", "1", false, "down", "", NE, true},
        {"an attribute's value", "Status", "1", false, "", "3", EQ, true},
        {"integers compare as texts: 10 gt 9 fails", "Count", "1", false, "9", "", GT, false},
        {"10 lt 9", "Count", "1", false, "9", "", LT, true},
        {"an integer -1 is a failed read", "Count", "2", false, "-1", "", EQ, false},
        {"Boolean never set reads FALSE", "Up", "1", false, "FALSE", "", EQ, true},
        {"string never set reads empty", "Status", "2", false, "a", "", LT, true},
        {"enumeration by its name", "Kind", "1", false, "Router", "", EQ, true},
        {"enumeration not by its number", "Kind", "1", false, "1", "", EQ, false},
        {"code 6 never holds", "Status", "1", false, "up", "", 6, false},
        {"no such field", "Nope", "1", false, "up", "", EQ, false},
        {"Origin and the agent's object", "IP Hostname", "", true, "", "Origin", EQ, true},
        {"absent attribute: its name as a host", "Status", "gw1.lab", false, "up", "", EQ, true},
        {"unresolved dotted name used as is", "Status", "4", false, "up", "", EQ, false},
        {"no object source", "Status", "", false, "up", "", EQ, false},
    };
    // Whether "gw.lab1" is a host is the name cache's to learn: the event
    // before its answer takes the name as written as well, and says so.
    {
        // Has to come before anything else asks for gw.lab1, because the message expected here
        // needs a cache that has no answer yet.
        zrtest::LogCapture log;
        zrtest::Held<ZRFldCmpDnode> n("Status", "up", EQ);
        n->setOidAttr("4");
        EXPECT_FALSE(n->resolve(ev.data()));
        EXPECT_TRUE(log.has("no answer yet for 'gw.lab1'")) << log.text();
        EXPECT_TRUE(log.has("defaulting agent address to gw.lab1")) << log.text();
    }
    // Without this wait the row for the unresolved name could still meet the pending lookup and
    // log "no answer yet" where "gethostbyname failed" is expected.
    ASSERT_TRUE(zrtest::hostAnswered("gw.lab1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zrtest::LogCapture log;
        zrtest::MaskScope mask(AOT_RESOLVE);
        zrtest::Held<ZRFldCmpDnode> n(c.field, c.value, c.code);
        auto* probe = new Probe(true);
        n->Append_dnode(probe);
        n->setOidAttr(c.oidAttr);
        if (c.fromAgent) n->setOidFromAgentAddr(true);
        n->setAttrName(c.attr);
        EXPECT_EQ(n->resolve(ev.data()), c.holds) << log.text();
        EXPECT_EQ(probe->hits, c.holds ? 1 : 0);
        if (std::string(c.what).rfind("unresolved", 0) == 0) {
            EXPECT_TRUE(log.has("gethostbyname failed for 'gw.lab1'"));
            EXPECT_TRUE(log.has("defaulting agent address to gw.lab1"));
        }
    }
    // The children's answer is the node's.
    zrtest::Held<ZRFldCmpDnode> alone("Status", "up", EQ);
    // The comparison itself holds, as the first row shows, but with no child to answer the node
    // returns false.
    alone->setOidAttr("1");
    EXPECT_FALSE(alone->resolve(ev.data()));
}

TEST(ZRFieldData, StringsSignaturesAndKinds) {
    zrtest::Held<SetZRFieldDnode> set;
    EXPECT_FALSE(set->settings().reservedFlag1);
    zrTokenString d;
    for (const char* t : {"Status", "", "ifName", "0", "1", "0", "0", "src", "comment", "2"}) d.addToken(t);
    set->load(d);
    EXPECT_EQ(set->settings().wordIndex, 2);
    EXPECT_STREQ(set->getLabel(), "comment");
    zrTokenString back;
    set->store(back);
    EXPECT_EQ(zrString(back), zrString(d));

    zrtest::Held<ZRFldCmpDnode> cmp, other;
    EXPECT_TRUE(cmp->settings().reservedFlag1 && cmp->settings().reservedFlag2);
    zrTokenString c;
    for (const char* t : {"Status", "up", "", "0", "1", "1", "0", "src", "0x3", "note", "0"}) c.addToken(t);
    cmp->load(c);
    EXPECT_EQ(cmp->compareType(), 3);
    zrTokenString cback;
    cmp->store(cback);
    zrTokenString cexpect;
    // Spelled apart from the input because "0x3" is read as 3 and stored in decimal.
    for (const char* t : {"Status", "up", "", "0", "1", "1", "0", "src", "3", "note", "0"}) cexpect.addToken(t);
    EXPECT_EQ(zrString(cback), zrString(cexpect));
    other->load(c);
    other->setCompareType(0);
    ObjectSig s1(64), s2(64);
    cmp->SetSig(s1);
    other->SetSig(s2);
    // The compare type, 3 in one node and 0 in the other, is not part of the signature, so nodes
    // that differ only in it have equal signatures.
    EXPECT_TRUE(s1 == s2);
    cmp->setCompareType(6);
    std::ostringstream shown;
    shown << *cmp.node;
    EXPECT_NE(shown.str().find(" INVALID COMPARE "), std::string::npos);

    zrtest::Held<ZRCollCmpDnode> coll;
    zrTokenString k;
    for (const char* t : {"ifName", "Servers", "1", "gate"}) k.addToken(t);
    coll->load(k);
    EXPECT_EQ(coll->objectAttribute(), zrString("ifName"));
    EXPECT_EQ(coll->collectionName(), zrString("Servers"));
    EXPECT_EQ(coll->contains(), 1);
    zrTokenString kback;
    coll->store(kback);
    EXPECT_EQ(zrString(kback), zrString(k));

    for (const char* kind : {"SetZRField", "ZRFldCmp", "ZRQryColl"}) {
        Dnode* made = createDnodeOfKind(zrString(kind));
        ASSERT_NE(made, nullptr) << kind;
        EXPECT_EQ(made->typeName(), zrString(kind));
        // Nothing deletes the node here: one reference is taken and dropped, which leaves its
        // release to the count.
        ZR_REF(made, "test");
        ZR_UNREF(made, "test");
    }
}

// Adds a running collection daemon and the collection "routers", whose rule makes gw_ and dotted_
// its members. The database is filled before the daemon starts, since the rule is judged on the
// objects' isRouter values, and the port is known by then so that the test can wait for it.
class Collections : public ObjectDb {
protected:
    void SetUp() override {
        uint16_t port = qztest::serveZrcoldOnLoopback();
        ASSERT_NE(0, port);
        ObjectDb::SetUp();
        // A failed ASSERT returns only from the base SetUp, so without this check the daemon would
        // be started on a half-built database.
        if (HasFatalFailure()) return;
        pid_ = qztest::startProgram({qztest::binPath("zrcold"), "-i", "1"});
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(qztest::waitForTcpPort(port, 20000));
        ASSERT_GE(zrCollectionOpen(), 0);
        ASSERT_EQ(0, zrCollectionAdd("routers", "", "isRouter = true", 0));
        ASSERT_EQ(0, zrCollectionDone());
    }
    void TearDown() override {
        // pid_ stays -1 when SetUp gave up early. The daemon is stopped before this process closes
        // the database.
        if (pid_ > 0) qztest::stopProgram(pid_);
        ObjectDb::TearDown();
    }
    pid_t pid_ = -1;
};

TEST_F(Collections, ContainedNotContainedUnknownAndOrigin) {
    const struct {
        const char* what;
        const char* agent;
        const char* attribute;
        int contains;
        bool passes;
    } cases[] = {
        {"contained", "10.1.1.1", "1", 1, true},
        {"not contained", "10.1.1.1", "2", 1, false},
        {"not contained, asked so", "10.1.1.1", "2", 0, true},
        {"unknown object, not contained in", "10.1.1.1", "3", 0, true},
        {"unknown object, contained in", "10.1.1.1", "3", 1, false},
        {"by host name only", "10.1.1.1", "5", 1, false},
        {"Origin: the agent's host name", "10.1.1.1", "Origin", 1, true},
        {"Origin without a name: the dotted address", "10.9.9.9", "Origin", 1, true},
        {"another attribute holding the number skips the fallback", "10.1.1.1", "4", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zrtest::LogCapture log;
        zrtest::MaskScope mask(AOT_RESOLVE);
        zrtest::Event ev(trap({"gw1.lab", "router7", "nobody-here", originNumber("10.1.1.1"), "hostonly.lab"},
                              c.agent));
        zrtest::Held<ZRCollCmpDnode> n(c.attribute, "routers", c.contains);
        auto* probe = new Probe(true);
        n->Append_dnode(probe);
        EXPECT_EQ(n->resolve(ev.data()), c.passes) << log.text();
        EXPECT_EQ(probe->hits, c.passes ? 1 : 0);
    }
}

TEST_F(ObjectDb, CollectionDaemonAbsent) {
    // Gives the service a port, but no daemon is started behind it.
    ASSERT_NE(0, qztest::serveZrcoldOnLoopback());
    zrtest::LogCapture log;
    zrtest::Event ev(trap({"gw1.lab"}));
    // Asks for "not contained", the form that passes for an unknown object, so the false below
    // shows that a failed connection is not taken for an absent member.
    zrtest::Held<ZRCollCmpDnode> n("1", "routers", 0);
    EXPECT_FALSE(n->resolve(ev.data()));
    EXPECT_TRUE(log.has("zrCollectionOpen failed: "));
}

}  // namespace
