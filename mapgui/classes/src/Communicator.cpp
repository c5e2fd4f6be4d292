// The map program's end of the embedding channel: the client messages on the
// display shell's window, the message queue keyed by our process id, and the
// environment that started commands inherit (EuiQueue names the queue by its
// id when another user held our key).
#include "classes/Communicator.h"

#include "classes/Catalog.h"

#include <X11/StringDefs.h>
#include <X11/Xlib.h>

#include <errno.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// putenv keeps pointing into these, so they live as long as the process.
constexpr size_t kEnvTextSize = 128;
char connectionText[kEnvTextSize];
char pidText[kEnvTextSize];
char queueText[kEnvTextSize];

void queueFailure(int number, const char* defaultText, int error) {
    fprintf(stderr, catalogMessage(1, number, defaultText), error);
    fputc('\n', stderr);
    fflush(stderr);
}

// A queue that someone else owns or created, or that others may read or
// write, could feed a window's shell any resources or spy on them: only one
// that is ours alone is taken.
bool queueIsOurs(const struct msqid_ds& ds) {
    const uid_t real = getuid();
    const uid_t effective = geteuid();
    if (ds.msg_perm.uid != real) return false;
    if (ds.msg_perm.cuid != real && ds.msg_perm.cuid != effective) return false;
    return (ds.msg_perm.mode & 077) == 0 && (ds.msg_perm.mode & 0600) == 0600;
}

// A new queue at key, closed to all but the real user. While the program
// still runs with other rights at start-up the queue would belong to them;
// it is the real user's.
int makeQueue(key_t key, int flags) {
    int id = msgget(key, IPC_CREAT | flags | 0600);
    if (id < 0 || geteuid() == getuid()) return id;
    struct msqid_ds ds;
    bool given = msgctl(id, IPC_STAT, &ds) == 0;
    if (given) {
        ds.msg_perm.uid = getuid();
        ds.msg_perm.gid = getgid();
        ds.msg_perm.mode = 0600;
        given = msgctl(id, IPC_SET, &ds) == 0;
    }
    if (!given) {
        int error = errno;
        msgctl(id, IPC_RMID, nullptr);
        errno = error;
        return -1;
    }
    return id;
}

// Whether the queue was made under our process id, which the started
// programs take from EuiPid; otherwise they are told its id in EuiQueue.
bool queueAtOurKey = true;

// The queue under our process id: made afresh, or one left behind under the
// same key by an earlier process of ours (its messages are still read). Any
// local user can make a queue under a process id first: then the queue is
// made without a key, and only the programs we start learn its id.
int openQueue() {
    const key_t key = static_cast<key_t>(getpid());
    queueAtOurKey = true;
    int id = makeQueue(key, IPC_EXCL);
    if (id >= 0 || errno != EEXIST) return id;
    id = msgget(key, 0);
    struct msqid_ds ds;
    if (id >= 0 && msgctl(id, IPC_STAT, &ds) == 0 && queueIsOurs(ds)) return id;
    queueAtOurKey = false;
    return makeQueue(IPC_PRIVATE, 0);
}

// Byte 8 of a format-32 client message is the first byte in memory of the
// sender's word 2; Xlib hands the words over as longs, so the byte is taken
// from the 32-bit word, not from the long array's bytes.
unsigned char firstByteOfWord(long word) {
    uint32_t w = static_cast<uint32_t>(word);
    unsigned char bytes[4];
    memcpy(bytes, &w, sizeof bytes);
    return bytes[0];
}

}  // namespace

Communicator::Communicator(Widget w) : widget(w) {
    if (widget) {
        XtAddCallback(widget, XtNdestroyCallback, destroyWidgetCB, this);
        XtAddEventHandler(widget, NoEventMask, True, receiver, this);
    }
    creationHandler = nullptr;
    changeHandler = nullptr;
    queueId_ = openQueue();
    if (queueId_ < 0) queueFailure(9, "Communicator: Couldn't create SERVER's XZR QUEUE, errno=%d", errno);
}

Communicator::~Communicator() {
    if (widget) {
        XtRemoveEventHandler(widget, NoEventMask, True, receiver, this);
        XtRemoveCallback(widget, XtNdestroyCallback, destroyWidgetCB, this);
    }
    if (queueId_ >= 0 && msgctl(queueId_, IPC_RMID, nullptr) != 0)
        queueFailure(10, "Communicator: Couldn't remove SERVER's XZR QUEUE, errno=%d", errno);
    queueId_ = -1;
}

void Communicator::publishConnection() {
    snprintf(connectionText, sizeof connectionText, "%s=%d", "EuiConnectionLoc",
             static_cast<int>(XtWindow(widget)));
    putenv(connectionText);
    snprintf(pidText, sizeof pidText, "%s=%d", "EuiPid", static_cast<int>(getpid()));
    putenv(pidText);
    if (queueAtOurKey || queueId_ < 0) {
        unsetenv("EuiQueue");
    } else {
        snprintf(queueText, sizeof queueText, "%s=%d", "EuiQueue", queueId_);
        putenv(queueText);
    }
    Display* display = XtDisplay(widget);
    creationAtom = XInternAtom(display, "Creation Notify", False);
    changeAtom = XInternAtom(display, "Change Notify", False);
}

void Communicator::setHandler(const char* name, XzrMessageHandler handler) {
    if (!name) return;
    if (strcmp(name, "Creation Notify") == 0)
        creationHandler = handler;
    else if (strcmp(name, "Change Notify") == 0)
        changeHandler = handler;
}

void destroyWidgetCB(Widget, XtPointer clientData, XtPointer) {
    static_cast<Communicator*>(clientData)->forgetWidget();
}

void receiver(Widget, XtPointer clientData, XEvent* event, Boolean*) {
    if (!event || event->type != ClientMessage) return;
    auto* channel = static_cast<Communicator*>(clientData);
    const XClientMessageEvent& m = event->xclient;
    // Before publishConnection the atoms are None, which no notice may match.
    if (m.message_type == None) return;
    XzrMessage message;
    message.window = static_cast<Window>(static_cast<uint32_t>(m.data.l[0]));
    message.pid = static_cast<int>(static_cast<int32_t>(m.data.l[1]));
    if (m.message_type == channel->creationAtom) {
        message.standalone = firstByteOfWord(m.data.l[2]);
        message.leader = static_cast<Window>(static_cast<uint32_t>(m.data.l[3]));
        if (channel->creationHandler) channel->creationHandler(message);
    } else if (m.message_type == channel->changeAtom) {
        if (channel->changeHandler) channel->changeHandler(message);
    }
}
