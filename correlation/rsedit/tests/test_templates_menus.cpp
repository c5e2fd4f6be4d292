// The template palette and the menu bar as they are built: the grid of
// kinds, the name of the template under the pointer, the kinds' order in
// the New menu with its separator and tear-off, and the menu bar's tree.
#include "document_fixture.h"

#include <Xm/Label.h>
#include <Xm/Form.h>
#include <Xm/RowColumn.h>
#include <Xm/TearOffBP.h>

#include "NodeKinds.h"
#include "rsMenuBar.h"
#include "rsTemplate.h"

namespace {

using rseditdoc::Document;

class Palette : public Document {};

// XtVaGetValues hands out a copy of the label and XmStringUnparse a new string, so both are freed
// here. A widget with no label gives an empty string.
std::string labelText(Widget w) {
    XmString s = nullptr;
    XtVaGetValues(w, XmNlabelString, &s, nullptr);
    char* t = s ? static_cast<char*>(XmStringUnparse(s, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0,
                                                     XmOUTPUT_ALL))
                : nullptr;
    std::string out = t ? t : "";
    XtFree(t);
    if (s) XmStringFree(s);
    return out;
}

TEST_F(Palette, TheGridHoldsTheKindsByColumnAndRowAndNamesTheOneUnderThePointer) {
    rsTemplate templates(app(), topLevel());
    Widget shell = templates.GetWidget();
    ASSERT_TRUE(waitViewable(shell));
    char* title = nullptr;
    // The title is the shell's own string, not a copy, so it is not freed.
    XtVaGetValues(shell, XmNtitle, &title, nullptr);
    EXPECT_STREQ("Templates", title);
    for (int kind = kFirstKind; kind <= kLastKind; ++kind) {
        SCOPED_TRACE(kind);
        // The loose binding * finds the template at whatever depth it sits, by its widget name,
        // which must therefore be the kind's description.
        Widget w = XtNameToWidget(shell, (std::string("*") + NodeKindDescription(kind)).c_str());
        ASSERT_NE(nullptr, w);
        Position x = 0, y = 0;
        Dimension wd = 0, ht = 0;
        XtPointer data = nullptr;
        XtVaGetValues(w, XmNx, &x, XmNy, &y, XmNwidth, &wd, XmNheight, &ht, XmNuserData, &data, nullptr);
        // The user data is the kind's number itself cast to a pointer, not the address of
        // anything.
        EXPECT_EQ(kind, int(reinterpret_cast<intptr_t>(data)));
        EXPECT_EQ(100, wd);
        EXPECT_EQ(100, ht);
        // Column c (from 1) and row r (from 0) hold kind 7r + c.
        EXPECT_EQ((kind - 1) % 7 * 100, x);
        EXPECT_EQ((kind - 1) / 7 * 100, y);
    }
    // Kind 17 is the third column of the third row.
    Widget route = XtNameToWidget(shell, "*Check route between nodes");
    Position x = 0, y = 0;
    XtVaGetValues(route, XmNx, &x, XmNy, &y, nullptr);
    // (17 - 1) % 7 and (17 - 1) / 7 are both 2, so both offsets are 200.
    EXPECT_EQ(200, x);
    EXPECT_EQ(200, y);

    Widget name = XtNameToWidget(shell, "*nodeLabel");
    moveTo(route);
    // The label follows the pointer only once the event is dispatched, so the test pumps events
    // until the text is right; reading it at once could see the old one.
    EXPECT_TRUE(pumpUntil([&] { return labelText(name) == "Check route between nodes"; }));
    moveTo(0, 1000);
    EXPECT_TRUE(pumpUntil([&] { return labelText(name).empty(); }));
}

TEST_F(Palette, TheNewMenuOffersTheKindsInItsOrderWithASeparatorAndATearOff) {
    open("/usr/QZ/conf/rulesets/menus.rs");
    boxes();
    Widget form = XtVaCreateManagedWidget("panel", xmFormWidgetClass, topLevel(), nullptr);
    rsMenuBar bar(doc_.get(), nullptr, form);
    XtManageChild(bar.GetWidget());
    Widget news = XtNameToWidget(bar.GetWidget(), "*newSubmenu");
    ASSERT_NE(nullptr, news);
    unsigned char tearOff = 0;
    XtVaGetValues(news, XmNtearOffModel, &tearOff, nullptr);
    EXPECT_EQ(XmTEAR_OFF_ENABLED, tearOff);
    WidgetList kids = nullptr;
    Cardinal n = 0;
    XtVaGetValues(news, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
    std::vector<std::string> names;
    // The tear-off control is not an entry of the menu, so it is left out of the names compared.
    for (Cardinal i = 0; i < n; ++i)
        if (!XmIsTearOffButton(kids[i])) names.push_back(XtName(kids[i]));
    // Widget names in child order: 21 kinds and the separator. The order is not alphabetical
    // (Query Kohort stands before Query Database Field) and the vectors compare place by place, so
    // a moved entry fails.
    const std::vector<std::string> expected = {
        "Action",          "Block event forwarding", "Check route",          "Compare MIB",
        "Event Attributes", "Forward",                "Inline Action",        "Override",
        "Pager",           "Pass on Match",          "Query Kohort",         "Query Database Field",
        "Reset on Match",  "Set Database Field",     "Query Global Variable", "Set Global Variable",
        "separator",       "Resolve",                "Set MIB Variable",     "Set State",
        "Thresholds",      "Trap Settings"};
    EXPECT_EQ(expected, names);
    // A deliberate change to the menu bar's widgets has to change golden/menu-bar.txt with it.
    EXPECT_TRUE(qzgui::matchesGolden(std::string(RSEDIT_TEST_DIR) + "/golden/menu-bar.txt",
                              qzgui::dumpWidgetTree(bar.GetWidget())));
}

}  // namespace
