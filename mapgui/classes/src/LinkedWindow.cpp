// The linked window: a form in a pane of a main window, with an optional icon
// box strip across its top that carries drag and drop, and the application
// area below it (a form, or for the control desk a scrolled window around one).
#include "classes/Reparent.h"

#include <Xm/Form.h>
#include <Xm/ScrolledW.h>
#include <Xm/Xm.h>

#include <string>

#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "classes/MainWindow.h"
#include "classes/WindowDrag.h"
#include "widgets/WidgetShield.h"
#include "widgets/XzrBox.h"
#include "widgets/XzrUtil.h"

namespace {

const char* const kSource = "./nl_LinkedWindow";

// Variant 5: the view area's strip starts at 12 percent, leaving room for
// its size buttons on the left.
constexpr int kViewBoxHeight = 20;
constexpr int kViewBoxLeft = 12;

// The form's background argument: a colour, or a picture file name, which a
// Motif form does not read (such a background shows nothing there).
void backgroundArg(Arg* args, Cardinal* n, const Background& background, Widget colourWidget) {
    // Kind 1 is a colour name, converted to a pixel through the given widget.
    if (background.kind == 1) {
        XtSetArg(args[*n], XmNbackground, XzrConvertColor(colourWidget, background.name));
    } else {
        XtSetArg(args[*n], const_cast<char*>("fileName"), background.name);
    }
    // The caller's count goes up by one in both cases, so the array needs one free slot.
    ++*n;
}

}  // namespace

LinkedWindow::LinkedWindow(ZrInterface* parent, LinkedWindowOptions opts, Cursor cursor, const char* name,
                           int horizontalAnchor, int verticalAnchor, WindowGeometry geometry, Background background,
                           ColourCode colourCode, int variant, int* status)
    : LinkedWindow(parent, opts, cursor, name, horizontalAnchor, verticalAnchor, geometry, background, colourCode,
                   variant, true, status) {}

// Builds the widget tree under the pane that the main window keeps for this variant. With
// manageNow the widgets are managed at once, otherwise they wait for manageWidgets. On failure
// status holds fwInvalid and no widget has been created. The background parameter is called bg so
// that the name background below means the member, the object's own copy.
LinkedWindow::LinkedWindow(ZrInterface* parent, LinkedWindowOptions opts, Cursor cursor, const char* name,
                           int horizontalAnchor, int verticalAnchor, WindowGeometry geometry, Background bg,
                           ColourCode colourCode, int variant, bool manageNow, int* status)
    : Reparent(parent, cursor, name, horizontalAnchor, verticalAnchor, geometry, bg, colourCode) {
    *status = fwDone;
    // The kind is checked before the cast to MainWindow further down, which would be invalid for
    // another parent.
    if (!parent || parent->kind() != kindMainWindow) {
        *status = fwInvalid;
        return;
    }
    EuiResources* res = _displayShellPtr->resources;
    options = opts;
    areaWidget = static_cast<MainWindow*>(parent)->paneForKind(variant);
    if (!areaWidget) {
        // Only the view-area and control-desk panes hold linked windows.
        *status = fwInvalid;
        return;
    }
    // Call it for a parent before its children: manageWidgets walks the recorded list from the end
    // and so reaches the parent last.
    auto place = [&](Widget w) {
        if (manageNow)
            XtManageChild(w);
        else
            addManagedWidget(w);
    };

    Arg args[24];
    Cardinal n = 0;
    // The count is raised outside XtSetArg because the macro evaluates its first argument more
    // than once.
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNtopOffset, 0), ++n;
    XtSetArg(args[n], XmNleftOffset, 0), ++n;
    XtSetArg(args[n], XmNrightOffset, 0), ++n;
    XtSetArg(args[n], XmNbottomOffset, 0), ++n;
    backgroundArg(args, &n, background, areaWidget);
    Widget form = wsCreateWidget(kSource, __LINE__, "XtCreateWidget", const_cast<char*>("reparenteableWidget"),
                                 xmFormWidgetClass, areaWidget, args, n);
    // The one form serves as both the outer widget and the work widget.
    setWidget(form);
    setWorkWidget(form);
    place(form);

    // Stays 0 without an icon box, and the application area then starts at the very top of the
    // form.
    int boxHeight = 0;
    if (options.hasBox) {
        int boxLeft = 0;
        if (variant == kindViewArea) {
            boxHeight = kViewBoxHeight;
            boxLeft = kViewBoxLeft;
        } else {
            boxHeight = res->controlDeskBoxHeight;
        }
        const char* colour = variant == kindViewArea ? "gray" : res->controlDeskBoxColor;
        Pixel boxPixel = XzrConvertColor(areaWidget, colour);
        // A missing icon name counts as empty. A name "desk" gives the two bitmap files "desk.p"
        // and "desk.m". Both strings must live until the box is created, since the argument list
        // holds only their pointers.
        std::string dragIcon = res->controlDeskDragIconName ? res->controlDeskDragIconName : "";
        std::string fBitmap = dragIcon + ".p";
        std::string mBitmap = dragIcon + ".m";
        // The array is used again from the start; the longest list, the control desk's box with 20
        // entries, fits its 24 slots.
        n = 0;
        XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM), ++n;
        XtSetArg(args[n], XmNtopOffset, 0), ++n;
        // The bottom edge hangs on the form's top edge, and the negative offset moves it down.
        // With a box height of 20 the strip covers the top 20 pixels whatever the form's height.
        XtSetArg(args[n], XmNbottomAttachment, XmATTACH_OPPOSITE_FORM), ++n;
        XtSetArg(args[n], XmNbottomOffset, -boxHeight), ++n;
        XtSetArg(args[n], XmNleftAttachment, XmATTACH_POSITION), ++n;
        XtSetArg(args[n], XmNleftPosition, boxLeft), ++n;
        XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM), ++n;
        XtSetArg(args[n], XmNrightOffset, 0), ++n;
        XtSetArg(args[n], XmNbackground, boxPixel), ++n;
        XtSetArg(args[n], const_cast<char*>("iconType"), 1), ++n;
        XtSetArg(args[n], const_cast<char*>("statusColor"), boxPixel), ++n;
        XtSetArg(args[n], const_cast<char*>("iconColor"), boxPixel), ++n;
        XtSetArg(args[n], const_cast<char*>("boxColor"), boxPixel), ++n;
        XtSetArg(args[n], const_cast<char*>("iconWidth"), 0), ++n;
        XtSetArg(args[n], const_cast<char*>("iconHeight"), 0), ++n;
        if (variant == kindControlDesk) {
            XtSetArg(args[n], const_cast<char*>("boxFontList"), res->controlDeskTitleFont), ++n;
            XtSetArg(args[n], const_cast<char*>("boxMenuFontList"), res->controlDeskTitleFont), ++n;
            XtSetArg(args[n], const_cast<char*>("fBitmapFile"), fBitmap.c_str()), ++n;
            XtSetArg(args[n], const_cast<char*>("mBitmapFile"), mBitmap.c_str()), ++n;
            XtSetArg(args[n], const_cast<char*>("dragIcon"), True), ++n;
        }
        boxWidget = wsCreateWidget(kSource, __LINE__, "XtCreateWidget", const_cast<char*>("linkedWindowBox"),
                                   xzrBoxWidgetClass, form, args, n);
        place(boxWidget);
        // One record serves both callbacks. It belongs to this object and must outlive their
        // registration.
        client = new ClientType{form, this, _displayShellPtr};
        XtAddCallback(boxWidget, "dropCallback", dropCallback, client);
        XtAddCallback(boxWidget, "dragCallback", dragCallback, client);
    }

    // Either option insets the application area on the left and at the bottom by the scrolled box
    // sizes from the resources.
    const bool aside = options.hasScrolled || options.hasControl;
    n = 0;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNtopOffset, boxHeight), ++n;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNleftOffset, aside ? res->scrolledBoxBoxWidth : 0), ++n;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNrightOffset, 0), ++n;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNbottomOffset, aside ? res->scrolledBoxBoxHeight : 0), ++n;
    backgroundArg(args, &n, background, areaWidget);
    // The control desk puts a scrolled window where the other variant has its form. With the
    // automatic policy Motif scrolls the inner form itself and shows the bars only as needed.
    if (variant == kindControlDesk) {
        XtSetArg(args[n], XmNscrollBarDisplayPolicy, XmAS_NEEDED), ++n;
        XtSetArg(args[n], XmNscrollingPolicy, XmAUTOMATIC), ++n;
        scrolledWindow_ = wsCreateWidget(kSource, __LINE__, "XtCreateWidget", const_cast<char*>("applicationWidget"),
                                         xmScrolledWindowWidgetClass, form, args, n);
        // Only the background is passed on: the attachments belong to the scrolled window, which
        // is the form's child, while the inner form is not.
        n = 0;
        backgroundArg(args, &n, background, areaWidget);
        applicationWidget_ = wsCreateWidget(kSource, __LINE__, "XtCreateWidget",
                                            const_cast<char*>("applicationWidget"), xmFormWidgetClass,
                                            scrolledWindow_, args, n);
        // The scrolled window goes first, so that a delayed manageWidgets manages the inner form
        // before it.
        place(scrolledWindow_);
        place(applicationWidget_);
    } else {
        applicationWidget_ = wsCreateWidget(kSource, __LINE__, "XtCreateWidget",
                                            const_cast<char*>("applicationWidget"), xmFormWidgetClass, form, args, n);
        place(applicationWidget_);
    }
}

// Takes the callbacks off before the widgets go. Xt may put off the real destruction until the
// current event has been handled, and a callback still registered by then would use the deleted
// client record.
LinkedWindow::~LinkedWindow() {
    destroying = true;
    if (Widget form = widget_) {
        if (options.hasBox && boxWidget) {
            XtRemoveCallback(boxWidget, "dropCallback", dropCallback, client);
            XtRemoveCallback(boxWidget, "dragCallback", dragCallback, client);
        }
        // A form already on its way out, for instance because its parent was destroyed, must not
        // be destroyed a second time.
        if (!XzrIsBeingDestroyed(form)) {
            // Off the screen before the pane lays itself out again.
            XtUnmanageChild(form);
            // Waits until the X server has carried out the unmapping before the destruction
            // starts.
            XSync(XtDisplay(form), False);
            wsDestroyWidget(kSource, __LINE__, "XtDestroyWidget", form);
        }
        setWidget(nullptr);
        setWorkWidget(nullptr);
    }
    delete client;
    client = nullptr;
}
