// The map program's end of the channel through which started applications
// hand over their top-level windows: the two client messages on the display
// shell's window, the per-process message queue of shell resources, and the
// environment that tells started commands where to find both.
#pragma once

#include <X11/Intrinsic.h>

#include <cstddef>

// What the receiver reads from a "Creation Notify" or "Change Notify" (the
// latter carries only window and pid).
struct XzrMessage {
    Window window = 0;
    int pid = 0;                   // also the type of the process's queue messages
    unsigned char standalone = 0;  // non-zero: a window of its own, in no main window
    Window leader = 0;             // an embedded window whose main window the new one joins
};

using XzrMessageHandler = void (*)(XzrMessage message);

// One shell resource of a queue message, laid out as the applications send
// it (88 bytes, host byte order).
enum { applResourceInteger = 0, applResourceString = 1 };
constexpr int kApplResourceNameSize = 32;
constexpr int kApplResourceValueSize = 52;
struct ApplResource {
    int kind;                                // applResourceInteger or applResourceString; others are skipped
    char name[kApplResourceNameSize];        // Xt resource name
    char value[kApplResourceValueSize];      // an int in the first 4 bytes, or a string
};
static_assert(sizeof(ApplResource) == 88, "applications send 88-byte entries");

// A queue message as msgrcv fills it: the type is the sender's process id.
constexpr int kApplResourceMax = 20;
struct ApplResourceMessage {
    long type;
    int count;  // entries that follow; the sender's word, checked by the reader
    ApplResource entries[kApplResourceMax];
};
// The message text after the type: 4 + 20 x 88 bytes.
constexpr int kApplResourceTextSize = 4 + kApplResourceMax * 88;
static_assert(offsetof(ApplResourceMessage, entries) + sizeof(ApplResource) * kApplResourceMax -
                      offsetof(ApplResourceMessage, count) ==
                  kApplResourceTextSize,
              "the text is the count and the entries, unpadded");

class Communicator {
public:
    // Creates the queue keyed by the process id, open to the real user only.
    explicit Communicator(Widget widget);
    ~Communicator();
    Communicator(const Communicator&) = delete;
    Communicator& operator=(const Communicator&) = delete;

    // Negative when there is no queue.
    int queueId() const { return queueId_; }
    // Puts EuiConnectionLoc and EuiPid into the environment and interns the
    // two message atoms.
    void publishConnection();
    // "Creation Notify" or "Change Notify"; other names are ignored.
    void setHandler(const char* name, XzrMessageHandler handler);
    void forgetWidget() { widget = nullptr; }

    Widget widget = nullptr;
    Atom creationAtom = 0;
    XzrMessageHandler creationHandler = nullptr;
    Atom changeAtom = 0;
    XzrMessageHandler changeHandler = nullptr;
    int queueId_ = -1;
};

// The widget's destroy callback; clientData is the Communicator.
void destroyWidgetCB(Widget w, XtPointer clientData, XtPointer callData);
// Non-maskable event handler of the widget: dispatches the two client messages.
void receiver(Widget w, XtPointer clientData, XEvent* event, Boolean* continueToDispatch);
