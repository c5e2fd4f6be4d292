// The submap window and its object on the recording fakes: the widget tree,
// the popups, forwarding with its translations, the navigation-tree mirror,
// and the object's life from construction to destruction.
#include "SubmapFixture.h"

#include "LabelText.h"

#include <X11/IntrinsicP.h>
#include <Xm/Xm.h>

#include <string>

#include "model/SymbolClass.h"
#include "model/SymbolType.h"
#include "widgets/Qzmap.h"

using submapfix::SubmapFixture;

namespace {

int resourceInt(Widget w, const char* name) {
    int v = 0;
    XtVaGetValues(w, name, &v, nullptr);
    return v;
}

class SubmapWindow : public SubmapFixture {};

TEST_F(SubmapWindow, TreeOfANewWindow) {
    openWindow();
    EXPECT_TRUE(treeMatchesGolden(std::string(SUBMAPWIN_GOLDEN_DIR) + "/main_win_tree.txt", viewForm));
    screenshot();
    Main_win* mw = window->mainWin();
    // Width and height 0 take the application's map size.
    Dimension mapW = 0, mapH = 0;
    XtVaGetValues(mapWidget(), "mapWidth", &mapW, "mapHeight", &mapH, nullptr);
    EXPECT_EQ(600, mapW);
    EXPECT_EQ(500, mapH);
    auto sizes = qzfake::callsTo("CreateScrolledMapWidget");
    ASSERT_EQ(1u, sizes.size());
    EXPECT_EQ("600", sizes[0].args[3]);
    EXPECT_EQ("500", sizes[0].args[4]);
    void* storage = nullptr;
    XtVaGetValues(mapWidget(), "storageData", &storage, nullptr);
    EXPECT_EQ(mw, storage);
    Boolean fromMainWin = False;
    XtVaGetValues(mapWidget(), "fromMainWin", &fromMainWin, nullptr);
    EXPECT_TRUE(fromMainWin);
    EXPECT_NE(0u, Main_win::busyc);
    // The node knows its window; drawing waits for the submap to show it.
    EXPECT_EQ(mw, node->mainWin());
    ASSERT_FALSE(qzfake::callsTo("QzmapSuspendDrawing").empty());
    EXPECT_EQ("1", qzfake::callsTo("QzmapSuspendDrawing").back().args[1]);
    EXPECT_EQ(1u, count("buildAppObjMenu"));
    EXPECT_EQ(0, window->closing);
}

TEST_F(SubmapWindow, PopupTitlesAreCutTo255Characters) {
    setName(submap, std::string(300, 'n'));
    openWindow();
    Main_win* mw = window->mainWin();
    mw->popupSubmapMenu(nullptr, 100, 100);
    EXPECT_EQ("Submap: " + std::string(247, 'n'), labelText(mw->submapPopupTitle));
    XtUnmanageChild(mw->submapPopup);

    IconSymbol* s = addSymbol(std::string(300, 's'), 0x40000001);
    mw->popupSymbolMenu(s, 100, 100);
    EXPECT_EQ("Symbol: " + std::string(247, 's'), labelText(mw->symbolPopupTitle));
    EXPECT_EQ(s, mw->popupSymbol());
    XtUnmanageChild(mw->symbolPopup);

    // Removing another icon keeps the popup symbol; removing its own clears it.
    mw->removeSymbol(0x40000002);
    EXPECT_EQ(s, mw->popupSymbol());
    mw->removeSymbol(0x40000001);
    EXPECT_EQ(nullptr, mw->popupSymbol());
}

TEST_F(SubmapWindow, IconWithoutTypeWarnsAndIsDrawnAsASquare) {
    openWindow();
    IconSymbol* s = addSymbol(std::string(120, 'x'), 0x40000001);
    qzfake::returns<int>("QzmapAddIcon", 0x40000001);
    int handle = window->addIcon(nullptr, "x", 2, 0, 4, 5, 6, s);
    EXPECT_EQ(0x40000001, handle);
    auto warnings = qzfake::callsTo("showWarningDialog");
    ASSERT_EQ(1u, warnings.size());
    EXPECT_NE(std::string::npos, warnings[0].args[0].find("Symbol 'undetermined' has unknown symbol type"));
    auto adds = qzfake::callsTo("QzmapAddIcon");
    ASSERT_EQ(1u, adds.size());
    // shape 0, no type, plane 4 gives the shadow.
    EXPECT_EQ("0", adds[0].args[1]);
    EXPECT_EQ("0", adds[0].args[2]);
    EXPECT_EQ("1", adds[0].args[5]);
}

TEST_F(SubmapWindow, UnregisteredTypeNames) {
    openWindow();
    clearLog();
    EXPECT_EQ(static_cast<int>(0x80000001u), window->addIconByTypeName("No:Such", "a", 1, 0, 0, 1, 1, nullptr));
    EXPECT_EQ(0u, count("QzmapAddIcon"));
    // A connection falls back to the default connection type.
    window->addConnectionByTypeName("No:Such", "c", 1, 0, 0, 0x40000001, 0x40000002, nullptr);
    EXPECT_EQ(1u, count("defaultConnSymbolType"));
    EXPECT_EQ(1u, count("QzmapAddConnection"));
}

TEST_F(SubmapWindow, GeometryKeepsWhatTheCreatorGave) {
    openWindow();
    clearLog();
    window->mainWin()->setGeometry(1, 2, -5, 40);
    EXPECT_EQ(-5, window->mainWin()->width);
    auto calls = qzfake::callsTo("QzmapSetMapSize");
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ("600", calls[0].args[1]);
    EXPECT_EQ("40", calls[0].args[2]);
}

TEST_F(SubmapWindow, StatusReachesTheTreeNodeOnlyUnderThisSubmap) {
    openWindow();
    IconSymbol* withChild = addSymbol("router", 0x40000001);
    Submap* child = addSubmap("router");
    ViewNode* childNode = addNode(child, node);
    withChild->mapObject_->childSubmap_ = child;
    IconSymbol* plain = addSymbol("pc", 0x40000002);
    clearLog();
    window->setStatus(0x40000001, 4);
    window->setStatus(0x40000002, 4);
    auto calls = qzfake::callsTo("ViewNode::setStatus");
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(childNode, calls[0].self);
    EXPECT_EQ("4", calls[0].args[0]);
    EXPECT_EQ(2u, count("QzmapSetStatus"));
    (void)plain;
}

TEST_F(SubmapWindow, ResizeWhileClosingDoesNotReachTheSubmap) {
    openWindow();
    qzfake::onCall<int>("Submap::scaledRadius", [](const void*) { return 17; });
    EXPECT_EQ(17, window->resized(0, 0, 300, 200));
    EXPECT_EQ(1u, count("Submap::setWindowGeometry"));
    // The resize callback writes the radius back into its record.
    QzmapResizeCallbackStruct cb;
    cb.width = 320;
    cb.height = 240;
    XtCallCallbacks(mapWidget(), "resizeCallback", &cb);
    EXPECT_EQ(17, cb.radius);
    clearLog();
    window->closing = 1;
    EXPECT_EQ(0, window->resized(0, 0, 300, 200));
    EXPECT_EQ(0u, count("Submap::setWindowGeometry"));
    window->closing = 0;
}

TEST_F(SubmapWindow, MapRadiusRedrawsOnlyWhenTheWidgetDoesNot) {
    openWindow();
    Widget w = mapWidget();
    auto redrawsAfter = [&](int radius) {
        standin::resetExposures(w);
        window->setMapRadius(radius);
        XSync(display(), False);
        pumpPending();
        return standin::exposures(w);
    };
    EXPECT_EQ(1, redrawsAfter(20));   // none remembered
    EXPECT_EQ(1, redrawsAfter(20));   // the same again
    EXPECT_EQ(0, redrawsAfter(25));   // a change: the widget redraws itself
    EXPECT_EQ(25, resourceInt(w, "mapRadius"));
    // From inside the submap's resize, nothing changes.
    window->resizing = 1;
    EXPECT_EQ(0, redrawsAfter(30));
    EXPECT_EQ(25, resourceInt(w, "mapRadius"));
    window->resizing = 0;
}

TEST_F(SubmapWindow, CloseTwiceAndDestroyAfterClose) {
    openWindow();
    clearLog();
    window->close();
    window->close();
    EXPECT_EQ(1u, count("Submap::closeWindow"));
    // The applications hear once that the submap is no longer displayed.
    EXPECT_EQ(1u, count("Submap::notifySubmapClosed"));
    delete window;
    window = nullptr;
    submap->window_ = nullptr;
    // Closed first: the display shell is not told.
    EXPECT_EQ(0u, count("DisplayShell::submapWindowCommand"));
    EXPECT_EQ(1u, count("ForgetDeleteWindow"));
}

// While the whole map goes (closed, or its open snapshot replaced) its
// windows close without telling the applications one submap at a time.
TEST_F(SubmapWindow, ClosingWhileTheWholeMapGoesTellsNoApplication) {
    struct Case {
        const char* what;
        bool closingMap, openingSnapshot;
    } cases[] = {{"map closing", true, false}, {"snapshot replaced", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openWindow();
        shell->setClosingMap(c.closingMap);
        shell->setOpeningSnapshot(c.openingSnapshot);
        clearLog();
        window->close();
        EXPECT_EQ(1u, count("Submap::closeWindow"));
        EXPECT_EQ(0u, count("Submap::notifySubmapClosed"));
        shell->setClosingMap(false);
        shell->setOpeningSnapshot(false);
        delete window;
        window = nullptr;
        submap->window_ = nullptr;
    }
}

TEST_F(SubmapWindow, DestroyingAnOpenWindowTellsTheDisplayShell) {
    openWindow();
    Main_win* mw = window->mainWin();
    shell->setCommandMainWin(mw);
    clearLog();
    delete window;
    window = nullptr;
    submap->window_ = nullptr;
    auto calls = qzfake::callsTo("DisplayShell::submapWindowCommand");
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(qzfake::text(static_cast<Submap*>(submap)), calls[0].args[0]);
    EXPECT_EQ("87", calls[0].args[1]);  // 'W'
    // The submap is no longer reached once destruction has begun.
    EXPECT_EQ(0u, count("Submap::closeWindow"));
    EXPECT_EQ(0u, count("Submap::notifySubmapClosed"));
    EXPECT_EQ(nullptr, shell->commandMainWin());
    // The widgets went with the window, the corner included.
    WidgetList kids = nullptr;
    Cardinal n = 0;
    XtVaGetValues(viewForm, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
    pumpPending();
    int live = 0;
    for (Cardinal i = 0; i < n; ++i)
        if (!kids[i]->core.being_destroyed) ++live;
    EXPECT_EQ(0, live);
}

// The display shell's 'W' may hand the node's window to a dialog that raises
// it: the node must not point at the window being destroyed.
TEST_F(SubmapWindow, TheNodeForgetsItsDestroyedWindowBeforeTheDisplayShellIsTold) {
    openWindow();
    ASSERT_EQ(window->mainWin(), node->mainWin());
    clearLog();
    bool told = false;
    Main_win* seenByShell = window->mainWin();
    qzfake::onCall<void, Submap*, char>("DisplayShell::submapWindowCommand", [&](const void*, Submap* s, char) {
        told = true;
        seenByShell = s->viewNode()->mainWin();
    });
    delete window;
    window = nullptr;
    submap->window_ = nullptr;
    ASSERT_TRUE(told);
    EXPECT_EQ(nullptr, seenByShell);
    EXPECT_EQ(nullptr, node->mainWin());
}

TEST_F(SubmapWindow, ANodeTakenOverByAnotherWindowKeepsIt) {
    openWindow();
    Main_win* next = window->mainWin() + 1;  // only compared, never followed
    node->setMainWin(next);
    delete window;
    window = nullptr;
    submap->window_ = nullptr;
    EXPECT_EQ(next, node->mainWin());
}

TEST_F(SubmapWindow, ShowAndHide) {
    openWindow();
    clearLog();
    window->show(&view);
    EXPECT_EQ(1u, count("ViewNode::moveToView"));
    EXPECT_EQ(1, view.raises);
    window->hide();
    ASSERT_EQ(1u, view.visibility.size());
    EXPECT_FALSE(view.visibility[0]);
}

}  // namespace
