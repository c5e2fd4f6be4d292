// The legend on a private X server with the real map drawing widget: the
// symbol types of the icon classes in rows, the status colours, the other
// cues, and the one dialog that OK, Cancel and a closing map only hide.
#include <gtest/gtest.h>

#include "DialogTestSupport.h"

#include <string>
#include <vector>

#include "dialogs/Legend.h"
#include "mapwidget/MapWidgetP.h"
#include "model/Containers.h"
#include "model/Globals.h"
#include "model/SymbolClass.h"
#include "model/SymbolType.h"

namespace {

struct Icon {
    int x, y;
    std::string label;
    int status;
    bool shadow;
    int flags;
};

std::vector<Icon> iconsOf(Widget w) {
    std::vector<Icon> out;
    auto* mw = reinterpret_cast<QzmapRec*>(w);
    for (int i = 0; i < mw->map.iconCount; ++i) {
        IconC* c = mw->map.icons[i];
        if (c == nullptr) continue;
        out.push_back({c->x, c->y, c->label != nullptr ? c->label : "", c->status, c->shadow != 0, c->flags});
    }
    return out;
}

int connectionsOf(Widget w) {
    auto* mw = reinterpret_cast<QzmapRec*>(w);
    int n = 0;
    for (int i = 0; i < mw->map.connCount; ++i)
        if (mw->map.connections[i] != nullptr) ++n;
    return n;
}

// The widths the connections are drawn at, in their order.
std::vector<int> lineWidthsOf(Widget w) {
    std::vector<int> out;
    auto* mw = reinterpret_cast<QzmapRec*>(w);
    for (int i = 0; i < mw->map.connCount; ++i)
        if (ConnC* c = mw->map.connections[i]) out.push_back(c->type != nullptr ? c->type->lineWidth : -1);
    return out;
}

class LegendTest : public dlgtest::DialogGuiTest {
protected:
    std::vector<SymbolClass*> made;

    void SetUp() override {
        DialogGuiTest::SetUp();
        symbolClasses = new SymbolClassList;
        // An icon class with its Generic type and two more, a connection
        // class with four types (the most), and an icon class with only
        // its Generic type.
        addClass("Computer", 0, {"Workstation", "Server"});
        addClass("Link", 1, {"Serial", "Ethernet", "Token"});
        addClass("Printer", 0, {});
    }
    void TearDown() override {
        DialogGuiTest::TearDown();
        delete DLegend::dispLegend;
        delete symbolClasses;
        symbolClasses = nullptr;
        for (SymbolClass* c : made) delete c;  // with its types
    }
    void addClass(const char* name, int variety, std::initializer_list<const char*> types) {
        auto* c = new SymbolClass(name, nullptr);
        c->setVariety(variety);
        for (const char* t : types) c->addType(new SymbolType(t, c, variety, 0));
        symbolClasses->insert(c);
        made.push_back(c);
    }
    std::vector<Widget> maps() {
        return DLegend::dispLegend != nullptr ? dlgtest::named(topLevel(), "symbols") : std::vector<Widget>{};
    }
};

TEST_F(LegendTest, SymbolTypesInRowsPerIconClassAndTheStatusColours) {
    showLegend(topLevel());
    ASSERT_NE(DLegend::dispLegend, nullptr);
    std::vector<Widget> widgets = maps();
    ASSERT_EQ(widgets.size(), 3u);
    Widget types = widgets[0], states = widgets[1], cues = widgets[2];

    // Width: the most types of any class (the connection class's four);
    // height: 80 for every class, connection classes too.
    int width = 0, height = 0;
    XtVaGetValues(types, "mapWidth", &width, "mapHeight", &height, nullptr);
    EXPECT_EQ(width & 0xffff, 75 * 4);
    EXPECT_EQ(height & 0xffff, 3 * 80);

    std::vector<Icon> shown = iconsOf(types);
    struct Expect {
        int x, y;
        const char* label;
    };
    // Generic takes the class's name; a row starts at the half offset (37).
    const Expect rows[] = {{37, 37, "Computer"}, {112, 37, "Workstation"}, {187, 37, "Server"},
                           {37, 112, "Printer"}};
    ASSERT_EQ(shown.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(rows[i].label);
        EXPECT_EQ(shown[i].x, rows[i].x);
        EXPECT_EQ(shown[i].y, rows[i].y);
        EXPECT_EQ(shown[i].label, rows[i].label);
    }

    const char* labels[] = {"Unknown",   "Normal/Up", "Marginal", "Critical/Down", "Unmanaged",
                            "Acknowledge", "User1",   "User2",    "Unreachable"};
    std::vector<Icon> status = iconsOf(states);
    // Nine status icons, then two hidden ends for each of nine connections.
    ASSERT_EQ(status.size(), 9u + 18u);
    for (int s = 1; s <= 9; ++s) {
        SCOPED_TRACE(labels[s - 1]);
        EXPECT_EQ(status[s - 1].x, 60 + 110 * (s - 1));
        EXPECT_EQ(status[s - 1].y, 50);
        EXPECT_EQ(status[s - 1].status, s);
        EXPECT_EQ(status[s - 1].label, labels[s - 1]);
        const Icon& end1 = status[9 + 2 * (s - 1)];
        EXPECT_EQ(end1.x, 10 + 110 * (s - 1));
        EXPECT_EQ(end1.y, 113);
        EXPECT_EQ(end1.flags, 0x30000);
    }
    EXPECT_EQ(connectionsOf(states), 9);
    // Thick enough that each state's colour is seen, on both areas.
    for (Widget area : {states, cues})
        for (int width : lineWidthsOf(area)) EXPECT_GE(width, 3);

    std::vector<Icon> other = iconsOf(cues);
    ASSERT_GE(other.size(), 5u);
    EXPECT_EQ(other[1].label, "User Plane");
    EXPECT_TRUE(other[1].shadow);
    EXPECT_EQ(other[2].flags, 2);
    EXPECT_EQ(other[3].flags, 1);
    EXPECT_EQ(other[4].flags, 0x80000);
    EXPECT_EQ(connectionsOf(cues), 5);
    ASSERT_TRUE(waitViewable(DLegend::dispLegend != nullptr ? XtParent(types) : nullptr));
    pumpPending();
    // The three areas and the button row as built.
    EXPECT_TRUE(treeMatchesGolden(dlgtest::golden("legend.txt"), XtParent(XtParent(XtParent(cues)))));
    screenshot("legend");
}

TEST_F(LegendTest, OneLegendHiddenByOkCancelAndAClosingMap) {
    showLegend(topLevel());
    DLegend* first = DLegend::dispLegend;
    ASSERT_NE(first, nullptr);
    Widget form = XtParent(XtParent(maps()[2]));  // the pane's form dialog
    struct Case {
        const char* label;
        void (*end)(DLegend*);
    };
    const Case cases[] = {
        {"OK", [](DLegend* l) { l->okAction(); }},
        {"Cancel", [](DLegend* l) { l->cancelAction(); }},
        {"a closing map", [](DLegend*) { Dialog::closeAllDialogs(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_TRUE(XtIsManaged(form));
        c.end(first);
        EXPECT_FALSE(XtIsManaged(form));
        EXPECT_EQ(DLegend::dispLegend, first);
        // Classes registered later do not appear: the legend is not rebuilt.
        addClass("Later", 0, {"One"});
        showLegend(topLevel());
        EXPECT_EQ(DLegend::dispLegend, first);
        EXPECT_TRUE(XtIsManaged(form));
        EXPECT_EQ(iconsOf(maps()[0]).size(), 4u);
        EXPECT_EQ(maps().size(), 3u);
    }
}

}  // namespace
