// The test application seen from a bare receiver: what it puts on its window,
// into the queue and into its notices, and what it logs of what is done to it.
#include "qzguitest.h"

#include "ApplPeer.h"
#include "ClientMessage.h"

#include <X11/StringDefs.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Runs the peer as a separate process and checks it from three sides: ClientMessage events sent to
// the fixture's hidden window, records in a System V queue keyed by the test's own pid, and
// properties and log lines of the peer. SetUp realizes the window, creates the queue and puts
// window id and pid into the environment, all before startPeer launches the process. collect turns
// incoming events into entries of notices_ while a test pumps the event loop, and receive takes
// queue messages without blocking. Since the peer acts asynchronously, results are awaited with
// pumpUntil rather than read straight away.
struct Notice {
    Atom type = 0;
    int format = 0;
    long words[5] = {};
};

class PeerTest : public qzgui::GuiTest {
protected:
    void SetUp() override {
        qzgui::GuiTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the lines below would use a top level that may not exist.
        if (HasFatalFailure()) return;
        Widget top = topLevel();
        // Xt refuses to realize a shell of zero size, hence the 50 by 50. Unmapped, the window
        // still has an id and can receive events.
        XtVaSetValues(top, XtNwidth, 50, XtNheight, 50, XtNmappedWhenManaged, False, nullptr);
        XtRealizeWidget(top);
        // ClientMessage has no event mask bit, so the handler must be registered as nonmaskable
        // (True) to get it. Other unmaskable events arrive the same way, which is why collect
        // checks the type.
        XtAddEventHandler(top, NoEventMask, True, collect, this);
        queue_ = msgget(static_cast<key_t>(getpid()), IPC_CREAT | 0600);
        ASSERT_GE(queue_, 0);
        setenv("EuiConnectionLoc", std::to_string(XtWindow(top)).c_str(), 1);
        setenv("EuiPid", std::to_string(getpid()).c_str(), 1);
        peer_.attach(app(), server().display());
    }
    void TearDown() override {
        // The peer goes first, so that it is not running when its queue disappears. The queue is
        // removed explicitly because System V queues outlive the process that made them; -1 means
        // SetUp did not get that far.
        peer_.stop();
        if (queue_ >= 0) msgctl(queue_, IPC_RMID, nullptr);
        unsetenv("EuiConnectionLoc");
        unsetenv("EuiPid");
        qzgui::GuiTest::TearDown();
    }

    static void collect(Widget, XtPointer self, XEvent* ev, Boolean*) {
        if (ev->type != ClientMessage) return;
        Notice n;
        n.type = ev->xclient.message_type;
        n.format = ev->xclient.format;
        // Xlib hands over format 32 data as five longs, even where a long has 64 bits.
        for (int i = 0; i < 5; ++i) n.words[i] = ev->xclient.data.l[i];
        static_cast<PeerTest*>(self)->notices_.push_back(n);
    }

    // Waits for the "ready" line because the tests read window() as soon as this returns.
    void startPeer(const std::vector<std::string>& args) {
        std::string why;
        ASSERT_TRUE(peer_.start(args, &why)) << why;
        ASSERT_TRUE(pumpUntil([&] { return peer_.hasLine("ready"); })) << joined();
    }

    std::string joined() {
        std::string all;
        for (auto& l : peer_.lines()) all += l + "\n";
        return all;
    }

    // The atom is created if nobody has used the name yet, so looking up a property that was never
    // set finds nothing instead of failing. Atoms are shared across the server, so they compare
    // equal to those the peer sends.
    Atom atom(const char* name) { return XInternAtom(display(), name, False); }

    // The close request as the map program sends it.
    void sendDeleteWindow(Window w) {
        XEvent ev = clientMessage(w, atom("WM_PROTOCOLS"), 32, {static_cast<long>(atom("WM_DELETE_WINDOW"))});
        // With an empty event mask the server delivers to the client that created the window,
        // whatever that client selected. This still reaches the peer after its window has been
        // reparented.
        XSendEvent(display(), w, False, NoEventMask, &ev);
    }

    // The message text the peer sent, or empty when none is queued.
    std::vector<unsigned char> receive(long type) {
        struct {
            long type;
            unsigned char text[8192];
        } m;
        // The size passed excludes the leading type field. A positive type takes the oldest
        // message of that type; any failure, including a text over 8192 bytes, comes back as an
        // empty vector.
        ssize_t n = msgrcv(queue_, &m, sizeof m.text, type, IPC_NOWAIT);
        if (n < 0) return {};
        return std::vector<unsigned char>(m.text, m.text + n);
    }

    std::string textProperty(Window w, Atom property) {
        XTextProperty tp;
        if (!XGetTextProperty(display(), w, &tp, property) || !tp.value) return "<none>";
        std::string s(reinterpret_cast<char*>(tp.value), tp.nitems);
        XFree(tp.value);
        return s;
    }

    ApplPeer peer_;
    int queue_ = -1;
    std::vector<Notice> notices_;
};

// Copies bytes in host order, which works at any alignment. There is no bounds check, so callers
// assert the size of the text first.
int32_t int32At(const std::vector<unsigned char>& text, size_t offset) {
    int32_t v;
    memcpy(&v, text.data() + offset, 4);
    return v;
}

// Stops at the first NUL or at the field width, so a field filled to its end without a terminator
// is read correctly too.
std::string stringAt(const std::vector<unsigned char>& text, size_t offset, size_t size) {
    const char* p = reinterpret_cast<const char*>(text.data() + offset);
    return std::string(p, strnlen(p, size));
}

TEST_F(PeerTest, AnnouncesItsWindowWithQueueAndProperties) {
    // The empty field between "Label" and "2" must lead to a missing property, and "%20" must
    // arrive as a space.
    startPeer({"--title", "Peer One", "--icon", "pic.xpm,red,Label,,2", "--size", "240x130", "--pid", "4242",
               "--leader", "0x1234", "--resource", "0:width=300", "--resource", "1:title=Hello%20there"});
    ASSERT_TRUE(pumpUntil([&] { return !notices_.empty(); }));
    Window w = peer_.window();
    EXPECT_EQ(4242, peer_.pid());

    // The notice: window, pid, standalone byte clear, leader word.
    const Notice& n = notices_.front();
    EXPECT_EQ(atom("Creation Notify"), n.type);
    EXPECT_EQ(32, n.format);
    EXPECT_EQ(static_cast<long>(w), n.words[0]);
    EXPECT_EQ(4242, n.words[1]);
    EXPECT_EQ(0, n.words[2]);
    EXPECT_EQ(0x1234, n.words[3]);

    // The queue message came before the notice, typed with the announced pid.
    auto text = receive(4242);
    // A 4-byte count is followed by 88-byte records: kind (4), name (32), value (52). Two records
    // give 180 bytes; the first has its kind at 4, name at 8 and value at 40, the second at 92, 96
    // and 128.
    ASSERT_EQ(4u + 2 * 88, text.size());
    EXPECT_EQ(2, int32At(text, 0));
    EXPECT_EQ(0, int32At(text, 4));
    EXPECT_EQ("width", stringAt(text, 8, 32));
    EXPECT_EQ(300, int32At(text, 40));
    EXPECT_EQ(1, int32At(text, 4 + 88));
    EXPECT_EQ("title", stringAt(text, 4 + 88 + 4, 32));
    EXPECT_EQ("Hello there", stringAt(text, 4 + 88 + 36, 52));

    // The properties.
    EXPECT_EQ("Peer One", textProperty(w, atom("xzrTitleProperty")));
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(Success, XGetWindowProperty(display(), w, atom("xzrIconProperty"), 0, 5, False, AnyPropertyType, &type,
                                          &format, &items, &after, &data));
    ASSERT_EQ(XA_ATOM, type);
    ASSERT_EQ(32, format);
    ASSERT_EQ(5u, items);
    Atom names[5];
    // Format 32 property data is an array of longs in the client, not of 32-bit integers, so it
    // must be indexed as longs.
    for (int i = 0; i < 5; ++i) names[i] = static_cast<Atom>(reinterpret_cast<long*>(data)[i]);
    XFree(data);
    EXPECT_EQ("pic.xpm", textProperty(w, names[0]));
    EXPECT_EQ("red", textProperty(w, names[1]));
    EXPECT_EQ("Label", textProperty(w, names[2]));
    EXPECT_EQ("<none>", textProperty(w, names[3])) << "an empty field leaves the property out";
    std::string iconType = textProperty(w, names[4]);
    ASSERT_EQ(4u, iconType.size());
    // The length is given explicitly because the literal starts with a NUL. The number 2 is
    // expected with its most significant byte first.
    EXPECT_EQ(std::string("\0\0\0\2", 4), iconType);

    XSizeHints hints;
    long supplied = 0;
    ASSERT_TRUE(XGetWMSizeHints(display(), w, &hints, &supplied, atom("xzrSizeProperty")));
    EXPECT_EQ(240, hints.width);
    EXPECT_EQ(130, hints.height);
}

TEST_F(PeerTest, CommandsSendNoticesAndQueueMessages) {
    startPeer({"--standalone", "--no-icon-property", "--no-announce"});
    Window w = peer_.window();
    ASSERT_NE(0u, w);
    EXPECT_EQ(peer_.processId(), peer_.pid()) << "its own pid by default";
    pumpPending();
    EXPECT_TRUE(notices_.empty()) << "no announcement before the command";
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display(), w, atom("xzrIconProperty"), 0, 5, False, AnyPropertyType, &type, &format, &items,
                       &after, &data);
    if (data) XFree(data);
    // The server reports type None when the property does not exist, as distinct from one that
    // exists but is empty.
    EXPECT_EQ(static_cast<Atom>(None), type);

    peer_.command("announce");
    ASSERT_TRUE(pumpUntil([&] { return notices_.size() == 1; }));
    unsigned char flag[4];
    uint32_t word2 = static_cast<uint32_t>(notices_[0].words[2]);
    // Looks at the byte in memory rather than the number: the flag sits in byte 0, which makes the
    // word 1 on a little-endian host but 0x01000000 on a big-endian one.
    memcpy(flag, &word2, 4);
    EXPECT_EQ(1, flag[0]) << "standalone is the first byte of word 2";

    // A name and a value that fill their fields carry no NUL; a raw count is
    // sent as given, and kind 7 as it is.
    std::string longName(40, 'n');
    std::string longValue(60, 'v');
    peer_.command("queue-raw 25 1:" + longName + "=" + longValue + " 7:odd=5");
    ASSERT_TRUE(pumpUntil([&] { return peer_.hasLine("queued count=25"); })) << joined();
    auto text = receive(peer_.pid());
    // The size follows the two records really sent, not the claimed count of 25. The 40-character
    // name is cut to 32 and the 60-character value to 52.
    ASSERT_EQ(4u + 2 * 88, text.size());
    EXPECT_EQ(25, int32At(text, 0));
    EXPECT_EQ(std::string(32, 'n'), std::string(reinterpret_cast<char*>(&text[8]), 32));
    EXPECT_EQ(std::string(52, 'v'), std::string(reinterpret_cast<char*>(&text[40]), 52));
    EXPECT_EQ(7, int32At(text, 4 + 88));
    EXPECT_EQ(5, int32At(text, 4 + 88 + 36));

    peer_.command("change");
    ASSERT_TRUE(pumpUntil([&] { return notices_.size() == 2; }));
    EXPECT_EQ(atom("Change Notify"), notices_[1].type);
    EXPECT_EQ(static_cast<long>(w), notices_[1].words[0]);
    EXPECT_EQ(peer_.pid(), notices_[1].words[1]);

    peer_.command("bogus");
    EXPECT_TRUE(pumpUntil([&] { return peer_.hasLine("error unknown command bogus"); }));
}

// What the map program does to the window, and what the peer logs of it.
TEST_F(PeerTest, LogsWhatIsDoneToItsWindow) {
    startPeer({"--keep-on-delete"});
    Window w = peer_.window();
    ASSERT_TRUE(pumpUntil([&] { return peer_.hasLine("mapped"); })) << joined();

    // Taken into a window of ours, as an embedding does; it keeps working.
    Window container = XCreateSimpleWindow(display(), DefaultRootWindow(display()), 0, 0, 400, 300, 0, 0, 0);
    XMapWindow(display(), container);
    XReparentWindow(display(), w, container, 0, 0);
    XFlush(display());
    ASSERT_TRUE(pumpUntil([&] { return peer_.hasLine("reparented parent=" + std::to_string(container)); }))
        << joined();

    sendDeleteWindow(w);
    XEvent ev = clientMessage(w, XA_INTEGER, 8);
    ev.xclient.data.b[0] = 50;
    XSendEvent(display(), w, False, NoEventMask, &ev);
    // The event is reused, so the client message's leftovers are cleared before the configure
    // fields are filled in.
    memset(&ev, 0, sizeof ev);
    ev.xconfigure.type = ConfigureNotify;
    ev.xconfigure.event = w;
    ev.xconfigure.window = w;
    ev.xconfigure.x = 11;
    ev.xconfigure.y = 22;
    ev.xconfigure.width = 123;
    ev.xconfigure.height = 77;
    // This goes to clients that selected StructureNotify on the window. The server marks sent
    // events, hence synthetic=1, and the window's real size does not change.
    XSendEvent(display(), w, False, StructureNotifyMask, &ev);
    XFlush(display());
    EXPECT_TRUE(pumpUntil([&] { return peer_.hasLine("delete-window"); })) << joined();
    EXPECT_TRUE(pumpUntil([&] { return peer_.hasLine("visibility 50"); })) << joined();
    EXPECT_TRUE(pumpUntil([&] { return peer_.hasLine("configure x=11 y=22 w=123 h=77 synthetic=1"); })) << joined();
    EXPECT_FALSE(peer_.hasLine("closed")) << "kept on delete";

    peer_.command("unmap");
    EXPECT_TRUE(pumpUntil([&] { return peer_.hasLine("unmapped"); })) << joined();
    peer_.command("resize 150 90");
    EXPECT_TRUE(pumpUntil([&] {
        XWindowAttributes a;
        return XGetWindowAttributes(display(), w, &a) && a.width == 150 && a.height == 90;
    }));
    peer_.command("title Renamed Peer");
    EXPECT_TRUE(pumpUntil([&] { return textProperty(w, atom("xzrTitleProperty")) == "Renamed Peer"; }));

    peer_.command("destroy");
    EXPECT_TRUE(pumpUntil([&] { return peer_.hasLine("destroyed"); })) << joined();
    EXPECT_TRUE(peer_.running()) << "it keeps running without its window";

    // processId() is the process to signal; pid() is the announced number, which --pid can set to
    // something else. Exit status 0 below shows that the peer handled the signal instead of being
    // killed by it.
    ASSERT_EQ(0, kill(peer_.processId(), SIGTERM));
    EXPECT_TRUE(pumpUntil([&] { return peer_.exitStatus() >= 0; }));
    EXPECT_EQ(0, peer_.exitStatus());
    EXPECT_TRUE(peer_.hasLine("sigterm"));
}

TEST_F(PeerTest, ClosesOnDeleteUnlessKept) {
    startPeer({"--map-first"});
    Window w = peer_.window();
    ASSERT_NE(0u, w);
    sendDeleteWindow(w);
    XFlush(display());
    EXPECT_TRUE(pumpUntil([&] { return peer_.exitStatus() >= 0; })) << joined();
    EXPECT_EQ(0, peer_.exitStatus());
    EXPECT_TRUE(peer_.hasLine("closed"));
    // Flushes out errors of earlier requests before the silent handler goes in.
    // XGetWindowAttributes waits for its reply, so its expected BadWindow arrives while that
    // handler is still set.
    XSync(display(), False);
    XErrorHandler old = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XWindowAttributes a;
    EXPECT_FALSE(XGetWindowAttributes(display(), w, &a)) << "its window is gone";
    XSetErrorHandler(old);
}

}  // namespace
