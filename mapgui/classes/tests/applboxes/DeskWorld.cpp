/*
 * Builds a small working desk for tests: a real display shell, an application column and a park on
 * one form, and a second top-level window whose DropTarget records what is dropped on it. The
 * application shells and the control desk answer through handlers that script() registers with
 * qzfake by method name, and these handlers keep their results in the fixture's maps. SetUp
 * registers them before it creates any object, and TearDown takes the objects down from the
 * children to the display shell before it clears the handlers. The remaining methods let a test
 * create applications, drag icons and read back icons, labels and recorded calls.
 */
#include "DeskWorld.h"

#include <X11/Shell.h>
#include <Xm/Form.h>
#include <Xm/Xm.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "model/Globals.h"
#include "model/Helpers.h"
// Last: the input extension's headers name a constant Relative.
#undef Relative

namespace applboxes {

namespace {

// Handlers receive the object as a bare const pointer. A cast from void adjusts no address, so T
// has to be the very class whose method was called, not one of its bases.
template <class T>
T* self(const void* s) {
    return static_cast<T*>(const_cast<void*>(s));
}

// The strings as the application shell makes them.
char* copyOrNull(const std::string& s) { return s.empty() ? nullptr : copyString(s.c_str()); }

}  // namespace

void DropTarget::getExtent(WindowExtent* out, Widget w) {
    // XtVaGetValues writes through these pointers in the size of the resource, so they have to be
    // Dimension and not int.
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
    *out = WindowExtent{0, 0, 0, width, height, 0};
}

// Records the drop and answers 0. The application being carried is asked for only when the source
// is the column; a drop from any other source, or from none, is stored with a null application.
int DropTarget::acceptDrop(WindowPosition* where, Window, ZrInterface* source) {
    ApplShell* carried = nullptr;
    if (source != nullptr && source->kind() == kindApplCache)
        carried = static_cast<ApplScrolledBox*>(source)->droppedApplication();
    drops.push_back(Drop{source, carried, where->x, where->y});
    return 0;
}

void DeskTest::script() {
    using qzfake::onCall;
    onCall<int>("ApplShell::kind", [](const void*) { return static_cast<int>(kindApplShell); });
    onCall<ApplIconInfo*>("ApplShell::iconInfo", [this](const void* s) {
        // An application without an entry gets a default one here, so the lookup never fails.
        const IconLook& look = icons[s];
        // A new object with its own string copies for each call. The handler keeps no pointer to
        // it, so it belongs to the caller. Empty strings become null.
        auto* info = new ApplIconInfo;
        info->label = copyOrNull(look.label);
        info->labelPixel = look.labelPixel;
        info->type = look.type;
        info->iconPixel = look.iconPixel;
        info->picture = copyOrNull(look.picture);
        return info;
    });
    // Only the last value per application is kept; visibility() reads it.
    onCall<void, bool>("ApplShell::setVisible", [this](const void* s, bool v) { visible[s] = v; });
    // Out of the desk into a shell of its own: the application leaves its
    // home desk's column for the park, as its placement does.
    onCall<int, WindowPosition*>("ApplShell::detach", [this](const void* s, WindowPosition* where) {
        detachedTo[s] = *where;
        // Taken out of the column before it goes to the park, so that the application is not in
        // both strips at once. Without a desk only the position is recorded.
        if (desk != nullptr) {
            desk->removeApplication(self<ApplShell>(s));
            desk->parkApplication(self<ApplShell>(s));
        }
        return 0;
    });

    // The desk takes one column and one park, as the real one does.
    onCall<int, ZrInterface*>("ControlDesk::addChild", [](const void* s, ZrInterface* child) {
        auto* d = self<ControlDesk>(s);
        const int k = child->kind();
        // The first column and the first park are taken. A second column fails both tests because
        // applCache_ is set, and falls through to fwAlreadyHeld; any other kind of child gives
        // fwInvalid.
        if (k == kindApplCache && d->applCache_ == nullptr)
            d->applCache_ = static_cast<ApplCache*>(child);
        else if (k == kindApplPark && d->applPark_ == nullptr)
            d->applPark_ = static_cast<ApplPark*>(child);
        else
            return k == kindApplCache || k == kindApplPark ? static_cast<int>(fwAlreadyHeld)
                                                            : static_cast<int>(fwInvalid);
        // Qualified on purpose: it runs the list insertion of the base, where a plain addChild
        // would come back to this handler.
        return d->Relative::addChild(child);
    });
    onCall<int, ZrInterface*>("ControlDesk::removeChild", [](const void* s, ZrInterface* child) {
        auto* d = self<ControlDesk>(s);
        // The typed pointer goes together with the list entry. Left behind, it would lead
        // removeApplication or parkApplication to a deleted strip, and a new one would be refused
        // as already held.
        if (child == d->applCache_) d->applCache_ = nullptr;
        if (child == d->applPark_) d->applPark_ = nullptr;
        d->children()->remove(child);
        return 0;
    });
    onCall<void, ApplShell*>("ControlDesk::removeApplication", [](const void* s, ApplShell* a) {
        if (ApplCache* c = self<ControlDesk>(s)->applCache_) c->removeAndReselect(a);
    });
    onCall<void, ApplShell*>("ControlDesk::parkApplication", [](const void* s, ApplShell* a) {
        if (ApplPark* p = self<ControlDesk>(s)->applPark_) p->park(a);
    });
}

void DeskTest::SetUp() {
    GuiTest::SetUp();
    // A fatal assertion in the base class only leaves the base SetUp, so it has to be checked for
    // here before the display is used.
    if (HasFatalFailure()) return;
    qzfake::clear();
    script();
    resources.scrolledBoxBoxWidth = 60;
    resources.scrolledBoxBoxHeight = 60;
    resources.scrolledBoxBoxLabelHeight = 35;
    resources.defaultColor = const_cast<char*>("gray");
    resources.applicationCacheAndParkFont =
        XmFontListAppendEntry(nullptr, XmFontListEntryLoad(display(), const_cast<char*>("fixed"), XmFONT_IS_FONT,
                                                           const_cast<char*>(XmFONTLIST_DEFAULT_TAG)));

    // Without the application object the display shell builds no window of
    // its own: only the registries and the drop dispatch are there.
    disp = display();
    int error = 0;
    ds = new DisplayShell(&error);
    ds->resources = &resources;

    XtVaSetValues(topLevel(), XmNx, 0, XmNy, 0, XmNgeometry, "600x400+0+0", nullptr);
    deskForm = XtVaCreateManagedWidget("desk", xmFormWidgetClass, topLevel(), XmNwidth, 600, XmNheight, 400,
                                       XmNresizePolicy, XmRESIZE_NONE, nullptr);
    int status = -1;
    desk = new ControlDesk(nullptr, LinkedWindowOptions{}, 0, nullptr, 0, 0, WindowGeometry{}, Background{},
                           ColourCode{}, &status);
    desk->widget_ = deskForm;
    desk->workWidget_ = deskForm;
    // As the desk makes them: column at the left, park along the bottom,
    // their widgets managed by the desk afterwards.
    Background grey{const_cast<char*>("gray"), 1};
    // Set to -1 before each constructor, so that one which never reports a status fails the
    // assertion instead of passing on an old 0.
    status = -1;
    column = new ApplCache(desk, 0, nullptr, anchorLeft, anchorTop, WindowGeometry{12, 88, 0}, grey, ColourCode{}, 0,
                           &status);
    ASSERT_EQ(0, status);
    status = -1;
    park = new ApplPark(desk, 0, nullptr, anchorRight, anchorBottom, WindowGeometry{100, 12, 0}, grey, ColourCode{},
                        0, &status);
    ASSERT_EQ(0, status);
    // Managed before the tree is realized, while the strips are made visible only after it, when
    // their windows exist.
    column->manageWidgets();
    park->manageWidgets();
    XtRealizeWidget(topLevel());
    column->setVisible(true);
    park->setVisible(true);
    ASSERT_TRUE(waitViewable(deskForm));

    targetShell = new Shell(ds);
    ds->addChild(targetShell);
    // A second top-level window on the same display. It covers x 700 to 999 and the desk x 0 to
    // 599, so at these positions a point over the target never lies over the desk.
    Widget top = XtVaAppCreateShell("target", "QZw", applicationShellWidgetClass, display(), XmNx, 700, XmNy, 100,
                                    XmNgeometry, "300x200+700+100", nullptr);
    targetForm = XtVaCreateManagedWidget("targetForm", xmFormWidgetClass, top, XmNwidth, 300, XmNheight, 200,
                                         nullptr);
    target = new DropTarget;
    target->widget_ = targetForm;
    target->workWidget_ = targetForm;
    targetShell->shellWidget_ = top;
    // The target is built by hand: its widgets are assigned directly and it is put straight into
    // the child list, so TearDown has to take it out the same way.
    targetShell->children()->insert(target);
    XtRealizeWidget(top);
    ASSERT_TRUE(waitViewable(targetForm));
}

// Also runs after a SetUp that stopped at an assertion, so members may still be null. The column
// and park go before the desk they were created with.
void DeskTest::TearDown() {
    deleteColumn();
    deletePark();
    delete desk;
    desk = nullptr;
    for (ApplShell* a : applications_)
        if (ZrInterface::isLive(a)) delete a;
    applications_.clear();
    if (targetShell != nullptr) {
        // Out of the list first, so that the shell is not left with a pointer to a deleted target.
        targetShell->children()->remove(target);
        delete target;
        target = nullptr;
        // Destroys the target form along with its shell.
        XtDestroyWidget(targetShell->shellWidget_);
        targetShell->shellWidget_ = nullptr;
        delete targetShell;
        targetShell = nullptr;
    }
    delete ds;
    ds = nullptr;
    // The global pointer is a fallback for finding the display shell and must not outlive it.
    _displayShellPtr = nullptr;
    disp = nullptr;
    if (resources.applicationCacheAndParkFont != nullptr) XmFontListFree(resources.applicationCacheAndParkFont);
    resources.applicationCacheAndParkFont = nullptr;
    // The handlers capture this fixture, so they are dropped before it ends.
    qzfake::clear();
    GuiTest::TearDown();
}

// The fixture keeps the application and deletes it in TearDown if it is still live. The look is
// stored at once, ready for the first iconInfo call.
ApplShell* DeskTest::application(const IconLook& icon) {
    auto* a = new ApplShell(nullptr, 0, 0);
    icons[a] = icon;
    applications_.push_back(a);
    return a;
}

// For tests that need the column gone early. The pointer is cleared, so the second call from
// TearDown deletes nothing.
void DeskTest::deleteColumn() {
    delete column;
    column = nullptr;
}

void DeskTest::deletePark() {
    delete park;
    park = nullptr;
}

// findIcon answers 0 when it finds the application; any other answer becomes null here.
Widget DeskTest::iconOf(ApplScrolledBox* strip, ApplShell* appl) {
    Widget icon = nullptr;
    return strip->findIcon(appl, &icon) == 0 ? icon : nullptr;
}

int DeskTest::pushButtonOf(Widget icon) {
    int value = 0;
    XtVaGetValues(icon, "pushButton", &value, nullptr);
    return value;
}

bool DeskTest::treatDragOf(Widget icon) {
    // Boolean is smaller than int, and Xt writes just the size of the resource, so the type has to
    // match.
    Boolean value = False;
    XtVaGetValues(icon, "treatDrag", &value, nullptr);
    return value != False;
}

// The widget names in the order of the strip's entry list, which lets a test compare order as well
// as content.
std::vector<std::string> DeskTest::labels(ApplScrolledBox* strip) {
    std::vector<std::string> out;
    ObjectLstIter it(strip->entries);
    while (auto* entry = static_cast<IconEntry*>(it++)) out.push_back(XtName(entry->widget));
    return out;
}

// Gives -1 if setVisible was never called for the application, otherwise 1 or 0 for the last call.
// Uses find, so asking adds no entry.
int DeskTest::visibility(ApplShell* appl) const {
    auto it = visible.find(appl);
    return it == visible.end() ? -1 : (it->second ? 1 : 0);
}

int DeskTest::callsOn(const std::string& name, const void* self) {
    int n = 0;
    for (const qzfake::Call& c : qzfake::callsTo(name))
        if (c.self == self) ++n;
    return n;
}

// One entry per recorded call: an object called twice appears twice.
std::vector<const void*> DeskTest::selves(const std::string& name) {
    std::vector<const void*> out;
    for (const qzfake::Call& c : qzfake::callsTo(name)) out.push_back(c.self);
    return out;
}

// The drag starts at the centre of the icon and ends at x, y; done is passed through to dragBoxTo.
bool DeskTest::dragIcon(Widget icon, int x, int y, const std::function<bool()>& done) {
    int fx = 0, fy = 0;
    centreOf(icon, &fx, &fy);
    return dragBoxTo(icon, fx, fy, x, y, done);
}

void DeskTest::targetCentre(int* x, int* y) { centreOf(targetForm, x, y); }

}  // namespace applboxes
