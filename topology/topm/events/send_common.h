// What the event senders share: the send time, catalogue texts, bounded
// formatting into their fixed buffers, and the walk over a kind's table of
// change bits.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "topm_event.h"

namespace topmev {

// Buffer sizes: a description text holds 415 characters, a data string 319,
// a data prefix 63 (95 for interfaces), an interface label 255.
constexpr size_t kTextSize = 416;
constexpr size_t kDataSize = 320;
constexpr size_t kPrefixSize = 64;
constexpr size_t kIfPrefixSize = 96;
constexpr size_t kLabelSize = 256;

inline unsigned sendTime() { return static_cast<unsigned>(time(nullptr)); }

// A description from "qz_ip.cat", set 1 (number 0: the default at once).
const char* catalogueText(int number, const char* fallback);

// snprintf into a fixed buffer, cutting what does not fit.
void fmt(char* buf, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The dotted form of an address in a buffer of the caller's.
struct Dotted {
    explicit Dotted(ipAddr_t addr);
    char text[16];
};

// One entry of a kind's event table: the change bit, its sender and whether
// the walk ends after it.
template <typename Rec>
struct EventEntry {
    flag_t bit;
    int (*send)(TopoHandle th, Rec rec);
    bool stop;
};

template <typename Rec, size_t N>
int walkEvents(TopoHandle th, Rec rec, flag_t mask, const EventEntry<Rec> (&table)[N]) {
    for (const auto& e : table) {
        if (!(mask & e.bit)) continue;
        if (e.send(th, rec) < 0) return -1;
        if (e.stop) break;
    }
    return 0;
}

// Whether a record's events are due at all on this handle.
inline bool eventsWanted(TopoHandle th, Obj o) {
    if ((o->obj_mflags == 0 && o->obj_mflags2 == 0) || !th || !th->ei) return false;
    return (th->gflags & TOPO_GF_SEND_EVENTS) || (o->obj_mflags & 0x2000);
}

}  // namespace topmev
