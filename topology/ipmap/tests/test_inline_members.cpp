// The small members of the shared XX Map classes that every caller leans
// on: a graph row's label, the member position's grid, the conversions of
// the manager's booleans, the octet-string texts and symbol types.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Graph.h"
#include "MemberPosition.h"
#include "Symbol.h"
#include "TableRow.h"
#include "qztest.h"
#include "topo_symtypes.h"
#include "zrotentry.h"

namespace {

enum : attributeBitmap { LABEL_BIT = 0x800 };

std::unique_ptr<Entry> graphEntry(const char* name, const char* label, attributeBitmap valid) {
    OctetString n(name), l(label);
    rowType r{};
    r.graphEntry.graphName = &n;
    r.graphEntry.label = label != nullptr ? &l : nullptr;
    auto e = std::make_unique<Entry>();
    e->setTableId(graphTableId);
    // The name is an index attribute, always given.
    e->setValidAttributes(valid | 0x3);
    e->setRow(r);
    return e;
}

TEST(InlineMembers, AGraphRowsLabelIsItsValidNonEmptyLabelElseItsName) {
    struct Case {
        const char* label;
        attributeBitmap valid;
        const char* shown;
    } cases[] = {
        {"Campus", LABEL_BIT, "Campus"},
        {"", LABEL_BIT, "g1"},        // valid but empty
        {"Campus", 0, "g1"},          // given but not valid
        {nullptr, LABEL_BIT, "g1"},   // valid but absent
    };
    for (const Case& c : cases) {
        auto e = graphEntry("g1", c.label, c.valid);
        EXPECT_STREQ(c.shown, Graph::entryLabel(e.get())) << (c.label ? c.label : "(null)") << " " << c.valid;
    }
    // The text lives until the next call.
    auto a = graphEntry("first", nullptr, 0), b = graphEntry("second", nullptr, 0);
    const char* t = Graph::entryLabel(a.get());
    EXPECT_STREQ("first", t);
    EXPECT_STREQ("second", Graph::entryLabel(b.get()));
}

TEST(InlineMembers, AMemberPositionStaysInsideItsGridAndKeepsAGridOfNoCells) {
    MemberPosition p;
    p.setXGrid(5);
    p.setYGrid(8);
    p.setX(10);
    p.setY(3);
    EXPECT_EQ(5, p.x()) << "past the grid: its edge";
    EXPECT_EQ(3, p.y());
    for (int bad : {0, -4}) {
        p.setXGrid(bad);
        p.setYGrid(bad);
        EXPECT_EQ(5, p.xGrid()) << bad;
        EXPECT_EQ(8, p.yGrid()) << bad;
    }
}

TEST(InlineMembers, TheManagersBooleansTurnIntoTheMapsAndBack) {
    struct Case {
        int value;
        bool fromManager;
        boolean7603Type toManager;
    } cases[] = {{TRUE_7603, true, TRUE_7603}, {FALSE_7603, false, FALSE_7603}, {0, false, FALSE_7603},
                 {-1, false, FALSE_7603}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.fromManager, TableRow::fromBoolean7603(c.value)) << c.value;
        EXPECT_EQ(c.toManager, TableRow::toBoolean7603(c.value)) << c.value;
    }
}

TEST(InlineMembers, OctetStringTextsAndSymbolTypesFallBackToTheDefault) {
    ASSERT_EQ(0, system("mkdir -p /usr/QZ/conf/C"));
    qztest::writeFile("/usr/QZ/conf/C/oid_to_sym",
                      "1.3.6.1.4.1.9.1:Connector:Router\n1.3.6.1.4.1.77:Computer:\n");
    freeOidToSym();
    OctetString empty(""), router("1.3.6.1.4.1.9.1"), dotted(".1.3.6.1.4.1.9.1"), blankType("1.3.6.1.4.1.77"),
        words("router"), unknown("1.2.3");
    struct Case {
        OctetString* s;
        int flag;
        const char* text;
        const char* type;
    } cases[] = {
        {&router, 1, "1.3.6.1.4.1.9.1", "Connector:Router"},
        {&dotted, 1, ".1.3.6.1.4.1.9.1", "Connector:Router"},
        {&router, 0, "dflt", "dflt"},       // the flag off
        {&empty, 1, "dflt", "dflt"},        // nothing given
        {nullptr, 1, "dflt", "dflt"},
        {&words, 1, "router", "dflt"},      // not an identifier
        {&unknown, 1, "1.2.3", "dflt"},     // not listed
    };
    for (const Case& c : cases) {
        std::string what = c.s != nullptr ? static_cast<char*>(*c.s) : "(null)";
        EXPECT_STREQ(c.text, octetStringText(c.s, "dflt", c.flag)) << what;
        EXPECT_STREQ(c.type, octetStringSymbolType(c.s, "dflt", c.flag)) << what;
    }
    // The table fills a missing type in, so the type is never empty there.
    EXPECT_STREQ("Computer:Generic", octetStringSymbolType(&blankType, "dflt", 1));
    freeOidToSym();
}

}  // namespace
