// Distinguished names: records per binding, the forms of setIndex, copies,
// validity and release.
#include <gtest/gtest.h>

#include "gtmdn.h"
#include "gtmreports.h"

namespace {

// Fills Dn objects of the different name bindings through the overloads of setIndex and checks the
// records that result, the answers of isValid and the errors raised. Failures show in two places:
// GtmReports collects the report lines, which take() hands out and empties, and GtmGetError gives
// the last error code. The binding chosen at construction decides which record a Dn has and so
// which setIndex forms it takes. The strings of a filled record outlive a plain delete of its Dn,
// so the tests end such objects with deleteDnValue or releaseDn, or keep hold of the string.
OctetString S(const char* t) { return OctetString(t, static_cast<unsigned int>(strlen(t))); }

TEST(Dn, BindingsWithoutRecordAreRefusedEverywhere) {
    GtmReports reports;
    // The last two values lie outside the enumerators used here: -1 below the range and 40 above
    // it, so both ends of the check are tried.
    for (nameBinding7603Type b :
         {DONT_CARE_NAME_BINDING, ARC_GRAPH_DONT_CARE_NAME_BINDING, ARC_VERTEX_DONT_CARE_NAME_BINDING,
          INVALID_NAME_BINDING, static_cast<nameBinding7603Type>(-1), static_cast<nameBinding7603Type>(40)}) {
        // Construction does not fail as such: the object exists but has no value, and each later
        // call has to notice that and report it on its own.
        Dn* dn = new Dn(b);
        EXPECT_FALSE(dn->hasValue()) << b;
        // Each step takes its report at once. A line left over would turn the next comparison,
        // which expects exactly one line, into a mismatch.
        EXPECT_EQ(std::vector<std::string>{"Dn: constructor:  Invalid name binding"}, reports.take()) << b;
        EXPECT_FALSE(dn->isValid());
        EXPECT_EQ(static_cast<int>(GTM_INVALID_DN), GtmGetError());
        EXPECT_EQ(std::vector<std::string>{"Dn: isValid:  Invalid DN"}, reports.take());
        dn->deleteDnValue();
        EXPECT_EQ(std::vector<std::string>{"Dn: deleteDnValue:  Invalid name binding"}, reports.take());
        delete dn;
        EXPECT_EQ(std::vector<std::string>{"Dn: destructor:  Invalid name binding"}, reports.take());
    }
}

TEST(Dn, SetIndexTakesOnlyTheFormsOfItsBinding) {
    GtmReports reports;
    OctetString p = S("1.3.6.1"), n = S("net");
    // Two strings on a vertex name: refused, the record left unfilled.
    Dn vertex(VERTEX_NAME_BINDING);
    // Two string pointers are the form for graph names, protocol and name both being strings; a
    // vertex name has a numeric protocol.
    vertex.setIndex(&p, &n);
    EXPECT_EQ(std::vector<std::string>{"Dn: setIndex:  Invalid name binding"}, reports.take());
    EXPECT_FALSE(vertex.isValid());
    EXPECT_EQ(nullptr, vertex.udn.vertex->name);
    // The vertex form on a graph name: refused too.
    Dn graph(GRAPH_NAME_BINDING);
    graph.setIndex(6L, &n);
    EXPECT_EQ(std::vector<std::string>{"Dn: setIndex:  Invalid name binding"}, reports.take());
    EXPECT_EQ(nullptr, graph.udn.graph->name);
    // The vertex form fills a SAP name: protocol and address.
    GtmError(0, "");
    Dn sap(SAP_NAME_BINDING);
    sap.setIndex(9L, &n);
    // The error code was set to 0 just before sap was made, so this tells of sap alone and not of
    // the refusals above.
    EXPECT_EQ(0, GtmGetError());
    EXPECT_EQ(9, sap.udn.sap->protocol);
    ASSERT_NE(nullptr, sap.udn.sap->address);
    EXPECT_TRUE(*sap.udn.sap->address == n);
    EXPECT_NE(n.getStrPtr(), sap.udn.sap->address->getStrPtr()) << "setIndex copies the strings";
    // sap now holds a copied string that its destructor would leave behind, so it is freed here.
    sap.deleteDnValue();
}

TEST(Dn, ValidityPerBinding) {
    // All cases share these stack strings. That works only because setIndex copies them; releaseDn
    // must never reach the originals.
    OctetString p = S("1.3.6.1.4"), n = S("a"), empty;
    struct Case {
        const char* what;
        // Owned by the table until the loop at the end passes it to releaseDn.
        Dn* dn;
        bool valid;
    };
    auto make = [](nameBinding7603Type b) { return new Dn(b); };
    std::vector<Case> cases;
    Dn* d;
    d = make(GRAPH_NAME_BINDING);
    d->setIndex(&p, &n);
    cases.push_back({"graph", d, true});
    d = make(GRAPH_NAME_BINDING);
    d->setIndex(&p, nullptr);
    cases.push_back({"graph without name", d, false});
    d = make(GRAPH_NAME_BINDING);
    // A part may be handed over as null: setIndex accepts the call, and it is isValid that turns
    // the name down later.
    d->setIndex(nullptr, &n);
    cases.push_back({"graph without protocol", d, false});
    d = make(GRAPH_NAME_BINDING);
    d->setIndex(&p, &empty);
    cases.push_back({"graph, empty name present", d, true});
    d = make(VERTEX_NAME_BINDING);
    // The suffix in 0L matters: a plain 0 converts to a null pointer as readily as to a long, so
    // the overload might not be the numeric one. Zero is a valid protocol; negative numbers are
    // not.
    d->setIndex(0L, &n);
    cases.push_back({"vertex protocol 0", d, true});
    d = make(VERTEX_NAME_BINDING);
    d->setIndex(-1L, &n);
    cases.push_back({"vertex protocol -1", d, false});
    d = make(SIMPLE_CONN_GRAPH_NAME_BINDING);
    d->setIndex(&p, &n, 0L);
    cases.push_back({"conn of graph", d, true});
    d = make(SIMPLE_CONN_GRAPH_NAME_BINDING);
    d->setIndex(&p, &n, -1L);
    cases.push_back({"conn index -1", d, false});
    d = make(SIMPLE_CONN_VERTEX_NAME_BINDING);
    d->setIndex(6L, &n, 3L);
    cases.push_back({"conn of vertex", d, true});
    d = make(SIMPLE_CONN_VERTEX_NAME_BINDING);
    d->setIndex(-2L, &n, 3L);
    cases.push_back({"conn vertex -2", d, false});
    d = make(ARC_GRAPH_GRAPH_NAME_BINDING);
    // The arc forms take the A end as protocol and name, then the Z end likewise, then the index.
    // Whether each protocol is a string or a number has to match the binding.
    d->setIndex(&p, &n, &p, &n, 1L);
    cases.push_back({"arc gg", d, true});
    d = make(ARC_GRAPH_GRAPH_NAME_BINDING);
    d->setIndex(&p, &n, &p, nullptr, 1L);
    cases.push_back({"arc gg no z", d, false});
    d = make(ARC_GRAPH_VERTEX_NAME_BINDING);
    d->setIndex(&p, &n, 6L, &n, 1L);
    cases.push_back({"arc gv", d, true});
    d = make(ARC_GRAPH_VERTEX_NAME_BINDING);
    d->setIndex(&p, &n, -1L, &n, 1L);
    cases.push_back({"arc gv z -1", d, false});
    d = make(ARC_VERTEX_GRAPH_NAME_BINDING);
    d->setIndex(6L, &n, &p, &n, 1L);
    cases.push_back({"arc vg", d, true});
    d = make(ARC_VERTEX_GRAPH_NAME_BINDING);
    d->setIndex(6L, &n, &p, &n, -1L);
    cases.push_back({"arc vg index -1", d, false});
    d = make(ARC_VERTEX_VERTEX_NAME_BINDING);
    d->setIndex(6L, &n, 7L, &n, 0L);
    cases.push_back({"arc vv", d, true});
    d = make(ARC_VERTEX_VERTEX_NAME_BINDING);
    d->setIndex(6L, nullptr, 7L, &n, 0L);
    cases.push_back({"arc vv no a", d, false});
    d = make(SAP_NAME_BINDING);
    d->setIndex(0L, &n);
    cases.push_back({"sap", d, true});
    d = make(SAP_NAME_BINDING);
    d->setIndex(0L, nullptr);
    cases.push_back({"sap without address", d, false});
    d = make(VERTEX_NAME_BINDING);
    cases.push_back({"vertex never filled", d, false});
    GtmReports reports;
    // The reports are read once after the loop, so a line from any isValid or releaseDn call in it
    // would show.
    for (const Case& c : cases) {
        EXPECT_EQ(c.valid, c.dn->isValid() != 0) << c.what;
        releaseDn(c.dn);
    }
    EXPECT_EQ("", joined(reports.take())) << "a refused name of bindings 0 to 8 is not reported by isValid";
}

TEST(Dn, CopyOfAnArcOwnsItsStrings) {
    OctetString ap = S("1.3.6.1.4.1"), an = S("west"), zp = S("1.3.6.1.4.2"), zn = S("east");
    Dn* original = new Dn(ARC_GRAPH_GRAPH_NAME_BINDING);
    original->setIndex(&ap, &an, &zp, &zn, 7L);
    Dn* copy = new Dn(*original);
    ASSERT_TRUE(copy->isValid());
    // Both references point into the records of the two names, so c must not be used once copy is
    // released; the checks after that read only o.
    const dnArcGraphGraph7603Type& o = *original->udn.arcGraphGraph;
    const dnArcGraphGraph7603Type& c = *copy->udn.arcGraphGraph;
    for (auto [x, y] : {std::pair{o.aArc.protocol, c.aArc.protocol}, std::pair{o.aArc.name, c.aArc.name},
                        std::pair{o.zArc.protocol, c.zArc.protocol}, std::pair{o.zArc.name, c.zArc.name}}) {
        // Different pointers with equal contents prove a deep copy. With a shared pointer,
        // releasing the copy would leave the original with a dangling string.
        EXPECT_NE(x, y);
        EXPECT_TRUE(*x == *y);
    }
    EXPECT_EQ(7, c.indexId);
    releaseDn(copy);
    // The original reads as before.
    EXPECT_TRUE(*o.zArc.name == zn);
    EXPECT_TRUE(original->isValid());
    releaseDn(original);
}

TEST(Dn, DestructorLeavesTheStringsToWhoeverHoldsThem) {
    OctetString n = S("kept");
    Dn* dn = new Dn(VERTEX_NAME_BINDING);
    dn->setIndex(3L, &n);
    // The pointer is saved first because the record can no longer be reached through dn after the
    // delete. From then on the test is the string's only holder and frees it itself.
    OctetString* held = dn->udn.vertex->name;
    delete dn;
    EXPECT_TRUE(*held == n);
    delete held;
}

}  // namespace
