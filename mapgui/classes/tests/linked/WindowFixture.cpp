/*
 * Builds the surroundings in which the window tests run and tears them down again.
 * WindowTest::SetUp fills the program's globals in order, from the resources through Xbase to the
 * display shell, and clearCalls then scripts the fakes that delete windows and look up panes.
 * StandInMain and Partner place a form in their parent's work widget and register as its child, so
 * they can be passed wherever a framework window is expected. Shells made by makeShell or by
 * Partner::detach go into one registry, which TearDown empties after the tests' other windows and
 * before the display shell they point to.
 */
#include "WindowFixture.h"

#include <Xm/Form.h>

#include "model/Globals.h"
#include "model/Xbase.h"
#include "widgets/WidgetShield.h"

namespace fwtest {

namespace {

// Every shell the tests and the stand-ins made, so that teardown finds them.
std::vector<Shell*>& shellRegistry() {
    // Lives outside the fixture because Partner::detach, which is no member of it, adds shells
    // too. It outlasts a single test, so TearDown must clear it.
    static std::vector<Shell*> shells;
    return shells;
}

char programPath[] = "/usr/QZ/bin/qzw_binary";
// Ends in a null pointer as an argv does; the count passed along with it is 1. The path is a char
// array since argv elements are not const.
char* programArgv[] = {programPath, nullptr};

}  // namespace

void PrintTo(const Percent& p, std::ostream* os) { *os << "{" << p.width << ", " << p.height << "}"; }

Percent currentPercent(ZrInterface* w) {
    WindowGeometry g{};
    w->getGeometry(&g);
    return {g.widthPercent, g.heightPercent};
}

// The window must have its geometry and anchors before this call, as the attachments are read from
// it once, when the form is made. The form becomes both the window's widget and its work widget.
Widget placedForm(LayoutConstraints* window, Widget parent, const char* name) {
    EdgeAttachment a[4];
    window->getAttachments(a);
    Widget form = XtVaCreateManagedWidget(
        name, xmFormWidgetClass, parent, XmNtopAttachment, a[edgeTop].attachment, XmNtopPosition,
        a[edgeTop].position, XmNbottomAttachment, a[edgeBottom].attachment, XmNbottomPosition,
        a[edgeBottom].position, XmNleftAttachment, a[edgeLeft].attachment, XmNleftPosition, a[edgeLeft].position,
        XmNrightAttachment, a[edgeRight].attachment, XmNrightPosition, a[edgeRight].position, nullptr);
    window->setWidget(form);
    window->setWorkWidget(form);
    return form;
}

// Both pointers are cleared because they name the same form; code that runs later in the
// destructors then finds no widget instead of a destroyed one. A window without a widget is
// accepted.
void destroyOwnWidget(ZrInterface* window) {
    if (Widget w = window->widget()) XtDestroyWidget(w);
    window->setWidget(nullptr);
    window->setWorkWidget(nullptr);
}

void PrintTo(const Rect& r, std::ostream* os) { *os << r.width << "x" << r.height << "+" << r.x << "+" << r.y; }

Rect outerRect(Widget w) {
    Position x = 0, y = 0;
    Dimension width = 0, height = 0, border = 0;
    XtVaGetValues(w, XmNx, &x, XmNy, &y, XmNwidth, &width, XmNheight, &height, XmNborderWidth, &border, nullptr);
    // X counts the border outside width and height, so it is added on both sides: a width of 100
    // with a border of 1 gives 102. The position already refers to the border's outer corner.
    return {x, y, width + 2 * border, height + 2 * border};
}

StandInMain::StandInMain(ZrInterface* parent, int horizontal, int vertical, WindowGeometry geometry)
    : MainWindow(nullptr, MainWindowOptions{}, 0, nullptr, horizontal, vertical, geometry, Background{}, ColourCode{},
                 nullptr) {
    kind_ = kindMainWindow;
    horizontalAnchor = horizontal;
    verticalAnchor = vertical;
    defaultGeometry = geometry;
    this->geometry = geometry;
    parent_ = parent;
    // Without a parent there is no form, and the destructor accordingly destroys none.
    if (!parent) return;
    Widget form = placedForm(this, parent->workWidget(), "mainWindow");
    setGeometry(&geometry, form);
    parent->addChild(this);
}

StandInMain::~StandInMain() {
    destroying = true;
    if (parent_) destroyOwnWidget(this);
}

int StandInMain::removeChild(ZrInterface* child) {
    // Goes straight to Relative, past MainWindow's own version, and reports success whatever
    // Relative returns.
    Relative::removeChild(child);
    return fwDone;
}

int StandInMain::acceptDrop(WindowPosition*, Window, ZrInterface* source) {
    // Only the source is recorded; the position and the window are ignored, and the result is the
    // same for every drop.
    drops.push_back(source);
    return 7;
}

Partner::Partner(ZrInterface* parent, int k, int horizontal, int vertical, WindowGeometry geometry)
    : Reparent(parent, horizontal, vertical, geometry, Background{}, ColourCode{}) {
    kind_ = k;
    if (!parent) return;
    placedForm(this, parent->workWidget(), k == kindToolPalette ? "toolPalette" : "navTreeMgr");
    parent->addChild(this);
}

Partner::~Partner() {
    destroying = true;
    destroyOwnWidget(this);
}

int Partner::detach(WindowPosition* where) {
    detaches.push_back(*where);
    int status = 0;
    ownShell = new Shell(_displayShellPtr, ShellGeometry{where->x, where->y, 0, 200, 150}, "own", nullptr, 0, false,
                         false, false, false, nullptr, &status);
    // Registered before the move, so that TearDown finds the shell even though no test made it
    // itself.
    shellRegistry().push_back(ownShell);
    reparent(ownShell, WindowGeometry{100, 100, 100});
    return status;
}

int Partner::attach(ZrInterface* target, WindowGeometry g) {
    reparent(target, g);
    return fwDone;
}

void WindowTest::SetUp() {
    GuiTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be tested
    // here before display() and topLevel() are used.
    if (HasFatalFailure()) return;
    wsEnableByApp = 1;
    qzfake::clear();
    XtGetApplicationResources(topLevel(), &resources, euiResources, eui_resource_num, nullptr, 0);
    _currentDisplay = disp = display();
    xbase = new Xbase(app(), 1, programArgv);
    xbase->argc = 1;
    xbase->argv = programArgv;
    xbase->screen = DefaultScreenOfDisplay(display());
    xbase->appContext = app();
    int error = 0;
    _displayShellPtr = new DisplayShell(&error);
    // The display shell points at the fixture's own member, so it must not outlive the fixture;
    // TearDown deletes it.
    _displayShellPtr->resources = &resources;
    _displayShellPtr->setWorkWidget(topLevel());
    // Comes last so that the calls logged while the display shell was built are not counted in a
    // test, and so that the scripted behaviour is in place when it starts.
    clearCalls();
}

void WindowTest::clearCalls() {
    qzfake::clear();
    // As the display shell does: the kinds it may delete, and no other.
    qzfake::onCall<int, ZrInterface*>("DisplayShell::deleteFrameworkWindow", [](const void*, ZrInterface* w) {
        int k = w->kind();
        // Any other kind, such as the navigation tree manager, is refused with fwInvalid and stays
        // alive.
        if (k != kindShell && k != kindToolPalette && k != kindMainWindow && k != kindViewArea &&
            k != kindControlDesk)
            return static_cast<int>(fwInvalid);
        delete w;
        return static_cast<int>(fwDone);
    });
    qzfake::onCall<Widget, int>("MainWindow::paneForKind", [](const void* self, int k) -> Widget {
        // The untyped pointer is first cast back to MainWindow, since dynamic_cast needs a class
        // type to start from. A main window that is no StandInMain has no panes, and neither has a
        // kind outside 0 to 7: a tool palette (2) gets panes[2], a navigation tree manager (17)
        // gets null.
        auto* main = dynamic_cast<const StandInMain*>(static_cast<const MainWindow*>(self));
        return main && k >= 0 && k < 8 ? main->panes[k] : nullptr;
    });
}

void WindowTest::TearDown() {
    for (ZrInterface* w : windows)
        if (ZrInterface::isLive(w)) delete w;
    windows.clear();
    std::vector<Shell*>& registry = shellRegistry();
    for (size_t i = 0; i < registry.size(); ++i)
        if (ZrInterface::isLive(registry[i])) delete registry[i];
    registry.clear();
    delete _displayShellPtr;
    _displayShellPtr = nullptr;
    delete xbase;
    xbase = nullptr;
    disp = _currentDisplay = nullptr;
    qzfake::clear();
    GuiTest::TearDown();
}

Shell* WindowTest::makeShell(ShellGeometry g, bool closable, bool hasBox, Background* box, const char* title,
                             int* status) {
    int own = 0;
    auto* shell = new Shell(_displayShellPtr, g, title, nullptr, 0, false, hasBox, false, closable, box,
                            status ? status : &own);
    shellRegistry().push_back(shell);
    return shell;
}

void WindowTest::rootRect(Widget w, int* x, int* y, int* width, int* height) {
    // Lets the server finish the requests sent so far, so that the answers reflect the latest
    // moves and sizes. The widget must be realized; position and size are those of the window
    // inside its border, unlike outerRect.
    XSync(display(), False);
    Window child = 0;
    XTranslateCoordinates(display(), XtWindow(w), DefaultRootWindow(display()), 0, 0, x, y, &child);
    XWindowAttributes a{};
    XGetWindowAttributes(display(), XtWindow(w), &a);
    *width = a.width;
    *height = a.height;
}

Dimension WindowTest::widthOf(Widget w) {
    Dimension d = 0;
    XtVaGetValues(w, XmNwidth, &d, nullptr);
    return d;
}

Dimension WindowTest::heightOf(Widget w) {
    Dimension d = 0;
    XtVaGetValues(w, XmNheight, &d, nullptr);
    return d;
}

std::string WindowTest::golden(const std::string& name) const { return std::string(WINDOW_GOLDEN_DIR) + "/" + name; }

}  // namespace fwtest
