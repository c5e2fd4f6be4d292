// Readers of what an application hands over about its window: the entries of
// a received queue message, the use a shell resource name may be put to, and
// the icon property with the text properties it names. Everything read here
// comes from another process and is taken at its stated sizes only.
#pragma once

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct ApplIcon;

namespace applres {

// One entry of a queue message as the shell takes it.
struct QueueEntry {
    int kind = 0;      // applResourceInteger or applResourceString
    std::string name;  // ends at its NUL or at its field's end
    int number = 0;    // kind 0: the value's first four bytes
    std::string text;  // kind 1: ends at its NUL or at its field's end
};

// The entries of a message text as msgrcv returned it (size bytes after the
// type). The count word is cut to 20 and to the entries the text holds; a
// negative count or a text shorter than the count word gives none; entries
// of other kinds are dropped.
std::vector<QueueEntry> readQueueText(const void* text, size_t size);

// What a queue entry may do with a resource of the shell class.
enum class ResourceUse { none, number, string };
// The use of a resource by its name and type (motifEnumeration: the type is
// one of Motif's registered enumerations). Only plain values are taken:
// numbers for numeric types, text for String; lists, callbacks, widgets,
// pointers, X ids and the fields Xt keeps for itself never.
ResourceUse useOfResource(const char* name, const char* type, bool motifEnumeration);
// A queue entry against the use its name allows: true when it may become an
// argument of the shell. A zero size (also in a geometry text) would end the
// program when the shell is realized.
bool entryFits(const QueueEntry& entry, ResourceUse use);

// A window property as XGetWindowProperty returned it; items of format 32
// lie in memory as longs.
struct RawProperty {
    bool present = false;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    std::vector<unsigned char> bytes;
};
using PropertyReader = std::function<RawProperty(Atom)>;

// The bytes of a text property of format 8; false when it is missing or of
// another format.
bool textBytes(const RawProperty& property, std::string* bytes);
// Fills icon's strings (copies made with copyString) and type from the icon
// property and the text properties its atoms name (read through readText).
// Without a usable icon property nothing is given and the type is 1; an item
// whose atom is missing or whose property is missing or unusable has no
// value (the type then stays 1). The icon's previous strings are not freed.
void decodeIcon(const RawProperty& iconProperty, const PropertyReader& readText, ApplIcon* icon);

// The property as the server holds it now (present false when it is not
// there or cannot be read). atomsOnly: ask for at most five items.
RawProperty readProperty(Display* display, Window window, Atom property, bool atomsOnly);

}  // namespace applres

namespace applres {

// Takes the oldest queued message of type pid without waiting; false when
// there is no queue (queueId negative), no message, or it cannot be received
// (a longer one stays queued).
bool receiveMessage(int queueId, int pid, std::vector<QueueEntry>* entries);

// The shell class's use of a resource name (its resource list with Motif's
// secondary resources); none for a name the class does not have.
ResourceUse shellResourceUse(WidgetClass shellClass, const char* name);

}  // namespace applres
