/*
 * Builds a framed pane with a Tree button, a Tools button or both, and brings the shell holding
 * the navigation tree or the tool palette to the front when one is pressed. Both constructors end
 * in createWidgets, which registers the pane with its parent before it makes any widget and
 * reports through status. The button callbacks carry the pane as client data, check that it is
 * still live and hand over to its methods, which climb from the tree or palette to the enclosing
 * shell. The top and right edges hang on two neighbour widgets while the pane is visible and fall
 * back to saved percent positions when it is hidden.
 */
#include "classes/Control.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/PushB.h>
#include <Xm/Xm.h>

#include <initializer_list>

#include "classes/Catalog.h"
#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "classes/NavTreeMgr.h"
#include "classes/ToolPalette.h"
#include "model/Xbase.h"
#include "widgets/WidgetShield.h"
#include "widgets/XzrUtil.h"

namespace {

constexpr const char* kSource = "./nl_Control";

// Brings the shell that holds window to the front: its own shell, or the
// main shell when it is integrated there.
void raiseHoldingShell(ZrInterface* window) {
    // The climb starts at the parent, so the window itself is never raised. It stops at the
    // nearest shell; a null window or a chain without a shell does nothing.
    for (ZrInterface* w = window ? window->parent() : nullptr; w; w = w->parent()) {
        if (w->kind() == kindShell) {
            w->raise();
            return;
        }
    }
}

}  // namespace

// Passes 1 for manage, so the widgets are managed as they are made.
Control::Control(ZrInterface* parent, ControlFlags flags, Widget upper, Widget right, Cursor cursor,
                 const char* name, int horizontalAnchor, int verticalAnchor, WindowGeometry geometry,
                 Background background, ColourCode colourCode, int* status)
    : Control(parent, flags, upper, right, cursor, name, horizontalAnchor, verticalAnchor, geometry, background,
              colourCode, 1, status) {}

Control::Control(ZrInterface* parent, ControlFlags flags, Widget upper, Widget right, Cursor cursor,
                 const char* name, int horizontalAnchor, int verticalAnchor, WindowGeometry geometry,
                 Background background, ColourCode colourCode, unsigned char manage, int* status)
    : LayoutConstraints(parent, cursor, name, horizontalAnchor, verticalAnchor, geometry, background, colourCode) {
    createWidgets(flags, upper, right, manage, status);
}

// With manageNow zero the widget is only collected through addManagedWidget and stays unmanaged
// for now; ControlDesk builds its pane this way.
void Control::place(Widget w) {
    if (manageNow)
        XtManageChild(w);
    else
        addManagedWidget(w);
}

// May stop at several points with a partly built pane. The widget pointers are nulled first so
// that the destructor can tell what exists.
void Control::createWidgets(ControlFlags flags, Widget upper, Widget right, unsigned char manage, int* status) {
    kind_ = kindControl;
    frame = form = treeButton = toolsButton = nullptr;
    upperNeighbour = upper;
    rightNeighbour = right;
    manageNow = manage;
    *status = parent_ ? parent_->addChild(this) : fwInvalid;
    // A null parent has given fwInvalid, so past this return parent_ can be used without a test.
    if (*status != fwDone) return;
    attached = flags.attached;
    hasTree = flags.hasTree;
    hasTools = flags.hasTools;
    // The percent places of the two edges that can be tied to neighbours,
    // for the times they are not.
    topPosition = attachments[edgeTop].position;
    rightPosition = attachments[edgeRight].position;
    EuiResources* res = getEuiResources();
    const char* colour = res->defaultColor ? res->defaultColor : "gray";
    Widget parentWidget = parent_->workWidget();

    // The array is shared by all the widgets, with n reset for each. The longest list, a button
    // with a font, takes 13 of the 16 places.
    Arg args[16];
    Cardinal n = 0;
    XtSetArg(args[n], XmNleftAttachment, attachments[edgeLeft].attachment), ++n;
    XtSetArg(args[n], XmNleftPosition, attachments[edgeLeft].position), ++n;
    XtSetArg(args[n], XmNbottomAttachment, attachments[edgeBottom].attachment), ++n;
    XtSetArg(args[n], XmNbottomPosition, attachments[edgeBottom].position), ++n;
    XtSetArg(args[n], XmNshadowType, XmSHADOW_IN), ++n;
    XtSetArg(args[n], XmNmarginWidth, 2), ++n;
    XtSetArg(args[n], XmNmarginHeight, 2), ++n;
    XtSetArg(args[n], XmNbackground, XzrConvertColor(parentWidget, colour)), ++n;
    frame = wsCreateWidget(kSource, __LINE__, "XtCreateWidget", const_cast<char*>("frameControl"),
                           xmFrameWidgetClass, parentWidget, args, n);
    setWidget(frame);
    place(frame);
    // Without attached the two edges are left alone here; a later setVisible ties them to the
    // neighbours all the same.
    if (attached) {
        *status = setAttachment(frame, edgeTop, XmATTACH_WIDGET, topPosition, 0, upperNeighbour);
        if (*status != fwDone) return;
        *status = setAttachment(frame, edgeRight, XmATTACH_WIDGET, rightPosition, 0, rightNeighbour);
        if (*status != fwDone) return;
    }

    n = 0;
    XtSetArg(args[n], XmNbackground, XzrConvertColor(parentWidget, colour)), ++n;
    form = wsCreateWidget(kSource, __LINE__, "XtCreateWidget", const_cast<char*>("formControl"), xmFormWidgetClass,
                          frame, args, n);
    place(form);

    // Holds what differs between the two buttons, so that one loop can make either.
    struct Button {
        const char* name;
        int number;
        const char* text;
        XmFontList font;
        XtCallbackProc callback;
        int top, bottom;
        Widget* widget;
    };
    // Two buttons share the height, in percent of the form: the tree takes 1 to 49 and the tools
    // 51 to 99. A single button takes 1 to 99.
    const bool both = hasTree && hasTools;
    const Button tree{"navigationTreeWidget", 20, "Tree", res->treeButtonFont, navigationTreeProc, 1, both ? 49 : 99,
                      &treeButton};
    const Button tools{"toolPaletteWidget", 4, "Tools", res->toolsButtonFont, toolPaletteProc, both ? 51 : 1, 99,
                       &toolsButton};
    const Pixel buttonBackground = XzrConvertColor(form, colour);
    for (const Button* b : {hasTree ? &tree : nullptr, hasTools ? &tools : nullptr}) {
        if (!b) continue;
        XmString label = XzrCreateString(catalogMessage(1, b->number, b->text));
        n = 0;
        XtSetArg(args[n], XmNwidth, 10), ++n;
        XtSetArg(args[n], XmNheight, 10), ++n;
        XtSetArg(args[n], XmNleftAttachment, XmATTACH_POSITION), ++n;
        XtSetArg(args[n], XmNleftPosition, 1), ++n;
        XtSetArg(args[n], XmNrightAttachment, XmATTACH_POSITION), ++n;
        XtSetArg(args[n], XmNrightPosition, 99), ++n;
        XtSetArg(args[n], XmNtopAttachment, XmATTACH_POSITION), ++n;
        XtSetArg(args[n], XmNtopPosition, b->top), ++n;
        XtSetArg(args[n], XmNbottomAttachment, XmATTACH_POSITION), ++n;
        XtSetArg(args[n], XmNbottomPosition, b->bottom), ++n;
        XtSetArg(args[n], XmNbackground, buttonBackground), ++n;
        XtSetArg(args[n], XmNlabelString, label), ++n;
        // The comma ties ++n to the condition as well, so without a font no unset entry is
        // counted.
        if (b->font) XtSetArg(args[n], XmNfontList, b->font), ++n;
        *b->widget = wsCreateWidget(kSource, __LINE__, "XtCreateWidget", const_cast<char*>(b->name),
                                    xmPushButtonWidgetClass, form, args, n);
        XtAddCallback(*b->widget, XmNactivateCallback, b->callback, this);
        place(*b->widget);
        // The label widget keeps its own copy of the compound string, so this one is freed on each
        // round.
        XmStringFree(label);
    }
}

Control::~Control() {
    destroying = true;
    // Xt removes a callback only when both procedure and client data match, so these calls must
    // mirror the ones that added them.
    if (hasTree && treeButton) XtRemoveCallback(treeButton, XmNactivateCallback, navigationTreeProc, this);
    if (hasTools && toolsButton) XtRemoveCallback(toolsButton, XmNactivateCallback, toolPaletteProc, this);
    // The display is fetched while a widget still exists, because the XSync at the end needs it
    // after the frame has gone.
    Display* dpy = form ? XtDisplay(form) : frame ? XtDisplay(frame) : nullptr;
    // Destroying the frame takes the form and the buttons with it. A frame already on its way out
    // is not destroyed a second time.
    if (frame && !XzrIsBeingDestroyed(frame)) wsDestroyWidget(kSource, __LINE__, "XtDestroyWidget", frame);
    frame = form = treeButton = toolsButton = nullptr;
    setWidget(nullptr);
    if (dpy) XSync(dpy, False);
}

int Control::kind() { return kindControl; }

// Maps or unmaps the window without changing the managed state. An unrealized frame has no window
// yet, so only its attachments change. Hidden, the top and right edges let go of the neighbours
// and use their percent positions.
void Control::setVisible(bool visible) {
    if (!frame) return;
    if (XtIsRealized(frame)) {
        if (visible)
            XMapWindow(XtDisplay(frame), XtWindow(frame));
        else
            XUnmapWindow(XtDisplay(frame), XtWindow(frame));
    }
    const int attachment = visible ? XmATTACH_WIDGET : XmATTACH_POSITION;
    setAttachment(frame, edgeTop, attachment, topPosition, 0, upperNeighbour);
    setAttachment(frame, edgeRight, attachment, rightPosition, 0, rightNeighbour);
}

// Unlike setVisible, this takes the frame in or out of the parent's layout and leaves the
// attachments as they are.
void Control::setManaged(bool managed) {
    if (!frame) return;
    if (managed)
        XtManageChild(frame);
    else
        XtUnmanageChild(frame);
}

// Does nothing when the pane was made without a tree button or when there is no display shell or
// tree manager.
void Control::navigationTreeActivated() {
    if (!treeButton || !_displayShellPtr) return;
    if (NavTreeMgr* manager = _displayShellPtr->navTreeMgr()) raiseHoldingShell(manager);
}

void Control::toolPaletteActivated() {
    if (!toolsButton || !_displayShellPtr) return;
    if (ToolPalette* palette = _displayShellPtr->toolPalette()) raiseHoldingShell(palette);
}

void navigationTreeProc(Widget, XtPointer clientData, XtPointer) {
    auto* pane = static_cast<Control*>(clientData);
    if (ZrInterface::isLive(pane)) pane->navigationTreeActivated();
}

void toolPaletteProc(Widget, XtPointer clientData, XtPointer) {
    auto* pane = static_cast<Control*>(clientData);
    if (ZrInterface::isLive(pane)) pane->toolPaletteActivated();
}
