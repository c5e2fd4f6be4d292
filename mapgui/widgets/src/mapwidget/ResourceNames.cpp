// The map widget's resource names and classes, kept where libX11 may read
// them whole.
//
// Xt turns a class's resource names and classes into permanent quarks: the
// quark table then points at our strings instead of copying them. libX11's
// lookup of another name (XtAddCallback, XtSetValues, XtGetValues by name)
// compares that name's whole length against a stored string whose hash
// matches, so a longer name read past the end of a shorter literal of ours
// ("multipleSelectionCallback" against "singleSelectionCallback"). Xt's and
// Motif's own names sit in one long table each, where such a read stays
// inside; the map widget's names get the same: one block, with room after
// the last name for the longest name anyone would look up.
#include <X11/IntrinsicP.h>

#include <cstring>
#include <initializer_list>

#include "mapwidget/MapWidgetP.h"

namespace {

// Past the last name: more than any resource name or class is long.
const size_t kRoomAfter = 256;

}  // namespace

void mwKeepResourceNames(XtResourceList resources, Cardinal count) {
    size_t size = kRoomAfter;
    for (Cardinal i = 0; i < count; ++i)
        size += std::strlen(resources[i].resource_name) + 1 + std::strlen(resources[i].resource_class) + 1;
    // Permanent like the quarks that point into it; never freed.
    static char* block = nullptr;
    if (block != nullptr) return;
    block = new char[size]();
    char* at = block;
    for (Cardinal i = 0; i < count; ++i) {
        for (String* s : {&resources[i].resource_name, &resources[i].resource_class}) {
            size_t n = std::strlen(*s) + 1;
            std::memcpy(at, *s, n);
            *s = at;
            at += n;
        }
    }
}
