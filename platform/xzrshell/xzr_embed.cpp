/*
 * Carries an application's window details to a display shell over two separate channels. Title,
 * icon and size become properties on the application's window, and client messages to the
 * connection window announce them, so properties have to be set before the matching notice.
 * Resources travel apart from this, as one System V queue message of fixed-size entries. The
 * environment supplies the connection window, the announced process id and the queue, and is read
 * anew on each call.
 */
#include "xzr_embed.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <sys/ipc.h>
#include <sys/msg.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The queue entry: kind at 0, name at 4 (32 bytes), value at 36 (52
// bytes), 88 bytes in all; the text is a count word and the entries.
constexpr size_t kEntrySize = 88;
// The fields adjoin without gaps: 4 + 32 = 36 and 36 + 52 = 88. Changing one size means changing
// the offsets after it and the entry size.
constexpr size_t kNameOffset = 4;
constexpr size_t kNameSize = 32;
constexpr size_t kValueOffset = 36;
constexpr size_t kValueSize = 52;

const char* const kIconNames[5] = {"xzrIconPicture", "xzrIconColor", "xzrIconLabel",
                                   "xzrIconLabelColor", "xzrIconType"};

// Succeeds only if the whole text is used up. Base 0 accepts prefixes, so "0x10" gives 16 and
// "010" gives 8, while "12x" and an empty text are no numbers.
bool isNumber(const std::string& s, long* v) {
    if (s.empty()) return false;
    char* end = nullptr;
    *v = strtol(s.c_str(), &end, 0);
    return *end == 0;
}

// Fields are filled to their end without a NUL when the text is that long.
void putEntry(unsigned char* at, const XzrQueueEntry& e) {
    // Clearing the entry first pads short names and values with zeros, and also the 48 bytes left
    // after a numeric value.
    memset(at, 0, kEntrySize);
    int32_t kind = e.kind;
    memcpy(at, &kind, 4);
    memcpy(at + kNameOffset, e.name.data(), std::min(e.name.size(), kNameSize));
    long number = 0;
    // Kind 1 stays text even when it looks numeric: "12" travels as two characters there, but as a
    // four-byte integer in native byte order under another kind.
    if (e.kind != 1 && isNumber(e.value, &number)) {
        int32_t v = static_cast<int32_t>(number);
        memcpy(at + kValueOffset, &v, 4);
    } else {
        memcpy(at + kValueOffset, e.value.data(), std::min(e.value.size(), kValueSize));
    }
}

void setText(Display* dpy, Window w, Atom property, const std::string& value) {
    XTextProperty tp;
    char* list[1] = {const_cast<char*>(value.c_str())};
    // When the conversion fails, the property keeps what it had. After a success Xlib has
    // allocated tp.value, which is released below.
    if (!XStringListToTextProperty(list, 1, &tp)) return;
    XSetTextProperty(dpy, w, &tp, property);
    XFree(tp.value);
}

// The standalone flag is the first byte in memory of word 2, as a sender
// writing byte 8 of a 32-bit client message lays it out.
long firstByteWord(unsigned char b) {
    unsigned char bytes[4] = {b, 0, 0, 0};
    uint32_t w;
    memcpy(&w, bytes, 4);
    return static_cast<long>(w);
}

bool sendNotice(Display* dpy, const char* type, std::initializer_list<long> words) {
    const Window to = xzrConnectionWindow();
    if (to == 0) return false;
    XEvent ev;
    memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = to;
    ev.xclient.message_type = XInternAtom(dpy, type, False);
    ev.xclient.format = 32;
    int i = 0;
    // A 32-bit client message holds five words. Further ones are dropped, and those not given stay
    // 0 from the memset.
    for (long w : words)
        if (i < 5) ev.xclient.data.l[i++] = w;
    // With an empty event mask the X server delivers the event to the client that created the
    // window. The flush sends it out now, and true means sent, not received.
    XSendEvent(dpy, to, False, NoEventMask, &ev);
    XFlush(dpy);
    return true;
}

}  // namespace

// Text that does not start with a decimal number yields 0, the same answer as an unset variable.
Window xzrConnectionWindow() {
    const char* loc = getenv("EuiConnectionLoc");
    if (loc == nullptr || *loc == '\0') return 0;
    return static_cast<Window>(strtoul(loc, nullptr, 10));
}

int xzrAnnouncedPid() {
    const char* id = getenv("_QZwAPiId");
    const long v = id != nullptr ? strtol(id, nullptr, 10) : 0;
    return v > 0 ? static_cast<int>(v) : static_cast<int>(getpid());
}

void xzrSetTitleProperty(Display* dpy, Window w, const std::string& title) {
    setText(dpy, w, XInternAtom(dpy, "xzrTitleProperty", False), title);
}

void xzrSetIconProperties(Display* dpy, Window w, const std::vector<std::string>& given) {
    std::vector<std::string> fields = given;
    // Pads missing texts with empty ones and cuts extra ones, so the loop can index all five.
    fields.resize(5);
    long atoms[5];
    for (int i = 0; i < 5; ++i) {
        const Atom a = XInternAtom(dpy, kIconNames[i], False);
        // Stored before the test for empty text, so the list property names all five atoms even
        // when some have no property. The array is of long because Xlib expects format 32 data
        // that way, whatever the size of long.
        atoms[i] = static_cast<long>(a);
        if (fields[i].empty()) continue;
        if (i < 4) {
            setText(dpy, w, a, fields[i]);
        } else {
            // A 32-bit number, most significant byte first.
            const unsigned long t = strtoul(fields[i].c_str(), nullptr, 0);
            // Shifting fixes the byte order on any machine: type 1 is written as 0, 0, 0, 1.
            unsigned char bytes[4] = {static_cast<unsigned char>(t >> 24), static_cast<unsigned char>(t >> 16),
                                      static_cast<unsigned char>(t >> 8), static_cast<unsigned char>(t)};
            XChangeProperty(dpy, w, a, XA_STRING, 8, PropModeReplace, bytes, 4);
        }
    }
    XChangeProperty(dpy, w, XInternAtom(dpy, "xzrIconProperty", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(atoms), 5);
}

void xzrSetSizeProperty(Display* dpy, Window w, int width, int height) {
    XSizeHints hints;
    memset(&hints, 0, sizeof hints);
    hints.flags = PSize | PMinSize;
    hints.width = width;
    hints.height = height;
    // Integer division rounds down, so a width of 601 gives a least width of 300.
    hints.min_width = width / 2;
    hints.min_height = height / 2;
    XSetWMSizeHints(dpy, w, &hints, XInternAtom(dpy, "xzrSizeProperty", False));
}

bool xzrAnnounceWindow(Display* dpy, Window w, int pid, bool standalone, Window leader) {
    return sendNotice(dpy, "Creation Notify",
                      {static_cast<long>(w), pid, firstByteWord(standalone ? 1 : 0), static_cast<long>(leader)});
}

bool xzrNotifyChange(Display* dpy, Window w, int pid) {
    return sendNotice(dpy, "Change Notify", {static_cast<long>(w), pid});
}

int xzrSendResources(int pid, long countWord, const std::vector<XzrQueueEntry>& entries) {
    // Checked first because the message buffer below has room for exactly this many entries.
    if (entries.size() > kXzrMaxQueueEntries) return E2BIG;
    // The map names its queue by id when another user held its key (its
    // process id, which anyone can make a queue under first).
    int id = -1;
    const char* queue = getenv("EuiQueue");
    if (queue != nullptr && *queue != '\0') {
        char* end = nullptr;
        const long named = strtol(queue, &end, 10);
        // A malformed id such as "12x" is an error and does not fall back to the key. The range
        // test comes before the narrowing to int.
        if (*end != '\0' || named < 0 || named > INT_MAX) return EINVAL;
        id = static_cast<int>(named);
    } else {
        const char* key = getenv("EuiPid");
        if (key == nullptr || *key == '\0') return ENOENT;
        // Without IPC_CREAT this only looks up an existing queue, so a missing one is reported as
        // an error and not created.
        id = msgget(static_cast<key_t>(atol(key)), 0);
        if (id < 0) return errno;
    }
    // Only a queue of this user's own, closed to others, is the map's.
    struct msqid_ds ds;
    if (msgctl(id, IPC_STAT, &ds) != 0) return errno;
    // The mask covers all group and other permissions: mode 0622 leaves 022 and is refused, 0600
    // leaves 0 and passes. The check applies equally to a queue found by id or by key.
    if (ds.msg_perm.uid != getuid() || (ds.msg_perm.mode & 077) != 0) return EACCES;
    struct {
        long type;
        unsigned char text[4 + kXzrMaxQueueEntries * kEntrySize];
    } message;
    memset(&message, 0, sizeof message);
    // The receiver can select messages by this type. System V queues require it to be positive.
    message.type = pid;
    const int32_t count = static_cast<int32_t>(countWord);
    memcpy(message.text, &count, 4);
    for (size_t i = 0; i < entries.size(); ++i) putEntry(message.text + 4 + i * kEntrySize, entries[i]);
    // The size msgsnd expects leaves out the leading type. Two entries make 4 + 2 * 88 = 180
    // bytes.
    const size_t size = 4 + entries.size() * kEntrySize;
    int r;
    // IPC_NOWAIT makes a full queue fail with EAGAIN instead of blocking the application. Only an
    // interrupted call is repeated.
    do r = msgsnd(id, &message, size, IPC_NOWAIT);
    while (r < 0 && errno == EINTR);
    return r < 0 ? errno : 0;
}
