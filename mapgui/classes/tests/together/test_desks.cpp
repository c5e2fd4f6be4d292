// A control desk on its real column and park with real application shells,
// the test application as the peer: what a user sees of the desk (the
// icons, the current application, the arrows, the menu and dialogs) and
// what the drags with the pointer do to desks and applications.
#include "ApplStage.h"

#include "classes/ApplBoxes.h"
#include "classes/ApplShell.h"
#include "classes/ControlDesk.h"
#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"
#include "classes/Shell.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <Xm/MessageB.h>
#include <Xm/SelectioB.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using applstage::ApplStage;

namespace {

class Desks : public ApplStage {
protected:
    // A peer registered with the main window before it announces, so that it
    // lands in that window's desk; answers once its window is the one the
    // desk shows.
    ApplShell* embed(const std::string& title, MainWindow* main = nullptr, ApplPeer** out = nullptr) {
        if (main == nullptr) main = ds->mainWindow();
        ApplPeer* peer = startPeer({"--no-announce", "--title", title});
        ds->registerProcess(peer->pid(), main, 0, 0);
        peer->command("announce");
        ApplShell* appl = waitShell(peer);
        EXPECT_NE(nullptr, appl) << title;
        if (appl == nullptr) return nullptr;
        EXPECT_TRUE(pumpUntil([&] { return shownIn(main, appl); })) << title << " is not shown in the desk";
        if (out != nullptr) *out = peer;
        return appl;
    }

    // The main window's desk once the application is shown in it, or null;
    // *appl (and *peer) the application.
    ControlDesk* deskWith(const std::string& title, ApplShell** appl, ApplPeer** peer = nullptr) {
        MainWindow* main = ds->mainWindow();
        *appl = embed(title, main, peer);
        return *appl != nullptr ? deskOf(main) : nullptr;
    }

    // "Alarms" and then "Backbone" in the main window's desk; desk is null
    // when one of them did not come.
    struct TwoInDesk {
        ApplShell* a = nullptr;
        ApplShell* b = nullptr;
        ApplPeer* pa = nullptr;
        ApplPeer* pb = nullptr;
        ControlDesk* desk = nullptr;
    };
    TwoInDesk twoInDesk() {
        TwoInDesk two;
        MainWindow* main = ds->mainWindow();
        two.a = embed("Alarms", main, &two.pa);
        two.b = two.a != nullptr ? embed("Backbone", main, &two.pb) : nullptr;
        if (two.b != nullptr) two.desk = deskOf(main);
        return two;
    }

    // The application is the desk's current one, its form shows and its
    // window lies in its container.
    bool shownIn(MainWindow* main, ApplShell* appl) {
        ControlDesk* desk = deskOf(main);
        return desk != nullptr && desk->currentApplication() == appl && appl->isEmbedded() &&
               XtParent(appl->form) == desk->workArea() && mapState(appl->form) == IsViewable &&
               parentOf(appl->window()) == XtWindow(appl->container);
    }

    // The labels of a strip's managed icons in the order they stand on the
    // screen (top to bottom in the column, left to right in the park).
    std::vector<std::string> iconLabels(ApplScrolledBox* strip) {
        std::vector<std::pair<int, std::string>> seen;
        if (strip == nullptr) return {};
        WidgetList kids = nullptr;
        Cardinal n = 0;
        XtVaGetValues(strip->house, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
        for (Cardinal i = 0; i < n; ++i) {
            if (!XtIsManaged(kids[i])) continue;
            Position x = 0, y = 0;
            XtVaGetValues(kids[i], XmNx, &x, XmNy, &y, nullptr);
            seen.emplace_back(strip->kind() == kindApplCache ? y : x, boxLabel(kids[i]));
        }
        std::stable_sort(seen.begin(), seen.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> labels;
        for (auto& s : seen) labels.push_back(s.second);
        return labels;
    }

    static Widget iconOf(ApplScrolledBox* strip, ApplShell* appl) {
        Widget icon = nullptr;
        return strip != nullptr && strip->findIcon(appl, &icon) == 0 ? icon : nullptr;
    }
    static int pushButtonOf(Widget icon) {
        int value = 0;
        if (icon != nullptr) XtVaGetValues(icon, "pushButton", &value, nullptr);
        return value;
    }
    static bool sensitive(Widget w) {
        Boolean s = False;
        XtVaGetValues(w, XmNsensitive, &s, nullptr);
        return s != False;
    }
    static Widget menuItem(Widget box, const char* label) {
        Widget menu = nullptr;
        XtVaGetValues(box, "boxMenu", &menu, nullptr);
        if (menu == nullptr) return nullptr;
        WidgetList kids = nullptr;
        Cardinal n = 0;
        XtVaGetValues(menu, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
        for (Cardinal i = 0; i < n; ++i)
            if (std::string(XtName(kids[i])) == label) return kids[i];
        return nullptr;
    }
    // "rename...", "maximize", "minimize", "close" in this order.
    std::vector<bool> menuOf(ControlDesk* desk) {
        std::vector<bool> states;
        for (const char* label : {"rename...", "maximize", "minimize", "close"}) {
            Widget item = menuItem(desk->boxWidget, label);
            EXPECT_NE(nullptr, item) << label;
            states.push_back(item != nullptr && sensitive(item));
        }
        return states;
    }

    // Chooses an item of the desk's title box menu as a user does: button 3
    // pressed on the title box posts the menu and the pointer goes to the
    // item. A release as quick as a synthetic one mostly leaves the menu
    // posted, as a click would; the item is then clicked.
    bool choose(ControlDesk* desk, const char* label) {
        Widget item = menuItem(desk->boxWidget, label);
        if (item == nullptr || !waitViewable(desk->boxWidget)) return false;
        raiseTop(desk->boxWidget);
        Position bx = 0, by = 0;
        XtTranslateCoords(desk->boxWidget, 10, 5, &bx, &by);
        moveTo(bx, by);
        // The item may go with what it runs (the desk it closes).
        bool gone = false;
        XtAddCallback(item, XtNdestroyCallback, noteGone, &gone);
        auto unposted = [&] { return gone || mapState(item) != IsViewable; };
        XTestFakeButtonEvent(display(), 3, True, 0);
        XSync(display(), False);
        const bool posted = pumpUntil([&] { return XtIsRealized(item) && mapState(item) == IsViewable; }, 5000);
        if (posted) moveTo(item);
        XTestFakeButtonEvent(display(), 3, False, 0);
        XSync(display(), False);
        pumpPending();
        if (posted && !pumpUntil(unposted, 500)) click(item, 1);
        const bool done = posted && pumpUntil(unposted, 5000);
        if (!gone) XtRemoveCallback(item, XtNdestroyCallback, noteGone, &gone);
        return done;
    }
    static void noteGone(Widget, XtPointer flag, XtPointer) { *static_cast<bool*>(flag) = true; }

    void raiseTop(Widget w) {
        Widget top = topOf(w);
        if (top != nullptr && XtIsRealized(top)) XRaiseWindow(programDisplay, XtWindow(top));
        XSync(programDisplay, False);
        pumpPending();
    }

    // Moves a top-level shell so that its corner is at (x, y).
    void moveShell(Widget top, int x, int y) {
        XtVaSetValues(top, XmNx, x, XmNy, y, nullptr);
        pumpUntil([&] {
            Position px = 0, py = 0;
            XtTranslateCoords(top, 0, 0, &px, &py);
            return px == x && py == y;
        });
    }

    // Nothing of the program's stands at (x, y).
    bool isDesktop(int x, int y) {
        Window root = DefaultRootWindow(programDisplay);
        Window child = 0;
        int cx = 0, cy = 0;
        XSync(programDisplay, False);
        XTranslateCoordinates(programDisplay, root, root, x, y, &cx, &cy, &child);
        return child == None;
    }

    // Clears the point (300, 200) of the program's shells that start there.
    bool clearDropPoint() {
        Widget mainTop = topOf(ds->mainWindow()->widget());
        moveShell(mainTop, 420, 260);
        // The tree and tools windows, where the resources open them.
        ObjectLstIter it(ds->children());
        while (auto* child = static_cast<ZrInterface*>(it++)) {
            if (child->kind() != kindShell) continue;
            Widget top = topOf(static_cast<Shell*>(child)->shellWidget());
            if (top != nullptr && top != mainTop && XtIsRealized(top)) moveShell(top, 900, 0);
        }
        return pumpUntil([&] { return isDesktop(300, 200); });
    }

    // A button-2 drag of a box from near its top-left corner to (x, y).
    bool dragBox(Widget box, int x, int y, const std::function<bool()>& done) {
        if (!waitViewable(box)) return false;
        raiseTop(box);
        Position fx = 0, fy = 0;
        XtTranslateCoords(box, 6, 6, &fx, &fy);
        return dragBoxTo(box, fx, fy, x, y, done);
    }
    // The same from the centre of a column icon.
    bool dragIcon(Widget icon, int x, int y, const std::function<bool()>& done) {
        if (!waitViewable(icon)) return false;
        raiseTop(icon);
        int fx = 0, fy = 0;
        centreOf(icon, &fx, &fy);
        return dragBoxTo(icon, fx, fy, x, y, done);
    }

    // A point in the upper middle of a main window, in root coordinates.
    static void insideMain(MainWindow* main, int* x, int* y) {
        Dimension width = 0;
        XtVaGetValues(main->widget(), XmNwidth, &width, nullptr);
        Position px = 0, py = 0;
        XtTranslateCoords(main->widget(), static_cast<Position>(width / 2), 40, &px, &py);
        *x = px;
        *y = py;
    }

    // The drop answer of a window dropped once more at a point, as the
    // display shell finds the shell under it.
    int dropAgain(ZrInterface* dropped, int x, int y) {
        Window root = DefaultRootWindow(programDisplay);
        Window child = 0;
        int cx = 0, cy = 0;
        XSync(programDisplay, False);
        XTranslateCoordinates(programDisplay, root, root, x, y, &cx, &cy, &child);
        WindowPosition where{x, y, 0};
        return ds->dropWindow(&where, child != None ? child : root, dropped);
    }

    // Tears the desk off to (300, 200) as a drop on the desktop does; its
    // new main window, or null when it stayed.
    MainWindow* tearOff(ControlDesk* desk, int flag) {
        WindowPosition where{300, 200, flag};
        if (desk->detach(&where) != 0) return nullptr;
        pumpPending();
        return static_cast<MainWindow*>(desk->parent());
    }

    std::string golden(const std::string& name) const {
        return std::string(TOGETHER_TEST_DIR) + "/golden/" + name + ".txt";
    }
};

TEST_F(Desks, TheColumnShowsOneIconPerMappedApplicationInOrderWithTheCurrentOnePressed) {
    MainWindow* main = ds->mainWindow();
    ApplPeer* pb = nullptr;
    ApplShell* a = embed("Alarms", main);
    ASSERT_NE(nullptr, a);
    ControlDesk* desk = deskOf(main);
    ASSERT_NE(nullptr, desk);
    EXPECT_EQ((std::vector<bool>{true, true, false, true}), menuOf(desk))
        << "the first application makes close and maximize usable";
    ApplShell* b = embed("Backbone", main, &pb);
    ApplShell* c = embed("Cabling", main);
    ASSERT_NE(nullptr, b);
    ASSERT_NE(nullptr, c);
    ApplCache* column = desk->applCache();
    EXPECT_EQ((std::vector<std::string>{"Alarms", "Backbone", "Cabling"}), iconLabels(column));
    EXPECT_TRUE(iconLabels(desk->applPark()).empty());

    // Exactly the current one is pressed and shown; every window stays in
    // its container.
    auto expectOnly = [&](ApplShell* current, const char* when) {
        EXPECT_EQ(current, desk->currentApplication()) << when;
        for (ApplShell* appl : {a, b, c}) {
            const bool isCurrent = appl == current;
            SCOPED_TRACE(std::string(when) + ": " + appl->title);
            EXPECT_EQ(XtWindow(appl->container), parentOf(appl->window()));
            if (!column->contains(appl)) continue;
            EXPECT_EQ(isCurrent ? 1 : 2, pushButtonOf(iconOf(column, appl)));
            EXPECT_EQ(isCurrent ? IsViewable : IsUnmapped, mapState(appl->form));
        }
    };
    expectOnly(c, "the last one to arrive");
    screenshot("desk-three-applications");

    // A click on an icon brings its application to the front.
    click(iconOf(column, a));
    ASSERT_TRUE(pumpUntil([&] { return desk->currentApplication() == a && mapState(a->form) == IsViewable; }));
    expectOnly(a, "after clicking Alarms");
    click(iconOf(column, a));
    pumpPending();
    expectOnly(a, "clicking the current one");

    // An application that unmaps leaves the column; mapped again it comes
    // back at the end, current.
    pb->command("unmap");
    ASSERT_TRUE(waitLine(pb, "unmapped"));
    ASSERT_TRUE(pumpUntil([&] { return !column->contains(b); }));
    EXPECT_EQ((std::vector<std::string>{"Alarms", "Cabling"}), iconLabels(column));
    expectOnly(a, "Backbone unmapped");
    EXPECT_EQ(IsUnmapped, mapState(b->form));
    pb->command("map");
    ASSERT_TRUE(pumpUntil([&] { return column->contains(b) && shownIn(main, b); }));
    EXPECT_EQ((std::vector<std::string>{"Alarms", "Cabling", "Backbone"}), iconLabels(column));
    expectOnly(b, "Backbone mapped again");

    // The current application unmapping hands the front to the first.
    pb->command("unmap");
    ASSERT_TRUE(pumpUntil([&] { return !column->contains(b); }));
    EXPECT_TRUE(pumpUntil([&] { return mapState(a->form) == IsViewable; }));
    expectOnly(a, "the current one unmapped");
    EXPECT_EQ(0, xErrors());
}

// The icon that moves up to the top of the column sits where a first icon
// sits, not where it hung below its predecessor.
TEST_F(Desks, TheIconThatBecomesFirstSitsAtTheTopOfTheColumn) {
    const TwoInDesk two = twoInDesk();
    ASSERT_NE(nullptr, two.desk);
    ApplShell* a = two.a;
    ApplShell* b = two.b;
    ApplPeer* pa = two.pa;
    ApplCache* column = two.desk->applCache();
    auto top = [](Widget icon) {
        Position y = -1;
        if (icon != nullptr) XtVaGetValues(icon, XmNy, &y, nullptr);
        return y;
    };
    const Position firstTop = top(iconOf(column, a));
    ASSERT_LT(firstTop, top(iconOf(column, b)));
    pa->command("unmap");
    ASSERT_TRUE(pumpUntil([&] { return !column->contains(a); }));
    pumpPending();
    EXPECT_EQ(firstTop, top(iconOf(column, b)));
}

TEST_F(Desks, ArrowsStepThroughTwoApplicationsWhileMaximized) {
    MainWindow* main = ds->mainWindow();
    ApplShell* a = nullptr;
    ControlDesk* desk = deskWith("Alarms", &a);
    ASSERT_NE(nullptr, desk);
    Widget form = XtParent(desk->boxWidget);
    auto rightEdge = [](Widget w) {
        Position x = 0;
        Dimension width = 0, border = 0;
        XtVaGetValues(w, XmNx, &x, XmNwidth, &width, XmNborderWidth, &border, nullptr);
        return x + width + 2 * border;
    };
    auto formRight = [&] {
        Dimension width = 0;
        XtVaGetValues(form, XmNwidth, &width, nullptr);
        return static_cast<int>(width);
    };

    ASSERT_TRUE(choose(desk, "maximize"));
    ASSERT_TRUE(pumpUntil([&] { return desk->maximized; })) << "the menu's maximize did not run";
    EXPECT_EQ((std::vector<bool>{true, false, true, true}), menuOf(desk));
    EXPECT_TRUE(pumpUntil([&] { return mapState(desk->applCache()->workWidget()) != IsViewable; }));
    EXPECT_NE(IsViewable, mapState(desk->applPark()->workWidget()));
    EXPECT_FALSE(XtIsManaged(desk->upArrow)) << "one application: no arrows";
    EXPECT_FALSE(XtIsManaged(desk->downArrow));
    EXPECT_EQ(formRight(), rightEdge(desk->boxWidget));

    ApplPeer* pb = nullptr;
    ApplShell* b = embed("Backbone", main, &pb);
    ASSERT_NE(nullptr, b);
    ASSERT_TRUE(XtIsManaged(desk->upArrow)) << "two applications while maximized: arrows";
    ASSERT_TRUE(XtIsManaged(desk->downArrow));
    ASSERT_TRUE(waitViewable(desk->upArrow));
    ASSERT_TRUE(pumpUntil([&] {
        Position downX = 0;
        XtVaGetValues(desk->downArrow, XmNx, &downX, nullptr);
        return rightEdge(desk->boxWidget) == downX;
    })) << "the title box ends at the down arrow";
    screenshot("desk-maximized-arrows");

    // Both arrows step with wrapping; two steps either way come back.
    struct Step {
        Widget* arrow;
        ApplShell* then;
    } steps[] = {{&desk->upArrow, a}, {&desk->upArrow, b}, {&desk->downArrow, a}, {&desk->downArrow, b}};
    for (const Step& s : steps) {
        click(*s.arrow);
        EXPECT_TRUE(pumpUntil([&] { return desk->currentApplication() == s.then && mapState(s.then->form) == IsViewable; }))
            << (s.arrow == &desk->upArrow ? "up" : "down") << " to " << s.then->title;
        EXPECT_EQ(IsUnmapped, mapState((s.then == a ? b : a)->form));
    }

    // One application left: the arrows go and the title box reaches the
    // form's right edge again.
    pb->command("unmap");
    ASSERT_TRUE(pumpUntil([&] { return !desk->applCache()->contains(b); }));
    EXPECT_FALSE(XtIsManaged(desk->upArrow));
    EXPECT_FALSE(XtIsManaged(desk->downArrow));
    EXPECT_TRUE(pumpUntil([&] { return rightEdge(desk->boxWidget) == formRight(); }));

    ASSERT_TRUE(choose(desk, "minimize"));
    ASSERT_TRUE(pumpUntil([&] { return !desk->maximized; }));
    EXPECT_TRUE(pumpUntil([&] { return mapState(desk->applCache()->workWidget()) == IsViewable; }));
    EXPECT_EQ(IsViewable, mapState(desk->applPark()->workWidget()));
    EXPECT_EQ((std::vector<bool>{true, true, false, true}), menuOf(desk));
}

TEST_F(Desks, CloseAsksAndOkAsksEveryEmbeddedApplicationToCloseItsWindow) {
    MainWindow* main = ds->mainWindow();
    const TwoInDesk two = twoInDesk();
    ASSERT_NE(nullptr, two.desk);
    ApplShell* a = two.a;
    ApplPeer* pa = two.pa;
    ApplPeer* pb = two.pb;
    ControlDesk* desk = two.desk;
    // One of the desk's applications stands in its own shell, parked.
    ApplPeer* pc = nullptr;
    ApplShell* c = embed("Cabling", main, &pc);
    ASSERT_NE(nullptr, c);
    WindowPosition where{700, 600, 0};
    ASSERT_EQ(0, c->detach(&where));
    ASSERT_TRUE(waitViewable(c->shell()));
    ASSERT_EQ((std::vector<std::string>{"Cabling"}), iconLabels(desk->applPark()));

    ASSERT_TRUE(choose(desk, "close"));
    ASSERT_NE(nullptr, desk->closeDialog) << "a desk with applications asks first";
    Widget dialog = desk->closeDialog;
    ASSERT_TRUE(waitViewable(dialog));
    ASSERT_TRUE(choose(desk, "close"));
    EXPECT_EQ(dialog, desk->closeDialog) << "a second close raises the same dialog";

    // Cancel keeps the desk and every application.
    click(XmMessageBoxGetChild(dialog, XmDIALOG_CANCEL_BUTTON));
    ASSERT_TRUE(pumpUntil([&] { return desk->closeDialog == nullptr; }));
    EXPECT_EQ(desk, deskOf(main));
    EXPECT_EQ((std::vector<std::string>{"Alarms", "Backbone"}), iconLabels(desk->applCache()));
    EXPECT_TRUE(shownIn(main, a));
    EXPECT_EQ((std::vector<std::string>{"Cabling"}), iconLabels(desk->applPark()));
    EXPECT_FALSE(pa->hasLine("delete-window"));
    EXPECT_FALSE(pb->hasLine("delete-window"));

    // OK: each embedded application is asked to close, the desk goes.
    ASSERT_TRUE(choose(desk, "close"));
    ASSERT_NE(nullptr, desk->closeDialog);
    ASSERT_TRUE(waitViewable(desk->closeDialog));
    click(XmMessageBoxGetChild(desk->closeDialog, XmDIALOG_OK_BUTTON));
    EXPECT_TRUE(waitLine(pa, "delete-window"));
    EXPECT_TRUE(waitLine(pb, "delete-window"));
    EXPECT_TRUE(pumpUntil([&] { return deskOf(main) == nullptr; }));
    EXPECT_FALSE(XtIsManaged(main->controlDeskPane)) << "the main window shows its view area alone";
    EXPECT_TRUE(pumpUntil([&] {
        return ds->findApplShell(pa->window()) == nullptr && ds->findApplShell(pb->window()) == nullptr;
    })) << "the applications closed their windows";
    // The parked one is not asked: it stays in its shell, belonging nowhere.
    EXPECT_FALSE(pc->hasLine("delete-window"));
    ASSERT_EQ(c, ds->findApplShell(pc->window()));
    EXPECT_EQ(IsViewable, mapState(c->shell()));
    EXPECT_EQ(XtWindow(c->container), parentOf(c->window()));
    EXPECT_FALSE(c->isEmbedded());
    EXPECT_EQ(nullptr, c->home());
    EXPECT_EQ(0, xErrors());
}

// Only the column's applications make "close" ask: with its applications
// all parked, the desk closes at once and they stay in their shells.
TEST_F(Desks, CloseWithOnlyParkedApplicationsClosesAtOnce) {
    MainWindow* main = ds->mainWindow();
    ApplPeer* pa = nullptr;
    ApplShell* a = nullptr;
    ControlDesk* desk = deskWith("Alarms", &a, &pa);
    ASSERT_NE(nullptr, desk);
    WindowPosition where{700, 600, 0};
    ASSERT_EQ(0, a->detach(&where));
    ASSERT_TRUE(waitViewable(a->shell()));
    ASSERT_TRUE(iconLabels(desk->applCache()).empty());
    ASSERT_EQ((std::vector<std::string>{"Alarms"}), iconLabels(desk->applPark()));
    EXPECT_EQ((std::vector<bool>{true, true, false, true}), menuOf(desk)) << "the emptied column keeps close usable";

    ASSERT_TRUE(choose(desk, "close"));
    EXPECT_TRUE(pumpUntil([&] { return deskOf(main) == nullptr; })) << "no dialog for parked applications";
    EXPECT_FALSE(XtIsManaged(main->controlDeskPane));
    pumpPending();
    EXPECT_FALSE(pa->hasLine("delete-window"));
    ASSERT_EQ(a, ds->findApplShell(pa->window()));
    EXPECT_EQ(IsViewable, mapState(a->shell()));
    EXPECT_EQ(nullptr, a->iconWidget) << "its park icon went with the desk";
    EXPECT_EQ(nullptr, a->home());
    EXPECT_EQ(0, xErrors());
}

TEST_F(Desks, RenamingADeskInItsOwnWindowTitlesThatWindow) {
    ApplShell* a = nullptr;
    ControlDesk* desk = deskWith("Alarms", &a);
    ASSERT_NE(nullptr, desk);
    MainWindow* own = tearOff(desk, 0);
    ASSERT_NE(nullptr, own);
    Widget ownTop = topOf(own->widget());
    ASSERT_TRUE(waitViewable(ownTop));
    EXPECT_EQ("", boxLabel(desk->boxWidget)) << "alone in its window the label is the window's title";

    struct Case {
        const char* typed;
        const char* title;
    } cases[] = {{"Racks", "Racks"}, {"", " "}, {"Floor 2", "Floor 2"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(choose(desk, "rename...")) << c.typed;
        Widget dialog = desk->renameDialog;
        ASSERT_NE(nullptr, dialog);
        ASSERT_TRUE(waitViewable(dialog));
        Widget field = XmSelectionBoxGetChild(dialog, XmDIALOG_TEXT);
        XmTextFieldSetString(field, const_cast<char*>(""));
        click(field);
        type(c.typed);
        ASSERT_TRUE(pumpUntil([&] {
            char* now = XmTextFieldGetString(field);
            bool same = std::string(now) == c.typed;
            XtFree(now);
            return same;
        }));
        click(XmSelectionBoxGetChild(dialog, XmDIALOG_OK_BUTTON));
        ASSERT_TRUE(pumpUntil([&] { return desk->renameDialog == nullptr; })) << c.typed;
        EXPECT_EQ(c.title, stringOf(ownTop, XmNtitle)) << "typed '" << c.typed << "'";
        EXPECT_STREQ(c.title, desk->label);
        EXPECT_EQ("", boxLabel(desk->boxWidget));
    }
}

// The title box dragged with the pointer: to the desktop the desk goes into
// a window of its own there with its applications, onto a main window it
// goes into that window's pane, onto its own window it stays.
TEST_F(Desks, TheTitleBoxDraggedToTheDesktopAndOntoAMainWindow) {
    MainWindow* main = ds->mainWindow();
    const TwoInDesk two = twoInDesk();
    ASSERT_NE(nullptr, two.desk);
    ApplShell* a = two.a;
    ApplShell* b = two.b;
    ApplPeer* pa = two.pa;
    ApplPeer* pb = two.pb;
    ControlDesk* desk = two.desk;
    ASSERT_TRUE(clearDropPoint()) << "the drop point is on the desktop";

    // Onto its own main window: nothing changes.
    int mx = 0, my = 0;
    insideMain(main, &mx, &my);
    dragBox(desk->boxWidget, mx, my, [] { return false; });
    EXPECT_EQ(main, desk->parent());
    EXPECT_TRUE(shownIn(main, b));
    EXPECT_EQ(2, dropAgain(desk, mx, my)) << "a desk dropped on its own desk";

    ASSERT_TRUE(dragBox(desk->boxWidget, 300, 200, [&] { return desk->parent() != main; }))
        << "the desk never left the main window";
    auto* own = static_cast<MainWindow*>(desk->parent());
    ASSERT_EQ(kindMainWindow, own->kind());
    EXPECT_EQ(nullptr, own->findViewArea());
    Widget ownTop = topOf(own->widget());
    ASSERT_TRUE(waitViewable(ownTop));
    Position sx = 0, sy = 0;
    XtTranslateCoords(ownTop, 0, 0, &sx, &sy);
    EXPECT_EQ(300, sx);
    EXPECT_EQ(200, sy);
    EXPECT_EQ(nullptr, main->findControlDesk());
    EXPECT_FALSE(XtIsManaged(main->controlDeskPane));
    EXPECT_EQ("", boxLabel(desk->boxWidget));
    // The applications went with it and now belong to its window.
    EXPECT_TRUE(pumpUntil([&] { return shownIn(own, b); })) << "the current application shows in the torn-off desk";
    EXPECT_EQ((std::vector<std::string>{"Alarms", "Backbone"}), iconLabels(desk->applCache()));
    for (ApplShell* appl : {a, b}) {
        EXPECT_EQ(own, appl->home()) << appl->title;
        EXPECT_EQ(own, ds->processMainWindow(appl->pid())) << appl->title;
        EXPECT_EQ(XtWindow(appl->container), parentOf(appl->window())) << appl->title;
    }
    screenshot("desk-torn-off");

    // Onto a main window: into its pane, the torn-off window goes.
    MainWindow* other = secondMainWindow();
    ASSERT_NE(nullptr, other);
    int ox = 0, oy = 0;
    insideMain(other, &ox, &oy);
    raiseTop(other->widget());
    ASSERT_TRUE(dragBox(desk->boxWidget, ox, oy, [&] { return desk->parent() == other; }))
        << "the other main window did not take the desk";
    EXPECT_EQ(desk, other->findControlDesk());
    EXPECT_TRUE(XtIsManaged(other->controlDeskPane));
    EXPECT_EQ("Control Desk", boxLabel(desk->boxWidget));
    EXPECT_TRUE(pumpUntil([&] { return !ZrInterface::isLive(own); })) << "the torn-off window goes when emptied";
    EXPECT_TRUE(pumpUntil([&] { return shownIn(other, b); }));
    for (ApplShell* appl : {a, b}) EXPECT_EQ(other, ds->processMainWindow(appl->pid())) << appl->title;
    EXPECT_FALSE(pa->hasLine("delete-window"));
    EXPECT_FALSE(pb->hasLine("delete-window"));
    EXPECT_EQ(0, xErrors());
}

// Torn off with flag 1, as a map's closing does for the desk of a window
// that goes: the new window is made, holds the desk and its applications,
// and stays hidden.
TEST_F(Desks, TornOffWithFlagOneTheNewWindowStaysHidden) {
    MainWindow* main = ds->mainWindow();
    ApplShell* a = nullptr;
    ControlDesk* desk = deskWith("Alarms", &a);
    ASSERT_NE(nullptr, desk);
    MainWindow* own = tearOff(desk, 1);
    ASSERT_NE(nullptr, own);
    ASSERT_NE(main, own);
    EXPECT_EQ(nullptr, own->findViewArea());
    EXPECT_NE(IsViewable, mapState(topOf(own->widget())));
    EXPECT_EQ(nullptr, main->findControlDesk());
    EXPECT_EQ(own, a->home());
    EXPECT_EQ(own, ds->processMainWindow(a->pid()));
    EXPECT_EQ(a, desk->currentApplication());
    EXPECT_EQ(XtWindow(a->container), parentOf(a->window()));
    // Already alone in its window: a second tear-off only raises it.
    WindowPosition again{300, 200, 1};
    EXPECT_EQ(2, desk->detach(&again));
    EXPECT_EQ(own, desk->parent());
}

// The window manager's close on a torn-off desk's window asks as the desk's
// own "close" does; OK closes the applications, and the window goes with
// its desk.
TEST_F(Desks, ClosingATornOffDesksWindowAsksFirst) {
    ApplPeer* pa = nullptr;
    ApplShell* a = nullptr;
    ControlDesk* desk = deskWith("Alarms", &a, &pa);
    ASSERT_NE(nullptr, desk);
    MainWindow* own = tearOff(desk, 0);
    ASSERT_NE(nullptr, own);
    Widget ownTop = topOf(own->widget());
    ASSERT_TRUE(waitViewable(ownTop));
    ZrInterface* ownShell = own->parent();

    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = XtWindow(ownTop);
    event.xclient.message_type = XInternAtom(display(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display(), XtWindow(ownTop), False, NoEventMask, &event);
    XFlush(display());
    ASSERT_TRUE(pumpUntil([&] { return desk->closeDialog != nullptr; })) << "the desk holds an application: it asks";
    ASSERT_TRUE(waitViewable(desk->closeDialog));
    EXPECT_TRUE(ZrInterface::isLive(ownShell));
    EXPECT_EQ(own, desk->parent());
    EXPECT_FALSE(pa->hasLine("delete-window"));

    click(XmMessageBoxGetChild(desk->closeDialog, XmDIALOG_OK_BUTTON));
    EXPECT_TRUE(waitLine(pa, "delete-window"));
    EXPECT_TRUE(pumpUntil([&] { return !ZrInterface::isLive(ownShell); })) << "the emptied window goes";
    EXPECT_TRUE(pumpUntil([&] { return ds->findApplShell(pa->window()) == nullptr; }));
    EXPECT_NE(nullptr, ds->mainWindow());
    EXPECT_EQ(0, xErrors());
}

// A column icon dragged to the desktop: the application stands in a shell
// of its own at the drop point and the park shows its icon.
TEST_F(Desks, AColumnIconDraggedToTheDesktopParksItsApplication) {
    MainWindow* main = ds->mainWindow();
    const TwoInDesk two = twoInDesk();
    ASSERT_NE(nullptr, two.desk);
    ApplShell* a = two.a;
    ApplShell* b = two.b;
    ApplPeer* pa = two.pa;
    ApplPeer* pb = two.pb;
    ControlDesk* desk = two.desk;
    ASSERT_TRUE(clearDropPoint());

    // The current one on its own desk: nothing changes.
    Widget current = iconOf(desk->applCache(), b);
    int wx = 0, wy = 0;
    centreOf(desk->workArea(), &wx, &wy);
    dragIcon(current, wx, wy, [] { return false; });
    EXPECT_TRUE(shownIn(main, b));
    EXPECT_EQ((std::vector<std::string>{"Alarms", "Backbone"}), iconLabels(desk->applCache()));
    EXPECT_EQ(b, desk->applCache()->droppedApplication());
    EXPECT_EQ(2, dropAgain(desk->applCache(), wx, wy)) << "the current application dropped on its own desk";

    // The current one to the desktop: the column shows the first again.
    ASSERT_TRUE(dragIcon(iconOf(desk->applCache(), b), 300, 200, [&] { return !b->isEmbedded(); }))
        << "the application never left the desk";
    Widget own = b->shell();
    ASSERT_TRUE(waitViewable(own));
    EXPECT_TRUE(pumpUntil([&] {
        Position x = 0, y = 0;
        XtTranslateCoords(own, 0, 0, &x, &y);
        return x == 300 && y == 200;
    })) << "its own shell at the drop point";
    EXPECT_EQ(b->shellForm, XtParent(b->form));
    EXPECT_EQ(XtWindow(b->container), parentOf(b->window()));
    EXPECT_EQ(IsViewable, mapState(b->form));
    EXPECT_EQ(" ", boxLabel(b->box)) << "the caption of an application in its own shell";
    EXPECT_EQ((std::vector<std::string>{"Alarms"}), iconLabels(desk->applCache()));
    EXPECT_EQ((std::vector<std::string>{"Backbone"}), iconLabels(desk->applPark()));
    Widget parked = iconOf(desk->applPark(), b);
    ASSERT_NE(nullptr, parked);
    Boolean drags = True;
    XtVaGetValues(parked, "treatDrag", &drags, nullptr);
    EXPECT_FALSE(drags) << "a parked icon does not drag";
    EXPECT_EQ(main, b->home());
    EXPECT_EQ(main, ds->processMainWindow(b->pid()));
    EXPECT_TRUE(pumpUntil([&] { return shownIn(main, a); })) << "the column shows its first application";
    EXPECT_EQ(1, pushButtonOf(iconOf(desk->applCache(), a)));
    // The whole desk on the screen, beside the application's shell.
    moveShell(topOf(main->widget()), 560, 0);
    raiseTop(main->widget());
    EXPECT_TRUE(treeMatchesGolden(golden("desk-with-park"), desk->widget()));
    screenshot("desk-park");

    // Its parked icon clicked while the shell is hidden away brings it back.
    XUnmapWindow(programDisplay, XtWindow(own));
    ASSERT_TRUE(pumpUntil([&] { return mapState(own) == IsUnmapped; }));
    click(parked);
    EXPECT_TRUE(pumpUntil([&] { return mapState(own) == IsViewable; }));

    // Its caption box dragged back onto the main window: out of the park,
    // into the column, in front, its own shell gone from the screen.
    int mx = 0, my = 0;
    insideMain(main, &mx, &my);
    ASSERT_TRUE(dragBox(b->box, mx, my, [&] { return shownIn(main, b); })) << "the application did not come back";
    EXPECT_EQ((std::vector<std::string>{"Alarms", "Backbone"}), iconLabels(desk->applCache()));
    EXPECT_TRUE(iconLabels(desk->applPark()).empty());
    EXPECT_NE(IsViewable, mapState(own));
    EXPECT_EQ("Backbone", boxLabel(b->box));
    EXPECT_EQ(main, ds->processMainWindow(b->pid()));
    EXPECT_FALSE(pa->hasLine("delete-window"));
    EXPECT_FALSE(pb->hasLine("delete-window"));
    EXPECT_EQ(0, xErrors());
}

// An application moved onto another main window, by its caption box or by
// its column icon: it is embedded in that window's desk, made on demand,
// and the process now belongs to that window.
TEST_F(Desks, AnApplicationDraggedOntoAnotherMainWindowIsEmbeddedThere) {
    enum class Handle { caption, columnIcon };
    // A new main window becomes the display shell's main one: the first
    // stays the one the applications start in.
    MainWindow* main = ds->mainWindow();
    for (Handle handle : {Handle::caption, Handle::columnIcon}) {
        SCOPED_TRACE(handle == Handle::caption ? "caption box" : "column icon");
        const std::string tag = handle == Handle::caption ? "caption" : "icon";
        ApplShell* stays = embed("Stays-" + tag, main);
        ApplShell* moves = embed("Moves-" + tag, main);
        ASSERT_NE(nullptr, stays);
        ASSERT_NE(nullptr, moves);
        ControlDesk* desk = deskOf(main);
        ASSERT_NE(nullptr, desk);
        std::vector<std::string> left = iconLabels(desk->applCache());
        left.erase(std::remove(left.begin(), left.end(), "Moves-" + tag), left.end());
        // A main window of its own for each case, without a desk, beside
        // the first one.
        MainWindow* other = secondMainWindow();
        ASSERT_NE(nullptr, other);
        ASSERT_EQ(nullptr, deskOf(other));
        moveShell(topOf(other->widget()), 600, 0);
        int ox = 0, oy = 0;
        insideMain(other, &ox, &oy);
        raiseTop(other->widget());
        auto moved = [&] { return deskOf(other) != nullptr && shownIn(other, moves); };
        Widget from = handle == Handle::caption ? moves->box : iconOf(desk->applCache(), moves);
        ASSERT_TRUE(handle == Handle::caption ? dragBox(from, ox, oy, moved) : dragIcon(from, ox, oy, moved))
            << "the application is not shown in the other window's desk: embedded " << moves->isEmbedded()
            << ", holder other " << (moves->holder == other) << ", holder main " << (moves->holder == main)
            << ", desk " << (deskOf(other) != nullptr) << ", in its column "
            << (deskOf(other) != nullptr && deskOf(other)->applCache()->contains(moves)) << ", current "
            << (deskOf(other) != nullptr && deskOf(other)->currentApplication() == moves) << ", form viewable "
            << (mapState(moves->form) == IsViewable);
        ControlDesk* made = deskOf(other);
        EXPECT_TRUE(XtIsManaged(other->controlDeskPane));
        EXPECT_EQ((std::vector<std::string>{"Moves-" + tag}), iconLabels(made->applCache()));
        EXPECT_TRUE(iconLabels(made->applPark()).empty());
        EXPECT_EQ(other, moves->home());
        EXPECT_EQ(other, ds->processMainWindow(moves->pid()));
        EXPECT_EQ("Moves-" + tag, boxLabel(moves->box));
        EXPECT_NE(IsViewable, mapState(moves->shell())) << "no shell of its own";
        EXPECT_EQ((std::vector<bool>{true, true, false, true}), menuOf(made));
        // The first desk lost only that one and shows another.
        EXPECT_EQ(left, iconLabels(desk->applCache()));
        EXPECT_TRUE(iconLabels(desk->applPark()).empty());
        ApplShell* front = desk->currentApplication();
        ASSERT_NE(nullptr, front);
        EXPECT_NE(moves, front);
        EXPECT_TRUE(pumpUntil([&] { return shownIn(main, front); }));
        EXPECT_EQ(main, ds->processMainWindow(stays->pid()));
    }
    EXPECT_EQ(0, xErrors());
}

TEST_F(Desks, ADeskWithTwoApplicationsLooksAsItShould) {
    const TwoInDesk two = twoInDesk();
    ASSERT_NE(nullptr, two.desk);
    pumpPending();
    EXPECT_TRUE(treeMatchesGolden(golden("desk-two-applications"), two.desk->widget()));
    screenshot("desk-two-applications");
}

}  // namespace
