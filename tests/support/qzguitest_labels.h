// The text of every label a shell shows, where the toolkit draws it and how
// much of it can be seen: read inside the program (the Xt widgets
// themselves), so the width is the font's own width of the label's string.
// The harness reads its own widgets with labelsUnder; another program is
// read through the label probe preloaded into it (labelProbeEnv), which
// answers a client message on a shell's window with the same lines.
#pragma once

#include <X11/Intrinsic.h>

#include <string>
#include <vector>

namespace qzgui {

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Box& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

// What two boxes share (an empty box where they do not meet).
Box intersect(const Box& a, const Box& b);

// One label on the screen, in its shell's coordinates.
struct LabelBox {
    std::string shell;   // the shell's title
    std::string path;    // widget names from under the shell down to the label, '.' between
    std::string text;
    Box drawn;            // where the toolkit draws the whole string
    Box visible;         // the part of the screen the widget and its ancestors let it use
};

// The managed, string-labelled XmLabel, XmPushButton, XmToggleButton,
// XmCascadeButton widgets and gadgets under the shell whose ancestors are
// all managed, with non-blank text. A scrolled window's view does not cut
// what it holds: the operator scrolls to it.
std::vector<LabelBox> labelsUnder(Widget shell);

// The lines the probe sends and their reading back (fields tab-separated,
// tabs, newlines and backslashes escaped). A line that does not read is
// left out.
std::string encodeLabels(const std::vector<LabelBox>& labels);
std::vector<LabelBox> decodeLabels(const std::string& lines);

// The atom of the request (a client message on the shell's window: data.l[0]
// the window to answer on, data.l[1] the property to put the lines in).
constexpr const char* kLabelProbeAtom = "QZGUI_LABEL_PROBE";

}  // namespace qzgui
