// What the available-maps dialog's layout and its commands share.
#pragma once

#include <Xm/Xm.h>

#include <string>

class MapInfoList;

namespace availmaps {

XmString gapSample();
XmString nameColumnSample();
XmString spaceXmString();
XmString text(const char* t);
XmString blanks(int count);
// Appends part (taken over, null ignored) to *to.
void append(XmString* to, XmString part);
XmFontList fontOf(Widget w);
// A map of the local map database (read again for the answer).
bool isLocalMap(const char* name);
void deleteEntries(MapInfoList* list);

// The last commands' choices.
struct Choices {
    std::string selectedOpenMap;   // the map of the last Open Map
    std::string previousOpenMap;   // the map open at the last Open Map
    std::string deleteMapName;     // the map of the last Delete
    bool deletingOpenMap = false;  // that map was the open one
};
Choices& choices();

}  // namespace availmaps
