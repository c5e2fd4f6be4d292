// The master as a process behind pmd: creates, deletes and wildcard deletes
// with their access rules and refusals, the get of the database's
// attributes, the collection asked by the administration tool, and the BER
// of its replies as openssl reads it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "master_client.h"
#include "orsfrw.h"
#include "pmd_fixture.h"
#include "qzcops.h"
#include "qztest.h"

namespace {

using orstest::Answer;
using orstest::entryFields;
using orstest::liveEntries;
using orstest::Request;
using orstest::Value;

// Action numbers as requests carry them; successful creates and wildcard deletes bring the same
// number back in actionType. Tests that leave the action unset rely on the request's default being
// a create.
constexpr int kCreate = 10, kDelete = 6, kWildcard = 3, kGarbage = 2;

// Host names for the access rules: one more name of this station, one a
// trusted host that is this station too, one that is another station.
const char* kAlias = "alias.test";
const char* kTrusted = "trusted.test";
// Listed as trusted like kTrusted, but its address is not this station's. A refusal of this name
// therefore shows that being on the list is not enough.
const char* kFar = "far.test";

// Fixture for a running daemon with prepared host names and a trusted host list. Its helpers open
// the database file directly, so a test can compare what the daemon answered with what it really
// stored.
class Master : public orstest::MasterTest {
protected:
    void SetUp() override {
        MasterTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so without this check
        // the daemons would be started on a half-made environment.
        if (HasFatalFailure()) return;
        addHosts("127.0.0.2 alias.test\n127.0.0.3 trusted.test\n192.0.2.7 far.test\n");
        qztest::writeFile("/usr/QZ/conf/orstrhost", std::string(kTrusted) + "\n" + kFar + "\n", 0644);
        ASSERT_EQ(0, chown("/usr/QZ/conf/orstrhost", 0, 0));
        // Comes last, so that the host names and the trusted list are already there when the
        // daemons start.
        startAll();
    }
    // Opens the database anew at each call, so it gives the time of the latest change on disk and
    // not one from an earlier step. EXPECT is used because a fatal assertion cannot stand in a
    // function that returns a value.
    std::string modTime() {
        ORSf db("/usr/QZ/conf/qzors");
        std::string t;
        EXPECT_EQ(0, db.GetGlobalInfo(nullptr, nullptr, &t, nullptr));
        return t;
    }
    // Counts the live entries with this instance instead of only looking for one, so that an entry
    // stored twice shows as 2.
    int count(const std::string& instance) {
        auto live = liveEntries();
        return static_cast<int>(std::count_if(live.begin(), live.end(), [&](auto& e) { return e.first == instance; }));
    }
};

// The cases run in order against one database and lean on each other: the second is refused only
// because the first has stored a=1.
TEST_F(Master, CreatesAreAnsweredByTheirRules) {
    const std::string slave = std::string(ORS_SLAVE_CLASS);
    // Ends in an equals sign because each case appends the host name that the slave entry is for.
    const std::string slaveInst = "1.3.6.1.4.1.59413.2.2.3.35=";
    struct Case {
        const char* what;
        std::vector<std::string> fields;
        std::string identity;
        int error;  // -1: created
    };
    // An identity is a prefix with a host name joined on, such as QZADDOBJtrusted.test. Code 2
    // refuses who is asking, 15 refuses what the entry says. The name alias.test may register a=2,
    // whose host is alias.test itself, but not a=4, whose host is h4.test, since alias.test is not
    // on the trusted list.
    const std::vector<Case> cases = {
        {"this node's registrar", entryFields("a=1", "h1.test"), "QZADDOBJ" + me_, -1},
        {"the same entry again", entryFields("a=1", "h1.test"), "QZADDOBJ" + me_, 15},
        {"a registrar of the entry's own host, which is this station", entryFields("a=2", kAlias), "XKQ" + std::string(kAlias), -1},
        {"a trusted host", entryFields("a=3", "h3.test"), "QZADDOBJ" + std::string(kTrusted), -1},
        {"a host neither own nor trusted", entryFields("a=4", "h4.test"), "QZADDOBJ" + std::string(kAlias), 2},
        {"a trusted host named from another station", entryFields("a=5", "h5.test"), "QZADDOBJ" + std::string(kFar), 2},
        {"an unknown prefix", entryFields("a=6", "h6.test"), "NOBODY" + me_, 2},
        {"a master entry", entryFields("*", "h7.test", "QZORS_M", ORS_MASTER_CLASS), "QZADDOBJ" + me_, 15},
        {"QZORS_M as agent of another class", entryFields("a=8", "h8.test", "QZORS_M"), "QZADDOBJ" + me_, 15},
        {"a slave entry with another agent", entryFields(slaveInst + kAlias, kAlias, "AGENT", slave), "SLAVE" + std::string(kAlias), 15},
        {"this node's own slave entry", entryFields(slaveInst + me_, me_, "QZORS_M", slave), "SLAVE" + me_, 15},
        {"a slave entry from its own host", entryFields(slaveInst + kAlias, kAlias, "QZORS_M", slave), "SLAVE" + std::string(kAlias), -1},
        {"a slave entry for another host", entryFields(slaveInst + kTrusted, kTrusted, "QZORS_M", slave), "SLAVE" + std::string(kAlias), 2},
        {"a forged slave host", entryFields(slaveInst + kFar, kFar, "QZORS_M", slave), "SLAVE" + std::string(kFar), 2},
        {"a colon in a field", entryFields("a:9", "h9.test"), "QZADDOBJ" + me_, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The request holds only a pointer to this value, so it has to live until act returns.
        Value info = orstest::nineTexts(c.fields);
        Request r;
        r.action = kCreate;
        r.info = &info;
        r.identity = c.identity;
        Answer a = act(r);
        // Stops the whole test when no reply came, since the reply's other members would say
        // nothing and later cases build on earlier ones.
        ASSERT_TRUE(a.came) << log();
        EXPECT_EQ(c.error, a.error);
        if (c.error < 0) {
            EXPECT_EQ(kCreate, a.actionType);
            EXPECT_TRUE(a.object);
            EXPECT_EQ(modTime(), a.replyText) << "the reply is the database's time of change";
            EXPECT_EQ(1, count(c.fields[1]));
        } else if (c.error == 2) {
            // Checked for code 2 only. Under code 15 the instance may rightly be there: the
            // repeated a=1 is refused while the first a=1 stays.
            EXPECT_EQ(0, count(c.fields[1])) << "a refused create leaves nothing";
        }
    }
    // Of the slave cases only the one from alias.test for itself is accepted, and this line shows
    // that the daemon treated it as a new node and not as a plain entry.
    EXPECT_NE(std::string::npos, log().find("INFO 51: Adding slave node alias.test to ORS database."));
}

// Success is -1 and not 0 here: 0 is an error code of its own, the one expected for another class.
TEST_F(Master, MalformedRequestsAreRefusedWithTheirCodes) {
    Value good = orstest::nineTexts(entryFields("m=1", "m.test"));
    std::vector<std::string> eight = entryFields("m=1", "m.test");
    eight.pop_back();
    Value short8 = orstest::nineTexts(eight);
    // Builds the nine fields from bare octets, so that the count and the contents are right and
    // only the closing NUL of each is absent.
    std::vector<Value> noNul;
    for (const std::string& f : entryFields("m=1", "m.test")) noNul.push_back(orstest::rawOctets(f));
    Value unterminated = orstest::sequence(noNul);
    std::vector<Value> withEmpty;
    for (const std::string& f : entryFields("m=1", "m.test")) withEmpty.push_back(orstest::text(f));
    // One field in the middle becomes an OCTET STRING without a single octet, not even the NUL
    // that an empty text would carry.
    withEmpty[6] = orstest::rawOctets("");
    Value emptyOctets = orstest::sequence(withEmpty);
    Value aCounter = orstest::counterValue(3);
    const std::string id = "QZADDOBJ" + me_;
    // pmd routes by the database: another class reaches the master only
    // through an entry naming it, written beside the daemon.
    {
        // The inner block ends this writer before the first request is sent. Without the entry the
        // case of another class would test pmd's routing and not the master's refusal.
        ORSfrw db("/usr/QZ/conf/qzors");
        QZsOrsEntry route;
        route.objectClass = "1.3.6.1.4.1.59413.2.2.2.17";
        route.objectInstance = "*";
        route.operations = "YYYYYYYYYYY";
        route.agent = "QZORS_M";
        route.targetHost = route.hostName = "route.test";
        ASSERT_EQ(0, db.CreateEntry(route, nullptr));
    }
    struct Case {
        const char* what;
        Request r;
        int error;
    };
    // Keeps the pointer it is given, so the values above must outlive the list of cases.
    auto req = [&](int action, const Value* info, std::string identity) {
        Request r;
        r.action = action;
        r.info = info;
        r.identity = std::move(identity);
        return r;
    };
    // The lambdas called on the spot each change one member of the good create, so the code they
    // expect can come only from that change. The collection cases do the same with the identity or
    // the information.
    std::vector<Case> cases = {
        {"eight fields", req(kCreate, &short8, id), 15},
        {"texts without their NUL", req(kCreate, &unterminated, id), 15},
        {"an OCTET STRING of length 0", req(kCreate, &emptyOctets, id), 15},
        {"a Counter for the fields", req(kCreate, &aCounter, id), 15},
        {"no information", req(kCreate, nullptr, id), 15},
        {"no access control", req(kCreate, &good, ""), 2},
        {"an identity whose length leaves out its NUL", [&] { Request r = req(kCreate, &good, id); r.countNul = false; return r; }(), 2},
        {"a scope of the first level", [&] { Request r = req(kCreate, &good, id); r.scope = 1; return r; }(), 16},
        {"another class", [&] { Request r = req(kCreate, &good, id); r.otherClass = true; return r; }(), 0},
        {"the action type in global form", [&] { Request r = req(kCreate, &good, id); r.global = true; return r; }(), 9},
        {"resynchronise sent to the master", req(1, nullptr, ""), 9},
        {"a slave's NE event sent to the master", req(7, &good, ""), 9},
        {"a slave's DE event sent to the master", req(8, &good, ""), 9},
        {"an action beyond the catalogue", req(11, nullptr, ""), 9},
        {"a collection with information", req(kGarbage, &good, "QZORSUTIL" + me_), 15},
        {"a collection from another node's tool", req(kGarbage, nullptr, "QZORSUTIL" + std::string(kAlias)), 2},
        {"a collection without access control", req(kGarbage, nullptr, ""), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Answer a = act(c.r);
        ASSERT_TRUE(a.came) << log();
        EXPECT_EQ(c.error, a.error);
    }
    // Must stand before the accepted create below, which stores this very instance.
    EXPECT_EQ(0, count("m=1")) << "nothing refused reached the database";
    // A create with scope 0 is served.
    Request base = req(kCreate, &good, id);
    base.scope = 0;
    // Also proves that the fields and the identity used above are acceptable in themselves, so the
    // refusals were caused by what each case altered.
    EXPECT_EQ(-1, act(base).error);
}

// A request far longer than any registration is read whole and answered,
// and the daemon keeps its link for the next one.
TEST_F(Master, ARequestLongerThanALookIsAnsweredAndTheLinkStays) {
    const std::string id = "QZADDOBJ" + me_;
    // The instance alone has 40,002 characters, so the request cannot be mistaken for one of
    // ordinary size.
    Value huge = orstest::nineTexts(entryFields("m=" + std::string(40000, 'x'), "m.test"));
    Request r;
    r.action = kCreate;
    r.info = &huge;
    r.identity = id;
    Answer a = act(r);
    // Only the arrival of an answer is required; its code is left open.
    ASSERT_TRUE(a.came) << log();
    // An ordinary create straight afterwards shows that nothing of the long request was left on
    // the link to be read as the start of this one.
    createOk(entryFields("m=2", "m.test"), id);
    EXPECT_EQ(1, count("m=2"));
}

// Four entries are made first, then the cases take them away in a fixed order. Moving a case
// changes what the later ones find.
TEST_F(Master, DeletesAndWildcardDeletes) {
    const std::string id = "QZADDOBJ" + me_;
    const std::string slaveInst = std::string("1.3.6.1.4.1.59413.2.2.3.35=") + kAlias;
    // Returns the answer's error, so -1 means the entry was made.
    auto create = [&](const std::vector<std::string>& f, const std::string& who) {
        Value info = orstest::nineTexts(f);
        Request r;
        r.info = &info;
        r.identity = who;
        return act(r).error;
    };
    ASSERT_EQ(-1, create(entryFields("d=1", "dh.test"), id));
    ASSERT_EQ(-1, create(entryFields("d=2", "dh.test"), id));
    // Same host as the two before but another agent, so it must survive the wildcard on AGENT.
    ASSERT_EQ(-1, create(entryFields("d=3", "dh.test", "OTHER"), id));
    ASSERT_EQ(-1, create(entryFields(slaveInst, kAlias, "QZORS_M", ORS_SLAVE_CLASS), "SLAVE" + std::string(kAlias)));

    std::vector<std::string> caseDiffers = entryFields("d=1", "dh.test");
    // Only the first letter of the operations differs. A delete has to name the entry exactly, and
    // letter case counts.
    caseDiffers[2] = "yYYYYYYYYYY";
    struct Case {
        const char* what;
        int action;
        std::vector<std::string> fields;  // nine for a delete, two for a wildcard
        std::string identity;
        int error;
        long count;  // a wildcard's reply
    };
    // The refused deletes of d=1 come while it still exists, so their codes are not due to its
    // absence; the repeated delete gets 14 because it has gone. The last wildcard counts 1: d=1 is
    // already deleted, d=2 matches, and d=3 has another agent. A wildcard that matches nothing
    // succeeds with 0, whereas a delete that finds nothing fails with 14.
    const std::vector<Case> cases = {
        {"one field differs in case", kDelete, caseDiffers, id, 14, -1},
        {"an entry never made", kDelete, entryFields("d=9", "dh.test"), id, 14, -1},
        {"a host neither own nor trusted", kDelete, entryFields("d=1", "dh.test"), "XKQ" + std::string(kAlias), 2, -1},
        {"a slave entry by a registrar", kDelete, entryFields(slaveInst, kAlias, "QZORS_M", ORS_SLAVE_CLASS), id, 2, -1},
        {"a slave entry by another slave", kDelete, entryFields(slaveInst, kAlias, "QZORS_M", ORS_SLAVE_CLASS), "SLAVE" + me_, 2, -1},
        {"the master entry", kDelete, entryFields("*", me_, "QZORS_M", ORS_MASTER_CLASS), id, 15, -1},
        {"an entry", kDelete, entryFields("d=1", "dh.test"), id, -1, -1},
        {"the same entry again", kDelete, entryFields("d=1", "dh.test"), id, 14, -1},
        {"a slave entry by its slave", kDelete, entryFields(slaveInst, kAlias, "QZORS_M", ORS_SLAVE_CLASS), "SLAVE" + std::string(kAlias), -1, -1},
        {"a wildcard of the registration daemon", kWildcard, {"QZORS_M", me_}, id, 15, -1},
        {"a wildcard from a slave", kWildcard, {"AGENT", "dh.test"}, "SLAVE" + me_, 2, -1},
        {"a wildcard that matches nothing", kWildcard, {"NOBODY", "dh.test"}, id, -1, 0},
        {"a wildcard of one agent on one host", kWildcard, {"AGENT", "dh.test"}, id, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Value> texts;
        for (const std::string& f : c.fields) texts.push_back(orstest::text(f));
        // Built field by field because a wildcard carries two texts and a delete nine.
        Value info = orstest::sequence(texts);
        Request r;
        r.action = c.action;
        r.info = &info;
        r.identity = c.identity;
        Answer a = act(r);
        ASSERT_TRUE(a.came) << log();
        EXPECT_EQ(c.error, a.error);
        if (c.error < 0) {
            EXPECT_TRUE(a.object);
        }
        // Holds just for the wildcards that succeed, since refused ones and plain deletes have -1
        // here. Zero is a real count and is checked too.
        if (c.count >= 0) {
            EXPECT_EQ(c.count, a.replyCounter);
            EXPECT_EQ(kWildcard, a.actionType);
        }
    }
    auto live = liveEntries();
    ASSERT_EQ(1u, live.size());
    EXPECT_EQ("d=3", live[0].first) << "only the other agent's entry stays";
    EXPECT_NE(std::string::npos, log().find("INFO 24: Removing slave node alias.test from ORS database."));
    ORSf db("/usr/QZ/conf/qzors");
    std::string sum;
    ASSERT_EQ(0, db.GetGlobalInfo(&sum, nullptr, nullptr, nullptr));
    // The sum stored in the database must equal the one worked out from the file, so creates and
    // deletes have to keep it up to date.
    EXPECT_EQ(sum, std::string(db.CsumFile().c_str()));
}

// Each level the decoder opens past its warning level it notes in root's
// /tmp/testFilter.out, eighty octets for two of input. An operator's
// requests nested that deep, however many, leave the notes regsvcd's
// decoder writes within their size, turned over.
TEST_F(Master, AnOperatorsDeeplyNestedRequestsLeaveTheDecoderNotesWithinTheirSize) {
    // Makes nobody a member of the group that may reach pmd; otherwise the requests would not get
    // as far as the decoder under test.
    ASSERT_TRUE(qztest::overlayGroup("qz", pmdtest::kQzGid, "nobody"));
    const std::string notes = "/tmp/testFilter.out";
    // A file that does not exist counts as size 0, which lets the checks below run before any
    // notes are written. lstat measures a symbolic link itself and not its target.
    auto sizeOf = [](const std::string& p) {
        struct stat st {};
        return lstat(p.c_str(), &st) == 0 ? long(st.st_size) : 0L;
    };
    // 20,000 NULLs side by side 460 levels deep, about 1.5 MB of notes.
    std::string deep;
    // 30 80 opens a SEQUENCE of indefinite length, so no level needs to know the size of what it
    // holds.
    for (int i = 0; i < 460; ++i) deep += "\x30\x80";
    // The length is given explicitly because the NULL's second octet is zero and would end the
    // literal early.
    for (int i = 0; i < 20000; ++i) deep += std::string("\x05\x00", 2);
    // Two zero octets close each open level. The whole value is 920 + 40,000 + 920 = 41,840
    // octets.
    deep += std::string(2 * 460, '\0');
    const long kBound = 1L << 20;
    for (int i = 0; i < 3; ++i) {
        Request r;
        r.action = kCreate;
        r.encodedInfo = &deep;
        r.identity = "QZADDOBJ" + me_;
        // Either success or an error code will do, as long as the daemon answers; a value below -1
        // means that no answer came.
        EXPECT_GE(actAsOperator(r), -1) << "request " << i << " had no answer\n" << log();
        EXPECT_LE(sizeOf(notes), kBound) << "after request " << i;
    }
    // Without this the size checks would also pass if the decoder had written next to nothing.
    EXPECT_GT(sizeOf(notes + ".1"), kBound / 2) << "the notes were never turned over";
    EXPECT_LE(sizeOf(notes + ".1"), kBound);
    // Just one older file is kept, so the total on disk stays within twice the bound.
    EXPECT_EQ(0, sizeOf(notes + ".2"));
}

// An operator (a member of group qz, which may reach pmd) sends what
// qzaddobj, qzdelobj and qzors send, in this station's name: only root's
// registrations speak for this station.
TEST_F(Master, AnOperatorOfThisStationChangesNothing) {
    ASSERT_TRUE(qztest::overlayGroup("qz", pmdtest::kQzGid, "nobody"));
    const std::string id = "QZADDOBJ" + me_;
    createOk(entryFields("o=1", "oh.test"), id);
    // Taken after root's own create, so the comparison below covers the whole file, o=1 included.
    const std::string before = qztest::readFile("/usr/QZ/conf/qzors");
    Value create = orstest::nineTexts(entryFields("o=2", "oh.test"));
    Value remove = orstest::nineTexts(entryFields("o=1", "oh.test"));
    Value wildcard = orstest::sequence({orstest::text("AGENT"), orstest::text("oh.test")});
    Value newMaster = orstest::text("far.test");
    struct Case {
        const char* what;
        int action;
        const Value* info;
        std::string identity;
    };
    const std::vector<Case> cases = {
        {"qzaddobj's create", kCreate, &create, id},
        {"a create as the entry's own host, this station", kCreate, &create, "XKQ" + std::string(kAlias)},
        {"a create as a trusted host that is this station", kCreate, &create, "QZADDOBJ" + std::string(kTrusted)},
        {"qzdelobj's delete", kDelete, &remove, id},
        {"a wildcard delete", kWildcard, &wildcard, id},
        {"qzors -g", kGarbage, nullptr, "QZORSUTIL" + me_},
        {"qzors -m", 9, &newMaster, "QZORSUTIL" + me_},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Request r;
        r.action = c.action;
        r.info = c.info;
        r.identity = c.identity;
        // Code 2 is expected whatever the action, including the role change with action 9, because
        // the refusal depends on the sending user and not on the identity text.
        EXPECT_EQ(2, actAsOperator(r)) << log();
    }
    EXPECT_EQ(before, qztest::readFile("/usr/QZ/conf/qzors")) << "the operator changed the database";
    EXPECT_EQ(std::string::npos, log().find("INFO 25:")) << "the operator handed the master role over";
    // Root's own is taken as before.
    Request g;
    g.action = kCreate;
    // A new instance, so this create cannot fail as a duplicate. Its success shows that the same
    // identity still works when root sends it.
    Value again = orstest::nineTexts(entryFields("o=3", "oh.test"));
    g.info = &again;
    g.identity = id;
    EXPECT_EQ(-1, act(g).error) << "root's create is taken";
}

TEST_F(Master, UnconfirmedRequestsAreDoneAndNeverAnswered) {
    Value info = orstest::nineTexts(entryFields("u=1", "u.test"));
    Request r;
    r.info = &info;
    r.identity = "QZADDOBJ" + me_;
    r.confirmed = false;
    // There is no answer to look at, so the result is dropped.
    act(r);
    // The copy shares the pointer to the same fields; only the identity differs, so both an
    // accepted and a refused request are tried.
    Request refused = r;
    refused.identity = "NOBODY";
    act(refused);
    // A confirmed get after them: its answer is the next message, so neither
    // was answered, and the create was done before it.
    Answer g = get(nullptr);
    ASSERT_TRUE(g.came);
    EXPECT_EQ(-1, g.error);
    EXPECT_EQ(1, count("u=1"));
}

// An event report that names no destination reaches every registration;
// the event log answers it, the registration service does not.
TEST_F(Master, AnEventReportWithoutDestinationIsNotAnswered) {
    static QZcOIdType cls[] = {1, 3, 6, 1, 4, 1, 59413, 9};
    static QZcOIdType type[] = {1, 3, 6, 1, 4, 1, 59413, 9, 1};
    QZcObjectClass oc{};
    oc.t = QZC_GLOBAL_FORM;
    // The 8, like the 9 for the event type, is the number of elements in the array and must follow
    // any change to it.
    oc.u.globalForm = {8, cls};
    QZcObjectInstance oi{};
    oi.t = QZC_OI_NONSPECIFIC;
    std::string name = "router1";
    // Points into the string without copying, so name must stay alive and unchanged until the
    // requests are sent.
    oi.u.nonSpecificForm = {static_cast<int32_t>(name.size()), reinterpret_cast<uint8_t*>(&name[0])};
    QZcObject object{&oc, &oi};
    QZcEventType t{};
    t.t = QZC_GLOBAL_FORM;
    t.u.globalForm = {9, type};
    QZcGenTime when{46, 24, 18, 7, 3, 2026, 0, 0, 0, 1};
    // The pair with a zero key and a null value ends the list.
    QZcOpParmsPair vv[] = {{QZC_KW_EVENT_TIME, reinterpret_cast<QZcOpVarType>(&when)}, {0, nullptr}};
    for (int confirmed : {1, 0}) {
        SCOPED_TRACE(confirmed ? "confirmed" : "not confirmed");
        QZcRcvHandle h = -1;
        int32_t status = 0;
        ASSERT_GE(QZcEventReq(bind_, &object, confirmed, &t, nullptr, vv, &h, &status), 0) << status;
        // The get's answer is the next message: nothing came for the report.
        Answer g = get(nullptr);
        ASSERT_TRUE(g.came);
        EXPECT_EQ(-1, g.error);
    }
}

TEST_F(Master, GetsAnswerTheDatabaseAttributes) {
    // The expected values are read straight from the file before the gets, which change nothing,
    // so one reading serves all the cases.
    ORSf db("/usr/QZ/conf/qzors");
    std::string sum, gc, mod;
    ASSERT_EQ(0, db.GetGlobalInfo(&sum, &gc, &mod, nullptr));
    using Attrs = std::vector<std::pair<int, std::string>>;
    // The attribute numbers do not follow the argument order of GetGlobalInfo: 2 is the time of
    // change and 3 the time of collection.
    const Attrs all = {{1, sum}, {2, mod}, {3, gc}, {4, "#1"}};
    struct Case {
        const char* what;
        bool list;
        std::vector<int> ids;
        int error;
        Attrs attrs;
        std::vector<int> listErrors;
    };
    // An error list has one number per attribute asked for, 1 where it was found and 0 where not:
    // asking for 5, 1 and 4 gives 0, 1, 1, with the values of 1 and 4 still delivered. Repeated
    // attributes are answered each time they are asked.
    const std::vector<Case> cases = {
        {"no list: all four in order", false, {}, -1, all, {}},
        {"a list repeating one", true, {3, 3, 1}, -1, {{3, gc}, {3, gc}, {1, sum}}, {}},
        {"an empty list", true, {}, -1, {}, {}},
        {"an unknown attribute", true, {2, 7}, 7, {{2, mod}}, {1, 0}},
        {"three items, one unknown", true, {5, 1, 4}, 7, {{1, sum}, {4, "#1"}}, {0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A null pointer sends no list and gets everything, while an empty list gets no attributes
        // at all, so the two must not be merged.
        Answer a = get(c.list ? &c.ids : nullptr);
        ASSERT_TRUE(a.came);
        EXPECT_EQ(c.error, a.error);
        EXPECT_EQ(c.attrs, a.attributes);
        EXPECT_EQ(c.listErrors, a.listErrors);
        if (c.error < 0) {
            EXPECT_TRUE(a.time) << "the master's current time comes with it";
        }
    }
    // Scope is refused for a get with the same code as for a create.
    Answer scoped = get(nullptr, 2);
    ASSERT_TRUE(scoped.came);
    EXPECT_EQ(16, scoped.error);
}

TEST_F(Master, CollectionAskedByThisNodesToolDropsDeletedLines) {
    const std::string id = "QZADDOBJ" + me_;
    for (const char* inst : {"g=1", "g=2"}) {
        Value info = orstest::nineTexts(entryFields(inst, "g.test"));
        Request r;
        r.info = &info;
        r.identity = id;
        ASSERT_EQ(-1, act(r).error);
    }
    Value del = orstest::nineTexts(entryFields("g=1", "g.test"));
    Request d;
    d.action = kDelete;
    d.info = &del;
    d.identity = id;
    ASSERT_EQ(-1, act(d).error);
    // A deleted entry stays in the file as a line starting with 1. Unless such a line is there
    // beforehand, its absence after the collection would prove nothing.
    ASSERT_NE(std::string::npos, qztest::readFile("/usr/QZ/conf/qzors").find("\n1:"));
    Request gc;
    gc.action = kGarbage;
    gc.identity = "QZORSUTIL" + me_;
    Answer a = act(gc);
    ASSERT_TRUE(a.came);
    EXPECT_EQ(-1, a.error);
    const std::string file = qztest::readFile("/usr/QZ/conf/qzors");
    EXPECT_EQ(std::string::npos, file.find("\n1:")) << file;
    // The live entry has to come through the rewriting of the file.
    EXPECT_EQ(1, count("g=2"));
    ORSf db("/usr/QZ/conf/qzors");
    std::string gcTime;
    ASSERT_EQ(0, db.GetGlobalInfo(nullptr, &gcTime, nullptr, nullptr));
    // The collection records its own time in the database, which must then be something other than
    // eight zeros.
    EXPECT_NE("00000000", gcTime);
    EXPECT_NE(std::string::npos, log().find("INFO 35:"));
}

// The replies' values as an independent BER reader sees them.
TEST_F(Master, RepliesAreBerThatOpensslReads) {
    const std::string id = "QZADDOBJ" + me_;
    Value info = orstest::nineTexts(entryFields("b=1", "b.test"));
    Request r;
    r.info = &info;
    r.identity = id;
    Answer created = act(r);
    ASSERT_EQ(-1, created.error);
    Value wild = orstest::sequence({orstest::text("AGENT"), orstest::text("b.test")});
    Request w;
    w.action = kWildcard;
    w.info = &wild;
    w.identity = id;
    Answer wiped = act(w);
    ASSERT_EQ(-1, wiped.error);
    // The time holds a NUL, which is not printable, so openssl shows it as a hex dump; the count
    // is a Counter, which has application tag 1.
    struct Case {
        const char* what;
        std::string der;
        std::vector<std::string> shown;
    } cases[] = {
        {"the create's time", created.replyDer, {"OCTET STRING", "HEX DUMP"}},
        {"the wildcard's count", wiped.replyDer, {"appl [ 1 ]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.der.empty());
        const std::string out = orstest::asn1parse(c.der);
        for (const std::string& s : c.shown) EXPECT_NE(std::string::npos, out.find(s)) << out;
    }
    // The time's bytes: its eight digits and the NUL.
    EXPECT_EQ(std::string("\x04\x09", 2), created.replyDer.substr(0, 2));
    // Position 10 is past the two header octets and the eight digits. Comparing all that remains
    // with a single NUL also fixes the whole value at 11 octets, with nothing trailing.
    EXPECT_EQ(std::string(1, '\0'), created.replyDer.substr(10));
}

}  // namespace
