// The map widget's class methods: creation, window, destruction, resize,
// redisplay, changed resources, the background picture and the font sets.
#include <Xm/MessageB.h>
#include <X11/StringDefs.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "mapwidget/MapWidgetP.h"
#include "qzcat.h"
#include "widgets/WidgetShield.h"
// Last: it defines min and max as macros.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace {

const char* msg(int n, const char* def) { return widgetCatalogMessage(1, n, def); }

// Kept for the life of the process, one per display (a test harness opens
// several displays in turn).
XFontSet fallbackFontSet = nullptr;
// The display on which fallbackFontSet was made. A font set works only with its own display, so
// this is compared before the set is used again.
Display* fallbackDisplay = nullptr;
Display* stippleDisplay = nullptr;

// Forgets what belonged to a display when it closes: the same address may
// come back for the next display.
int forgetDisplay(Display* dpy, XExtCodes*) {
    // Nothing is freed here, as the connection is going away with its resources. Clearing the
    // records makes the next display build its own stipple and fallback font set.
    if (dpy == stippleDisplay) {
        stippleDisplay = nullptr;
        QzmapClassRec.map_class.stipple = 0;
    }
    if (dpy == fallbackDisplay) {
        fallbackDisplay = nullptr;
        fallbackFontSet = nullptr;
    }
    return 0;
}

// XAddExtension gives out codes private to this client, which are needed only to hang a close hook
// on the display. One display may be registered twice, for the stipple and for the fallback fonts;
// the second run of forgetDisplay then finds no match and does nothing.
void watchDisplay(Display* dpy) {
    if (XExtCodes* codes = XAddExtension(dpy)) XESetCloseDisplay(dpy, codes->extension, forgetDisplay);
}

// Follows the Xt converter protocol. With a caller's buffer the font set is stored there, and a
// buffer too small gets the needed size and False. Without one, to->addr points at the static
// result, which the next such conversion overwrites. An unusable or null name falls back to
// "fixed".
Boolean cvtStringToFontSet(Display* dpy, XrmValue*, Cardinal*, XrmValue* from, XrmValue* to, XtPointer*) {
    static XFontSet result;
    char** missing = nullptr;
    int missingCount = 0;
    char* def = nullptr;
    const char* name = static_cast<const char*>(from->addr);
    XFontSet fs = name ? XCreateFontSet(dpy, name, &missing, &missingCount, &def) : nullptr;
    // The list of missing charsets belongs to the caller even when the font set was made. The
    // default string in def does not, and must not be freed.
    if (missing) XFreeStringList(missing);
    if (!fs) {
        // The fallback is built once per display and then shared by every failed conversion there.
        // If "fixed" failed too, the pointer stays null and the next failure tries again.
        if (!fallbackFontSet || fallbackDisplay != dpy) {
            fallbackDisplay = dpy;
            watchDisplay(dpy);
            missing = nullptr;
            fallbackFontSet = XCreateFontSet(dpy, "fixed", &missing, &missingCount, &def);
            if (missing) XFreeStringList(missing);
        }
        fs = fallbackFontSet;
    }
    if (!fs) return False;
    if (to->addr) {
        if (to->size < sizeof(XFontSet)) {
            to->size = sizeof(XFontSet);
            return False;
        }
        *reinterpret_cast<XFontSet*>(to->addr) = fs;
    } else {
        result = fs;
        to->addr = reinterpret_cast<XPointer>(&result);
    }
    to->size = sizeof(XFontSet);
    return True;
}

// A factor of 0 means no holding area and gives 0, without the extra pixel. Factor 2 with radius
// 20 gives 2 * 20 + 1 = 41.
int holdingHeight(MapW mw) {
    return mw->map.holdingFactor ? mw->map.holdingFactor * mw->map.mapRadius + 1 : 0;
}

// Must run again whenever the title changes, since mwExpose uses the stored height as the baseline
// of the title. The rectangle is zeroed first, so a missing title or font leaves it empty.
void computeTitleExtents(MapW mw) {
    mw->map.titleExtents = XRectangle{0, 0, 0, 0};
    if (mw->map.mapTitle && mw->map.size30Font) {
        XRectangle ink, logical;
        XmbTextExtents(mw->map.size30Font, mw->map.mapTitle, static_cast<int>(strlen(mw->map.mapTitle)), &ink,
                       &logical);
        mw->map.titleExtents = logical;
    }
}

void freeBuiltinShapes(MapW mw) {
    for (IconShape*& s : mw->map.builtinShapes) {
        delete s;
        s = nullptr;
    }
}

// The points are x, y pairs, and the third number of each descriptor is the count of pairs: 10
// shorts make the 5 points of the square, whose last point repeats the first to close it. The
// arrays are static and outlast the call, while the descriptors do not.
void makeBuiltinShapes(MapW mw) {
    static short square[] = {-1, -1, 1, -1, 1, 1, -1, 1, -1, -1};
    static short metaConn[] = {-2, -3, -2, 5, -6, 5, -6, -5, -2, -5, -2, -3, 2, -3, 2, -5, 6, -5, 6, 5,
                               2, 5,  2,  -3, 2, 1, -2, 1, -2, 3, -2, 3, 0, 0, 0, -1, 0, -2};
    static short conn[] = {-2, 0, -2, 5, -6, 5, -6, -5, -2, -5, -2, 0, 2, 0, 2, -5, 6, -5, 6, 5, 2, 5, 2, 0};
    QzmapShapeDesc sq{1, 1, 5, square};
    QzmapShapeDesc mc{1, 5, 19, metaConn};
    QzmapShapeDesc cn{1, 5, 12, conn};
    // The first two slots hold separate objects of the same shape, because freeBuiltinShapes
    // deletes each slot on its own.
    mw->map.builtinShapes[0] = new IconShape("square", &sq);
    mw->map.builtinShapes[1] = new IconShape("square", &sq);
    mw->map.builtinShapes[2] = new IconShape("metaConn", &mc);
    mw->map.builtinShapes[3] = new IconShape("Conn", &cn);
}

// The client data is the dialog itself, as showBadAllocDialog registers it. Xt puts off the real
// destruction until the callback has returned.
void okDestroysDialog(Widget w, XtPointer client, XtPointer) {
    wsDestroyWidget(__FILE__, __LINE__, "okDestroysDialog", static_cast<Widget>(client));
    (void)w;
}

// The dialog hangs on the topmost ancestor, not on the map. The call returns without waiting for
// an answer; okDestroysDialog removes the dialog later.
void showBadAllocDialog(Widget w) {
    Widget top = w;
    while (XtParent(top)) top = XtParent(top);
    XmString text = XmStringCreateLocalized(const_cast<char*>(msg(
        1, "Bad Allocation: insufficient resources for operation.\nXWindows does not have sufficient resources for "
           "operation.\nBackground picture not loaded.")));
    XmString ok = XmStringCreateLocalized(const_cast<char*>(msg(2, "OK")));
    XmString title = XmStringCreateLocalized(const_cast<char*>(msg(3, "Bad Alloc Error Dialog")));
    Arg args[8];
    Cardinal n = 0;
    XtSetArg(args[n], XmNdialogTitle, title), ++n;
    XtSetArg(args[n], XmNnoResize, True), ++n;
    XtSetArg(args[n], XmNokLabelString, ok), ++n;
    XtSetArg(args[n], XmNmessageString, text), ++n;
    XtSetArg(args[n], XmNselectionLabelString, text), ++n;
    // Closing through the window manager is ignored, so the user answers with OK and the dialog is
    // destroyed rather than merely hidden.
    XtSetArg(args[n], XmNdeleteResponse, XmDO_NOTHING), ++n;
    XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL), ++n;
    Widget d = wsXmCreateErrorDialog(__FILE__, __LINE__, "showBadAllocDialog", top,
                                     const_cast<char*>("BadAlloc_Error_Dialog"), args, n);
    if (d) {
        XtManageChild(d);
        if (Widget c = XmMessageBoxGetChild(d, XmDIALOG_CANCEL_BUTTON))
            wsDestroyWidget(__FILE__, __LINE__, "showBadAllocDialog", c);
        if (Widget h = XmMessageBoxGetChild(d, XmDIALOG_HELP_BUTTON))
            wsDestroyWidget(__FILE__, __LINE__, "showBadAllocDialog", h);
        XtAddCallback(d, XmNokCallback, okDestroysDialog, d);
    }
    // Motif keeps its own copies of compound strings set as resources, so these can go whether or
    // not the dialog was made.
    XmStringFree(text);
    XmStringFree(ok);
    XmStringFree(title);
}

// Makes the widget's background pixmap from backgroundGraphics.
void renderBackground(Widget w) {
    MapW mw = mapOf(w);
    Display* dpy = XtDisplay(w);
    XImage* given = mw->map.backgroundGraphics;
    // The widget owns this pixmap: it is freed here when replaced, and in mwDestroy. Both
    // XtUnspecifiedPixmap and None stand for no pixmap and must never reach XFreePixmap.
    Pixmap previous = w->core.background_pixmap;
    bool hadPrevious = previous != XtUnspecifiedPixmap && previous != None;
    if (!given) {
        // The picture was taken away. The resource is reset before the pixmap is freed, so the
        // widget never refers to a freed id.
        if (hadPrevious) {
            XtVaSetValues(w, XtNbackgroundPixmap, XtUnspecifiedPixmap, nullptr);
            XFreePixmap(dpy, previous);
        }
        return;
    }
    XImage* picture = given;
    XImage* scaled = nullptr;
    // A picture that already has the map's size is used as it is. Otherwise a scaled copy is made,
    // which this function owns and destroys at the end; the given image is left alone.
    if (given->width != mw->map.mapWidth || given->height != mw->map.mapHeight) {
        scaled = mwScaleImage(dpy, given, mw->map.mapWidth, mw->map.mapHeight, mw->map.mapAreaHeight,
                              mw->map.mapBackground);
        // Getting the same image back counts as a failure to scale. Dropping the pointer also
        // keeps the XDestroyImage below from destroying the image the widget was given.
        if (scaled == given) scaled = nullptr;
        picture = scaled;
        if (!scaled) {
            String params[1] = {const_cast<char*>(msg(4, "resized background graphics - ignoring"))};
            Cardinal np = 1;
            XtAppWarningMsg(XtWidgetToApplicationContext(w), "allocError", "graphics", "QZw",
                            msg(5, "Not enough memory for %s."), params, &np);
        }
    }
    Pixmap pm = 0;
    if (picture && mw->map.mapWidth && mw->map.mapHeight) {
        // A one-bit picture needs a pixmap of the screen's default depth, because it is painted in
        // two colours below rather than copied.
        unsigned depth = picture->depth == 1 ? DefaultDepthOfScreen(XtScreen(w)) : picture->depth;
        // Only the error of this request may stop the picture: an earlier
        // failure elsewhere in the program is set aside and put back after.
        int earlier = qzwErrorTreat;
        qzwErrorTreat = 0;
        XFlush(dpy);
        XSync(dpy, False);
        // XCreatePixmap returns an id at once, even when the server has no memory for it. The
        // error comes later, so the XSync below must run before qzwErrorTreat is tested.
        pm = XCreatePixmap(dpy, RootWindowOfScreen(XtScreen(w)), mw->map.mapWidth, mw->map.mapHeight, depth);
        XFlush(dpy);
        XSync(dpy, False);
        if (qzwErrorTreat) {
            XFreePixmap(dpy, pm);
            pm = 0;
            // The old picture goes as well, so the map is left plain. Clearing hadPrevious stops
            // the last line of the function from freeing that pixmap a second time.
            if (hadPrevious) {
                XtVaSetValues(w, XtNbackgroundPixmap, XtUnspecifiedPixmap, nullptr);
                XFreePixmap(dpy, previous);
                hadPrevious = false;
            }
            showBadAllocDialog(w);
            // Brings in errors caused by the requests just above before the earlier value of
            // qzwErrorTreat is put back.
            XFlush(dpy);
            XSync(dpy, False);
        }
        qzwErrorTreat = earlier;
        if (pm) {
            XGCValues v;
            v.foreground = mw->map.mapBackground;
            v.background = mw->map.mapBackground;
            GC gc = XCreateGC(dpy, pm, GCForeground | GCBackground, &v);
            // For a one-bit picture the foreground paints the set bits black and the background
            // paints the clear bits in the map's colour.
            if (picture->depth == 1) {
                XSetForeground(dpy, gc, BlackPixelOfScreen(XtScreen(w)));
                XSetBackground(dpy, gc, mw->map.mapBackground);
            }
            XPutImage(dpy, pm, gc, picture, 0, 0, 0, 0, picture->width, picture->height);
            XFreeGC(dpy, gc);
        }
    }
    if (scaled) XDestroyImage(scaled);
    // The new pixmap, or none, is installed before the old one is freed. This call runs
    // mwSetValues, which is why mwExpose clears backgroundDirty beforehand.
    XtVaSetValues(w, XtNbackgroundPixmap, pm ? pm : XtUnspecifiedPixmap, nullptr);
    XSync(dpy, False);
    if (pm && hadPrevious && previous != pm) XFreePixmap(dpy, previous);
}

}  // namespace

void mwClassInitialize() {
    // Xt compiles the resource list after this, in the class part initialize.
    mwKeepResourceNames(QzmapClassRec.core_class.resources, QzmapClassRec.core_class.num_resources);
    // Converted font sets are cached per display. No destructor is registered, so Xt does not free
    // them, which the shared fallback set relies on.
    XtSetTypeConverter(XtRString, XtRFontSet, cvtStringToFontSet, nullptr, 0, XtCacheByDisplay, nullptr);
}

// Xt calls this for the class itself and again for each subclass, so the square is registered only
// while the class has no shapes.
void mwClassPartInitialize(WidgetClass wc) {
    static short square[] = {-1, -1, 1, -1, 1, 1, -1, 1, -1, -1};
    QzmapShapeDesc sq{1, 1, 5, square};
    if (QzmapClassRec.map_class.shapeCount == 0) mwRegisterShape("square", &sq);
    IconC::offset = reinterpret_cast<QzmapClassRecord*>(wc)->map_class.iconOffset;
}

void mwInitialize(Widget, Widget neww, ArgList, Cardinal*) {
    MapW mw = mapOf(neww);
    Display* dpy = XtDisplay(neww);
    Screen* scr = XtScreen(neww);
    QzmapClassPart& cls = QzmapClassRec.map_class;
    // The stipple is shared by the widgets of the class and lives on one display. It is made again
    // when a widget appears on another.
    if (!cls.stipple || stippleDisplay != dpy) {
        stippleDisplay = dpy;
        watchDisplay(dpy);
        static char bits[] = {0x01, 0x02};
        cls.stipple = XCreateBitmapFromData(dpy, RootWindowOfScreen(scr), bits, 2, 2);
    }
    if (mw->map.mapWidth) neww->core.width = mw->map.mapWidth;
    if (mw->map.mapHeight) neww->core.height = mw->map.mapHeight;
    // Xt cannot realize a widget of zero width or height, so 100 stands in when neither the map
    // nor the core size was given.
    if (!neww->core.width) neww->core.width = 100;
    if (!neww->core.height) neww->core.height = 100;
    // Zero asks for the display's own multi-click time, and 275 milliseconds serve if that is zero
    // too.
    if (!mw->map.clickDelay) {
        mw->map.clickDelay = XtGetMultiClickTime(dpy);
        if (!mw->map.clickDelay) mw->map.clickDelay = 275;
    }
    mw->map.clickCount = 0;
    mw->map.clickTimer = 0;
    mw->map.pendingClick = nullptr;
    mw->map.damage = nullptr;
    mw->map.drawingConnections = mw->map.drawingSuspended = mw->map.pumpingEvents = mw->map.moving = False;
    mw->map.moveEnded = nullptr;
    if (!mw->map.mapRadius) mw->map.mapRadius = 20;
    // The resource string belongs to the caller. The widget keeps its own copy, which mwSetValues
    // and mwDestroy free.
    if (mw->map.mapTitle) mw->map.mapTitle = XtNewString(mw->map.mapTitle);
    computeTitleExtents(mw);
    // Needs the default radius set above. With factor 2, radius 20 and height 300, the holding
    // area takes 41 and leaves 259 for the map area.
    mw->map.holdingAreaHeight = static_cast<short>(mw->map.holdingFactor * mw->map.mapRadius + 1);
    mw->map.mapAreaHeight = static_cast<Dimension>(neww->core.height - mw->map.holdingAreaHeight);
    mw->map.mapAreaWidth = neww->core.width;
    neww->core.background_pixel = mw->map.mapBackground;

    XGCValues v;
    Window root = RootWindowOfScreen(scr);
    v.background = mw->map.mapBackground;
    // These three GCs are private, not shared through Xt, because drawing changes their colours
    // and clipping. mwDestroy frees them.
    mw->map.normalGC = XCreateGC(dpy, root, GCBackground, &v);
    v.function = GXxor;
    // With exclusive or, drawing over the map background gives black and drawing again restores
    // it. For background 0xFFFFFF and black 0 the value is 0xFFFFFF: the pixel turns to 0, then
    // back to 0xFFFFFF.
    v.foreground = mw->map.mapBackground ^ BlackPixelOfScreen(scr);
    mw->map.rubberBandGC = XCreateGC(dpy, root, GCFunction | GCForeground | GCBackground, &v);
    v.foreground = BlackPixelOfScreen(scr);
    v.fill_style = FillStippled;
    v.stipple = cls.stipple;
    // The structure still holds GXxor, but GCFunction is not in the mask, so this GC keeps the
    // default copy function.
    mw->map.stippleGC = XCreateGC(dpy, root, GCForeground | GCBackground | GCFillStyle | GCStipple, &v);
    mw->map.frameTopGC = mw->map.frameBottomGC = nullptr;

    mw->map.icons = nullptr;
    mw->map.connections = nullptr;
    mw->map.backbones = nullptr;
    mw->map.iconCount = mw->map.iconCapacity = mw->map.connCount = mw->map.connCapacity = 0;
    mw->map.iconIndex = nullptr;
    mw->map.backboneCount = mw->map.backboneCapacity = 0;
    mw->map.iconHoles = mw->map.connHoles = mw->map.backboneHoles = 0;
    mw->map.armedHandle = 0;
    mw->map.currentFontSet = mw->map.size30Font;
    // The picture is not made here; the first mwExpose that gets that far renders it.
    mw->map.backgroundDirty = mw->map.backgroundGraphics != nullptr;
    mw->map.mapHeight = mw->map.unzoomedHeight = neww->core.height;
    mw->map.mapWidth = mw->map.unzoomedWidth = neww->core.width;
    mw->map.zoomX = mw->map.zoomY = mw->map.windowX = mw->map.windowY = 0;
    mw->map.zoomFactor = 0.0f;
    mw->map.drawWindow = 0;
    for (IconShape*& s : mw->map.builtinShapes) s = nullptr;
    makeBuiltinShapes(mw);
    mwCreateScrollBars(neww);
}

void mwRealize(Widget w, XtValueMask* mask, XSetWindowAttributes* attrs) {
    MapW mw = mapOf(w);
    // Keeps these events from passing up to ancestor windows when the map's window does not select
    // them.
    attrs->do_not_propagate_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                                   PointerMotionMask;
    *mask |= CWDontPropagate;
    XtCreateWindow(w, InputOutput, CopyFromParent, *mask, attrs);
    // The window takes the map's size, which can exceed the core size under zoom. X rejects a zero
    // dimension, hence the 1.
    XResizeWindow(XtDisplay(w), XtWindow(w), mw->map.mapWidth ? mw->map.mapWidth : 1,
                  mw->map.mapHeight ? mw->map.mapHeight : 1);
    mw->map.drawWindow = XtWindow(w);
}

void mwDestroy(Widget w) {
    MapW mw = mapOf(w);
    Display* dpy = XtDisplay(w);
    // A pending click would otherwise fire on freed memory.
    mwCancelClickTimer(mw);
    // Raises the flag registered in moveEnded, so whoever holds it can learn that the widget is
    // gone.
    if (mw->map.moveEnded) *mw->map.moveEnded = True;
    XFreeGC(dpy, mw->map.normalGC);
    XFreeGC(dpy, mw->map.rubberBandGC);
    XFreeGC(dpy, mw->map.stippleGC);
    if (mw->map.frameTopGC) XtReleaseGC(w, mw->map.frameTopGC);
    if (mw->map.frameBottomGC) XtReleaseGC(w, mw->map.frameBottomGC);
    freeBuiltinShapes(mw);
    // Connections go before icons, because their from and to ends point at icons. Empty slots in
    // the icon and backbone arrays are harmless, as deleting null does nothing.
    for (int i = 0; i < mw->map.connCount; ++i) mwDeleteConn(mw, i);
    for (int i = 0; i < mw->map.iconCount; ++i) delete mw->map.icons[i];
    delete mw->map.iconIndex;
    mw->map.iconIndex = nullptr;
    for (int i = 0; i < mw->map.backboneCount; ++i) delete mw->map.backbones[i];
    free(mw->map.connections);
    free(mw->map.icons);
    free(mw->map.backbones);
    mw->map.connections = nullptr;
    mw->map.icons = nullptr;
    mw->map.backbones = nullptr;
    mw->map.connCount = mw->map.iconCount = mw->map.backboneCount = 0;
    XtFree(mw->map.mapTitle);
    mw->map.mapTitle = nullptr;
    Pixmap pm = w->core.background_pixmap;
    if (pm != XtUnspecifiedPixmap && pm != None) XFreePixmap(dpy, pm);
    w->core.background_pixmap = XtUnspecifiedPixmap;
}

void mwResizeStep(Widget w, Boolean withCallback) {
    MapW mw = mapOf(w);
    // While this is set, mwExpose draws no symbols from half-updated sizes. The former value is
    // restored at the end, so a suspension begun elsewhere stays in force.
    Boolean wasSuspended = mw->map.drawingSuspended;
    mw->map.drawingSuspended = True;
    int prevAreaH = mw->map.mapAreaHeight, prevAreaW = mw->map.mapAreaWidth;
    // A zoomed, scrolling map keeps its own size and the core size is just the visible part.
    // Otherwise the map follows the core size.
    if (!(mw->map.scrolling && mw->map.zoomFactor != 0.0f)) {
        mw->map.mapWidth = w->core.width;
        mw->map.mapHeight = w->core.height;
    }
    // A map of 800 by 600 in a core of 400 by 300 gets its full window back here, placed at the
    // origin; the scroll offset is applied again further down.
    if (XtIsRealized(w) && (mw->map.mapWidth != w->core.width || mw->map.mapHeight != w->core.height)) {
        XMoveResizeWindow(XtDisplay(w), XtWindow(w), 0, 0, mw->map.mapWidth ? mw->map.mapWidth : 1,
                          mw->map.mapHeight ? mw->map.mapHeight : 1);
        mw->map.windowX = mw->map.windowY = 0;
    }
    // The full height is stored for now; mwExpose takes the holding area off again.
    mw->map.mapAreaWidth = mw->map.mapWidth;
    mw->map.mapAreaHeight = mw->map.mapHeight;
    int bars = mwUpdateScrollBars(w);
    bool redisplay = false;
    if (withCallback && XtIsRealized(w)) {
        QzmapResizeCallbackStruct cb;
        cb.reason = XmCR_RESIZE;
        cb.event = nullptr;
        // When mwUpdateScrollBars returns 3, a core of 400 by 300 is reported as 383 by 283.
        cb.width = w->core.width - (bars == 3 ? 17 : 0);
        cb.height = w->core.height - (bars == 3 ? 17 : 0);
        cb.x = w->core.x;
        cb.y = w->core.y;
        cb.radius = mw->map.mapRadius;
        XtCallCallbackList(w, mw->map.resizeCallback, &cb);
        // The callback may write a new radius into the structure, which is adopted here and forces
        // a redraw.
        if (cb.radius != mw->map.mapRadius) {
            mw->map.mapRadius = cb.radius;
            redisplay = true;
        }
    }
    if ((mw->map.zoomX || mw->map.zoomY) && mw->map.fromMainWin) {
        // Keeps the offset from running past the map's far edge: with map width 800 and core width
        // 400, an offset of 500 becomes 400. A map narrower than the core is left as it is.
        if (mw->map.mapWidth - w->core.width < mw->map.zoomX && mw->map.mapWidth >= w->core.width)
            mw->map.zoomX = mw->map.mapWidth - w->core.width;
        if (mw->map.mapHeight - w->core.height < mw->map.zoomY && mw->map.mapHeight >= w->core.height)
            mw->map.zoomY = mw->map.mapHeight - w->core.height;
        if (XtIsRealized(w)) XMoveWindow(XtDisplay(w), XtWindow(w), -mw->map.zoomX, -mw->map.zoomY);
    }
    if (mw->map.backgroundGraphics) {
        int h = holdingHeight(mw);
        if (prevAreaH - h != mw->map.mapAreaHeight || prevAreaW != mw->map.mapAreaWidth) {
            mw->map.backgroundDirty = True;
            redisplay = true;
        }
    }
    mw->map.drawingSuspended = wasSuspended;
    // Zero width and height mean the whole window, and True makes the server send an Expose, so
    // the drawing happens later in mwExpose.
    if (redisplay && XtIsRealized(w)) XClearArea(XtDisplay(w), XtWindow(w), 0, 0, 0, 0, True);
}

void mwResize(Widget w) { mwResizeStep(w, True); }

void mwExpose(Widget w, XEvent*, Region region) {
    MapW mw = mapOf(w);
    if (!XtIsRealized(w)) return;
    if (region && XEmptyRegion(region)) return;
    // qzwErrorTreat belongs to the background pixmap request alone: a failure
    // elsewhere in the program never stops the map from drawing.
    Display* dpy = XtDisplay(w);
    // Worked out afresh on each exposure, since radius, factor and map size may have changed since
    // the last one. The picture and the drawing below use these values.
    mw->map.holdingAreaHeight = static_cast<short>(holdingHeight(mw));
    mw->map.mapAreaHeight = static_cast<Dimension>(mw->map.mapHeight - mw->map.holdingAreaHeight);
    mw->map.mapAreaWidth = mw->map.mapWidth;
    if (mw->map.mapTitle) {
        mw->map.currentFontSet = mw->map.size30Font;
        XSetForeground(dpy, mw->map.normalGC, mw->map.titleColor);
        mwDrawString(w, mw->map.normalGC, 5, mw->map.titleExtents.height, mw->map.mapTitle);
    }
    if (mw->map.holdingFactor && mw->map.holdingAreaTitle) {
        mw->map.currentFontSet = mw->map.size30Font;
        mwDrawString(w, mw->map.normalGC, 5, mw->map.mapAreaHeight + 16, mw->map.holdingAreaTitle);
    }
    // The titles above are drawn even while drawing is suspended; the picture and the symbols are
    // not.
    if (mw->map.drawingSuspended) return;
    if (!mw->map.iconCount && !mw->map.connCount && !mw->map.backboneCount && !mw->map.backgroundDirty &&
        !mw->map.holdingFactor)
        return;
    if (mw->map.backgroundDirty) {
        // Cleared first: setting the new pixmap runs set values, which must
        // not ask for the picture again.
        mw->map.backgroundDirty = False;
        renderBackground(w);
    }
    // Symbols wholly outside the exposure's box are passed over without
    // asking the region; a small exposure of a big map meets few others.
    XRectangle box = {0, 0, 0, 0};
    if (region) {
        XSetRegion(dpy, mw->map.normalGC, region);
        XSetRegion(dpy, mw->map.stippleGC, region);
        XClipBox(region, &box);
    }
    // The box is half open on its far sides: one at x 100 with width 50 covers 100 to 149, so a
    // symbol starting at 150 is outside and one ending at 100 is not. Without a region nothing
    // counts as outside.
    auto outsideBox = [&](int x0, int y0, int x1, int y1) {
        return region && (x1 < box.x || y1 < box.y || x0 >= box.x + box.width || y0 >= box.y + box.height);
    };
    // The order sets what lies on top: backbones first, then connections, then icons. Null entries
    // are empty slots.
    for (int i = 0; i < mw->map.backboneCount; ++i)
        if (mw->map.backbones[i]) mw->map.backbones[i]->draw(w);
    mw->map.drawingConnections = True;
    for (int i = 0; i < mw->map.connCount; ++i) {
        ConnC* c = mw->map.connections[i];
        if (!c) continue;
        // A line without label lies within 5 pixels of its ends: one wholly
        // outside the exposure would be clipped away entirely.
        if (region && c->to && (c->flags & iconLabelHidden || !*c->label)) {
            // The margin of 6 leaves a pixel to spare: ends at x 10 and 40 give 4 to 46. The cheap
            // box test runs before the region is asked.
            int x0 = std::min(c->from->x, c->to->x) - 6, y0 = std::min(c->from->y, c->to->y) - 6;
            int x1 = std::max(c->from->x, c->to->x) + 6, y1 = std::max(c->from->y, c->to->y) + 6;
            if (outsideBox(x0, y0, x1, y1) || XRectInRegion(region, x0, y0, x1 - x0, y1 - y0) == RectangleOut)
                continue;
        }
        c->draw(w, False);
    }
    mw->map.drawingConnections = False;
    for (int i = 0; i < mw->map.iconCount; ++i) {
        IconC* ic = mw->map.icons[i];
        if (!ic) continue;
        const XRectangle& b = ic->bounds;
        // Icons that are moving, or whose bounds are still empty, are drawn regardless, because
        // their bounds cannot rule them out.
        if (!ic->moving && b.width && b.height && outsideBox(b.x, b.y, b.x + b.width, b.y + b.height)) continue;
        ic->draw(w, False, region);
    }
    if (mw->map.holdingFactor) {
        XSetForeground(dpy, mw->map.normalGC, mw->map.lineColor);
        mwDrawLine(w, mw->map.normalGC, 0, mw->map.mapAreaHeight + 1, mw->map.mapWidth, mw->map.mapAreaHeight + 1);
    }
    // Drawing outside an exposure uses the same GCs and would otherwise stay clipped to this
    // region.
    XSetClipMask(dpy, mw->map.normalGC, None);
    XSetClipMask(dpy, mw->map.stippleGC, None);
}

Boolean mwSetValues(Widget current, Widget request, Widget neww, ArgList, Cardinal*) {
    MapW cur = mapOf(current), req = mapOf(request), nw = mapOf(neww);
    bool redisplay = false;
    // New resources (shadows, radius, colours) change what the next draw of
    // an icon paints: none is known any more to paint what it last painted.
    for (int i = 0; i < nw->map.iconCount; ++i)
        if (IconC* ic = nw->map.icons[i]) ic->painted = XRectangle{0, 0, 0, 0};
    // Addresses are compared, not text. An untouched title still carries the widget's own copy,
    // which must then be neither freed nor copied.
    if (req->map.mapTitle != cur->map.mapTitle) {
        XtFree(cur->map.mapTitle);
        nw->map.mapTitle = req->map.mapTitle ? XtNewString(req->map.mapTitle) : nullptr;
        computeTitleExtents(nw);
        redisplay = true;
    }
    // Without zoom the map takes the core size. Under zoom the sizes are put back from the current
    // widget, so only a change of zoomFactor below alters them.
    if (req->map.zoomFactor == 0.0f || !nw->map.scrolling) {
        nw->map.mapHeight = nw->map.unzoomedHeight = neww->core.height;
        nw->map.mapWidth = nw->map.unzoomedWidth = neww->core.width;
        nw->map.zoomX = nw->map.zoomY = 0;
    } else {
        nw->map.mapHeight = cur->map.mapHeight;
        nw->map.mapWidth = cur->map.mapWidth;
        nw->map.unzoomedHeight = cur->map.unzoomedHeight;
        nw->map.unzoomedWidth = cur->map.unzoomedWidth;
    }
    // The requested map size is taken as the unzoomed one. Width 400 with factor 2 gives a map 800
    // wide, and an offset of 50 becomes 100. Factor 0 keeps the core size set above.
    if (nw->map.scrolling && req->map.zoomFactor != cur->map.zoomFactor) {
        nw->map.unzoomedHeight = req->map.mapHeight;
        nw->map.unzoomedWidth = req->map.mapWidth;
        float z = req->map.zoomFactor;
        if (z != 0.0f) {
            nw->map.mapHeight = static_cast<Dimension>(z * nw->map.unzoomedHeight);
            nw->map.mapWidth = static_cast<Dimension>(z * nw->map.unzoomedWidth);
            nw->map.zoomX = static_cast<int>(z * req->map.zoomX);
            nw->map.zoomY = static_cast<int>(z * req->map.zoomY);
        }
        nw->map.windowX = nw->map.windowY = 0;
        if (XtIsRealized(neww))
            XMoveResizeWindow(XtDisplay(neww), XtWindow(neww), 0, 0, nw->map.mapWidth ? nw->map.mapWidth : 1,
                              nw->map.mapHeight ? nw->map.mapHeight : 1);
        // Called without the resize callback, and after the new sizes are in place, since it works
        // from them.
        mwResizeStep(neww, False);
        redisplay = true;
    }
    // A picture changed to null counts too: renderBackground then removes the old pixmap.
    if (req->map.backgroundGraphics != cur->map.backgroundGraphics) nw->map.backgroundDirty = True;
    // Catches a changed holding area: at height 300 and radius 20, going from factor 2 to 3 needs
    // 239 where 259 was stored.
    if (nw->map.backgroundGraphics && nw->map.mapHeight - holdingHeight(nw) != nw->map.mapAreaHeight)
        nw->map.backgroundDirty = True;
    if (req->map.mapRadius != cur->map.mapRadius || req->map.holdingFactor != cur->map.holdingFactor)
        redisplay = true;
    // True makes Xt clear the window and cause an exposure, in which mwExpose renders a dirty
    // picture.
    return nw->map.backgroundDirty || redisplay;
}
