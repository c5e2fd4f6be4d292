// The icons of the control desk's application strips: one box widget per
// application, showing what the application asked for as its icon.
#include <Xm/Xm.h>

#include "classes/ApplBoxes.h"
#include "classes/ApplShell.h"
#include "classes/EuiResources.h"
#include "model/Helpers.h"
#include "widgets/WidgetShield.h"
#include "widgets/XzrBox.h"
#include "widgets/XzrUtil.h"

namespace {

const char* const kSource = "./nl_ApplScrolledBox";

void removeIconCallbacks(Widget icon, ApplScrolledBox* callbackBox) {
    XtRemoveCallback(icon, const_cast<char*>("selectCallback"), ApplScrolledBox::selectCallbackFunction, callbackBox);
    XtRemoveCallback(icon, const_cast<char*>("dragCallback"), ApplScrolledBox::dragCallbackFunction, callbackBox);
    XtRemoveCallback(icon, const_cast<char*>("dropCallback"), ApplScrolledBox::dropCallbackFunction, callbackBox);
}

}  // namespace

ApplScrolledBox::ApplScrolledBox(ZrInterface* parent, Cursor cursor, const char* name, int horizontalAnchor,
                                 int verticalAnchor, WindowGeometry geometry, Background background,
                                 ColourCode colourCode, int orientationCode)
    : ApplScrolledBox(parent, cursor, name, horizontalAnchor, verticalAnchor, geometry, background, colourCode,
                      orientationCode, 1) {}

ApplScrolledBox::ApplScrolledBox(ZrInterface* parent, Cursor cursor, const char* name, int horizontalAnchor,
                                 int verticalAnchor, WindowGeometry geometry, Background background,
                                 ColourCode colourCode, int orientationCode, unsigned char manageNow)
    : ScrolledBox(parent, cursor, name, horizontalAnchor, verticalAnchor, geometry, background, colourCode,
                  orientationCode, manageNow) {
    owner_ = nullptr;
    droppedApplication_ = nullptr;
    current = nullptr;
}

ApplScrolledBox::~ApplScrolledBox() {
    if (entries == nullptr) return;
    Display* display = scrolledWindow != nullptr ? XtDisplayOfObject(scrolledWindow) : nullptr;
    ObjectLstIter it(entries);
    while (auto* entry = static_cast<IconEntry*>(it++)) {
        if (Widget icon = entry->widget) {
            removeIconCallbacks(icon, this);
            if (!XzrIsBeingDestroyed(icon)) wsDestroyWidget(kSource, __LINE__, "XtDestroyWidget", icon);
        }
        // An application that outlives its strip must not keep the icon
        // that is gone now.
        if (ApplShell* appl = liveApplication(entry)) {
            if (appl->iconWidget == entry->widget) appl->setIconWidget(nullptr);
        }
        delete entry;
    }
    delete entries;
    entries = nullptr;
    if (display != nullptr) XSync(display, False);
}

int ApplScrolledBox::detach(WindowPosition* where) {
    if (!ZrInterface::isLive(droppedApplication_)) return 0;
    return droppedApplication_->detach(where);
}

int ApplScrolledBox::iconDropped(Widget, XtPointer) { return 0; }
int ApplScrolledBox::iconSelected(Widget, XtPointer) { return 0; }

IconEntry* ApplScrolledBox::makeEntry(ApplShell* appl, ApplScrolledBox* callbackBox) {
    auto* entry = new IconEntry;
    entry->widget = createIcon(appl, callbackBox);
    entry->data = appl;
    return entry;
}

Widget ApplScrolledBox::createIcon(ApplShell* appl, ApplScrolledBox* callbackBox) {
    EuiResources* res = frameworkResources();
    ApplIconInfo* info = appl->iconInfo();
    ApplIconInfo none{};
    const ApplIconInfo& icon = info != nullptr ? *info : none;
    const char* label = icon.label != nullptr ? icon.label : "";
    const char* picture = icon.picture != nullptr ? icon.picture : "";
    int lineCount = 0;
    XmString* lines = XzrCreateStringLines(label, &lineCount);

    Arg args[16];
    Cardinal n = 0;
    XtSetArg(args[n], XmNwidth, res->scrolledBoxBoxWidth), ++n;
    XtSetArg(args[n], XmNheight, res->scrolledBoxBoxHeight), ++n;
    XtSetArg(args[n], const_cast<char*>("iconType"), static_cast<int>(icon.type)), ++n;
    if (icon.type == applIconPicture)
        XtSetArg(args[n], const_cast<char*>("fileName"), picture), ++n;
    else if (icon.type == applIconColour)
        XtSetArg(args[n], const_cast<char*>("iconColor"), icon.iconPixel), ++n;
    else if (icon.type == applIconBitmap)
        XtSetArg(args[n], const_cast<char*>("bitmapFileName"), picture), ++n;
    XtSetArg(args[n], const_cast<char*>("label"), lines), ++n;
    XtSetArg(args[n], const_cast<char*>("labelNum"), lineCount), ++n;
    XtSetArg(args[n], const_cast<char*>("labelColor"), icon.labelPixel), ++n;
    XtSetArg(args[n], const_cast<char*>("treatDrag"), True), ++n;
    XtSetArg(args[n], const_cast<char*>("pushButton"), 2), ++n;
    XtSetArg(args[n], const_cast<char*>("boxFontList"), res->applicationCacheAndParkFont), ++n;
    XtSetArg(args[n], const_cast<char*>("labelArea"), True), ++n;
    XtSetArg(args[n], const_cast<char*>("labelAreaHeight"), static_cast<int>(res->scrolledBoxBoxLabelHeight)), ++n;
    Widget w = wsCreateWidget(kSource, __LINE__, "XtCreateWidget", const_cast<char*>(label), xzrBoxWidgetClass,
                              house, args, n);

    appl->setIconWidget(w);
    XzrFreeStringTable(lines, lineCount);

    XtAddCallback(w, const_cast<char*>("selectCallback"), selectCallbackFunction, callbackBox);
    XtAddCallback(w, const_cast<char*>("dragCallback"), dragCallbackFunction, callbackBox);
    XtAddCallback(w, const_cast<char*>("dropCallback"), dropCallbackFunction, callbackBox);

    // The record and its strings are ours.
    if (info != nullptr) {
        deleteString(info->label);
        deleteString(info->picture);
        delete info;
    }
    return w;
}

int ApplScrolledBox::findIcon(ApplShell* appl, Widget* icon) {
    IconEntry* entry = nullptr;
    if (findEntryByData(appl, &entry) != 0) return fwNotFound;
    *icon = entry->widget;
    return 0;
}

bool ApplScrolledBox::contains(ApplShell* appl) {
    IconEntry* entry = nullptr;
    return findEntryByData(appl, &entry) == 0;
}

bool ApplScrolledBox::hasIcons() { return entries != nullptr && entries->length() > 0; }

void ApplScrolledBox::removeEntry(Widget icon, ApplScrolledBox* callbackBox) {
    IconEntry* entry = nullptr;
    if (findEntryByWidget(icon, &entry) != 0) return;
    entries->remove(entry);
    if (icon != nullptr) {
        removeIconCallbacks(icon, callbackBox);
        if (!XzrIsBeingDestroyed(icon)) wsDestroyWidget(kSource, __LINE__, "XtDestroyWidget", icon);
    }
    if (ApplShell* appl = liveApplication(entry)) appl->setIconWidget(nullptr);
    delete entry;
}

void ApplScrolledBox::setHomeWindow(MainWindow* home) {
    ObjectLstIter it(entries);
    while (auto* entry = static_cast<IconEntry*>(it++))
        if (ApplShell* appl = liveApplication(entry)) appl->setHome(home);
}

void ApplScrolledBox::selectCallbackFunction(Widget w, XtPointer clientData, XtPointer callData) {
    if (clientData != nullptr) static_cast<ApplScrolledBox*>(clientData)->iconSelected(w, callData);
}

void ApplScrolledBox::dropCallbackFunction(Widget w, XtPointer clientData, XtPointer callData) {
    if (clientData != nullptr) static_cast<ApplScrolledBox*>(clientData)->iconDropped(w, callData);
}

// The start of a drag needs nothing: all happens at the drop.
void ApplScrolledBox::dragCallbackFunction(Widget, XtPointer, XtPointer) {}

ApplShell* ApplScrolledBox::liveApplication(const IconEntry* entry) {
    auto* appl = static_cast<ApplShell*>(entry->data);
    return ZrInterface::isLive(appl) ? appl : nullptr;
}

std::vector<Widget> ApplScrolledBox::icons() {
    std::vector<Widget> widgets;
    if (entries == nullptr) return widgets;
    widgets.reserve(static_cast<size_t>(entries->length()));
    ObjectLstIter it(entries);
    while (auto* entry = static_cast<IconEntry*>(it++))
        if (entry->widget != nullptr) widgets.push_back(entry->widget);
    return widgets;
}

Widget ApplScrolledBox::lastIcon() {
    auto* entry = entries != nullptr ? static_cast<IconEntry*>(entries->getLast()) : nullptr;
    return entry != nullptr ? entry->widget : nullptr;
}

Widget ApplScrolledBox::appendIcon(ApplShell* appl) {
    Widget previous = lastIcon();
    IconEntry* entry = makeEntry(appl, this);
    appendEntry(entry);
    attachIcon(entry->widget, previous == nullptr ? 1 : 0, previous);
    XtManageChild(entry->widget);
    return entry->widget;
}

// However many applications a desk holds, one managing call takes them all.
void ApplScrolledBox::chainAndManage() {
    std::vector<Widget> widgets = icons();
    for (size_t i = 0; i < widgets.size(); ++i)
        attachIcon(widgets[i], i == 0 ? 1 : 0, i == 0 ? nullptr : widgets[i - 1]);
    if (!widgets.empty()) XtManageChildren(widgets.data(), static_cast<Cardinal>(widgets.size()));
}

void ApplScrolledBox::unmanageAll() {
    std::vector<Widget> widgets = icons();
    if (!widgets.empty()) XtUnmanageChildren(widgets.data(), static_cast<Cardinal>(widgets.size()));
}

void ApplScrolledBox::setPressed(Widget icon, bool pressed) {
    if (icon != nullptr) XtVaSetValues(icon, "pushButton", pressed ? 1 : 2, nullptr);
}
