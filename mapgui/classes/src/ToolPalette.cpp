// The tool palette: an optional title box to drag it by, and a scrolled
// column with the framework's own tools, a separator and the tools of the
// registered applications. It lives beside the main window in the main
// shell or alone in a "Tools" shell, and moves between the two.
#include "classes/ToolPalette.h"

#include <X11/IntrinsicP.h>
#include <Xm/Form.h>
#include <Xm/ScrolledW.h>
#include <Xm/Separator.h>
#include <Xm/Xm.h>

#include "classes/Catalog.h"
#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "classes/Shell.h"
#include "classes/Tool.h"
#include "classes/WindowDrag.h"
#include "widgets/WidgetShield.h"
#include "widgets/XzrBox.h"
#include "widgets/XzrUtil.h"

namespace {

const char* const kSource = "./nl_ToolPalette";

// Xt names its resources with writable strings.
String resourceName(const char* name) { return const_cast<String>(name); }
// Used both as the title box's height and as the scrolled window's top offset, so the column
// starts right under the title.
constexpr int kTitleHeight = 30;

// A palette of six tool buttons in two columns.
const XRectangle kToolsFrames[] = {
    {0, 0, 46, 47}, {5, 4, 16, 11}, {25, 4, 16, 11}, {5, 18, 16, 11}, {25, 18, 16, 11}, {5, 32, 16, 11},
    {25, 32, 16, 11},
};
// One fill for each small frame, in the same order. Frame {5, 4, 16, 11} spans x 5 to 21 and y 4
// to 15; fill {9, 7, 9, 6} spans x 9 to 17 and y 7 to 12, leaving 3 clear pixels at each side and
// 2 above and below.
const XRectangle kToolsFills[] = {
    {9, 7, 9, 6}, {29, 7, 9, 6}, {9, 21, 9, 6}, {29, 21, 9, 6}, {9, 35, 9, 6}, {29, 35, 9, 6},
};

// Null when there is no list, no last tool or no box on that tool; callers then treat the column's
// part as having nothing to hang under.
Widget lastBox(ObjectLst* list) {
    auto* tool = list != nullptr ? static_cast<Tool*>(list->getLast()) : nullptr;
    return tool != nullptr ? tool->widget() : nullptr;
}

bool isEmpty(ObjectLst* list) { return list == nullptr || list->length() == 0; }

Tool* asTool(ZrInterface* window) {
    if (window == nullptr || window->kind() != kindTool) return nullptr;
    return static_cast<Tool*>(window);
}

}  // namespace

// Builds from the outside in: form, optional title box, scrolled window, column. Only then does
// the palette join its parent, whose answer becomes the status. `status` may be null.
ToolPalette::ToolPalette(ZrInterface* parent, bool withBox, Cursor cursor, const char* name, int horizontalAnchor,
                         int verticalAnchor, WindowGeometry geometry, Background background, ColourCode colourCode,
                         int* status)
    : Reparent(parent, cursor, name, horizontalAnchor, verticalAnchor, geometry, background, colourCode) {
    tools = new ObjectLst;
    applTools = new ObjectLst;
    kind_ = kindToolPalette;
    if (status != nullptr) *status = fwDone;
    EuiResources* res = Tool::frameworkResources();
    // The background is used below as a colour name, so one of another kind is replaced by the
    // default colour. `this->` is needed because the parameter hides the member.
    if (this->background.kind != 1) {
        Background colour{res->defaultColor, 1};
        setBackground(&colour);
    }
    hasBox = withBox;
    Widget parentWidget = parent != nullptr ? parent->workWidget() : nullptr;
    // Without a parent widget the palette keeps its two empty lists but gets no widgets.
    if (parentWidget == nullptr) {
        if (status != nullptr) *status = fwInvalid;
        return;
    }

    Pixel colour = XzrConvertColor(parentWidget, this->background.name);
    const EdgeAttachment* a = attachments;
    Arg args[20];
    Cardinal n = 0;
    XtSetArg(args[n], XmNtopAttachment, a[edgeTop].attachment), ++n;
    XtSetArg(args[n], XmNtopPosition, a[edgeTop].position), ++n;
    XtSetArg(args[n], XmNleftAttachment, a[edgeLeft].attachment), ++n;
    XtSetArg(args[n], XmNleftPosition, a[edgeLeft].position), ++n;
    XtSetArg(args[n], XmNrightAttachment, a[edgeRight].attachment), ++n;
    XtSetArg(args[n], XmNrightPosition, a[edgeRight].position), ++n;
    XtSetArg(args[n], XmNbottomAttachment, a[edgeBottom].attachment), ++n;
    XtSetArg(args[n], XmNbottomPosition, a[edgeBottom].position), ++n;
    XtSetArg(args[n], XmNbackground, colour), ++n;
    // Created unmanaged, so nothing shows until setVisible(true) manages it.
    paletteForm = wsCreateWidget(kSource, __LINE__, "XtCreateWidget", const_cast<char*>("toolPalette"),
                                 xmFormWidgetClass, parentWidget, args, n);
    setWidget(paletteForm);

    int top = 0;
    if (hasBox) {
        n = 0;
        XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM), ++n;
        XtSetArg(args[n], XmNtopOffset, 0), ++n;
        // A bottom edge attached to the opposite side is measured from the form's top, and a
        // negative offset moves it down. With -30 the title stays 30 pixels high however tall the
        // form gets.
        XtSetArg(args[n], XmNbottomAttachment, XmATTACH_OPPOSITE_FORM), ++n;
        XtSetArg(args[n], XmNbottomOffset, -kTitleHeight), ++n;
        XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM), ++n;
        XtSetArg(args[n], XmNleftOffset, 0), ++n;
        XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM), ++n;
        XtSetArg(args[n], XmNrightOffset, 0), ++n;
        XtSetArg(args[n], XmNbackground, colour), ++n;
        XtSetArg(args[n], resourceName("statusColor"), colour), ++n;
        XtSetArg(args[n], resourceName("iconColor"), colour), ++n;
        XtSetArg(args[n], resourceName("boxColor"), colour), ++n;
        XtSetArg(args[n], resourceName("iconType"), 1), ++n;
        boxWidget = wsCreateManagedWidget(kSource, __LINE__, "XtCreateManagedWidget", const_cast<char*>("boxTool"),
                                          xzrBoxWidgetClass, paletteForm, args, n);
        // The record names the palette's form, not the title box: the box is just the handle for
        // the whole palette.
        clientData = new ClientType{paletteForm, this, _displayShellPtr};
        XtAddCallback(boxWidget, "dropCallback", dropCallback, clientData);
        XtAddCallback(boxWidget, "dragCallback", dragCallback, clientData);
        // The title is written when the palette is integrated; in a shell of its own the shell's
        // title does that work, and detach() empties this one.
        if (res->toolPaletteIntegrated) setTitle(catalogMessage(1, 4, "Tools"));
        top = kTitleHeight;
    }

    n = 0;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNtopOffset, top), ++n;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNbottomOffset, 0), ++n;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNleftOffset, 0), ++n;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNrightOffset, 0), ++n;
    // Constant policy keeps the scrolled window at the size it is given instead of growing to its
    // contents. With automatic scrolling Motif makes the clip window and the scroll bars itself,
    // hence the queries for them below.
    XtSetArg(args[n], XmNvisualPolicy, XmCONSTANT), ++n;
    XtSetArg(args[n], XmNscrollBarDisplayPolicy, XmAS_NEEDED), ++n;
    XtSetArg(args[n], XmNscrollingPolicy, XmAUTOMATIC), ++n;
    XtSetArg(args[n], XmNbackground, colour), ++n;
    scrolledWindow = wsCreateManagedWidget(kSource, __LINE__, "XtCreateManagedWidget", const_cast<char*>("scrolledW"),
                                           xmScrolledWindowWidgetClass, paletteForm, args, n);

    Widget clip = nullptr;
    XtVaGetValues(scrolledWindow, XmNclipWindow, &clip, nullptr);
    Dimension clipWidth = 0, clipHeight = 0;
    if (clip != nullptr) {
        XtVaSetValues(clip, XmNbackground, colour, nullptr);
        XtVaGetValues(clip, XmNwidth, &clipWidth, XmNheight, &clipHeight, nullptr);
    }

    n = 0;
    XtSetArg(args[n], XmNbackground, colour), ++n;
    XtSetArg(args[n], XmNwidth, clipWidth), ++n;
    XtSetArg(args[n], XmNheight, clipHeight), ++n;
    toolsHouse = wsCreateManagedWidget(kSource, __LINE__, "XtCreateManagedWidget", const_cast<char*>("toolsHouse"),
                                       xmFormWidgetClass, scrolledWindow, args, n);
    // The column is tall enough for any number of tools; its width follows
    // the visible area.
    toolsHouse->core.width = 100;
    // Written straight into the widget's record, which needs IntrinsicP.h, so no geometry request
    // is made. The width is provisional: fitToClip() replaces it.
    toolsHouse->core.height = 2000;
    setWorkWidget(toolsHouse);

    // The destructor must remove this handler and the callback with the same arguments, since Xt
    // matches on them.
    XtAddEventHandler(scrolledWindow, StructureNotifyMask, False, resizeScrolled, this);
    XtAddCallback(scrolledWindow, XmNdestroyCallback, destroyScrolledCB, this);
    Dimension width = 0, height = 0;
    XtVaGetValues(scrolledWindow, XmNwidth, &width, XmNheight, &height, nullptr);
    // The size fitToolsHouse() compares with, so that a first configure event of the same size
    // causes no work.
    lastWidth = width;
    lastHeight = height;

    // `parent` cannot be null here, because the work widget tested above came from it.
    int answer = parent->addChild(this);
    if (status != nullptr) *status = answer;

    Widget horizontal = nullptr, vertical = nullptr;
    XtVaGetValues(scrolledWindow, XmNhorizontalScrollBar, &horizontal, XmNverticalScrollBar, &vertical, nullptr);
    // Keeps both scroll bars out of keyboard traversal.
    if (horizontal != nullptr) XtVaSetValues(horizontal, XmNtraversalOn, False, nullptr);
    if (vertical != nullptr) XtVaSetValues(vertical, XmNtraversalOn, False, nullptr);
}

ToolPalette::~ToolPalette() {
    // Set first: removeChild() checks it and then leaves the column's width alone.
    destroying = true;
    // Kept for the XSync below, when the form is gone.
    Display* display = paletteForm != nullptr ? XtDisplay(paletteForm) : nullptr;
    // The display shell gives up its pointer first, so it cannot reach a half-destroyed palette.
    if (_displayShellPtr != nullptr && _displayShellPtr->toolPalette() == this) _displayShellPtr->forgetToolPalette();
    // The callbacks must go before clientData, which they were given, is deleted.
    if (hasBox && boxWidget != nullptr) {
        XtRemoveCallback(boxWidget, "dropCallback", dropCallback, clientData);
        XtRemoveCallback(boxWidget, "dragCallback", dragCallback, clientData);
    }
    Widget scrolled = scrolledWindow;
    if (scrolled != nullptr) {
        // The column goes with the form; the handler must not see it go.
        XtRemoveEventHandler(scrolled, StructureNotifyMask, False, resizeScrolled, this);
        XtRemoveCallback(scrolled, XmNdestroyCallback, destroyScrolledCB, this);
        scrolledWindow = nullptr;
    }
    if (paletteForm != nullptr) {
        // If the parent is already destroying the form, a second destroy is left out.
        if (!XzrIsBeingDestroyed(paletteForm)) wsDestroyWidget(kSource, __LINE__, "XtDestroyWidget", paletteForm);
        paletteForm = nullptr;
        setWidget(nullptr);
    }
    // The title box and the column are descendants of the form and went with it, so their pointers
    // are just cleared.
    boxWidget = nullptr;
    toolsHouse = nullptr;
    setWorkWidget(nullptr);
    delete clientData;
    clientData = nullptr;
    // The tools outlive the palette (their creators delete them): they no
    // longer have a palette to leave.
    for (ObjectLst* list : {tools, applTools}) {
        if (list == nullptr) continue;
        // Each tool is tested with isLive() before its parent_ is read. With parent_ null its
        // destructor finds no owner and does not call removeChild() on this palette.
        ObjectLstIter it(list);
        while (auto* tool = static_cast<Tool*>(it++))
            if (ZrInterface::isLive(tool) && tool->parent_ == this) tool->parent_ = nullptr;
        list->clearList();
    }
    if (display != nullptr) XSync(display, False);
    delete tools;
    delete applTools;
    tools = applTools = nullptr;
}

int ToolPalette::drag(WindowPosition*) { return fwDone; }

// Moves the palette into a new "Tools" shell. It climbs to the shell that holds it now and stops
// there if the palette is that shell's single child, since it is then already on its own.
int ToolPalette::detach(WindowPosition* where) {
    ZrInterface* holder = parent_;
    while (holder != nullptr && holder->kind() != kindShell) holder = holder->parent();
    // The loop ends at a shell or at null, so the cast is valid either way.
    auto* holdingShell = static_cast<Shell*>(holder);
    if (holdingShell != nullptr && holdingShell->children() != nullptr && holdingShell->children()->length() == 1)
        return fwDone;
    DisplayShell* display = _displayShellPtr;
    if (display == nullptr) return fwInvalid;
    EuiResources* r = Tool::frameworkResources();
    // Without a position the default WindowPosition is used; the size comes from the resources.
    WindowPosition at = where != nullptr ? *where : WindowPosition{};
    ShellGeometry geometry{at.x, at.y, 0, r->toolShellWidth, r->toolShellHeight, 0, 0};
    const char* title = catalogMessage(1, 4, "Tools");
    // An outline drawn by Xlib covers one pixel more than its width and height, so the outer frame
    // {0, 0, 46, 47} exactly fills the 47 by 48 picture.
    Pixmap icon = Tool::drawPicture(_currentDisplay, 47, 48, kToolsFrames, XtNumber(kToolsFrames), kToolsFills,
                                    XtNumber(kToolsFills));
    Background shellBackground{r->toolPaletteBoxColor, 1};
    int status = 0;
    // The shell keeps its own copies of the texts.
    Shell* shell = display->createShell(geometry, title, title, icon, false, false, false, false, &shellBackground,
                                        &status);
    // The palette leaves its present parent only when the new shell really exists; after a failed
    // creation it stays where it is.
    if (shell != nullptr && status == fwDone) {
        reparent(shell, WindowGeometry{100, 100, 100});
        shell->setVisible(true);
        shell->setIconicFlag(r->toolShellIconify);
    }
    // The shell's title now names the palette.
    if (status == fwDone) setTitle("");
    // A null shell reported with fwDone still counts as a failure for the caller.
    return shell == nullptr && status == fwDone ? fwInvalid : status;
}

// The way back from detach(): the palette goes into `target`, and the title that detach() emptied
// is written again.
int ToolPalette::attach(ZrInterface* target, WindowGeometry geometry) {
    if (target == nullptr) return fwInvalid;
    // The old attachments and size are dropped before reparent() gives the form its new place, as
    // they describe the former parent.
    if (paletteForm != nullptr)
        XtVaSetValues(paletteForm, XmNx, 0, XmNy, 0, XmNwidth, 1, XmNheight, 1, XmNtopAttachment, XmATTACH_NONE,
                      XmNbottomAttachment, XmATTACH_NONE, XmNrightAttachment, XmATTACH_NONE, XmNleftAttachment,
                      XmATTACH_NONE, nullptr);
    reparent(target, geometry);
    setTitle(catalogMessage(1, 4, "Tools"));
    return fwDone;
}

int ToolPalette::acceptDrop(WindowPosition*, Window, ZrInterface*) { return fwRefused; }

// `tool` must not be null. Application tools and the framework's own tools are kept apart so that
// the separator can stand between them.
ObjectLst* ToolPalette::listFor(Tool* tool) const {
    return tool->toolType() == toolTypeApplication ? applTools : tools;
}

// Enters a tool whose box is already in the column; the box itself was placed by appendPosition()
// or insertPosition().
int ToolPalette::addChild(ZrInterface* child) {
    Tool* tool = asTool(child);
    if (tool == nullptr) return fwInvalid;
    // Both lists are searched, so a tool is refused as a duplicate whichever list holds it.
    if ((tools != nullptr && tools->isIn(tool)) || (applTools != nullptr && applTools->isIn(tool)))
        return fwToolAlreadyAdded;
    ObjectLst* list = listFor(tool);
    if (list == nullptr) return fwInvalid;
    // Must come before placeSeparatorUnder(): a separator made there hangs under the last box of
    // `tools`, which has to be the new one.
    list->append(tool);
    if (tool->toolType() != toolTypeApplication) placeSeparatorUnder(tool);
    fitToClip();
    return fwDone;
}

int ToolPalette::kind() { return kindToolPalette; }

// The XtIsManaged tests make a repeated call with the same value do nothing.
void ToolPalette::setVisible(bool visible) {
    if (paletteForm == nullptr) return;
    if (visible && !XtIsManaged(paletteForm)) XtManageChild(paletteForm);
    if (!visible && XtIsManaged(paletteForm)) XtUnmanageChild(paletteForm);
}

// Takes the tool off its list and refits the column. The attachments of the boxes around it are
// not changed here; Tool::reattachBelow() does that.
int ToolPalette::removeChild(ZrInterface* child) {
    // A tool may call from its bases' destructors: it is found by address.
    if (child == nullptr || child->kind() != kindTool) return fwInvalid;
    for (ObjectLst* list : {tools, applTools}) {
        if (list == nullptr || !list->isIn(child)) continue;
        list->remove(child);
        // The form shrinks to its remaining boxes as one goes.
        if (!destroying) fitToClip();
        return fwDone;
    }
    return fwToolNotPresent;
}

// Tells where a new last tool goes. A null parentWidget means the tool is refused or there is no
// column; a null `above` means the top of the column. With own tools A and B, application tool X
// goes under a new separator, and the next one, Y, under X.
void ToolPalette::appendPosition(Tool* tool, Widget* parentWidget, Widget* above) {
    *parentWidget = nullptr;
    *above = nullptr;
    if (tool == nullptr || tool->kind() != kindTool) return;
    const bool application = tool->toolType() == toolTypeApplication;
    // Made when the first application tool joins own tools, and before `above` is worked out,
    // which is then the separator.
    if (application && !isEmpty(tools) && isEmpty(applTools) && separator == nullptr) createSeparator();
    *parentWidget = toolsHouse;
    if (!application) {
        // With only application tools in the column an own tool still goes
        // first: its box takes the top, the separator and they follow.
        *above = lastBox(tools);
        return;
    }
    // With neither kind of tool in the column `above` stays null and the box takes the top.
    if (!isEmpty(applTools))
        *above = lastBox(applTools);
    else if (!isEmpty(tools))
        *above = separator;
}

// Like appendPosition(), but an application tool may name the widget it is to follow. The result
// is the widget above, or null for the top of the column.
Widget ToolPalette::insertPosition(Tool* tool, Widget* parentWidget, Widget aboveCandidate) {
    *parentWidget = nullptr;
    if (tool == nullptr || tool->kind() != kindTool) return nullptr;
    const bool application = tool->toolType() == toolTypeApplication;
    if (application && !isEmpty(tools) && isEmpty(applTools) && separator == nullptr) createSeparator();
    *parentWidget = toolsHouse;
    // The candidate is ignored for an own tool, which goes under the last own tool and so stays
    // above the separator.
    if (!application) return lastBox(tools);
    if (!isEmpty(applTools) && aboveCandidate != nullptr) return aboveCandidate;
    // Without a candidate the tool becomes the first application tool. When the column has
    // application tools alone there may be no separator; the null then puts the box at the top.
    if (!isEmpty(applTools) || !isEmpty(tools)) return separator;
    return nullptr;
}

// Hangs the separator under the last own tool's box, or at the form's top if there is none. A
// second call does nothing while one exists.
void ToolPalette::createSeparator() {
    if (toolsHouse == nullptr || separator != nullptr) return;
    Arg args[10];
    Cardinal n = 0;
    XtSetArg(args[n], XmNbackground, XzrConvertColor(toolsHouse, background.name)), ++n;
    if (Widget last = lastBox(tools)) {
        XtSetArg(args[n], XmNtopAttachment, XmATTACH_WIDGET), ++n;
        XtSetArg(args[n], XmNtopWidget, last), ++n;
    } else {
        XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM), ++n;
    }
    XtSetArg(args[n], XmNheight, 15), ++n;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNrightOffset, 0), ++n;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNorientation, XmHORIZONTAL), ++n;
    separator = wsCreateManagedWidget(kSource, __LINE__, "XtCreateManagedWidget", const_cast<char*>("separator"),
                                      xmSeparatorWidgetClass, toolsHouse, args, n);
}

// Called after an own tool has joined `tools`, to keep the order own tools, separator, application
// tools. If X stood alone at the top and own tool A arrives, the separator goes under A and X
// hangs 5 under the separator.
void ToolPalette::placeSeparatorUnder(Tool* tool) {
    Widget box = tool->widget();
    if (box == nullptr || isEmpty(applTools)) {
        // No application tools, so no separator is made; one that is already there still moves
        // down under the new last box.
        if (box != nullptr && separator != nullptr)
            XtVaSetValues(separator, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, box, nullptr);
        return;
    }
    // The application tool at the top of the column held the form's top.
    Widget first = nullptr;
    ObjectLstIter it(applTools);
    while (auto* other = static_cast<Tool*>(it++)) {
        Widget w = other->widget();
        if (w == nullptr) continue;
        unsigned char attachment = XmATTACH_NONE;
        Widget top = nullptr;
        XtVaGetValues(w, XmNtopAttachment, &attachment, XmNtopWidget, &top, nullptr);
        // The top application box is the one attached to no widget, or the one already hung under
        // the new box by the inserting constructor. If none matches, the chain already starts at
        // the separator and is left alone.
        if (attachment != XmATTACH_WIDGET || top == nullptr || top == box) {
            first = w;
            break;
        }
    }
    // The separator has to exist and be in place before the first application box can be hung
    // under it.
    if (separator == nullptr)
        createSeparator();
    else
        XtVaSetValues(separator, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, box, nullptr);
    if (first != nullptr && separator != nullptr)
        XtVaSetValues(first, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, separator, XmNtopOffset, 5, nullptr);
}

Widget ToolPalette::shellWidget() { return paletteForm != nullptr ? XtParent(paletteForm) : nullptr; }

// Gives the column the clip window's width. With a column of 100 and a clip of 180 the column goes
// to 180; if the clip then reads 165, the column goes to 165.
void ToolPalette::fitToClip() {
    if (scrolledWindow == nullptr || toolsHouse == nullptr) return;
    Widget clip = nullptr;
    XtVaGetValues(scrolledWindow, XmNclipWindow, &clip, nullptr);
    if (clip == nullptr) return;
    Dimension clipWidth = 0, houseWidth = 0;
    XtVaGetValues(clip, XmNwidth, &clipWidth, nullptr);
    XtVaGetValues(toolsHouse, XmNwidth, &houseWidth, nullptr);
    // Equal widths end it here, which spares a needless round of layout.
    if (clipWidth == houseWidth) return;
    XtVaSetValues(toolsHouse, XmNwidth, clipWidth, nullptr);
    // A column as wide as the whole clip window makes the scrolled window
    // show its horizontal bar, which narrows the clip: the column takes the
    // narrower width, the bar goes and the clip is as wide as before.
    Dimension shown = clipWidth;
    XtVaGetValues(clip, XmNwidth, &shown, nullptr);
    if (shown < clipWidth) XtVaSetValues(toolsHouse, XmNwidth, shown, nullptr);
}

// Decides which window events call for a new column width: the scrolled window's own map, and a
// configure event with a new size.
void ToolPalette::fitToolsHouse(XEvent* event) {
    if (event == nullptr) return;
    // The scrolled window gets its window at the size its parent gave it, so
    // no configure event tells of that size: its own map is when it is real.
    if (event->type == MapNotify && scrolledWindow != nullptr && XtIsRealized(scrolledWindow) &&
        event->xmap.window == XtWindow(scrolledWindow)) {
        fitToClip();
        return;
    }
    // Of the other structure events only a configure event carries a size.
    if (event->type != ConfigureNotify) return;
    const XConfigureEvent& c = event->xconfigure;
    // A configure event also comes for a mere move; with the size unchanged there is nothing to
    // fit.
    if (c.width == lastWidth && c.height == lastHeight) return;
    fitToClip();
    lastWidth = static_cast<unsigned short>(c.width);
    lastHeight = static_cast<unsigned short>(c.height);
}

// Without a title box this does nothing. detach() passes an empty text to clear the title. The
// line table is freed at once, as the box keeps its own copy.
void ToolPalette::setTitle(const char* text) {
    if (!hasBox || boxWidget == nullptr) return;
    int count = 0;
    XmString* lines = XzrCreateStringLines(text, &count);
    XtVaSetValues(boxWidget, "label", lines, "labelNum", count, "labelLocation", 1, nullptr);
    XzrFreeStringTable(lines, count);
}

// Xt passes the palette back as a bare pointer, so isLive() is asked before it is used; the
// destroy callback below does the same.
void resizeScrolled(Widget, XtPointer clientData, XEvent* event, Boolean*) {
    auto* palette = static_cast<ToolPalette*>(clientData);
    if (ZrInterface::isLive(palette)) palette->fitToolsHouse(event);
}

void destroyScrolledCB(Widget, XtPointer clientData, XtPointer) {
    auto* palette = static_cast<ToolPalette*>(clientData);
    if (ZrInterface::isLive(palette)) palette->forgetScrolledWindow();
}
