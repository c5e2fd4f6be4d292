// Node kinds: names, pictures and the dialogs' button rows.
#include "NodeKinds.h"

#include <X11/xpm.h>
#include <Xm/Form.h>
#include <Xm/PushB.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "NodePictures.h"
#include "aotlog.h"
#include "esemsg.h"
#include "rsTrace.h"

namespace {

// One row of message numbers, each paired with its English text: one pair for the description, one
// for the menu label.
struct KindText {
    int description;
    const char* descriptionText;
    int menu;
    const char* menuText;
};

// The row's position is the kind's code: 0 is Root, 1 Event attributes, 21 the pager. Inserting or
// reordering rows changes what every later code means, and kLastKind must not pass the last row.
const KindText kKinds[] = {
    {0, "Root", 0, nullptr},
    {177, "Event attributes", 67, "Event Attributes"},
    {175, "Pass event based on matching attributes", 25, "Pass on Match"},
    {185, "Compare MIB variable", 200, "Compare MIB"},
    {178, "Forward to event display", 57, "Forward"},
    {181, "Query database field", 134, "Query Database Field"},
    {182, "Query global variable", 114, "Query Global Variable"},
    {4, "Action", 4, "Action"},
    {73, "Trap Settings", 73, "Trap Settings"},
    {176, "Pass event if no matching event occurs", 202, "Reset on Match"},
    {186, "Set MIB variable", 62, "Set MIB Variable"},
    {173, "Do not forward to event display", 198, "Block event forwarding"},
    {183, "Set database field", 131, "Set Database Field"},
    {184, "Set global variable", 91, "Set Global Variable"},
    {188, "Inline Action", 188, "Inline Action"},
    {8, "Thresholds", 8, "Thresholds"},
    {53, "Set State", 53, "Set State"},
    {174, "Check route between nodes", 199, "Check route"},
    {187, "Remove outstanding events from display", 52, "Resolve"},
    {189, "Kohort Test", 201, "Query Kohort"},
    {179, "Change status and severity of event", 58, "Override"},
    {180, "Dial a Pager", 98, "Pager"},
};

}  // namespace

const char* NodeKindDescription(int kind) {
    // Answered before the range test and without a lookup, since row 0 carries no message number
    // of its own.
    if (kind == 0) return "Root";
    // The range test comes before the indexing, so a kind outside the table yields a text and
    // never a read past it.
    if (kind < kFirstKind || kind > kLastKind) return _eseMsg(1, 190, "Unknown");
    return _eseMsg(1, kKinds[kind].description, kKinds[kind].descriptionText);
}

// An out-of-range kind gives null, not "Unknown", so a caller has to test the result before using
// it as text.
const char* NodeKindMenuLabel(int kind) {
    if (kind < kFirstKind || kind > kLastKind) return nullptr;
    return _eseMsg(1, kKinds[kind].menu, kKinds[kind].menuText);
}

// Accepts a dropped value only if it is exactly four bytes long and holds a kind in range; on
// false, *kind keeps its old value.
bool dropKind(const void* value, unsigned long length, int* kind) {
    int32_t k = 0;
    if (value == nullptr || length != sizeof k) return false;
    // Copied bytewise because the incoming pointer need not be aligned for an int32_t; the bytes
    // are taken in this machine's order.
    std::memcpy(&k, value, sizeof k);
    if (k < kFirstKind || k > kLastKind) return false;
    *kind = k;
    return true;
}

// The caller owns the pixmap and frees it; 0 means the picture could not be made.
Pixmap NodeKindPixmap(Widget w, int kind) {
    Pixel background = 0;
    int depth = 0;
    Colormap colormap = 0;
    XtVaGetValues(w, XmNbackground, &background, XmNdepth, &depth, XmNcolormap, &colormap, nullptr);
    Display* dpy = XtDisplay(w);

    // With a null value, Xpm takes the pixel given here, so picture parts marked "background"
    // blend into the widget.
    XpmColorSymbol symbol = {const_cast<char*>("background"), nullptr, background};
    XpmAttributes attrs{};
    attrs.visual = DefaultVisual(dpy, DefaultScreen(dpy));
    attrs.colormap = colormap;
    attrs.depth = static_cast<unsigned>(depth);
    attrs.colorsymbols = &symbol;
    attrs.numsymbols = 1;
    attrs.exactColors = False;
    attrs.closeness = 64000;
    // Xpm reads just the fields named in this mask; a field set above without its bit would be
    // ignored.
    attrs.valuemask = XpmVisual | XpmColormap | XpmDepth | XpmColorSymbols | XpmExactColors | XpmCloseness;

    Pixmap pixmap = 0;
    int rc = XpmCreatePixmapFromData(dpy, RootWindowOfScreen(XtScreen(w)), const_cast<char**>(nodePictureData(kind)),
                                     &pixmap, nullptr, &attrs);
    XpmFreeAttributes(&attrs);
    if (rc != XpmSuccess) {
        // A colour problem can be reported although a pixmap was created, so it is released here
        // too.
        if (pixmap) XFreePixmap(dpy, pixmap);
        return 0;
    }
    return pixmap;
}

// Draws the kind's picture with the label over its lower edge. The widget's own label string is
// changed on the way, and the caller frees the returned pixmap.
Pixmap BuildPixmap(Widget w, int kind, const char* label) {
    Display* dpy = XtDisplay(w);
    XmString first = XmStringCreateLocalized(const_cast<char*>(label ? label : ""));
    XtVaSetValues(w, XmNlabelString, first, nullptr);
    XmStringFree(first);
    XmString text = nullptr;
    // Motif hands back a copy of the label string, which is why it is freed at the end.
    XtVaGetValues(w, XmNlabelString, &text, nullptr);

    Pixel fg = 0, bg = 0;
    int depth = 0;
    unsigned char alignment = XmALIGNMENT_CENTER;
    XtVaGetValues(w, XmNforeground, &fg, XmNbackground, &bg, XmNdepth, &depth, XmNalignment, &alignment, nullptr);

    // The label's font: "fixed" where the server has it, else the widget's
    // own render table, which Motif always provides.
    XFontStruct* font = XLoadQueryFont(dpy, "fixed");
    XmRenderTable table = nullptr;
    // Set only when the table is built here; the widget's own table must not be freed.
    bool ownTable = false;
    if (font != nullptr) {
        XmFontListEntry entry = XmFontListEntryCreate(const_cast<char*>("e1"), XmFONT_IS_FONT, font);
        table = XmFontListAppendEntry(nullptr, entry);
        XmFontListEntryFree(&entry);
        ownTable = true;
    } else {
        XtVaGetValues(w, XmNrenderTable, &table, nullptr);
    }
    RS_TRACE << "BuildPixmap = " << (label ? label : "") << std::endl;

    XGCValues values{};
    values.foreground = 0;
    values.background = bg;
    unsigned long mask = GCForeground | GCBackground;
    if (font) {
        values.font = font->fid;
        mask |= GCFont;
    }
    GC textGc = XCreateGC(dpy, RootWindowOfScreen(XtScreen(w)), mask, &values);
    XGCValues fill = values;
    fill.foreground = bg;
    GC fillGc = XCreateGC(dpy, RootWindowOfScreen(XtScreen(w)), mask, &fill);

    Pixmap picture = NodeKindPixmap(w, kind);
    // Size used when there is no picture; otherwise XGetGeometry overwrites it.
    unsigned pw = 100, ph = 100;
    if (picture) {
        Window root;
        int x, y;
        unsigned bw, d;
        XGetGeometry(dpy, picture, &root, &x, &y, &pw, &ph, &bw, &d);
    }
    Dimension tw = 0, th = 0;
    if (table && text) XmStringExtent(table, text, &tw, &th);

    Pixmap out = XCreatePixmap(dpy, RootWindowOfScreen(XtScreen(w)), pw, ph, static_cast<unsigned>(depth));
    // A new pixmap has undefined contents, so it is cleared first. The rectangle may exceed the
    // pixmap; the server clips it.
    XFillRectangle(dpy, out, fillGc, 0, 0, std::max<unsigned>(tw, pw), 2u * th + ph + 2);
    if (picture) XCopyArea(dpy, picture, out, textGc, 0, 0, pw, ph, 0, 0);
    if (table && text) {
        // The text ends two pixels above the bottom: a picture 48 high with text 13 high gives 33.
        int top = int(ph) - int(th) - 2;
        XmStringDraw(dpy, out, table, text, textGc, 4, static_cast<Position>(top),
                     static_cast<Dimension>(std::max<unsigned>(tw, pw)), alignment, XmSTRING_DIRECTION_L_TO_R, nullptr);
    }
    if (picture) XFreePixmap(dpy, picture);
    XFreeGC(dpy, textGc);
    XFreeGC(dpy, fillGc);
    if (ownTable) XmFontListFree(table);
    if (font) XFreeFont(dpy, font);
    if (text) XmStringFree(text);
    return out;
}

// Lays out n buttons in equal shares along the parent's bottom edge; n must be at least 1. Labels
// are copied, but each data pointer goes to Xt as it is and must stay valid while its button can
// be pressed.
Widget CreateActionArea(ActionAreaRec* items, int n, Widget parent) {
    Widget form = XtVaCreateManagedWidget("button_form", xmFormWidgetClass, parent, XmNleftAttachment,
                                          XmATTACH_FORM, XmNleftOffset, 5, XmNrightAttachment, XmATTACH_FORM,
                                          XmNrightOffset, 5, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 15,
                                          XmNfractionBase, 30 * n - 1, nullptr);
    for (int i = 0; i < n; ++i) {
        XmString label = XmStringCreateLocalized(const_cast<char*>(items[i].label));
        Widget b = XtVaCreateManagedWidget("ActionAreaRecPB", xmPushButtonWidgetClass, form, XmNlabelString, label,
                                           XmNmarginHeight, 5, XmNmarginWidth, 18, nullptr);
        XmStringFree(label);
        // Each button spans 29 units with a gap of one. For three buttons the base is 89: the
        // first ends at 29, the second runs from 30 to 59, and the third starts at 60 and ends at
        // the form's edge. A single button fills the whole form.
        if (i == 0)
            XtVaSetValues(b, XmNleftAttachment, XmATTACH_FORM, nullptr);
        else
            XtVaSetValues(b, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 30 * i, nullptr);
        if (i == n - 1)
            XtVaSetValues(b, XmNrightAttachment, XmATTACH_FORM, nullptr);
        else
            XtVaSetValues(b, XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, 30 * i + 29, nullptr);
        if (items[i].callback) XtAddCallback(b, XmNactivateCallback, items[i].callback, items[i].data);
    }
    return form;
}
