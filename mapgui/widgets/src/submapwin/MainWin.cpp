// The widgets of one submap window and what the model, the menus and the
// dialogs ask of them.
#include "widgets/MainWin.h"

#include <X11/IntrinsicP.h>
#include <X11/ShellP.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/RowColumn.h>
#include <Xm/Xm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "appmgr/PathManager.h"
#include "classes/Catalog.h"
#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"
#include "classes/ViewArea.h"
#include "classes/ViewNode.h"
#include "classes/ZrInterface.h"
#include "dialogs/MessageBoxes.h"
#include "model/Atlas.h"
#include "model/Globals.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"
#include "model/SymbolClass.h"
#include "model/SymbolType.h"
#include "model/Xbase.h"
#include "model/Xwin.h"
#include "registration/MenuBarManager.h"
#include "registration/ObjMenuManager.h"
#include "registration/SymbolCommands.h"
#include "submapwin/Background.h"
#include "submapwin/MapResources.h"
#include "submapwin/SubmapTexts.h"
#include "widgets/Create.h"
#include "widgets/Qzmap.h"
#include "widgets/SubmapCallbacks.h"
#include "widgets/SubmapWin.h"
#include "widgets/WidgetShield.h"

// Builds and drives the widgets of one submap window: a scrolled map inside a frame, two popup
// menus and an unmapped corner widget. The parent is the view node's container, or a form in a
// shell of the window's own when there is none; once ownShell_ is set, the methods that show,
// hide, raise or title the window use it before the view node. Symbol calls go to the map widget
// by integer handle, and some are repeated on a navigation-tree node. The submap is known only
// after setSubmapWindow. Backgrounds live in a list of which at most one entry holds a picture.
// The hourglass cursor is shared by all windows.
Cursor Main_win::busyc = 0;

namespace {

// An hourglass, X bitmap byte order.
const unsigned char kBusySource[] = {0x00, 0x00, 0xFE, 0x7F, 0xF9, 0x9F, 0xFB, 0xDF, 0x1B, 0xD8, 0x37,
                                     0xEC, 0x6F, 0xF6, 0xDF, 0xFB, 0xEF, 0xF7, 0x77, 0xEE, 0x3B, 0xDC,
                                     0x1B, 0xD8, 0x0B, 0xD0, 0x09, 0x90, 0xFE, 0x7F, 0x00, 0x00};
const unsigned char kBusyMask[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x7F, 0xFC, 0x3F, 0xFC, 0x3F, 0xF8,
                                   0x1F, 0xF0, 0x0F, 0xE0, 0x07, 0xF0, 0x0F, 0xF8, 0x1F, 0xFC, 0x3F,
                                   0xFC, 0x3F, 0xFC, 0x3F, 0xFE, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF};

// The source and mask bitmaps are both 16 by 16, and the hot spot 8, 8 puts the pointer position
// in the middle of them.
Cursor makeBusyCursor(Display* dpy) {
    Window root = DefaultRootWindow(dpy);
    Pixmap source = XCreateBitmapFromData(dpy, root, reinterpret_cast<const char*>(kBusySource), 16, 16);
    Pixmap mask = XCreateBitmapFromData(dpy, root, reinterpret_cast<const char*>(kBusyMask), 16, 16);
    // A pixmap cursor takes its two colours as RGB values, not as pixels, so the default colormap
    // is asked what pixels 1 and 0 look like. Pixel 1 becomes the foreground and pixel 0 the
    // background.
    XColor colours[2];
    colours[0].pixel = 1;
    colours[1].pixel = 0;
    XQueryColors(dpy, DefaultColormap(dpy, DefaultScreen(dpy)), colours, 2);
    Cursor cursor = XCreatePixmapCursor(dpy, source, mask, &colours[0], &colours[1], 8, 8);
    // The cursor does not depend on the pixmaps once it has been created, so both can go at once.
    XFreePixmap(dpy, source);
    XFreePixmap(dpy, mask);
    return cursor;
}

// Null before the application object exists; callers then fall back on built-in values.
XbaseResources* appResources() { return xbase != nullptr ? xbase->resources() : nullptr; }

// A configured width counts only when it is positive: 800 gives 800, while 0, a negative value or
// missing resources give 600.
int defaultMapWidth() {
    XbaseResources* r = appResources();
    return r != nullptr && r->mapWidth > 0 ? r->mapWidth : 600;
}

int defaultMapHeight() {
    XbaseResources* r = appResources();
    return r != nullptr && r->mapHeight > 0 ? r->mapHeight : 500;
}

void setFont(Widget w, XmFontList font) {
    if (w != nullptr && font != nullptr) XtVaSetValues(w, XmNfontList, font, nullptr);
}

// Setting the label makes the widget keep a copy of the compound string, so the local one has to
// be freed here.
void setLabelText(Widget label, const std::string& text) {
    if (label == nullptr) return;
    XmString s = XmStringCreateLocalized(const_cast<char*>(text.c_str()));
    XtVaSetValues(label, XmNlabelString, s, nullptr);
    XmStringFree(s);
}

// Titles of the popups are cut to 255 characters.
std::string popupTitle(const char* prefix, const char* name) {
    std::string t = prefix;
    if (name != nullptr) t += name;
    if (t.size() > 255) t.resize(255);
    return t;
}

// XmMenuPosition wants a button event but takes the place from its root coordinates, so a made-up
// press is enough and menus can be placed without a real event at hand. x and y are therefore
// relative to the root window, not to the map.
void placeMenu(Widget menu, int x, int y) {
    XButtonPressedEvent ev{};
    ev.type = ButtonPress;
    ev.display = XtDisplay(menu);
    ev.x_root = x;
    ev.y_root = y;
    XmMenuPosition(menu, &ev);
}

void setCursorOn(Widget w, Boolean on, Cursor cursor) {
    // Gadgets have no window of their own and an unrealized widget has window 0; defining a cursor
    // on either would be a protocol error, so both are passed over.
    if (w == nullptr || !XtIsWidget(w) || XtWindow(w) == 0) return;
    if (on)
        XDefineCursor(XtDisplay(w), XtWindow(w), cursor);
    else
        XUndefineCursor(XtDisplay(w), XtWindow(w));
}

// Child windows without a cursor of their own show the one of their parent, so ordinary children
// need no visit. Popup shells are not child windows of the widget, which is why they are handled
// separately. Only one level of popups is covered.
void busyOnTree(Widget w, Boolean on, Cursor cursor) {
    if (w == nullptr) return;
    setCursorOn(w, on, cursor);
    for (Cardinal i = 0; i < w->core.num_popups; ++i) setCursorOn(w->core.popup_list[i], on, cursor);
}

// The registration directory for the unknown-type warnings, when it fits.
std::string registrationDirectory() {
    const char* dir = pathmgr != nullptr ? pathmgr->directory(3) : nullptr;
    // A path of 99 characters is still shown; one of 100, or no path manager at all, gives the
    // general wording from the catalogue instead.
    if (dir != nullptr && std::strlen(dir) <= 99) return dir;
    return catalogMessage(3, 15, "symbols registration");
}

// Without a framework view the window gets a top-level shell of its own on
// the program's display, with a form in the place of the view container; the
// window manager's close closes the submap as the framework's would.
Widget makeOwnContainer(Main_win* win) {
    if (disp == nullptr) return nullptr;
    // Stored in the window before the shell is checked, so ownShell_ can be set while its shell()
    // is null. This is why other methods test both.
    win->ownShell_ = new Xwin(static_cast<XtPointer>(win));
    Widget shell = win->ownShell_->shell();
    if (shell == nullptr) return nullptr;
    return wsCreateManagedWidget(__FILE__, __LINE__, "XtCreateManagedWidget", const_cast<char*>("view"),
                                 xmFormWidgetClass, shell, nullptr, 0);
}

// Null when there is no node, no window, or a window of another kind, so callers can treat menu
// bar and message lines as optional.
MainWindow* frameworkWindow(ViewNode* node) {
    if (node == nullptr) return nullptr;
    return dynamic_cast<MainWindow*>(node->windowWidget());
}

}  // namespace

// The text is put together from catalogue pieces around the label. A null label or one longer than
// 99 characters is replaced by the word for an undetermined symbol; an empty label is kept and
// leaves empty quotes.
std::string unknownTypeWarning(const char* label) {
    std::string text = catalogMessage(3, 12, "Symbol '");
    if (label != nullptr && std::strlen(label) <= 99)
        text += label;
    else
        text += catalogMessage(3, 13, "undetermined");
    text += catalogMessage(3, 14, "' has unknown symbol type. Check the files\nunder '");
    text += registrationDirectory();
    text += catalogMessage(3, 16, "' directory");
    return text;
}

std::string unknownSymbolTypeWarning() {
    std::string text = catalogMessage(3, 19, "Unknown symbol type. Check the files\nunder '");
    text += registrationDirectory();
    text += catalogMessage(3, 16, "' directory");
    return text;
}

Main_win::Main_win(const char* name, int x, int y, int width, int height, ViewNode* viewNode) {
    viewNode_ = viewNode;
    Widget parent = nullptr;
    if (viewNode_ != nullptr) {
        // The node must know its window before the shell is told to show it, and the container is
        // asked for only after that, when showing the node has had its chance to provide one.
        viewNode_->setMainWin(this);
        if (_displayShellPtr != nullptr) _displayShellPtr->showViewNode(viewNode_);
        parent = viewNode_->container();
    }
    // Reached without a view node and also when the node has no container, so a window can have
    // both viewNode_ and ownShell_. If this fails too, parent stays null and the steps below leave
    // their widgets null.
    if (parent == nullptr) parent = makeOwnContainer(this);
    this->x = x;
    this->y = y;
    this->name = name;
    holdingFactor = 0;
    submapWindow_ = nullptr;

    widgetArgCnt = 0;
    // XtSetArg is a macro that uses its first argument more than once, so the count is raised in a
    // separate expression and not inside the brackets.
    XtSetArg(widgetArgs[widgetArgCnt], XmNtopAttachment, XmATTACH_FORM), ++widgetArgCnt;
    XtSetArg(widgetArgs[widgetArgCnt], XmNbottomAttachment, XmATTACH_FORM), ++widgetArgCnt;
    XtSetArg(widgetArgs[widgetArgCnt], XmNleftAttachment, XmATTACH_FORM), ++widgetArgCnt;
    XtSetArg(widgetArgs[widgetArgCnt], XmNrightAttachment, XmATTACH_FORM), ++widgetArgCnt;
    frame = parent != nullptr ? CreateFrame(parent, "frame", 1) : nullptr;
    if (frame != nullptr) XtManageChild(frame);

    // Made by the first window that has a parent and then used by the later ones, since the member
    // is static. The destructor leaves it alone for that reason.
    if (busyc == 0 && parent != nullptr) busyc = makeBusyCursor(XtDisplay(parent));

    // A size of 0 asks for the default, and the member keeps the resolved value: a width of 0
    // without resources is stored as 600.
    this->width = width != 0 ? width : defaultMapWidth();
    this->height = height != 0 ? height : defaultMapHeight();

    mapWidget_ = frame != nullptr ? CreateScrolledMapWidget(frame, "map", holdingFactor, this->width, this->height)
                                  : nullptr;
    if (mapWidget_ != nullptr) {
        const char* title = catalogMessage(3, 1, "New Object Holding Area");
        Arg args[6];
        Cardinal n = 0;
        // Hands the window itself to the map widget as its storage data, in the same call that
        // sets the title and the map size.
        XtSetArg(args[n], mapres::storageData, this), ++n;
        XtSetArg(args[n], mapres::holdingAreaTitle, title), ++n;
        if (this->width != 0) XtSetArg(args[n], mapres::mapWidth, static_cast<Dimension>(this->width)), ++n;
        if (this->height != 0) XtSetArg(args[n], mapres::mapHeight, static_cast<Dimension>(this->height)), ++n;
        XtSetArg(args[n], mapres::holdingFactor, holdingFactor), ++n;
        XtSetValues(mapWidget_, args, n);
        XtManageChild(mapWidget_);
        XtVaSetValues(mapWidget_, mapres::fromMainWin, True, nullptr);
        // Each callback added here with this as client data is removed in the destructor with the
        // same pair of function and data. Xt matches on both, so a callback added here needs a
        // matching removal there.
        XtAddCallback(mapWidget_, mapres::resizeCallback, Resize_CB, this);
        XtAddCallback(mapWidget_, mapres::singleSelectionCallback, Select_CB, this);
        XtAddCallback(mapWidget_, mapres::multipleSelectionCallback, Select_CB, this);
        XtAddCallback(mapWidget_, mapres::dragCallback, Move_CB, this);
        XtAddCallback(mapWidget_, mapres::dragCallback, EuiDrag_CB, this);
        XtAddCallback(mapWidget_, mapres::popupCallback, Popup_CB, this);
        // Makes the widget's window always select button presses and releases.
        XtInsertEventHandler(mapWidget_, ButtonPressMask | ButtonReleaseMask, False, BugWorkaround_CB, nullptr,
                             XtListHead);
    }

    if (parent != nullptr) {
        Arg args[8];
        Cardinal n = 0;
        XtSetArg(args[n], XmNbottomAttachment, XmATTACH_FORM), ++n;
        XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM), ++n;
        XtSetArg(args[n], XmNwidth, 15), ++n;
        XtSetArg(args[n], XmNheight, 15), ++n;
        XtSetArg(args[n], XmNrightOffset, 5), ++n;
        XtSetArg(args[n], XmNbottomOffset, 5), ++n;
        // The corner is managed, so the form lays it out 5 pixels from the right and bottom edges,
        // but its window is not mapped and nothing of it is seen.
        XtSetArg(args[n], XmNmappedWhenManaged, False), ++n;
        corner = wsCreateManagedWidget(__FILE__, __LINE__, "XtCreateManagedWidget", const_cast<char*>("corner"),
                                       xmDrawingAreaWidgetClass, parent, args, n);
    }

    if (mapWidget_ != nullptr) {
        XbaseResources* r = appResources();
        // Both menus are made with the map widget as parent, so they are destroyed together with
        // it and the destructor only clears their pointers.
        submapPopup = wsXmCreatePopupMenu(__FILE__, __LINE__, "XmCreatePopupMenu", mapWidget_,
                                          const_cast<char*>("popupInternal"), nullptr, 0);
        if (submapPopup != nullptr) {
            Widget kids[10];
            kids[0] = submapPopupTitle = CreateLabel(submapPopup, "titleI", catalogMessage(3, 2, "PopupI Title"), 0);
            kids[1] = CreateSeparator(submapPopup, nullptr);
            kids[2] = CreatePushButton(submapPopup, catalogMessage(3, 3, "Show Root"), "root", ShowRoot_CB, this, 0);
            kids[3] = CreatePushButton(submapPopup, catalogMessage(3, 4, "Show Parent"), "parent", ShowParent_CB,
                                       this, 0);
            kids[4] = CreatePushButton(submapPopup, catalogMessage(3, 5, "Show Home"), "home", ShowHome_CB, this, 0);
            kids[5] = CreateSeparator(submapPopup, nullptr);
            kids[6] = maximizeButton =
                CreatePushButton(submapPopup, catalogMessage(3, 6, "Maximize"), "parent", Maximize_CB, this, 0);
            kids[7] = minimizeButton =
                CreatePushButton(submapPopup, catalogMessage(3, 7, "Minimize"), "parent", Minimize_CB, this, 0);
            kids[8] = CreateSeparator(submapPopup, nullptr);
            kids[9] = CreatePushButton(submapPopup, catalogMessage(3, 8, "Close"), "close", closeSubmap_CB, this, 0);
            Cardinal count = 0;
            Widget managed[10];
            // Widgets that could not be created are left out, so the array handed to Xt has no
            // gaps. Entries 1, 5 and 8 are the separators, which show no text and get no font;
            // inserting an entry above means adjusting these indices.
            for (Widget k : kids) {
                if (k == nullptr) continue;
                if (k != kids[1] && k != kids[5] && k != kids[8]) setFont(k, r != nullptr ? r->submapPopupMenuFont : nullptr);
                managed[count++] = k;
            }
            if (count > 0) XtManageChildren(managed, count);
        }
        symbolPopup = wsXmCreatePopupMenu(__FILE__, __LINE__, "XmCreatePopupMenu", mapWidget_,
                                          const_cast<char*>("popup"), nullptr, 0);
        if (symbolPopup != nullptr) {
            symbolPopupTitle = CreateLabel(symbolPopup, "title", catalogMessage(3, 9, "Popup Title"), 0);
            Widget sep = CreateSeparator(symbolPopup, nullptr);
            setFont(symbolPopupTitle, r != nullptr ? r->symbolPopupMenuFont : nullptr);
            Widget managed[2];
            Cardinal count = 0;
            if (symbolPopupTitle != nullptr) managed[count++] = symbolPopupTitle;
            if (sep != nullptr) managed[count++] = sep;
            if (count > 0) XtManageChildren(managed, count);
            // The application's own entries are added below the title and separator. They are
            // registered for this menu and window, and the destructor gives them back through
            // destroyObjMenu.
            buildAppObjMenu(symbolPopup, this);
        }
    }

    backgroundNames = new _List;
    popupSymbol_ = nullptr;
    // The shell is popped up last, so that it appears with its contents already built. A window in
    // a framework view was shown through its node at the start.
    if (ownShell_ != nullptr && ownShell_->shell() != nullptr) XtPopup(ownShell_->shell(), XtGrabNone);
}

Main_win::~Main_win() {
    // The node outlives its window: the display shell's commands that follow
    // the destruction (its 'W' among them) must find no window there, not a
    // freed one. A node another window has meanwhile taken keeps it.
    if (viewNode_ != nullptr && viewNode_->mainWin() == this) viewNode_->setMainWin(nullptr);
    if (mapWidget_ != nullptr) {
        XtRemoveCallback(mapWidget_, mapres::resizeCallback, Resize_CB, this);
        XtRemoveCallback(mapWidget_, mapres::singleSelectionCallback, Select_CB, this);
        XtRemoveCallback(mapWidget_, mapres::multipleSelectionCallback, Select_CB, this);
        XtRemoveCallback(mapWidget_, mapres::dragCallback, Move_CB, this);
        XtRemoveCallback(mapWidget_, mapres::dragCallback, EuiDrag_CB, this);
        XtRemoveCallback(mapWidget_, mapres::popupCallback, Popup_CB, this);
        XtRemoveEventHandler(mapWidget_, ButtonPressMask | ButtonReleaseMask, False, BugWorkaround_CB, nullptr);
        // Waits until the server has handled the requests sent so far, before the widgets begin to
        // go.
        XSync(XtDisplay(mapWidget_), False);
    }
    // Has to come while ownShell_ and the view node are still usable, as it works through one of
    // them.
    hide();
    // The menu manager is told while the popup still exists; the frame's destruction below takes
    // the menu widget with it.
    if (objmenumgr != nullptr && symbolPopup != nullptr) objmenumgr->destroyObjMenu(symbolPopup, this);
    // Remembered here because mapWidget_ is cleared below, yet the background pictures still need
    // a display to be released on.
    Display* dpy = mapWidget_ != nullptr ? XtDisplay(mapWidget_) : nullptr;
    if (frame != nullptr) wsDestroyWidget(__FILE__, __LINE__, "XtDestroyWidget", frame);
    // The corner lives in the view container beside the frame; a window
    // opened again in the same container makes its own.
    if (corner != nullptr) wsDestroyWidget(__FILE__, __LINE__, "XtDestroyWidget", corner);
    frame = corner = mapWidget_ = nullptr;
    symbolPopup = submapPopup = symbolPopupTitle = submapPopupTitle = nullptr;
    // Comes after the frame and corner, which are inside this shell when the window has one of its
    // own.
    delete ownShell_;
    ownShell_ = nullptr;
    ForgetDeleteWindow(this);
    if (backgroundNames != nullptr) {
        _ListIter it(backgroundNames);
        // Entries whose loading failed are in the list too; releaseBackground does nothing for
        // their null picture, but their names and records still have to be freed. The list holds
        // bare pointers, so the entries are deleted here before the list itself.
        while (auto* e = static_cast<BackgroundEntry*>(it++)) {
            if (dpy != nullptr) releaseBackground(dpy, e);
            std::free(e->name);
            delete e;
        }
        delete backgroundNames;
        backgroundNames = nullptr;
    }
    // Clears the display shell's note of the current command window only if it names this one;
    // another window's entry stays.
    if (_displayShellPtr != nullptr && _displayShellPtr->commandMainWin() == this)
        _displayShellPtr->setCommandMainWin(nullptr);
}

Widget Main_win::mapWidget() const { return mapWidget_; }
ViewNode* Main_win::viewNode() const { return viewNode_; }
SubmapWin* Main_win::submapWindow() const { return submapWindow_; }
void Main_win::setSubmapWindow(SubmapWin* owner) { submapWindow_ = owner; }
MapSymbol* Main_win::popupSymbol() const { return popupSymbol_; }
Widget Main_win::symbolPopupMenu() const { return symbolPopup; }

Submap* Main_win::submap() { return submapWindow_ != nullptr ? submapWindow_->submap() : nullptr; }

// Before a submap owner is set, the atlas supplies the map, so this can give a map while submap()
// still gives null.
Map* Main_win::map() {
    if (submapWindow_ != nullptr) return submapWindow_->map();
    return atlas != nullptr ? atlas->map() : nullptr;
}

// The outermost widget: the window's own shell first, otherwise the widget of the framework window
// around the view node.
Widget Main_win::windowWidget() {
    if (ownShell_ != nullptr) return ownShell_->shell();
    if (viewNode_ == nullptr) return nullptr;
    ZrInterface* w = viewNode_->windowWidget();
    return w != nullptr ? w->widget() : nullptr;
}

Widget Main_win::menuBar() {
    MainWindow* w = frameworkWindow(viewNode_);
    return w != nullptr ? w->menuBar() : nullptr;
}

void Main_win::createMenuBar() {
    Widget bar = menuBar();
    if (bar == nullptr || menumgr == nullptr) return;
    buildAppMenuBar(bar, this);
}

void Main_win::destroyMenuBar() {
    if (menumgr == nullptr) return;
    menumgr->destroyMenuBar(menuBar(), this);
}

// Hands over the bar of the window that the other node shows at present; without such a window
// nothing changes.
void Main_win::takeMenuBar(ViewNode* from) {
    if (menumgr == nullptr || from == nullptr || from->mainWin() == nullptr) return;
    menumgr->takeMenuBar(from->mainWin(), this);
}

// The popup menus hang on the map widget and not on the frame, so both are visited. extra may be
// null, or a further widget such as a dialog that should show the same cursor.
void Main_win::setBusy(Boolean on, Widget extra) {
    busyOnTree(frame, on, busyc);
    busyOnTree(mapWidget_, on, busyc);
    busyOnTree(extra, on, busyc);
    Widget any = frame != nullptr ? frame : mapWidget_ != nullptr ? mapWidget_ : extra;
    // Pushes the cursor change out and waits for the server, so that it is visible before the
    // caller starts work that keeps the event loop from running.
    if (any != nullptr) XSync(XtDisplay(any), False);
    if (viewNode_ != nullptr) viewNode_->setBusy(on != 0, busyc);
}

int Main_win::showError(const char* text) {
    raise();
    return showErrorDialog(text, mapWidget_);
}

int Main_win::showWarning(const char* text) {
    raise();
    return showWarningDialog(text, mapWidget_);
}

void Main_win::raise() {
    if (ownShell_ != nullptr) {
        Widget shell = ownShell_->shell();
        // Before realization the shell has no window to raise, and the request would fail at the
        // server.
        if (shell != nullptr && XtIsRealized(shell)) XRaiseWindow(XtDisplay(shell), XtWindow(shell));
        return;
    }
    if (viewNode_ != nullptr && viewNode_->view() != nullptr) viewNode_->view()->raise();
}

void Main_win::hide() {
    if (ownShell_ != nullptr) {
        if (ownShell_->shell() != nullptr) XtPopdown(ownShell_->shell());
        return;
    }
    // The view is hidden only if the node reports state 1; in another state its view is left as it
    // is.
    if (viewNode_ != nullptr && viewNode_->displayState() == 1 && viewNode_->view() != nullptr)
        viewNode_->view()->setVisible(false);
}

void Main_win::showInView(ZrInterface* view) {
    if (ownShell_ != nullptr) {
        if (ownShell_->shell() != nullptr) XtPopup(ownShell_->shell(), XtGrabNone);
        return;
    }
    if (viewNode_ != nullptr) viewNode_->moveToView(view);
}

// For an own shell the answer comes from Xt's private popped_up flag: 1 while popped up, 0 when
// popped down or without a shell. Otherwise the node's state is passed on unchanged, and 0 stands
// for no node.
int Main_win::displayState() {
    if (ownShell_ != nullptr) {
        Widget shell = ownShell_->shell();
        return shell != nullptr && reinterpret_cast<ShellWidget>(shell)->shell.popped_up ? 1 : 0;
    }
    return viewNode_ != nullptr ? viewNode_->displayState() : 0;
}

// A framework view labels its window with the node's name; a shell of its own
// shows the text it was given last.
void Main_win::updateTitle(const char* text) {
    if (ownShell_ != nullptr) {
        if (text != nullptr) ownShell_->setTitle(text);
        return;
    }
    if (viewNode_ != nullptr) viewNode_->updateName();
}

void Main_win::setLeftMessage(const char* text) {
    // A window that is not displayed must not write into the message line. Without a framework
    // window the text is dropped.
    if (displayState() == 0) return;
    if (MainWindow* w = frameworkWindow(viewNode_)) w->setLeftMessage(text);
}

void Main_win::setRightMessage(const char* text) {
    if (displayState() == 0) return;
    if (MainWindow* w = frameworkWindow(viewNode_)) w->setRightMessage(text);
}

void Main_win::redraw() {
    // Width and height 0 mean up to the window's right and bottom edge, and True asks for Expose
    // events. The map is thus painted later through the normal event path, not inside this call.
    if (mapWidget_ != nullptr && XtWindow(mapWidget_) != 0)
        XClearArea(XtDisplay(mapWidget_), XtWindow(mapWidget_), 0, 0, 0, 0, True);
}

void Main_win::suspendDrawing(Boolean on) {
    if (mapWidget_ != nullptr) QzmapSuspendDrawing(mapWidget_, on ? True : False);
}

int Main_win::addIcon(SymbolType* type, const char* label, int status, unsigned int flags, Boolean shadow, int x,
                      int y, MapSymbol* symbol) {
    int shape = 0;
    int picture = 0;
    // An unknown type does not stop the icon: the user is warned with the symbol's label, and the
    // icon is added with shape 0 and picture 0. A type without a class also gets shape 0, but
    // without a warning.
    if (type != nullptr) {
        SymbolClass* cls = type->symbolClass();
        shape = cls != nullptr ? cls->shape() : 0;
        picture = type->picture();
    } else {
        std::string text = unknownTypeWarning(symbol != nullptr ? symbol->label() : nullptr);
        showWarning(text.c_str());
    }
    return QzmapAddIcon(mapWidget_, shape, picture, x, y, shadow, static_cast<int>(flags), status, label, symbol);
}

int Main_win::addConnection(SymbolType* type, const char* label, int status, unsigned int flags, Boolean shadow,
                            int fromHandle, int toHandle, MapSymbol* symbol) {
    // Unlike an icon, a connection of unknown type silently takes the default connection type; if
    // that is missing as well, picture 0 is used.
    if (type == nullptr) type = defaultConnSymbolType();
    int picture = type != nullptr ? type->picture() : 0;
    return QzmapAddConnection(mapWidget_, picture, fromHandle, toHandle, shadow, static_cast<int>(flags), status, label,
                              symbol);
}

int Main_win::addRingBackbone(int x, int y, int radius, XtPointer userData) {
    return QzmapAddRingBackbone(mapWidget_, x, y, radius, userData);
}

int Main_win::addBusBackbone(int x, int y, int segmentWidth, float rowStep, int segmentCount, int unused,
                             XtPointer userData) {
    return QzmapAddBusBackbone(mapWidget_, x, y, segmentWidth, rowStep, segmentCount, unused, userData);
}

int Main_win::setRingBackbone(int handle, int x, int y, int radius) {
    return QzmapSetRingBackbone(mapWidget_, handle, x, y, radius);
}

int Main_win::setBusBackbone(int handle, int x, int y, int segmentWidth, float rowStep, int segmentCount,
                             int unused) {
    return QzmapSetBusBackbone(mapWidget_, handle, x, y, segmentWidth, rowStep, segmentCount, unused);
}

int Main_win::removeSymbol(int handle) {
    int result = QzmapRemove(mapWidget_, handle);
    // Forgets the symbol whose menu was opened last when it is the one removed, so that menu
    // commands do not act on a symbol that has left the map.
    if (popupSymbol_ != nullptr && popupSymbol_->windowHandle() == handle) popupSymbol_ = nullptr;
    return result;
}

int Main_win::moveIcon(int handle, int x, int y) { return QzmapMoveIcon(mapWidget_, handle, x, y); }
int Main_win::setSelected(int handle, unsigned int flags) {
    return QzmapSetSelected(mapWidget_, handle, static_cast<int>(flags));
}
int Main_win::setShadow(int handle, Boolean on) { return QzmapSetShadow(mapWidget_, handle, on); }

namespace {

// The navigation-tree node that the symbol leads to, when it hangs under the
// node of the submap the symbol is on.
ViewNode* mirroredNode(Main_win* win, int handle) {
    // The cast is unchecked, so the handle must belong to an item that was added with a MapSymbol
    // as its user data, as icons and connections are, and not to a backbone.
    auto* symbol = static_cast<MapSymbol*>(QzmapGetUserData(win->mapWidget(), handle));
    if (symbol == nullptr) return nullptr;
    MapObject* object = symbol->mapObject();
    if (object == nullptr) return nullptr;
    Submap* child = object->childSubmap();
    if (child == nullptr) return nullptr;
    ViewNode* node = child->viewNode();
    if (node == nullptr) return nullptr;
    auto* parent = static_cast<ViewNode*>(node->parent());
    // The child submap may be shown elsewhere in the tree. If the symbol is on submap A but the
    // child's node hangs under submap B, null is returned and B's branch keeps its own status and
    // label.
    if (parent == nullptr || parent->submap() != win->submap()) return nullptr;
    return node;
}

}  // namespace

// The widget's result is what the caller gets; the tree node is only kept in step with it.
// setLabel and setSymbolType work the same way.
int Main_win::setStatus(int handle, int status) {
    int result = QzmapSetStatus(mapWidget_, handle, status);
    if (ViewNode* node = mirroredNode(this, handle)) node->setStatus(status);
    return result;
}

int Main_win::setLabel(int handle, const char* label) {
    int result = QzmapSetLabel(mapWidget_, handle, label);
    if (ViewNode* node = mirroredNode(this, handle)) node->setLabel(label);
    return result;
}

int Main_win::setSymbolType(int handle, SymbolType* type) {
    // Nothing is changed for a null type: the symbol keeps its present shape and picture, and no
    // warning is shown.
    if (type == nullptr) return 0;
    SymbolClass* cls = type->symbolClass();
    int shape = cls != nullptr ? cls->shape() : 0;
    int picture = type->picture();
    int result = QzmapSetSymbolType(mapWidget_, handle, shape, picture);
    if (ViewNode* node = mirroredNode(this, handle)) node->setShape(shape, picture);
    return result;
}

void Main_win::setHoldingFactor(int factor) {
    if (mapWidget_ != nullptr) XtVaSetValues(mapWidget_, mapres::holdingFactor, factor, nullptr);
}

void Main_win::setMapRadius(int radius) {
    if (mapWidget_ != nullptr) XtVaSetValues(mapWidget_, mapres::mapRadius, radius, nullptr);
}

void Main_win::setMinLabelRadius(int radius) {
    if (mapWidget_ != nullptr) XtVaSetValues(mapWidget_, mapres::minLabelRadius, radius, nullptr);
}

void Main_win::setUserShadows(Boolean on) {
    if (mapWidget_ != nullptr) XtVaSetValues(mapWidget_, mapres::userShadows, on ? True : False, nullptr);
    redraw();
}

void Main_win::setZoom(float factor, int mapWidth, int mapHeight, int zoomX, int zoomY) {
    if (mapWidget_ == nullptr) return;
    // A stored zoom from an older map may still ask for more than X can address.
    factor = capZoomToMapSize(factor, mapWidth, mapHeight);
    Arg args[5];
    Cardinal n = 0;
    // Xt arguments are integers wide enough for a pointer, and a plain cast would turn 1.5 into 1.
    // floatArg is used so that the factor reaches the widget as a float.
    XtSetArg(args[n], mapres::zoomFactor, mapres::floatArg(factor)), ++n;
    XtSetArg(args[n], mapres::mapWidth, static_cast<Dimension>(mapWidth)), ++n;
    XtSetArg(args[n], mapres::mapHeight, static_cast<Dimension>(mapHeight)), ++n;
    XtSetArg(args[n], mapres::zoomX, zoomX), ++n;
    XtSetArg(args[n], mapres::zoomY, zoomY), ++n;
    XtSetValues(mapWidget_, args, n);
}

void Main_win::setGeometry(int x, int y, int width, int height) {
    // The members keep the values as given, even 0, and only the map widget receives the defaults
    // in their place. With 0 by 300 the member width is 0 while the map is set to the default
    // width by 300. The position is only recorded; no widget is moved here.
    this->x = x;
    this->y = y;
    this->width = width;
    this->height = height;
    int w = width > 0 ? width : defaultMapWidth();
    int h = height > 0 ? height : defaultMapHeight();
    if (mapWidget_ != nullptr) QzmapSetMapSize(mapWidget_, static_cast<Dimension>(w), static_cast<Dimension>(h));
}

void Main_win::getGeometry(int* x, int* y, int* width, int* height) {
    // Xt writes values of exactly the resource's type through these pointers, so Position and
    // Dimension variables are needed; the results are widened to int afterwards.
    Position px = 0, py = 0;
    Dimension w = 0, h = 0;
    // The position is that of the container around the frame, while the size is that of the map
    // widget. Parts without a widget are reported as 0, and a null output pointer means the caller
    // does not want that value.
    Widget container = frame != nullptr ? XtParent(frame) : nullptr;
    if (container != nullptr) XtVaGetValues(container, XmNx, &px, XmNy, &py, nullptr);
    if (mapWidget_ != nullptr) XtVaGetValues(mapWidget_, XmNwidth, &w, XmNheight, &h, nullptr);
    if (x != nullptr) *x = px;
    if (y != nullptr) *y = py;
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
}

// Differs from getGeometry in reading the map's own extent, not the widget's size on screen, and
// the position of the map widget within its parent.
void Main_win::getMapGeometry(int* x, int* y, int* mapWidth, int* mapHeight) {
    Position px = 0, py = 0;
    Dimension w = 0, h = 0;
    if (mapWidget_ != nullptr)
        XtVaGetValues(mapWidget_, XmNx, &px, XmNy, &py, mapres::mapWidth, &w, mapres::mapHeight, &h, nullptr);
    if (x != nullptr) *x = px;
    if (y != nullptr) *y = py;
    if (mapWidth != nullptr) *mapWidth = w;
    if (mapHeight != nullptr) *mapHeight = h;
}

int Main_win::setBackgroundGraphics(const char* file) {
    Display* dpy = mapWidget_ != nullptr ? XtDisplay(mapWidget_) : nullptr;
    // The entry whose picture is on show: at most one entry holds a picture.
    BackgroundEntry* shown = nullptr;
    {
        _ListIter it(backgroundNames);
        while (auto* e = static_cast<BackgroundEntry*>(it++)) {
            if (e->image != nullptr) {
                shown = e;
                break;
            }
        }
    }
    if (file == nullptr || *file == '\0') {
        // The widget is made to let go of the picture first; only then is the picture released and
        // its entry dropped from the list.
        if (mapWidget_ != nullptr) XtVaSetValues(mapWidget_, mapres::backgroundGraphics, nullptr, nullptr);
        if (shown != nullptr) {
            releaseBackground(dpy, shown);
            backgroundNames->remove(shown);
            std::free(shown->name);
            delete shown;
        }
        return 0;
    }
    BackgroundEntry* entry = nullptr;
    {
        _ListIter it(backgroundNames);
        while (auto* e = static_cast<BackgroundEntry*>(it++)) {
            if (std::strcmp(e->name, file) == 0) {
                entry = e;
                break;
            }
        }
    }
    // The entry is put in the list before loading is tried. If loading fails it stays there
    // without a picture, and a later call with the same name finds it and tries again.
    if (entry == nullptr) {
        entry = new BackgroundEntry;
        entry->name = strdup(file);
        backgroundNames->insert(entry);
    }
    XbaseResources* r = appResources();
    bool cached = false;
    XImage* image = dpy != nullptr ? GetMyGraphics(dpy, entry->name, r != nullptr ? r->logoForeground : 0,
                                                   r != nullptr ? r->logoBackground : 0, &cached)
                                   : nullptr;
    // The picture on show before this call is left untouched, both in the widget and in its entry,
    // so a bad file name costs the user nothing but the message.
    if (image == nullptr) {
        char text[1024];
        std::snprintf(text, sizeof text, catalogMessage(3, 17, "\nBackground file not found.\n%s\n"),
                      catalogMessage(3, 18, "Press OK."));
        showError(text);
        return -1;
    }
    // A picture can only have been loaded with a display, which comes from the map widget, so the
    // widget exists here. It gets the new picture before the old one is released and so does not
    // point at a freed image in between.
    XtVaSetValues(mapWidget_, mapres::backgroundGraphics, image, nullptr);
    if (shown != nullptr && shown != entry) {
        releaseBackground(dpy, shown);
        backgroundNames->remove(shown);
        std::free(shown->name);
        delete shown;
    } else if (shown == entry) {
        // The same file again: its earlier picture is no longer on show.
        releaseBackground(dpy, entry);
    }
    // Set only after the release above, which reads the old picture and its origin from the same
    // entry. Going from a.gif to b.gif leaves one entry, b.gif, holding a picture.
    entry->image = image;
    entry->cached = cached;
    return 0;
}

MapSymbol* Main_win::createIconSymbol(SymbolType* type, const char* label, int x, int y, const char* selectionName,
                                      const char* objectName, QZwFieldBindList* fieldValues) {
    // Symbols are created by the submap's owner, so there is nothing to create, and null is
    // returned, until setSubmapWindow has been called.
    if (submapWindow_ == nullptr) return nullptr;
    return submapWindow_->createIconSymbol(type, label, x, y, selectionName, objectName, fieldValues);
}

MapSymbol* Main_win::createConnSymbol(SymbolType* type, const char* label, MapSymbol* end1, MapSymbol* end2,
                                      const char* selectionName, const char* objectName,
                                      QZwFieldBindList* fieldValues) {
    if (submapWindow_ == nullptr) return nullptr;
    return submapWindow_->createConnSymbol(type, label, end1, end2, selectionName, objectName, fieldValues);
}

void Main_win::popupSymbolMenu(MapSymbol* symbol, int x, int y) {
    if (symbolPopup == nullptr) return;
    const char* label = symbol != nullptr ? symbol->label() : nullptr;
    // An empty label is treated like a missing one and leaves only the prefix.
    std::string title = popupTitle(catalogMessage(3, 10, "Symbol: "), label != nullptr && *label ? label : nullptr);
    setLabelText(symbolPopupTitle, title);
    placeMenu(symbolPopup, x, y);
    // Set before the entries are greyed, so that code asking popupSymbol() from there on finds the
    // symbol just clicked and not the one of the previous menu.
    popupSymbol_ = symbol;
    if (objmenumgr != nullptr) objmenumgr->greyPopup(symbolPopup, this);
    // Managing a Motif popup menu is what posts it, so title, position and greying must be
    // finished by now.
    XtManageChild(symbolPopup);
}

void Main_win::popupSubmapMenu(XtPointer item, int x, int y) {
    if (submapPopup == nullptr) return;
    Submap* s = submap();
    std::string title = popupTitle(catalogMessage(3, 11, "Submap: "), s != nullptr ? s->name() : nullptr);
    setLabelText(submapPopupTitle, title);
    placeMenu(submapPopup, x, y);
    // Remembers the item the menu was opened on; the pointer is only stored here and not looked
    // into.
    popupObject = item;
    if (viewNode_ != nullptr) {
        // The Maximize and Minimize entries are adjusted only when the view is a ViewArea; in
        // other views, or in a window without a node, they stay as they were.
        if (auto* area = dynamic_cast<ViewArea*>(viewNode_->view()))
            area->updateMaximizeButtons(maximizeButton, minimizeButton);
    }
    XtManageChild(submapPopup);
}
