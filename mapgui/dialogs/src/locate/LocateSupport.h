// What the locate dialogs share beside their base: the catalogue texts, the
// text-field convention of their criterion areas, and the boxes a search
// answers with.
#pragma once

#include <X11/Intrinsic.h>

#include "dialogs/Locate.h"

class Map;

namespace locatesupport {

// A dialog of the kind over the parent (the dialog shell when none) for the
// map; none in unattended mode, without a map or without a parent.
template <class T>
Locate* make(Widget parent, int kind, Map* map);

// Set 5 of the map program's catalogue.
const char* text(int number, const char* fallback);

// The single-line text fields of the criterion areas: a value change makes
// Apply sensitive exactly while the field holds text (and, with
// clearsMessage, empties the message area); Return searches whether Apply is
// sensitive or not. The field is its own tab group.
void wireTextField(Widget text, Locate* dialog, bool clearsMessage);
// The field's text as a new string the caller frees with XtFree; never null.
char* fieldText(Widget text);
// A search that gave no list, as the name and attribute dialogs tell it: the
// error box of the cause, the empty result, the message. False when the
// dialog went while the box was up.
bool reportNoList(Locate* dialog, int error);
// The criterion areas' form children, each managed: attached to the form's
// top (above null) or below another child, and to its left; a negative
// marginTop leaves the default.
void attachBelow(Widget above, int marginTop);
Widget label(Widget parent, const char* name, const char* s, Widget above, int marginTop);
// A single-line text field of the given width.
Widget field(Widget parent, const char* name, Widget above, int columns);
// A repeated request for a choice already searched: the busy cursor for a
// moment and an empty message area, nothing searched.
void alreadySearched(Locate* dialog);
// A rubber band in a picture criterion picks one icon at most: over any
// icon it is refused with the box. False when the dialog went meanwhile.
bool refuseBand(Locate* dialog, int enclosed, int number, const char* fallback);
// Push a pane constraint pair (skipAdjust, allowResize) for the next creation.
void pushPaneConstraints(bool skipAdjust, bool allowResize);
// The width, in the widget's own font, of the 38-character sample text.
Dimension sampleWidth(Widget w);
// The busy cursor shown for a moment with nothing else done.
void pause();

bool unattendedOrNoParent(Widget* parent, Map* map);

template <class T>
Locate* make(Widget parent, int kind, Map* map) {
    if (unattendedOrNoParent(&parent, map)) return nullptr;
    return new T(parent, kind, map);
}

}  // namespace locatesupport
