// A channel on a private X server: a realized, unmapped application shell of
// its own as the channel's widget, handlers that record what they are given,
// and a second client connection that sends notices to the channel's window
// as an application would.
#pragma once

#include "qzguitest.h"

#include "classes/Communicator.h"

#include <X11/Xlib.h>

#include <string>
#include <vector>

struct Received {
    char handler = 0;  // 'C' creation, 'H' change
    XzrMessage message;
};

class ChannelTest : public qzgui::GuiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The channel's widget: a new realized shell, destroyed by TearDown
    // unless the test destroys it itself (and then clears shell_); its
    // client messages are counted.
    Widget makeChannelWidget();
    // A channel on the widget, published and with both recording handlers.
    Communicator* makeChannel(Widget w);

    // A format-32 client message of that type to the window, from the other
    // connection.
    void send(Window to, Atom type, const long words[5]);
    void sendNotice(Window to, const char* atomName, const long words[5]);
    // A Change Notice with a window word no case uses, and the wait until it
    // has come through: everything sent before it has been dispatched.
    bool drain(Window to);

    // Waits until the channel's widget has had count client messages in all
    // (every handler of the widget has run for each by then).
    bool waitSeen(int count) {
        return pumpUntil([&] { return seen_ >= count; });
    }

    Atom atom(const char* name) { return XInternAtom(display(), name, False); }

    static void onCreation(XzrMessage m);
    static void onChange(XzrMessage m);
    static std::vector<Received> received;
    static void countClientMessages(Widget, XtPointer self, XEvent* ev, Boolean*);
    int seen_ = 0;

    Display* sender_ = nullptr;
    Widget shell_ = nullptr;
};

constexpr Window kSentinelWindow = 0x7ffffff;
