// Class and instance records of the own widget family (form -> drag ->
// picture -> box), shared by their sources and their tests.
#pragma once

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <X11/CompositeP.h>
#include <X11/ConstrainP.h>
#include <Xm/Xm.h>

#include "classes/PtrList.h"
#include "widgets/XzrBox.h"
#include "widgets/XzrDrag.h"
#include "widgets/XzrForm.h"
#include "widgets/XzrPicture.h"

// Where the family's corrections and failed look-ups go. Unset, they emit
// nothing; a test may set it to see them. text is the fixed part, name the
// widget's name.
extern void (*xzrWarningHook)(Widget widget, const char* text, const char* name);
void xzrWarning(Widget widget, const char* text, const char* name);

// ---- form -------------------------------------------------------------------

enum { XzrAttachNone = 0, XzrAttachForm = 1, XzrAttachOppositeForm = 2, XzrAttachPosition = 3, XzrAttachWidget = 4 };
enum { XzrNotSet = -9999 };

typedef Boolean (*XzrLayoutProc)(Widget form, Dimension width, Dimension height);

struct XzrFormClassPart {
    XzrLayoutProc layout;
};

struct XzrFormClassRec {
    CoreClassPart core_class;
    CompositeClassPart composite_class;
    ConstraintClassPart constraint_class;
    XzrFormClassPart form_class;
};
extern XzrFormClassRec xzrFormClassRec;

struct XzrFormPart {
    int proportionBase;
    Dimension oldWidth, oldHeight;
    Dimension baseWidth, baseHeight;
    int noRefigure;
    Boolean needsRelayout;
    Boolean resizeInLayout;
    Dimension preferredWidth, preferredHeight;
};

struct XzrFormRec {
    CorePart core;
    CompositePart composite;
    ConstraintPart constraint;
    XzrFormPart form;
};

struct XzrFormConstraintsPart {
    int topAttachment, bottomAttachment, rightAttachment, leftAttachment;
    int topPosition, bottomPosition, rightPosition, leftPosition;
    int topOffset, bottomOffset, rightOffset, leftOffset;
    Widget topWidget, bottomWidget, rightWidget, leftWidget;
    int minWidth, maxWidth, minHeight, maxHeight;
    Boolean resizable;
    int requestedWidth, requestedHeight;
    int baseWidth, baseHeight, baseX, baseY;
    Position newX, newY;
    Dimension newWidth, newHeight;
    int layoutState;  // 0 pending, 1 in progress, 2 done
};

struct XzrFormConstraintsRec {
    XzrFormConstraintsPart form;
};

inline XzrFormConstraintsPart* xzrFormConstraints(Widget child) {
    return &reinterpret_cast<XzrFormConstraintsRec*>(child->core.constraints)->form;
}
inline XzrFormPart* xzrFormPart(Widget form) { return &reinterpret_cast<XzrFormRec*>(form)->form; }

// The form's own resize (children laid out again), for its subclasses.
void xzrFormResize(Widget form);
// The form's realize, for its subclasses.
void xzrFormRealize(Widget form, XtValueMask* mask, XSetWindowAttributes* attributes);
// Computes a child's geometry from its constraints again, as a new child.
void xzrFormInitChildGeometry(Widget child);

// ---- drag -------------------------------------------------------------------

struct XzrDragClassPart {
    int unused;
};

struct XzrDragClassRec {
    CoreClassPart core_class;
    CompositeClassPart composite_class;
    ConstraintClassPart constraint_class;
    XzrFormClassPart form_class;
    XzrDragClassPart drag_class;
};
extern XzrDragClassRec xzrDragClassRec;

struct XzrDragSymbol {
    Pixmap bitmap, mask;
    Pixel interior, edge, status;
    int count, size;
    XPoint* points;
    XArc* arcs;
    char* label;  // null: no label
    int labelX, labelY;
    int labelBoxX, labelBoxY, labelBoxWidth, labelBoxHeight;
    Pixel labelColor, labelBackground;
};

struct XzrDragPart {
    // resources
    XtCallbackList selectCallback, buttonUpCallback, buttonDownUpCallback, doubleClickCallback;
    XtCallbackList dragCallback, dropCallback, enterWindowCallback, leaveWindowCallback;
    Boolean spriteIn, treatDrag;
    int dragCursorShape;
    Window confinedWindow;
    int dragBoxWidth, dragBoxHeight;
    int selectButton, dragButton, doubleClickButton;
    Boolean dragSymbol, dragIcon;
    String fBitmapFile, mBitmapFile;
    // How long a drag waits for the first pointer event, and then between
    // pointer events, before it gives up (milliseconds).
    int dragStartIdle, dragIdle;
    // private
    Boolean doubleClicked[3];
    XEvent selectEvent;
    int selectEventButton;
    XtIntervalId selectTimer;
    Boolean selectPending;
    Cursor cursor;
    GC xorGC;
    Pixmap shape, mask;
    unsigned int bitmapWidth, bitmapHeight;
    char* fBitmapCopy;
    char* mBitmapCopy;
    XzrDragSymbol symbol;
};

struct XzrDragRec {
    CorePart core;
    CompositePart composite;
    ConstraintPart constraint;
    XzrFormPart form;
    XzrDragPart drag;
};

// The top-level client window (marked WM_STATE) at or below w; None for the
// root or a window that cannot be read.
Window xzrClientWindow(Display* dpy, Window w);

// ---- picture ----------------------------------------------------------------

typedef void (*XzrPicLoadProc)(Widget w, const char* file, int width, int height, int depth, Display* display,
                               Pixmap** cell);
typedef void (*XzrPicFreeProc)(Widget w, const char* file, Pixmap* cell, Display* display);

struct XzrPicwidClassPart {
    XzrPicLoadProc loadPicture;
    XzrPicLoadProc reloadPicture;
    XzrPicFreeProc freePicture;
    XzrPicLoadProc loadBitmap;
    XzrPicFreeProc freeBitmap;
};

struct XzrPicwidClassRec {
    CoreClassPart core_class;
    CompositeClassPart composite_class;
    ConstraintClassPart constraint_class;
    XzrFormClassPart form_class;
    XzrDragClassPart drag_class;
    XzrPicwidClassPart picwid_class;
};
extern XzrPicwidClassRec xzrPicwidClassRec;

struct XzrPicwidPart {
    Dimension errorDialogWidth, errorDialogHeight;
    Pixel errorDialogColor;
    String errorDialogTitle;
    XmString errorDialogMessage;
    XmString errorDialogOK;
    Boolean pictureLoaded;
    Pixmap* cell;
    String fileName;
    GC gc;
    Boolean drainExposures;
    Boolean bitmapLoaded;
    String bitmapFileName;
    Boolean ownGC;
};

struct XzrPicwidRec {
    CorePart core;
    CompositePart composite;
    ConstraintPart constraint;
    XzrFormPart form;
    XzrDragPart drag;
    XzrPicwidPart picwid;
};

inline XzrPicwidClassPart* xzrPicwidClass(Widget w) {
    return &reinterpret_cast<XzrPicwidClassRec*>(XtClass(w))->picwid_class;
}
// The picture widget's realize, resize and expose, for the box.
void xzrPicwidRealize(Widget w, XtValueMask* mask, XSetWindowAttributes* attributes);
// Discards the window's queued exposures (after flushing) and clears the flag.
void xzrPicwidDrain(Widget w);

// ---- box --------------------------------------------------------------------

struct XzrBoxClassPart {
    int unused;
};

struct XzrBoxClassRec {
    CoreClassPart core_class;
    CompositeClassPart composite_class;
    ConstraintClassPart constraint_class;
    XzrFormClassPart form_class;
    XzrDragClassPart drag_class;
    XzrPicwidClassPart picwid_class;
    XzrBoxClassPart box_class;
};
extern XzrBoxClassRec xzrBoxClassRec;

// One built menu or submenu.
struct XzrBoxMenuRecord {
    char* path;
    Widget* widgets;
    int count;
};

struct XzrBoxPart {
    Pixel statusColor, iconColor;
    GC iconGC;
    int iconType, iconWidth, iconHeight;
    Boolean hachured;
    XmStringTable label;
    int labelNum;
    XmFontList boxFontList, boxMenuFontList;
    // The "fixed" fonts loaded for lists not given: a font list does not
    // free the font it was made from.
    XFontStruct *boxFontLoaded, *boxMenuFontLoaded;
    Boolean labelDirection;
    GC labelGC;
    Pixel labelColor;
    int labelLocation;
    Boolean labelArea;
    int labelAreaHeight;
    Pixel boxColor;
    GC boxGC;
    Widget boxMenu;
    PtrList* menus;  // of XzrBoxMenuRecord, top menu first
    GC lightedGC, shadedGC;
    Pixel lighted3DColor, shaded3DColor;
    int armed;
    int pushButton;
    Boolean draw3D, attachSelf;
    Boolean ownGCs;
};

struct XzrBoxRec {
    CorePart core;
    CompositePart composite;
    ConstraintPart constraint;
    XzrFormPart form;
    XzrDragPart drag;
    XzrPicwidPart picwid;
    XzrBoxPart box;
};

// The icon rectangle of a box of the given size, as the box draws it.
struct XzrBoxIconRect {
    int x, y, width, height;
};
XzrBoxIconRect xzrBoxIconRect(Widget box);
