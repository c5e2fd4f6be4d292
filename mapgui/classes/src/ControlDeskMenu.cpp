// The control desk's title box menu, its rename and close dialogs, and its
// part in drag and drop: tearing off into a window of its own, moving into
// another main window and taking dropped applications.
#include <Xm/DialogS.h>
#include <Xm/MessageB.h>
#include <Xm/SelectioB.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <cstdlib>
#include <cstring>

#include "classes/ApplBoxes.h"
#include "classes/ApplShell.h"
#include "classes/Catalog.h"
#include "classes/ControlDesk.h"
#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "classes/MainWindow.h"
#include "classes/PtrList.h"
#include "classes/Shell.h"
#include "model/Helpers.h"
#include "widgets/WidgetShield.h"
#include "widgets/XzrBox.h"
#include "widgets/XzrUtil.h"

namespace {

const char* const kSource = "./nl_ControlDesk";
char kGray[] = "gray";

constexpr int kDeskPictureSize = 41;
constexpr int kDeskPictureRowBytes = (kDeskPictureSize + 7) / 8;

// The desk picture, 41 x 41 pixels in bitmap order (rows of six bytes, the
// lowest bit leftmost): a desk top with its front edge, a drawer block with
// three drawers on the left, a leg on the right, and a screen on the top.
const unsigned char* deskPicture() {
    static unsigned char bits[kDeskPictureRowBytes * kDeskPictureSize];
    static bool drawn = false;
    if (drawn) return bits;
    auto set = [](int x, int y) { bits[y * kDeskPictureRowBytes + x / 8] |= static_cast<unsigned char>(1u << (x % 8)); };
    auto frame = [&](int x0, int y0, int x1, int y1) {
        for (int x = x0; x <= x1; ++x) set(x, y0), set(x, y1);
        for (int y = y0; y <= y1; ++y) set(x0, y), set(x1, y);
    };
    auto fill = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) set(x, y);
    };
    frame(12, 2, 28, 13);   // the screen
    fill(18, 14, 22, 16);   // its foot
    fill(1, 17, 39, 19);    // the desk top
    frame(3, 20, 16, 38);   // the drawer block
    for (int y : {26, 32}) fill(3, y, 16, y);
    for (int y : {23, 29, 35}) fill(8, y, 11, y);  // the handles
    fill(34, 20, 37, 38);   // the leg
    fill(1, 39, 18, 39);    // the floor line under the block
    fill(32, 39, 39, 39);   // and under the leg
    drawn = true;
    return bits;
}

Widget topMost(Widget w) {
    while (w != nullptr && XtParent(w) != nullptr) w = XtParent(w);
    return w;
}

void destroyShielded(int line, Widget w) {
    if (w != nullptr && !XzrIsBeingDestroyed(w)) wsDestroyWidget(kSource, line, "XtDestroyWidget", w);
}

// Takes a dialog's callbacks off and, when asked and it is not already
// going, destroys it with the dialog shell made for it.
void endDialog(Widget* dialog, bool withDestroyList, bool destroy) {
    if (*dialog == nullptr) return;
    XtRemoveAllCallbacks(*dialog, XmNokCallback);
    XtRemoveAllCallbacks(*dialog, XmNcancelCallback);
    if (withDestroyList) XtRemoveAllCallbacks(*dialog, XmNdestroyCallback);
    if (destroy) {
        Widget shell = XtParent(*dialog);
        destroyShielded(__LINE__, *dialog);
        destroyShielded(__LINE__, shell);
    }
    *dialog = nullptr;
}

MainWindow* mainWindowOf(ZrInterface* window) {
    return window != nullptr && window->kind() == kindMainWindow ? static_cast<MainWindow*>(window) : nullptr;
}

}  // namespace

void ControlDesk::keepLabel(const char* text) {
    char* copy = strdup(text != nullptr ? text : "");
    if (copy == nullptr) return;
    free(label);
    label = copy;
}

void ControlDesk::showLabelLine(const char* text) {
    if (boxWidget == nullptr) return;
    XmString line = XzrCreateString(text);
    XmString lines[1] = {line};
    XtVaSetValues(boxWidget, "label", lines, "labelNum", 1, nullptr);
    XmStringFree(line);
}

void ControlDesk::createBoxMenu() {
    struct Item {
        int number;
        const char* text;
        XtCallbackProc callback;
        XtPointer clientData;
    };
    delete closeClient;
    closeClient = new ClientType{nullptr, this, _displayShellPtr};
    const Item items[] = {{26, "rename...", renameCallbackFunction, this},
                          {12, "maximize", maximizeCallbackFunction, this},
                          {13, "minimize", minimizeCallbackFunction, this},
                          {14, "close", closeCDCallbackFunction, closeClient}};
    PtrList* list = ptrListCreate();
    if (list == nullptr) return;
    for (const Item& item : items) {
        auto* record = new XzrPopupItem;
        record->name = copyString(catalogMessage(1, item.number, item.text));
        record->callback = item.callback;
        record->clientData = item.clientData;
        ptrListAppend(list, record);
    }
    XzrBoxCreatePopupMenu(boxWidget, catalogMessage(1, 30, "MENU"), list,
                          XzrConvertColor(boxWidget, resources().defaultColor));
    setItemSensitive(13, "minimize", false);
    setItemSensitive(12, "maximize", false);
    setItemSensitive(14, "close", false);
    for (PtrListNode* n = list->first; n != nullptr; n = n->next) {
        auto* record = static_cast<XzrPopupItem*>(n->data);
        deleteString(record->name);
        delete record;
    }
    ptrListDestroy(list);
}

void ControlDesk::setItemSensitive(int number, const char* text, bool sensitive) {
    if (!options.hasBoxMenu || boxWidget == nullptr) return;
    char* name = catalogMessage(1, number, text);
    XzrSetMenuItemSensitive(boxWidget, &name, 1, sensitive ? True : False);
}

void ControlDesk::setMenuSensitive(bool sensitive) {
    if (!options.hasBoxMenu) return;
    setItemSensitive(14, "close", sensitive);
    if (!maximized) setItemSensitive(12, "maximize", sensitive);
}

// ---- rename ----

void ControlDesk::showRenameDialog() {
    if (renameDialog == nullptr) createRenameDialog();
    if (renameDialog == nullptr) return;
    Widget shell = XtParent(renameDialog);
    if (shell != nullptr && XtWindow(shell) != 0) XMapRaised(XtDisplay(shell), XtWindow(shell));
}

void ControlDesk::createRenameDialog() {
    Widget top = topMost(widget_);
    if (top == nullptr || boxWidget == nullptr) return;
    const EuiResources& res = resources();
    XmString title = XzrCreateString(catalogMessage(1, 25, "Rename Control Desk"));
    XmString ok = XzrCreateString(catalogMessage(1, 29, "Apply"));
    XmString cancel = XzrCreateString(catalogMessage(1, 23, "Cancel"));
    XmString prompt = XzrCreateString(catalogMessage(1, 28, "Enter new label to Control Desk"));
    XmString text = XzrCreateString(label);
    Pixel background = XzrConvertColor(boxWidget, res.controlDeskDialogColor);

    // A prompt dialog made of its two parts, so that the shield records both.
    Arg args[12];
    Cardinal n = 0;
    XtSetArg(args[n], XmNallowShellResize, True), ++n;
    Widget shell = wsXmCreateDialogShell(kSource, __LINE__, "XmCreateDialogShell", top,
                                         const_cast<char*>("Rename_CD_Dialog_popup"), args, n);
    n = 0;
    XtSetArg(args[n], XmNdialogType, XmDIALOG_PROMPT), ++n;
    XtSetArg(args[n], XmNdialogTitle, title), ++n;
    XtSetArg(args[n], XmNnoResize, True), ++n;
    XtSetArg(args[n], XmNbackground, background), ++n;
    XtSetArg(args[n], XmNokLabelString, ok), ++n;
    XtSetArg(args[n], XmNcancelLabelString, cancel), ++n;
    XtSetArg(args[n], XmNselectionLabelString, prompt), ++n;
    XtSetArg(args[n], XmNtextString, text), ++n;
    renameDialog = wsCreateWidget(kSource, __LINE__, "XtCreateWidget", const_cast<char*>("Rename_CD_Dialog"),
                                  xmSelectionBoxWidgetClass, shell, args, n);
    XtManageChild(renameDialog);
    // Motif's own buttons were not made through the shield: they are only
    // taken off the dialog.
    for (unsigned char child : {XmDIALOG_APPLY_BUTTON, XmDIALOG_HELP_BUTTON})
        if (Widget button = XmSelectionBoxGetChild(renameDialog, child)) XtUnmanageChild(button);
    XtAddCallback(renameDialog, XmNokCallback, dialogApplyFunction, this);
    XtAddCallback(renameDialog, XmNcancelCallback, dialogCancelFunction, this);
    for (XmString s : {title, ok, cancel, prompt, text}) XmStringFree(s);
}

void ControlDesk::applyRename() {
    if (renameDialog == nullptr) return;
    char* typed = nullptr;
    if (Widget field = XmSelectionBoxGetChild(renameDialog, XmDIALOG_TEXT)) typed = XmTextFieldGetString(field);
    // A title box or shell title is never set to an empty text.
    const char* text = typed != nullptr && typed[0] != '\0' ? typed : " ";

    ZrInterface* w = parent();
    auto* main = mainWindowOf(w);
    if (main == nullptr || main->findViewArea() == nullptr) {
        while (w != nullptr && w->kind() != kindShell) w = w->parent();
        if (w != nullptr) static_cast<Shell*>(w)->setTitle(text);
    } else if (strcmp(text, label != nullptr ? label : "") != 0) {
        showLabelLine(text);
    }
    keepLabel(text);
    if (typed != nullptr) XtFree(typed);
    destroyRenameDialog();
}

void ControlDesk::destroyRenameDialog() { endDialog(&renameDialog, false, true); }

// ---- close confirmation ----

void ControlDesk::confirmClose() {
    if (closeDialog != nullptr) {
        Widget shell = XtParent(closeDialog);
        if (shell != nullptr && XtWindow(shell) != 0) XMapRaised(XtDisplay(shell), XtWindow(shell));
        return;
    }
    ZrInterface* main = parent();
    ZrInterface* holder = main != nullptr ? main->parent() : nullptr;
    if (holder == nullptr || holder->kind() != kindShell) return;
    Widget top = static_cast<Shell*>(holder)->shellWidget();
    if (top == nullptr) return;
    const EuiResources& res = resources();
    XmString title = XzrCreateString(catalogMessage(1, 24, "Close CD Dialog"));
    XmString ok = XzrCreateString(catalogMessage(1, 22, "OK"));
    XmString cancel = XzrCreateString(catalogMessage(1, 23, "Cancel"));
    XmString message =
        XzrCreateString(catalogMessage(1, 21, "Applications running in Control Desk will be stopped. OK?"));
    // A warning dialog made of its two parts, so that the shield records
    // both and both go when it ends.
    Arg args[10];
    Cardinal n = 0;
    XtSetArg(args[n], XmNdeleteResponse, XmDO_NOTHING), ++n;
    XtSetArg(args[n], XmNallowShellResize, True), ++n;
    Widget shell = wsXmCreateDialogShell(kSource, __LINE__, "XmCreateDialogShell", top,
                                         const_cast<char*>("Close_CD_Dialog_popup"), args, n);
    n = 0;
    XtSetArg(args[n], XmNdialogType, XmDIALOG_WARNING), ++n;
    XtSetArg(args[n], XmNdialogTitle, title), ++n;
    XtSetArg(args[n], XmNnoResize, True), ++n;
    XtSetArg(args[n], XmNbackground, XzrConvertColor(workWidget_, res.dialogDisplayShellColor)), ++n;
    XtSetArg(args[n], XmNokLabelString, ok), ++n;
    XtSetArg(args[n], XmNcancelLabelString, cancel), ++n;
    XtSetArg(args[n], XmNmessageString, message), ++n;
    closeDialog = wsCreateWidget(kSource, __LINE__, "XtCreateWidget", const_cast<char*>("Close_CD_Dialog"),
                                 xmMessageBoxWidgetClass, shell, args, n);
    for (XmString s : {title, ok, cancel, message}) XmStringFree(s);
    if (closeDialog == nullptr) return;
    XtManageChild(closeDialog);
    // Motif's own button was not made through the shield: it is only taken
    // off the dialog.
    if (Widget help = XmMessageBoxGetChild(closeDialog, XmDIALOG_HELP_BUTTON)) XtUnmanageChild(help);
    XtAddCallback(closeDialog, XmNokCallback, applyCloseCDFunction, this);
    XtAddCallback(closeDialog, XmNcancelCallback, cancelCloseCDFunction, this);
    XtAddCallback(closeDialog, XmNdestroyCallback, destroyCloseCDFunction, this);
    // An iconified shell comes back with its dialog, which stays in front
    // of it where no window manager keeps transients above their owners.
    if (XtWindow(top) != 0) {
        XMapWindow(XtDisplay(top), XtWindow(top));
        XRaiseWindow(XtDisplay(top), XtWindow(top));
        if (XtWindow(shell) != 0) XRaiseWindow(XtDisplay(shell), XtWindow(shell));
    }
}

void ControlDesk::destroyCloseDialog() { endDialog(&closeDialog, true, true); }

void ControlDesk::forgetCloseDialog() { endDialog(&closeDialog, true, false); }

// ---- drag and drop ----

int ControlDesk::detach(WindowPosition* where) {
    auto* old = mainWindowOf(parent());
    if (old == nullptr || where == nullptr) return fwInvalid;
    if (old->findViewArea() == nullptr) {
        old->raise();
        return fwRefused;
    }
    DisplayShell* ds = _displayShellPtr;
    if (ds == nullptr) return fwInvalid;
    const EuiResources& res = resources();
    WindowExtent extent{};
    getExtent(&extent, workWidget_);

    char* title = strdup(label != nullptr ? label : "");
    char* iconName = strdup(catalogMessage(1, 27, "CtrlDesk"));
    char* colour = strdup(res.defaultColor != nullptr ? res.defaultColor : "");
    Display* display = _currentDisplay != nullptr ? _currentDisplay : XtDisplay(workWidget_);
    Pixmap icon = XCreateBitmapFromData(display, DefaultRootWindow(display),
                                        reinterpret_cast<const char*>(deskPicture()), kDeskPictureSize,
                                        kDeskPictureSize);
    ShellGeometry geometry;
    geometry.x = where->x;
    geometry.y = where->y;
    geometry.noPosition = 0;
    geometry.width = extent.width;
    geometry.height = extent.height;
    Background shellBackground{colour, 1};
    int status = 0;
    Shell* shell = ds->createShell(geometry, title, iconName, icon, false, false, false, true, &shellBackground,
                                   &status);
    free(title);
    free(iconName);
    free(colour);
    // Without a window to go to the desk stays where it is.
    if (shell == nullptr) {
        if (icon != 0) XFreePixmap(display, icon);
        return status != 0 ? status : fwInvalid;
    }

    // A menu bar and message lines exactly when the map's main windows have
    // none.
    MainWindowOptions mainOptions;
    mainOptions.hasMenu = !res.mainWindowHasMenu;
    mainOptions.hasViewArea = false;
    mainOptions.hasControlDesk = true;
    mainOptions.hasMessage = !res.mainWindowHasMessage;
    auto* main = new MainWindow(shell, mainOptions, cursor, nullptr, res.mainWindowHReference,
                                res.mainWindowVReference, WindowGeometry{res.mainWindowWidth, res.mainWindowHeight, 0},
                                Background{res.mainWindowColor, 1}, ColourCode{0, kGray}, &status);
    if (status == 0) {
        WindowGeometry full{100, 100, 0};
        main->setGeometry(&full, main->workWidget());
    }
    if (status != 0) {
        // The half-made main window may take its shell along when it goes.
        if (ZrInterface::isLive(main)) delete main;
        if (ZrInterface::isLive(shell)) delete shell;
        return status;
    }

    // The title box shows no label while the desk is alone in its window:
    // the label is the window's title.
    if (options.hasBox && boxWidget != nullptr) {
        int count = 0;
        XmString* lines = XzrCreateStringLines("", &count);
        XtVaSetValues(boxWidget, "label", lines, "labelNum", count, nullptr);
        XzrFreeStringTable(lines, count);
    }
    reparent(main, WindowGeometry{100, 100, 100});
    if (applCache_ != nullptr && applPark_ != nullptr) {
        applCache_->setHomeWindow(main);
        applPark_->setHomeWindow(main);
    }
    ds->replaceProcessMainWindow(old, main);
    if (where->flag == 0) shell->setVisible(true);
    old->showControlDeskPane(false);
    if (applCache_ != nullptr && applPark_ != nullptr) {
        if (ApplShell* current = applCache_->currentApplication()) {
            selectApplication(current);
            current->exposeTree(current->window());
        }
    }
    if (Widget top = topMost(shell->widget() != nullptr ? shell->widget() : shell->shellWidget()))
        XtVaSetValues(top, XmNminWidth, 2 * res.scrolledBoxBoxWidth + 20, nullptr);
    return fwDone;
}

int ControlDesk::attach(ZrInterface* target, WindowGeometry geometry) {
    auto* main = mainWindowOf(target);
    if (main == nullptr) return fwInvalid;
    if (main->findControlDesk() == nullptr && options.hasBox) showLabelLine(label != nullptr ? label : "");
    auto* old = mainWindowOf(parent());
    const bool oldHadView = old != nullptr && old->findViewArea() != nullptr;
    main->showControlDeskPane(true);
    if (applCache_ != nullptr && applPark_ != nullptr) {
        applCache_->setHomeWindow(main);
        applPark_->setHomeWindow(main);
    }
    if (_displayShellPtr != nullptr) _displayShellPtr->replaceProcessMainWindow(old, main);
    reparent(main, geometry);
    if (oldHadView && ZrInterface::isLive(old)) old->showControlDeskPane(false);
    if (applCache_ != nullptr && applPark_ != nullptr) selectApplication(applCache_->currentApplication());
    return fwDone;
}

int ControlDesk::acceptDrop(WindowPosition*, Window, ZrInterface* source) {
    if (source == nullptr) return fwNotInList;
    ApplShell* appl = nullptr;
    switch (source->kind()) {
    case kindControlDesk:
        return fwRefused;
    case kindApplCache:
        appl = static_cast<ApplScrolledBox*>(source)->droppedApplication();
        break;
    case kindApplShell:
        appl = static_cast<ApplShell*>(source);
        break;
    default:
        return fwNotInList;
    }
    // A column that lost track of its dropped icon has nothing to hand over.
    if (appl == nullptr) return fwNotInList;
    if (appl == currentApplication()) return fwRefused;
    auto* main = mainWindowOf(parent());
    if (main == nullptr) return fwInvalid;
    appl->moveTo(main);
    source->attach(main, WindowGeometry{0, 0, 0});
    // An application window's own attach tells the process records where it
    // went; a column does nothing there, so its application's process would
    // still name the window it was dragged out of.
    if (source->kind() == kindApplCache && _displayShellPtr != nullptr)
        _displayShellPtr->updateProcessMainWindow(appl, main);
    return fwDone;
}

// ---- callbacks ----

void ControlDesk::renameCallbackFunction(Widget, XtPointer clientData, XtPointer) {
    if (auto* desk = static_cast<ControlDesk*>(clientData)) desk->showRenameDialog();
}

void ControlDesk::maximizeCallbackFunction(Widget, XtPointer clientData, XtPointer) {
    if (auto* desk = static_cast<ControlDesk*>(clientData)) desk->maximize();
}

void ControlDesk::minimizeCallbackFunction(Widget, XtPointer clientData, XtPointer) {
    if (auto* desk = static_cast<ControlDesk*>(clientData)) desk->minimize();
}

void ControlDesk::dialogApplyFunction(Widget, XtPointer clientData, XtPointer) {
    if (auto* desk = static_cast<ControlDesk*>(clientData)) desk->applyRename();
}

void ControlDesk::dialogCancelFunction(Widget, XtPointer clientData, XtPointer) {
    if (auto* desk = static_cast<ControlDesk*>(clientData)) desk->destroyRenameDialog();
}

void ControlDesk::destroyCloseCDFunction(Widget, XtPointer clientData, XtPointer) {
    if (auto* desk = static_cast<ControlDesk*>(clientData)) desk->forgetCloseDialog();
}
