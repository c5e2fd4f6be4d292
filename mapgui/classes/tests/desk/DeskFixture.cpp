/*
 * Builds a real display shell with its first main window for each test and takes down the fake
 * applications made on it. SetUp scripts the fakes before the shell is built, because its
 * construction may already call them. The helpers then read menus, labels and positions from the
 * live widgets, and calls from the fakes' log. Applications from makeAppl are kept in appls,
 * through which TearDown unregisters and deletes them.
 */
#include "DeskFixture.h"

#include <X11/IntrinsicP.h>
#include <Xm/Xm.h>
#include <unistd.h>


#include "classes/ApplShell.h"
#include "classes/ControlDesk.h"
#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"
#include "classes/Shell.h"
#include "classes/ViewArea.h"
#include "model/Globals.h"

void DeskTest::SetUp() {
    WindowsTest::SetUp();
    clearLog();
    openProgram("nopalette");
    // Starts as a failure, so a build that never writes the status does not pass for a success.
    int error = -1;
    ds = buildShell(&error);
    ASSERT_EQ(0, error);
    main = ds->mainWindow();
    ASSERT_NE(nullptr, main);
    ASSERT_TRUE(viewable(topOf(main->widget())));
}

void DeskTest::TearDown() {
    for (ApplShell* a : appls) {
        // Unregistered before the delete, so the registry keeps no pointer to a freed application.
        // ds is still null when SetUp stopped early.
        if (ds != nullptr) ds->removeApplEntry(a);
        delete a;
    }
    appls.clear();
    ds = nullptr;
    main = nullptr;
    WindowsTest::TearDown();
}

void DeskTest::clearLog() {
    qzfake::clear();
    scriptWindows();
    qzfake::onCall<int>("ApplShell::kind", [](const void*) { return static_cast<int>(kindApplShell); });
}

ControlDesk* DeskTest::deskOf(MainWindow* window) {
    if (window->findControlDesk() == nullptr) {
        EXPECT_EQ(0, ds->createControlDesk(window, nullptr));
    }
    return window->findControlDesk();
}

ApplShell* DeskTest::makeAppl(MainWindow* home, bool embedded) {
    // Static, so the numbers go on from test to test and no two applications share one. The
    // process number starts again at 4000 for each test, as appls is then empty.
    static Window next = 0x500001;
    auto* a = new ApplShell(nullptr, 0, 0);
    a->home_ = home;
    a->holder = embedded ? home : nullptr;
    a->embedded = embedded;
    a->window_ = next++;
    a->pid_ = 4000 + static_cast<int>(appls.size());
    ds->addApplEntry(a, a->window_);
    appls.push_back(a);
    return a;
}

MainWindow* DeskTest::otherMainWindow() {
    Shell* shell = nullptr;
    ViewArea* area = nullptr;
    EXPECT_EQ(0, ds->createMainWindow(nullptr, &shell, &area, nullptr));
    if (area == nullptr) return nullptr;
    auto* window = static_cast<MainWindow*>(area->parent());
    EXPECT_TRUE(viewable(topOf(window->widget())));
    return window;
}

Widget DeskTest::menuItem(Widget box, const char* name) {
    Widget menu = nullptr;
    XtVaGetValues(box, "boxMenu", &menu, nullptr);
    if (menu == nullptr) return nullptr;
    auto* composite = reinterpret_cast<CompositeWidget>(menu);
    for (Cardinal i = 0; i < composite->composite.num_children; ++i)
        if (std::string(XtName(composite->composite.children[i])) == name) return composite->composite.children[i];
    return nullptr;
}

bool DeskTest::sensitive(Widget w) {
    // Reads the widget's own flag; an insensitive parent does not show here.
    Boolean s = False;
    XtVaGetValues(w, XmNsensitive, &s, nullptr);
    return s != False;
}

Widget DeskTest::topOf(Widget w) {
    while (w != nullptr && !XtIsShell(w)) w = XtParent(w);
    return w;
}

std::string DeskTest::boxLabel(Widget box) {
    XmString* lines = nullptr;
    int n = 0;
    XtVaGetValues(box, "label", &lines, "labelNum", &n, nullptr);
    std::string out;
    for (int i = 0; i < n && lines != nullptr; ++i) {
        char* text = nullptr;
        // The converted text belongs to the caller and is freed below. Lines that do not convert
        // are skipped.
        if (XmStringGetLtoR(lines[i], XmFONTLIST_DEFAULT_TAG, &text) && text != nullptr) {
            if (!out.empty()) out += "\n";
            out += text;
            XtFree(text);
        }
    }
    return out;
}

bool DeskTest::viewable(Widget w) {
    if (w == nullptr) return false;
    if (!XtIsRealized(w)) XtRealizeWidget(w);
    return waitViewable(w);
}

int DeskTest::countWith(const std::string& name, const void* argument) const {
    int n = 0;
    for (const qzfake::Call& c : qzfake::callsTo(name))
        if (!c.args.empty() && c.args[0] == qzfake::text(argument)) ++n;
    return n;
}

bool DeskTest::dragBoxTo(Widget box, int x, int y, const std::function<bool()>& done) {
    if (!viewable(box)) return false;
    // No window manager stacks the shells: the dragged one comes up.
    XRaiseWindow(programDisplay(), XtWindow(topOf(box)));
    // The raise has to reach the server, and its events be handled, before the grab point is
    // worked out.
    XSync(programDisplay(), False);
    pumpPending();
    Position fx = 0, fy = 0;
    XtTranslateCoords(box, 2, 2, &fx, &fy);
    return GuiTest::dragBoxTo(box, fx, fy, x, y, done);
}

bool DeskTest::isDesktop(int x, int y) {
    Display* d = programDisplay();
    Window root = DefaultRootWindow(d);
    Window child = 0;
    int cx = 0, cy = 0;
    XTranslateCoordinates(d, root, root, x, y, &cx, &cy, &child);
    // The server names the root's child that contains the point; None means that only the root
    // window is there.
    return child == None;
}
