// The channel's notices: what is published for started commands, how the two
// client messages reach their handlers, what is ignored, and the channel's
// hold on its widget.
#include "ChannelFixture.h"

#include "ApplPeer.h"
#include "qztest.h"

#include <stdlib.h>
#include <string.h>
#include <sys/msg.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

namespace {

// The word whose first byte in memory is b, as a sender writing byte 8 of
// the message lays out word 2.
long firstByteWord(unsigned char b, unsigned char second = 0) {
    unsigned char bytes[4] = {b, second, 0, 0};
    uint32_t w;
    memcpy(&w, bytes, 4);
    return static_cast<long>(w);
}

std::map<std::string, std::string> environmentOf(const std::string& text, char separator) {
    std::map<std::string, std::string> env;
    std::istringstream in(text);
    std::string entry;
    while (std::getline(in, entry, separator)) {
        size_t eq = entry.find('=');
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    return env;
}

class DispatchTest : public ChannelTest {
protected:
    void TearDown() override {
        peer_.stop();
        delete channel_;
        channel_ = nullptr;
        ChannelTest::TearDown();
    }
    ApplPeer peer_;
    Communicator* channel_ = nullptr;
};

// Published for commands started afterwards: the channel's window and our
// process id, which a real child sees in its environment and uses.
TEST_F(DispatchTest, StartedCommandsFindTheChannel) {
    Widget w = makeChannelWidget();
    unsetenv("EuiConnectionLoc");
    unsetenv("EuiPid");
    channel_ = makeChannel(w);
    const std::string window = std::to_string(XtWindow(w));
    const std::string pid = std::to_string(getpid());
    EXPECT_EQ(atom("Creation Notify"), channel_->creationAtom);
    EXPECT_EQ(atom("Change Notify"), channel_->changeAtom);
    EXPECT_NE(channel_->creationAtom, channel_->changeAtom);

    auto run = qztest::runProgram({"/usr/bin/env"});
    ASSERT_EQ(0, run.exitCode()) << run.err;
    auto env = environmentOf(run.out, '\n');
    EXPECT_EQ(window, env["EuiConnectionLoc"]);
    EXPECT_EQ(pid, env["EuiPid"]);

    // The test application, started the same way, announces itself through
    // both and its queue message lands in the channel's queue.
    peer_.attach(app(), server().display());
    std::string why;
    ASSERT_TRUE(peer_.start({"--pid", "4711", "--resource", "0:width=300"}, &why)) << why;
    ASSERT_TRUE(pumpUntil([&] { return !received.empty(); }));
    // The application's own line naming its window may come after its message.
    ASSERT_TRUE(pumpUntil([&] { return peer_.window() != 0; }));
    EXPECT_EQ('C', received[0].handler);
    EXPECT_EQ(peer_.window(), received[0].message.window);
    EXPECT_EQ(4711, received[0].message.pid);
    std::ifstream in("/proc/" + std::to_string(peer_.processId()) + "/environ");
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto childEnv = environmentOf(raw, '\0');
    EXPECT_EQ(window, childEnv["EuiConnectionLoc"]);
    EXPECT_EQ(pid, childEnv["EuiPid"]);
    struct {
        long type;
        char text[kApplResourceTextSize];
    } m;
    ASSERT_GE(channel_->queueId(), 0);
    EXPECT_EQ(4 + 88, msgrcv(channel_->queueId(), &m, sizeof m.text, 4711, IPC_NOWAIT));
}

// Each notice to its handler with the words it carries: the standalone flag
// is byte 8 alone (the first byte of word 2, not of a host long), and a
// Change Notify carries only window and pid.
TEST_F(DispatchTest, NoticesReachTheirHandlers) {
    struct Case {
        const char* what;
        const char* atom;
        long words[5];
        char handler;  // 0: ignored
        XzrMessage expected;
    };
    const Case cases[] = {
        {"creation with every field", "Creation Notify", {0x400001, 4242, firstByteWord(1), 0x600002, 7}, 'C',
         {0x400001, 4242, 1, 0x600002}},
        {"a pid whose low byte is set gives no flag", "Creation Notify", {0x400002, 0x1201, 0, 0, 0}, 'C',
         {0x400002, 0x1201, 0, 0}},
        {"only byte 8 counts", "Creation Notify", {0x400003, 12, firstByteWord(0, 1), 0, 0}, 'C',
         {0x400003, 12, 0, 0}},
        {"any non-zero flag byte", "Creation Notify", {0x400004, 13, firstByteWord(0xff), 0, 0}, 'C',
         {0x400004, 13, 0xff, 0}},
        {"change carries window and pid only", "Change Notify", {0x400005, 77, firstByteWord(1), 0x600004, 1}, 'H',
         {0x400005, 77, 0, 0}},
        {"other client messages are ignored", "WM_PROTOCOLS", {0x400006, 1, 1, 1, 1}, 0, {}},
        {"names are matched whole", "Creation Notify2", {0x400007, 1, 1, 1, 1}, 0, {}},
    };
    Widget w = makeChannelWidget();
    channel_ = makeChannel(w);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        received.clear();
        sendNotice(XtWindow(w), c.atom, c.words);
        ASSERT_TRUE(drain(XtWindow(w)));
        if (!c.handler) {
            EXPECT_TRUE(received.empty());
            continue;
        }
        ASSERT_EQ(1u, received.size());
        const Received& r = received[0];
        EXPECT_EQ(c.handler, r.handler);
        EXPECT_EQ(c.expected.window, r.message.window);
        EXPECT_EQ(c.expected.pid, r.message.pid);
        EXPECT_EQ(c.expected.standalone, r.message.standalone);
        EXPECT_EQ(c.expected.leader, r.message.leader);
    }

    // Only client messages are looked at, whatever else the event holds.
    XEvent other;
    memset(&other, 0, sizeof other);
    other.xclient.message_type = channel_->creationAtom;
    other.xclient.format = 32;
    other.type = PropertyNotify;
    received.clear();
    Boolean go = True;
    receiver(w, channel_, &other, &go);
    EXPECT_TRUE(received.empty());
}

// Before publishing no atom is known, and a handler is only called when set;
// names other than the two leave both as they are.
TEST_F(DispatchTest, UnsetHandlersAndUnknownNames) {
    Widget w = makeChannelWidget();
    channel_ = new Communicator(w);
    EXPECT_EQ(nullptr, channel_->creationHandler);
    EXPECT_EQ(nullptr, channel_->changeHandler);
    const long words[5] = {0x400010, 5, 0, 0, 0};
    send(XtWindow(w), None, words);
    ASSERT_TRUE(waitSeen(1));

    channel_->publishConnection();
    sendNotice(XtWindow(w), "Creation Notify", words);
    sendNotice(XtWindow(w), "Change Notify", words);
    ASSERT_TRUE(waitSeen(3));
    EXPECT_TRUE(received.empty()) << "no handler was set when they came";

    channel_->setHandler("Change Notify", onChange);
    for (const char* name : {"creation notify", "Creation", "Other", ""}) channel_->setHandler(name, onCreation);
    channel_->setHandler(nullptr, onCreation);
    EXPECT_EQ(nullptr, channel_->creationHandler);
    sendNotice(XtWindow(w), "Creation Notify", words);
    ASSERT_TRUE(waitSeen(4));
    EXPECT_TRUE(received.empty());

    channel_->setHandler("Creation Notify", onCreation);
    channel_->setHandler("Change Notify", nullptr);
    sendNotice(XtWindow(w), "Change Notify", words);
    sendNotice(XtWindow(w), "Creation Notify", words);
    ASSERT_TRUE(waitSeen(6));
    ASSERT_EQ(1u, received.size());
    EXPECT_EQ('C', received[0].handler);
}

// The widget's destruction is noticed, and the channel then leaves the dead
// widget alone; a channel deleted first takes its handler and callback off
// the living widget.
TEST_F(DispatchTest, WidgetAndChannelEndInEitherOrder) {
    Widget w = makeChannelWidget();
    channel_ = makeChannel(w);
    XtDestroyWidget(w);
    shell_ = nullptr;
    EXPECT_EQ(nullptr, channel_->widget);
    delete channel_;
    channel_ = nullptr;

    Widget second = makeChannelWidget();
    auto* gone = makeChannel(second);
    delete gone;
    channel_ = makeChannel(second);
    const long words[5] = {0x400020, 6, 0, 0, 0};
    sendNotice(XtWindow(second), "Creation Notify", words);
    ASSERT_TRUE(drain(XtWindow(second)));
    ASSERT_EQ(1u, received.size()) << "only the living channel receives";
    XtDestroyWidget(second);
    shell_ = nullptr;
    EXPECT_EQ(nullptr, channel_->widget);
}

}  // namespace
