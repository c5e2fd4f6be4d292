// The column texts of the available-maps list (blanks measured in the list's
// proportional font, comments cut for one line), the compound-string pieces
// they are made of, and the operator's default map name.
#include "dialogs/AvailMaps.h"

#include <stdlib.h>
#include <string.h>

#include <string>

#include "AvailMapsState.h"
#include "layout/MapDb.h"
#include "model/DefaultMap.h"
#include "model/MapRegistry.h"
#include "qzlookup.h"

namespace availmaps {

// Made once, kept for the life of the program.
XmString gapSample() {
    static XmString s = XmStringCreateLocalized(const_cast<char*>("MWMW"));
    return s;
}

XmString nameColumnSample() {
    static XmString s = XmStringCreateLocalized(const_cast<char*>("MWMWMWMWMWMWM"));
    return s;
}

XmString spaceXmString() {
    static XmString s = XmStringCreateLocalized(const_cast<char*>(" "));
    return s;
}

XmString text(const char* t) { return XmStringCreateLocalized(const_cast<char*>(t != nullptr ? t : "")); }

XmString blanks(int count) { return text(std::string(count > 0 ? static_cast<size_t>(count) : 0, ' ').c_str()); }

void append(XmString* to, XmString part) {
    if (part == nullptr) return;
    if (*to == nullptr) {
        *to = part;
        return;
    }
    XmString joined = XmStringConcat(*to, part);
    XmStringFree(*to);
    XmStringFree(part);
    *to = joined;
}

XmFontList fontOf(Widget w) {
    XmFontList font = nullptr;
    if (w != nullptr) XtVaGetValues(w, XmNfontList, &font, nullptr);
    return font;
}

}  // namespace availmaps

using availmaps::blanks;
using availmaps::spaceXmString;

XmString padToWidth(XmString text, XmFontList font, Dimension width) {
    if (text == nullptr || font == nullptr) return nullptr;
    Dimension have = XmStringWidth(font, text);
    if (have >= width) return nullptr;
    Dimension space = XmStringWidth(font, spaceXmString());
    // A font without a measurable blank pads nothing rather than divide by 0.
    if (space == 0) return nullptr;
    return blanks((width - have) / space);
}

int spacesForWidth(XmFontList a, XmFontList b, XmString sample) {
    if (a == nullptr || b == nullptr || sample == nullptr) return 0;
    Dimension space = XmStringWidth(b, spaceXmString());
    if (space == 0) return 0;
    return XmStringWidth(a, sample) / space;
}

XmString truncateForList(const char* text) {
    std::string shown = text != nullptr ? text : "";
    if (shown.size() >= 31) shown = shown.substr(0, 30) + " ...";
    size_t newline = shown.find('\n');
    if (newline != std::string::npos) shown = shown.substr(0, newline) + " ...";
    return XmStringCreateLocalized(const_cast<char*>(shown.c_str()));
}

char* userDefaultMapName() {
    if (char* stored = getDefaultMap()) return stored;
    if (ZRisClient() && _QZDefMode() == 1) return defaultMapNameForHost();
    return strdup(defaultMapName());
}
