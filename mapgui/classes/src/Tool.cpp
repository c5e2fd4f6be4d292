// One icon of the tool palette: a box in the palette's column that shows an
// icon above its label, and the callbacks that select it.
#include "classes/Tool.h"

#include <Xm/Form.h>
#include <Xm/Xm.h>

#include <string>

#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "classes/ToolPalette.h"
#include "classes/WindowDrag.h"
#include "model/Xbase.h"
#include "widgets/WidgetShield.h"
#include "widgets/XzrBox.h"
#include "widgets/XzrUtil.h"

namespace {

const char* const kSource = "./nl_Tool";

// Xt names its resources with writable strings.
String resourceName(const char* name) { return const_cast<String>(name); }

// The static_cast is valid because kind() is tested first. A null parent or one of another kind
// gives null, and createBox() then makes no box.
ToolPalette* paletteOf(ZrInterface* parent) {
    if (parent == nullptr || parent->kind() != kindToolPalette) return nullptr;
    return static_cast<ToolPalette*>(parent);
}

}  // namespace

// Static, so ToolPalette uses it too: the display shell's resources come first, the global set
// serves while there is no shell or the shell has none.
EuiResources* Tool::frameworkResources() {
    if (_displayShellPtr != nullptr && _displayShellPtr->resources != nullptr) return _displayShellPtr->resources;
    return getEuiResources();
}

Tool::Tool(ZrInterface* parent, Cursor cursor, const char* name, const ToolDescription* description, int kind,
           int toolType)
    : DragDrop(parent, cursor, name) {
    // Both are set before createBox(), because the palette asks kind() and toolType() to choose
    // the place. A kind other than kindTool gets no parent widget and so no box.
    kind_ = kind;
    toolType_ = toolType;
    createBox(description, false, nullptr);
    if (boxWidget == nullptr) return;
    // An application tool ends here with dragging off and no callbacks of its own. The destructor
    // tests the same type before it removes callbacks.
    if (toolType_ == toolTypeApplication) {
        XtVaSetValues(boxWidget, "treatDrag", False, nullptr);
        return;
    }
    // One record serves the drop and the drag callback. Xt removes a callback only when procedure
    // and client data both match, so the pointer is kept for the destructor.
    clientData = new ClientType{boxWidget, this, _displayShellPtr};
    XtAddCallback(boxWidget, "doubleClickCallback", selectCallbackFunction, this);
    XtAddCallback(boxWidget, "dropCallback", dropCallback, clientData);
    XtAddCallback(boxWidget, "dragCallback", dragCallback, clientData);
}

// Puts a tool into the middle of the column: the new box hangs under the widget the palette picks,
// then `below` is hung under the new box.
Tool::Tool(ZrInterface* parent, Cursor cursor, const char* name, const ToolDescription* description,
           Widget aboveCandidate, Widget below, int kind, int toolType)
    : DragDrop(parent, cursor, name) {
    kind_ = kind;
    toolType_ = toolType;
    createBox(description, true, aboveCandidate);
    if (boxWidget == nullptr) return;
    // Whoever inserts a tool decides when it may be used.
    XtVaSetValues(boxWidget, "treatDrag", False, nullptr);
    // Done after the box exists, since it becomes the top widget of `below`. The offset of 5 is
    // the gap createBox() leaves between boxes.
    if (below != nullptr)
        XtVaSetValues(below, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, boxWidget, XmNtopOffset, 5, nullptr);
}

// Asks the palette for the parent and the widget above, then builds the argument list and the box.
// boxWidget is not set when there is no palette, no description or no parent widget, so the
// constructors test it.
void Tool::createBox(const ToolDescription* d, bool insert, Widget aboveCandidate) {
    ToolPalette* palette = paletteOf(parent_);
    if (palette == nullptr || d == nullptr) return;
    Widget parentWidget = nullptr;
    Widget above = nullptr;
    if (insert)
        above = palette->insertPosition(this, &parentWidget, aboveCandidate);
    else
        palette->appendPosition(this, &parentWidget, &above);
    if (parentWidget == nullptr) return;
    EuiResources* res = frameworkResources();
    int lineCount = 0;
    XmString* lines = XzrCreateStringLines(d->label, &lineCount);
    // Declared out here because the argument list holds their c_str() pointers until the box is
    // created. A dragIcon of "probe" gives "probe.p" and "probe.m".
    std::string pressed;
    std::string mask;
    const bool withDragIcon = d->dragIcon != nullptr && d->dragIcon[0] != '\0';
    if (withDragIcon) {
        pressed = std::string(d->dragIcon) + ".p";
        mask = std::string(d->dragIcon) + ".m";
    }

    Arg args[32];
    Cardinal n = 0;
    // The increment stands outside XtSetArg because the macro evaluates its first argument twice.
    // At most 20 of the 32 entries get filled, with a drag icon and a widget above.
    XtSetArg(args[n], XmNheight, res->toolBoxHeight), ++n;
    XtSetArg(args[n], resourceName("iconType"), d->iconType), ++n;
    // iconType decides which single picture resource goes along: 1 a colour, 0 an icon file, 2 a
    // bitmap file. Another value sends none.
    if (d->iconType == 1) XtSetArg(args[n], resourceName("iconColor"), d->iconColor), ++n;
    if (d->iconType == 0) XtSetArg(args[n], resourceName("fileName"), d->iconFile), ++n;
    if (d->iconType == 2) XtSetArg(args[n], resourceName("bitmapFileName"), d->iconFile), ++n;
    XtSetArg(args[n], resourceName("label"), lines), ++n;
    XtSetArg(args[n], resourceName("labelNum"), lineCount), ++n;
    XtSetArg(args[n], resourceName("labelColor"), d->labelColor), ++n;
    XtSetArg(args[n], resourceName("pushButton"), 2), ++n;
    XtSetArg(args[n], resourceName("boxFontList"), res->toolPaletteBoxesFont), ++n;
    // The first box touches the top of the form; a later one hangs 5 pixels under its predecessor,
    // so the column is a chain of attachments.
    if (above != nullptr) {
        XtSetArg(args[n], XmNtopAttachment, XmATTACH_WIDGET), ++n;
        XtSetArg(args[n], XmNtopWidget, above), ++n;
        XtSetArg(args[n], XmNtopOffset, 5), ++n;
    } else {
        XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM), ++n;
        XtSetArg(args[n], XmNtopOffset, 0), ++n;
    }
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNrightOffset, 0), ++n;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNleftOffset, 0), ++n;
    XtSetArg(args[n], resourceName("labelArea"), True), ++n;
    XtSetArg(args[n], resourceName("labelAreaHeight"), res->toolBoxLabelHeight), ++n;
    if (withDragIcon) {
        XtSetArg(args[n], resourceName("fBitmapFile"), pressed.c_str()), ++n;
        XtSetArg(args[n], resourceName("mBitmapFile"), mask.c_str()), ++n;
        XtSetArg(args[n], resourceName("dragIcon"), True), ++n;
    }
    boxWidget = wsCreateManagedWidget(kSource, __LINE__, "XtCreateManagedWidget",
                                      const_cast<char*>(d->label ? d->label : ""), xzrBoxWidgetClass, parentWidget,
                                      args, n);
    // The box copied the lines and the file names.
    XzrFreeStringTable(lines, lineCount);
    // The box can go before the tool, for instance with the palette's form. This callback clears
    // the pointer so that the destructor does not touch a dead widget.
    if (boxWidget != nullptr) XtAddCallback(boxWidget, XmNdestroyCallback, forgetBox, this);
}

void Tool::forgetBox(Widget, XtPointer clientData, XtPointer) {
    auto* tool = static_cast<Tool*>(clientData);
    if (!ZrInterface::isLive(tool)) return;
    tool->boxWidget = nullptr;
}

Tool::~Tool() {
    // The parent may already be deleted, so it is looked up by isLive() before it is used.
    ZrInterface* owner = ZrInterface::isLive(parent_) ? parent_ : nullptr;
    // A palette that went first has already let its tools go.
    if (owner == nullptr) parent_ = nullptr;
    Widget work = owner != nullptr ? owner->workWidget() : nullptr;
    // Fetched before the box is destroyed, for the XSync below. The palette's work widget is
    // preferred, the box is the fallback.
    Display* display = work != nullptr ? XtDisplay(work) : boxWidget != nullptr ? XtDisplay(boxWidget) : nullptr;
    const bool ownCallbacks = toolType_ != toolTypeApplication && clientData != nullptr;
    if (boxWidget != nullptr) {
        if (ownCallbacks) {
            XtRemoveCallback(boxWidget, "doubleClickCallback", selectCallbackFunction, this);
            XtRemoveCallback(boxWidget, "dropCallback", dropCallback, clientData);
            XtRemoveCallback(boxWidget, "dragCallback", dragCallback, clientData);
        }
        // Xt may put off the final destruction until the current event is dispatched, when this
        // tool is gone. So forgetBox is taken off first, and the callback put in its place does
        // not use the tool.
        Widget box = boxWidget;
        boxWidget = nullptr;
        XtRemoveCallback(box, XmNdestroyCallback, forgetBox, this);
        XtAddCallback(box, XmNdestroyCallback, destroyCallbackFunction, owner);
        // A box already on its way out, because its parent is being destroyed, must not be
        // destroyed a second time.
        if (!XzrIsBeingDestroyed(box)) wsDestroyWidget(kSource, __LINE__, "XtDestroyWidget", box);
    }
    if (ownCallbacks) {
        // Freed after the callbacks that were given it have been removed.
        delete clientData;
        clientData = nullptr;
    }
    if (display != nullptr) XSync(display, False);
    // Out of the palette's lists while still a tool.
    if (owner != nullptr) owner->removeChild(this);
    // The base destructors run next and find no parent.
    parent_ = nullptr;
}

// This and the next two answer fwDone without moving anything.
int Tool::drag(WindowPosition*) { return fwDone; }

int Tool::detach(WindowPosition*) { return fwDone; }

int Tool::attach(ZrInterface*, WindowGeometry) { return fwDone; }

int Tool::kind() { return kind_; }

int Tool::activate(Widget, XtPointer) { return fwDone; }

// Closes the gap a box leaves: `below` takes over the top attachment of `removed`, which must
// still exist. In a column A, B, C, removing B hangs C 5 under A; removing A puts B at the form's
// top with offset 0.
void Tool::reattachBelow(Widget removed, Widget below) {
    if (below == nullptr || removed == nullptr) return;
    // Motif stores attachments as unsigned char and XtVaGetValues writes just that size, so a
    // wider variable would be filled wrongly.
    unsigned char attachment = XmATTACH_NONE;
    Widget top = nullptr;
    XtVaGetValues(removed, XmNtopAttachment, &attachment, XmNtopWidget, &top, nullptr);
    // The first box of the column hands the form's top on.
    if (attachment != XmATTACH_WIDGET || top == nullptr) {
        XtVaSetValues(below, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 0, nullptr);
        return;
    }
    XtVaSetValues(below, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, top, XmNtopOffset, 5, nullptr);
}

// Without a box the three outputs stay as they were, so the caller should set them beforehand.
void Tool::readBevel(Pixel* lighted, Pixel* shaded, Pixel* border) {
    if (boxWidget == nullptr) return;
    XtVaGetValues(boxWidget, "lighted3DColor", lighted, "shaded3DColor", shaded, XmNborderColor, border, nullptr);
}

void Tool::setBevel(Pixel lighted, Pixel shaded, Pixel border, Pixel label) {
    if (boxWidget == nullptr) return;
    XtVaSetValues(boxWidget, "shaded3DColor", shaded, "lighted3DColor", lighted, XmNborderColor, border,
                  "labelColor", label, nullptr);
}

// With both bevel colours and the border in the palette's colour the box's relief disappears. A
// null label colour hides the label in the same way.
void Tool::setFlat(const char* labelColourName) {
    if (boxWidget == nullptr) return;
    EuiResources* res = frameworkResources();
    Pixel flat = XzrConvertColor(boxWidget, res->toolPaletteColor);
    Pixel label = labelColourName != nullptr ? XzrConvertColor(boxWidget, labelColourName) : flat;
    setBevel(flat, flat, flat, label);
}

// Draws a one-bit picture of outlines and filled rectangles. The pixmap belongs to the caller; the
// result is 0 without a display.
Pixmap Tool::drawPicture(Display* display, int width, int height, const XRectangle* frames, int frameCount,
                         const XRectangle* fills, int fillCount) {
    if (display == nullptr) return 0;
    Window root = DefaultRootWindow(display);
    Pixmap bitmap = XCreatePixmap(display, root, static_cast<unsigned>(width), static_cast<unsigned>(height), 1);
    if (bitmap == 0) return 0;
    GC gc = XCreateGC(display, bitmap, 0, nullptr);
    // A new pixmap has undefined contents, so all of it is cleared to 0 before the shapes are
    // drawn in 1.
    XSetForeground(display, gc, 0);
    XFillRectangle(display, bitmap, gc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSetForeground(display, gc, 1);
    if (frameCount > 0) XDrawRectangles(display, bitmap, gc, const_cast<XRectangle*>(frames), frameCount);
    if (fillCount > 0) XFillRectangles(display, bitmap, gc, const_cast<XRectangle*>(fills), fillCount);
    XFreeGC(display, gc);
    return bitmap;
}

// Carries the box's double click to activate(), provided the tool still lives.
void selectCallbackFunction(Widget w, XtPointer clientData, XtPointer callData) {
    auto* tool = static_cast<Tool*>(clientData);
    if (ZrInterface::isLive(tool)) tool->activate(w, callData);
}

// Runs while a box is destroyed, possibly after its tool is gone, so it works from the widget tree
// alone. It sets the column back to the clip window's width, since the form may have shrunk to its
// remaining boxes.
void destroyCallbackFunction(Widget w, XtPointer, XtPointer) {
    Widget house = XtParent(w);
    Widget clip = house != nullptr ? XtParent(house) : nullptr;
    // When the whole column is going there is nothing left to resize.
    if (clip == nullptr || XzrIsBeingDestroyed(house)) return;
    Dimension width = 0;
    XtVaGetValues(clip, XmNwidth, &width, nullptr);
    XtVaSetValues(house, XmNwidth, width, nullptr);
}
