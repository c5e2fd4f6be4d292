/*
 * Sets up view areas on real Motif forms while the classes around them are recording fakes.
 * Scripts installed by name stand in for constructors, destructors and setters, and fill in just
 * the fields and widgets that later steps read. They look at the fixture's resources and status
 * fields when called, so a test can change those before it builds an area. SetUp installs the
 * scripts before it creates any object, and the helpers put what they make into lists that
 * TearDown deletes, areas first. The last functions read back the recorded calls and the form
 * attachments.
 */
#include "ViewAreaFixture.h"

#include <algorithm>

#include <Xm/Form.h>
#include <Xm/Xm.h>

#include "classes/Control.h"
#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"
#include "classes/NavTreeMgr.h"
#include "classes/Shell.h"
#include "classes/ViewArea.h"
#include "classes/ViewNode.h"
#include "model/Submap.h"
#include "widgets/MainWin.h"
#include "widgets/XzrBox.h"

namespace viewareatest {

namespace {

// Scripts get the faked object as a const void pointer. The cast back neither checks nor adjusts
// the address, so T must be the class whose member was faked.
template <class T>
T* object(const void* self) {
    return const_cast<T*>(static_cast<const T*>(self));
}

// The kind is captured by value, so the answer outlasts this call.
void kindIs(const std::string& name, int kind) {
    qzfake::onCall<int>(name, [kind](const void*) { return kind; });
}

// A strip as its constructor leaves it: registered with its owner, its
// scrolled window in the owner's form with the strip's attachments.
int makeStrip(ViewScrolledBox* box, ZrInterface* parent, int h, int v, WindowGeometry g, ViewNode* node,
              bool vertical, const EuiResources& res) {
    if (parent == nullptr) return 0;  // a bare strip standing for another window's
    box->parent_ = parent;
    box->owner_ = parent;
    box->baseNode = node;
    box->horizontalAnchor = h;
    box->verticalAnchor = v;
    box->orientation = vertical ? stripVertical : stripHorizontal;
    // Used for the size and for the offsets below: a box width of 60 gives a strip 66 wide.
    int width = res.scrolledBoxBoxWidth + 6;
    int height = res.scrolledBoxBoxHeight + 6;
    Widget w = XtVaCreateManagedWidget("boxScrolledW", xmFormWidgetClass, parent->workWidget(), XmNwidth, width,
                                       XmNheight, height, nullptr);
    // The edges are changed only after setGeometry and keep the position found there; where just
    // an offset is written, the attachment stays as it was.
    box->setGeometry(&g, w);
    EdgeAttachment* a = box->attachments;
    if (vertical) {
        a[edgeTop].offset = 0;
        a[edgeBottom] = {XmATTACH_FORM, a[edgeBottom].position, 0, nullptr};
        a[edgeLeft].offset = 0;
        // A right edge attached to the opposite form side is measured from the form's left, and a
        // negative offset moves it right: -66 puts it 66 pixels in, so the strip is a column down
        // the left side.
        a[edgeRight] = {XmATTACH_OPPOSITE_FORM, a[edgeRight].position, -width, nullptr};
    } else {
        a[edgeBottom].offset = 0;
        // Starts one strip width in, which leaves the left column to the vertical strip. With the
        // top unattached, the widget's own height decides how far up it reaches.
        a[edgeLeft] = {XmATTACH_FORM, a[edgeLeft].position, width, nullptr};
        a[edgeRight].offset = 0;
        a[edgeTop] = {XmATTACH_NONE, a[edgeTop].position, -height, nullptr};
    }
    XtVaSetValues(w, XmNtopAttachment, a[edgeTop].attachment, XmNtopOffset, a[edgeTop].offset, XmNbottomAttachment,
                  a[edgeBottom].attachment, XmNbottomOffset, a[edgeBottom].offset, XmNleftAttachment,
                  a[edgeLeft].attachment, XmNleftOffset, a[edgeLeft].offset, XmNrightAttachment,
                  a[edgeRight].attachment, XmNrightOffset, a[edgeRight].offset, nullptr);
    box->scrolledWindow = w;
    box->setWidget(w);
    box->setWorkWidget(w);
    // Registered last, when the strip already has its widgets, and the owner's answer becomes the
    // constructor's status.
    return parent->addChild(box);
}

}  // namespace

void ViewAreaTest::SetUp() {
    GuiTest::SetUp();
    qzfake::clear();
    res.navTreePresent = True;
    res.toolPalettePresent = True;
    res.scrolledBoxBoxWidth = 60;
    res.scrolledBoxBoxHeight = 60;
    res.defaultColor = const_cast<char*>("gray");
    res.replaceView = True;

    // A fraction base of 2 splits the form into halves, one for each main window's pane.
    panes = XtVaCreateManagedWidget("panes", xmFormWidgetClass, topLevel(), XmNwidth, 800, XmNheight, 400,
                                    XmNfractionBase, 2, nullptr);
    // Realized before the rest is built, so widgets created and managed below it later get their X
    // windows straight away.
    XtRealizeWidget(topLevel());
    // Must come before the objects below: their constructors and kind answers are already the
    // scripted ones.
    installScripts();

    int error = 0;
    shell = new DisplayShell(&error);
    shell->resources = &res;
    int status = 0;
    manager = new NavTreeMgr(nullptr, 0, nullptr, 0, 0, {}, {}, {}, false, &status);
    shell->navTreeMgr_ = manager;
    // Published once the shell has its resources and tree manager, so a reader of the global finds
    // both.
    _displayShellPtr = shell;
    main = newMainWindow();
    mainShell = static_cast<Shell*>(main->parent_);
}

// Clearing drops the scripts together with the recorded calls, so they are installed again.
// Objects, widgets and the fixture's lists stay as they are.
void ViewAreaTest::resetLog() {
    qzfake::clear();
    installScripts();
}

void ViewAreaTest::installScripts() {
    kindIs("MainWindow::kind", kindMainWindow);
    kindIs("Shell::kind", kindShell);
    kindIs("ViewStack::kind", kindViewStack);
    kindIs("ViewChildren::kind", kindViewChildren);
    kindIs("ViewRoot::kind", kindViewRoot);
    kindIs("Control::kind", kindControl);

    qzfake::onCall<void, ZrInterface*, LinkedWindowOptions, Cursor, const char*, int, int, WindowGeometry, Background,
                   ColourCode, int, int*>(
        "LinkedWindow::LinkedWindow",
        [this](const void* self, ZrInterface* parent, LinkedWindowOptions options, Cursor, const char*, int, int,
               WindowGeometry, Background, ColourCode, int, int* status) {
            auto* w = object<LinkedWindow>(self);
            *status = 0;
            // Any parent but a main window is refused before a widget is made or a field is set.
            if (parent == nullptr || parent->kind() != kindMainWindow) {
                *status = fwInvalid;
                return;
            }
            w->parent_ = parent;
            w->options = options;
            Widget pane = static_cast<MainWindow*>(parent)->viewAreaPane;
            w->areaWidget = pane;
            Widget form = XtVaCreateManagedWidget(
                "reparenteableWidget", xmFormWidgetClass, pane, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment,
                XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
            w->setWidget(form);
            w->setWorkWidget(form);
            int top = 0;
            if (options.hasBox) {
                top = 20;
                // The bottom edge is measured from the form's top, 20 pixels down, so the box
                // fills the band that the application widget leaves free by its top offset of 20.
                // Position 12 is 12 hundredths of the width, the form's default base being 100.
                w->boxWidget = XtVaCreateManagedWidget(
                    "linkedWindowBox", xzrBoxWidgetClass, form, XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment,
                    XmATTACH_OPPOSITE_FORM, XmNbottomOffset, -20, XmNleftAttachment, XmATTACH_POSITION,
                    XmNleftPosition, 12, XmNrightAttachment, XmATTACH_FORM, nullptr);
                w->client = new ClientType{form, w, nullptr};
            }
            // Strips or a control pane alone are enough to reserve both margins: with boxes of 60,
            // the application widget starts 60 from the left and ends 60 above the bottom.
            bool margins = options.hasScrolled || options.hasControl;
            int left = margins ? res.scrolledBoxBoxWidth : 0;
            int bottom = margins ? res.scrolledBoxBoxHeight : 0;
            w->applicationWidget_ = XtVaCreateManagedWidget(
                "applicationWidget", xmFormWidgetClass, form, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, top,
                XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, left, XmNrightAttachment, XmATTACH_FORM,
                XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, bottom, nullptr);
        });
    qzfake::onCall<void>("LinkedWindow::~LinkedWindow", [this](const void* self) {
        auto* w = object<LinkedWindow>(self);
        // An area gone (deleted by a test or by its owner) leaves the list at
        // once: its address may soon hold another window, which the live
        // registry would then vouch for.
        areas_.erase(std::remove(areas_.begin(), areas_.end(), w), areas_.end());
        delete w->client;
        w->client = nullptr;
        // Takes the box and the application widget with it, as they are its children.
        if (w->widget_ != nullptr) XtDestroyWidget(w->widget_);
        w->widget_ = nullptr;
    });

    using StripCtor = void(const void*, ZrInterface*, Cursor, const char*, int, int, WindowGeometry, Background,
                           ColourCode, ViewNode*, int*);
    qzfake::onCall<void, ZrInterface*, Cursor, const char*, int, int, WindowGeometry, Background, ColourCode,
                   ViewNode*, int*>(
        "ViewStack::ViewStack", std::function<StripCtor>([this](const void* self, ZrInterface* parent, Cursor,
                                                                const char*, int h, int v, WindowGeometry g,
                                                                Background, ColourCode, ViewNode* node, int* status) {
            auto* box = object<ViewStack>(self);
            // Recorded before the outcome is chosen, so a failed strip is listed too. With
            // stackStatus set, makeStrip is skipped: the strip gets no widget and its parent never
            // hears of it.
            strips.push_back({box, h, v, g, node});
            *status = stackStatus != 0 ? stackStatus : makeStrip(box, parent, h, v, g, node, true, res);
        }));
    qzfake::onCall<void, ZrInterface*, Cursor, const char*, int, int, WindowGeometry, Background, ColourCode,
                   ViewNode*, int*>(
        "ViewChildren::ViewChildren",
        std::function<StripCtor>([this](const void* self, ZrInterface* parent, Cursor, const char*, int h, int v,
                                        WindowGeometry g, Background, ColourCode, ViewNode* node, int* status) {
            auto* box = object<ViewChildren>(self);
            // Has a status of its own, so a test can fail this strip while the vertical one
            // succeeds.
            strips.push_back({box, h, v, g, node});
            *status = childrenStatus != 0 ? childrenStatus : makeStrip(box, parent, h, v, g, node, false, res);
        }));
    qzfake::onCall<void, ZrInterface*, ControlFlags, Widget, Widget, Cursor, const char*, int, int, WindowGeometry,
                   Background, ColourCode, int*>(
        "Control::Control", [this](const void* self, ZrInterface* parent, ControlFlags flags, Widget upper,
                                   Widget right, Cursor, const char*, int, int, WindowGeometry g, Background,
                                   ColourCode, int* status) {
            auto* pane = object<Control>(self);
            pane->parent_ = parent;
            // Records the neighbours and geometry asked for; no widget is created for the pane.
            controls.push_back({pane, flags.attached, flags.hasTree, flags.hasTools, upper, right, g});
            *status = controlStatus != 0 ? controlStatus : parent->addChild(pane);
        });

    qzfake::onCall<void, Node*, Submap*>("ViewNode::ViewNode", [this](const void* self, Node*, Submap* submap) {
        auto* node = object<ViewNode>(self);
        // Nodes built by the code under test land here as well as those of newNode. TearDown
        // deletes the whole list, so a node must not be deleted elsewhere.
        nodes_.push_back(node);
        node->submap_ = submap;
        if (submap != nullptr) submap->setViewNode(node);
    });
    qzfake::onCall<void, ZrInterface*>("ViewNode::attachToView", [](const void* self, ZrInterface* view) {
        auto* node = object<ViewNode>(self);
        node->view_ = view;
        node->displayState_ = 1;
    });
    qzfake::onCall<void, int>("ViewNode::setDisplayState",
                              [](const void* self, int state) { object<ViewNode>(self)->displayState_ = state; });
    qzfake::onCall<void, ViewNode*>("ViewNode::linkUnder", [](const void* self, ViewNode* parent) {
        // Sets the upward link only; the parent's own children are not touched.
        object<ViewNode>(self)->parent_ = parent;
    });
}

void ViewAreaTest::TearDown() {
    while (!areas_.empty()) {
        ViewArea* a = areas_.back();
        // Taken off before the delete, since the destructor script also edits this list. Reading
        // the back afresh each time allows for a deletion that removes further areas.
        areas_.pop_back();
        delete a;
    }
    // Areas were given pointers to nodes and main windows, so these go after them.
    for (ViewNode* n : nodes_) delete n;
    for (Main_win* w : windows_) delete w;
    for (Submap* s : submaps_) delete s;
    for (MainWindow* m : mains_) delete m;
    for (Shell* s : shells_) delete s;
    _displayShellPtr = nullptr;
    delete manager;
    delete shell;
    // Comes after the deletions, so the destructor and kind scripts still answer while objects are
    // being destroyed.
    qzfake::clear();
    GuiTest::TearDown();
}

MainWindow* ViewAreaTest::newMainWindow() {
    auto* holder = new Shell(nullptr);
    shells_.push_back(holder);
    int status = 0;
    auto* window = new MainWindow(nullptr, MainWindowOptions{}, 0, nullptr, 0, 0, {}, {}, {}, &status);
    mains_.push_back(window);
    // The constructor got no parent, so the link is set by hand; SetUp relies on it being a Shell.
    window->parent_ = holder;
    // Alternates the halves: the first window spans positions 0 to 1, the second 1 to 2, and a
    // third lies over the first.
    int left = panesMade_++;
    window->viewAreaPane = XtVaCreateManagedWidget(
        "formVA", xmFormWidgetClass, panes, XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
        XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, left % 2, XmNrightAttachment, XmATTACH_POSITION,
        XmNrightPosition, left % 2 + 1, nullptr);
    return window;
}

Submap* ViewAreaTest::newSubmap(Submap* parent) {
    // The cast picks the constructor overload that takes a submapinfo.
    auto* s = new Submap(nullptr, static_cast<submapinfo*>(nullptr));
    s->parentSubmap_ = parent;
    submaps_.push_back(s);
    return s;
}

ViewNode* ViewAreaTest::newNode(Submap* submap, const char* name, bool withWindow) {
    auto* node = new ViewNode(nullptr, submap);
    names_.emplace_back(name);
    // The node points into the string kept in names_, so that entry must stay in place and
    // unchanged while the node is in use.
    node->iconDescription_.name = &names_.back()[0];
    if (withWindow) newWindow(node);
    return node;
}

Main_win* ViewAreaTest::newWindow(ViewNode* node) {
    auto* w = new Main_win(nullptr, 0, 0, 0, 0, node);
    windows_.push_back(w);
    // A second call for the same node replaces its window; the earlier one stays listed until
    // TearDown.
    node->mainWin_ = w;
    return w;
}

ViewArea* ViewAreaTest::newArea(MainWindow* holder, ViewNode* node, LinkedWindowOptions options, int* status) {
    *status = 0;
    auto* a = new ViewArea(holder, node, options, 0, nullptr, anchorLeft, anchorTop, WindowGeometry{100, 100, 0},
                           Background{const_cast<char*>("gray"), 1}, ColourCode{0, const_cast<char*>("gray")},
                           status);
    // Listed even if status reports a failure, so the caller must check status, and the area is
    // still deleted.
    areas_.push_back(a);
    return a;
}

ViewArea* ViewAreaTest::areaShowing(ViewNode* node, MainWindow* holder) {
    int status = -1;
    ViewArea* area = newArea(holder != nullptr ? holder : main, node, standard(), &status);
    // An expectation rather than an assertion: after a failure the test goes on with the area
    // returned.
    EXPECT_EQ(0, status);
    return area;
}

// A null self counts the calls on all objects.
int ViewAreaTest::countCalls(const std::string& name, const void* self) const {
    int n = 0;
    for (const qzfake::Call& c : qzfake::callsTo(name))
        if (self == nullptr || c.self == self) ++n;
    return n;
}

// Matches self exactly, so null does not mean all objects here as it does in countCalls. The order
// of the calls is kept.
std::vector<qzfake::Call> ViewAreaTest::callsOn(const std::string& name, const void* self) const {
    std::vector<qzfake::Call> out;
    for (const qzfake::Call& c : qzfake::callsTo(name))
        if (c.self == self) out.push_back(c);
    return out;
}

// Gives the titles in the order they were set, as the call record wrote them.
std::vector<std::string> ViewAreaTest::titles(const Shell* holder) const {
    std::vector<std::string> out;
    for (const qzfake::Call& c : callsOn("Shell::setTitle", holder)) out.push_back(c.args.at(0));
    return out;
}

// Xt writes through these addresses with each resource's own size, so the fields of Edge must have
// exactly the matching types.
Edge leftEdge(Widget w) {
    Edge e;
    XtVaGetValues(w, XmNleftAttachment, &e.attachment, XmNleftOffset, &e.offset, XmNleftWidget, &e.widget, nullptr);
    return e;
}

// Positive offsets lift a bottom edge. The title box reads as XmATTACH_OPPOSITE_FORM with -20,
// which is 20 below the form's top.
Edge bottomEdge(Widget w) {
    Edge e;
    XtVaGetValues(w, XmNbottomAttachment, &e.attachment, XmNbottomOffset, &e.offset, XmNbottomWidget, &e.widget,
                  nullptr);
    return e;
}

// For an application widget this tells whether room was left for a title box: offset 20 with one,
// 0 without.
Edge topEdge(Widget w) {
    Edge e;
    XtVaGetValues(w, XmNtopAttachment, &e.attachment, XmNtopOffset, &e.offset, XmNtopWidget, &e.widget, nullptr);
    return e;
}

}  // namespace viewareatest
