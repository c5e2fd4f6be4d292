// The graph widget class: resources, class methods, sizing, scrolling and
// the batch bracket around arc drawing.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>
#include <Xm/GadgetP.h>

#include "ArcP.h"
#include "GraphActions.h"
#include "GraphP.h"

// Lays out, sizes and repaints a Motif manager widget holding nodes and the arcs that join them.
// Nodes live in the Composite child list, arcs in a separate array in the graph part, and methods
// walk whichever they need. Code that moves nodes keeps one order: erase the arcs at their old
// ends, configure the nodes, mark the ends stale, recompute core.visible, then redraw. Work that
// arrives while the graph is hidden is remembered in changeManagedPending and fitPending, and the
// next Redisplay that finds it visible carries it out. Loops that draw many arcs are bracketed by
// GraphBeginBatch and GraphEndBatch, which do not nest.
Dimension nn_width = 60, nn_height = 30;
XmGraphList rootsList = {nullptr, 0, 0};
GraphRectangleList rectangle_list;
GraphLineList line_list;

namespace {

XtAccelerators helpAccelerators = nullptr;

// Keyboard and button events that applyMask takes away from a node's own window in edit mode. Each
// of these bits is also legal in a do-not-propagate mask, which is why one constant can serve both
// masks.
const long kInputBits = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | ButtonMotionMask;

// The built-in child and parent cursors: 16 x 16, one row of bits per line,
// '#' a set bit.
const char* const kChildRows[16] = {
    "................", "......#####.....", "....##.....##...", "...#.........#..",
    "...#...###...#..", "..#...##..#...#.", "..#...##......#.", "..#...##......#.",
    "..#...##......#.", "..#...##..#...#.", "...#...###...#..", "...#.........#..",
    ".#.###.....##...", ".##...#####.....", ".###............", "................"};
// Shares the mask below with the child figure. packRows reads exactly 16 characters from each of
// 16 strings, so an edited row must keep that length.
const char* const kParentRows[16] = {
    "................", "......#####.....", "....##.....##...", "...#.........#..",
    "...#..#####..#..", "..#...##..##..#.", "..#...##..##..#.", "..#...##..##..#.",
    "..#...#####...#.", "..#...##......#.", "...#..##.....#..", "...#.........#..",
    ".#.###.....##...", ".##...#####.....", ".###............", "................"};
// Covers every set bit of both figures plus a rim around them. The server shows only cursor pixels
// whose mask bit is set, so a figure widened past this shape would be clipped.
const char* const kMaskRows[16] = {
    ".....#######....", "...###########..", "..#############.", "..#############.",
    ".###############", ".###############", ".###############", ".###############",
    ".###############", ".###############", ".###############", "###############.",
    "###############.", "##############..", "############....", "#####..........."};

// Packs the rows into X bitmap order: two bytes a row, the leftmost pixel in the lowest bit. A '#'
// in column 9 of row 3 lands in out[2 * 3 + 9 / 8] = out[7], as bit 1 << (9 % 8) = 2. Both bytes
// are cleared first, because the bits are or-ed in and the caller's arrays start uninitialised.
void packRows(const char* const rows[16], unsigned char out[32]) {
    for (int r = 0; r < 16; ++r) {
        out[2 * r] = out[2 * r + 1] = 0;
        for (int c = 0; c < 16; ++c)
            if (rows[r][c] == '#') out[2 * r + c / 8] |= (unsigned char)(1 << (c % 8));
    }
}

// The two bit arrays live on the stack only for the duration of the call, and the caller receives
// the cursor id.
Cursor builtinCursor(Widget w, const char* const rows[16]) {
    unsigned char bits[32], mask[32];
    packRows(rows, bits);
    packRows(kMaskRows, mask);
    return CursorFromBitmaps(w, bits, mask, 16, 16, 1, 14);
}

void ClassInitialize();
void Initialize(Widget request, Widget nw, ArgList, Cardinal*);
void Destroy(Widget w);
void Resize(Widget w);
void Redisplay(Widget w, XEvent* event, Region region);
Boolean SetValues(Widget current, Widget request, Widget nw, ArgList, Cardinal*);
XtGeometryResult QueryGeometry(Widget w, XtWidgetGeometry* proposed, XtWidgetGeometry* preferred);
XtGeometryResult GeometryManager(Widget child, XtWidgetGeometry* request, XtWidgetGeometry* reply);
void ChangeManaged(Widget w);
void InsertChild(Widget child);
void DeleteChild(Widget child);

// The spacings are given and read in the manager's unit type and kept in
// pixels, the child spacing along the orientation and the sibling spacing
// across it, as convertSpacings converts them. The import leaves a given
// value in its unit: initialize and set values convert it once, from the
// unit type and orientation that the same call settles (converting here as
// well would convert it twice, and along the other axis).
void ChildSpacingExport(Widget w, int offset, XtArgVal* value) {
    // XmNchildSpacing runs along the orientation, so a vertical graph converts it with the
    // vertical resolution; the sibling spacing below takes the other axis. The choice must mirror
    // convertSpacings, or a value read back would be scaled by the wrong axis.
    if (GraphPart(w).orientation == XmVERTICAL)
        XmeFromVerticalPixels(w, offset, value);
    else
        XmeFromHorizontalPixels(w, offset, value);
}
void SiblingSpacingExport(Widget w, int offset, XtArgVal* value) {
    if (GraphPart(w).orientation == XmVERTICAL)
        XmeFromHorizontalPixels(w, offset, value);
    else
        XmeFromVerticalPixels(w, offset, value);
}
XmImportOperator SpacingImport(Widget, int, XtArgVal*) { return XmSYNTHETIC_LOAD; }

// Answers whether the caller's argument list mentions a resource, whatever value it carries. A
// null list counts as empty.
bool namesArg(ArgList args, Cardinal n, const char* name) {
    for (Cardinal i = 0; args && i < n; ++i)
        if (std::strcmp(args[i].name, name) == 0) return true;
    // Reached for an empty list too, so SetValues can pass a count of 0 when it was handed no
    // count.
    return false;
}

#define OFF(f) XtOffsetOf(XmGraphRec, graph.f)
#define CB(name, field) \
    {(String)name, (String)XmCCallback, (String)XmRCallback, sizeof(XtCallbackList), OFF(field), XmRImmediate, nullptr}
// Defaults given as XmRString pass through a resource converter, while XmRImmediate ones are
// stored as they stand. Three defaults are placeholders that Initialize replaces: None for the
// child and parent cursors, and null for defaultNodeClass. Each size must match the type of its
// field in the graph part, since Xt copies that many bytes to the offset.
XtResource resources[] = {
    {(String)XmNptrCursor, (String)XmCCursor, (String)XmRCursor, sizeof(Cursor), OFF(ptrCursor), XmRString,
     (XtPointer) "left_ptr"},
    {(String)XmNmotionCursor, (String)XmCCursor, (String)XmRCursor, sizeof(Cursor), OFF(motionCursor), XmRString,
     (XtPointer) "fleur"},
    {(String)XmNindicateCursor, (String)XmCCursor, (String)XmRCursor, sizeof(Cursor), OFF(indicateCursor),
     XmRString, (XtPointer) "crosshair"},
    {(String)XmNindicateChildCursor, (String)XmCCursor, (String)XmRCursor, sizeof(Cursor),
     OFF(indicateChildCursor), XmRImmediate, (XtPointer)None},
    {(String)XmNindicateParentCursor, (String)XmCCursor, (String)XmRCursor, sizeof(Cursor),
     OFF(indicateParentCursor), XmRImmediate, (XtPointer)None},
    {(String)XmNdoubleClickInterval, (String) "DoubleClickInterval", (String)XmRInt, sizeof(int),
     OFF(doubleClickInterval), XmRImmediate, (XtPointer)250},
    {(String)XmNallowMultipleSelections, (String) "AllowMultipleSelections", (String)XmRBoolean, sizeof(Boolean),
     OFF(allowMultipleSelections), XmRString, (XtPointer) "True"},
    {(String)XmNeditable, (String)XmCEditable, (String)XmRBoolean, sizeof(Boolean), OFF(editable), XmRString,
     (XtPointer) "False"},
    {(String)XmNshowCrossingArcs, (String) "ShowCrossingArcs", (String)XmRBoolean, sizeof(Boolean),
     OFF(showCrossingArcs), XmRString, (XtPointer) "True"},
    {(String)XmNmovableNodes, (String) "MovableNodes", (String)XmRBoolean, sizeof(Boolean), OFF(movableNodes),
     XmRString, (XtPointer) "TRUE"},
    {(String)XmNautoLayoutMode, (String) "AutoLayoutMode", (String)XmRAutoLayoutType, sizeof(int),
     OFF(autoLayoutMode), XmRString, (XtPointer) "never"},
    {(String)XmNreLayout, (String) "ReLayout", (String)XmRBoolean, sizeof(Boolean), OFF(reLayout), XmRString,
     (XtPointer) "False"},
    {(String)XmNreorient, (String) "Reorient", (String)XmRBoolean, sizeof(Boolean), OFF(reorient), XmRString,
     (XtPointer) "False"},
    {(String)XmNtwinsVisible, (String) "TwinsVisible", (String)XmRBoolean, sizeof(Boolean), OFF(twinsVisible),
     XmRString, (XtPointer) "True"},
    {(String)XmNorientation, (String)XmCOrientation, (String)XmROrientation, sizeof(unsigned char),
     OFF(orientation), XmRImmediate, (XtPointer)XmHORIZONTAL},
    {(String)XmNarcDrawMode, (String) "ArcDrawMode", (String)XmRArcDrawMode, sizeof(unsigned char),
     OFF(arcDrawMode), XmRString, (XtPointer) "position_relative"},
    {(String)XmNchildSpacing, (String) "ChildSpacing", (String)XmRInt, sizeof(int), OFF(childSpacing), XmRString,
     (XtPointer) "40"},
    {(String)XmNsiblingSpacing, (String) "SiblingSpacing", (String)XmRInt, sizeof(int), OFF(siblingSpacing),
     XmRString, (XtPointer) "30"},
    CB(XmNnewArcCallback, newArcCallback),
    CB(XmNnewNodeCallback, newNodeCallback),
    CB(XmNnodeMovedCallback, nodeMovedCallback),
    CB(XmNarcMovedCallback, arcMovedCallback),
    {(String)XmNlayoutProc, (String) "LayoutProc", (String)XmRPointer, sizeof(XmGraphLayoutProc), OFF(layoutProc),
     XmRImmediate, (XtPointer)DefaultLayoutProc},
    CB(XmNdefaultActionCallback, defaultActionCallback),
    CB(XmNselectNodeCallback, selectNodeCallback),
    CB(XmNdeselectCallback, deselectCallback),
    CB(XmNselectArcCallback, selectArcCallback),
    CB(XmNselectSubgraphCallback, selectSubgraphCallback),
    // Pointer-sized: a class pointer held in an int loses its upper half on
    // 64-bit machines.
    {(String)XmNdefaultNodeClass, (String) "DefaultNodeClass", (String)XmRPointer, sizeof(WidgetClass),
     OFF(defaultNodeClass), XmRImmediate, nullptr},
    CB(XmNinitializeDataCallback, initializeDataCallback),
    CB(XmNfreeDataCallback, freeDataCallback),
    {(String)XmNsnapGridOn, (String) "SnapGridOn", (String)XmRBoolean, sizeof(Boolean), OFF(snapGridOn),
     XmRImmediate, (XtPointer)False},
    {(String)XmNsnapGridSize, (String) "SnapGridSize", (String)XmRCardinal, sizeof(Cardinal), OFF(snapGridSize),
     XmRImmediate, (XtPointer)10},
    {(String)XmNinteractiveArcDirection, (String) "InteractiveArcDirection", (String)XmRArcDirection,
     sizeof(unsigned char), OFF(interactiveArcDirection), XmRImmediate, (XtPointer)XmUNDIRECTED},
};
#undef CB

// Motif consults this table when values are set and read, so the fields can stay in pixels while
// callers work in the manager's unit type.
XmSyntheticResource syntheticResources[] = {
    {(String)XmNchildSpacing, sizeof(int), OFF(childSpacing), ChildSpacingExport, SpacingImport},
    {(String)XmNsiblingSpacing, sizeof(int), OFF(siblingSpacing), SiblingSpacingExport, SpacingImport},
};
#undef OFF


}  // namespace

// visible_interest is True so that Xt keeps core.visible up to date from visibility events;
// GraphIsVisible and the deferred work depend on it. Exposures are compressed to the maximum, so
// one Redisplay call may stand for many events, with their area merged in the region. The
// constraint record attached to each child carries the node data used throughout.
XmGraphClassRec xmGraphClassRec = {
    {
        /* superclass */ (WidgetClass)&xmManagerClassRec,
        /* class_name */ (String) "XmGraph",
        /* widget_size */ sizeof(XmGraphRec),
        /* class_initialize */ ClassInitialize,
        /* class_part_initialize */ nullptr,
        /* class_inited */ False,
        /* initialize */ Initialize,
        /* initialize_hook */ nullptr,
        /* realize */ XtInheritRealize,
        /* actions */ graphActions,
        /* num_actions */ XtNumber(graphActions),
        /* resources */ resources,
        /* num_resources */ XtNumber(resources),
        /* xrm_class */ NULLQUARK,
        /* compress_motion */ True,
        /* compress_exposure */ XtExposeCompressMaximal,
        /* compress_enterleave */ True,
        /* visible_interest */ True,
        /* destroy */ Destroy,
        /* resize */ Resize,
        /* expose */ Redisplay,
        /* set_values */ SetValues,
        /* set_values_hook */ nullptr,
        /* set_values_almost */ XtInheritSetValuesAlmost,
        /* get_values_hook */ nullptr,
        /* accept_focus */ nullptr,
        /* version */ XtVersion,
        /* callback_private */ nullptr,
        /* tm_table */ (String)graphTranslations,
        /* query_geometry */ QueryGeometry,
        /* display_accelerator */ nullptr,
        /* extension */ nullptr,
    },
    {
        /* geometry_manager */ GeometryManager,
        /* change_managed */ ChangeManaged,
        /* insert_child */ InsertChild,
        /* delete_child */ DeleteChild,
        /* extension */ nullptr,
    },
    {
        /* resources */ nullptr,
        /* num_resources */ 0,
        /* constraint_size */ sizeof(XmGraphConstraintRec),
        /* initialize */ GraphConstraintInitialize,
        /* destroy */ GraphConstraintDestroy,
        /* set_values */ nullptr,
        /* extension */ nullptr,
    },
    {
        /* translations */ XtInheritTranslations,
        /* syn_resources */ syntheticResources,
        /* num_syn_resources */ XtNumber(syntheticResources),
        /* syn_constraint_resources */ nullptr,
        /* num_syn_constraint_resources */ 0,
        /* parent_process */ XmInheritParentProcess,
        /* extension */ nullptr,
    },
    {nullptr},
};

WidgetClass xmGraphWidgetClass = (WidgetClass)&xmGraphClassRec;

namespace {

// Xt runs this once, before the resources of the first instance are fetched, so converters
// registered here can already serve string defaults. The lists it empties are globals, common to
// all graphs in the process.
void ClassInitialize() {
    GraphRegisterConverters();
    nn_width = 60;
    nn_height = 30;
    line_list.count = 0;
    rectangle_list.count = 0;
    subtreeList.count = 0;
    rootsList.count = 0;
    // Parsed once and kept for the process; Initialize hands the same table to each graph that has
    // no accelerators of its own.
    helpAccelerators = XtParseAcceleratorTable("#override\n\t<Key>F1:\tHelp()");
}


void ViewportResized(Widget clip, XtPointer client, XtPointer);
void Scrolled(Widget, XtPointer client, XtPointer);
void ChildWindowCreated(Widget w, XtPointer, XEvent* event, Boolean*);

// Derives the pixel spacings from the given ones and never from the previous pixel values, so
// repeated calls cannot compound the conversion or its rounding. Both given fields must be set
// beforehand. With XmPIXELS the given numbers are used unchanged.
void convertSpacings(Widget w) {
    XmGraphPart& g = GraphPart(w);
    g.childSpacing = g.givenChildSpacing;
    g.siblingSpacing = g.givenSiblingSpacing;
    unsigned char unit = ((XmManagerWidget)w)->manager.unit_type;
    if (unit == XmPIXELS) return;
    Screen* s = XtScreen(w);
    // The axes swap with the orientation: a horizontal graph measures child spacing with the
    // horizontal resolution and sibling spacing with the vertical one. On a screen whose two
    // resolutions differ, the same given number can yield two different pixel counts.
    if (g.orientation == XmHORIZONTAL) {
        g.childSpacing = XmCvtToHorizontalPixels(s, g.givenChildSpacing, unit);
        g.siblingSpacing = XmCvtToVerticalPixels(s, g.givenSiblingSpacing, unit);
    } else if (g.orientation == XmVERTICAL) {
        g.childSpacing = XmCvtToVerticalPixels(s, g.givenChildSpacing, unit);
        g.siblingSpacing = XmCvtToHorizontalPixels(s, g.givenSiblingSpacing, unit);
    }
}

// Returns a shared GC from XtGetGC, which must not be modified and has to be given back with
// XtReleaseGC. Destroy does that, and so does SetValues when the background changes.
GC getXorGC(Widget w) {
    XGCValues v;
    v.function = GXxor;
    // Xor-ing this value onto a background pixel gives the foreground, and drawing the same figure
    // again restores the background. With background 0xFFFFFF and foreground 0x000000 the GC holds
    // 0xFFFFFF: the first pass turns 0xFFFFFF into 0, the second turns 0 back into 0xFFFFFF.
    v.foreground = w->core.background_pixel ^ ((XmManagerWidget)w)->manager.foreground;
    v.background = w->core.background_pixel;
    v.line_style = LineOnOffDash;
    // Lets the figure run across the windows of child widgets; the default mode would clip it at
    // their edges.
    v.subwindow_mode = IncludeInferiors;
    return XtGetGC(w, GCFunction | GCForeground | GCBackground | GCLineStyle | GCSubwindowMode, &v);
}

// Sets up the scrolling hooks, then the cursors and spacings, then the private state, and creates
// the dummy node last. That order matters because creating a child re-enters this class through
// InsertChild and the constraint initialize method.
void Initialize(Widget request, Widget nw, ArgList, Cardinal*) {
    XmGraphPart& g = GraphPart(nw);
    g.inScrolledWindow = False;
    g.lastPressTime = 0;
    Widget parent = XtParent(nw);
    if (XmIsScrolledWindow(parent)) {
        g.inScrolledWindow = True;
        Widget clip = nullptr, vbar = nullptr, hbar = nullptr;
        XtVaGetValues(parent, XmNclipWindow, &clip, XmNverticalScrollBar, &vbar, XmNhorizontalScrollBar, &hbar,
                      nullptr);
        // A scrolled window may have no clip window or lack either scroll bar, so each is tested
        // before it is used. The graph is passed as client data because the callbacks are invoked
        // on the clip window or the bar.
        if (clip) XtAddCallback(clip, XmNresizeCallback, ViewportResized, (XtPointer)nw);
        for (Widget bar : {vbar, hbar}) {
            if (!bar) continue;
            for (const char* cb : std::initializer_list<const char*>{XmNvalueChangedCallback, XmNincrementCallback, XmNdecrementCallback,
                                   XmNpageIncrementCallback, XmNpageDecrementCallback, XmNdragCallback})
                XtAddCallback(bar, cb, Scrolled, (XtPointer)nw);
            XtVaSetValues(bar, XmNincrement, 20, nullptr);
        }
        if (clip) {
            // Seeds the viewport size now, so that visibility tests made before the first resize
            // callback have something to work with.
            g.viewportWidth = clip->core.width;
            g.viewportHeight = clip->core.height;
        }
    }
    // A node has no window yet when InsertChild runs, so its event mask cannot be set there. This
    // handler learns of the window once it is created and sets the mask then.
    XtAddEventHandler(nw, SubstructureNotifyMask, False, ChildWindowCreated, nullptr);
    Display* dpy = XtDisplay(nw);
    g.topRightCursor = XCreateFontCursor(dpy, 136);
    g.topLeftCursor = XCreateFontCursor(dpy, 134);
    g.bottomRightCursor = XCreateFontCursor(dpy, 14);
    g.bottomLeftCursor = XCreateFontCursor(dpy, 12);
    // None means that no cursor was supplied; a cursor from the resource database or the argument
    // list is kept.
    if (g.indicateChildCursor == None) g.indicateChildCursor = builtinCursor(nw, kChildRows);
    if (g.indicateParentCursor == None) g.indicateParentCursor = builtinCursor(nw, kParentRows);
    if (!g.defaultNodeClass) g.defaultNodeClass = xmPushButtonGadgetClass;
    // The fields still hold the numbers as given, in the unit type. They must be saved before
    // convertSpacings overwrites the fields with pixels.
    g.givenChildSpacing = g.childSpacing;
    g.givenSiblingSpacing = g.siblingSpacing;
    convertSpacings(nw);
    // Tests the request, which shows what was asked for before the superclasses' initialize
    // methods adjusted the new widget. A zero dimension must not survive, since X refuses to
    // create a window without width or height.
    if (request->core.width == 0) nw->core.width = 50;
    if (request->core.height == 0) nw->core.height = 50;
    g.layoutCurrent = GraphPart(request).autoLayoutMode == XmNEVER;
    // Reduces any nonzero value to exactly True, so the later comparison in SetValues sees a
    // change only when the meaning changes.
    g.twinsVisible = g.twinsVisible ? True : False;

    g.interactionState = 0;
    g.lastPressTime = 0;
    // The array must be null and both counts zero before any child is inserted: InsertChild grows
    // it with XtRealloc, which allocates afresh when given null.
    g.arcs = nullptr;
    g.numArcs = g.arcSlots = 0;
    g.dragX = g.dragY = g.lineEndX = g.lineEndY = 0;
    g.dragDX = g.dragDY = 0;
    g.selectedArcs = g.selectedNodes = g.roots = XmGraphList{nullptr, 0, 0};
    g.movingNode = g.subtreeRoot = nullptr;
    g.editedArc = g.enteredArc = g.indicated = nullptr;
    g.changeManagedPending = False;
    g.fitPending = False;
    g.arcBatchActive = False;
    // Null while the dummy below is being created, because the record it will point to belongs to
    // that very child.
    g.superRoot = nullptr;

    // An unmanaged, unmapped node whose record serves as superRoot. Being created here, it is the
    // first entry of the child list, and GraphFitSize starts its loops at index 1 to leave it out
    // of the extent.
    Widget dummy = XtVaCreateWidget("dummy", xmPushButtonWidgetClass, nw, XmNwidth, nn_width, XmNheight, nn_height,
                                    XmNmappedWhenManaged, False, nullptr);
    g.superRoot = GraphNodeOf(dummy);

    g.xorGC = getXorGC(nw);
    if (!nw->core.accelerators) {
        nw->core.accelerators = helpAccelerators;
        ((XmManagerWidget)nw)->manager.accelerator_widget = nw;
    }
}

void Destroy(Widget w) {
    XmGraphPart& g = GraphPart(w);
    // The arcs are children: Xt has destroyed them with the graph already,
    // so only the array goes.
    XtFree((char*)g.arcs);
    g.arcs = nullptr;
    g.numArcs = g.arcSlots = 0;
    GraphListFree(&g.selectedArcs);
    // The result list is shared by every graph of the process.
    rootsList.count = 0;
    NodeListFree(&g.selectedNodes);
    g.selectedNodes.count = 0;
    NodeListFree(&g.roots);
    g.roots.count = 0;
    // Balances the XtGetGC in getXorGC; Xt counts the references to shared GCs.
    XtReleaseGC(w, g.xorGC);
    for (const char* cb : std::initializer_list<const char*>{XmNnewArcCallback, XmNnewNodeCallback, XmNnodeMovedCallback, XmNarcMovedCallback,
                           XmNdefaultActionCallback, XmNselectNodeCallback, XmNdeselectCallback,
                           XmNselectArcCallback, XmNselectSubgraphCallback})
        XtRemoveAllCallbacks(w, cb);
}

// Takes the place of Composite's own insertion. Arcs go into the graph's array and never enter the
// composite child list, so loops over cp.children meet nodes only. Children that are neither arcs
// nor rectangle objects are not recorded at all.
void InsertChild(Widget child) {
    Widget graph = XtParent(child);
    XmGraphPart& g = GraphPart(graph);
    if (XmIsArc(child)) {
        XtAddCallback(child, XmNdestroyCallback, GraphArcDestroyed, (XtPointer)graph);
        if (g.numArcs == g.arcSlots) {
            // Grows by half plus two, so the capacity runs 0, 2, 5, 9, 15. The added two gets it
            // off zero, where growing by half alone would stay.
            g.arcSlots = g.arcSlots + g.arcSlots / 2 + 2;
            g.arcs = (WidgetList)XtRealloc((char*)g.arcs, (Cardinal)(g.arcSlots * sizeof(Widget)));
        }
        g.arcs[g.numArcs++] = child;
        // Keeps Xt from mapping a window for the arc when it is managed; arcs are put on view
        // through ArcRedisplay instead.
        XtSetMappedWhenManaged(child, False);
        return;
    }
    if (!XtIsRectObj(child)) return;
    XtAddCallback(child, XmNdestroyCallback, GraphNodeDestroyed, (XtPointer)graph);
    if (g.editable)
        GraphEditModeMask(graph, child);
    else
        GraphNormalModeMask(graph, child);
    CompositePart& cp = ((CompositeWidget)graph)->composite;
    // An insert_position procedure may choose the slot; without one the child goes last. The
    // result is clamped to num_children, so the shift below cannot leave a gap of unset pointers.
    Cardinal pos = cp.insert_position ? (*cp.insert_position)(child) : cp.num_children;
    if (pos > cp.num_children) pos = cp.num_children;
    if (cp.num_children == cp.num_slots) {
        cp.num_slots = cp.num_slots + cp.num_slots / 2 + 2;
        cp.children = (WidgetList)XtRealloc((char*)cp.children, (Cardinal)(cp.num_slots * sizeof(Widget)));
    }
    // Runs from the end downwards so that each pointer is moved before its slot is overwritten.
    // Inserting at 1 among 3 children moves slot 2 to 3, then 1 to 2.
    for (Cardinal i = cp.num_children; i > pos; --i) cp.children[i] = cp.children[i - 1];
    cp.children[pos] = child;
    ++cp.num_children;
}

// Mirrors InsertChild: an arc is removed from the graph's array, a node from the composite list.
// The gap is closed by shifting, so the order of the rest is kept. A child that is not found
// changes nothing.
void DeleteChild(Widget child) {
    Widget graph = XtParent(child);
    XmGraphPart& g = GraphPart(graph);
    if (XmIsArc(child)) {
        for (int i = 0; i < g.numArcs; ++i) {
            if (g.arcs[i] != child) continue;
            for (int j = i; j + 1 < g.numArcs; ++j) g.arcs[j] = g.arcs[j + 1];
            --g.numArcs;
            return;
        }
        return;
    }
    if (!XtIsRectObj(child)) return;
    CompositePart& cp = ((CompositeWidget)graph)->composite;
    for (Cardinal i = 0; i < cp.num_children; ++i) {
        if (cp.children[i] != child) continue;
        for (Cardinal j = i; j + 1 < cp.num_children; ++j) cp.children[j] = cp.children[j + 1];
        --cp.num_children;
        return;
    }
}

// Dereferences both ends, so the caller must have ruled out an arc with a null end, as
// ChangeManaged does.
bool arcEndsManaged(Widget arc) {
    XmArcPart& a = ArcPart(arc);
    return XtIsManaged(a.to) && XtIsManaged(a.from);
}

// Brings the drawn arcs into line with what is managed now. On a hidden or unrealized graph it
// only notes the need, and Redisplay calls it again once the graph can be seen.
void ChangeManaged(Widget w) {
    XmGraphPart& g = GraphPart(w);
    if (!GraphIsVisible(w)) {
        g.changeManagedPending = True;
        return;
    }
    g.changeManagedPending = False;
    if (g.autoLayoutMode == XmALWAYS) {
        // Marks the layout as out of date before asking for a new one, since the set of managed
        // nodes has changed.
        g.layoutCurrent = False;
        XmGraphLayout(w);
    }
    CompositePart& cp = ((CompositeWidget)w)->composite;
    for (Cardinal i = 0; i < cp.num_children; ++i) {
        if (g.editable)
            GraphEditModeMask(w, cp.children[i]);
        else
            GraphNormalModeMask(w, cp.children[i]);
    }
    if (!XtWindow(w)) return;
    Region region = ViewportRegion(w);
    GraphBeginBatch(w);
    for (int i = 0; i < g.numArcs; ++i) {
        Widget arc = g.arcs[i];
        XmArcPart& a = ArcPart(arc);
        // Must come before arcEndsManaged, which reads through both pointers.
        if (!a.to || !a.from) continue;
        // An arc goes as soon as it or either of its end nodes is unmanaged. It is drawn again
        // below only when all three are managed and none of them is being destroyed.
        bool unmanaged = !XtIsManaged(arc) || !arcEndsManaged(arc);
        if (arc->core.visible && a.shown && unmanaged && GraphEndsDisplayed(arc)) {
            ArcErase(arc);
            continue;
        }
        if (!a.shown && arc->core.visible && XtIsManaged(arc) && arcEndsManaged(arc) && GraphEndsDisplayed(arc) &&
            !arc->core.being_destroyed && !a.to->core.being_destroyed && !a.from->core.being_destroyed)
            ArcRedisplay(arc, nullptr, region);
    }
    GraphEndBatch(w);
    XDestroyRegion(region);
    // Comes after the batch is closed, because fitting may shift all nodes and GraphShiftAll opens
    // a batch of its own.
    GraphFitSize(w);
}

// Grants a node's request in full and carries it out here, erasing and redrawing the arcs attached
// to that node.
XtGeometryResult GeometryManager(Widget child, XtWidgetGeometry* request, XtWidgetGeometry*) {
    Widget graph = XtParent(child);
    XmGraphNode rec = GraphNodeOf(child);
    // Nothing needs repainting for a query, an empty request, a child without a node record or a
    // graph without a window, so these are simply granted.
    if ((request->request_mode & XtCWQueryOnly) || !(request->request_mode & ~XtCWQueryOnly) || !rec ||
        !XtWindow(graph))
        return XtGeometryYes;
    Region region = ViewportRegion(graph);
    GraphBeginBatch(graph);
    // The arcs must be erased while the node is still in its old place, because their ends are
    // worked out from it.
    for (int i = 0; i < rec->fromArcs.count; ++i) ArcErase(GraphListAt(&rec->fromArcs, i));
    for (int i = 0; i < rec->toArcs.count; ++i) ArcErase(GraphListAt(&rec->toArcs, i));
    GraphEndBatch(graph);
    XtWidgetGeometry* r = request;
    // Fields not flagged in request_mode hold no meaningful value, so the child's current geometry
    // stands in for them.
    Position x = (r->request_mode & CWX) ? r->x : child->core.x;
    Position y = (r->request_mode & CWY) ? r->y : child->core.y;
    Dimension wd = (r->request_mode & CWWidth) ? r->width : child->core.width;
    Dimension ht = (r->request_mode & CWHeight) ? r->height : child->core.height;
    Dimension bw = (r->request_mode & CWBorderWidth) ? r->border_width : child->core.border_width;
    XmeConfigureObject(child, x, y, wd, ht, bw);
    // Has to follow the configure call, so that the ends are next computed from the node's new
    // place.
    MarkNodeArcsStale(child);
    GraphBeginBatch(graph);
    for (XmGraphList* l : {&rec->fromArcs, &rec->toArcs})
        for (int i = 0; i < l->count; ++i) {
            Widget arc = GraphListAt(l, i);
            // Both lists are visited, since the move may have brought an arc into view or taken it
            // out whichever end the node holds.
            arc->core.visible = ArcIsVisible(graph, arc);
            if (GraphIsVisible(graph)) ArcRedisplay(arc, nullptr, nullptr);
        }
    // Erasing and redrawing may have painted over gadget nodes, which have no window of their own
    // to protect them. They are repainted first, and then the arcs that meet the viewport.
    RedisplayGadgetNodes(graph, region);
    GraphEndBatch(graph);
    GraphRedrawArcs(graph, region);
    if (GraphIsVisible(graph))
        GraphFitSize(graph);
    else
        GraphPart(graph).fitPending = True;
    // The region from ViewportRegion belongs to the caller and has to be destroyed on the way out.
    XDestroyRegion(region);
    // Tells Xt that the child is already configured, so it must not apply the request a second
    // time.
    return XtGeometryDone;
}

// Works out the extent of the managed children, starting from the proposed size. The size offered
// in reply is never below the graph's present one.
XtGeometryResult QueryGeometry(Widget w, XtWidgetGeometry* proposed, XtWidgetGeometry* preferred) {
    XtGeometryMask pm = proposed->request_mode;
    if (pm & ~(CWWidth | CWHeight)) return XtGeometryYes;
    int wd = (pm & CWWidth) ? proposed->width : 0;
    int ht = (pm & CWHeight) ? proposed->height : 0;
    CompositePart& cp = ((CompositeWidget)w)->composite;
    for (Cardinal i = 0; i < cp.num_children; ++i) {
        Widget c = cp.children[i];
        if (!XtIsManaged(c)) continue;
        // A child's outer width counts the border on both sides: x 100, width 60 and border 2
        // reach to 164.
        wd = std::max(wd, c->core.x + c->core.width + 2 * c->core.border_width);
        ht = std::max(ht, c->core.y + c->core.height + 2 * c->core.border_width);
    }
    preferred->request_mode = 0;
    preferred->width = (Dimension)std::max(wd, (int)w->core.width);
    preferred->height = (Dimension)std::max(ht, (int)w->core.height);
    // A caller that proposes nothing is asking for the preferred size, and gets both dimensions.
    if (pm == 0) {
        preferred->request_mode = CWWidth | CWHeight;
        return XtGeometryAlmost;
    }
    if (wd != proposed->width || ht != proposed->height) {
        preferred->request_mode = CWWidth | CWHeight;
        return XtGeometryAlmost;
    }
    if (pm & CWWidth) {
        preferred->request_mode |= CWHeight;
        return XtGeometryAlmost;
    }
    if (pm & CWHeight) {
        preferred->request_mode |= CWWidth;
        return XtGeometryAlmost;
    }
    return XtGeometryYes;
}

Widget clipWindowOf(Widget w) {
    Widget parent = XtParent(w);
    if (XmIsScrolledWindow(parent)) {
        Widget clip = nullptr;
        XtVaGetValues(parent, XmNclipWindow, &clip, nullptr);
        return clip;
    }
    return parent;
}

// Refreshes the stored viewport size, which is kept only for a graph inside a scrolled window.
// Without a clip window the graph's own size is used.
void Resize(Widget w) {
    XmGraphPart& g = GraphPart(w);
    if (!g.inScrolledWindow) return;
    Widget clip = clipWindowOf(w);
    g.viewportWidth = clip ? clip->core.width : w->core.width;
    g.viewportHeight = clip ? clip->core.height : w->core.height;
}

// Catches up on deferred work first, then paints gadget nodes, then arcs. A null region means
// everything: the window is cleared and all arcs that are visible and managed are drawn.
void Redisplay(Widget w, XEvent* event, Region region) {
    XmGraphPart& g = GraphPart(w);
    if (!GraphIsVisible(w)) return;
    if (g.changeManagedPending) {
        g.changeManagedPending = False;
        // ChangeManaged ends by fitting the size itself, so a pending fit would only be done
        // twice.
        g.fitPending = False;
        ChangeManaged(w);
    }
    if (g.fitPending) {
        g.fitPending = False;
        GraphFitSize(w);
    }
    if (region) {
        RedisplayGadgetNodes(w, region);
    } else {
        XClearWindow(XtDisplay(w), XtWindow(w));
        if (event) XmeRedisplayGadgets(w, event, nullptr);
    }
    GraphBeginBatch(w);
    for (int i = 0; i < g.numArcs; ++i) {
        Widget arc = g.arcs[i];
        if (arc->core.visible && XtIsManaged(arc)) ArcRedisplay(arc, event, region);
    }
    GraphEndBatch(w);
}

void applyMasks(Widget w) {
    CompositePart& cp = ((CompositeWidget)w)->composite;
    for (Cardinal i = 0; i < cp.num_children; ++i) {
        if (GraphPart(w).editable)
            GraphEditModeMask(w, cp.children[i]);
        else
            GraphNormalModeMask(w, cp.children[i]);
    }
}

Boolean SetValues(Widget current, Widget, Widget nw, ArgList args, Cardinal* numArgs) {
    XmGraphPart& c = GraphPart(current);
    XmGraphPart& n = GraphPart(nw);
    bool relayout = false, redisplay = false;
    Display* dpy = XtDisplay(nw);
    if (n.ptrCursor != c.ptrCursor) {
        if (XtIsRealized(nw)) XDefineCursor(dpy, XtWindow(nw), n.ptrCursor);
        if (c.ptrCursor != None) XFreeCursor(dpy, c.ptrCursor);
    }
    if (c.motionCursor != None && c.motionCursor != n.motionCursor) XFreeCursor(dpy, c.motionCursor);
    if (c.indicateCursor != None && c.indicateCursor != n.indicateCursor) XFreeCursor(dpy, c.indicateCursor);
    if (c.indicateChildCursor != None && c.indicateChildCursor != n.indicateChildCursor)
        XFreeCursor(dpy, c.indicateChildCursor);
    if (c.indicateParentCursor != None && c.indicateParentCursor != n.indicateParentCursor)
        XFreeCursor(dpy, c.indicateParentCursor);
    // A spacing given in the call is in the unit type, whatever pixels the
    // current one holds; the other keeps the value it was given.
    const Cardinal nArgs = numArgs ? *numArgs : 0;
    // The name is checked as well as the value because a new number may equal the old pixel count.
    // If the field holds 40 pixels and the caller sets 40 in another unit, the two compare equal,
    // yet the spacing must be converted.
    const bool childGiven = namesArg(args, nArgs, XmNchildSpacing) || n.childSpacing != c.childSpacing;
    const bool siblingGiven = namesArg(args, nArgs, XmNsiblingSpacing) || n.siblingSpacing != c.siblingSpacing;
    unsigned char cu = ((XmManagerWidget)current)->manager.unit_type, nu = ((XmManagerWidget)nw)->manager.unit_type;
    if (childGiven || siblingGiven || cu != nu || n.orientation != c.orientation || n.reorient != c.reorient) {
        if (childGiven) n.givenChildSpacing = n.childSpacing;
        if (siblingGiven) n.givenSiblingSpacing = n.siblingSpacing;
        convertSpacings(nw);
        relayout = redisplay = true;
    }
    if (n.orientation != c.orientation) relayout = redisplay = true;
    // The draw mode affects where arcs meet their nodes, so the ends of every node's arcs are
    // marked stale before the repaint.
    if (n.arcDrawMode != c.arcDrawMode) {
        CompositePart& cp = ((CompositeWidget)nw)->composite;
        for (Cardinal i = 0; i < cp.num_children; ++i) MarkNodeArcsStale(cp.children[i]);
        redisplay = true;
    }
    if (n.autoLayoutMode != c.autoLayoutMode && n.autoLayoutMode != XmNEVER) relayout = redisplay = true;
    if (n.reLayout != c.reLayout) {
        relayout = redisplay = true;
        // Acts as a trigger: it is set back to False at once, so that setting it to True the next
        // time is again seen as a change.
        n.reLayout = False;
    }
    if (n.twinsVisible != c.twinsVisible) redisplay = true;
    if (n.reorient != c.reorient) {
        n.orientation = c.orientation == XmHORIZONTAL ? XmVERTICAL : XmHORIZONTAL;
        relayout = redisplay = true;
        n.reorient = False;
    }
    // The background pixel is mixed into the xor foreground and stored in each arc's normal GC, so
    // all of these must be fetched anew. XtGetGC results are shared and cannot be altered in
    // place.
    if (nw->core.background_pixel != current->core.background_pixel) {
        XtReleaseGC(nw, c.xorGC);
        n.xorGC = getXorGC(nw);
        for (int i = 0; i < n.numArcs; ++i) {
            Widget arc = n.arcs[i];
            XmArcPart& a = ArcPart(arc);
            XtReleaseGC(arc, a.normalGC);
            XGCValues v;
            v.foreground = a.foreground;
            v.background = nw->core.background_pixel;
            a.normalGC = XtGetGC(arc, GCForeground | GCBackground, &v);
            // currentGC of an arc that is not highlighted refers to the normal GC just released
            // and must follow the new one. A highlighted arc keeps the GC it is using.
            if (!a.highlight) a.currentGC = a.normalGC;
        }
        redisplay = true;
    }
    // Moves every existing node window to the other event mask; nodes created later get theirs
    // from InsertChild or ChildWindowCreated.
    if (n.editable != c.editable) applyMasks(nw);
    if (relayout) {
        XmGraphLayout(nw);
        return False;
    }
    if (n.showCrossingArcs != c.showCrossingArcs) {
        for (int i = 0; i < n.numArcs; ++i) {
            Widget arc = n.arcs[i];
            bool was = arc->core.visible;
            bool now = ArcIsVisible(nw, arc);
            if (now && !was) {
                arc->core.visible = True;
                // When a full redisplay is already due, setting the flag is enough, since
                // Redisplay draws every arc marked visible.
                if (!redisplay && XtIsRealized(nw)) ArcRedisplay(arc, nullptr, nullptr);
            } else if (!now && was) {
                // Erased while core.visible is still True and only then marked hidden, the same
                // order that refreshVisibility uses.
                if (XtIsRealized(nw)) ArcErase(arc);
                arc->core.visible = False;
                redisplay = true;
            }
        }
    }
    // True makes Xt clear the window and send an exposure, which ends up in Redisplay.
    return redisplay;
}

// Turns visible arcs whose visibility changed; answers whether any arc went
// out of sight.
// Whether erasing the arc may paint over what the view shows: a straight
// arc's figure (line, arrowheads a line width and ten pixels about its ends)
// stays inside its padded box; loops, curves and labels are taken to reach
// anywhere.
bool erasureMayShow(Widget arc, const XRectangle& view) {
    XmArcPart& a = ArcPart(arc);
    if (a.to == a.from || a.twinIndex != 0 || (a.mapLabel && a.labelString)) return true;
    // With an arc width of 2 the pad is 16. An arc spanning x 320 to 400 then has its left edge at
    // 304, beyond a view covering 100 to 300, so erasing it cannot touch the view.
    const int pad = a.arcWidth + 14;
    const int left = std::min(a.from_x, a.to_x) - pad, right = std::max(a.from_x, a.to_x) + pad;
    const int top = std::min(a.from_y, a.to_y) - pad, bottom = std::max(a.from_y, a.to_y) + pad;
    return !(left > view.x + view.width || right < view.x || top > view.y + view.height || bottom < view.y);
}

// Whether a straight, unlabelled arc with known ends lies wholly outside
// the rectangle, by a margin wider than its arrowheads.
bool farFrom(Widget arc, const XRectangle& r) {
    XmArcPart& a = ArcPart(arc);
    // Stale ends say nothing about where the arc is now, so such an arc is never ruled out here
    // and gets the full ArcIsVisible test.
    if (!a.endPointsValid || a.to == a.from || a.mapLabel || arc->core.being_destroyed) return false;
    const int pad = a.arcWidth + 14;
    return std::max(a.from_x, a.to_x) + pad < r.x || std::min(a.from_x, a.to_x) - pad > r.x + r.width ||
           std::max(a.from_y, a.to_y) + pad < r.y || std::min(a.from_y, a.to_y) - pad > r.y + r.height;
}

// Shows the arcs that came into view and erases those that left it; true
// when an erasure may have painted over what the view shows, which must
// then be drawn again.
bool refreshVisibility(Widget w) {
    XmGraphPart& g = GraphPart(w);
    // Scrolling moves the graph to negative positions inside the clip window, so the negated
    // position is the view's origin in graph coordinates: at x -300 the view starts at 300.
    const XRectangle view{(short)-w->core.x, (short)-w->core.y, g.viewportWidth, g.viewportHeight};
    bool damaged = false;
    for (int i = 0; i < g.numArcs; ++i) {
        Widget arc = g.arcs[i];
        bool was = arc->core.visible;
        // Of a large graph most arcs are hidden and far away: their boxes
        // settle it without a call (the box ArcIsVisible tests lies inside).
        if (!was && g.inScrolledWindow && farFrom(arc, view)) continue;
        bool now = ArcIsVisible(w, arc);
        if (now && !was) {
            // Set before drawing here and, in the other branch, cleared only after erasing, so the
            // flag is True during both calls.
            arc->core.visible = True;
            ArcRedisplay(arc, nullptr, nullptr);
        } else if (!now && was) {
            // The region stays: it holds until the arc's ends change, and the
            // arc comes back into view as often as it is scrolled past.
            if (ArcPart(arc).shown) damaged = damaged || !g.inScrolledWindow || erasureMayShow(arc, view);
            ArcErase(arc);
            arc->core.visible = False;
        }
    }
    return damaged;
}

void ViewportResized(Widget clip, XtPointer client, XtPointer) {
    Widget w = (Widget)client;
    XmGraphPart& g = GraphPart(w);
    int oldW = g.viewportWidth, oldH = g.viewportHeight;
    g.viewportWidth = clip->core.width;
    g.viewportHeight = clip->core.height;
    Widget sw = XtParent(clip);
    // The part of the scrolled window that the clip does not fill, such as scroll bars and
    // margins. With 400 against 380 it is 20: a clip that changes by 20, as when a bar comes or
    // goes, causes no refit, while a change of 80 does.
    int dw = std::abs((int)sw->core.width - (int)clip->core.width);
    int dh = std::abs((int)sw->core.height - (int)clip->core.height);
    if (std::abs(g.viewportWidth - oldW) > dw || std::abs(g.viewportHeight - oldH) > dh) GraphFitSize(w);
    // Handles the exposures already waiting, so that they do not repaint over arcs drawn just
    // after.
    XmUpdateDisplay(w);
    GraphBeginBatch(w);
    refreshVisibility(w);
    GraphEndBatch(w);
}

// One handler for every scroll bar callback, dragging included, so it runs often during a scroll.
// Nodes and arcs are repaired only when crossing arcs are hidden and an erasure may have touched
// the view.
void Scrolled(Widget, XtPointer client, XtPointer) {
    Widget w = (Widget)client;
    Region region = ViewportRegion(w);
    XFlush(XtDisplay(w));
    GraphBeginBatch(w);
    bool damaged = refreshVisibility(w);
    GraphEndBatch(w);
    if (!GraphPart(w).showCrossingArcs && damaged) {
        RedisplayGadgetNodes(w, region);
        GraphRedrawArcs(w, region);
    }
    XDestroyRegion(region);
}

// Substructure events also report windows being mapped, moved or destroyed, and windows that
// belong to no widget; both kinds are ignored.
void ChildWindowCreated(Widget w, XtPointer, XEvent* event, Boolean*) {
    if (event->type != CreateNotify) return;
    Widget child = XtWindowToWidget(XtDisplay(w), event->xcreatewindow.window);
    if (!child) return;
    if (GraphPart(w).editable)
        GraphEditModeMask(w, child);
    else
        GraphNormalModeMask(w, child);
}

// Only a node with its own window qualifies. Gadgets, arcs and widgets that are not yet realized
// are turned down, which makes the mask functions harmless to call on any child.
bool maskApplies(Widget child) {
    return !XmIsArc(child) && XtIsWidget(child) && XtWindow(child) && GraphNodeOf(child);
}

void applyMask(Widget child, bool edit) {
    XmGraphConstraintPart* c = GraphConstraint(child);
    // Rebuilt from the widget's own handlers and translations on each call, so it does not pick up
    // the reduced mask that an earlier edit mode selected on the window.
    c->savedEventMask = (long)XtBuildEventMask(child);
    Display* dpy = XtDisplay(child);
    XWindowAttributes attrs;
    XGetWindowAttributes(dpy, XtWindow(child), &attrs);
    XSetWindowAttributes set;
    if (edit) {
        // In edit mode the node's window neither selects key and button events nor stops them, so
        // the server passes them up to the graph, which can then act on the node.
        XSelectInput(dpy, XtWindow(child), c->savedEventMask & ~kInputBits);
        set.do_not_propagate_mask = attrs.do_not_propagate_mask & ~kInputBits;
    } else {
        XSelectInput(dpy, XtWindow(child), c->savedEventMask);
        set.do_not_propagate_mask = attrs.do_not_propagate_mask & kInputBits;
    }
    XChangeWindowAttributes(dpy, XtWindow(child), CWDontPropagate, &set);
}

}  // namespace

void GraphEditModeMask(Widget, Widget child) {
    if (maskApplies(child)) applyMask(child, true);
}

void GraphNormalModeMask(Widget, Widget child) {
    if (maskApplies(child)) applyMask(child, false);
}

// core.visible turns False when the window is fully obscured, so a realized graph can still count
// as hidden. Callers then put off their drawing.
Boolean GraphIsVisible(Widget graph) { return graph->core.visible && XtIsRealized(graph); }

// One gadget end is enough, as a gadget has no window whose mapping could be in doubt. Otherwise
// both ends must be widgets that are mapped when managed; a missing end gives False.
Boolean GraphEndsDisplayed(Widget arc) {
    XmArcPart& a = ArcPart(arc);
    if ((a.to && XmIsGadget(a.to)) || (a.from && XmIsGadget(a.from))) return True;
    return a.to && a.from && XtIsWidget(a.to) && XtIsWidget(a.from) && a.to->core.mapped_when_managed &&
           a.from->core.mapped_when_managed;
}

// Flushes before raising the flag, so lines left from earlier drawing do not join the new batch.
// The flag is a plain Boolean and not a counter: an End inside another bracket closes the outer
// one too, so finish a batch before calling a function that opens its own.
void GraphBeginBatch(Widget graph) {
    ArcFlushLines(graph);
    GraphPart(graph).arcBatchActive = True;
}

void GraphEndBatch(Widget graph) {
    ArcFlushLines(graph);
    GraphPart(graph).arcBatchActive = False;
}

// Makes the graph just large enough for its managed nodes and at least as large as the viewport.
// Nodes at negative positions are first brought back by shifting the whole graph.
void GraphFitSize(Widget w) {
    XmGraphPart& g = GraphPart(w);
    g.fitPending = False;
    CompositePart& cp = ((CompositeWidget)w)->composite;
    int minX = 0, minY = 0;
    for (Cardinal i = 1; i < cp.num_children; ++i) {
        minX = std::min(minX, (int)cp.children[i]->core.x);
        minY = std::min(minY, (int)cp.children[i]->core.y);
    }
    // Only an axis that went below zero moves: with minX -15 and minY 0, everything shifts 15 to
    // the right and 0 down. This must precede the measuring below, which reads the new positions.
    if (minX < 0 || minY < 0) GraphShiftAll(w, -minX, -minY);
    int needW = 0, needH = 0;
    for (Cardinal i = 1; i < cp.num_children; ++i) {
        Widget c = cp.children[i];
        if (!XtIsManaged(c)) continue;
        needW = std::max(needW, c->core.x + c->core.width + 2 * c->core.border_width);
        needH = std::max(needH, c->core.y + c->core.height + 2 * c->core.border_width);
    }
    if (g.inScrolledWindow) {
        needW = std::max(needW, (int)g.viewportWidth);
        needH = std::max(needH, (int)g.viewportHeight);
    }
    int cw = w->core.width, ch = w->core.height;
    // Any shortage leads to a request, but shrinking waits until more than 50 pixels are spare. A
    // need of 400 leaves a width of 440 alone, while 460 is cut to 400. The slack avoids a resize
    // for each small move.
    if (needW > cw || needH > ch || needW + 50 < cw || needH + 50 < ch) {
        Dimension rw, rh;
        // The parent may offer a compromise; asking again with exactly those numbers accepts it.
        if (XtMakeResizeRequest(w, (Dimension)needW, (Dimension)needH, &rw, &rh) == XtGeometryAlmost)
            XtMakeResizeRequest(w, rw, rh, nullptr, nullptr);
    }
}

// Moves every child by the same amount, the dummy node included. All arcs are erased before the
// first node moves, because their old figures can only be found from the old ends.
void GraphShiftAll(Widget w, int dx, int dy) {
    XmGraphPart& g = GraphPart(w);
    GraphBeginBatch(w);
    for (int i = 0; i < g.numArcs; ++i) ArcErase(g.arcs[i]);
    CompositePart& cp = ((CompositeWidget)w)->composite;
    for (Cardinal i = 0; i < cp.num_children; ++i) {
        Widget c = cp.children[i];
        GraphMoveObject(c, c->core.x + dx, c->core.y + dy);
        MarkNodeArcsStale(c);
    }
    for (int i = 0; i < g.numArcs; ++i) {
        Widget arc = g.arcs[i];
        // A shift can carry arcs into or out of view, so each is judged afresh; those out of view
        // drop their region and the others are drawn again.
        arc->core.visible = ArcIsVisible(w, arc);
        if (!arc->core.visible)
            ArcDiscardRegion(arc);
        else if (GraphIsVisible(w))
            ArcRedisplay(arc, nullptr, nullptr);
    }
    GraphEndBatch(w);
}

// Repaints arcs that are already shown, limited to a region or, when it is null, without limit. It
// changes neither visibility nor the region, which stays the caller's to destroy.
void GraphRedrawArcs(Widget w, Region region) {
    if (!XtWindow(w) || !GraphIsVisible(w)) return;
    XmGraphPart& g = GraphPart(w);
    GraphBeginBatch(w);
    XRectangle box;
    if (region) XClipBox(region, &box);
    for (int i = 0; i < g.numArcs; ++i) {
        Widget arc = g.arcs[i];
        XmArcPart& a = ArcPart(arc);
        if (!a.shown || !arc->core.visible) continue;
        if (region) {
            // The region's bounding box is a cheap first test, so an arc far from it costs no
            // drawing call. The box is filled in only when there is a region, and this is the only
            // branch that reads it.
            if (a.region != region && ArcBoxMeetsRect(arc, box)) ArcRedisplay(arc, nullptr, region);
        } else {
            ArcRedisplay(arc, nullptr, nullptr);
        }
    }
    GraphEndBatch(w);
}

// Changes the position only, passing on the present size and border. The int coordinates are
// narrowed to Position, so they must fit in 16 bits.
void GraphMoveObject(Widget w, int x, int y) {
    XmeConfigureObject(w, (Position)x, (Position)y, w->core.width, w->core.height, w->core.border_width);
}
