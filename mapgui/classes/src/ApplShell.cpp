// The application shell's construction from the window's properties, its
// widgets built from the first queued message, the changes of later
// messages, the icon it shows in a desk, closing and ending.
#include "classes/ApplShell.h"

#include <X11/Shell.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Protocols.h>
#include <Xm/Xm.h>

#include <sys/types.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "ApplResources.h"
#include "classes/ControlDesk.h"
#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "classes/MainWindow.h"
#include "classes/WindowDrag.h"
#include "model/Globals.h"
#include "model/Helpers.h"
#include "model/Xbase.h"
#include "qzproc.h"
#include "widgets/Create.h"
#include "widgets/WidgetShield.h"
#include "widgets/XzrBox.h"
#include "widgets/XzrUtil.h"

namespace {

const char* const kSource = "./nl_ApplShell";

bool nonEmpty(const char* s) { return s != nullptr && *s != '\0'; }

void destroyWidget(int line, Widget w) {
    if (w != nullptr && !XzrIsBeingDestroyed(w)) wsDestroyWidget(kSource, line, "XtDestroyWidget", w);
}

// Room for any two sizes and positions: negative or wider than four digits.
char* geometryText(int width, int height, int x, int y) {
    const int needed = snprintf(nullptr, 0, "%04dx%04d+%04d+%04d", width, height, x, y);
    const size_t size = static_cast<size_t>(needed > 19 ? needed : 19) + 1;
    auto* text = new char[size]();
    snprintf(text, size, "%04dx%04d+%04d+%04d", width, height, x, y);
    return text;
}

// The parent of a process from /proc, or 0 when it cannot be read.
pid_t parentOf(pid_t pid) {
    QZprocStat st;
    return QZreadProcStat(pid, &st) ? st.parent : 0;
}

bool registeredProcess(pid_t pid) {
    if (_displayShellPtr == nullptr || _displayShellPtr->processes == nullptr) return false;
    ObjectLstIter it(_displayShellPtr->processes);
    while (auto* record = static_cast<ProcessRecord*>(it++))
        if (record->pid == pid) return true;
    return false;
}

// A process the program started (it has a record) or one below such a
// process: the only ones the program may signal.
bool startedByProgram(pid_t pid) {
    if (pid <= 1 || pid == getpid()) return false;
    for (int depth = 0; pid > 1 && depth < 256; ++depth) {
        if (registeredProcess(pid)) return true;
        pid = parentOf(pid);
    }
    return false;
}

// The form and what lies in it go with a desk that is destroyed around them.
void formGoneCB(Widget, XtPointer clientData, XtPointer) {
    auto* appl = static_cast<ApplShell*>(clientData);
    if (!ZrInterface::isLive(appl)) return;
    appl->form = nullptr;
    appl->box = nullptr;
    appl->container = nullptr;
    appl->marker = 0;
}

}  // namespace

ApplShell::ApplShell(ZrInterface* parent, int pid, Window window) : DragDrop(parent) {
    kind_ = kindApplShell;
    pid_ = pid;
    window_ = window;
    if (parent != nullptr) parent->addChild(this);
    Display* display = _currentDisplay;
    if (display == nullptr || window == 0) return;
    const Atom iconProperty = XInternAtom(display, "xzrIconProperty", False);
    const Atom titleProperty = XInternAtom(display, "xzrTitleProperty", False);
    const Atom sizeProperty = XInternAtom(display, "xzrSizeProperty", False);
    applres::decodeIcon(applres::readProperty(display, window, iconProperty, true),
                        [&](Atom a) { return applres::readProperty(display, window, a, false); }, &icon);
    std::string text;
    if (applres::textBytes(applres::readProperty(display, window, titleProperty, false), &text))
        title = copyString(text.c_str());
    // Read as the protocol asks; nothing depends on its content.
    XSizeHints hints{};
    long supplied = 0;
    XGetWMSizeHints(display, window, &hints, &supplied, sizeProperty);
}

ApplShell::~ApplShell() {
    ControlDesk* desk = embedded ? deskOf(holder != nullptr ? holder : home_) : nullptr;
    if (form != nullptr && desk != nullptr && !desk->isClosing())
        XtAddCallback(form, XmNdestroyCallback, formDestroyCB, desk);
    if (parent_ != nullptr) parent_->removeChild(this);
    parent_ = nullptr;
    if (container != nullptr) {
        XtRemoveCallback(container, XmNresizeCallback, workResizeCB, this);
        XtRemoveEventHandler(container, SubstructureNotifyMask, False, workNotifyCB, this);
        XtRemoveEventHandler(container, SubstructureRedirectMask, False, resizeRequestCB, this);
    }
    if (shell_ != nullptr && shell_ != watchedShell)
        XtRemoveEventHandler(shell_, StructureNotifyMask, False, configureHandler, this);
    unwatchVisibility();
    unwatchShell();
    if (marker != 0 && container != nullptr && _currentDisplay != nullptr) XDestroyWindow(_currentDisplay, marker);
    marker = 0;
    if (form != nullptr) XtRemoveCallback(form, XmNdestroyCallback, formGoneCB, this);
    destroyWidget(__LINE__, container);
    container = nullptr;
    destroyWidget(__LINE__, form);
    form = nullptr;
    box = nullptr;
    destroyWidget(__LINE__, shellForm);
    shellForm = nullptr;
    destroyWidget(__LINE__, shell_);
    shell_ = nullptr;
    iconWidget = nullptr;

    delete dropClient;
    dropClient = nullptr;
    for (auto& kept : keptStrings) deleteString(kept.second);
    keptStrings.clear();
    for (char* g : geometries) delete[] g;
    geometries.clear();
    if (argv_ != nullptr) freeArgs(argc_, argv_);
    argv_ = nullptr;
    deleteString(title);
    title = nullptr;
    deleteString(icon.picture);
    deleteString(icon.colour);
    deleteString(icon.label);
    deleteString(icon.labelColour);
    icon = ApplIcon{};
}

int ApplShell::kind() { return kindApplShell; }

const EuiResources& ApplShell::resources() {
    static const EuiResources none{};
    if (_displayShellPtr != nullptr && _displayShellPtr->resources != nullptr) return *_displayShellPtr->resources;
    const EuiResources* loaded = getEuiResources();
    return loaded != nullptr ? *loaded : none;
}

ControlDesk* ApplShell::deskOf(MainWindow* window) {
    return window != nullptr && ZrInterface::isLive(window) ? window->findControlDesk() : nullptr;
}

Widget ApplShell::topLevelOf(Widget w) {
    while (w != nullptr && !XtIsTopLevelShell(w)) w = XtParent(w);
    return w;
}

void ApplShell::keepStrings(std::vector<std::pair<std::string, char*>>* copies) {
    for (auto& c : *copies) {
        auto it = keptStrings.find(c.first);
        if (it != keptStrings.end()) {
            deleteString(it->second);
            it->second = c.second;
        } else {
            keptStrings[c.first] = c.second;
        }
    }
    copies->clear();
}

void ApplShell::setBoxLabel(const char* text) {
    if (box == nullptr) return;
    int count = 0;
    XmString* lines = XzrCreateStringLines(text, &count);
    XtVaSetValues(box, "label", lines, "labelNum", count, nullptr);
    XzrFreeStringTable(lines, count);
}

void ApplShell::setBoxLabelFromTitle() {
    if (shell_ == nullptr) return;
    char* shellTitle = nullptr;
    XtVaGetValues(shell_, XtNtitle, &shellTitle, nullptr);
    setBoxLabel(shellTitle);
}

bool ApplShell::build(MainWindow* homeWindow) {
    Display* display = _currentDisplay;
    XWindowAttributes attributes;
    if (display == nullptr || window_ == 0 || XGetWindowAttributes(display, window_, &attributes) == 0) return false;
    const EuiResources& res = resources();
    const int boxHeight = res.applicationBoxHeight;

    std::vector<Arg> args;
    auto add = [&args](const char* name, XtArgVal value) {
        Arg a;
        XtSetArg(a, const_cast<char*>(name), value);
        args.push_back(a);
    };
    unsigned short width = static_cast<unsigned short>(attributes.width);
    unsigned short height = static_cast<unsigned short>(attributes.height);
    add(XtNwidth, width);
    add(XtNheight, height);
    add(XtNtitle, reinterpret_cast<XtArgVal>(title));
    if (xbase != nullptr) copyArgs(xbase->argc, xbase->argv, &argc_, &argv_);
    add(XtNargc, argc_);
    add(XtNargv, reinterpret_cast<XtArgVal>(argv_));
    if (xbase != nullptr && xbase->screen != nullptr) add(XtNscreen, reinterpret_cast<XtArgVal>(xbase->screen));

    // Only plain values of the shell class's own resources become arguments:
    // a number never stands for a pointer, a callback or a widget.
    std::vector<applres::QueueEntry> entries;
    Communicator* channel = _displayShellPtr != nullptr ? _displayShellPtr->communicator() : nullptr;
    if (channel != nullptr) applres::receiveMessage(channel->queueId(), pid_, &entries);
    std::vector<std::pair<std::string, char*>> copies;
    const char* appGeometry = nullptr;
    int x = attributes.x, y = attributes.y;
    for (const applres::QueueEntry& e : entries) {
        if (e.kind == applResourceInteger && e.name == XmNdeleteResponse && e.number == 2) hideOnClose = false;
        if (!applres::entryFits(e, applres::shellResourceUse(applicationShellWidgetClass, e.name.c_str()))) continue;
        if (e.kind == applResourceInteger) {
            add(e.name.c_str(), e.number);
            if (e.name == XtNwidth) width = static_cast<unsigned short>(e.number);
            if (e.name == XtNheight) height = static_cast<unsigned short>(e.number);
            if (e.name == XtNx) x = e.number;
            if (e.name == XtNy) y = e.number;
        } else {
            copies.emplace_back(e.name, copyString(e.text.c_str()));
            char* copy = copies.back().second;
            add(e.name.c_str(), reinterpret_cast<XtArgVal>(copy));
            if (e.name == XtNgeometry) appGeometry = copy;
        }
    }
    add(XmNdeleteResponse, XmDO_NOTHING);
    add(XtNmappedWhenManaged, False);

    if (homeWindow == nullptr && _displayShellPtr != nullptr) {
        int placedX = 0, placedY = 0;
        _displayShellPtr->processPlacement(pid_, &placedX, &placedY);
        const bool placed = placedX != 0 || placedY != 0;
        char* text = nullptr;
        if (appGeometry == nullptr) {
            if (placed)
                x = placedX, y = placedY;
            else
                _displayShellPtr->setProcessPlacement(pid_, x, y);
            text = geometryText(width, height, x, y);
        } else if (placed) {
            // A size that does not parse keeps the window's own: a shell of
            // size 0 would end the program.
            int w = 0, h = 0, gx = 0, gy = 0;
            sscanf(appGeometry, "%4dx%4d+%4d+%4d", &w, &h, &gx, &gy);
            if (w <= 0) w = width;
            if (h <= 0) h = height;
            text = geometryText(w, h, placedX, placedY);
        }
        if (text != nullptr) {
            geometries.push_back(text);
            add(XtNgeometry, reinterpret_cast<XtArgVal>(text));
        }
    }

    const char* program = argv_ != nullptr && argc_ > 0 && argv_[0] != nullptr ? argv_[0] : "qzw";
    const char* slash = strrchr(program, '/');
    const char* instance = slash != nullptr ? slash + 1 : program;
    const char* appClass = xbase != nullptr ? xbase->className : "QZw";
    shell_ = wsAppCreateShell(kSource, __LINE__, "XtAppCreateShell", const_cast<char*>(instance),
                              const_cast<char*>(appClass), applicationShellWidgetClass, display, args.data(),
                              static_cast<Cardinal>(args.size()));
    keepStrings(&copies);
    Atom deleteAtom = XmInternAtom(display, const_cast<char*>("WM_DELETE_WINDOW"), False);
    XmAddWMProtocols(shell_, &deleteAtom, 1);
    XmAddWMProtocolCallback(shell_, deleteAtom, closeRequestCB, this);
    widgetArgCnt = 0;
    if (xbase != nullptr) xbase->loadResources(shell_);

    shellForm = wsCreateManagedWidget(kSource, __LINE__, "XtCreateManagedWidget", const_cast<char*>("shellForm"),
                                      xmFormWidgetClass, shell_, nullptr, 0);
    XtRealizeWidget(shell_);
    XDeleteProperty(display, XtWindow(shell_), XA_WM_COMMAND);

    Arg a[16];
    Cardinal n = 0;
    XtSetArg(a[n], XmNx, 0), ++n;
    XtSetArg(a[n], XmNy, 0), ++n;
    XtSetArg(a[n], XmNtopAttachment, XmATTACH_FORM), ++n;
    XtSetArg(a[n], XmNbottomAttachment, XmATTACH_FORM), ++n;
    XtSetArg(a[n], XmNleftAttachment, XmATTACH_FORM), ++n;
    XtSetArg(a[n], XmNrightAttachment, XmATTACH_FORM), ++n;
    form = wsCreateManagedWidget(kSource, __LINE__, "XtCreateManagedWidget", const_cast<char*>("applShellForm"),
                                 xmFormWidgetClass, shellForm, a, n);
    XtAddCallback(form, XmNdestroyCallback, formGoneCB, this);

    int lineCount = 0;
    XmString* lines = XzrCreateStringLines(homeWindow != nullptr ? title : "", &lineCount);
    const Pixel colour = XzrConvertColor(shell_, res.defaultColor);
    n = 0;
    XtSetArg(a[n], XmNx, 0), ++n;
    XtSetArg(a[n], XmNy, 0), ++n;
    XtSetArg(a[n], const_cast<char*>("label"), lines), ++n;
    XtSetArg(a[n], const_cast<char*>("labelNum"), lineCount), ++n;
    if (res.applicationBoxFont != nullptr) XtSetArg(a[n], const_cast<char*>("boxFontList"), res.applicationBoxFont), ++n;
    XtSetArg(a[n], const_cast<char*>("iconWidth"), 0), ++n;
    XtSetArg(a[n], const_cast<char*>("iconHeight"), 0), ++n;
    XtSetArg(a[n], const_cast<char*>("statusColor"), colour), ++n;
    XtSetArg(a[n], const_cast<char*>("iconColor"), colour), ++n;
    XtSetArg(a[n], XmNtopAttachment, XmATTACH_FORM), ++n;
    XtSetArg(a[n], XmNbottomAttachment, XmATTACH_OPPOSITE_FORM), ++n;
    XtSetArg(a[n], XmNbottomOffset, -boxHeight), ++n;
    XtSetArg(a[n], XmNleftAttachment, XmATTACH_FORM), ++n;
    XtSetArg(a[n], XmNrightAttachment, XmATTACH_FORM), ++n;
    box = wsCreateManagedWidget(kSource, __LINE__, "XtCreateManagedWidget", const_cast<char*>("box"),
                                xzrBoxWidgetClass, form, a, n);
    XzrFreeStringTable(lines, lineCount);
    dropClient = new ClientType{form, this, _displayShellPtr};
    XtAddCallback(box, const_cast<char*>("dropCallback"), dropCallback, dropClient);

    n = 0;
    XtSetArg(a[n], XmNtopAttachment, XmATTACH_FORM), ++n;
    XtSetArg(a[n], XmNtopOffset, boxHeight), ++n;
    XtSetArg(a[n], XmNbottomAttachment, XmATTACH_FORM), ++n;
    XtSetArg(a[n], XmNleftAttachment, XmATTACH_FORM), ++n;
    XtSetArg(a[n], XmNrightAttachment, XmATTACH_FORM), ++n;
    container = wsCreateManagedWidget(kSource, __LINE__, "XtCreateManagedWidget", const_cast<char*>("container"),
                                      xmDrawingAreaWidgetClass, form, a, n);
    XtAddCallback(container, XmNresizeCallback, workResizeCB, this);
    XtAddEventHandler(container, SubstructureNotifyMask, False, workNotifyCB, this);
    XtAddEventHandler(container, SubstructureRedirectMask, False, resizeRequestCB, this);

    ControlDesk* desk = deskOf(homeWindow);
    if (homeWindow != nullptr && desk != nullptr && desk->workArea() != nullptr) {
        reparentForm(form, desk->workArea());
        embedded = true;
        holder = home_ = homeWindow;
        fitToDesk();
    } else if (homeWindow == nullptr) {
        embedded = false;
        holder = home_ = nullptr;
        XtVaSetValues(shell_, XtNwidth, static_cast<Dimension>(width + 1), nullptr);
        XtVaSetValues(shell_, XtNwidth, static_cast<Dimension>(width), nullptr);
    }

    marker = XCreateSimpleWindow(display, XtWindow(container), 0, 0, 1, 1, 0, 0, 0);
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, window_, &root, &parent, &children, &count) != 0) {
            if (children != nullptr) XFree(children);
            releasedByManager = parent != root;
        }
    }
    reparentWindow(window_, XtWindow(container));
    // The container's size went to the window while it stood on the root,
    // where a window manager takes the request and may answer it only now
    // that the window is the container's, as a request this program
    // refuses: the window is given the size again, its own now.
    fillContainer();
    watchShell();
    XUnmapWindow(display, XtWindow(form));
    formMapped = false;
    return true;
}

void ApplShell::applyChanges() {
    std::vector<applres::QueueEntry> entries;
    Communicator* channel = _displayShellPtr != nullptr ? _displayShellPtr->communicator() : nullptr;
    if (channel == nullptr || !applres::receiveMessage(channel->queueId(), pid_, &entries) || entries.empty())
        return;
    ApplIcon change;
    change.type = icon.type;
    std::vector<Arg> args;
    std::vector<std::pair<std::string, char*>> copies;
    for (const applres::QueueEntry& e : entries) {
        if (e.kind == applResourceInteger) {
            if (e.name == "iconType") {
                unsigned char first = 0;
                memcpy(&first, &e.number, 1);
                change.type = first;
            } else if (e.name == "forceRefresh") {
                if (watchedShell != nullptr) {
                    Dimension h = 0;
                    XtVaGetValues(watchedShell, XtNheight, &h, nullptr);
                    // A shell of height 0 would end the program.
                    if (h > 1) {
                        XtVaSetValues(watchedShell, XtNheight, static_cast<Dimension>(h - 1), nullptr);
                        XtVaSetValues(watchedShell, XtNheight, h, nullptr);
                    }
                }
            } else if (applres::entryFits(e, applres::shellResourceUse(applicationShellWidgetClass, e.name.c_str()))) {
                Arg a;
                XtSetArg(a, const_cast<char*>(e.name.c_str()), e.number);
                args.push_back(a);
            }
            continue;
        }
        char* text = const_cast<char*>(e.text.c_str());
        if (e.name == "iconPicture") {
            change.picture = text;
        } else if (e.name == "iconColor") {
            change.colour = text;
        } else if (e.name == "iconLabel") {
            change.label = text;
        } else if (e.name == "iconLabelColor") {
            change.labelColour = text;
        } else if (applres::entryFits(e, applres::shellResourceUse(applicationShellWidgetClass, e.name.c_str()))) {
            copies.emplace_back(e.name, copyString(e.text.c_str()));
            Arg a;
            XtSetArg(a, const_cast<char*>(e.name.c_str()), copies.back().second);
            args.push_back(a);
        }
    }
    if (!args.empty() && shell_ != nullptr) XtSetValues(shell_, args.data(), static_cast<Cardinal>(args.size()));
    // The widget has the new strings now: the copies they replace can go.
    keepStrings(&copies);
    updateIcon(iconWidget, &icon, &change);
    if (embedded) setBoxLabelFromTitle();
}

void ApplShell::updateIcon(Widget w, ApplIcon* current, ApplIcon* changes) {
    if (current == nullptr || changes == nullptr) return;
    current->type = changes->type;
    char** mine[4] = {&current->picture, &current->colour, &current->label, &current->labelColour};
    char* given[4] = {changes->picture, changes->colour, changes->label, changes->labelColour};
    for (int i = 0; i < 4; ++i) {
        if (given[i] == nullptr || given[i] == *mine[i]) continue;
        deleteString(*mine[i]);
        *mine[i] = copyString(given[i]);
    }
    if (w == nullptr) return;
    Arg a[8];
    Cardinal n = 0;
    XtSetArg(a[n], const_cast<char*>("iconType"), current->type), ++n;
    if (current->type == applIconPicture)
        XtSetArg(a[n], const_cast<char*>("fileName"), current->picture), ++n;
    else if (current->type == applIconColour)
        XtSetArg(a[n], const_cast<char*>("iconColor"), XzrConvertColor(w, current->colour)), ++n;
    else if (current->type == applIconBitmap)
        XtSetArg(a[n], const_cast<char*>("bitmapFileName"), current->picture), ++n;
    int count = 0;
    XmString* lines = XzrCreateStringLines(current->label, &count);
    XtSetArg(a[n], const_cast<char*>("label"), lines), ++n;
    XtSetArg(a[n], const_cast<char*>("labelNum"), count), ++n;
    XtSetArg(a[n], const_cast<char*>("labelColor"), XzrConvertColor(w, current->labelColour)), ++n;
    XtSetValues(w, a, n);
    XzrFreeStringTable(lines, count);
}

ApplIconInfo* ApplShell::iconInfo() {
    const EuiResources& res = resources();
    const char* labelColour = nonEmpty(icon.labelColour) ? icon.labelColour : res.applShellLabelColor;
    const char* iconColour = nonEmpty(icon.colour) ? icon.colour : res.applShellIconColor;
    const char* picture = nonEmpty(icon.picture) ? icon.picture : "ApplPicture";
    const char* label = nonEmpty(icon.label) ? icon.label : title;
    Widget colourWidget = parent_ != nullptr && parent_->workWidget() != nullptr ? parent_->workWidget() : shell_;
    auto* info = new ApplIconInfo;
    info->label = copyString(label);
    info->picture = copyString(picture);
    info->type = icon.type;
    if (colourWidget != nullptr) {
        info->labelPixel = XzrConvertColor(colourWidget, labelColour);
        info->iconPixel = XzrConvertColor(colourWidget, iconColour);
    }
    return info;
}

void ApplShell::close() {
    Display* display = _currentDisplay;
    if (window_ != 0 && display != nullptr) {
        unwatchShell();
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.display = display;
        event.xclient.window = window_;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        XSendEvent(display, window_, False, 0, &event);
        XFlush(display);
    }
    if (!hideOnClose) return;
    hideUnmapped();
    if (embedded && form != nullptr && shellForm != nullptr) reparentForm(form, shellForm);
    hidden = true;
    embedded = false;
    home_ = holder = nullptr;
    if (_displayShellPtr != nullptr) _displayShellPtr->updateProcessMainWindow(this, nullptr);
}

void ApplShell::forgetWindows() {
    if (embedded && form != nullptr && shellForm != nullptr) reparentForm(form, shellForm);
    home_ = holder = nullptr;
    if (_displayShellPtr != nullptr) _displayShellPtr->updateProcessMainWindow(this, nullptr);
    embedded = false;
}

void ApplShell::clearEmbedding() {
    embedded = false;
    holder = nullptr;
}

void ApplShell::terminate() {
    // A notice names any process id it likes: only one the program started,
    // or one below it, is signalled; any other window is only let go.
    if (startedByProgram(pid_)) kill(pid_, SIGTERM);
}

void ApplShell::fitToContainer() { workResizeCB(container, this, nullptr); }

void closeRequestCB(Widget, XtPointer clientData, XtPointer) {
    auto* appl = static_cast<ApplShell*>(clientData);
    if (ZrInterface::isLive(appl)) appl->close();
}

void formDestroyCB(Widget w, XtPointer clientData, XtPointer) {
    auto* desk = static_cast<ControlDesk*>(clientData);
    XtRemoveCallback(w, XmNdestroyCallback, formDestroyCB, clientData);
    if (!ZrInterface::isLive(desk) || !desk->hasCachedApplications()) return;
    Widget scrolled = desk->scrolledWindow();
    const bool realized = scrolled != nullptr && XtIsRealized(scrolled);
    if (realized) XUnmapWindow(XtDisplay(scrolled), XtWindow(scrolled));
    desk->fitWorkArea();
    desk->fitWorkArea();
    if (realized) XMapWindow(XtDisplay(scrolled), XtWindow(scrolled));
}
