/*
 * Drives a channel from a second X connection and records what its handlers receive. A test makes
 * the widget, then the channel on it; notices sent through sender_ are dispatched while the test
 * pumps events. Handlers append to the static received list, and a separate event handler counts
 * client messages in seen_, recorded or not. One connection carries the sends, so they arrive in
 * order, which drain relies on.
 */
#include "ChannelFixture.h"

#include "ClientMessage.h"

#include <X11/Shell.h>
#include <X11/StringDefs.h>

#include <cstring>

std::vector<Received> ChannelTest::received;

void ChannelTest::SetUp() {
    qzgui::GuiTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function only, so the failure has to
    // be checked here.
    if (HasFatalFailure()) return;
    received.clear();
    sender_ = XOpenDisplay(server().display().c_str());
    ASSERT_NE(nullptr, sender_);
}

void ChannelTest::TearDown() {
    if (shell_) XtDestroyWidget(shell_);
    shell_ = nullptr;
    if (sender_) XCloseDisplay(sender_);
    sender_ = nullptr;
    received.clear();
    qzgui::GuiTest::TearDown();
}

Widget ChannelTest::makeChannelWidget() {
    shell_ = XtVaAppCreateShell("channel", "Channel", applicationShellWidgetClass, display(), XtNwidth, 20,
                                XtNheight, 20, XtNmappedWhenManaged, False, nullptr);
    // Client messages have no event mask; True asks for nonmaskable events, without which seen_
    // would stay 0.
    XtAddEventHandler(shell_, NoEventMask, True, countClientMessages, this);
    XtRealizeWidget(shell_);
    // The other connection must find the window.
    XSync(display(), False);
    return shell_;
}

Communicator* ChannelTest::makeChannel(Widget w) {
    auto* c = new Communicator(w);
    c->publishConnection();
    c->setHandler("Creation Notify", onCreation);
    c->setHandler("Change Notify", onChange);
    return c;
}

void ChannelTest::send(Window to, Atom type, const long words[5]) {
    XEvent ev = clientMessage(to, type, 32, {words[0], words[1], words[2], words[3], words[4]});
    XSendEvent(sender_, to, False, NoEventMask, &ev);
    XFlush(sender_);
}

void ChannelTest::sendNotice(Window to, const char* atomName, const long words[5]) {
    send(to, XInternAtom(sender_, atomName, False), words);
}

// Needs onChange set as the change handler, or the sentinel is never recorded and the wait fails.
// The sentinel is popped from received but still counts in seen_.
bool ChannelTest::drain(Window to) {
    const long sentinel[5] = {static_cast<long>(kSentinelWindow), 0, 0, 0, 0};
    sendNotice(to, "Change Notify", sentinel);
    bool seen = pumpUntil([] { return !received.empty() && received.back().message.window == kSentinelWindow; });
    if (seen) received.pop_back();
    return seen;
}

void ChannelTest::countClientMessages(Widget, XtPointer self, XEvent* ev, Boolean*) {
    if (ev->type == ClientMessage) ++static_cast<ChannelTest*>(self)->seen_;
}

void ChannelTest::onCreation(XzrMessage m) { received.push_back({'C', m}); }
void ChannelTest::onChange(XzrMessage m) { received.push_back({'H', m}); }
