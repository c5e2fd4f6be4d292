// Object status over the real map and object database: the ordinary change
// and how it reaches symbols of the three status sources, the map-API status
// request with its refusals, acknowledgement with and without
// overrideAcknowledge, the unmanage cascade guarded by the parent-object sets
// with its trace file, and acknowledgements announced to trapd through the
// real event channel.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "ObjectStage.h"
#include "model/Submap.h"
#include "model/Xbase.h"
#include "qzsnmp_trapstream.h"
#include "qztest.h"
#include "qzwdb.h"
#include "qzwevent.h"

using namespace objtest;
using maptest::self;

namespace {

XbaseResources resources;

class StatusStage : public ObjectStage {
protected:
    void SetUp() override {
        ObjectStage::SetUp();
        installStatusHandlers();
    }

    void installStatusHandlers() {
        using qzfake::onCall;
        // A symbol stores the status it is given.
        onCall<void, int, bool>("MapSymbol::changeStatus", [](const void* p, int status, bool) {
            self<MapSymbol>(p)->record_->status = static_cast<unsigned>(status);
        });
        onCall<XbaseResources*>("getResources", [](const void*) { return &resources; });
        // The submap's walk of a manage or unmanage request.
        auto walk = [](bool manage) {
            return [manage](const void* p, MapObject* root, SubmapParentObjectsHashtable* table) {
                Submap* s = self<Submap>(p);
                if (root != nullptr)
                    root->unmanageTrace(manage ? "    Submap::manage '%s'.\n" : "    Submap::unmanage '%s'.\n",
                                        s->record_->name);
                MapSymbolList copy(*s->symbols_);
                MapSymbolListIter it(copy);
                for (MapSymbol* sym = it++; sym != nullptr; sym = it++) {
                    MapObject* o = sym->mapObject_;
                    if (o == nullptr || (root != nullptr && root->isSiblingSymbolFoundInParentSubmaps(table, sym, root)))
                        continue;
                    if (manage)
                        o->manage(root, table);
                    else
                        o->unmanage(root, table);
                }
            };
        };
        onCall<void, MapObject*, SubmapParentObjectsHashtable*>("Submap::manage", walk(true));
        onCall<void, MapObject*, SubmapParentObjectsHashtable*>("Submap::unmanage", walk(false));
    }

    MapSymbol* symbol(Submap* on, MapObject* o, int source, int status) {
        MapSymbol* s = m.icon(on, m.map->nextSymbolId(), o, "s");
        s->record_->statusSource = source;
        s->record_->status = static_cast<unsigned>(status);
        return s;
    }

    // A submap of the given name below a parent submap (null for a top one)
    // and, when given, belonging to a parent object as its child submap.
    Submap* submap(const char* name, Submap* parent, MapObject* parentObject = nullptr) {
        Submap* s = m.submap(m.map->nextSubmapId());
        replaceString(&s->record_->name, name);
        s->parentSubmap_ = parent;
        if (parentObject != nullptr) {
            s->parentObject_ = parentObject;
            parentObject->childSubmap(s);
        }
        return s;
    }
};

std::vector<unsigned> statusesOf(const std::vector<MapSymbol*>& symbols) {
    std::vector<unsigned> out;
    for (MapSymbol* s : symbols) out.push_back(s->status());
    return out;
}

// ---- the status rules as a table ------------------------------------------------------

TEST_F(StatusStage, StatusChangesReachTheThreeSourcesAndTheRequestRefusesWhatTheRulesForbid) {
    m.app("viewer", {33, 34});
    struct Case {
        const char* what;
        unsigned start;                      // the object's status before
        std::vector<unsigned> symbols;       // object, compound, symbol source
        bool override;
        int childCompound;                   // 0: no child submap
        std::function<int(MapObject*)> act;  // its result
        int result;
        int error;
        unsigned status;
        std::vector<unsigned> symbolsAfter;
        std::vector<int> events;
    };
    auto change = [](int s) { return [s](MapObject* o) { o->changeStatus(s); return 0; }; };
    auto request = [](int s) { return [s](MapObject* o) { return o->setStatus(s); }; };
    const Case cases[] = {
        {"entering Unmanaged", statusNormal, {2, 2, 3}, false, 0, change(5), 0, 0, 5, {5, 5, 5}, {}},
        {"leaving Unmanaged", statusUnmanaged, {5, 5, 5}, false, 0, change(1), 0, 0, 1, {1, 1, 1}, {}},
        {"entering Acknowledged", statusMarginal, {3, 4, 2}, false, 0, change(6), 0, 0, 6, {6, 6, 6}, {}},
        {"unmanaging an acknowledged object", statusAcknowledged, {6, 6, 6}, false, 0,
         [](MapObject* o) { o->unmanage(nullptr, nullptr); return 0; }, 0, 0, 5, {5, 5, 5}, {}},
        {"an unmanaged object takes no status", statusUnmanaged, {5, 5, 5}, false, 0, request(2), -1, 84, 5,
         {5, 5, 5}, {}},
        {"an acknowledged object only goes to Normal", statusAcknowledged, {6, 6, 6}, false, 0, request(6), -1, 87,
         6, {6, 6, 6}, {}},
        {"Unmanaged is not requested", statusNormal, {2, 2, 2}, false, 0, request(5), -1, 83, 2, {2, 2, 2}, {}},
        {"a status above 9", statusNormal, {2, 2, 2}, false, 0, request(10), -1, 83, 2, {2, 2, 2}, {}},
        {"acknowledging through the request", statusCritical, {4, 4, 4}, false, 0, request(6), 0, 0, 6, {6, 6, 6},
         {33}},
        {"Normal on an acknowledged object", statusAcknowledged, {6, 6, 6}, false, 0, request(2), 0, 0, 1,
         {2, 1, 2}, {34}},
        {"a child back to Normal with overrideAcknowledge", statusAcknowledged, {6, 6, 6}, true, statusNormal,
         [](MapObject* o) { o->propagateCompoundStatus(); return 0; }, 0, 0, 2, {2, 2, 2}, {34}},
        {"a child back to Normal without overrideAcknowledge", statusAcknowledged, {6, 6, 6}, false, statusNormal,
         [](MapObject* o) { o->propagateCompoundStatus(); return 0; }, 0, 0, 6, {6, 6, 6}, {}},
    };
    Submap* on = m.submap(1);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapObject* o = object(("o" + std::to_string(n++)).c_str());
        o->record_->status = c.start;
        o->record_->compoundStatus = c.start == statusAcknowledged || c.start == statusUnmanaged ? c.start : 1;
        o->setPreAckStatus(statusMarginal);
        std::vector<MapSymbol*> symbols;
        const int sources[] = {sourceObject, sourceCompound, sourceSymbol};
        for (size_t i = 0; i < c.symbols.size(); ++i)
            symbols.push_back(symbol(on, o, sources[i], static_cast<int>(c.symbols[i])));
        for (MapSymbol* s : symbols) s->setPreAckStatus(statusCritical);
        if (c.childCompound != 0) {
            Submap* child = m.submap(m.map->nextSubmapId());
            o->childSubmap(child);
            compound[child] = c.childCompound;
        }
        resources.overrideAcknowledge = c.override;
        m.sent.clear();
        _QZwError = 0;
        EXPECT_EQ(c.act(o), c.result);
        EXPECT_EQ(_QZwError, c.error);
        EXPECT_EQ(o->status(), c.status);
        EXPECT_EQ(statusesOf(symbols), c.symbolsAfter);
        EXPECT_EQ(m.kinds(), c.events);
        if (c.status == statusUnmanaged && c.error == 0) {
            EXPECT_EQ(o->compoundStatus(), statusUnmanaged);
        }
        if (c.status == statusAcknowledged && c.error == 0 && c.start != statusAcknowledged) {
            EXPECT_EQ(o->compoundStatus(), statusAcknowledged);
        }
        // Every change reached the map database.
        EXPECT_FALSE(o->isModified());
    }
    resources.overrideAcknowledge = false;
}

TEST_F(StatusStage, AcknowledgingKeepsWhatComesBackAndAnAcknowledgedObjectAcknowledgesItsNewSymbols) {
    Submap* on = m.submap(1);
    MapObject* o = object("ack");
    o->changeStatus(statusCritical);
    MapSymbol* s = symbol(on, o, sourceSymbol, statusMarginal);
    m.map->beginBatchMode(8);
    o->acknowledge();
    EXPECT_EQ(o->status(), statusAcknowledged);
    EXPECT_EQ(o->preAckStatus(), statusCritical);
    EXPECT_EQ(s->preAckStatus(), statusMarginal);
    // A symbol that came later is brought in line by a second acknowledgement.
    MapSymbol* later = symbol(on, o, sourceSymbol, statusNormal);
    o->acknowledge();
    EXPECT_EQ(later->status(), statusAcknowledged);
    EXPECT_EQ(later->preAckStatus(), statusNormal);
    m.map->endBatchMode(8);
    // Unacknowledging gives the symbol its own status back; the object's
    // comes back before its child's compound status is taken in.
    later->record_->status = statusAcknowledged;
    o->record_->status = statusNormal;
    o->unacknowledge();
    EXPECT_EQ(later->status(), statusNormal);
    // An unmanaged object is not acknowledged.
    o->changeStatus(statusUnmanaged);
    o->acknowledge();
    EXPECT_EQ(o->status(), statusUnmanaged);
}

// ---- the unmanage cascade ------------------------------------------------------------------

class Cascade : public StatusStage {
protected:
    void SetUp() override {
        mkdir("/usr/QZ/tmp", 0755);
        setenv("QZwTraceUnmanage", "1", 1);
        StatusStage::SetUp();
        root = submap("Root", nullptr);
    }
    std::string trace() { return qztest::readFile("/usr/QZ/tmp/unmanage.trace"); }
    // One object managed or unmanaged through the map's request.
    int unmanage(MapObject* o) {
        MapObjectList request;
        request.insert(o);
        return m.map->unmanageMapObjects(&request);
    }
    int manage(MapObject* o) {
        MapObjectList request;
        request.insert(o);
        return m.map->manageMapObjects(&request);
    }

    Submap* root = nullptr;
};

// Root > Internet shows router and interface; the router's child submap
// shows the interface again and a second interface shown nowhere else.
TEST_F(Cascade, AnInterfaceAlsoShownBesideTheRouterStaysManagedAndTheTraceSaysFound) {
    Submap* top = submap("Internet", root);
    MapObject* router = object("router");
    MapObject* shared = object("if-shared");
    MapObject* inner = object("if-inner");
    m.icon(top, 101, router, "router");
    m.icon(top, 102, shared, "if-shared");
    Submap* sub = submap("router-sub", top, router);
    m.icon(sub, 103, shared, "if-shared");
    m.icon(sub, 104, inner, "if-inner");
    EXPECT_EQ(unmanage(router), 0);
    EXPECT_EQ(router->status(), statusUnmanaged);
    EXPECT_EQ(inner->status(), statusUnmanaged);
    EXPECT_EQ(shared->status(), statusUnknown);
    std::string t = trace();
    EXPECT_NE(t.find("  MapObject::unmanage 'router-sub'.\n"), std::string::npos) << t;
    EXPECT_NE(t.find("      FOUND! Symbol 'if-shared' will NOT be Managed/Unmanaged!\n"), std::string::npos) << t;
    EXPECT_NE(t.find("      Not found. Symbol 'if-inner' will be Managed/Unmanaged.\n"), std::string::npos) << t;
    EXPECT_NE(t.find("Creating SubmapParentObjectsSet for 'Internet'"), std::string::npos) << t;
    EXPECT_NE(t.find("adding entry " + std::to_string(shared->objectId()) + " for submapSymbol 'if-shared'"),
              std::string::npos)
        << t;

    // Managing again brings back what the cascade took.
    EXPECT_EQ(manage(router), 0);
    EXPECT_EQ(router->status(), statusUnknown);
    EXPECT_EQ(inner->status(), statusUnknown);
}

TEST_F(Cascade, ObjectsReachedThroughTheKohortsAreAlwaysCascaded) {
    Submap* top = submap("Kohorts", root);
    MapObject* router = object("k-router");
    MapObject* shared = object("k-shared");
    m.icon(top, 101, router, "k-router");
    m.icon(top, 102, shared, "k-shared");
    Submap* sub = submap("k-sub", top, router);
    m.icon(sub, 103, shared, "k-shared");
    EXPECT_EQ(unmanage(router), 0);
    EXPECT_EQ(shared->status(), statusUnmanaged);
    EXPECT_NE(trace().find(", Submap is in a Kohort, skipping.\n"), std::string::npos);
}

TEST_F(Cascade, ADepthSettingOfOneIsIgnored) {
    setenv("QZwUnmanageMaxRecursionDepth", "1", 1);
    // Root > top shows a and x; a's child s1 shows b; b's child s2 shows x.
    // Unmanaging b needs the set of s1, which needs that of top: depth 2.
    Submap* top = submap("top", root);
    MapObject* a = object("a");
    MapObject* x = object("x");
    MapObject* b = object("b");
    m.icon(top, 101, a, "a");
    m.icon(top, 102, x, "x");
    Submap* s1 = submap("s1", top, a);
    m.icon(s1, 103, b, "b");
    Submap* s2 = submap("s2", s1, b);
    m.icon(s2, 104, x, "x");
    EXPECT_EQ(unmanage(b), 0);
    EXPECT_EQ(b->status(), statusUnmanaged);
    EXPECT_EQ(x->status(), statusUnknown);
    EXPECT_EQ(trace().find("max recursion level reached"), std::string::npos);
}

TEST_F(Cascade, StoredSubmapsThatLoopEndAtTheDepthLimit) {
    // The submap's parent object is shown only on the submap itself: each
    // set asks for itself until the limit. What is shown beside the root
    // object is still left alone.
    Submap* top = submap("top", root);
    MapObject* a = object("a");
    MapObject* y = object("y");
    Submap* loop = submap("loop", top, a);
    m.icon(loop, 101, a, "a");
    m.icon(loop, 102, y, "y");
    EXPECT_EQ(unmanage(a), 0);
    EXPECT_EQ(a->status(), statusUnmanaged);
    EXPECT_EQ(y->status(), statusUnknown);
    EXPECT_NE(trace().find("***Error max recursion level reached probably due to map database corruption"),
              std::string::npos);
}

TEST_F(Cascade, TheTraceIsNeverWrittenThroughALinkOrIntoAFileOfOtherKind) {
    // A link planted where the trace goes: the file it names stays as it was.
    qztest::writeFile("/tmp/victim", "untouched\n");
    ASSERT_EQ(symlink("/tmp/victim", "/usr/QZ/tmp/unmanage.trace"), 0);
    Submap* top = submap("top", root);
    MapObject* a = object("a");
    m.icon(top, 101, a, "a");
    EXPECT_EQ(unmanage(a), 0);
    EXPECT_EQ(qztest::readFile("/tmp/victim"), "untouched\n");
    struct stat st {};
    ASSERT_EQ(lstat("/usr/QZ/tmp/unmanage.trace", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // A directory in its place is skipped too; a regular file is appended to.
    ASSERT_EQ(unlink("/usr/QZ/tmp/unmanage.trace"), 0);
    ASSERT_EQ(mkdir("/usr/QZ/tmp/unmanage.trace", 0755), 0);
    a->unmanageTrace("into a directory\n");
    ASSERT_EQ(rmdir("/usr/QZ/tmp/unmanage.trace"), 0);
    mode_t old = umask(022);
    a->unmanageTrace("first\n");
    a->unmanageTrace("second\n");
    umask(old);
    EXPECT_EQ(trace(), "first\nsecond\n");
    ASSERT_EQ(stat("/usr/QZ/tmp/unmanage.trace", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// ---- acknowledgements through trapd ---------------------------------------------------------

class GlobalAck : public StatusStage {
protected:
    void SetUp() override {
        mkdir("/usr/QZ/conf/C", 0755);
        std::string conf = qztest::readFile(TRAPD_CONF);
        ASSERT_FALSE(conf.empty());
        qztest::writeFile("/usr/QZ/conf/C/trapd.conf", conf);
        uint16_t port = qztest::freeLoopbackPort();
        pid_ = qztest::startProgram(
            {qztest::binPath("trapd"), "-p", std::to_string(port), "-b", "127.0.0.1", "-t", "0"});
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(QZ_TRAPD_SOCKET, 20000));
        ASSERT_GT(open_event(&rx_, 27, QZ_TRAPD_SOCKET, QZE_ADDR_SOCKET), 0);
        setenv("ZRSERVER", "localhost", 1);
        setenv("ZRMAPGLOBALACK", "yes", 1);
        StatusStage::SetUp();
        acknowledged = QZwDbCreateField("isAcknowledged", qzwBooleanField, 0);
        ASSERT_NE(acknowledged, 0u);
    }
    void TearDown() override {
        StatusStage::TearDown();
        close_event(&rx_);
        if (pid_ > 0) qztest::stopProgram(pid_);
    }

    struct Event {
        int specific = 0;
        std::vector<std::string> texts;
    };
    Event next() {
        snmp_trap_infoEMS trap{};
        trap.clen = QZE_MAX_COMMUNITY;
        trap.elen = QZE_MAX_OID;
        trap.maxvars = QZE_MAX_VARS;
        std::vector<SnmpVarBindEMS> vars(QZE_MAX_VARS);
        Event e;
        if (recv_event(&rx_, &trap, vars.data()) <= 0) return e;
        e.specific = trap.specific;
        for (int i = 1; i < trap.vars; ++i)
            e.texts.emplace_back(reinterpret_cast<char*>(vars[i].val.string), size_t(vars[i].val_len));
        return e;
    }

    pid_t pid_ = -1;
    event_infoEMS rx_{};
    QZwFieldId acknowledged = 0;
};

TEST_F(GlobalAck, AnAcknowledgementReachesTrapdUnlessTheObjectIsKnownAcknowledged) {
    MapObject* known = object("known-acked");
    MapObject* fresh = object("fresh");
    QZwDbSetFieldBooleanValue(known->objectId(), acknowledged, 1);
    known->acknowledge();
    fresh->acknowledge();
    EXPECT_EQ(known->status(), statusAcknowledged);
    // The first event trapd passes on is the fresh object's: the known one
    // sent none.
    Event e = next();
    EXPECT_EQ(e.specific, 50790450);
    ASSERT_EQ(e.texts.size(), 4u);
    EXPECT_EQ(e.texts[0], "localhost");
    EXPECT_EQ(e.texts[1], "objects: Acknowledged " + std::to_string(fresh->objectId()));
    EXPECT_EQ(e.texts[2], std::to_string(fresh->objectId()));
    EXPECT_EQ(e.texts[3], "qzentrix");

    // Taking it back is announced only for an object known acknowledged.
    fresh->unacknowledge();
    known->unacknowledge();
    e = next();
    EXPECT_EQ(e.specific, 50790451);
    ASSERT_EQ(e.texts.size(), 4u);
    EXPECT_EQ(e.texts[1], "objects: Unacknowledged " + std::to_string(known->objectId()));
}

}  // namespace
