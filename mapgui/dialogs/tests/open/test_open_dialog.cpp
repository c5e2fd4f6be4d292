// Opening dialogs by kind through the program's real function table and menu
// managers, built from the program's own registration file and one of the
// test's: every kind reached from a menu-bar item, from an object-menu item
// where the registration has one, and the way the symbol popup calls it (no
// widget, the window). The windows and maps are the menus' scripted station;
// every dialog opener is its recording fake, which also notes the message
// boxes' default parent while it runs.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <Xm/DrawingA.h>
#include <Xm/PushB.h>

#include "MenuStation.h"
#include "dialogs/Dialog.h"
#include "dialogs/OpenDialog.h"
#include "model/Globals.h"
#include "model/IconSymbol.h"

class Locate;

namespace {

// The parent every opener should see while it runs, by opener name.
std::map<std::string, std::vector<Widget>> seenParent;

template <class R, class... A>
void noteParent(const char* name) {
    qzfake::onCall<R, A...>(name, [name](const void*, A...) {
        seenParent[name].push_back(currentMainWindowWidget);
        return R{};
    });
}
template <class... A>
void noteParentVoid(const char* name) {
    qzfake::onCall<void, A...>(name, [name](const void*, A...) { seenParent[name].push_back(currentMainWindowWidget); });
}

void noteEveryOpener() {
    noteParentVoid<Widget, int>("showNewMap");
    noteParentVoid<Widget>("showAvailableMaps");
    noteParentVoid<Widget, Map*>("showSaveMapAs");
    noteParentVoid<Widget, int, Map*>("showMapDescription");
    noteParentVoid<Widget, Map*>("showCreateSnapshot");
    noteParentVoid<Widget, Map*>("showAvailableSnapshots");
    noteParentVoid<Widget, int, Map*>("DescSnap");
    noteParentVoid<Widget, int>("AddIcon::open");
    noteParentVoid<Widget, int>("AddConn::create");
    noteParentVoid<Widget, int, MapSymbol*>("ChangeType::changeIconType");
    noteParentVoid<>("ChangeType::refuseConnection");
    noteParentVoid<Widget, int, MapSymbol*>("SymbolDescribe::describeSymbol");
    noteParentVoid<Main_win*, Map*>("Describe::describeSelected");
    noteParentVoid<Widget, int, Map*>("SubmapDesc::createSubmap");
    noteParentVoid<Widget, Map*>("showSubmapList");
    noteParentVoid<Widget, int, Submap*>("SubmapDesc::describeSubmap");
    noteParentVoid<Widget, Map*, Main_win*>("SelectedObjectsBox::open");
    for (const char* maker : {"newLocateUsingName", "newLocateUsingType", "newLocateUsingComment",
                              "newLocateUsingStatus", "newLocateUsingAttribute", "newLocateUsingLabel"})
        noteParent<Locate*, Widget, int, Map*>(maker);
    noteParentVoid<Widget>("showLegend");
    noteParentVoid<Widget>("showOnVersionBox");
    noteParentVoid<Widget>("showAppIndexBox");
    noteParentVoid<Widget, Map*, Submap*>("Hidden::open");
}

const std::vector<std::string> openers = {
    "showNewMap", "showAvailableMaps", "showSaveMapAs", "showMapDescription", "showCreateSnapshot",
    "showAvailableSnapshots", "DescSnap", "AddIcon::open", "AddConn::create", "ChangeType::changeIconType",
    "ChangeType::refuseConnection", "SymbolDescribe::describeSymbol", "Describe::describeSelected",
    "SubmapDesc::createSubmap", "showSubmapList", "SubmapDesc::describeSubmap", "SelectedObjectsBox::open",
    "newLocateUsingName", "newLocateUsingType", "newLocateUsingComment", "newLocateUsingStatus",
    "newLocateUsingAttribute", "newLocateUsingLabel", "showLegend", "showOnVersionBox", "showAppIndexBox",
    "Hidden::open"};

// The kinds the program's own registration leaves out, in a menu of their own,
// and object-menu entries for kinds whose own entries are in the menu bar.
const char* extras = R"(Application "Extras"
{
    MenuBar "Extras"
    {
        "Configure Map"     f.config_map;
        "Add Described"     f.add_obj_desc;
        "Set Attributes"    f.set_attr;
        "Selection Name"    f.set_selname;
        "Executable"        f.set_exec_app;
        "Target"            f.target_obj;
        "Access"            f.set_access;
        "Users"             f.config_users;
    }
    ObjectMenu
    {
        "New Map Here"      f.new_map;
        "Map Description"   f.map_desc;
        "Submap Here"       f.submap_desc;
        "Locate Names"      f.locate_name;
        "Hidden Here"       f.list_hidden;
        "Legend Here"       f.disp_legend;
    }
}
)";

// One kind: what it opens and with which arguments, written as letters: P
// the dialogs' parent, K the kind, M the window's map, S its submap, Y its
// popup symbol, W the window.
struct KindCase {
    int kind;
    const char* opener;  // null: opens nothing
    const char* args;
    bool busy;
    const char* barItem;  // null: no menu-bar entry names it
    const char* objItem;  // null: no object-menu entry names it
    bool onSnapshot = false;
};
void PrintTo(const KindCase& c, std::ostream* os) { *os << "kind " << c.kind; }

class Opening : public menutest::MenuStation {
protected:
    void SetUp() override {
        MenuStation::SetUp();
        if (HasFatalFailure()) return;
        unsetenv("ZRUNATTENDED");
        seenParent.clear();
        own(REGISTRATION_FILES_DIR);
        file("extras", extras);
        load();
        if (HasFatalFailure()) return;
        dialogShell = XtVaCreateWidget("dialogShell", xmDrawingAreaWidgetClass, topLevel(), nullptr);
        elsewhere = XtVaCreateWidget("elsewhere", xmDrawingAreaWidgetClass, topLevel(), nullptr);
        qzfake::onCall<Widget>("Main_win::mapWidget", [this](const void* self) {
            auto it = mapWidgets.find(self);
            return it != mapWidgets.end() ? it->second : nullptr;
        });
        noteEveryOpener();
    }
    void TearDown() override {
        unsetenv("ZRUNATTENDED");
        currentMainWindowWidget = nullptr;
        dialogShell = nullptr;
        MenuStation::TearDown();
        symbols.clear();
    }

    // A window on a map with a submap, its own map widget and a popup symbol.
    menutest::Window& window(bool withMap = true, bool withSubmap = true, bool withSymbol = true) {
        menutest::Window& w = openWindow(withMap, withSubmap);
        Widget map = XtVaCreateManagedWidget("map", xmDrawingAreaWidgetClass, w.form, nullptr);
        mapWidgets[w.win] = map;
        if (w.map != nullptr) {
            menutest::MapState s;
            s.selected = 1;
            w.map->apply(s);
        }
        if (withSymbol) {
            symbols.emplace_back(new IconSymbol(static_cast<Submap*>(nullptr), static_cast<syminfo*>(nullptr)));
            w.symbol = symbols.back().get();
        }
        return w;
    }

    // The calls recorded since mark.
    std::vector<qzfake::Call> since(size_t mark) const {
        const std::vector<qzfake::Call>& all = qzfake::calls();
        return std::vector<qzfake::Call>(all.begin() + static_cast<long>(mark), all.end());
    }
    static std::vector<qzfake::Call> openerCalls(const std::vector<qzfake::Call>& calls) {
        std::vector<qzfake::Call> out;
        for (const qzfake::Call& c : calls)
            for (const std::string& o : openers)
                if (c.name == o) out.push_back(c);
        return out;
    }
    static std::vector<std::string> busyCalls(const std::vector<qzfake::Call>& calls, const Main_win* win) {
        std::vector<std::string> out;
        for (const qzfake::Call& c : calls)
            if (c.name == "Main_win::setBusy" && c.self == win) out.push_back(c.args[0] + " " + c.args[1]);
        return out;
    }

    std::vector<std::string> expectedArgs(const KindCase& c, menutest::Window& w) const {
        std::vector<std::string> out;
        for (const char* p = c.args; *p != '\0'; ++p) {
            switch (*p) {
            case 'P': out.push_back(qzfake::text(dialogShell)); break;
            case 'K': out.push_back(std::to_string(c.kind)); break;
            case 'M': out.push_back(qzfake::text(w.map->map)); break;
            case 'S': out.push_back(qzfake::text(w.submap)); break;
            case 'Y': out.push_back(qzfake::text(w.symbol)); break;
            case 'W': out.push_back(qzfake::text(w.win)); break;
            }
        }
        return out;
    }

    // What one way of reaching the kind did, checked against the row.
    void check(const KindCase& c, menutest::Window& w, size_t mark, const std::string& route) {
        SCOPED_TRACE(route);
        std::vector<qzfake::Call> calls = since(mark);
        std::vector<qzfake::Call> opened = openerCalls(calls);
        EXPECT_EQ(currentMainWindowWidget, nullptr);
        if (c.opener == nullptr) {
            EXPECT_TRUE(opened.empty()) << opened[0].text();
            // The window's map widget was taken all the same.
            bool asked = false;
            for (const qzfake::Call& call : calls)
                asked = asked || (call.name == "Main_win::mapWidget" && call.self == w.win);
            EXPECT_TRUE(asked);
            EXPECT_TRUE(busyCalls(calls, w.win).empty());
            return;
        }
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].name, c.opener);
        EXPECT_EQ(opened[0].args, expectedArgs(c, w));
        ASSERT_EQ(seenParent[c.opener].size(), 1u);
        EXPECT_EQ(seenParent[c.opener][0], mapWidgets[w.win]);
        seenParent.clear();
        if (!c.busy) {
            EXPECT_TRUE(busyCalls(calls, w.win).empty());
            return;
        }
        // On, the opening, then off.
        std::vector<std::string> order;
        for (const qzfake::Call& call : calls) {
            if (call.name == "Main_win::setBusy" && call.self == w.win)
                order.push_back("busy " + call.args[0] + " " + call.args[1]);
            else if (call.name == c.opener)
                order.push_back("open");
        }
        EXPECT_EQ(order, (std::vector<std::string>{"busy 1 null", "open", "busy 0 null"}));
    }

    Widget elsewhere = nullptr;
    std::map<const void*, Widget> mapWidgets;
    std::vector<std::unique_ptr<MapSymbol>> symbols;
};

class EveryKind : public Opening, public ::testing::WithParamInterface<KindCase> {};

TEST_P(EveryKind, OpensItsDialogFromEachWayIn) {
    const KindCase& c = GetParam();
    // A second window, so that the chosen item's own window must be found.
    window();
    menutest::Window& w = window();
    if (c.onSnapshot) {
        menutest::MapState s = w.map->state;
        s.snapshot = true;
        s.readOnly = true;
        w.map->apply(s);
    }

    currentMainWindowWidget = elsewhere;
    size_t mark = qzfake::calls().size();
    openDialogByKind(nullptr, c.kind, w.win);
    check(c, w, mark, "symbol popup");

    auto viaItem = [&](MenuItem* item, const char* id, const std::string& route) {
        ASSERT_NE(item, nullptr) << id;
        currentMainWindowWidget = elsewhere;
        size_t from = qzfake::calls().size();
        choose(item, w);
        check(c, w, from, route + id);
    };
    if (c.barItem != nullptr) viaItem(barItem(c.barItem), c.barItem, "menu bar ");
    if (c.objItem != nullptr) viaItem(objItem(c.objItem), c.objItem, "object menu ");
}

INSTANTIATE_TEST_SUITE_P(
    DialogKinds, EveryKind,
    ::testing::Values(
        KindCase{2, "showNewMap", "PK", false, "File->New Map...", "ObjectMenu->New Map Here"},
        KindCase{3, nullptr, "", false, "Extras->Configure Map", nullptr},
        KindCase{4, "showAvailableMaps", "P", false, "File->Open Map...", nullptr},
        KindCase{5, "showSaveMapAs", "PM", false, "File->Save Map As...", nullptr},
        KindCase{6, "showMapDescription", "PKM", true, "File->Map Description...", "ObjectMenu->Map Description"},
        KindCase{7, "showCreateSnapshot", "PM", false, "File->Snapshots->Create...", nullptr},
        KindCase{8, "showAvailableSnapshots", "PM", false, "File->Snapshots->Open...", nullptr},
        KindCase{9, "DescSnap", "PKM", true, "File->Snapshots->Describe...", nullptr, true},
        KindCase{10, "AddIcon::open", "PK", false, "Edit->Add Object...", nullptr},
        KindCase{11, nullptr, "", false, "Extras->Add Described", nullptr},
        KindCase{12, nullptr, "", false, "Extras->Set Attributes", nullptr},
        KindCase{13, nullptr, "", false, "Extras->Selection Name", nullptr},
        KindCase{15, nullptr, "", false, "Extras->Executable", nullptr},
        KindCase{16, nullptr, "", false, "Extras->Target", nullptr},
        KindCase{17, "AddConn::create", "PK", false, "Edit->Add Connection...", nullptr},
        KindCase{19, "ChangeType::changeIconType", "PKY", false, nullptr, "ObjectMenu->Change Icon Type..."},
        KindCase{20, "ChangeType::refuseConnection", "", false, nullptr, "ObjectMenu->Change Connection Type..."},
        KindCase{21, "SymbolDescribe::describeSymbol", "PKY", false, nullptr, "ObjectMenu->Symbol Description..."},
        KindCase{22, "Describe::describeSelected", "WM", false, "Objects->Describe...", nullptr},
        KindCase{25, "SubmapDesc::createSubmap", "PKM", false, "View->New Submap...", nullptr},
        KindCase{26, "showSubmapList", "PM", true, "View->Submap List...", nullptr},
        KindCase{27, "SubmapDesc::describeSubmap", "PKS", true, "View->Submap Description...",
                 "ObjectMenu->Submap Here"},
        KindCase{28, "SelectedObjectsBox::open", "PMW", false, "Objects->Selected Objects...", nullptr},
        KindCase{29, "newLocateUsingName", "PKM", false, "Objects->Locate->By Name...", "ObjectMenu->Locate Names"},
        KindCase{30, "newLocateUsingType", "PKM", false, "Objects->Locate->By Type...", nullptr},
        KindCase{31, "newLocateUsingComment", "PKM", false, "Objects->Locate->By Comment...", nullptr},
        KindCase{32, "newLocateUsingStatus", "PKM", false, "Objects->Locate->By Status...", nullptr},
        KindCase{33, "newLocateUsingAttribute", "PKM", false, "Objects->Locate->By Attribute...", nullptr},
        KindCase{34, "newLocateUsingLabel", "PKM", false, "Objects->Locate->By Label...", nullptr},
        KindCase{36, nullptr, "", false, "Extras->Access", nullptr},
        KindCase{37, nullptr, "", false, "Extras->Users", nullptr},
        KindCase{40, "showLegend", "P", false, "View->Legend...", "ObjectMenu->Legend Here"},
        KindCase{43, "showOnVersionBox", "P", false, "Help->Version...", nullptr},
        KindCase{49, "showAppIndexBox", "P", false, "Help->Applications...", nullptr},
        KindCase{51, "showSubmapList", "PM", true, "View->Submaps...", nullptr},
        KindCase{52, "Hidden::open", "PMS", true, "View->Hidden Objects...", "ObjectMenu->Hidden Here"},
        // Kinds no built-in function names.
        KindCase{1, nullptr, "", false, nullptr, nullptr}, KindCase{14, nullptr, "", false, nullptr, nullptr},
        KindCase{50, nullptr, "", false, nullptr, nullptr}, KindCase{53, nullptr, "", false, nullptr, nullptr},
        KindCase{-1, nullptr, "", false, nullptr, nullptr}),
    [](const ::testing::TestParamInfo<KindCase>& i) {
        return i.param.kind < 0 ? std::string("KindMinus") + std::to_string(-i.param.kind)
                                : std::string("Kind") + std::to_string(i.param.kind);
    });

TEST_F(Opening, AnItemsOwnWindowWinsOverTheOneGiven) {
    menutest::Window& a = window();
    menutest::Window& b = window();
    size_t mark = qzfake::calls().size();
    openDialogByKind(objItem("ObjectMenu->Locate Names")->widget(b.win), dialogLocateName, a.win);
    std::vector<qzfake::Call> opened = openerCalls(since(mark));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].args[2], qzfake::text(b.map->map));
    EXPECT_EQ(seenParent["newLocateUsingName"], std::vector<Widget>{mapWidgets[b.win]});
}

TEST_F(Opening, AWidgetNeitherMenuKnowsOpensNothing) {
    menutest::Window& w = window();
    Widget stranger = XtVaCreateManagedWidget("stranger", xmPushButtonWidgetClass, w.form, nullptr);
    currentMainWindowWidget = elsewhere;
    size_t mark = qzfake::calls().size();
    // Not even with a window given: the widget says where it was chosen.
    openDialogByKind(stranger, dialogMapDesc, w.win);
    std::vector<qzfake::Call> calls = since(mark);
    EXPECT_TRUE(openerCalls(calls).empty());
    EXPECT_TRUE(busyCalls(calls, w.win).empty());
    EXPECT_EQ(currentMainWindowWidget, elsewhere);
    // Without widget and window, nothing either.
    openDialogByKind(nullptr, dialogMapDesc, nullptr);
    EXPECT_TRUE(openerCalls(since(mark)).empty());
}

TEST_F(Opening, UnattendedBuildsNothing) {
    menutest::Window& w = window();
    // Set to the empty string counts as set.
    setenv("ZRUNATTENDED", "", 1);
    currentMainWindowWidget = elsewhere;
    size_t mark = qzfake::calls().size();
    openDialogByKind(nullptr, dialogMapDesc, w.win);
    EXPECT_TRUE(since(mark).empty()) << qzfake::log();
    choose(barItem("View->Submap List..."), w);
    choose(objItem("ObjectMenu->Symbol Description..."), w);
    std::vector<qzfake::Call> calls = since(mark);
    EXPECT_TRUE(openerCalls(calls).empty());
    EXPECT_TRUE(busyCalls(calls, w.win).empty());
    EXPECT_EQ(currentMainWindowWidget, elsewhere);
}

// The symbol popup reaches here without the menus' greying: a dialog about a
// map, submap or symbol the window does not have opens nothing, while the
// dialogs that need none open as ever. The hidden objects need only the map:
// without a submap their dialog still opens, to tell the operator so.
struct MissingCase {
    int kind;
    bool map, submap, symbol;
    const char* opener;       // null: nothing opens
    const char* args = "";    // the opener's arguments as in KindCase; empty: not checked
    bool busy = false;        // the window is busy around the opening
};
void PrintTo(const MissingCase& c, std::ostream* os) { *os << "kind " << c.kind; }

class Missing : public Opening, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(Missing, WhatTheWindowLacks) {
    const MissingCase& c = GetParam();
    menutest::Window& w = window(c.map, c.submap, c.symbol);
    currentMainWindowWidget = elsewhere;
    size_t mark = qzfake::calls().size();
    openDialogByKind(nullptr, c.kind, w.win);
    std::vector<qzfake::Call> calls = since(mark);
    std::vector<qzfake::Call> opened = openerCalls(calls);
    EXPECT_EQ(currentMainWindowWidget, nullptr);
    if (c.busy) {
        EXPECT_EQ(busyCalls(calls, w.win), (std::vector<std::string>{"1 null", "0 null"}));
    } else {
        EXPECT_TRUE(busyCalls(calls, w.win).empty());
    }
    if (c.opener == nullptr) {
        EXPECT_TRUE(opened.empty()) << opened[0].text();
        return;
    }
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].name, c.opener);
    if (*c.args != '\0') {
        EXPECT_EQ(opened[0].args, expectedArgs(KindCase{c.kind, c.opener, c.args, c.busy, nullptr, nullptr}, w));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Window, Missing,
    ::testing::Values(MissingCase{dialogSaveMap, false, false, false, nullptr},
                      MissingCase{dialogMapDesc, false, false, false, nullptr},
                      MissingCase{dialogSnapDesc, false, false, false, nullptr},
                      MissingCase{dialogObjDesc, false, false, false, nullptr},
                      MissingCase{dialogSelObjs, false, false, false, nullptr},
                      MissingCase{dialogLocateAttr, false, false, false, nullptr},
                      MissingCase{dialogShowSubmaps, false, false, false, nullptr},
                      MissingCase{dialogNewMap, false, false, false, "showNewMap"},
                      MissingCase{dialogAvailMaps, false, false, false, "showAvailableMaps"},
                      MissingCase{dialogLegend, false, false, false, "showLegend"},
                      MissingCase{dialogAppIndex, false, false, false, "showAppIndexBox"},
                      MissingCase{dialogSubmapDesc, true, false, true, nullptr},
                      MissingCase{dialogListHidden, false, false, true, nullptr},
                      // Opened with a null submap, which it answers with its message.
                      MissingCase{dialogListHidden, true, false, true, "Hidden::open", "PMS", true},
                      MissingCase{dialogChangeIcon, true, true, false, nullptr},
                      MissingCase{dialogSymDesc, true, true, false, nullptr},
                      MissingCase{dialogChangeConn, true, true, false, "ChangeType::refuseConnection"}),
    [](const ::testing::TestParamInfo<MissingCase>& i) {
        return "Kind" + std::to_string(i.param.kind) + (i.param.map ? "" : "NoMap") +
               (i.param.submap ? "" : "NoSubmap") + (i.param.symbol ? "" : "NoSymbol");
    });

TEST_F(Opening, EachLocateInvocationAsksForItsOwnDialog) {
    menutest::Window& w = window();
    size_t mark = qzfake::calls().size();
    choose(barItem("Objects->Locate->By Name..."), w);
    choose(barItem("Objects->Locate->By Name..."), w);
    EXPECT_EQ(openerCalls(since(mark)).size(), 2u);
}

TEST_F(Opening, AWindowClosedWhileItsDialogOpensIsLeftAlone) {
    menutest::Window& w = window();
    // The map closes while the description opens (a box's nested loop lets
    // it): the window's map widget goes with it.
    qzfake::onCall<void, Widget, int, Map*>("showMapDescription", [this, &w](const void*, Widget, int, Map*) {
        XtDestroyWidget(mapWidgets[w.win]);
        mapWidgets[w.win] = nullptr;
    });
    size_t mark = qzfake::calls().size();
    openDialogByKind(nullptr, dialogMapDesc, w.win);
    EXPECT_EQ(busyCalls(since(mark), w.win), std::vector<std::string>{"1 null"});
    EXPECT_EQ(currentMainWindowWidget, nullptr);
    // The next opening for a window that lives shows and ends its busy state.
    menutest::Window& other = window();
    mark = qzfake::calls().size();
    openDialogByKind(nullptr, dialogListSubmaps, other.win);
    EXPECT_EQ(busyCalls(since(mark), other.win), (std::vector<std::string>{"1 null", "0 null"}));
}

// Chosen with the pointer, the opening runs inside the toolkit's dispatch,
// where a widget destroyed by the opener is only on its way until the
// dispatch ends: the window is left alone all the same.
TEST_F(Opening, AWindowClosedByItsOwnOpeningIsLeftAlone) {
    menutest::Window& w = window();
    Widget button = XtVaCreateManagedWidget("describe", xmPushButtonWidgetClass, w.form, nullptr);
    XtAddCallback(
        button, XmNactivateCallback,
        [](Widget, XtPointer win, XtPointer) { openDialogByKind(nullptr, dialogMapDesc, static_cast<Main_win*>(win)); },
        w.win);
    bool gone = false;
    bool deferred = false;
    XtAddCallback(
        mapWidgets[w.win], XmNdestroyCallback, [](Widget, XtPointer flag, XtPointer) { *static_cast<bool*>(flag) = true; },
        &gone);
    qzfake::onCall<void, Widget, int, Map*>("showMapDescription", [&](const void*, Widget, int, Map*) {
        XtDestroyWidget(mapWidgets[w.win]);
        mapWidgets[w.win] = nullptr;
        deferred = !gone;
    });
    XtRealizeWidget(topLevel());
    ASSERT_TRUE(waitViewable(button));
    size_t mark = qzfake::calls().size();
    click(button);
    ASSERT_TRUE(pumpUntil([&] { return gone; }));
    EXPECT_TRUE(deferred);
    EXPECT_EQ(openerCalls(since(mark)).size(), 1u);
    EXPECT_EQ(busyCalls(since(mark), w.win), std::vector<std::string>{"1 null"});
    EXPECT_EQ(currentMainWindowWidget, nullptr);
}

}  // namespace
