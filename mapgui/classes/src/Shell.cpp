// The framework's top-level window: an application shell holding a form, an
// optional caption box above the work area, and either a main window with at
// most one tool palette and one navigation tree manager beside it, or one
// other window. The shell keeps the partners' percentages consistent and
// grows or shrinks by a partner's size when one arrives or leaves.
#include "classes/Shell.h"

#include <X11/Shell.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <Xm/Form.h>
#include <Xm/Protocols.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "classes/Catalog.h"
#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "classes/MainWindow.h"
#include "model/Globals.h"
#include "model/Helpers.h"
#include "model/Xbase.h"
#include "widgets/Create.h"
#include "widgets/WidgetShield.h"
#include "widgets/XzrBox.h"
#include "widgets/XzrUtil.h"

namespace {

const char* const kSource = "./nl_Shell";
// A position of 9999 asks the window manager to place a closable shell.
constexpr int kUnsetPosition = 9999;
// The geometry text has room for four-digit values at least.
constexpr size_t kGeometrySize = 22;

ZrInterface* firstOfKind(ObjectLst* list, int kind) {
    ObjectLstIter it(list);
    while (auto* c = static_cast<ZrInterface*>(it++))
        if (c->kind() == kind) return c;
    return nullptr;
}

// How two windows share a form by their anchors: side by side (one vertical
// edge in common, not the horizontal one), stacked (the other way round),
// diagonally apart, or on the same corner.
enum class Arrangement { sameCorner, besides, stacked, diagonal };

Arrangement arrangement(ZrInterface* a, ZrInterface* b) {
    int ah = 0, av = 0, bh = 0, bv = 0;
    a->getAnchors(&ah, &av);
    b->getAnchors(&bh, &bv);
    if (av == bv && ah != bh) return Arrangement::besides;
    if (ah == bh && av != bv) return Arrangement::stacked;
    return ah != bh ? Arrangement::diagonal : Arrangement::sameCorner;
}

// The main window takes geometry g, the partner (the tool palette when there
// is one, else the navigation tree manager) what is left of the shell's
// other dimension.
void balanceGeometry(Shell* shell, ZrInterface* mainWindow, WindowGeometry g, bool adding) {
    if (!shell->hasToolPalette && !shell->hasNavTree) {
        g.widthPercent = g.heightPercent = 100;
        mainWindow->setGeometry(&g, mainWindow->widget());
        return;
    }
    ZrInterface* partner = firstOfKind(shell->children(), shell->hasToolPalette ? kindToolPalette : kindNavTreeMgr);
    if (!partner) return;
    WindowGeometry p{};
    if (adding)
        partner->getDefaultGeometry(&p);
    else
        partner->getGeometry(&p);
    switch (arrangement(mainWindow, partner)) {
    case Arrangement::stacked:
        g.widthPercent = p.widthPercent = 100;
        break;
    case Arrangement::besides:
        g.heightPercent = p.heightPercent = 100;
        break;
    case Arrangement::diagonal: {
        const bool fullWidth = g.widthPercent == 100, fullHeight = g.heightPercent == 100;
        if (fullWidth && !fullHeight)
            p.widthPercent = 100;
        else if (!fullWidth && fullHeight)
            p.heightPercent = 100;
        else if (!fullWidth && !fullHeight)
            g.widthPercent = p.widthPercent = 100;
        break;
    }
    case Arrangement::sameCorner:
        break;
    }
    mainWindow->setGeometry(&g, mainWindow->widget());
    partner->setGeometry(&p, partner->widget());
}

void showWorkArea(Widget workArea, bool shown) {
    if (!workArea || !XtIsRealized(workArea)) return;
    if (shown)
        XMapWindow(XtDisplay(workArea), XtWindow(workArea));
    else
        XUnmapWindow(XtDisplay(workArea), XtWindow(workArea));
}

// Big enough for any two sizes and positions, and never shorter than the
// historical 22 zero-filled bytes.
char* geometryText(int width, int height, int x, int y) {
    int needed = snprintf(nullptr, 0, "%04dx%04d+%04d+%04d", width, height, x, y);
    size_t size = std::max(kGeometrySize, static_cast<size_t>(needed) + 1);
    char* text = new char[size]();
    snprintf(text, size, "%04dx%04d+%04d+%04d", width, height, x, y);
    return text;
}

void destroyWidget(int line, Widget w) {
    if (w && !XzrIsBeingDestroyed(w)) wsDestroyWidget(kSource, line, "XtDestroyWidget", w);
}

Dimension dimension(Widget w, const char* name) {
    Dimension d = 0;
    XtVaGetValues(w, name, &d, nullptr);
    return d;
}

}  // namespace

Shell::Shell(ZrInterface* parent, ShellGeometry g, const char* title, const char* iconName, Pixmap iconPixmap,
             bool iconic, bool hasBox, bool mappedWhenManaged, bool closable, Background* boxBackground, int* status)
    : DragDrop(parent) {
    init(parent, g, title, iconName, iconPixmap, iconic, hasBox, mappedWhenManaged, closable, boxBackground, status);
}

Shell::Shell(ZrInterface* parent, ShellGeometry g, const char* title, const char* iconName, Pixmap iconPixmap,
             bool iconic, bool hasBox, bool mappedWhenManaged, Background* boxBackground, int* status)
    : DragDrop(parent) {
    init(parent, g, title, iconName, iconPixmap, iconic, hasBox, mappedWhenManaged, true, boxBackground, status);
}

Shell::Shell(ZrInterface* parent) : DragDrop(parent) { kind_ = kindShell; }

void Shell::init(ZrInterface* parent, ShellGeometry g, const char* text, const char* icon, Pixmap pixmap,
                 bool startIconic, bool withBox, bool mappedWhenManaged, bool canClose, Background* background,
                 int* status) {
    *status = fwDone;
    kind_ = kindShell;
    closable = canClose;
    EuiResources* res = _displayShellPtr->resources;
    const int boxHeight = withBox ? res->applicationBoxHeight : 0;

    title_ = copyString(text);
    x = g.x;
    y = g.y;
    width = g.width;
    height = g.height + boxHeight;
    const bool positioned = g.noPosition != 1;
    if (positioned) geometry = geometryText(width, height, x, y);
    // A closable shell at 9999 is placed by the window manager.
    const bool placed = positioned && (!closable || (x != kUnsetPosition && y != kUnsetPosition));

    hasBox = withBox;
    if (background) {
        boxBackground.name = copyString(background->name);
        boxBackground.kind = background->kind;
    }
    iconName = copyString(icon ? icon : catalogMessage(1, 11, "ZRShell"));
    iconPixmap = pixmap;
    iconic = startIconic;
    argc = xbase ? xbase->argc : 0;
    argv = xbase ? xbase->argv : nullptr;

    Arg args[16];
    Cardinal n = 0;
    XtSetArg(args[n], XtNmappedWhenManaged, mappedWhenManaged), ++n;
    if (placed) XtSetArg(args[n], XtNgeometry, geometry), ++n;
    XtSetArg(args[n], XtNwidth, width), ++n;
    XtSetArg(args[n], XtNheight, height), ++n;
    XtSetArg(args[n], XtNtitle, text), ++n;
    XtSetArg(args[n], XtNiconName, icon), ++n;
    XtSetArg(args[n], XtNiconic, iconic), ++n;
    XtSetArg(args[n], XmNdeleteResponse, XmDO_NOTHING), ++n;
    if (iconPixmap) XtSetArg(args[n], XtNiconPixmap, iconPixmap), ++n;
    XtSetArg(args[n], XtNargc, argc), ++n;
    XtSetArg(args[n], XtNargv, argv), ++n;
    if (xbase && xbase->screen) XtSetArg(args[n], XtNscreen, xbase->screen), ++n;
    const char* program = argv && argc > 0 && argv[0] ? argv[0] : (xbase ? xbase->name : "qzw");
    const char* slash = strrchr(program, '/');
    const char* instance = slash ? slash + 1 : program;
    const char* appClass = xbase ? xbase->className : "QZw";
    shellWidget_ = wsAppCreateShell(kSource, __LINE__, "XtAppCreateShell", const_cast<char*>(instance),
                                    const_cast<char*>(appClass), applicationShellWidgetClass, _currentDisplay, args,
                                    n);
    widgetArgCnt = 0;
    if (xbase) xbase->loadResources(shellWidget_);

    n = 0;
    XtSetArg(args[n], XmNx, 0), ++n;
    XtSetArg(args[n], XmNy, 0), ++n;
    XtSetArg(args[n], XmNwidth, width), ++n;
    XtSetArg(args[n], XmNheight, height), ++n;
    reparentForm = wsCreateWidget(kSource, __LINE__, "XtCreateWidget", const_cast<char*>("reparentForm"),
                                  xmFormWidgetClass, shellWidget_, args, n);
    n = 0;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM), ++n;
    globalArea = wsCreateWidget(kSource, __LINE__, "XtCreateWidget", const_cast<char*>("globalArea"),
                                xmFormWidgetClass, reparentForm, args, n);
    workArea = globalArea;
    if (hasBox) {
        n = 0;
        if (boxBackground.kind == 1) {
            Widget colourWidget = parent && parent->workWidget() ? parent->workWidget() : shellWidget_;
            XtSetArg(args[n], const_cast<char*>("iconColor"), XzrConvertColor(colourWidget, boxBackground.name)),
                ++n;
            XtSetArg(args[n], const_cast<char*>("iconType"), 1), ++n;
        } else if (boxBackground.kind == 2) {
            XtSetArg(args[n], const_cast<char*>("fileName"), boxBackground.name), ++n;
            XtSetArg(args[n], const_cast<char*>("iconType"), 0), ++n;
        }
        XtSetArg(args[n], XmNx, 0), ++n;
        XtSetArg(args[n], XmNy, 0), ++n;
        XtSetArg(args[n], XmNwidth, width), ++n;
        XtSetArg(args[n], XmNheight, boxHeight), ++n;
        XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM), ++n;
        XtSetArg(args[n], XmNbottomAttachment, XmATTACH_OPPOSITE_FORM), ++n;
        XtSetArg(args[n], XmNbottomOffset, -boxHeight), ++n;
        XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM), ++n;
        XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM), ++n;
        box = wsCreateWidget(kSource, __LINE__, "XtCreateWidget", const_cast<char*>("box"), xzrBoxWidgetClass,
                             globalArea, args, n);
        n = 0;
        XtSetArg(args[n], XmNx, 0), ++n;
        XtSetArg(args[n], XmNy, boxHeight), ++n;
        XtSetArg(args[n], XmNwidth, width), ++n;
        XtSetArg(args[n], XmNheight, height - boxHeight), ++n;
        XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM), ++n;
        XtSetArg(args[n], XmNtopOffset, boxHeight), ++n;
        XtSetArg(args[n], XmNbottomAttachment, XmATTACH_FORM), ++n;
        XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM), ++n;
        XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM), ++n;
        workArea = wsCreateWidget(kSource, __LINE__, "XtCreateWidget", const_cast<char*>("workArea"),
                                  xmFormWidgetClass, globalArea, args, n);
    }

    XtManageChild(reparentForm);
    XtManageChild(globalArea);
    if (hasBox) {
        XtManageChild(box);
        XtManageChild(workArea);
    }
    XtRealizeWidget(shellWidget_);
    Display* dpy = XtDisplay(shellWidget_);
    Window window = XtWindow(shellWidget_);
    XDeleteProperty(dpy, window, XA_WM_COMMAND);
    if (placed) {
        // Added to what the toolkit put there, so its size hints stay.
        XSizeHints hints{};
        long supplied = 0;
        XGetWMNormalHints(dpy, window, &hints, &supplied);
        hints.flags |= USPosition;
        hints.x = x;
        hints.y = y;
        XSetWMNormalHints(dpy, window, &hints);
    }
    setWorkWidget(workArea);
    setWidget(workArea);

    if (parent) {
        *status = parent->addChild(this);
        if (*status != fwDone) {
            destroyWidget(__LINE__, shellWidget_);
            shellWidget_ = reparentForm = box = workArea = globalArea = nullptr;
            setWorkWidget(nullptr);
            setWidget(nullptr);
            return;
        }
    }

    closeClient = new ClientType{nullptr, this, _displayShellPtr};
    deleteAtom = XmInternAtom(dpy, const_cast<char*>("WM_DELETE_WINDOW"), False);
    XmAddWMProtocols(shellWidget_, &deleteAtom, 1);
    if (closable)
        XmAddWMProtocolCallback(shellWidget_, deleteAtom, closeCallbackFunction, closeClient);
    else
        XmAddWMProtocolCallback(shellWidget_, deleteAtom, unmapCallbackFunction, this);
    *status = fwDone;
}

Shell::~Shell() {
    destroying = true;
    Display* dpy = shellWidget_ ? XtDisplay(shellWidget_) : _currentDisplay;
    if (shellWidget_ && XtIsRealized(shellWidget_)) XtUnmapWidget(shellWidget_);
    // Deleting one child may move another out (a leaving main window sends
    // its partners to windows of their own): delete only those still here.
    std::vector<ZrInterface*> owned;
    ObjectLstIter it(children_);
    while (auto* c = static_cast<ZrInterface*>(it++)) {
        int k = c->kind();
        if (k == kindToolPalette || k == kindMainWindow || k == kindNavTreeMgr) owned.push_back(c);
    }
    for (ZrInterface* c : owned)
        if (ZrInterface::isLive(c) && children_->isIn(c)) delete c;
    if (hasBox) {
        destroyWidget(__LINE__, box);
        destroyWidget(__LINE__, workArea);
    } else {
        destroyWidget(__LINE__, globalArea);
    }
    box = workArea = globalArea = reparentForm = nullptr;
    if (shellWidget_ && !XzrIsBeingDestroyed(shellWidget_)) {
        // The close callback's data goes below; the callback goes first.
        if (closeClient) {
            if (closable)
                XmRemoveWMProtocolCallback(shellWidget_, deleteAtom, closeCallbackFunction, closeClient);
            else
                XmRemoveWMProtocolCallback(shellWidget_, deleteAtom, unmapCallbackFunction, this);
        }
        wsDestroyWidget(kSource, __LINE__, "XtDestroyWidget", shellWidget_);
    }
    shellWidget_ = nullptr;
    if (dpy) XSync(dpy, False);
    delete closeClient;
    closeClient = nullptr;
    deleteString(title_);
    deleteString(iconName);
    deleteString(boxBackground.name);
    if (iconPixmap && dpy) XFreePixmap(dpy, iconPixmap);
    delete[] geometry;
    title_ = iconName = geometry = nullptr;
}

int Shell::kind() { return kindShell; }

int Shell::addChild(ZrInterface* child) {
    ZrInterface* mainWindow = firstOfKind(children_, kindMainWindow);
    const int k = child->kind();
    WindowGeometry g{};
    bool balance = false;
    // A partner arriving beside a main window: with both partners present
    // every window takes its default geometry, otherwise the two share.
    auto partnerArrives = [&](bool* flag, int otherKind, bool otherPresent) {
        *flag = true;
        if (!mainWindow) return;
        mainWindow->getDefaultGeometry(&g);
        if (otherPresent) {
            mainWindow->setGeometry(&g, mainWindow->widget());
            if (ZrInterface* other = firstOfKind(children_, otherKind)) {
                WindowGeometry og{};
                other->getDefaultGeometry(&og);
                other->setGeometry(&og, other->widget());
            }
        } else {
            balance = true;
        }
    };
    if (k == kindToolPalette && !hasToolPalette)
        partnerArrives(&hasToolPalette, kindNavTreeMgr, hasNavTree);
    else if (k == kindNavTreeMgr && !hasNavTree)
        partnerArrives(&hasNavTree, kindToolPalette, hasToolPalette);
    else if (k == kindMainWindow)
        hasMainWindow = true;
    else
        return fwInvalid;
    Relative::addChild(child);
    if (balance) balanceGeometry(this, mainWindow, g, true);
    return fwDone;
}

int Shell::removeChild(ZrInterface* child) {
    ZrInterface* mainWindow = firstOfKind(children_, kindMainWindow);
    const int k = child->kind();
    if ((k == kindToolPalette && hasToolPalette) || (k == kindNavTreeMgr && hasNavTree)) {
        (k == kindToolPalette ? hasToolPalette : hasNavTree) = false;
        if (mainWindow && !releasingPartners_) {
            showWorkArea(workArea, false);
            WindowGeometry g{};
            mainWindow->getGeometry(&g);
            balanceGeometry(this, mainWindow, g, false);
        }
    } else if (k == kindMainWindow) {
        hasMainWindow = false;
        // The main window may be half destroyed by now: while the partners
        // move out nothing reads it.
        EuiResources* res = _displayShellPtr->resources;
        releasingPartners_ = true;
        if (ZrInterface* palette = firstOfKind(children_, kindToolPalette)) {
            WindowPosition where{res->toolShellX, res->toolShellY, 0};
            palette->detach(&where);
        }
        if (ZrInterface* tree = firstOfKind(children_, kindNavTreeMgr)) {
            WindowPosition where{res->navTreeShellX, res->navTreeShellY, 0};
            tree->detach(&where);
        }
        releasingPartners_ = false;
    } else {
        return fwInvalid;
    }
    if (destroying || releasingPartners_) {
        Relative::removeChild(child);
        showWorkArea(workArea, true);
        return fwDone;
    }
    if (mainWindow && mainWindow != child) {
        WindowGeometry mg{};
        mainWindow->getDefaultGeometry(&mg);
        const Arrangement a = arrangement(mainWindow, child);
        if (a == Arrangement::besides) {
            Dimension w = dimension(shellWidget_, XtNwidth);
            XtVaSetValues(shellWidget_, XtNwidth, static_cast<Dimension>(w * mg.widthPercent / 100), nullptr);
        } else if (a == Arrangement::stacked) {
            Dimension h = dimension(shellWidget_, XtNheight);
            XtVaSetValues(shellWidget_, XtNheight, static_cast<Dimension>(h * mg.heightPercent / 100), nullptr);
            static_cast<MainWindow*>(mainWindow)->balancePanes();
        }
    }
    int result = Relative::removeChild(child);
    showWorkArea(workArea, true);
    return result;
}

int Shell::acceptDrop(WindowPosition* where, Window dropWindow, ZrInterface* source) {
    const int k = source->kind();
    ZrInterface* mainWindow = firstOfKind(children_, kindMainWindow);
    if (k == kindToolPalette || k == kindNavTreeMgr) {
        if (!mainWindow) return fwRefused;
        showWorkArea(workArea, false);
        WindowGeometry g{};
        source->getDefaultGeometry(&g);
        Widget sw = source->widget();
        const Arrangement a = arrangement(mainWindow, source);
        const bool onTop = a == Arrangement::stacked;
        if (a == Arrangement::besides) {
            Dimension grown = dimension(shellWidget_, XtNwidth) + dimension(sw, XtNwidth);
            XtVaSetValues(shellWidget_, XtNwidth, grown, nullptr);
        } else if (onTop) {
            Dimension grown = dimension(shellWidget_, XtNheight) + dimension(sw, XtNheight);
            XtVaSetValues(shellWidget_, XtNheight, grown, nullptr);
        }
        int result = source->attach(this, g);
        if (onTop) static_cast<MainWindow*>(mainWindow)->balancePanes();
        showWorkArea(workArea, true);
        return result;
    }
    if (k == kindControlDesk && mainWindow) return mainWindow->acceptDrop(where, dropWindow, source);
    ObjectLstIter it(children_);
    while (auto* c = static_cast<ZrInterface*>(it++)) {
        Widget cw = c->widget();
        WindowExtent e{};
        c->getExtent(&e, cw);
        Position left = 0, top = 0;
        XtTranslateCoords(cw, 0, 0, &left, &top);
        // Strictly inside: a point on the left or top edge misses.
        if (left < where->x && where->x < left + e.width && top < where->y && where->y < top + e.height)
            return c->acceptDrop(where, dropWindow, source);
    }
    return fwDone;
}

void Shell::setVisible(bool visible) {
    if (!shellWidget_ || !XtIsRealized(shellWidget_)) return;
    if (visible)
        XtMapWidget(shellWidget_);
    else
        XtUnmapWidget(shellWidget_);
}

void Shell::raise() {
    if (shellWidget_ && XtIsRealized(shellWidget_)) XMapRaised(XtDisplay(shellWidget_), XtWindow(shellWidget_));
}

bool Shell::isHidden() {
    Widget w = shellWidget_;
    while (w && !XtIsTopLevelShell(w)) w = XtParent(w);
    if (!w || !XtIsRealized(w)) return true;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(XtDisplay(w), XtWindow(w), &a)) return true;
    return a.map_state != IsViewable;
}

void Shell::setTitle(const char* text) {
    if (!text) return;
    deleteString(title_);
    title_ = copyString(text);
    if (!shellWidget_) return;
    XtVaSetValues(shellWidget_, XtNtitle, title_, nullptr);
    XFlush(XtDisplay(shellWidget_));
}

void Shell::setIcon(const char* name, Pixmap pixmap) {
    Arg args[2];
    Cardinal n = 0;
    if (name) {
        deleteString(iconName);
        iconName = copyString(name);
        XtSetArg(args[n], XtNiconName, iconName), ++n;
    }
    if (pixmap) {
        if (iconPixmap && iconPixmap != pixmap) XFreePixmap(_currentDisplay, iconPixmap);
        iconPixmap = pixmap;
        XtSetArg(args[n], XtNiconPixmap, iconPixmap), ++n;
    }
    if (!shellWidget_) return;
    if (n) XtSetValues(shellWidget_, args, n);
    XFlush(XtDisplay(shellWidget_));
}

void Shell::getIcon(char** name, Pixmap* pixmap) {
    *name = iconName;
    *pixmap = iconPixmap;
}

void Shell::iconify() {
    if (iconic) return;
    iconic = true;
    if (!shellWidget_) return;
    XtVaSetValues(shellWidget_, XtNiconic, True, nullptr);
    XFlush(XtDisplay(shellWidget_));
}

void Shell::deiconify() {
    if (!iconic) return;
    iconic = false;
    if (!shellWidget_) return;
    XtVaSetValues(shellWidget_, XtNiconic, False, nullptr);
    XFlush(XtDisplay(shellWidget_));
}

void Shell::setIconicFlag(bool flag) { iconic = flag; }

void Shell::setCursor(bool on, Cursor c) {
    Window window = shellWindow();
    if (!window) return;
    if (on)
        XDefineCursor(XtDisplay(shellWidget_), window, c);
    else
        XUndefineCursor(XtDisplay(shellWidget_), window);
}

void Shell::withdraw() {
    Window window = shellWindow();
    if (!window) return;
    Display* dpy = XtDisplay(shellWidget_);
    XWithdrawWindow(dpy, window, DefaultScreen(dpy));
}

void Shell::releaseTools() {
    // Taken first: each detach takes a child out of the list.
    std::vector<ZrInterface*> tools;
    ObjectLstIter it(children_);
    while (auto* c = static_cast<ZrInterface*>(it++)) {
        int k = c->kind();
        if (k != kindToolPalette && k != kindNavTreeMgr) break;
        tools.push_back(c);
    }
    for (ZrInterface* c : tools) {
        if (!ZrInterface::isLive(c) || !children_->isIn(c)) continue;
        if (_displayShellPtr->closingMap()) {
            if (c->kind() == kindToolPalette)
                _displayShellPtr->toolPaletteDetached = true;
            else
                _displayShellPtr->navTreeDetached = true;
        }
        Position rootX = 0, rootY = 0;
        XtTranslateCoords(c->workWidget(), 0, 0, &rootX, &rootY);
        WindowPosition where{rootX, rootY, 0};
        c->detach(&where);
    }
}

Window Shell::shellWindow() { return shellWidget_ ? XtWindow(shellWidget_) : 0; }

void unmapCallbackFunction(Widget, XtPointer clientData, XtPointer) { static_cast<Shell*>(clientData)->withdraw(); }
