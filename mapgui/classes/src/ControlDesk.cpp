// The control desk: its window with the column, the park and the scrolled
// work area, the arrows, the application bookkeeping and the fitting of the
// work form to the clip window.
#include "classes/ControlDesk.h"

#include <Xm/ArrowB.h>
#include <Xm/ScrolledW.h>
#include <Xm/Xm.h>

#include <cstdlib>
#include <cstring>

#include "classes/ApplBoxes.h"
#include "classes/ApplShell.h"
#include "classes/Catalog.h"
#include "classes/Control.h"
#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "classes/MainWindow.h"
#include "widgets/WidgetShield.h"
#include "widgets/XzrUtil.h"

namespace {

const char* const kSource = "./nl_ControlDesk";

// The scroll bar lists on which the desk follows each step of the work area.
const char* const kScrollLists[] = {XmNvalueChangedCallback, XmNincrementCallback, XmNdecrementCallback,
                                    XmNpageIncrementCallback, XmNpageDecrementCallback};

// The line comes from the caller, so that the shielded call names the place that asked for the
// destruction. Null and widgets already being destroyed are passed over.
void destroyShielded(int line, Widget w) {
    if (w != nullptr && !XzrIsBeingDestroyed(w)) wsDestroyWidget(kSource, line, "XtDestroyWidget", w);
}

}  // namespace

// Callers get a usable reference even without a display shell or its resources: a
// value-initialised static set stands in then.
const EuiResources& ControlDesk::resources() {
    static const EuiResources none{};
    DisplayShell* shell = _displayShellPtr;
    return shell != nullptr && shell->resources != nullptr ? *shell->resources : none;
}

// Each step reports through status and a failure returns at once, leaving a partly built desk that
// the destructor can still take down.
ControlDesk::ControlDesk(ZrInterface* parent, LinkedWindowOptions opts, Cursor cursor, const char* name,
                         int horizontalAnchor, int verticalAnchor, WindowGeometry geometry, Background background,
                         ColourCode colourCode, int* status)
    : LinkedWindow(parent, opts, cursor, name, horizontalAnchor, verticalAnchor, geometry, background, colourCode,
                   kindControlDesk, false, status) {
    kind_ = kindControlDesk;
    // The label must be malloc memory, since the destructor hands it to free.
    label = strdup("");
    if (*status != 0) return;
    closing_ = false;
    if (client != nullptr) client->window = this;
    // The handler gets this desk as a bare pointer; the destructor removes it with the same mask
    // and arguments.
    XtAddEventHandler(scrolledWindow_, StructureNotifyMask, False, resizeCDScrolled, this);

    // The work form starts at exactly the size of the clip window; fitWorkArea later applies the
    // minimum size and the highlight margins.
    Widget clip = nullptr;
    XtVaGetValues(scrolledWindow_, XmNclipWindow, &clip, nullptr);
    if (clip != nullptr) {
        Dimension width = 0, height = 0;
        XtVaGetValues(clip, XmNwidth, &width, XmNheight, &height, nullptr);
        XtVaSetValues(applicationWidget_, XmNwidth, width, XmNheight, height, nullptr);
    }

    Widget bars[2] = {nullptr, nullptr};
    XtVaGetValues(scrolledWindow_, XmNhorizontalScrollBar, &bars[0], XmNverticalScrollBar, &bars[1], nullptr);
    // The order follows bars: horizontal first, then vertical. fitWorkArea takes the horizontal
    // bar's thickness off the height and the vertical bar's off the width. A missing bar leaves
    // its field untouched.
    unsigned short* highlights[2] = {&hsbHighlight, &vsbHighlight};
    for (int i = 0; i < 2; ++i) {
        if (bars[i] == nullptr) continue;
        Dimension thickness = 0;
        XtVaGetValues(bars[i], XmNhighlightThickness, &thickness, nullptr);
        *highlights[i] = thickness;
        for (const char* list : kScrollLists) XtAddCallback(bars[i], list, configureApplCB, this);
    }

    *status = parent->addChild(this);
    if (*status != 0) return;

    // The strips register themselves through addChild; the fields are set
    // here too so that a strip that failed half-way is still deleted.
    applCache_ = new ApplCache(this, cursor, name, anchorLeft, anchorTop, WindowGeometry{12, 88, 0}, background,
                               colourCode, 0, status);
    if (*status != 0) return;
    // The park has to exist before attachAreas runs, because the column's bottom edge is tied to
    // the park's widget.
    applPark_ = new ApplPark(this, cursor, name, anchorRight, anchorBottom, WindowGeometry{100, 12, 0}, background,
                             colourCode, 0, status);
    if (*status != 0) return;
    *status = attachAreas();
    if (*status != 0) return;
    Widget columnWidget = applCache_ != nullptr ? applCache_->workWidget() : nullptr;
    Widget parkWidget = applPark_ != nullptr ? applPark_->workWidget() : nullptr;

    const EuiResources& res = resources();
    Control* pane = nullptr;
    // The pane sits in the corner left by the strips: the column is its upper neighbour and the
    // park its right one.
    if (options.hasControl) {
        ControlFlags flags{static_cast<unsigned char>(options.controlShown),
                           static_cast<unsigned char>(res.navTreePresent),
                           static_cast<unsigned char>(res.toolPalettePresent)};
        // Built with its widgets collected and never managed here: a desk
        // keeps its pane hidden.
        pane = new Control(this, flags, columnWidget, parkWidget, cursor, name, anchorLeft, anchorBottom,
                           WindowGeometry{12, 12, 0}, background, colourCode, 0, status);
        // addChild fills in the fields of the column and the park only, so the pane is recorded
        // here, before the status test, for the destructor to find after a failure.
        control = pane;
        if (*status != 0) return;
    }

    // With no pane shown in the corner, the park's left edge goes out to the side of the form.
    if ((!options.hasControl || !options.controlShown) && options.hasScrolled && applPark_ != nullptr) {
        EdgeAttachment a[4];
        applPark_->getAttachments(a);
        *status = applPark_->setAttachment(parkWidget, edgeLeft, XmATTACH_FORM, a[edgeLeft].position, 0, nullptr);
        if (*status != 0) return;
    }

    if (options.hasBox && boxWidget != nullptr) {
        keepLabel(catalogMessage(1, 5, "Control Desk"));
        int count = 0;
        XmString* lines = XzrCreateStringLines(label, &count);
        // A desk with a box must have a MainWindow as its parent, since the cast is not checked.
        auto* main = static_cast<MainWindow*>(parent);
        // The title is written in the box only when the main window also has a view area;
        // otherwise the box gets no label lines. The string table is freed in both cases.
        if (main->findViewArea() != nullptr)
            XtVaSetValues(boxWidget, "label", lines, "labelNum", count, "labelLocation", 1, nullptr);
        else
            XtVaSetValues(boxWidget, "labelNum", 0, "labelLocation", 1, nullptr);
        XzrFreeStringTable(lines, count);

        if (options.hasBoxMenu) createBoxMenu();

        const int boxHeight = res.controlDeskBoxHeight;
        Pixel shadow = XzrConvertColor(boxWidget, "grey40");
        Pixel colour = XzrConvertColor(boxWidget, res.controlDeskBoxColor);
        Widget form = XtParent(boxWidget);
        Arg args[16];
        // The up arrow is made first because the down arrow is attached to its left side through
        // upArrow.
        for (int up = 1; up >= 0; --up) {
            Cardinal n = 0;
            XtSetArg(args[n], XmNarrowDirection, up ? XmARROW_UP : XmARROW_DOWN), ++n;
            XtSetArg(args[n], XmNmultiClick, XmMULTICLICK_KEEP), ++n;
            XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM), ++n;
            XtSetArg(args[n], XmNtopOffset, 0), ++n;
            // The bottom edge is measured from the top of the form, and the negative offset moves
            // it down into the form. A box height of 20 gives -21, so the arrow ends 21 pixels
            // below the top, and it is 24 wide.
            XtSetArg(args[n], XmNbottomAttachment, XmATTACH_OPPOSITE_FORM), ++n;
            XtSetArg(args[n], XmNbottomOffset, -(boxHeight + 1)), ++n;
            XtSetArg(args[n], XmNwidth, boxHeight + 4), ++n;
            XtSetArg(args[n], XmNbottomShadowColor, shadow), ++n;
            XtSetArg(args[n], XmNshadowThickness, 2), ++n;
            if (up) {
                XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM), ++n;
            } else {
                XtSetArg(args[n], XmNrightAttachment, XmATTACH_WIDGET), ++n;
                XtSetArg(args[n], XmNrightWidget, upArrow), ++n;
            }
            XtSetArg(args[n], XmNrightOffset, 0), ++n;
            XtSetArg(args[n], XmNbackground, colour), ++n;
            Widget arrow = wsCreateWidget(kSource, __LINE__, "XtCreateWidget",
                                          const_cast<char*>(up ? "upArrow_CD" : "downArrow_CD"),
                                          xmArrowButtonWidgetClass, form, args, n);
            // The arrows are created but not managed here. They appear through showArrows, and
            // XtIsManaged(upArrow) later tells whether they are showing.
            XtAddCallback(arrow, XmNactivateCallback, arrowCallbackFunction, this);
            (up ? upArrow : downArrow) = arrow;
        }
    } else {
        // The box menu hangs on the box, so without a box the option is dropped.
        options.hasBoxMenu = false;
    }

    // This, like stripsShown below, must read hasScrolled before the last line sets it to true.
    // That setting lets a desk begun without strips be minimized later, and lets its applications
    // enter the column.
    maximized = !options.hasScrolled;

    if (applCache_ != nullptr) applCache_->manageWidgets();
    if (applPark_ != nullptr) applPark_->manageWidgets();
    manageWidgets();

    // Strips left out at the start stay hidden until the desk is minimized:
    // their widgets are managed with the others.
    const bool stripsShown = options.hasScrolled && options.scrolledShown;
    if (applCache_ != nullptr) applCache_->setVisible(stripsShown);
    if (applPark_ != nullptr) applPark_->setVisible(stripsShown);
    if (options.controlShown && pane != nullptr) pane->setVisible(true);
    options.hasScrolled = true;
}

ControlDesk::~ControlDesk() {
    // Set before any child goes, so that removeChild answers fwDone while the desk is being taken
    // down.
    destroying = true;
    // A construction that stopped half-way may have made some of the
    // children only: each one that exists goes.
    if (ApplCache* column = applCache_) {
        applCache_ = nullptr;
        delete column;
    }
    if (ApplPark* park = applPark_) {
        applPark_ = nullptr;
        delete park;
    }
    if (ZrInterface* pane = control) {
        control = nullptr;
        delete pane;
    }
    delete closeClient;
    closeClient = nullptr;
    free(label);
    label = nullptr;

    destroyRenameDialog();
    destroyCloseDialog();
    if (options.hasBox) {
        for (Widget* arrow : {&downArrow, &upArrow}) {
            if (*arrow == nullptr) continue;
            XtRemoveAllCallbacks(*arrow, XmNactivateCallback);
            destroyShielded(__LINE__, *arrow);
            *arrow = nullptr;
        }
    }
    // The scrolled window can be missing when the base class failed. Otherwise its handler and the
    // scroll bar callbacks hold this desk's address and must go before the desk does.
    if (scrolledWindow_ != nullptr) {
        XtRemoveEventHandler(scrolledWindow_, StructureNotifyMask, False, resizeCDScrolled, this);
        removeScrollCallbacks();
    }
}

// The bars are asked for again rather than remembered. Where a callback was never added, because
// construction stopped early, XtRemoveCallback finds no match and changes nothing.
void ControlDesk::removeScrollCallbacks() {
    Widget bars[2] = {nullptr, nullptr};
    XtVaGetValues(scrolledWindow_, XmNhorizontalScrollBar, &bars[0], XmNverticalScrollBar, &bars[1], nullptr);
    for (Widget bar : bars) {
        if (bar == nullptr) continue;
        for (const char* list : kScrollLists) XtRemoveCallback(bar, list, configureApplCB, this);
    }
}

// Lays out column, park and work area against each other. Without strips the work area simply
// takes the form's left and bottom edges; with them, both strips must already have their widgets.
int ControlDesk::attachAreas() {
    Widget columnWidget = applCache_ != nullptr ? applCache_->workWidget() : nullptr;
    Widget parkWidget = applPark_ != nullptr ? applPark_->workWidget() : nullptr;
    if (!options.hasScrolled) {
        XtVaSetValues(scrolledWindow_, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 0, XmNbottomAttachment,
                      XmATTACH_FORM, XmNbottomOffset, 0, nullptr);
        return fwDone;
    }
    if (columnWidget == nullptr || parkWidget == nullptr) return fwInvalid;
    EdgeAttachment column[4];
    EdgeAttachment park[4];
    applCache_->getAttachments(column);
    applPark_->getAttachments(park);
    // The column ends where the park begins; its own position and offset are passed back
    // unchanged.
    int answer = applCache_->setAttachment(columnWidget, edgeBottom, XmATTACH_WIDGET, column[edgeBottom].position,
                                           column[edgeBottom].offset, parkWidget);
    if (answer != 0) return answer;
    // The park hangs above the form's bottom by its height (a negative top
    // offset); the work area ends where the park begins.
    attachments[edgeBottom].offset = -park[edgeTop].offset;
    // A park top offset of -80, for example, becomes a bottom offset of 80 for the work area,
    // which leaves the park's height free beneath it.
    answer = setAttachment(scrolledWindow_, edgeBottom, XmATTACH_FORM, attachments[edgeBottom].position,
                           attachments[edgeBottom].offset, nullptr);
    if (answer != 0) return answer;
    answer = setAttachment(scrolledWindow_, edgeLeft, XmATTACH_WIDGET, attachments[edgeLeft].position,
                           attachments[edgeLeft].offset, columnWidget);
    if (answer != 0) return answer;
    // With a box across the top, the column starts below it instead of at its former attachment.
    if (options.hasBox && boxWidget != nullptr)
        answer = applCache_->setAttachment(columnWidget, edgeTop, XmATTACH_WIDGET, column[edgeTop].position,
                                           column[edgeTop].offset, boxWidget);
    return answer;
}

// The desk does not move by itself: a drag is answered as done and nothing changes.
int ControlDesk::drag(WindowPosition*) { return fwDone; }

int ControlDesk::kind() { return kindControlDesk; }

// The desk has no visibility of its own; the whole parent window is shown or hidden, and raise
// works the same way.
void ControlDesk::setVisible(bool visible) {
    if (ZrInterface* p = parent()) p->setVisible(visible);
}

void ControlDesk::raise() {
    if (ZrInterface* p = parent()) p->raise();
}

// Takes at most one child of each of the three kinds and refuses a second with fwAlreadyHeld.
// Children may call this from their own constructors, as Control does, so only kind() is asked of
// them here.
int ControlDesk::addChild(ZrInterface* child) {
    if (child == nullptr) return fwInvalid;
    const int k = child->kind();
    if (k != kindApplCache && k != kindApplPark && k != kindControl) return fwInvalid;
    ObjectLstIter it(children_);
    while (auto* other = static_cast<ZrInterface*>(it++))
        if (other->kind() == k) return fwAlreadyHeld;
    if (k == kindApplCache) applCache_ = static_cast<ApplCache*>(child);
    if (k == kindApplPark) applPark_ = static_cast<ApplPark*>(child);
    return Relative::addChild(child);
}

int ControlDesk::removeChild(ZrInterface* child) {
    // An unknown child is turned away before any field is touched.
    if (children_ == nullptr || !children_->isIn(child)) return fwNotInList;
    if (child == applCache_) applCache_ = nullptr;
    if (child == applPark_) applPark_ = nullptr;
    if (child == control) control = nullptr;
    const int answer = Relative::removeChild(child);
    return destroying ? fwDone : answer;
}

// Arrows are needed only while the desk is maximized, when the column is hidden and cannot be used
// to choose. They appear when the column's count passes one, so with the second application. The
// work area is fitted even if the desk has no strips.
void ControlDesk::addApplication(ApplShell* appl) {
    if (options.hasScrolled && applCache_ != nullptr) {
        applCache_->add(appl);
        if (maximized && upArrow != nullptr && !XtIsManaged(upArrow) && applCache_->count() > 1) showArrows();
    }
    fitWorkArea();
}

// The counterpart of addApplication: the arrows go again once one application or none is left in
// the column.
void ControlDesk::removeApplication(ApplShell* appl) {
    if (!options.hasScrolled || applCache_ == nullptr) return;
    applCache_->removeAndReselect(appl);
    if (maximized && upArrow != nullptr && XtIsManaged(upArrow) && applCache_->count() <= 1) hideArrows();
}

void ControlDesk::parkApplication(ApplShell* appl) {
    if (options.hasScrolled && applPark_ != nullptr) applPark_->park(appl);
}

void ControlDesk::unparkApplication(ApplShell* appl) {
    if (options.hasScrolled && applPark_ != nullptr) applPark_->unpark(appl);
}

// This and the next four methods pass straight to the column, each to a different operation.
// Unlike addApplication and removeApplication they neither update the arrows nor fit the work
// area.
void ControlDesk::selectApplication(ApplShell* appl) {
    if (applCache_ != nullptr) applCache_->switchTo(appl);
}

void ControlDesk::activateApplication(ApplShell* appl) {
    if (applCache_ != nullptr) applCache_->select(appl);
}

void ControlDesk::adoptApplication(ApplShell* appl) {
    if (applCache_ != nullptr) applCache_->addIfEmpty(appl);
}

void ControlDesk::cacheApplication(ApplShell* appl) {
    if (applCache_ != nullptr) applCache_->makeCurrent(appl);
}

void ControlDesk::uncacheApplication(ApplShell* appl) {
    if (applCache_ != nullptr) applCache_->remove(appl);
}

ApplShell* ControlDesk::currentApplication() {
    return applCache_ != nullptr ? applCache_->currentApplication() : nullptr;
}

// Parked applications count here too, whereas hasCachedApplications looks at the column alone.
bool ControlDesk::hasApplications() {
    return hasCachedApplications() || (applPark_ != nullptr && applPark_->hasIcons());
}

bool ControlDesk::hasCachedApplications() { return applCache_ != nullptr && applCache_->hasIcons(); }

// Hides the strips and stretches the work area over their place. A second call, or a desk without
// strips, changes nothing.
void ControlDesk::maximize() {
    if (maximized || !options.hasScrolled) return;
    if (applPark_ != nullptr) applPark_->setVisible(false);
    if (applCache_ != nullptr) applCache_->setVisible(false);
    XtVaSetValues(scrolledWindow_, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 0, XmNbottomAttachment,
                  XmATTACH_FORM, XmNbottomOffset, 0, nullptr);
    if (applCache_ != nullptr && applCache_->count() > 1) showArrows();
    // The two menu items are kept opposite, so that only the command that would change something
    // can be chosen.
    setItemSensitive(12, "maximize", false);
    setItemSensitive(13, "minimize", true);
    maximized = true;
}

// Undoes maximize. The work area is now tied to the strip widgets themselves, not to the form with
// the park's height as offset as in attachAreas; the zero offsets set by maximize stay.
void ControlDesk::minimize() {
    if (!maximized || !options.hasScrolled) return;
    Widget columnWidget = applCache_ != nullptr ? applCache_->workWidget() : nullptr;
    Widget parkWidget = applPark_ != nullptr ? applPark_->workWidget() : nullptr;
    if (applPark_ != nullptr) applPark_->setVisible(true);
    if (applCache_ != nullptr) applCache_->setVisible(true);
    // A desk without both strips keeps the work area on the form.
    if (columnWidget != nullptr && parkWidget != nullptr)
        XtVaSetValues(scrolledWindow_, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, columnWidget,
                      XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, parkWidget, nullptr);
    if (upArrow != nullptr && XtIsManaged(upArrow)) hideArrows();
    setItemSensitive(13, "minimize", false);
    setItemSensitive(12, "maximize", true);
    maximized = false;
}

// Sizes the work form to the clip window but not below the configured minimum, each direction
// judged separately. With a minimum width of 400 and a vertical highlight of 2, a clip 600 wide
// gives 598, and one 300 wide gives 400, which is then scrolled.
void ControlDesk::fitWorkArea() {
    Widget clip = nullptr;
    XtVaGetValues(scrolledWindow_, XmNclipWindow, &clip, nullptr);
    if (clip == nullptr) return;
    Dimension width = 0, height = 0;
    XtVaGetValues(clip, XmNwidth, &width, XmNheight, &height, nullptr);
    const EuiResources& res = resources();
    const Dimension minWidth = res.controlDeskApplMinWidth;
    const Dimension minHeight = res.controlDeskApplMinHeight;
    // The subtraction is done only above the minimum, so it cannot wrap.
    const Dimension formWidth = width > minWidth ? static_cast<Dimension>(width - vsbHighlight) : minWidth;
    const Dimension formHeight = height > minHeight ? static_cast<Dimension>(height - hsbHighlight) : minHeight;
    XtVaSetValues(applicationWidget_, XmNwidth, formWidth, XmNheight, formHeight, nullptr);
}

// Both arrows are made in the same loop, so testing the upper one is enough. The box gives up its
// right end to the down arrow, the left one of the pair.
void ControlDesk::showArrows() {
    if (upArrow == nullptr) return;
    XtManageChild(upArrow);
    XtManageChild(downArrow);
    XtVaSetValues(boxWidget, XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget, downArrow, XmNrightOffset, 0,
                  nullptr);
}

void ControlDesk::hideArrows() {
    if (upArrow == nullptr) return;
    XtUnmanageChild(upArrow);
    XtUnmanageChild(downArrow);
    // The box is tied to the form again, so it takes back the room the arrows had.
    XtVaSetValues(boxWidget, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 0, nullptr);
}

void ControlDesk::arrowActivated(Widget arrow) {
    if (applCache_ == nullptr) return;
    // Only the up arrow is compared; a press on another widget counts as the down arrow and
    // selects the next application.
    if (arrow == upArrow)
        applCache_->selectPrevious();
    else
        applCache_->selectNext();
}

// Refits the work area whenever the scrolled window changes size. It is unmapped meanwhile so that
// the passes in between do not show.
void resizeCDScrolled(Widget w, XtPointer clientData, XEvent* event, Boolean*) {
    auto* desk = static_cast<ControlDesk*>(clientData);
    // StructureNotifyMask also delivers map and unmap events, including those caused by the two
    // calls in this handler; the type test drops them, so the handler does not set itself off
    // again.
    if (event == nullptr || event->type != ConfigureNotify || desk == nullptr) return;
    Display* display = XtDisplay(w);
    // The window is 0 until the widget is realized; the unmapping and mapping are left out then.
    Window window = XtWindow(desk->scrolledWindow());
    if (window != 0) XUnmapWindow(display, window);
    if (desk->hasCachedApplications()) {
        // The second pass sees the scroll bars the first may have added or
        // taken away.
        desk->fitWorkArea();
        desk->fitWorkArea();
        // The nudge comes after both passes, when the form has its final size. XSync waits until
        // the server has handled it, before the window is mapped again.
        if (ApplShell* current = desk->currentApplication()) {
            current->nudgeWindow();
            XFlush(display);
            XSync(display, False);
        }
    }
    if (window != 0) XMapWindow(display, window);
}

// Runs on every scroll bar step, so that the current application is nudged after the work area has
// moved beneath the clip window. With an empty column there is nothing to do.
void configureApplCB(Widget w, XtPointer clientData, XtPointer) {
    auto* desk = static_cast<ControlDesk*>(clientData);
    ApplShell* current = desk != nullptr ? desk->currentApplication() : nullptr;
    if (current == nullptr) return;
    current->nudgeWindow();
    XFlush(XtDisplay(w));
    XSync(XtDisplay(w), False);
}

void arrowCallbackFunction(Widget w, XtPointer clientData, XtPointer) {
    if (auto* desk = static_cast<ControlDesk*>(clientData)) desk->arrowActivated(w);
}
