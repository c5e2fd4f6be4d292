// The widget creation layer and the menus on a real Motif toolkit: names by
// the unique-name rule, the bounded name buffer and argument list, the label
// rule against resource files, what each creator adds, option menus long
// enough to continue in submenus, and button panel positions.
#include "qzguitest.h"

#include <Xm/BulletinB.h>
#include <Xm/CascadeB.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>

#include <string>
#include <vector>

#include "ToolkitTestSupport.h"
#include "widgets/Create.h"
#include "widgets/Menus.h"
#include "widgets/WidgetShield.h"

#ifndef TOOLKIT_TEST_DIR
#error "TOOLKIT_TEST_DIR must name the tests' directory"
#endif

namespace {

using tktest::byteResource;
using tktest::intResource;
using tktest::labelOf;
using tktest::widgetResource;

std::string golden(const std::string& name) { return std::string(TOOLKIT_TEST_DIR) + "/golden/" + name; }

// Fixture for tests that change the library's globals. Unique naming is switched off after each
// test, so one that turned it on does not change the names the next one expects.
struct Creation : qzgui::GuiTest {
    void SetUp() override {
        GuiTest::SetUp();
        wsEnableByApp = 1;
    }
    void TearDown() override {
        _wlib_unique_names = 0;
        GuiTest::TearDown();
    }
};

// A null and an empty name both fall back to the creator's default. With unique naming on, a
// counter is added to defaults only: "keeps" stays as it is and uses up no number, so the next
// unnamed form is 0001 and not 0002.
TEST_F(Creation, UnnamedFormsGetUniqueNamesOnlyWhenAskedFor) {
    Widget a = CreateForm(topLevel(), nullptr);
    EXPECT_STREQ("form", XtName(a));
    Widget b = CreateForm(topLevel(), "");
    EXPECT_STREQ("form", XtName(b));
    _wlib_unique_names = 1;
    Widget c = CreateForm(topLevel(), nullptr);
    Widget named = CreateForm(topLevel(), "keeps");
    Widget d = CreateForm(topLevel(), nullptr);
    EXPECT_STREQ("form_0000", XtName(c));
    EXPECT_STREQ("keeps", XtName(named));
    EXPECT_STREQ("form_0001", XtName(d));
    // Counters are per creator.
    EXPECT_STREQ("frame_0000", XtName(CreateFrame(topLevel(), nullptr, 0)));
    XtManageChild(d);
    EXPECT_TRUE(treeMatchesGolden(golden("unique_names.txt")));
}

TEST_F(Creation, LongNamesAreCutAndAFullArgumentListRefusesMore) {
    std::string longName(300, 'n');
    Widget w = CreateForm(topLevel(), longName.c_str());
    // 300 characters come back as 93, the longest name the creators hand to Xt.
    EXPECT_EQ(std::string(93, 'n'), XtName(w));

    // The scrolled map window's suffix still fits a cut name.
    _wlib_unique_names = 1;
    std::string longDefault(120, 'd');
    // Unique naming is on here, yet the result is 93 long as well: the limit covers the whole
    // returned name, not just the default's text.
    EXPECT_EQ(93u, strlen(MakeUniqueName(nullptr, longDefault.c_str(), nullptr)));

    // 19 of the caller's arguments: the frame's own second argument has no room.
    for (int i = 0; i < 19; ++i) {
        widgetArgs[widgetArgCnt].name = const_cast<char*>(XmNmarginWidth);
        widgetArgs[widgetArgCnt].value = 3;
        ++widgetArgCnt;
    }
    // A frame of type 1 adds a thickness and then a shadow type. After the 19 queued entries the
    // thickness takes the twentieth place and the type is refused, so the frame shows 5 but not
    // the inward shadow.
    Widget frame = CreateFrame(topLevel(), "full", 1);
    // The list is emptied even when an argument was refused, so nothing is carried over to the
    // next widget.
    EXPECT_EQ(0, widgetArgCnt);
    Dimension thickness = 0;
    unsigned char type = 0;
    XtVaGetValues(frame, XmNshadowThickness, &thickness, XmNshadowType, &type, nullptr);
    EXPECT_EQ(5, thickness);
    EXPECT_NE(XmSHADOW_IN, type);
}

TEST_F(Creation, EveryCreatorLeavesThePendingListEmpty) {
    Widget form = CreateForm(topLevel(), "host");
    // Each creator is wrapped in a function so that it runs inside the loop, after the argument
    // has been queued, and not while the table is being built.
    struct Case {
        const char* what;
        std::function<Widget()> make;
        const char* name;
    } cases[] = {
        {"bulletin board", [&] { return CreateBulletinBoard(form, nullptr); }, "bboard"},
        {"frame", [&] { return CreateFrame(form, nullptr, 2); }, "frame"},
        {"label", [&] { return CreateLabel(form, nullptr, "L", 1); }, "label"},
        {"static text", [&] { return CreateStaticText(form, nullptr, "S"); }, "staticText"},
        {"scrolled list", [&] { return CreateScrolledList(form, nullptr, 0, nullptr); }, "cmd"},
        {"list", [&] { return CreateList(form, nullptr, 0, nullptr); }, "cmd"},
        {"paned window", [&] { return CreatePanedWindow(form, nullptr, 1); }, "panedWindow"},
        {"row column", [&] { return CreateRowColumn(form, nullptr); }, "rowCol"},
        {"horizontal row column", [&] { return CreateHorizontalRowColumn(form, nullptr); }, "hRowCol"},
        {"button box", [&] { return CreateButtonBox(form, nullptr, 0x8010); }, "buttonBox"},
        {"radio box", [&] { return CreateRadioBox(form, nullptr); }, "radioBox"},
        {"separator", [&] { return CreateSeparator(form, nullptr); }, "separator"},
        {"separator choice", [&] { return CreateSeparatorChoice(form, nullptr, 1); }, "separatorG"},
        {"text", [&] { return CreateText(form, nullptr); }, "textEdit"},
        {"plain text", [&] { return CreatePlainText(form, nullptr); }, "text"},
        {"scrolled text", [&] { return CreateScrolledText(form, nullptr); }, "scrolledEdit"},
        {"scrolled window", [&] { return CreateScrolledWindow(form, nullptr); }, "scrolledWindow"},
        {"push button", [&] { return CreatePushButton(form, "P", nullptr, nullptr, nullptr, 1); }, "button"},
        {"toggle", [&] { return CreateToggle(form, "T", nullptr, 1, nullptr, nullptr, 0); }, "tbutton"},
        {"cascade", [&] { return CreateCascadeButton(form, "C", nullptr, nullptr, nullptr, 0); }, "cbutton"},
    };
    for (const Case& c : cases) {
        // A harmless argument queued by the caller goes to the creator.
        widgetArgs[0].name = const_cast<char*>(XmNuserData);
        widgetArgs[0].value = 42;
        widgetArgCnt = 1;
        Widget w = c.make();
        ASSERT_NE(nullptr, w) << c.what;
        // A count left above 0 would hand this creator's arguments to whichever widget is created
        // next.
        EXPECT_EQ(0, widgetArgCnt) << c.what;
        EXPECT_STREQ(c.name, XtName(w)) << c.what;
        // Creators leave managing to the caller, who can still set attachments first.
        EXPECT_FALSE(XtIsManaged(w)) << c.what;
    }
    // The labelled text differs from the creators in the table: it comes back already managed, and
    // the widget returned is the text field, whose parent holds the title beside it.
    Widget t = CreateLabeledText(form, nullptr, "Title", 0);
    EXPECT_EQ(0, widgetArgCnt);
    EXPECT_STREQ("text", XtName(t));
    EXPECT_TRUE(XtIsManaged(t));
    EXPECT_STREQ("labeledText", XtName(XtParent(t)));
    EXPECT_EQ("Title", labelOf(XtNameToWidget(XtParent(t), "title")));
}

TEST_F(Creation, FramesAndButtonBoxesAddOnlyTheirArguments) {
    struct FrameCase {
        int type;
        Dimension thickness;
        unsigned char shadow;
    };
    // A type 0 frame shows what the toolkit uses by itself. Type 3 is compared with it below,
    // since that type sets the thickness and leaves the shadow type alone.
    Widget plain = CreateFrame(topLevel(), "plain", 0);
    Dimension defThickness = 0;
    unsigned char defType = 0;
    XtVaGetValues(plain, XmNshadowThickness, &defThickness, XmNshadowType, &defType, nullptr);
    for (FrameCase c : {FrameCase{1, 5, XmSHADOW_IN}, FrameCase{2, 5, XmSHADOW_OUT}, FrameCase{3, 5, defType}}) {
        Widget f = CreateFrame(topLevel(), nullptr, c.type);
        Dimension th = 0;
        unsigned char st = 0;
        XtVaGetValues(f, XmNshadowThickness, &th, XmNshadowType, &st, nullptr);
        EXPECT_EQ(c.thickness, th) << c.type;
        EXPECT_EQ(c.shadow, st) << c.type;
    }
    // The thickness is a global read when a frame is created, so a change affects only frames made
    // afterwards.
    frame_thickness = 7;
    Dimension th = 0;
    XtVaGetValues(CreateFrame(topLevel(), nullptr, 1), XmNshadowThickness, &th, nullptr);
    EXPECT_EQ(7, th);
    // TearDown does not restore this global. The check before it is not a fatal one, so this line
    // is reached even when that check fails.
    frame_thickness = 5;

    // One word carries the whole layout. The 3 in 0x4300 comes back as the column count, and
    // 0x0010 comes back as a spacing of 16 with the packing left tight.
    Widget columns = CreateButtonBox(topLevel(), nullptr, 0x4300);
    short numColumns = 0;
    XtVaGetValues(columns, XmNnumColumns, &numColumns, nullptr);
    EXPECT_EQ(XmPACK_COLUMN, byteResource(columns, XmNpacking));
    EXPECT_EQ(3, numColumns);
    EXPECT_EQ(XmVERTICAL, byteResource(columns, XmNorientation));
    Widget spaced = CreateButtonBox(topLevel(), nullptr, 0x0010);
    Dimension spacing = 0;
    XtVaGetValues(spaced, XmNspacing, &spacing, nullptr);
    EXPECT_EQ(16, spacing);
    EXPECT_EQ(XmPACK_TIGHT, byteResource(spaced, XmNpacking));
    EXPECT_EQ(XmHORIZONTAL, byteResource(CreateButtonBox(topLevel(), nullptr, 0x8000), XmNorientation));
}

TEST_F(Creation, AResourceFileLabelWinsOverTheProgramsText) {
    XrmDatabase db = XtDatabase(display());
    // The line must be in the database before the label exists, because Xt looks resources up
    // while it creates a widget.
    XrmPutLineResource(&db, "*fromFile.labelString: Text of the resource file");
    Widget form = CreateForm(topLevel(), "host");
    Widget fromFile = CreateLabel(form, "fromFile", "Program text", 0);
    EXPECT_EQ("Text of the resource file", labelOf(fromFile));
    Widget plain = CreateLabel(form, "plain", "Program text", 1);
    EXPECT_EQ("Program text", labelOf(plain));
    // With no text from the program or the database, Motif shows the widget's own name.
    Widget noText = CreatePushButton(form, nullptr, "bare", nullptr, nullptr, 0);
    EXPECT_EQ("bare", labelOf(noText));

    SetLabelText(plain, "Changed");
    EXPECT_EQ("Changed", labelOf(plain));
}

TEST_F(Creation, EditableTextsShowTheSelectColourAndReadOnlyOnesTheBackground) {
    Widget form = CreateForm(topLevel(), "host");
    // The queued argument is used up by the first creator, so only that text is read-only and the
    // next one is created editable.
    widgetArgs[0].name = const_cast<char*>(XmNeditable);
    widgetArgs[0].value = False;
    widgetArgCnt = 1;
    Widget readOnly = CreateText(form, "ro");
    Widget editable = CreatePlainText(form, "rw");
    Pixel bg = 0, edBg = 0, roBg = 0;
    Screen* screen = XtScreen(editable);
    XtVaGetValues(form, XmNbackground, &bg, nullptr);
    XtVaGetValues(editable, XmNbackground, &edBg, nullptr);
    XtVaGetValues(readOnly, XmNbackground, &roBg, nullptr);
    Pixel fg, top, bottom, select;
    // The expected colour is derived from the form's background, which is also what a read-only
    // text must show to blend in with its parent.
    XmGetColors(screen, DefaultColormapOfScreen(screen), bg, &fg, &top, &bottom, &select);
    EXPECT_EQ(select, edBg);
    EXPECT_EQ(bg, roBg);
    Boolean traversal = False;
    XtVaGetValues(editable, XmNtraversalOn, &traversal, nullptr);
    EXPECT_TRUE(traversal);

    // Switching the mode has to change three things together: whether the text can be edited, its
    // background and its place in keyboard traversal.
    SetTextReadOnly(editable);
    XtVaGetValues(editable, XmNbackground, &edBg, XmNtraversalOn, &traversal, nullptr);
    EXPECT_FALSE(XmTextGetEditable(editable));
    EXPECT_EQ(bg, edBg);
    EXPECT_FALSE(traversal);
    // The reverse direction is tried on a text that was created read-only, so the select colour
    // cannot be left over from its creation.
    SetTextEditable(readOnly);
    XtVaGetValues(readOnly, XmNbackground, &roBg, nullptr);
    EXPECT_EQ(select, roBg);
}

// ---- menus -------------------------------------------------------------------

std::vector<ButtonItem> items(int n, int defaultAt = -1) {
    // The items hold plain pointers into these strings, so the strings must outlive the call. Each
    // call clears them, which ends the use of labels from an earlier result.
    static std::vector<std::string> labels;
    labels.clear();
    // All the strings are made before the first pointer is taken, since a growing vector moves
    // them and would leave earlier pointers behind. A defaultAt of -1 matches no index, so no item
    // is the default.
    for (int i = 0; i < n; ++i) labels.push_back("Entry " + std::to_string(i + 1));
    std::vector<ButtonItem> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        out[static_cast<size_t>(i)].label = labels[static_cast<size_t>(i)].c_str();
        out[static_cast<size_t>(i)].isDefault = i == defaultAt;
    }
    return out;
}

// Entries of each pane from the first, following the continuation entries.
std::vector<int> paneSizes(Widget optionMenu) {
    std::vector<int> sizes;
    Widget pane = widgetResource(optionMenu, XmNsubMenuId);
    while (pane) {
        WidgetList children = nullptr;
        Cardinal n = 0;
        XtVaGetValues(pane, XmNchildren, &children, XmNnumChildren, &n, nullptr);
        sizes.push_back(static_cast<int>(n));
        Widget next = nullptr;
        // Only a cascade button at the end of a pane leads on to another one. Any other last
        // entry, or an empty pane, leaves next null and ends the walk.
        if (n > 0 && XmIsCascadeButton(children[n - 1])) next = widgetResource(children[n - 1], XmNsubMenuId);
        pane = next;
    }
    return sizes;
}

TEST_F(Creation, LongOptionMenusContinueInSubmenus) {
    // The limit passed below is 12 items a pane, but a small excess is tolerated: 16 stay
    // together. 17 split into 12 plus the continuation entry, then 5. 25 leave 13 for the second
    // pane, which is again not split, and 30 give 12 + 1, 12 + 1 and 6.
    struct Case {
        int count;
        std::vector<int> panes;   // entries per pane, a continuation entry included
    } cases[] = {
        {16, {16}},
        {17, {13, 5}},
        {25, {13, 13}},
        {30, {13, 13, 6}},
    };
    for (const Case& c : cases) {
        Widget form = CreateForm(topLevel(), "menus");
        // Making the last item the default puts it in the deepest pane, so the menu's history has
        // to reach through the submenus.
        std::vector<ButtonItem> it = items(c.count, c.count - 1);
        Widget* buttons = nullptr;
        std::string name = "long" + std::to_string(c.count);
        Widget menu = CreateLongOptionMenu(form, "Choose", name.c_str(), it.data(), c.count, 12, nullptr, 1, &buttons);
        EXPECT_STREQ((name + "_o").c_str(), XtName(menu));
        EXPECT_EQ(c.panes, paneSizes(menu)) << c.count;
        ASSERT_NE(nullptr, buttons);
        // The last item is the default, wherever it landed.
        EXPECT_EQ(buttons[c.count - 1], widgetResource(menu, XmNmenuHistory)) << c.count;
        EXPECT_EQ("Entry " + std::to_string(c.count), labelOf(buttons[c.count - 1]));
        // The array belongs to the caller and is freed with XtFree; the button widgets in it live
        // on with the menu.
        XtFree(reinterpret_cast<char*>(buttons));
        XtManageChild(menu);
        // The panes hang under the menu's parent.
        EXPECT_TRUE(treeMatchesGolden(golden("long_option_menu_" + std::to_string(c.count) + ".txt"), form))
            << c.count;
    }
}

TEST_F(Creation, OptionMenusTakeTheCallersArgumentsAndNotTheButtons) {
    std::vector<ButtonItem> it = items(3);
    // The queued value must end up on the menu itself. The buttons are created during the same
    // call and must not pick it up.
    widgetArgs[0].name = const_cast<char*>(XmNuserData);
    widgetArgs[0].value = 77;
    widgetArgCnt = 1;
    Widget* buttons = nullptr;
    Widget menu = CreateOptionMenu(topLevel(), "Pick", nullptr, it.data(), 3, 0, &buttons);
    EXPECT_STREQ("optPane_o", XtName(menu));
    XtPointer menuData = nullptr, buttonData = nullptr;
    XtVaGetValues(menu, XmNuserData, &menuData, nullptr);
    XtVaGetValues(buttons[0], XmNuserData, &buttonData, nullptr);
    EXPECT_EQ(reinterpret_cast<XtPointer>(77), menuData);
    EXPECT_EQ(nullptr, buttonData);
    // No default: no history set by the program.
    Widget history = widgetResource(menu, XmNmenuHistory);
    // Motif may choose the first entry by itself, so both results are accepted when no item is
    // marked as the default.
    EXPECT_TRUE(history == nullptr || history == buttons[0]);
    EXPECT_EQ("Pick", labelOf(XmOptionLabelGadget(menu)));
    XtFree(reinterpret_cast<char*>(buttons));
}

TEST_F(Creation, DestroyingAnOptionMenuOrCascadeTakesItsPanes) {
    std::vector<ButtonItem> it = items(30);
    Widget* buttons = nullptr;
    Widget menu = CreateLongOptionMenu(topLevel(), "Many", "many", it.data(), 30, 12, "Next", 0, &buttons);
    Widget pane = widgetResource(menu, XmNsubMenuId);
    // Both widgets are fetched before the destruction, and this one before its array is freed.
    // Item 30 lies in the third pane, so its removal shows that the whole chain went.
    Widget last = buttons[29];
    XtFree(reinterpret_cast<char*>(buttons));
    // The records must exist at this point, or the -1 expected after the destruction would prove
    // nothing.
    ASSERT_NE(-1, widgetRecId(pane));
    ASSERT_NE(-1, widgetRecId(last));
    // The panes are not children of the option menu, so Xt alone would leave them behind when the
    // menu is destroyed.
    wsDestroyWidget(__FILE__, __LINE__, "XtDestroyWidget", menu);
    // Xt may finish a destruction only when events are dispatched, so the records are checked
    // after the queue has been run.
    pumpPending();
    EXPECT_EQ(-1, widgetRecId(menu));
    EXPECT_EQ(-1, widgetRecId(pane));
    EXPECT_EQ(-1, widgetRecId(last));

    Widget bar = XmCreateMenuBar(topLevel(), const_cast<char*>("bar"), nullptr, 0);
    Widget cascade = nullptr;
    Widget filePane = CreatePulldownMenu(bar, &cascade, "File", "file", nullptr, nullptr);
    EXPECT_STREQ("file_b", XtName(cascade));
    EXPECT_EQ(filePane, widgetResource(cascade, XmNsubMenuId));
    Widget item = CreateMenuItem(filePane, "Open", nullptr, 0, nullptr, nullptr);
    EXPECT_STREQ("mItem", XtName(item));
    EXPECT_TRUE(XtIsManaged(item));
    // Only the cascade is destroyed and the menu bar stays. The pane was created under the bar, so
    // it would otherwise outlive the button that opens it.
    wsDestroyWidget(__FILE__, __LINE__, "XtDestroyWidget", cascade);
    pumpPending();
    EXPECT_EQ(-1, widgetRecId(filePane));
    EXPECT_EQ(-1, widgetRecId(item));
}

struct PanelCase {
    int left, right, top, bottom;
};

PanelCase positionsOf(Widget b) {
    // The order must match the fields of the struct, which is filled by position.
    return {intResource(b, XmNleftPosition), intResource(b, XmNrightPosition), intResource(b, XmNtopPosition),
            intResource(b, XmNbottomPosition)};
}

TEST_F(Creation, ButtonPanelsSpaceButtonsByPositions) {
    Widget dialog = CreateFormDialog(topLevel(), "panelDialog", "Panels");
    std::vector<ButtonItem> three = items(3, 1);
    Widget* buttons = nullptr;
    Widget panel = CreateButtonPanel(dialog, nullptr, three.data(), 3, 0, &buttons);
    EXPECT_STREQ("buttonPanel", XtName(panel));
    EXPECT_TRUE(XtIsManaged(panel));
    // Three buttons of 3 units each and one unit of margin make 3 * 3 + 1 = 10.
    EXPECT_EQ(10, intResource(panel, XmNfractionBase));
    for (int j = 0; j < 3; ++j) {
        PanelCase p = positionsOf(buttons[j]);
        // The buttons cover 1 to 3, 4 to 6 and 7 to 9, which leaves one unit free before each of
        // them and after the last.
        EXPECT_EQ(3 * j + 1, p.left);
        EXPECT_EQ(3 * j + 3, p.right);
        EXPECT_EQ(1, p.top);
        EXPECT_EQ(9, p.bottom);
        EXPECT_TRUE(XtIsManaged(buttons[j]));
    }
    // The default item is the panel's default and, inside a form dialog, the dialog's.
    EXPECT_EQ(buttons[1], widgetResource(panel, XmNdefaultButton));
    EXPECT_EQ(buttons[1], widgetResource(dialog, XmNdefaultButton));
    XtFree(reinterpret_cast<char*>(buttons));

    // This call replaces the strings that the first three items point to, so it has to come after
    // their panel has been built.
    std::vector<ButtonItem> one = items(1);
    Widget vpanel = CreateVerticalButtonPanel(dialog, nullptr, one.data(), 1, 1, &buttons);
    EXPECT_STREQ("vButtonPanel", XtName(vpanel));
    // The same rule in the other direction: one button of 3 units and a margin of 1 give 4, and
    // the button covers 1 to 3.
    EXPECT_EQ(4, intResource(vpanel, XmNfractionBase));
    PanelCase p = positionsOf(buttons[0]);
    EXPECT_EQ(1, p.left);
    EXPECT_EQ(3, p.right);
    EXPECT_EQ(1, p.top);
    EXPECT_EQ(3, p.bottom);
    XtFree(reinterpret_cast<char*>(buttons));

    XtManageChild(dialog);
    ASSERT_TRUE(waitViewable(dialog));
    // The tree is taken from the dialog's parent, so the shell around the form is compared too.
    EXPECT_TRUE(treeMatchesGolden(golden("button_panels.txt"), XtParent(dialog)));
    screenshot();
}

// Label translator that counts its calls through the user data. The table keeps the returned
// pointer, so each key has a string of its own; a single shared one would let "No!" overwrite
// "Yes!". Keys must stay within 0 to 7.
const char* shout(XtPointer userData, int key, const char* label) {
    static std::string out[8];
    ++*static_cast<int*>(userData);
    out[key] = std::string(label) + "!";
    return out[key].c_str();
}

TEST_F(Creation, TablePanelsTranslateLabelsAndRememberTheirSlotWidth) {
    KeyedItem table[2];
    table[0] = {0, "Yes", nullptr, nullptr, nullptr, 1};
    table[1] = {1, "No", "noButton", nullptr, nullptr, 0};
    int calls = 0;
    Widget* buttons = nullptr;
    Widget panel = CreateButtonPanelFromTable(topLevel(), nullptr, table, 2, shout, &calls, 0, &buttons, 5);
    EXPECT_EQ(2, calls);
    // The translation is written back into the table, which is why the later calls without a
    // translator still show "Yes!".
    EXPECT_STREQ("Yes!", table[0].label);
    EXPECT_EQ("Yes!", labelOf(buttons[0]));
    EXPECT_STREQ("noButton", XtName(buttons[1]));
    // With a slot width of 5, two buttons need 2 * 5 + 1 = 11, and the second covers 5 + 1 = 6 to
    // 10.
    EXPECT_EQ(11, intResource(panel, XmNfractionBase));
    EXPECT_EQ(6, intResource(buttons[1], XmNleftPosition));
    EXPECT_EQ(10, intResource(buttons[1], XmNrightPosition));
    EXPECT_EQ(buttons[0], widgetResource(panel, XmNdefaultButton));
    XtFree(reinterpret_cast<char*>(buttons));
    // 0 keeps the width given last time.
    panel = CreateButtonPanelFromTable(topLevel(), nullptr, table, 2, nullptr, nullptr, 0, &buttons, 0);
    EXPECT_EQ(11, intResource(panel, XmNfractionBase));
    EXPECT_EQ("Yes!", labelOf(buttons[0]));
    XtFree(reinterpret_cast<char*>(buttons));
    // The vertical panel remembers its own width, 3 at first.
    panel = CreateVerticalButtonPanelFromTable(topLevel(), nullptr, table, 2, nullptr, nullptr, 0, &buttons, 0);
    // Two slots of 3 plus 1 make 7, so the 5 given to the horizontal panel has not leaked in. This
    // holds only while no earlier test in the process has given the vertical panel a width.
    EXPECT_EQ(7, intResource(panel, XmNfractionBase));
    EXPECT_EQ(4, intResource(buttons[1], XmNtopPosition));
    EXPECT_EQ(6, intResource(buttons[1], XmNbottomPosition));
    XtFree(reinterpret_cast<char*>(buttons));

    // Without a translator the labels are taken over as they stand. The returned items are freed
    // by the caller in one piece.
    ButtonItem* plain = TranslateItemTable(table, 2, nullptr, nullptr);
    EXPECT_STREQ("Yes!", plain[0].label);
    EXPECT_EQ(1, plain[0].isDefault);
    EXPECT_STREQ("noButton", plain[1].name);
    XtFree(reinterpret_cast<char*>(plain));

    Widget box = CreateRowColumn(topLevel(), "toggles");
    KeyedItem toggles[2] = {{0, "On", nullptr, nullptr, nullptr, 1}, {1, "Off", nullptr, nullptr, nullptr, 0}};
    CreateTogglesFromTable(box, toggles, 2, nullptr, nullptr, &buttons);
    EXPECT_TRUE(XmIsGadget(buttons[0]));
    // Both values start as the opposite of what is expected, so a query that fills in nothing
    // fails the test.
    Boolean set0 = False, set1 = True;
    XtVaGetValues(buttons[0], XmNset, &set0, nullptr);
    XtVaGetValues(buttons[1], XmNset, &set1, nullptr);
    EXPECT_TRUE(set0);
    EXPECT_FALSE(set1);
    XtFree(reinterpret_cast<char*>(buttons));
    // The last argument may be null when the caller does not want the buttons; the call only has
    // to return.
    CreateButtonsFromTable(box, toggles, 2, nullptr, nullptr, nullptr);
}

}  // namespace
