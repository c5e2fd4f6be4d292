// The box widget: the framework's icon box, with a solid or picture icon,
// label lines, a bevel with press feedback, a hachure mark and a popup menu
// whose items are found again by a path of names.
#include "XzrP.h"

#include <X11/StringDefs.h>
#include <Xm/CascadeB.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "classes/BoxExpose.h"
#include "widgets/WidgetShield.h"

namespace {

// An unchecked cast: the widget must be a box or of a class derived from it.
XzrBoxPart* part(Widget w) { return &reinterpret_cast<XzrBoxRec*>(w)->box; }
XzrPicwidPart* pic(Widget w) { return &reinterpret_cast<XzrPicwidRec*>(w)->picwid; }

// Xt stores a resource value relative to the start of the whole widget record, hence the offset
// through box.
#define BOFF(field) XtOffsetOf(XzrBoxRec, box.field)
#define PIXRES(name, field, def)                                                                                 \
    {const_cast<char*>(name), const_cast<char*>(XtCBackground), const_cast<char*>(XtRPixel), sizeof(Pixel),       \
     BOFF(field), const_cast<char*>(XtRString), const_cast<char*>(def)}
// With XtRImmediate the default is the value itself carried in the pointer, not the address of
// one.
#define INTRES(name, field, def)                                                                                 \
    {const_cast<char*>(name), const_cast<char*>("Thickness"), const_cast<char*>(XtRInt), sizeof(int), BOFF(field), \
     const_cast<char*>(XtRImmediate), reinterpret_cast<XtPointer>(static_cast<long>(def))}
#define BOOLRES(name, field, def)                                                                                \
    {const_cast<char*>(name), const_cast<char*>(XtCBoolean), const_cast<char*>(XtRBoolean), sizeof(Boolean),        \
     BOFF(field), const_cast<char*>(XtRImmediate), reinterpret_cast<XtPointer>(static_cast<long>(def))}
// The null default lets initialize recognise an unset font list and fall back to the font "fixed".
#define FONTRES(name, field)                                                                                     \
    {const_cast<char*>(name), const_cast<char*>(XmCFontList), const_cast<char*>(XmRFontList), sizeof(XmFontList),  \
     BOFF(field), const_cast<char*>(XtRImmediate), nullptr}
// Xt fills these fields before initialize runs. iconWidth, iconHeight and labelAreaHeight are
// percentages, not pixels. The label table and the font lists arrive as the caller's pointers;
// initialize and setValues replace them with the box's own copies, which is why the box may free
// them.
XtResource resources[] = {
    PIXRES("iconColor", iconColor, "white"),
    PIXRES("statusColor", statusColor, "white"),
    INTRES("iconType", iconType, 1),
    INTRES("iconWidth", iconWidth, 100),
    INTRES("iconHeight", iconHeight, 100),
    BOOLRES("hachured", hachured, False),
    FONTRES("boxFontList", boxFontList),
    FONTRES("boxMenuFontList", boxMenuFontList),
    BOOLRES("labelArea", labelArea, False),
    INTRES("labelAreaHeight", labelAreaHeight, 25),
    BOOLRES("labelDirection", labelDirection, True),
    {const_cast<char*>("label"), const_cast<char*>(XmCXmString), const_cast<char*>(XmRXmStringTable),
     sizeof(XmStringTable), BOFF(label), const_cast<char*>(XtRImmediate), nullptr},
    {const_cast<char*>("labelNum"), const_cast<char*>(XtCX), const_cast<char*>(XtRInt), sizeof(int), BOFF(labelNum),
     const_cast<char*>(XtRImmediate), reinterpret_cast<XtPointer>(0L)},
    PIXRES("labelColor", labelColor, "black"),
    INTRES("labelLocation", labelLocation, 4),
    PIXRES("boxColor", boxColor, "black"),
    PIXRES("lighted3DColor", lighted3DColor, "grey90"),
    PIXRES("shaded3DColor", shaded3DColor, "grey40"),
    INTRES("pushButton", pushButton, 0),
    {const_cast<char*>("boxMenu"), const_cast<char*>("Widget"), const_cast<char*>(XtRWidget), sizeof(Widget),
     BOFF(boxMenu), const_cast<char*>(XtRImmediate), nullptr},
    BOOLRES("draw3D", draw3D, True),
    BOOLRES("attachSelf", attachSelf, False),
};
#undef BOFF
#undef PIXRES
#undef INTRES
#undef BOOLRES
#undef FONTRES

bool empty(const char* s) { return !s || !*s; }

char* copyOf(const char* s) {
    size_t n = strlen(s) + 1;
    char* c = static_cast<char*>(malloc(n));
    if (c) memcpy(c, s, n);
    return c;
}

// ---- GCs --------------------------------------------------------------------

Font fixedFont(Widget w) {
    XFontStruct* fs = XLoadQueryFont(XtDisplay(w), "fixed");
    if (!fs) return 0;
    Font fid = fs->fid;
    // Frees only the client's description of the font. The font stays loaded on the server, so the
    // id stays valid for the GC; XFreeFont would unload it.
    XFreeFontInfo(nullptr, fs, 1);
    return fid;
}

// With a window the GC is private and may be changed. Without one it comes from Xt's shared cache
// and must be treated as read-only.
GC makeGC(Widget w, Window on, XtGCMask mask, XGCValues* v) {
    if (on) return XCreateGC(XtDisplay(w), on, mask, v);
    return XtGetGC(w, mask, v);
}

// Fills the five GCs without looking at what they held, so a caller that already has GCs runs
// freeGCs first. One XGCValues is reused throughout; the mask decides which of its fields count.
void makeGCs(Widget w, Window on) {
    XzrBoxPart* b = part(w);
    // Noted for freeGCs, recolour and the press feedback, which depend on whether the GCs are
    // private.
    b->ownGCs = on != 0;
    XGCValues v;
    v.foreground = b->iconColor;
    b->iconGC = makeGC(w, on, GCForeground, &v);
    v.foreground = b->labelColor;
    // Without the font "fixed" the label GC keeps the server's default font.
    XtGCMask labelMask = GCForeground;
    if (Font f = fixedFont(w)) {
        v.font = f;
        labelMask |= GCFont;
    }
    b->labelGC = makeGC(w, on, labelMask, &v);
    v.line_width = 2;
    v.foreground = b->boxColor;
    b->boxGC = makeGC(w, on, GCForeground | GCLineWidth, &v);
    v.foreground = b->lighted3DColor;
    b->lightedGC = makeGC(w, on, GCForeground | GCLineWidth, &v);
    v.foreground = b->shaded3DColor;
    b->shadedGC = makeGC(w, on, GCForeground | GCLineWidth, &v);
}

// Gives the GCs back the way they were obtained, private ones to the server and shared ones to
// Xt's cache. The entries are set to null, so a second call does nothing.
void freeGCs(Widget w) {
    XzrBoxPart* b = part(w);
    for (GC* gc : {&b->iconGC, &b->labelGC, &b->boxGC, &b->lightedGC, &b->shadedGC}) {
        if (!*gc) continue;
        if (b->ownGCs)
            XFreeGC(XtDisplay(w), *gc);
        else
            XtReleaseGC(w, *gc);
        *gc = nullptr;
    }
}

// A colour change of a GC: set in place when the GC is the box's own, else
// the shared set is exchanged for one with the new colours.
void recolour(Widget w) {
    XzrBoxPart* b = part(w);
    if (b->ownGCs) {
        Display* dpy = XtDisplay(w);
        XSetForeground(dpy, b->iconGC, b->iconColor);
        XSetForeground(dpy, b->labelGC, b->labelColor);
        XSetForeground(dpy, b->boxGC, b->boxColor);
        XSetForeground(dpy, b->lightedGC, b->lighted3DColor);
        XSetForeground(dpy, b->shadedGC, b->shaded3DColor);
        return;
    }
    // The release has to come before makeGCs, which overwrites the pointers.
    freeGCs(w);
    makeGCs(w, 0);
}

// ---- labels -----------------------------------------------------------------

XmStringTable copyTable(XmStringTable table, int count) {
    if (!table || count <= 0) return nullptr;
    auto* copy = reinterpret_cast<XmStringTable>(XtCalloc(static_cast<Cardinal>(count), sizeof(XmString)));
    // Empty lines become null but keep their index, so a blank line still takes up its place when
    // the labels are stacked.
    for (int i = 0; i < count; ++i)
        copy[i] = (table[i] && !XmStringEmpty(table[i])) ? XmStringCopy(table[i]) : nullptr;
    return copy;
}

// count must be the number the table was copied with.
void freeTable(XmStringTable table, int count) {
    if (!table) return;
    for (int i = 0; i < count; ++i)
        if (table[i]) XmStringFree(table[i]);
    XtFree(reinterpret_cast<char*>(table));
}

XmFontList fontListOrFixed(Widget w, XmFontList given, XFontStruct** loaded) {
    *loaded = nullptr;
    if (given) return XmFontListCopy(given);
    XFontStruct* fs = XLoadQueryFont(XtDisplay(w), "fixed");
    // Without any font list drawLabels draws nothing, and buildMenu leaves the choice of font to
    // Motif.
    if (!fs) return nullptr;
    *loaded = fs;
    // The list refers to the font structure, so the structure is handed back through loaded and
    // must live as long as the list.
    return XmFontListCreate(fs, const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
}

// The list goes before the font it refers to. loaded is null for a copied list, whose fonts are
// not the box's to free.
void freeFontList(Widget w, XmFontList list, XFontStruct* loaded) {
    if (list) XmFontListFree(list);
    if (loaded) XFreeFont(XtDisplay(w), loaded);
}

// ---- drawing ----------------------------------------------------------------

void drawBevel(Widget w) {
    XzrBoxPart* b = part(w);
    const int W = w->core.width, H = w->core.height;
    // Two bands of 3 pixels need a side of at least 6; in anything smaller the inner corners would
    // cross.
    if (!b->draw3D || W <= 5 || H <= 5) return;
    Display* dpy = XtDisplay(w);
    auto pt = [](int x, int y) {
        XPoint p;
        p.x = static_cast<short>(x);
        p.y = static_cast<short>(y);
        return p;
    };
    // Two L-shaped bands that meet at the top right and bottom left corners. For a box of 100 by
    // 50 the first runs (0,0), (100,0), (97,3), (3,3), (3,47), (0,50).
    XPoint topLeft[6] = {pt(0, 0), pt(W, 0), pt(W - 3, 3), pt(3, 3), pt(3, H - 3), pt(0, H)};
    XPoint bottomRight[6] = {pt(0, H), pt(W, H), pt(W, 0), pt(W - 3, 3), pt(W - 3, H - 3), pt(3, H - 3)};
    // The exchanged colours make the box look sunken for as long as pushButton is 1.
    GC light = b->pushButton == 1 ? b->shadedGC : b->lightedGC;
    GC shade = b->pushButton == 1 ? b->lightedGC : b->shadedGC;
    XFillPolygon(dpy, XtWindow(w), light, topLeft, 6, Nonconvex, CoordModeOrigin);
    XFillPolygon(dpy, XtWindow(w), shade, bottomRight, 6, Nonconvex, CoordModeOrigin);
}

void drawLabels(Widget w) {
    XzrBoxPart* b = part(w);
    if (!b->label || !b->boxFontList) return;
    Display* dpy = XtDisplay(w);
    const int W = w->core.width, H = w->core.height, n = b->labelNum;
    // A line is placed by its index and its own height; null lines are skipped but still count in
    // n.
    for (int j = 0; j < n; ++j) {
        XmString line = b->label[j];
        if (!line) continue;
        Dimension wl = 0, hl = 0;
        XmStringExtent(b->boxFontList, line, &wl, &hl);
        int y = 0;
        if (b->labelArea) {
            const int L = H * b->labelAreaHeight / 100;
            if (L < hl) {
                y = H - L;
            } else {
                y = j * hl + H - L;
                if (hl * n <= L) y += (L - hl * n) / 2;
            }
        } else if (H < hl) {
            y = 0;
        } else {
            // Centred text that does not fit is stacked from the top, so the overflow is lost at
            // the bottom rather than at both ends.
            const bool fit = hl * n <= H;
            switch (b->labelLocation) {
            case 0:
                y = j * hl;
                break;
            case 1:
            case 4:
                y = j * hl + (fit ? (H - hl * n) / 2 : 0);
                break;
            case 2:
                y = H - hl + j * hl;
                break;
            case 3:
                y = (H - H * b->iconHeight / 100) / 2 + j * hl;
                break;
            case 5:
                y = H - (H - H * b->iconHeight / 100) / 2 - hl + j * hl;
                break;
            default:
                y = 0;
                break;
            }
            if (y < 0) y = 0;
        }
        // Text wider than the box is aligned at its beginning, so that its end is what gets cut
        // off.
        unsigned char alignment = wl <= W ? XmALIGNMENT_CENTER : XmALIGNMENT_BEGINNING;
        unsigned char direction = b->labelDirection ? XmSTRING_DIRECTION_L_TO_R : XmSTRING_DIRECTION_R_TO_L;
        XmStringDraw(dpy, XtWindow(w), b->boxFontList, line, b->labelGC, 0, static_cast<Position>(y),
                     static_cast<Dimension>(W), alignment, direction, nullptr);
    }
}

// Draws from back to front: label area, frame, icon, text, hachure and then the bevel, which comes
// last to stay on top at the edges. Sizes are worked out anew from the current widget size at each
// call.
void expose(Widget w, XEvent*, Region) {
    if (!XtIsRealized(w)) return;
    XzrBoxPart* b = part(w);
    XzrPicwidPart* p = pic(w);
    Display* dpy = XtDisplay(w);
    Window win = XtWindow(w);
    const int W = w->core.width, H = w->core.height;
    // The height left above the label area: H 300 with 25 percent gives 300 - 75 = 225.
    const int A = b->labelArea ? H - H * b->labelAreaHeight / 100 : H;
    if (b->labelArea) {
        XDrawLine(dpy, win, b->boxGC, 1, A, W - 1, A);
        // The lower bound keeps a thin area visible and a negative height out of the unsigned
        // conversion below.
        int h = H * b->labelAreaHeight / 100 - 2;
        if (h < 2) h = 2;
        XFillRectangle(dpy, win, b->iconGC, 1, A + 1, static_cast<unsigned>(W), static_cast<unsigned>(h));
    }
    // At 100 by 100 the frame would run along the edges of the space itself, and at 0 there is no
    // icon to frame, so both cases draw none.
    if (!(b->iconWidth == 100 && b->iconHeight == 100) && b->iconWidth != 0 && b->iconHeight != 0) {
        const int fw = W * b->iconWidth / 100, fh = A * b->iconHeight / 100;
        XDrawRectangle(dpy, win, b->boxGC, (W - fw) / 2, (A - fh) / 2, static_cast<unsigned>(fw),
                       static_cast<unsigned>(fh));
    }
    CompositeWidget cw = reinterpret_cast<CompositeWidget>(w);
    // A child attached to all four sides covers the middle of the box, where the icon would be.
    if (!(cw->composite.num_children > 0 && b->attachSelf)) {
        XzrBoxIconRect r = xzrBoxIconRect(w);
        if (b->iconType == 1) {
            if (r.width > 1 && r.height > 1)
                XFillRectangle(dpy, win, b->iconGC, r.x + 1, r.y + 1, static_cast<unsigned>(r.width - 1),
                               static_cast<unsigned>(r.height - 1));
        } else if (p->pictureLoaded && p->cell && *p->cell) {
            XCopyArea(dpy, *p->cell, win, p->gc, 0, 0, static_cast<unsigned>(r.width),
                      static_cast<unsigned>(r.height), r.x, r.y);
        } else if (p->bitmapLoaded && p->cell && *p->cell) {
            // A bitmap has a single plane, so it is copied as plane 1 and takes its colours from
            // the GC.
            XCopyPlane(dpy, *p->cell, win, p->gc, 0, 0, static_cast<unsigned>(r.width),
                       static_cast<unsigned>(r.height), r.x, r.y, 1);
        }
    }
    drawLabels(w);
    if (b->hachured) XzrBoxDrawHachure(w);
    drawBevel(w);
    // resize raises this flag; it is looked at only after the drawing is done.
    if (p->drainExposures) xzrPicwidDrain(w);
}

// ---- press feedback ---------------------------------------------------------

void showRaised(Widget w) {
    XzrBoxPart* b = part(w);
    // Private GCs may still hold the exchanged colours from pressed. Shared ones were never
    // altered, so for them the redraw is enough.
    if (b->ownGCs) {
        XSetForeground(XtDisplay(w), b->lightedGC, b->lighted3DColor);
        XSetForeground(XtDisplay(w), b->shadedGC, b->shaded3DColor);
    }
    if (XtIsRealized(w)) drawBevel(w);
    b->armed = 0;
}

// Sinks the bevel by exchanging the foregrounds of the two GCs and leaves the colour fields alone,
// so that showRaised can restore them. Shared GCs must not be altered, so without private ones
// there is no feedback.
void pressed(Widget w, XtPointer, XtPointer) {
    XzrBoxPart* b = part(w);
    if (b->pushButton != 0 || !b->ownGCs) return;
    XSetForeground(XtDisplay(w), b->lightedGC, b->shaded3DColor);
    XSetForeground(XtDisplay(w), b->shadedGC, b->lighted3DColor);
    if (XtIsRealized(w)) drawBevel(w);
    // armed marks that one half of a click has been seen. Press then release: the press sets 1,
    // the release raises the box and sets 0. If the release is delivered first it sets 1, and the
    // press then raises the box again at once, so the bevel does not stay down.
    if (b->armed == 1)
        showRaised(w);
    else
        b->armed = 1;
}

void released(Widget w, XtPointer, XtPointer) {
    XzrBoxPart* b = part(w);
    if (b->pushButton != 0) return;
    if (b->armed == 1)
        showRaised(w);
    else
        b->armed = 1;
}

// ---- popup menu -------------------------------------------------------------

void popupHandler(Widget, XtPointer menuData, XEvent* event, Boolean*) {
    Widget menu = static_cast<Widget>(menuData);
    if (event->type != ButtonPress) return;
    unsigned int which = 0;
    XtVaGetValues(menu, XmNwhichButton, &which, nullptr);
    if (event->xbutton.button != which) return;
    // The position has to be set before the menu is managed, because managing is what posts it.
    XmMenuPosition(menu, &event->xbutton);
    XtManageChild(menu);
}

// Fills one menu pane and calls itself for submenus. A pane's record is prepended after its
// submenus are done, so it ends up ahead of them: a root with submenus under items A and B gives
// the list root, B, A. XzrSetMenuItemSensitive relies on the root coming first.
void buildMenu(const char* title, Widget menu, PtrList* items, Pixel background, Widget box, const char* path) {
    XzrBoxPart* b = part(box);
    auto* record = static_cast<XzrBoxMenuRecord*>(calloc(1, sizeof(XzrBoxMenuRecord)));
    if (!record) return;
    record->path = copyOf(path ? path : "");
    const int n = items ? ptrListCount(items) : 0;
    // There is room for an entry per item, but separators and null items take none, so count and
    // not n tells how many widgets are valid.
    record->widgets = static_cast<Widget*>(calloc(static_cast<size_t>(n > 0 ? n : 1), sizeof(Widget)));
    record->count = 0;
    Arg args[4];
    Cardinal k = 0;
    XtSetArg(args[k], XmNbackground, background), ++k;
    if (b->boxMenuFontList) XtSetArg(args[k], XmNfontList, b->boxMenuFontList), ++k;
    const Cardinal base = k;
    // The title and the separators are managed at once and kept out of the record, so they cannot
    // be found by name.
    if (title) {
        wsCreateManagedWidget(__FILE__, __LINE__, "XtCreateManagedWidget", const_cast<char*>(title),
                              xmLabelWidgetClass, menu, args, base);
        wsCreateManagedWidget(__FILE__, __LINE__, "XtCreateManagedWidget", const_cast<char*>("separator"),
                              xmSeparatorWidgetClass, menu, args, base);
    }
    for (PtrListNode* node = items ? items->first : nullptr; node; node = node->next) {
        auto* item = static_cast<XzrPopupItem*>(node->data);
        if (!item) continue;
        Widget made = nullptr;
        if (!item->name) {
            wsCreateManagedWidget(__FILE__, __LINE__, "XtCreateManagedWidget", const_cast<char*>("separator"),
                                  xmSeparatorWidgetClass, menu, args, base);
            continue;
        }
        // A callback takes precedence: an item with both a callback and submenu items becomes a
        // plain button.
        if (item->callback) {
            made = wsCreateWidget(__FILE__, __LINE__, "XtCreateWidget", item->name, xmPushButtonWidgetClass, menu,
                                  args, base);
            if (made) XtAddCallback(made, XmNactivateCallback, item->callback, item->clientData);
        } else if (!item->submenuItems) {
            made = wsCreateWidget(__FILE__, __LINE__, "XtCreateWidget", item->name, xmLabelWidgetClass, menu, args,
                                  base);
        } else {
            // The pane may carry its own name, but its record is filed under the item's name,
            // since lookups follow item names.
            const char* subName = item->submenuName ? item->submenuName : item->name;
            Widget pulldown = wsXmCreatePulldownMenu(__FILE__, __LINE__, "XmCreatePulldownMenu", menu,
                                                     const_cast<char*>(subName), args, 1);
            Arg cargs[4];
            // A separate array keeps the submenu id away from the items created after this one.
            // Its four slots hold base, which is at most 2, plus the id.
            for (Cardinal i = 0; i < base; ++i) cargs[i] = args[i];
            Cardinal ck = base;
            XtSetArg(cargs[ck], XmNsubMenuId, pulldown), ++ck;
            made = wsCreateWidget(__FILE__, __LINE__, "XtCreateWidget", item->name, xmCascadeButtonWidgetClass, menu,
                                  cargs, ck);
            if (pulldown) buildMenu(subName, pulldown, item->submenuItems, background, box, item->name);
        }
        if (made) record->widgets[record->count++] = made;
    }
    // The items were created unmanaged; managing them together lets the pane lay itself out once
    // instead of once per item.
    if (record->count > 0) XtManageChildren(record->widgets, static_cast<Cardinal>(record->count));
    ptrListPrepend(b->menus, record);
}

// Frees only the lookup records. The menu widgets belong to the toolkit, which destroys them with
// the box.
void freeMenus(Widget w) {
    XzrBoxPart* b = part(w);
    if (!b->menus) return;
    for (PtrListNode* node = b->menus->first; node; node = node->next) {
        auto* record = static_cast<XzrBoxMenuRecord*>(node->data);
        free(record->path);
        free(record->widgets);
        free(record);
    }
    ptrListDestroy(b->menus);
    b->menus = nullptr;
}

// The first match in creation order wins, so of two items with the same name in one pane only the
// earlier can be reached.
Widget findItem(XzrBoxMenuRecord* record, const char* name) {
    for (int i = 0; i < record->count; ++i)
        if (strcmp(XtName(record->widgets[i]), name) == 0) return record->widgets[i];
    return nullptr;
}

// ---- lifecycle --------------------------------------------------------------

void initialize(Widget request, Widget w, ArgList, Cardinal*) {
    XzrBoxPart* b = part(w);
    XzrPicwidPart* p = pic(w);
    // Superclass initialize procedures have already run on w, while request still shows what was
    // asked for; a zero there means that no size was given.
    if (request->core.width == 0) w->core.width = 450;
    if (request->core.height == 0) w->core.height = 300;
    w->core.background_pixel = b->statusColor;
    // Percentages out of range fall back to the default, not to the nearest limit, so -5 becomes
    // 100 here. The icon rectangle below is computed from the corrected values.
    if (b->iconWidth < 0 || b->iconWidth > 100) b->iconWidth = 100;
    if (b->iconHeight < 0 || b->iconHeight > 100) b->iconHeight = 100;
    if (b->labelArea && (b->labelAreaHeight < 0 || b->labelAreaHeight > 100)) b->labelAreaHeight = 25;
    Widget parent = XtParent(w);
    // Either kind of GC serves only until realize, which replaces the set with private GCs on the
    // box's own window.
    makeGCs(w, parent && XtIsRealized(parent) ? XtWindow(parent) : 0);
    // Needs the size and percentages settled above, since the icon is loaded at the size of its
    // rectangle. A picture file wins over a bitmap file.
    if (b->iconType == 0 || b->iconType == 2) {
        XzrBoxIconRect r = xzrBoxIconRect(w);
        XzrPicwidClassPart* c = xzrPicwidClass(w);
        if (!empty(p->fileName))
            c->loadPicture(w, p->fileName, r.width, r.height, 0, XtDisplay(w), &p->cell);
        else if (!empty(p->bitmapFileName))
            c->loadBitmap(w, p->bitmapFileName, r.width, r.height, 0, XtDisplay(w), &p->cell);
    }
    // Cleared whatever the caller passed for the resource; XzrBoxCreatePopupMenu is what sets it.
    b->boxMenu = nullptr;
    b->menus = ptrListCreate();
    // From here on the table is the box's own and labelNum is its length; freeTable needs the two
    // to agree.
    b->label = copyTable(b->label, b->labelNum);
    XtAddCallback(w, "selectCallback", pressed, nullptr);
    XtAddCallback(w, "buttonUpCallback", released, nullptr);
    XtAddCallback(w, "buttonDownUpCallback", released, nullptr);
    b->armed = 0;
    b->boxFontList = fontListOrFixed(w, b->boxFontList, &b->boxFontLoaded);
    b->boxMenuFontList = fontListOrFixed(w, b->boxMenuFontList, &b->boxMenuFontLoaded);
}

void resize(Widget w) {
    // Without a window there is nothing to fit; realize calls this again once there is one.
    if (!XtIsRealized(w)) return;
    XzrBoxPart* b = part(w);
    XzrPicwidPart* p = pic(w);
    XzrPicwidClassPart* c = xzrPicwidClass(w);
    // Xt does not chain resize procedures, so the inherited layout of the children has to be
    // called here by name.
    xzrFormResize(w);
    if (b->iconType != 1 && (p->pictureLoaded || p->bitmapLoaded)) {
        XzrBoxIconRect r = xzrBoxIconRect(w);
        if (!empty(p->fileName)) {
            c->reloadPicture(w, p->fileName, r.width, r.height, 0, XtDisplay(w), &p->cell);
        } else if (!empty(p->bitmapFileName)) {
            c->freeBitmap(w, p->bitmapFileName, p->cell, XtDisplay(w));
            c->loadBitmap(w, p->bitmapFileName, r.width, r.height, 0, XtDisplay(w), &p->cell);
        }
    }
    p->drainExposures = True;
}

void realize(Widget w, XtValueMask* mask, XSetWindowAttributes* attributes) {
    xzrPicwidRealize(w, mask, attributes);
    // The GCs from initialize may be shared; the window just created allows private ones, which
    // the press feedback needs.
    freeGCs(w);
    makeGCs(w, XtWindow(w));
    // Earlier resizes were ignored for want of a window, so children and picture are fitted now.
    resize(w);
}

// current is a copy of the old record and w holds the new values, so a label or font list pointer
// that differs is one the caller has just set. Returning True makes Xt clear the window and cause
// an exposure, through which expose draws the new state.
Boolean setValues(Widget current, Widget, Widget w, ArgList, Cardinal*) {
    XzrBoxPart* b = part(w);
    XzrBoxPart* old = part(current);
    XzrPicwidPart* p = pic(w);
    XzrPicwidPart* op = pic(current);
    Boolean redisplay = False;
    // Fixed after creation.
    b->boxMenu = old->boxMenu;
    b->draw3D = old->draw3D;
    if (b->statusColor != old->statusColor) {
        w->core.background_pixel = b->statusColor;
        // Core's set_values has already run by now, so the window has to be told of the new
        // background here.
        if (XtIsRealized(w)) XSetWindowBackground(XtDisplay(w), XtWindow(w), b->statusColor);
        redisplay = True;
    }
    if (b->iconColor != old->iconColor || b->boxColor != old->boxColor || b->lighted3DColor != old->lighted3DColor ||
        b->shaded3DColor != old->shaded3DColor || b->labelColor != old->labelColor) {
        recolour(w);
        redisplay = True;
    }
    if (b->iconWidth != old->iconWidth || b->iconHeight != old->iconHeight || b->iconType != old->iconType ||
        b->labelLocation != old->labelLocation || b->pushButton != old->pushButton)
        redisplay = True;
    if (b->hachured != old->hachured) {
        redisplay = True;
        // With children the strokes went into the last child's window, which clearing the box does
        // not erase.
        if (!b->hachured && XtIsManaged(w) && XtIsRealized(w)) {
            // The children's windows are exposed anew, without the mark.
            XUnmapWindow(XtDisplay(w), XtWindow(w));
            XMapWindow(XtDisplay(w), XtWindow(w));
        }
    }
    if (b->label != old->label) {
        // Copied before the old table is freed, so a new table may borrow strings from the old
        // one.
        b->label = copyTable(b->label, b->labelNum);
        freeTable(old->label, old->labelNum);
        old->label = nullptr;
        redisplay = True;
    } else if (b->labelNum != old->labelNum) {
        // A count without a new table would read past the copy.
        b->labelNum = old->labelNum;
    }
    if (b->boxFontList != old->boxFontList) {
        // Overwrites the loaded pointer in w only; old still holds the previous one for the
        // release below.
        b->boxFontList = fontListOrFixed(w, b->boxFontList, &b->boxFontLoaded);
        freeFontList(w, old->boxFontList, old->boxFontLoaded);
        redisplay = True;
    }
    // No redisplay is needed: buildMenu is what uses this list, so the change shows in the next
    // menu built.
    if (b->boxMenuFontList != old->boxMenuFontList) {
        b->boxMenuFontList = fontListOrFixed(w, b->boxMenuFontList, &b->boxMenuFontLoaded);
        freeFontList(w, old->boxMenuFontList, old->boxMenuFontLoaded);
    }
    // Compares pointers, not text. resize does the loading, and only for a realized box whose icon
    // is already loaded.
    if (p->fileName != op->fileName || p->bitmapFileName != op->bitmapFileName) {
        resize(w);
        redisplay = True;
    }
    return redisplay;
}

// Xt runs destroy procedures from the subclass up, so the superclass parts of the record are still
// intact here.
void destroy(Widget w) {
    XzrBoxPart* b = part(w);
    freeGCs(w);
    freeTable(b->label, b->labelNum);
    b->label = nullptr;
    // Xt matches a handler on procedure and client data together, so the menu has to be named.
    if (b->boxMenu) XtRemoveEventHandler(w, ButtonPressMask, False, popupHandler, b->boxMenu);
    freeMenus(w);
    freeFontList(w, b->boxFontList, b->boxFontLoaded);
    freeFontList(w, b->boxMenuFontList, b->boxMenuFontLoaded);
}

// With attachSelf the child is fastened to all four sides and takes over the box's translations,
// so that events in its window set off the same actions as in the box.
void constraintInitialize(Widget, Widget child, ArgList, Cardinal*) {
    Widget box = XtParent(child);
    XzrBoxPart* b = part(box);
    if (b->attachSelf) {
        child->core.tm.translations = box->core.tm.translations;
        XzrFormConstraintsPart* c = xzrFormConstraints(child);
        // The offsets clear the 3 pixel bevel when there is one: 6 at the top and left, 8 at the
        // bottom and right, otherwise 3 and 5.
        const int near = b->draw3D ? 6 : 3, far = b->draw3D ? 8 : 5;
        c->topAttachment = c->bottomAttachment = c->leftAttachment = c->rightAttachment = XzrAttachForm;
        c->topOffset = c->leftOffset = near;
        c->bottomOffset = c->rightOffset = far;
        xzrFormInitChildGeometry(child);
    }
    XtAddEventHandler(child, ExposureMask, False, XzrBoxChildExpose, box);
}

void constraintDestroy(Widget child) {
    // Mask, procedure and client data have to equal those given in constraintInitialize, or Xt
    // leaves the handler in place.
    XtRemoveEventHandler(child, ExposureMask, False, XzrBoxChildExpose, XtParent(child));
}

}  // namespace

// Used for loading and for drawing, so that both agree on the size. A box of 450 by 300 with a 25
// percent label area and an icon of 50 by 50 percent has A 225, which gives 225 by 112 at
// (112,56), and with the bevel 219 by 106 at (115,59).
XzrBoxIconRect xzrBoxIconRect(Widget w) {
    XzrBoxPart* b = part(w);
    const int W = w->core.width, H = w->core.height;
    const int A = b->labelArea ? H - H * b->labelAreaHeight / 100 : H;
    XzrBoxIconRect r;
    r.width = W * b->iconWidth / 100;
    r.height = A * b->iconHeight / 100;
    r.x = (W - r.width) / 2;
    r.y = (A - r.height) / 2;
    if (b->draw3D) {
        // A size of 6 or less is kept, so the bevel cannot reduce it to zero or below.
        if (r.width > 6) r.width -= 6;
        if (r.height > 6) r.height -= 6;
        r.x += 3;
        r.y += 3;
    }
    return r;
}

// Gives the box a new popup menu in place of the one before. Its root record is prepended last, so
// later lookups start in this menu.
void XzrBoxCreatePopupMenu(Widget box, const char* title, PtrList* items, Pixel background) {
    XzrBoxPart* b = part(box);
    Arg args[1];
    XtSetArg(args[0], XmNmenuAccelerator, "<KeyUp>F10");
    Widget menu = wsXmCreatePopupMenu(__FILE__, __LINE__, "XmCreatePopupMenu", box, const_cast<char*>("menu"), args, 1);
    if (!menu) return;
    // The old menu is disconnected only once the new one exists; with both handlers left, one
    // press could try to post two menus.
    if (b->boxMenu) XtRemoveEventHandler(box, ButtonPressMask, False, popupHandler, b->boxMenu);
    b->boxMenu = menu;
    XtAddEventHandler(box, ButtonPressMask, False, popupHandler, menu);
    buildMenu(title, menu, items, background, box, title);
}

// Follows item names from the root pane down. For File, Recent it finds File in the root's record,
// moves to the record filed under File and sets Recent there. A missing last item is passed over
// silently, while a missing step before it gives a warning.
void XzrSetMenuItemSensitive(Widget box, char** path, int count, Boolean sensitive) {
    XzrBoxPart* b = part(box);
    if (!b->boxMenu || !b->menus || !b->menus->first || count <= 0) return;
    PtrListNode* at = b->menus->first;
    for (int i = 0; i < count; ++i) {
        const bool last = i == count - 1;
        auto* record = static_cast<XzrBoxMenuRecord*>(at->data);
        Widget item = findItem(record, path[i]);
        if (!item) {
            if (!last) xzrWarning(box, "XzrWarning : Could not find menu item ", path[i]);
            return;
        }
        if (last) {
            XtVaSetValues(item, XmNsensitive, sensitive, nullptr);
            return;
        }
        // Searching onward from the current record is enough, because buildMenu puts a pane ahead
        // of its submenus.
        PtrListNode* next = at;
        while (next && strcmp(static_cast<XzrBoxMenuRecord*>(next->data)->path, path[i]) != 0) next = next->next;
        if (!next) {
            xzrWarning(box, "XzrWarning : Could not find menu item ", path[i]);
            return;
        }
        at = next;
    }
}

// Draws two parallel strokes across the top left corner; for 450 by 300 they run from (225,0) to
// (0,150) and from (231,0) to (0,156). With children they go into the last child's window, since
// child windows hide what is drawn in the box beneath them.
void XzrBoxDrawHachure(Widget box) {
    if (!XtIsRealized(box)) return;
    CompositeWidget cw = reinterpret_cast<CompositeWidget>(box);
    Window win = XtWindow(box);
    if (cw->composite.num_children > 0) {
        Widget lastChild = cw->composite.children[cw->composite.num_children - 1];
        // A last child without a window yet gets its strokes at its own
        // first exposure.
        if (!XtIsRealized(lastChild)) return;
        win = XtWindow(lastChild);
    }
    XzrBoxPart* b = part(box);
    const int w2 = box->core.width / 2, h2 = box->core.height / 2;
    Display* dpy = XtDisplay(box);
    XDrawLine(dpy, win, b->boxGC, w2, 0, 0, h2);
    XDrawLine(dpy, win, b->boxGC, w2 + 6, 0, 0, h2 + 6);
}

// The entries are positional and must keep the order of the class structures. Xt chains
// initialize, set_values and destroy through the superclasses, but realize, resize and expose
// replace the inherited procedures, which is why realize and resize call inherited code
// themselves. The XtInherit entries stand for the superclass's own procedure.
XzrBoxClassRec xzrBoxClassRec = {
    {
        /* superclass */ reinterpret_cast<WidgetClass>(&xzrPicwidClassRec),
        /* class_name */ const_cast<char*>("Box"),
        /* widget_size */ sizeof(XzrBoxRec),
        /* class_initialize */ nullptr,
        /* class_part_initialize */ nullptr,
        /* class_inited */ False,
        /* initialize */ initialize,
        /* initialize_hook */ nullptr,
        /* realize */ realize,
        /* actions */ nullptr,
        /* num_actions */ 0,
        /* resources */ resources,
        /* num_resources */ XtNumber(resources),
        /* xrm_class */ NULLQUARK,
        /* compress_motion */ True,
        /* compress_exposure */ XtExposeCompressSeries,
        /* compress_enterleave */ True,
        /* visible_interest */ False,
        /* destroy */ destroy,
        /* resize */ resize,
        /* expose */ expose,
        /* set_values */ setValues,
        /* set_values_hook */ nullptr,
        /* set_values_almost */ XtInheritSetValuesAlmost,
        /* get_values_hook */ nullptr,
        /* accept_focus */ nullptr,
        /* version */ XtVersion,
        /* callback_private */ nullptr,
        /* tm_table */ XtInheritTranslations,
        /* query_geometry */ XtInheritQueryGeometry,
        /* display_accelerator */ XtInheritDisplayAccelerator,
        /* extension */ nullptr,
    },
    {
        /* geometry_manager */ XtInheritGeometryManager,
        /* change_managed */ XtInheritChangeManaged,
        /* insert_child */ XtInheritInsertChild,
        /* delete_child */ XtInheritDeleteChild,
        /* extension */ nullptr,
    },
    {
        /* resources */ nullptr,
        /* num_resources */ 0,
        /* constraint_size */ sizeof(XzrFormConstraintsRec),
        /* initialize */ constraintInitialize,
        /* destroy */ constraintDestroy,
        /* set_values */ nullptr,
        /* extension */ nullptr,
    },
    {
        /* layout */ reinterpret_cast<XzrLayoutProc>(_XtInherit),
    },
    {
        /* unused */ 0,
    },
    {
        /* loadPicture */ reinterpret_cast<XzrPicLoadProc>(_XtInherit),
        /* reloadPicture */ reinterpret_cast<XzrPicLoadProc>(_XtInherit),
        /* freePicture */ reinterpret_cast<XzrPicFreeProc>(_XtInherit),
        /* loadBitmap */ reinterpret_cast<XzrPicLoadProc>(_XtInherit),
        /* freeBitmap */ reinterpret_cast<XzrPicFreeProc>(_XtInherit),
    },
    {
        /* unused */ 0,
    },
};

// The handle that the creation calls take; it points at the record above, which Xt completes when
// the class is first used.
WidgetClass xzrBoxWidgetClass = reinterpret_cast<WidgetClass>(&xzrBoxClassRec);
