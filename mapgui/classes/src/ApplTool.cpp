// The icon of an application's tool item: greyed until the item's actions
// apply, then selected or dropped the way the item asks for, which runs
// them through the tool palette manager.
#include "classes/Tool.h"

#include <Xm/Xm.h>

#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"
#include "classes/WindowDrag.h"
#include "registration/ToolItem.h"
#include "registration/ToolPalManager.h"
#include "widgets/XzrDrag.h"

namespace {

const char* const kGreyLabel = "gray";
constexpr int kReasonDrop = 4;

}  // namespace

ApplTool::ApplTool(ZrInterface* palette, Cursor cursor, const char* name, const ToolDescription* description,
                   ToolItem* item, Widget aboveCandidate, Widget below, int* status)
    : Tool(palette, cursor, name, description, aboveCandidate, below, kindTool, toolTypeApplication) {
    // Must be set before join(), which hands this tool to the item.
    toolItem_ = item;
    join(palette, description, status);
}

ApplTool::ApplTool(ZrInterface* palette, Cursor cursor, const char* name, const ToolDescription* description,
                   ToolItem* item, int* status)
    : Tool(palette, cursor, name, description, kindTool, toolTypeApplication) {
    toolItem_ = item;
    join(palette, description, status);
}

// Common end of both constructors: enters the tool in the palette and leaves it greyed, without
// callbacks, until setSensitive(true). The outcome goes to status, fwInvalid when there is no
// palette.
void ApplTool::join(ZrInterface* palette, const ToolDescription* description, int* status) {
    int answer = palette != nullptr ? palette->addChild(this) : fwInvalid;
    if (status != nullptr) *status = answer;
    // A tool that was not accepted gets no client data here, and setSensitive() does nothing as
    // long as that is null.
    if (answer != fwDone) return;
    clientData = new ClientType{boxWidget, this, _displayShellPtr};
    if (toolItem_ != nullptr) toolItem_->setTool(this);
    labelColor = description != nullptr ? description->labelColor : 0;
    // Read before setFlat() greys the icon, because setSensitive(true) restores the look from
    // these values.
    readBevel(&savedLighted, &savedShaded, &savedBorder);
    setFlat(kGreyLabel);
    sensitive = false;
}

ApplTool::~ApplTool() {
    Display* display = boxWidget != nullptr ? XtDisplay(boxWidget) : nullptr;
    // The callbacks go before the client data is deleted, since the box holds that pointer for
    // drop and drag.
    removeCallbacks();
    delete clientData;
    clientData = nullptr;
    if (display != nullptr) XSync(display, False);
}

void ApplTool::addCallbacks() {
    Widget box = boxWidget;
    ToolItem* item = toolItem_;
    if (box == nullptr || item == nullptr) return;
    // Only the mechanisms the item asks for are connected: an item with single click and drag and
    // drop gets the select, drop and drag callbacks, but no double click.
    unsigned int added = item->flags() & (toolSingleClick | toolDoubleClick | toolDragDrop);
    if (added & toolSingleClick) XtAddCallback(box, "selectCallback", selectApplCallbackFunction, this);
    if (added & toolDoubleClick) XtAddCallback(box, "doubleClickCallback", selectApplCallbackFunction, this);
    if (added & toolDragDrop) {
        XtVaSetValues(box, "treatDrag", True, nullptr);
        XtAddCallback(box, "dropCallback", dropApplCallback, clientData);
        XtAddCallback(box, "dragCallback", dragCallback, clientData);
    }
    // Remembers what was really added, so removal does not depend on the item's flags still being
    // the same.
    registeredMechanisms = added;
}

void ApplTool::removeCallbacks() {
    Widget box = boxWidget;
    unsigned int added = registeredMechanisms;
    // Cleared at once, so a second call, such as the destructor's after setSensitive(false), finds
    // nothing to remove.
    registeredMechanisms = 0;
    if (box == nullptr) return;
    if (added & toolSingleClick) XtRemoveCallback(box, "selectCallback", selectApplCallbackFunction, this);
    if (added & toolDoubleClick) XtRemoveCallback(box, "doubleClickCallback", selectApplCallbackFunction, this);
    if (added & toolDragDrop) {
        XtVaSetValues(box, "treatDrag", False, nullptr);
        // Xt matches function and client data together, so these must be the same pairs as in
        // addCallbacks().
        XtRemoveCallback(box, "dropCallback", dropApplCallback, clientData);
        XtRemoveCallback(box, "dragCallback", dragCallback, clientData);
    }
}

int ApplTool::attach(ZrInterface*, WindowGeometry) { return fwDone; }

void ApplTool::setSensitive(bool on) {
    // Asking for the present state changes nothing, which also keeps the callbacks from being
    // added twice.
    if (on == sensitive || clientData == nullptr) return;
    if (on) {
        addCallbacks();
        setBevel(savedLighted, savedShaded, savedBorder, labelColor);
    } else {
        removeCallbacks();
        if (boxWidget != nullptr) XSync(XtDisplay(boxWidget), False);
        setFlat(kGreyLabel);
    }
    sensitive = on;
}

// A click has no target: the item runs without a main window or coordinates, and the point of an
// earlier drop is cleared first.
int ApplTool::activate(Widget, XtPointer) {
    dropPoint_ = WindowPosition{0, 0, 0};
    if (toolmgr != nullptr) toolmgr->runTool(boxWidget, nullptr, toolItem_, nullptr, nullptr);
    return fwDone;
}

// The item runs even when the window belongs to no known main window; the target is then null. The
// result tells only that a point was given, not how the run went.
int ApplTool::dropOn(WindowPosition* point, Window window) {
    if (point == nullptr) return fwInvalid;
    dropPoint_ = *point;
    MainWindow* target = _displayShellPtr != nullptr ? _displayShellPtr->findMainWindowByWindow(window) : nullptr;
    // runTool() gets the addresses of these copies, so whatever it writes there leaves the
    // caller's point and dropPoint_ alone.
    int x = point->x;
    int y = point->y;
    if (toolmgr != nullptr) toolmgr->runTool(boxWidget, target, toolItem_, &x, &y);
    return fwDone;
}

void dropApplCallback(Widget, XtPointer clientData, XtPointer callData) {
    auto* client = static_cast<ClientType*>(clientData);
    auto* data = static_cast<XzrDragDropCallbackStruct*>(callData);
    if (client == nullptr || data == nullptr || data->reason != kReasonDrop) return;
    // The tool is checked to be still registered as live before it is cast and used.
    if (!ZrInterface::isLive(client->window)) return;
    WindowPosition point{data->x, data->y, 0};
    static_cast<ApplTool*>(client->window)->dropOn(&point, data->window);
}

// Serves single and double clicks alike, with the tool itself as client data, unlike the drop and
// drag callbacks, which get the ClientType record.
void selectApplCallbackFunction(Widget w, XtPointer clientData, XtPointer callData) {
    selectCallbackFunction(w, clientData, callData);
}
