// The arc widget: class record, resources, life cycle, input dispatch and
// the end points it takes from its two nodes.
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <cmath>

#include "ArcP.h"
#include "GraphP.h"

namespace {

void ArcInitialize(Widget request, Widget nw, ArgList, Cardinal*);
void ArcDestroy(Widget w);
Boolean ArcSetValues(Widget current, Widget request, Widget nw, ArgList, Cardinal*);
void ArcGetValuesHook(Widget w, ArgList args, Cardinal* count);
void ArcInputDispatch(Widget w, XEvent* event, int flags);

#define OFF(f) XtOffsetOf(XmArcRec, arc.f)
XtResource resources[] = {
    {(String)XmNto, (String)XmCTo, (String)XmRPointer, sizeof(Widget), OFF(to), XmRImmediate, nullptr},
    {(String)XmNfrom, (String)XmCFrom, (String)XmRPointer, sizeof(Widget), OFF(from), XmRImmediate, nullptr},
    {(String)XmNarcDirection, (String) "Direction", (String)XmRArcDirection, sizeof(unsigned char),
     OFF(arcDirection), XmRString, (XtPointer) "undirected"},
    {(String)XmNforeground, (String)XmCForeground, (String)XmRPixel, sizeof(Pixel), OFF(foreground), XmRString,
     (XtPointer) "Black"},
    {(String)XmNhighlightColor, (String)XmCHighlightColor, (String)XmRPixel, sizeof(Pixel), OFF(highlightColor),
     XmRString, (XtPointer) "White"},
    {(String)XmNhighlight, (String) "Highlight", (String)XmRBoolean, sizeof(Boolean), OFF(highlight), XmRString,
     (XtPointer) "False"},
    {(String)XmNdelta, (String) "Delta", (String)XmRInt, sizeof(int), OFF(delta), XmRString, (XtPointer) "5"},
    {(String)XmNfontList, (String)XmCFontList, (String)XmRFontList, sizeof(XmFontList), OFF(fontList),
     XmRImmediate, nullptr},
    {(String)XmNlabelString, (String)XmCXmString, (String)XmRXmString, sizeof(XmString), OFF(labelString),
     XmRImmediate, nullptr},
    {(String)XmNmapLabel, (String) "MapLabel", (String)XmRBoolean, sizeof(Boolean), OFF(mapLabel), XmRString,
     (XtPointer) "False"},
    {(String)XmNarcWidth, (String) "ArcWidth", (String)XmRInt, sizeof(int), OFF(arcWidth), XmRString,
     (XtPointer) "0"},
    {(String)XmNstyle, (String) "Style", (String)XmRLineStyle, sizeof(unsigned char), OFF(style), XmRString,
     (XtPointer) "LineSolid"},
    {(String)XmNcapStyle, (String) "CapStyle", (String)XmRCapStyle, sizeof(unsigned char), OFF(capStyle),
     XmRString, (XtPointer) "CapNotLast"},
    {(String)XmNdashes, (String) "Dashes", (String)XmRInt, sizeof(int), OFF(dashes), XmRString, (XtPointer) "4"},
    {(String)XmNdashOffset, (String) "DashOffset", (String)XmRInt, sizeof(int), OFF(dashOffset), XmRString,
     (XtPointer) "0"},
    {(String)XmNarmCallback, (String)XmCCallback, (String)XmRCallback, sizeof(XtCallbackList), OFF(armCallback),
     XmRImmediate, nullptr},
    {(String)XmNdisarmCallback, (String)XmCCallback, (String)XmRCallback, sizeof(XtCallbackList),
     OFF(disarmCallback), XmRImmediate, nullptr},
    {(String)XmNactivateCallback, (String)XmCCallback, (String)XmRCallback, sizeof(XtCallbackList),
     OFF(activateCallback), XmRImmediate, nullptr},
    {(String)XmNarcEditedCallback, (String)XmCCallback, (String)XmRCallback, sizeof(XtCallbackList),
     OFF(arcEditedCallback), XmRImmediate, nullptr},
    {(String)XmNuserData, (String)XmCUserData, (String)XmRPointer, sizeof(XtPointer), OFF(userData), XmRImmediate,
     nullptr},
};
#undef OFF

void forceGeometry(Widget w) {
    w->core.x = 0;
    w->core.y = 0;
    w->core.width = 1;
    w->core.height = 1;
    w->core.border_width = 0;
}

XmString labelFromName(Widget w) { return XmStringCreateLocalized(XtName(w)); }

void computeLabelExtent(Widget w) {
    XmArcPart& a = ArcPart(w);
    a.labelWidth = a.labelHeight = 0;
    if (a.fontList && a.labelString) XmStringExtent(a.fontList, a.labelString, &a.labelWidth, &a.labelHeight);
}

XFontStruct* defaultTagFont(XmFontList list) {
    if (!list) return nullptr;
    XmFontContext ctx;
    if (!XmFontListInitFontContext(&ctx, list)) return nullptr;
    XFontStruct* found = nullptr;
    XmFontListEntry entry;
    while (!found && (entry = XmFontListNextEntry(ctx)) != nullptr) {
        char* tag = XmFontListEntryGetTag(entry);
        XmFontType type;
        XtPointer font = XmFontListEntryGetFont(entry, &type);
        if (tag && strcmp(tag, XmFONTLIST_DEFAULT_TAG) == 0 && type == XmFONT_IS_FONT) found = (XFontStruct*)font;
        XtFree(tag);
    }
    XmFontListFreeFontContext(ctx);
    return found;
}

// A font list to fall back on when the application sets none: the font
// "fixed", or the ancestors' label render table when the server lacks it.
XmFontList fallbackFontList(Widget w) {
    if (XFontStruct* fixed = XLoadQueryFont(XtDisplay(w), "fixed"))
        return XmFontListCreate(fixed, (char*)XmFONTLIST_DEFAULT_TAG);
    XmFontList def = XmeGetDefaultRenderTable(w, XmLABEL_FONTLIST);
    return def ? XmFontListCopy(def) : nullptr;
}

void ArcInitialize(Widget, Widget nw, ArgList, Cardinal*) {
    XmArcPart& a = ArcPart(nw);
    forceGeometry(nw);
    a.region = nullptr;
    a.twins = nullptr;
    a.endPointsValid = a.shown = a.armed = False;
    a.from_x = a.from_y = a.to_x = a.to_y = 0;
    a.twinIndex = 0;
    nw->core.visible = True;

    XmFontList fl = a.fontList ? a.fontList : XmeGetDefaultRenderTable(nw, XmLABEL_FONTLIST);
    a.fontList = fl ? XmFontListCopy(fl) : nullptr;

    if (!a.labelString) {
        a.labelString = labelFromName(nw);
    } else if (XmeStringIsValid(a.labelString)) {
        a.labelString = XmStringCopy(a.labelString);
    } else {
        XmeWarning(nw, (char*)"Arc Widget expects a compound string");
        a.labelString = labelFromName(nw);
    }
    computeLabelExtent(nw);
    ArcBuildGCs(nw, True);
    a.currentGC = a.highlight ? a.highlightGC : a.normalGC;

    if (a.to && a.from) {
        GraphLinkArc(nw);
    } else if (a.to || a.from) {
        XtWarning("You must specify both a to and from widget when creating an XmArcWidget");
    }
}

void ArcDestroy(Widget w) {
    XmArcPart& a = ArcPart(w);
    a.to = a.from = nullptr;
    ArcReleaseGCs(w);
    ArcDiscardRegion(w);
    if (a.fontList) XmFontListFree(a.fontList);
    a.fontList = nullptr;
    if (a.labelString) XmStringFree(a.labelString);
    a.labelString = nullptr;
    if (a.twins) {
        GraphListFree(a.twins);
        XtFree((char*)a.twins);
        a.twins = nullptr;
    }
    XtRemoveAllCallbacks(w, XmNarmCallback);
    XtRemoveAllCallbacks(w, XmNdisarmCallback);
    XtRemoveAllCallbacks(w, XmNactivateCallback);
    XtRemoveAllCallbacks(w, XmNarcEditedCallback);
}

Boolean ArcSetValues(Widget current, Widget request, Widget nw, ArgList, Cardinal*) {
    XmArcPart& c = ArcPart(current);
    XmArcPart& n = ArcPart(nw);
    forceGeometry(nw);
    bool redraw = false;
    if (n.foreground != c.foreground || (n.fontList != c.fontList && c.mapLabel) || n.arcWidth != c.arcWidth ||
        n.style != c.style || n.capStyle != c.capStyle || n.dashOffset != c.dashOffset ||
        (n.dashes != c.dashes && c.style != LineSolid) || (n.labelString != c.labelString && c.mapLabel) ||
        n.mapLabel != c.mapLabel || n.highlight != c.highlight ||
        (n.highlightColor != c.highlightColor && c.highlight)) {
        if (XtWindow(XtParent(nw))) ArcErase(current);
        n.shown = c.shown;
        redraw = true;
    }
    if (n.labelString != c.labelString) {
        redraw = true;
        if (!n.labelString) {
            n.labelString = labelFromName(nw);
        } else if (XmeStringIsValid(n.labelString)) {
            n.labelString = XmStringCopy(n.labelString);
        } else {
            XmeWarning(nw, (char*)"Arc Widget expects a compound string");
            n.labelString = labelFromName(nw);
        }
        XmStringFree(c.labelString);
        c.labelString = nullptr;
        ArcPart(request).labelString = nullptr;
    }
    bool fontChanged = n.fontList != c.fontList;
    if (fontChanged) {
        redraw = true;
        n.fontList = n.fontList ? XmFontListCopy(n.fontList) : fallbackFontList(nw);
        if (c.fontList) XmFontListFree(c.fontList);
        c.fontList = nullptr;
    }
    if (redraw) computeLabelExtent(nw);
    if (n.highlightColor != c.highlightColor || n.foreground != c.foreground || fontChanged ||
        n.arcWidth != c.arcWidth || n.style != c.style || n.capStyle != c.capStyle ||
        n.dashOffset != c.dashOffset || n.dashes != c.dashes) {
        ArcReleaseGCs(nw);
        ArcBuildGCs(nw, False);
        redraw = true;
    }
    n.currentGC = n.highlight ? n.highlightGC : n.normalGC;
    if (!n.to || !n.from) XtWarning("Arc widget should have non-null to and from widgets");
    if (n.to != c.to || n.from != c.from) {
        Widget newFrom = n.from, newTo = n.to;
        n.from = c.from;
        n.to = c.to;
        XmGraphMoveArc(XtParent(nw), nw, newFrom, newTo);
    } else if (redraw) {
        ArcRedisplay(nw, nullptr, nullptr);
    }
    return False;
}

void ArcGetValuesHook(Widget w, ArgList args, Cardinal* count) {
    for (Cardinal i = 0; i < *count; ++i)
        if (strcmp(args[i].name, XmNlabelString) == 0)
            *(XmString*)args[i].value = XmStringCopy(ArcPart(w).labelString);
}

void ArcInputDispatch(Widget w, XEvent* event, int flags) {
    XmArcPart& a = ArcPart(w);
    XmGraphCallbackStruct cb{};
    cb.event = event;
    cb.interactive = True;
    cb.widget = w;
    if (flags & XmARC_ARM) {
        a.armed = True;
        a.currentGC = a.highlightGC;
        ArcRedisplay(w, event, nullptr);
        if (XtHasCallbacks(w, XmNarmCallback) == XtCallbackHasSome) {
            XFlush(XtDisplay(w));
            cb.reason = XmCR_ARM;
            XtCallCallbacks(w, XmNarmCallback, &cb);
        }
    } else if (flags & XmARC_ACTIVATE) {
        a.armed = False;
        a.currentGC = a.normalGC;
        ArcRedisplay(w, event, nullptr);
        if (!a.region) ArcComputeRegion(w);
        int x = 0, y = 0;
        if (event && (event->type == ButtonPress || event->type == ButtonRelease)) {
            x = event->xbutton.x;
            y = event->xbutton.y;
        } else if (event && event->type == MotionNotify) {
            x = event->xmotion.x;
            y = event->xmotion.y;
        }
        if (event && a.region && XPointInRegion(a.region, x, y) &&
            XtHasCallbacks(w, XmNactivateCallback) == XtCallbackHasSome) {
            XFlush(XtDisplay(w));
            cb.reason = XmCR_ACTIVATE;
            XtCallCallbacks(w, XmNactivateCallback, &cb);
        }
        a.armed = False;
        a.currentGC = a.normalGC;
        if (XtHasCallbacks(w, XmNdisarmCallback) == XtCallbackHasSome) {
            cb.reason = XmCR_DISARM;
            XtCallCallbacks(w, XmNdisarmCallback, &cb);
        }
    } else if (flags & XmARC_ENTER) {
        a.currentGC = a.highlightGC;
        ArcRedisplay(w, nullptr, nullptr);
    } else if (flags & XmARC_LEAVE) {
        a.currentGC = a.normalGC;
        ArcRedisplay(w, nullptr, nullptr);
    }
}

}  // namespace

XmArcClassRec xmArcClassRec = {
    {
        /* superclass */ (WidgetClass)&widgetClassRec,
        /* class_name */ (String) "XmArc",
        /* widget_size */ sizeof(XmArcRec),
        /* class_initialize */ nullptr,
        /* class_part_initialize */ nullptr,
        /* class_inited */ False,
        /* initialize */ ArcInitialize,
        /* initialize_hook */ nullptr,
        /* realize */ XtInheritRealize,
        /* actions */ nullptr,
        /* num_actions */ 0,
        /* resources */ resources,
        /* num_resources */ XtNumber(resources),
        /* xrm_class */ NULLQUARK,
        /* compress_motion */ True,
        /* compress_exposure */ XtExposeCompressSeries,
        /* compress_enterleave */ True,
        /* visible_interest */ False,
        /* destroy */ ArcDestroy,
        /* resize */ nullptr,
        /* expose */ ArcRedisplay,
        /* set_values */ ArcSetValues,
        /* set_values_hook */ nullptr,
        /* set_values_almost */ XtInheritSetValuesAlmost,
        /* get_values_hook */ ArcGetValuesHook,
        /* accept_focus */ nullptr,
        /* version */ XtVersion,
        /* callback_private */ nullptr,
        /* tm_table */ nullptr,
        /* query_geometry */ nullptr,
        /* display_accelerator */ nullptr,
        /* extension */ nullptr,
    },
    {ArcInputDispatch},
};

WidgetClass xmArcWidgetClass = (WidgetClass)&xmArcClassRec;

void ArcBuildGCs(Widget w, Boolean atCreation) {
    XmArcPart& a = ArcPart(w);
    Widget graph = XtParent(w);
    XGCValues v;
    XtGCMask mask = GCForeground | GCBackground | GCLineWidth | GCLineStyle | GCCapStyle | GCDashOffset | GCDashList;
    v.background = graph->core.background_pixel;
    v.line_width = a.arcWidth;
    v.line_style = a.style;
    v.cap_style = (atCreation && a.capStyle == CapNotLast) ? CapButt : a.capStyle;
    v.dash_offset = a.dashOffset;
    v.dashes = (char)(a.dashes & 0xff);
    XFontStruct* font = defaultTagFont(a.fontList);
    if (font) {
        v.font = font->fid;
        mask |= GCFont;
    }
    v.foreground = a.foreground;
    a.normalGC = XtGetGC(w, mask, &v);
    v.foreground = a.highlightColor;
    a.highlightGC = XtGetGC(w, mask, &v);

    XGCValues e;
    XtGCMask emask = GCFunction | GCForeground | GCBackground | GCLineWidth;
    e.function = GXcopy;
    e.foreground = e.background = graph->core.background_pixel;
    e.line_width = a.arcWidth;
    if (font) {
        e.font = font->fid;
        emask |= GCFont;
    }
    if (atCreation && graph->core.background_pixmap != XtUnspecifiedPixmap) {
        e.fill_style = FillTiled;
        e.tile = graph->core.background_pixmap;
        emask |= GCFillStyle | GCTile;
    }
    a.eraseGC = XtGetGC(w, emask, &e);
}

void ArcReleaseGCs(Widget w) {
    XmArcPart& a = ArcPart(w);
    if (a.normalGC) XtReleaseGC(w, a.normalGC);
    if (a.highlightGC) XtReleaseGC(w, a.highlightGC);
    if (a.eraseGC) XtReleaseGC(w, a.eraseGC);
    a.normalGC = a.highlightGC = a.eraseGC = a.currentGC = nullptr;
}

int ArcTwinIndex(Widget w) {
    XmArcPart& a = ArcPart(w);
    if (!a.twins || !GraphPart(XtParent(w)).twinsVisible || GraphListAt(a.twins, 0) == w) return 0;
    for (int i = 0; i < a.twins->count; ++i)
        if (GraphListAt(a.twins, i) == w) return i;
    return 0;
}

void ArcEndPoints(Widget graph, int a, int b, int c, int d, int e, int f, int g, int h, float* x1, float* y1,
                  float* x2, float* y2) {
    XmGraphPart& gp = GraphPart(graph);
    if (gp.arcDrawMode == XmPOSITION_FIXED) {
        if (gp.orientation == XmHORIZONTAL) {
            *x1 = a + c;
            *y1 = b + d / 2;
            *x2 = e;
            *y2 = f + h / 2;
        } else {
            *x1 = a + c / 2;
            *y1 = b + d;
            *x2 = e + g / 2;
            *y2 = f;
        }
        return;
    }
    double Fy = b + d / 2.0, Ty = f + h / 2.0, Fx = a + c / 2.0, Tx = e + g / 2.0;
    bool sameRow = (int)Fy == (int)Ty, sameCol = (int)Fx == (int)Tx;
    if (sameRow && sameCol) {
        *x1 = a + c / 2;
        *y1 = b + d / 2;
        *x2 = e + g / 2;
        *y2 = f + h / 2;
        return;
    }
    if (sameRow) {
        *y1 = b + d / 2;
        *y2 = f + h / 2;
        if (Fx < Tx) {
            *x1 = a + c;
            *x2 = e;
        } else {
            *x1 = a;
            *x2 = e + g;
        }
        return;
    }
    if (sameCol) {
        *x1 = a + c / 2;
        *x2 = e + g / 2;
        if (Fy < Ty) {
            *y1 = b + d;
            *y2 = f;
        } else {
            *y1 = b;
            *y2 = f + h;
        }
        return;
    }
    double s = (Fy - Ty) / (Fx - Tx);
    bool left = Fx < Tx;
    double qf = c == 0 ? 100.0 : (double)d / c;
    double qt = g == 0 ? 100.0 : (double)h / g;
    // Which side the line crosses: 0 right, 1 bottom, 2 top, 3 left (from end).
    auto side = [&](double q) {
        if ((s > 0 && left && s <= q) || (s <= 0 && left && s > -q)) return 0;
        if ((s > 0 && left && s > q) || (s <= 0 && !left && s <= -q)) return 1;
        if ((s > 0 && !left && s > q) || (s <= 0 && left && s <= -q)) return 2;
        return 3;
    };
    int m = b + d / 2, v = a + c / 2;
    switch (side(qf)) {
        case 0: *x1 = a + c; *y1 = m + s * (c / 2); break;
        case 1: *x1 = v + d / (2 * s); *y1 = b + d; break;
        case 2: *x1 = v - d / (2 * s); *y1 = b; break;
        default: *x1 = a; *y1 = m - s * (c / 2); break;
    }
    int t = f + h / 2, u = e + g / 2;
    switch (side(qt)) {
        case 0: *x2 = e; *y2 = t - s * (g / 2); break;
        case 1: *x2 = u - h / (2 * s); *y2 = f; break;
        case 2: *x2 = u + h / (2 * s); *y2 = f + h; break;
        default: *x2 = e + g; *y2 = t + s * (g / 2); break;
    }
}

void ArcUpdateEndPoints(Widget w, Boolean discardRegion) {
    XmArcPart& a = ArcPart(w);
    if (a.endPointsValid || !a.from || !a.to) return;
    Widget f = a.from, t = a.to;
    float x1, y1, x2, y2;
    ArcEndPoints(XtParent(w), f->core.x, f->core.y, f->core.width + 2 * f->core.border_width,
                 f->core.height + 2 * f->core.border_width, t->core.x, t->core.y,
                 t->core.width + 2 * t->core.border_width, t->core.height + 2 * t->core.border_width, &x1, &y1,
                 &x2, &y2);
    a.from_x = (int)x1;
    a.from_y = (int)y1;
    a.to_x = (int)x2;
    a.to_y = (int)y2;
    a.endPointsValid = True;
    if (discardRegion) ArcDiscardRegion(w);
}

void ArcGetEndPoints(Widget w, short* fromX, short* fromY, short* toX, short* toY) {
    ArcUpdateEndPoints(w, False);
    XmArcPart& a = ArcPart(w);
    *fromX = (short)a.from_x;
    *fromY = (short)a.from_y;
    *toX = (short)a.to_x;
    *toY = (short)a.to_y;
}

void ArcDiscardRegion(Widget w) {
    XmArcPart& a = ArcPart(w);
    if (a.region) XDestroyRegion(a.region);
    a.region = nullptr;
}

Region ArcUnionRegion(Region first, Region second) {
    if (!first && !second) return nullptr;
    Region r = XCreateRegion();
    if (first) XUnionRegion(r, first, r);
    if (second) XUnionRegion(r, second, r);
    if (first) XDestroyRegion(first);
    return r;
}

void ArcHighlight(Widget w) {
    ArcPart(w).highlight = True;
    ArcPart(w).currentGC = ArcPart(w).highlightGC;
    ArcRedisplay(w, nullptr, nullptr);
}

void ArcUnhighlight(Widget w) {
    ArcPart(w).highlight = False;
    ArcPart(w).currentGC = ArcPart(w).normalGC;
    ArcRedisplay(w, nullptr, nullptr);
}
