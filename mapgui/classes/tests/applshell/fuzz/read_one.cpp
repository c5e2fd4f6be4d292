/*
 * Turns one block of arbitrary bytes into input for the queue reader or the icon decoder, runs it,
 * and uses the results so that a bad read or release shows up. The queue path traps on a decoded
 * text wider than its field. The icon path lays out the properties in memory and serves them to
 * the decoder through a lookup callback. Both return a number computed from what was decoded.
 */
#include "read_one.h"

#include <X11/Xatom.h>

#include <cstring>
#include <string>
#include <vector>

#include "ApplResources.h"
#include "classes/ApplShell.h"
#include "model/Helpers.h"

int applQueueReadOne(const uint8_t* data, size_t size) {
    std::vector<applres::QueueEntry> entries = applres::readQueueText(data, size);
    int kept = 0;
    for (const applres::QueueEntry& e : entries) {
        // The value's text stands in for a resource type the class might have.
        applres::ResourceUse use = applres::useOfResource(e.name.c_str(), e.text.c_str(), (e.number & 1) != 0);
        if (applres::entryFits(e, use)) ++kept;
        // An entry takes 88 bytes: 4 for the kind, 32 for the name and 52 for the value. A longer
        // text would have been read past its field.
        if (e.name.size() > 32 || e.text.size() > 52) __builtin_trap();
    }
    return kept;
}

namespace {

// Moves the caller's pointer on, so successive calls walk through the input. A length beyond the
// end is cut: 200 with 3 bytes left gives 3.
std::vector<uint8_t> chunk(const uint8_t*& at, const uint8_t* end) {
    if (at >= end) return {};
    size_t length = *at++;
    if (length > static_cast<size_t>(end - at)) length = static_cast<size_t>(end - at);
    std::vector<uint8_t> out(at, at + length);
    at += length;
    return out;
}

}  // namespace

int applIconReadOne(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static const int formats[4] = {32, 8, 16, 0};
    applres::RawProperty icon;
    icon.present = true;
    icon.type = (data[0] & 1) != 0 ? XA_ATOM : XA_STRING;
    icon.format = formats[(data[0] >> 1) & 3];
    // Taken as stated, so the count may disagree with the bytes that follow.
    icon.items = data[1];
    const uint8_t* at = data + 2;
    const uint8_t* end = data + size;
    std::vector<uint8_t> raw = chunk(at, end);
    // Left-over bytes are dropped: 10 raw bytes give two items.
    if (icon.format == 32) {
        // As Xlib hands format 32 over: one long per item.
        for (size_t i = 0; i + 4 <= raw.size(); i += 4) {
            uint32_t item = 0;
            memcpy(&item, raw.data() + i, 4);
            long value = static_cast<long>(item);
            const auto* p = reinterpret_cast<const uint8_t*>(&value);
            icon.bytes.insert(icon.bytes.end(), p, p + sizeof value);
        }
    } else {
        icon.bytes = raw;
    }
    applres::RawProperty texts[5];
    for (auto& t : texts) {
        std::vector<uint8_t> c = chunk(at, end);
        if (c.empty() || c[0] == 0) continue;
        t.present = true;
        t.type = XA_STRING;
        t.format = c[0] == 8 ? 8 : 32;
        t.bytes.assign(c.begin() + 1, c.end());
        t.items = t.bytes.size();
    }
    ApplIcon result;
    applres::decodeIcon(icon, [&](Atom a) { return a >= 1 && a <= 5 ? texts[a - 1] : applres::RawProperty{}; },
                        &result);
    int given = 0;
    // strlen reads up to the NUL, so a text without one is noticed.
    for (char* s : {result.picture, result.colour, result.label, result.labelColour}) {
        if (s != nullptr) ++given, (void)strlen(s);
        deleteString(s);
    }
    return given + result.type;
}
