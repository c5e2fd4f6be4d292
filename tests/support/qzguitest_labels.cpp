// Reading a shell's labels out of its widgets, shared by the harness and the
// label probe that runs inside another program.
#include "qzguitest_labels.h"

#include <Xm/CascadeB.h>
#include <Xm/CascadeBG.h>
#include <Xm/LabelGP.h>
#include <Xm/LabelP.h>
#include <Xm/Xm.h>
#include <X11/IntrinsicP.h>
#include <X11/ShellP.h>

#include <algorithm>
#include <cstring>
#include <sstream>

namespace qzgui {

// Boxes that do not meet give a size clamped to 0, never a negative one: 10x10+0+0 and 10x10+20+0
// give x0 20 and x1 10, hence width 0. Callers must test the size, as the position is still filled
// in.
Box intersect(const Box& a, const Box& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

namespace {

std::string textOf(XmString s) {
    if (s == nullptr) return "";
    char* t = static_cast<char*>(
        XmStringUnparse(s, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
    std::string out = t ? t : "";
    // The unparsed text is the caller's to free, and XtFree accepts null.
    XtFree(t);
    return out;
}

bool blank(const std::string& s) {
    // True for an empty string as well, which is how labels without a string or showing a pixmap
    // are passed over.
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n'; });
}

std::string titleOf(Widget shell) {
    if (XtIsWMShell(shell)) {
        const char* t = reinterpret_cast<WMShellWidget>(shell)->wm.title;
        if (t) return t;
    }
    return XtName(shell);
}

// A scrolled window's clip window (Motif's own class) shows a part of its
// work area that the operator moves.
bool isScrolledView(Widget w) {
    const char* name = XtClass(w)->core_class.class_name;
    return name && strcmp(name, "XmClipWindow") == 0;
}

struct Walk {
    std::string shell;
    std::vector<LabelBox>* out;
};

// w's box in the shell's coordinates: x, y of w's outer edge there.
void visit(const Walk& walk, Widget w, int x, int y, const Box& clip, const std::string& path) {
    // Skipping a widget skips its whole subtree. Gadgets pass the first test, and reading them
    // through core works because a RectObj keeps its geometry and being_destroyed at the same
    // offsets.
    if (!XtIsRectObj(w) || !XtIsManaged(w) || w->core.being_destroyed) return;
    const int bw = w->core.border_width;
    // Children and text are placed from inside the border: an outer edge at x 10 with a border of
    // 2 gives an origin at 12.
    const Box inside{x + bw, y + bw, w->core.width, w->core.height};
    // Each level narrows the clip further, so a label's visible box is what all its ancestors
    // leave of it.
    const Box seen = intersect(clip, inside);
    const std::string here = path.empty() ? XtName(w) : path + "." + XtName(w);
    if (XmIsLabel(w) || XmIsLabelGadget(w)) {
        unsigned char type = XmSTRING;
        XmString s = nullptr;
        XmRenderTable table = nullptr;
        XtVaGetValues(w, XmNlabelType, &type, XmNlabelString, &s, XmNrenderTable, &table, nullptr);
        const std::string text = type == XmSTRING ? textOf(s) : "";
        if (!blank(text) && table != nullptr) {
            // The string's own extent in its font; where it starts is where
            // the label lays it out.
            Dimension tw = 0, th = 0;
            XmStringExtent(table, s, &tw, &th);
            // Only the position is taken from here; the size is the measured extent, so text
            // larger than its widget is seen to stick out.
            const XRectangle& r = XmIsLabel(w) ? reinterpret_cast<XmLabelWidget>(w)->label.TextRect
                                               : LabG_TextRect(w);
            Box drawn{inside.x + r.x, inside.y + r.y, tw, th};
            walk.out->push_back({walk.shell, here, text, drawn, seen});
        }
        // XtVaGetValues returns a copy of a label's compound string, so it is freed here whether
        // or not the label was recorded.
        if (s) XmStringFree(s);
    }
    if (!XtIsComposite(w)) return;
    // Spans -1048576 to 1048576 both ways, far beyond the 16-bit positions of widgets. Below a
    // scrolled view clipping starts afresh with the work area's own box, so labels merely scrolled
    // out of sight do not count as cut.
    const Box everywhere{-(1 << 20), -(1 << 20), 1 << 21, 1 << 21};
    const Box childClip = isScrolledView(w) ? everywhere : seen;
    CompositeWidget c = reinterpret_cast<CompositeWidget>(w);
    for (Cardinal i = 0; i < c->composite.num_children; ++i) {
        Widget child = c->composite.children[i];
        // Objects that are no RectObj have no x and y, so this must be checked before they are
        // read for the call.
        if (!XtIsRectObj(child)) continue;
        // A gadget's place is in its parent's window, as a widget's is.
        visit(walk, child, inside.x + child->core.x, inside.y + child->core.y, childClip, here);
    }
}

// Tab and newline separate fields and lines in the encoded form, so they may not occur raw in a
// field. The backslash is doubled so that a literal backslash followed by t does not come back as
// a tab.
std::string escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

std::string unescaped(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A lone backslash at the end is kept as it is. Any escaped character other than t or n
        // stands for itself, which also turns a doubled backslash back into one.
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char n = s[++i];
        out += n == 't' ? '\t' : n == 'n' ? '\n' : n;
    }
    return out;
}

std::string boxText(const Box& b) {
    return std::to_string(b.x) + " " + std::to_string(b.y) + " " + std::to_string(b.width) + " " +
           std::to_string(b.height);
}

bool readBox(const std::string& s, Box* b) {
    std::istringstream in(s);
    return static_cast<bool>(in >> b->x >> b->y >> b->width >> b->height);
}

}  // namespace

std::vector<LabelBox> labelsUnder(Widget shell) {
    std::vector<LabelBox> out;
    if (shell == nullptr || !XtIsShell(shell)) return out;
    Walk walk{titleOf(shell), &out};
    // The walk starts with the shell's own area as clip and its inner corner as origin. Popup
    // shells are kept in a separate list by Xt, so they are not visited from here.
    const Box whole{0, 0, shell->core.width, shell->core.height};
    CompositeWidget c = reinterpret_cast<CompositeWidget>(shell);
    for (Cardinal i = 0; i < c->composite.num_children; ++i)
        visit(walk, c->composite.children[i], c->composite.children[i]->core.x, c->composite.children[i]->core.y,
              whole, "");
    return out;
}

// One line per label with five tab-separated fields: shell, path, text and the two boxes, each box
// as x y width height, so 80x14+10+5 becomes "10 5 80 14". The order must match the indices in
// decodeLabels.
std::string encodeLabels(const std::vector<LabelBox>& labels) {
    std::string out;
    for (const LabelBox& l : labels)
        out += escaped(l.shell) + "\t" + escaped(l.path) + "\t" + escaped(l.text) + "\t" + boxText(l.drawn) + "\t" +
               boxText(l.visible) + "\n";
    return out;
}

std::vector<LabelBox> decodeLabels(const std::string& lines) {
    std::vector<LabelBox> out;
    std::istringstream in(lines);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        size_t at = 0;
        for (;;) {
            // Splitting comes before unescaping, so each raw tab is a separator. Empty fields are
            // kept, and the last field runs to the end of the line.
            const size_t tab = line.find('\t', at);
            f.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
            if (tab == std::string::npos) break;
            at = tab + 1;
        }
        LabelBox l;
        // A line with another number of fields or an unreadable box is dropped, and the lines
        // after it are still read.
        if (f.size() != 5 || !readBox(f[3], &l.drawn) || !readBox(f[4], &l.visible)) continue;
        l.shell = unescaped(f[0]);
        l.path = unescaped(f[1]);
        l.text = unescaped(f[2]);
        out.push_back(l);
    }
    return out;
}

}  // namespace qzgui
