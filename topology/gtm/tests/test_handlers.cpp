// The operations each handler takes: refused ones give 24 and change
// nothing; an optional set read before it was set gives 5; a component kind
// out of range gives 6 whatever the operation.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "gtmreports.h"
#include "nametreefixture.h"

using namespace gtmtest;

namespace {

// One attribute handler with the operations it accepts. The first word of what also picks the
// object the call runs on, through Handlers::target.
struct HandlerCase {
    const char* what;
    std::set<operationType> accepted;
    std::function<handlerReturnCode(Top*, operationType)> call;
};

// Calls with empty values: an accepted operation changes nothing of note.
std::vector<HandlerCase> handlerCases() {
    // Turns a handler that takes a set into a call with a fresh, empty one. f is captured by value
    // because the returned lambda outlives this one, and after a GET the set is restarted before
    // it goes out of scope.
    auto set = [](auto f) {
        return [f](Top* t, operationType op) {
            ObjectLstSet v;
            handlerReturnCode rc = f(t, op, v);
            if (op == GET) v.restart();
            return rc;
        };
    };
    auto name = [](auto f) {
        return [f](Top* t, operationType op) {
            Dn* v = nullptr;
            return f(t, op, v);
        };
    };
    using O = operationType;
    return {
        {"Top objectClass (on a set read first)",
         {GET, INITIALIZE},
         [](Top* t, O op) {
             // The classes are read first and copied, so that INITIALIZE is given the set the
             // object already has and not an empty one. For GET the copy stays empty and receives
             // the result.
             ObjectLstSet v;
             t->handleObjectClass(GET, v);
             ObjectLstSet copy;
             if (op != GET) copy.duplicate(v);
             v.restart();
             handlerReturnCode rc = t->handleObjectClass(op, copy);
             if (op == GET) copy.restart();
             return rc;
         }},
        {"Top packages", {GET, INITIALIZE}, set([](Top* t, O op, ObjectLstSet& v) {
             return t->handlePackages(op, v);
         })},
        {"Top internal name",
         {GET, INITIALIZE},
         [](Top* t, O op) {
             // INITIALIZE is given the object's own name, so an accepted call does not rename it.
             Dn* v = GetDN(t);
             return t->handleInternalObjectDN(op, v);
         }},
        {"CTop name binding", {GET, INITIALIZE}, set([](Top* t, O op, ObjectLstSet& v) {
             return static_cast<CTop*>(dynamic_cast<Arc*>(t))->handleNameBinding(op, v);
         })},
        {"Vertex attached arcs",
         {GET, REPLACE, REPL_DEF, INITIALIZE, ADD, REMOVE, LOCAL_ADD, LOCAL_REMOVE},
         set([](Top* t, O op, ObjectLstSet& v) { return dynamic_cast<Vertex*>(t)->handleAttachedArcs(op, v); })},
        {"Vertex is vertex of",
         {GET, INITIALIZE, LOCAL_ADD, LOCAL_REMOVE, LOCAL_REPLACE, LOCAL_REPL_DEF},
         set([](Top* t, O op, ObjectLstSet& v) { return dynamic_cast<Vertex*>(t)->handleLocalIsVertexOf(op, v); })},
        {"Arc a end", {GET, INITIALIZE, LOCAL_REPLACE}, name([](Top* t, O op, Dn*& v) {
             return dynamic_cast<Arc*>(t)->handleAEndpointName(op, v);
         })},
        {"Arc z details", {GET, INITIALIZE, LOCAL_REPLACE}, name([](Top* t, O op, Dn*& v) {
             return dynamic_cast<Arc*>(t)->handleZDetails(op, v);
         })},
        {"Arc components",
         {GET, INITIALIZE, LOCAL_ADD, LOCAL_REMOVE, LOCAL_REPLACE},
         [](Top* t, O op) {
             // The kind keeps its default, which has to be in range: a kind out of range is
             // answered with HANDLER_INVALID_VALUE for each operation and would hide the refusals
             // this case looks for.
             componentNamesType v;
             handlerReturnCode rc = dynamic_cast<Arc*>(t)->handleComponentNames(op, v);
             if (op == GET) v.names.restart();
             return rc;
         }},
        {"Arc underlying (its components)", {GET}, set([](Top* t, O op, ObjectLstSet& v) {
             return dynamic_cast<Arc*>(t)->handleUnderlyingConnectionNames(op, v);
         })},
        {"Connection underlying", {GET, INITIALIZE, LOCAL_ADD, LOCAL_REMOVE}, set([](Top* t, O op, ObjectLstSet& v) {
             // The Arc handler of the same name in the case before takes GET alone; on a
             // connection the list can also be initialised, added to and removed from. The cast
             // decides which of the two is tested.
             return dynamic_cast<SimpleConnection*>(t)->handleUnderlyingConnectionNames(op, v);
         })},
        {"Connection id",
         {GET, INITIALIZE},
         [](Top* t, O op) {
             void* v = nullptr;
             return dynamic_cast<SinglePeerConnection*>(t)->handleConnectionId(op, v);
         }},
        {"Connection arc", {GET, INITIALIZE, LOCAL_REPLACE}, name([](Top* t, O op, Dn*& v) {
             return dynamic_cast<SimpleConnection*>(t)->handleEndpointForArc(op, v);
         })},
        {"Connection partner", {GET, INITIALIZE, LOCAL_REPLACE}, name([](Top* t, O op, Dn*& v) {
             return dynamic_cast<SimpleConnection*>(t)->handlePartnerConnection(op, v);
         })},
        {"Connection partner end", {GET, INITIALIZE, LOCAL_REPLACE}, name([](Top* t, O op, Dn*& v) {
             return dynamic_cast<SimpleConnection7603*>(t)->handlePartnerEndpoint(op, v);
         })},
        {"Vertex partner connections",
         {GET, INITIALIZE, LOCAL_ADD, LOCAL_REMOVE},
         set([](Top* t, O op, ObjectLstSet& v) {
             return dynamic_cast<Vertex7603*>(t)->handleLocalSimpleConnPartners(op, v);
         })},
    };
}

class Handlers : public ::testing::Test {
protected:
    void SetUp() override {
        // The vertex comes first because the names of the arc and the connection both refer to V.
        vertex_ = make(_rootName, vertexDn(6, "V"));
        arc_ = make(_rootName, arcVVDn(6, "V", 6, "W", 1));
        conn_ = make(_rootName, connOfVertexDn(6, "V", 1));
        ASSERT_TRUE(vertex_ && arc_ && conn_);
    }
    void TearDown() override { _rootName.removeSubtree(); }

    // Chooses by prefix: "Arc" and "CTop" cases run on the arc, "Connection" cases on the
    // connection, all others on the vertex. The calls use the result of their dynamic_cast
    // unchecked, so a new case must start with the word for an object of the class it casts to.
    Top* target(const char* what) {
        std::string w = what;
        if (w.rfind("Arc", 0) == 0 || w.rfind("CTop", 0) == 0) return arc_;
        if (w.rfind("Connection", 0) == 0) return conn_;
        return vertex_;
    }

    Top* vertex_ = nullptr;
    Top* arc_ = nullptr;
    Top* conn_ = nullptr;
};

TEST_F(Handlers, OperationsByAttribute) {
    for (const HandlerCase& c : handlerCases())
        for (int op = GET; op <= LOCAL_REPL_DEF; ++op) {
            SCOPED_TRACE(std::string(c.what) + ", operation " + std::to_string(op));
            handlerReturnCode rc = c.call(target(c.what), static_cast<operationType>(op));
            if (c.accepted.count(static_cast<operationType>(op)) == 0) {
                EXPECT_EQ(HANDLER_INVALID_OPERATION, rc);
            } else {
                // Accepted only means not refused for the operation. Another error may still come
                // back: GET on the packages of a vertex gives HANDLER_NO_SUCH_ATTRIBUTE until they
                // have been set.
                EXPECT_NE(HANDLER_INVALID_OPERATION, rc);
            }
        }
}

TEST_F(Handlers, AbsentOptionalSetsAndOutOfRangeKinds) {
    ObjectLstSet v;
    // The 7 is a marker and not an address, so it must never be dereferenced. It shows which
    // element is where: still in v after the refused GET, gone from v after INITIALIZE, and back
    // in the set that the second GET fills.
    v.append(reinterpret_cast<void*>(7));
    EXPECT_EQ(HANDLER_NO_SUCH_ATTRIBUTE, vertex_->handlePackages(GET, v));
    EXPECT_EQ(1, v.length()) << "a refusal leaves the caller's set alone";
    // An arc keeps the arcs it supports from the start, as a connection does.
    SinglePeerConnection* spc = dynamic_cast<SinglePeerConnection*>(arc_);
    ObjectLstSet supported;
    EXPECT_EQ(HANDLER_DONE, spc->handleSupportedConnectionNames(GET, supported));
    EXPECT_EQ(0, supported.length());
    supported.restart();
    EXPECT_EQ(HANDLER_DONE, vertex_->handlePackages(INITIALIZE, v));
    EXPECT_EQ(0, v.length());
    ObjectLstSet back;
    EXPECT_EQ(HANDLER_DONE, vertex_->handlePackages(GET, back));
    EXPECT_EQ(reinterpret_cast<void*>(7), back.getFirst());
    back.restart();
    componentNamesType bad;
    // With this kind even operations that are otherwise refused, such as REPLACE, give
    // HANDLER_INVALID_VALUE, so the kind has to be checked before the operation.
    bad.kind = 3;
    for (int op = GET; op <= LOCAL_REPL_DEF; ++op)
        EXPECT_EQ(HANDLER_INVALID_VALUE,
                  dynamic_cast<Arc*>(arc_)->handleComponentNames(static_cast<operationType>(op), bad));
}

TEST_F(Handlers, ObjectClassFollowsTheBinding) {
    struct Case {
        Dn* dn;
        modelClassIdType cls;
    } cases[] = {
        {sapDn(6, "a"), SAP2_ID},
        {nullptr, UNKNOWN_CLASS_ID},
        {arcGVDn("1.3", "G", 6, "V", 1), ARC7603_ID},
        {graphDn("1.3", "G"), GRAPH7603_ID},
        {connOfVertexDn(6, "V", 2), SIMPLE_CONNECTION7603_ID},
    };
    for (const Case& c : cases) {
        // The class is worked out from the name alone; none of these objects is created. A null
        // name gives UNKNOWN_CLASS_ID, and it goes through releaseDn like the others.
        EXPECT_EQ(c.cls, Top::objectClassFromDn(c.dn));
        releaseDn(c.dn);
    }
    // A name with a binding that belongs to no class must give the unknown class as well. This Dn
    // lives on the stack, so it is not passed to releaseDn.
    Dn odd(ARC_VERTEX_DONT_CARE_NAME_BINDING);
    EXPECT_EQ(UNKNOWN_CLASS_ID, Top::objectClassFromDn(&odd));
}

}  // namespace
