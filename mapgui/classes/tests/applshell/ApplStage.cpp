/*
 * Runs a DisplayShell inside the test process and lets separate test applications hand it their
 * windows. SetUp scripts the desk's fake constructor and sets the resource environment, then opens
 * the program's display and builds Xbase and DisplayShell on it. If the communicator has no
 * message queue, the stage makes one, publishes EuiConnectionLoc and EuiPid, and relay turns
 * client messages into creationApplShell and changeApplShell calls. Tests then start peers, wait
 * on their logs and inspect widgets, windows and recorded calls. TearDown starts with the peers
 * and ends by clearing the program's globals.
 */
#include "ApplStage.h"

#include <X11/Shell.h>
#include <X11/Xlib.h>
#include <Xm/Form.h>
#include <Xm/ScrolledW.h>

#include <sys/ipc.h>
#include <sys/msg.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "classes/ApplShell.h"
#include "classes/Communicator.h"
#include "classes/ControlDesk.h"
#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"
#include "classes/Shell.h"
#include "model/Globals.h"
#include "model/Xbase.h"
#include "widgets/Dialogs.h"
#include "widgets/WidgetShield.h"

namespace applstage {

namespace {

// Counts over the whole process and is not reset between tests, so a test should compare xErrors()
// with a reading it took earlier.
int errorsSeen = 0;

// As the program's own handler: note the error and go on.
int noteError(Display*, XErrorEvent*) {
    // Xlib ignores the return value; what matters is that the handler returns, because Xlib's
    // default one ends the process.
    ++errorsSeen;
    return 0;
}

}  // namespace

void ApplStage::SetUp() {
    GuiTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so it has to be checked
    // here before its display is used.
    if (HasFatalFailure()) return;
    qzfake::clear();
    scriptDesk();
    setenv("LANG", "C", 1);
    // Xt replaces %N with the application's class name. These variables must be set before
    // XtOpenDisplay, which builds the display's resource database from them.
    std::string path = std::string(APPLSHELL_TEST_DIR) + "/appdefaults/%N";
    setenv("XFILESEARCHPATH", path.c_str(), 1);
    setenv("XUSERFILESEARCHPATH", path.c_str(), 1);
    unsetenv("XENVIRONMENT");
    // The string is on the heap because TearDown frees each entry; the closing null is harmless to
    // free().
    argv_ = {strdup("/usr/QZ/bin/qzw_binary"), nullptr};
    argc_ = 1;
    programDisplay = XtOpenDisplay(app(), server().display().c_str(), "qzw", "QZw", nullptr, 0, &argc_, argv_.data());
    ASSERT_NE(nullptr, programDisplay);
    disp = programDisplay;
    app_c = app();
    XSetErrorHandler(noteError);
    new Xbase(app(), argc_, argv_.data());
    // Starts as a failure, so a constructor that never reports a status does not pass the
    // assertion below.
    int error = -1;
    ds = new DisplayShell(&error);
    ASSERT_EQ(0, error);
    toplevel = ds->widget();
    ASSERT_NE(nullptr, ds->communicator());
    ASSERT_NE(nullptr, ds->mainWindow());

    if (ds->communicator()->queueId() < 0) {
        // The channel is its fake: the stage stands in for it.
        emulatingChannel = true;
        // The key is this process's id, the same number EuiPid publishes below, so a peer that
        // inherits the environment finds this queue. Peers must therefore be started after SetUp.
        queueId = msgget(static_cast<key_t>(getpid()), IPC_CREAT | 0600);
        ASSERT_GE(queueId, 0);
        ds->communicator_->queueId_ = queueId;
        setenv("EuiConnectionLoc", std::to_string(XtWindow(ds->widget())).c_str(), 1);
        setenv("EuiPid", std::to_string(getpid()).c_str(), 1);
        creationAtom = XInternAtom(programDisplay, "Creation Notify", False);
        changeAtom = XInternAtom(programDisplay, "Change Notify", False);
        // Client messages have no event mask bit; Xt delivers them to handlers added with the
        // nonmaskable flag True. TearDown has to pass the same function and client data to remove
        // the handler.
        XtAddEventHandler(ds->widget(), NoEventMask, True, relay, this);
    } else {
        queueId = ds->communicator()->queueId();
    }
    Widget mainTop = topOf(ds->mainWindow()->widget());
    ASSERT_TRUE(waitViewable(mainTop));
    pumpPending();
}

// Also runs after a SetUp that stopped halfway, hence the tests for null and for a negative queue
// id. Peers are stopped first, while the display shell still exists to handle the events their
// closing windows cause.
void ApplStage::TearDown() {
    for (auto& peer : peers) peer->stop();
    pumpPending();
    peers.clear();
    if (ds != nullptr && emulatingChannel && ds->widget() != nullptr)
        XtRemoveEventHandler(ds->widget(), NoEventMask, True, relay, this);
    delete ds;
    ds = nullptr;
    _displayShellPtr = nullptr;
    // A System V queue outlives the process, so the one made here must be removed explicitly. A
    // queue taken from the communicator is left alone.
    if (emulatingChannel && queueId >= 0) msgctl(queueId, IPC_RMID, nullptr);
    queueId = -1;
    if (xbase) {
        // Both members are read through xbase, so they have to go before the object itself.
        delete xbase->resources_;
        delete xbase->euiResources_;
        delete xbase;
        xbase = nullptr;
    }
    disp = nullptr;
    toplevel = nullptr;
    for (char* a : argv_) free(a);
    argv_.clear();
    qzfake::clear();
    GuiTest::TearDown();
}

void ApplStage::relay(Widget, XtPointer clientData, XEvent* event, Boolean*) {
    auto* stage = static_cast<ApplStage*>(clientData);
    if (event->type != ClientMessage) return;
    XzrMessage message;
    message.window = static_cast<Window>(event->xclient.data.l[0]);
    message.pid = static_cast<int>(event->xclient.data.l[1]);
    if (event->xclient.message_type == stage->creationAtom) {
        // Xlib hands the 32-bit words over as longs: the flag is the first
        // byte in memory of word 2.
        long word = event->xclient.data.l[2];
        // On a little-endian machine a word of 1 gives 1 here, while a word of 256 gives 0,
        // because its set bit is in the second byte.
        unsigned char first = 0;
        memcpy(&first, &word, 1);
        message.standalone = first;
        message.leader = static_cast<Window>(event->xclient.data.l[3]);
        creationApplShell(message);
    } else if (event->xclient.message_type == stage->changeAtom) {
        changeApplShell(message);
    }
}

void ApplStage::scriptDesk() {
    qzfake::onCall<int>("ControlDesk::kind", [](const void*) { return static_cast<int>(kindControlDesk); });
    // The widgets a desk has: its form in the main window's pane, the
    // scrolled window with a clip window, and the work area inside it.
    qzfake::onCall<void, ZrInterface*, LinkedWindowOptions, Cursor, const char*, int, int, WindowGeometry, Background,
                   ColourCode, int*>(
        "ControlDesk::ControlDesk", [](const void* self, ZrInterface* parent, LinkedWindowOptions, Cursor,
                                       const char*, int, int, WindowGeometry, Background, ColourCode, int* status) {
            auto* desk = static_cast<ControlDesk*>(const_cast<void*>(self));
            Widget pane = parent != nullptr && parent->kind() == kindMainWindow
                              ? static_cast<MainWindow*>(parent)->paneForKind(kindControlDesk)
                              : nullptr;
            // Reached for a null parent, a parent that is not a main window, or one without a desk
            // pane. The desk then gets no widgets and the caller sees the failure in *status.
            if (pane == nullptr) {
                *status = fwInvalid;
                return;
            }
            Arg a[4];
            Cardinal n = 0;
            XtSetArg(a[n], XmNtopAttachment, XmATTACH_FORM), ++n;
            XtSetArg(a[n], XmNbottomAttachment, XmATTACH_FORM), ++n;
            XtSetArg(a[n], XmNleftAttachment, XmATTACH_FORM), ++n;
            XtSetArg(a[n], XmNrightAttachment, XmATTACH_FORM), ++n;
            Widget form = wsCreateManagedWidget("./ApplStage", __LINE__, "XtCreateManagedWidget",
                                                const_cast<char*>("reparenteableWidget"), xmFormWidgetClass, pane,
                                                a, n);
            Widget scrolled = XtVaCreateManagedWidget(
                "deskScrolled", xmScrolledWindowWidgetClass, form, XmNscrollingPolicy, XmAUTOMATIC, XmNtopAttachment,
                XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                XmNrightAttachment, XmATTACH_FORM, XmNwidth, 600, XmNheight, 400, nullptr);
            Widget work = XtVaCreateManagedWidget("applicationWidget", xmFormWidgetClass, scrolled, XmNwidth, 500,
                                                  XmNheight, 360, nullptr);
            desk->widget_ = form;
            desk->workWidget_ = form;
            desk->applicationWidget_ = work;
            desk->scrolledWindow_ = scrolled;
            desk->parent_ = parent;
            *status = parent->addChild(desk);
        });
}

// The stage owns the peer, and the pointer stays valid until TearDown, even when more peers are
// started. A failed start is recorded but does not end the test, so the pointer comes back in that
// case too.
ApplPeer* ApplStage::startPeer(const std::vector<std::string>& args) {
    peers.push_back(std::make_unique<ApplPeer>(server().display()));
    ApplPeer* peer = peers.back().get();
    // Its log lines wake the test's loop.
    peer->attach(app(), server().display());
    std::string why;
    EXPECT_TRUE(peer->start(args, &why)) << why;
    EXPECT_TRUE(waitLine(peer, "ready")) << "the test application never got ready";
    return peer;
}

// Looks the shell up by the window from the peer's "ready" line. The second lookup is needed
// because the events pumped in between may remove the shell, and the first pointer would then
// dangle. Returns null on time-out.
ApplShell* ApplStage::waitShell(ApplPeer* peer, int timeoutMs) {
    ApplShell* found = nullptr;
    pumpUntil(
        [&] {
            found = ds->findApplShell(peer->window());
            return found != nullptr;
        },
        timeoutMs);
    pumpPending();
    return found != nullptr ? ds->findApplShell(peer->window()) : nullptr;
}

// A line that arrived earlier satisfies the wait at once. To wait for a repeated line, such as a
// second "configure", compare linesStarting() counts instead.
bool ApplStage::waitLine(ApplPeer* peer, const std::string& prefix, int timeoutMs) {
    return pumpUntil([&] { return peer->hasLine(prefix); }, timeoutMs);
}

// Matches at the start of the line only: "mapped" does not count "unmapped", but "map" does count
// "mapped".
int ApplStage::linesStarting(ApplPeer* peer, const std::string& prefix) {
    int n = 0;
    for (const std::string& line : peer->lines())
        if (line.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
}

ControlDesk* ApplStage::deskOf(MainWindow* window) const {
    return window != nullptr ? window->findControlDesk() : nullptr;
}

ControlDesk* ApplStage::makeDesk(MainWindow* window) {
    EXPECT_EQ(0, ds->createControlDesk(window, nullptr));
    pumpPending();
    return deskOf(window);
}

// Finds the new window among the children of the shell that createMainWindow hands back. Returns
// null if there is no shell or it holds no main window.
MainWindow* ApplStage::secondMainWindow() {
    Shell* shell = nullptr;
    EXPECT_EQ(0, ds->createMainWindow(nullptr, &shell, nullptr, nullptr));
    if (shell == nullptr) return nullptr;
    MainWindow* found = nullptr;
    ObjectLstIter it(shell->children());
    while (auto* child = static_cast<ZrInterface*>(it++))
        if (child->kind() == kindMainWindow) found = static_cast<MainWindow*>(child);
    if (found != nullptr) waitViewable(topOf(found->widget()));
    pumpPending();
    return found;
}

// A null desk or appl matches any call. The appl is compared, in its recorded text form, with the
// first argument, so a call without arguments never matches a given appl.
int ApplStage::deskCalls(const std::string& operation, const ControlDesk* desk, const ApplShell* appl) {
    int n = 0;
    for (const qzfake::Call& c : qzfake::callsTo("ControlDesk::" + operation)) {
        if (desk != nullptr && c.self != desk) continue;
        if (appl != nullptr && (c.args.empty() || c.args[0] != qzfake::text(appl))) continue;
        ++n;
    }
    return n;
}

// Builds the message by hand so that a test can send malformed ones: countWord need not equal the
// number of entries, and textSize may differ from the natural size. With two entries the natural
// size is 4 + 2 * sizeof(ApplResource); a smaller textSize cuts the message short, a larger one
// pads it with zeros, and 0 means natural. False when msgsnd refuses it, for instance because the
// queue is full or type is not positive.
bool ApplStage::sendRaw(long type, int countWord, const std::vector<RawEntry>& entries, size_t textSize) {
    const size_t natural = 4 + entries.size() * sizeof(ApplResource);
    if (textSize == 0) textSize = natural;
    std::vector<unsigned char> buffer(sizeof(long) + std::max(textSize, natural), 0);
    memcpy(buffer.data(), &type, sizeof type);
    unsigned char* text = buffer.data() + sizeof(long);
    memcpy(text, &countWord, 4);
    for (size_t i = 0; i < entries.size(); ++i) {
        ApplResource r;
        memset(&r, 0, sizeof r);
        r.kind = entries[i].kind;
        // Text that fills the field completely is sent without a terminating zero; longer text is
        // cut.
        memcpy(r.name, entries[i].name.data(), std::min(entries[i].name.size(), sizeof r.name));
        // An empty value selects the number, whose bytes go to the front of the field in host
        // order.
        if (entries[i].value.empty())
            memcpy(r.value, &entries[i].number, sizeof entries[i].number);
        else
            memcpy(r.value, entries[i].value.data(), std::min(entries[i].value.size(), sizeof r.value));
        memcpy(text + 4 + i * sizeof r, &r, sizeof r);
    }
    // The size passed to msgsnd leaves out the leading long that holds the type.
    return msgsnd(queueId, buffer.data(), textSize, IPC_NOWAIT) == 0;
}

void ApplStage::changeNotify(Window window, int pid) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = XtWindow(ds->widget());
    // Interned here because changeAtom is set only when the stage emulates the channel. Atoms
    // belong to the server, so the value is the same on every connection.
    event.xclient.message_type = XInternAtom(display(), "Change Notify", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(window);
    event.xclient.data.l[1] = pid;
    // With an empty event mask the server sends the event to the client that created the window,
    // whatever events that client selected.
    XSendEvent(display(), XtWindow(ds->widget()), False, 0, &event);
    XFlush(display());
    pumpPending();
}

// XtVaGetValues writes as many bytes as the resource has, so the variable must match its size. Use
// this for int resources, shortOf for 16-bit ones and byteOf for single bytes.
int ApplStage::intOf(Widget w, const char* name) {
    int value = 0;
    XtVaGetValues(w, name, &value, nullptr);
    return value;
}

// The value is read as unsigned, so a Position of -1 comes back as 65535.
int ApplStage::shortOf(Widget w, const char* name) {
    Dimension value = 0;
    XtVaGetValues(w, name, &value, nullptr);
    return value;
}

unsigned char ApplStage::byteOf(Widget w, const char* name) {
    unsigned char value = 0;
    XtVaGetValues(w, name, &value, nullptr);
    return value;
}

std::string ApplStage::stringOf(Widget w, const char* name) {
    char* value = nullptr;
    XtVaGetValues(w, name, &value, nullptr);
    return value != nullptr ? value : "";
}

// Returns the first line of the label only. The XmString array stays the widget's, but the
// unparsed text is ours and is copied before XtFree.
std::string ApplStage::boxLabel(Widget box) {
    XmString* lines = nullptr;
    int count = 0;
    XtVaGetValues(box, "label", &lines, "labelNum", &count, nullptr);
    if (lines == nullptr || count <= 0) return "";
    char* text = static_cast<char*>(XmStringUnparse(lines[0], nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0,
                                                    XmOUTPUT_ALL));
    std::string out = text != nullptr ? text : "";
    XtFree(text);
    return out;
}

int ApplStage::mapState(Widget w) const {
    if (w == nullptr || !XtIsRealized(w)) return IsUnmapped;
    return mapState(XtWindow(w));
}

// IsUnviewable means the window is mapped but an ancestor is not. A window that no longer exists
// gives -1 and also raises the xErrors() count.
int ApplStage::mapState(Window w) const {
    XWindowAttributes a;
    XSync(programDisplay, False);
    if (XGetWindowAttributes(programDisplay, w, &a) == 0) return -1;
    return a.map_state;
}

// Returns 0 when the query fails, and also for the root window, which has no parent.
Window ApplStage::parentOf(Window w) const {
    Window root = 0, parent = 0;
    Window* kids = nullptr;
    unsigned n = 0;
    XSync(programDisplay, False);
    if (!XQueryTree(programDisplay, w, &root, &parent, &kids, &n)) return 0;
    if (kids != nullptr) XFree(kids);
    return parent;
}

// Stops at the nearest shell, which may be w itself; null if there is none above it.
Widget ApplStage::topOf(Widget w) {
    while (w != nullptr && !XtIsShell(w)) w = XtParent(w);
    return w;
}

int ApplStage::xErrors() { return errorsSeen; }

}  // namespace applstage
