/*
 * Turns the raw data an application supplies, in message queue texts and window properties, into
 * resource entries and icon descriptions. receiveMessage takes one message and passes its text to
 * readQueueText, which copies the records into QueueEntry values. shellResourceUse looks a name up
 * in a shell class and has useOfResource classify it, and entryFits tests an entry against that
 * answer. readProperty fetches a property into a RawProperty, which textBytes and decodeIcon
 * interpret without calling the X server themselves. No state is kept between calls.
 */
#include "ApplResources.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>

#include "classes/ApplShell.h"
#include "classes/Communicator.h"
#include "model/Helpers.h"

namespace applres {

namespace {

// A queue text is an int count followed directly by ApplResource records.
constexpr size_t kCountSize = sizeof(int);
constexpr size_t kEntrySize = sizeof(ApplResource);
// Four string atoms and one type atom. readProperty also uses it as the read length, which Xlib
// counts in 32-bit units, so five atoms fit exactly.
constexpr int kIconItems = 5;

// A field that may lack its NUL ends where the field ends.
std::string fieldText(const char* field, size_t size) {
    // A field holding "ab", a NUL and leftover bytes gives "ab"; a field filled to the end gives
    // all its bytes.
    const void* nul = memchr(field, '\0', size);
    size_t length = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - field) : size;
    return std::string(field, length);
}

bool oneOf(const char* type, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (strcmp(type, n) == 0) return true;
    return false;
}

}  // namespace

std::vector<QueueEntry> readQueueText(const void* text, size_t size) {
    std::vector<QueueEntry> entries;
    if (text == nullptr || size < kCountSize) return entries;
    const auto* bytes = static_cast<const unsigned char*>(text);
    int count = 0;
    memcpy(&count, bytes, kCountSize);
    // Has to come before the cast to size_t below, where a negative count would become a huge one.
    if (count <= 0) return entries;
    // The sender's count is only an upper limit. A count of 10 in a text with room for three and a
    // half records yields three, as the division drops the incomplete one.
    const size_t held = std::min(static_cast<size_t>(kApplResourceMax), (size - kCountSize) / kEntrySize);
    const size_t taken = std::min(static_cast<size_t>(count), held);
    for (size_t i = 0; i < taken; ++i) {
        ApplResource raw;
        // Copied rather than read through a cast pointer, since the text need not be aligned for
        // the struct.
        memcpy(&raw, bytes + kCountSize + i * kEntrySize, kEntrySize);
        // A record of another kind is skipped but still uses up its place in the count, so the
        // result can be shorter than taken.
        if (raw.kind != applResourceInteger && raw.kind != applResourceString) continue;
        QueueEntry entry;
        entry.kind = raw.kind;
        entry.name = fieldText(raw.name, sizeof raw.name);
        if (raw.kind == applResourceInteger)
            memcpy(&entry.number, raw.value, sizeof entry.number);
        else
            entry.text = fieldText(raw.value, sizeof raw.value);
        entries.push_back(std::move(entry));
    }
    return entries;
}

ResourceUse useOfResource(const char* name, const char* type, bool motifEnumeration) {
    if (name == nullptr || type == nullptr) return ResourceUse::none;
    // Xt's own bookkeeping: a count that does not match its vector lets Xt
    // read past it, and a depth the screen lacks fails the realize.
    if (oneOf(name, {"argc", "numChildren", "depth"})) return ResourceUse::none;
    // Tested before the enumeration flag, so a String resource is a string whatever the flag says.
    if (strcmp(type, "String") == 0) return ResourceUse::string;
    if (motifEnumeration) return ResourceUse::number;
    if (oneOf(type, {"Int", "HorizontalInt", "VerticalInt", "Short", "Cardinal", "Dimension", "HorizontalDimension",
                     "VerticalDimension", "Position", "HorizontalPosition", "VerticalPosition", "Boolean", "Bool",
                     "Gravity", "InitialState", "Pixel"}))
        return ResourceUse::number;
    return ResourceUse::none;
}

bool entryFits(const QueueEntry& entry, ResourceUse use) {
    if (use == ResourceUse::number && entry.kind == applResourceInteger) {
        // The test is made on the value cut to 16 bits, the width of an Xt Dimension: 65536
        // becomes 0 and is refused, 65537 becomes 1 and passes. Xt cannot realize a shell of zero
        // width or height.
        if (entry.name == "width" || entry.name == "height") return static_cast<unsigned short>(entry.number) != 0;
        return true;
    }
    if (use != ResourceUse::string || entry.kind != applResourceString) return false;
    if (entry.name == "geometry") {
        int x = 0, y = 0;
        unsigned int width = 1, height = 1;
        // The returned mask tells which parts the text held. "0x100" is refused for its zero
        // width, while "+5+5" names no size and passes.
        const int given = XParseGeometry(entry.text.c_str(), &x, &y, &width, &height);
        if (((given & WidthValue) != 0 && width == 0) || ((given & HeightValue) != 0 && height == 0)) return false;
    }
    return true;
}

bool textBytes(const RawProperty& property, std::string* bytes) {
    if (!property.present || property.format != 8) return false;
    // The item count and the stored bytes are separate values, so the smaller one limits the copy.
    const size_t length = std::min(static_cast<size_t>(property.items), property.bytes.size());
    bytes->assign(reinterpret_cast<const char*>(property.bytes.data()), length);
    return true;
}

void decodeIcon(const RawProperty& iconProperty, const PropertyReader& readText, ApplIcon* icon) {
    // Earlier pointers are overwritten, not freed, so icon must not own strings on entry. After
    // any early return it holds null strings and the type applIconColour.
    icon->picture = icon->colour = icon->label = icon->labelColour = nullptr;
    icon->type = applIconColour;
    if (!iconProperty.present || iconProperty.type != XA_ATOM || iconProperty.format != 32) return;
    // Xlib delivers format 32 items as longs, which take 8 bytes each on 64-bit systems, so the
    // bytes are divided by sizeof(long) and not by 4.
    const size_t atoms = std::min({static_cast<size_t>(iconProperty.items), static_cast<size_t>(kIconItems),
                                   iconProperty.bytes.size() / sizeof(long)});
    char** strings[4] = {&icon->picture, &icon->colour, &icon->label, &icon->labelColour};
    for (size_t i = 0; i < atoms; ++i) {
        long atom = 0;
        memcpy(&atom, iconProperty.bytes.data() + i * sizeof(long), sizeof atom);
        // The position decides the meaning, so a zero atom or unreadable text leaves just its own
        // field at the default and does not shift those after it.
        if (atom == 0 || !readText) continue;
        std::string bytes;
        if (!textBytes(readText(static_cast<Atom>(atom)), &bytes)) continue;
        if (i < 4) {
            *strings[i] = copyString(fieldText(bytes.data(), bytes.size()).c_str());
        } else if (bytes.size() >= 4) {
            // The low byte of a number stored most significant byte first.
            icon->type = static_cast<unsigned char>(bytes[3]);
        }
    }
}

RawProperty readProperty(Display* display, Window window, Atom property, bool atomsOnly) {
    RawProperty out;
    if (display == nullptr || window == 0 || property == 0) return out;
    // XGetTextProperty fetches the whole value, whatever its length, while the read for atoms
    // further down stops after kIconItems units.
    if (!atomsOnly) {
        XTextProperty text{};
        if (XGetTextProperty(display, window, &text, property) == 0) return out;
        out.present = true;
        out.type = text.encoding;
        out.format = text.format;
        out.items = text.nitems;
        // The size of an item in client memory, not on the wire: Xlib hands out format 16 as
        // shorts and format 32 as longs.
        const size_t unit = text.format == 8 ? 1 : text.format == 16 ? sizeof(short) : sizeof(long);
        if (text.value != nullptr) out.bytes.assign(text.value, text.value + text.nitems * unit);
        if (text.value != nullptr) XFree(text.value);
        return out;
    }
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, kIconItems, False, AnyPropertyType, &type, &format, &items,
                           &after, &data) != Success) {
        return out;
    }
    // For a missing property XGetWindowProperty still returns Success, with type None, so presence
    // is read from the type.
    out.present = type != 0;
    out.type = type;
    out.format = format;
    out.items = items;
    const size_t unit = format == 8 ? 1 : format == 16 ? sizeof(short) : format == 32 ? sizeof(long) : 0;
    if (data != nullptr) {
        // With format 0 the unit is 0 and nothing is copied, but data must still be freed, as Xlib
        // can allocate a buffer even for an empty value.
        out.bytes.assign(data, data + items * unit);
        XFree(data);
    }
    return out;
}

}  // namespace applres

#include <sys/ipc.h>
#include <sys/msg.h>

#include <Xm/RepType.h>
#include <Xm/Xm.h>

#include <cerrno>

namespace applres {

// Returns true when a message was taken, even if none of its records was usable, and false with
// entries empty when there was none or the call failed.
bool receiveMessage(int queueId, int pid, std::vector<QueueEntry>* entries) {
    entries->clear();
    // The pid serves as the message type. msgrcv takes type 0 as any message and a negative type
    // as a range, so either would remove messages meant for other processes.
    if (queueId < 0 || pid <= 0) return false;
    ApplResourceMessage message{};
    ssize_t got = -1;
    do {
        // IPC_NOWAIT makes an empty queue an immediate failure instead of blocking the caller.
        // Only an interruption by a signal is retried.
        got = msgrcv(queueId, &message, kApplResourceTextSize, pid, IPC_NOWAIT);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return false;
    *entries = readQueueText(&message.count, static_cast<size_t>(got));
    return true;
}

namespace {

// The result says whether the name is in the list, not whether it can be used: a listed name of an
// unsupported type returns true with use none, which ends the search. A type registered with
// Motif's representation type manager counts as an enumeration.
bool findIn(const XtResource* list, Cardinal count, const char* name, ResourceUse* use) {
    for (Cardinal i = 0; i < count; ++i) {
        if (list[i].resource_name == nullptr || strcmp(list[i].resource_name, name) != 0) continue;
        const char* type = list[i].resource_type;
        *use = useOfResource(name, type, type != nullptr && XmRepTypeGetId(const_cast<char*>(type)) !=
                                                                 XmREP_TYPE_INVALID);
        return true;
    }
    return false;
}

}  // namespace

ResourceUse shellResourceUse(WidgetClass shellClass, const char* name) {
    ResourceUse use = ResourceUse::none;
    if (shellClass == nullptr || name == nullptr || *name == '\0') return use;
    // The merged list of the class and its superclasses exists once the
    // class is initialised.
    XtInitializeWidgetClass(shellClass);
    XtResourceList list = nullptr;
    Cardinal count = 0;
    XtGetResourceList(shellClass, &list, &count);
    bool found = findIn(list, count, name, &use);
    // XtGetResourceList allocates the array for the caller; findIn has finished reading it by now.
    XtFree(reinterpret_cast<char*>(list));
    if (found) return use;
    // Motif keeps the vendor shell's own resources in its extension.
    XmSecondaryResourceData* secondary = nullptr;
    Cardinal blocks = XmGetSecondaryResourceData(shellClass, &secondary);
    for (Cardinal b = 0; b < blocks; ++b) {
        // After a hit the loop goes on, because the remaining blocks still have to be freed. Each
        // block is searched before its resource list is released.
        if (!found) found = findIn(secondary[b]->resources, secondary[b]->num_resources, name, &use);
        XtFree(reinterpret_cast<char*>(secondary[b]->resources));
        XtFree(reinterpret_cast<char*>(secondary[b]));
    }
    XtFree(reinterpret_cast<char*>(secondary));
    return found ? use : ResourceUse::none;
}

}  // namespace applres
