// The submap window inside the framework's real windows: the display shell,
// the main window, its view area and the view nodes are the real ones, over
// the real model, on the fixture map root -> A -> A1, A2; B. What the window
// asks of the framework shows as the framework's own state: the node that
// holds the window, the area's current node, the shell's title, the message
// labels. The menus, dialogs and application server stay recording fakes.
#include "WindowStage.h"

#include "LabelText.h"

#include <Xm/Xm.h>

#include <string>

#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"
#include "classes/ViewArea.h"
#include "classes/ViewBoxes.h"
#include "classes/ViewNode.h"
#include "mapwidget/MapWidgetP.h"
#include "model/MapSymbol.h"
#include "model/ModelTypes.h"
#include "model/Submap.h"
#include "widgets/MainWin.h"
#include "widgets/SubmapCallbacks.h"
#include "widgets/SubmapWin.h"

using windowstage::WindowStage;

namespace {

bool descendsFrom(Widget w, Widget ancestor) {
    for (; w != nullptr; w = XtParent(w))
        if (w == ancestor) return true;
    return false;
}

// A node's picture (its tree box, a strip icon) holds a map drawing with
// the one icon it was given first.
int pictureStatus(Widget map) {
    IconC* icon = map != nullptr ? mwIconFor(mapOf(map), 0x40000001) : nullptr;
    return icon != nullptr ? icon->status : -1;
}

// Every picture of the node: its tree box first, then its strip icons.
std::vector<int> pictureStatuses(ViewNode* n) {
    std::vector<int> out{pictureStatus(n->mapWidget)};
    if (n->symbolWidgets() == nullptr) return out;
    ObjectLstIter it(n->symbolWidgets());
    while (auto* record = static_cast<SymbolWidget*>(it++)) out.push_back(pictureStatus(XtNameToWidget(record->widget, "MapWidget")));
    return out;
}

class OnFramework : public WindowStage {
protected:
    Main_win* winOf(Submap* s) const {
        ViewNode* n = nodeOf(s);
        return n != nullptr ? n->mainWin() : nullptr;
    }
    std::string mainTitle() const { return titleOf(topOf(mainArea()->widget())); }
    // The area shows the node's submap, as the operator sees it.
    ::testing::AssertionResult showing(Submap* s) {
        ViewNode* n = nodeOf(s);
        if (n == nullptr) return ::testing::AssertionFailure() << s->name() << " has no node";
        if (mainArea()->currentNode() != n || n->displayState() != 1)
            return ::testing::AssertionFailure() << s->name() << " is not what the main area shows";
        if (mainTitle() != s->name()) return ::testing::AssertionFailure() << "the title is " << mainTitle();
        return ::testing::AssertionSuccess();
    }
};

// The window made for a node hangs in the node's container, the node knows
// it, the display shell shows the node in the main area, and the window's
// messages reach the main window's two labels.
TEST_F(OnFramework, TheWindowLivesInItsNodeAndItsMessagesReachTheMainWindow) {
    ASSERT_NO_FATAL_FAILURE(openHome());
    ViewNode* home = nodeOf(m.root);
    Main_win* win = home->mainWin();
    ASSERT_NE(nullptr, win);
    EXPECT_EQ(home, win->viewNode());
    ASSERT_NE(nullptr, home->container());
    EXPECT_TRUE(descendsFrom(win->mapWidget(), home->container()));
    EXPECT_TRUE(descendsFrom(home->container(), mainArea()->widget()));
    EXPECT_TRUE(showing(m.root));
    EXPECT_EQ(1, win->displayState());

    MainWindow* main = ds->mainWindow();
    ASSERT_NE(nullptr, main);
    win->setLeftMessage("left words");
    win->setRightMessage("right words");
    EXPECT_EQ("left words", labelText(main->messageLabel1()));
    EXPECT_EQ("right words", labelText(main->messageLabel2()));
}

// Double clicks on symbols open their child submaps in the same area, each
// node hung under the node of the window clicked in; one whose node exists
// but is not shown (A1 after the walk) is hung under it again.
TEST_F(OnFramework, DoubleClicksShowTheChildInTheSameAreaUnderTheClickedNode) {
    ASSERT_NO_FATAL_FAILURE(walkThroughA());
    ASSERT_TRUE(showing(m.subA));
    ViewNode* a1 = nodeOf(m.subA1);
    ASSERT_NE(nullptr, a1);
    EXPECT_EQ(0, a1->displayState());
    ASSERT_TRUE(openBySymbol(m.symA1));
    EXPECT_TRUE(showing(m.subA1));
    EXPECT_EQ(nodeOf(m.subA), a1->parent());
    EXPECT_EQ(mainArea(), a1->view());
    EXPECT_EQ(nullptr, ds->findOtherViewArea(mainArea())) << "no second main window";
}

// The submap menu's root, parent and home entries move the window's own
// area; the root has no parent: the error box, the area unchanged.
TEST_F(OnFramework, RootParentAndHomeEntriesMoveTheWindowsArea) {
    ASSERT_NO_FATAL_FAILURE(openHome());
    ASSERT_TRUE(openBySymbol(m.symA));
    ASSERT_TRUE(openBySymbol(m.symA1));
    ASSERT_TRUE(showing(m.subA1));

    struct Case {
        const char* entry;
        XtCallbackProc callback;
        Submap* from;
        Submap* to;
        int errors;   // error boxes shown
    } cases[] = {
        {"parent", ShowParent_CB, m.subA1, m.subA, 0},
        {"root", ShowRoot_CB, m.subA, m.root, 0},
        {"parent of the root", ShowParent_CB, m.root, m.root, 1},
        {"home", ShowHome_CB, m.root, m.root, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        Main_win* win = winOf(c.from);
        ASSERT_NE(nullptr, win);
        qzfake::clear();
        c.callback(nullptr, win, nullptr);
        ASSERT_TRUE(waitShown(c.to));
        EXPECT_TRUE(showing(c.to));
        EXPECT_EQ(c.errors, count("showErrorDialog"));
    }
    // Home from two levels down comes back in the same area.
    ASSERT_TRUE(openBySymbol(m.symA));
    ASSERT_TRUE(openBySymbol(m.symA1));
    ShowHome_CB(nullptr, winOf(m.subA1), nullptr);
    ASSERT_TRUE(waitShown(m.root));
    EXPECT_TRUE(showing(m.root));
    EXPECT_EQ(nullptr, ds->findOtherViewArea(mainArea()));
}

// A window whose node is hidden in its area comes back into it when shown
// there: the area switches to the node.
TEST_F(OnFramework, AHiddenWindowShownInItsAreaComesBack) {
    ASSERT_NO_FATAL_FAILURE(walkThroughA());
    ViewNode* a1 = nodeOf(m.subA1);
    ASSERT_NE(nullptr, a1);
    ASSERT_EQ(0, a1->displayState());
    ASSERT_NE(nullptr, m.subA1->window()) << "a hidden node keeps its window";
    m.subA1->window()->show(mainArea());
    ASSERT_TRUE(waitShown(m.subA1));
    EXPECT_TRUE(showing(m.subA1));
    EXPECT_EQ(0, nodeOf(m.subA)->displayState());
}

// A status the window draws for a symbol whose object has a child submap
// with a node reaches every picture of that node, and no other node's.
TEST_F(OnFramework, ASymbolsStatusReachesThePicturesOfItsChildsNodeOnly) {
    ASSERT_NO_FATAL_FAILURE(walkThroughA());
    ViewNode* a1 = nodeOf(m.subA1);
    ViewNode* a2 = nodeOf(m.subA2);
    ASSERT_TRUE(a1 != nullptr && a2 != nullptr);
    ASSERT_GE(pictureStatuses(a1).size(), 2u) << "a tree box and a strip icon";
    const std::vector<int> a2Before = pictureStatuses(a2);
    SubmapWin* win = m.subA->window();
    ASSERT_NE(nullptr, win);
    win->setStatus(m.symA1->windowHandle(), statusCritical);
    pumpPending();
    for (int status : pictureStatuses(a1)) EXPECT_EQ(statusCritical, status);
    EXPECT_EQ(a2Before, pictureStatuses(a2));
}

// The window manager's close of the program's last window asks whether to
// end the program (a dialog, a fake here, answering Cancel) and keeps the
// area as it was; a window's own close of a submap the main area shows
// destroys the window and its drawing, and the node forgets it.
TEST_F(OnFramework, ClosingFromTheWindowManagerAsksAndTheWindowsOwnCloseDestroysIt) {
    ASSERT_NO_FATAL_FAILURE(openHome());
    ASSERT_TRUE(openBySymbol(m.symA));
    qzfake::clear();
    Close_CB(nullptr, nullptr, nullptr);
    std::vector<qzfake::Call> asked = qzfake::callsTo("showWarningDialog");
    ASSERT_EQ(1u, asked.size());
    EXPECT_NE(std::string::npos, asked[0].args[0].find("About to exit")) << asked[0].args[0];
    EXPECT_TRUE(showing(m.subA));

    Main_win* win = winOf(m.subA);
    ASSERT_NE(nullptr, win);
    Widget container = nodeOf(m.subA)->container();
    Close_CB(nullptr, win, nullptr);
    pumpPending();
    EXPECT_EQ(nullptr, m.subA->window());
    EXPECT_EQ(nullptr, nodeOf(m.subA)->mainWin()) << "the node forgot the window";
    // The drawing went with the window.
    WidgetList kids = nullptr;
    Cardinal n = 0;
    XtVaGetValues(container, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
    int live = 0;
    for (Cardinal i = 0; i < n; ++i)
        if (!kids[i]->core.being_destroyed) ++live;
    EXPECT_EQ(0, live);
}

// Where opening from a view area gives the child a main window of its own.
class OnFrameworkNotReplacing : public OnFramework {
protected:
    const char* appDefaults() const override { return "noreplace"; }

    // The highest of the program's mapped top-level shells in the stacking order.
    Widget topmostShell() const {
        std::vector<Widget> shells = mappedShells();
        Window root = 0, parent = 0;
        Window* kids = nullptr;
        unsigned int n = 0;
        Widget top = nullptr;
        if (XQueryTree(programDisplay, DefaultRootWindow(programDisplay), &root, &parent, &kids, &n) == 0) return top;
        for (unsigned int i = 0; i < n; ++i)   // bottom first
            for (Widget s : shells)
                if (XtWindow(s) == kids[i]) top = s;
        if (kids != nullptr) XFree(kids);
        return top;
    }
};

// A window whose node is shown stays where it is when asked to show in
// another view: its own view's shell comes to the top instead.
TEST_F(OnFrameworkNotReplacing, AShownWindowAskedIntoAnotherViewRaisesItsOwn) {
    ASSERT_NO_FATAL_FAILURE(openHome());
    ASSERT_TRUE(openBySymbol(m.symA));
    auto* other = dynamic_cast<ViewArea*>(nodeOf(m.subA)->view());
    ASSERT_NE(nullptr, other);
    ASSERT_NE(mainArea(), other);
    ASSERT_TRUE(waitViewable(other->widget()));
    pumpPending();
    ASSERT_EQ(topOf(other->widget()), topmostShell()) << "the new main window opened on top";

    m.root->window()->show(other);
    EXPECT_TRUE(pumpUntil([&] { return topmostShell() == topOf(mainArea()->widget()); }))
        << titleOf(topmostShell()) << " is on top";
    EXPECT_TRUE(showing(m.root));
    EXPECT_EQ(nodeOf(m.subA), other->currentNode());
}

}  // namespace
