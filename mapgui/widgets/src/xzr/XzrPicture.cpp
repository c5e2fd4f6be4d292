// The picture widget: a picture or bitmap file from the picture cache,
// scaled to the widget, with an error dialog when a file cannot be loaded.
#include "XzrP.h"

#include <X11/StringDefs.h>
#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/Separator.h>

#include <cstdlib>
#include <cstring>

#include "widgets/Pictures.h"
#include "widgets/WidgetShield.h"
#include "widgets/XzrUtil.h"

namespace {

// Valid for a picture widget or a subclass of it: XzrBoxRec repeats the same parts in the same
// order, so picwid sits at the same offset in both records.
XzrPicwidPart* part(Widget w) { return &reinterpret_cast<XzrPicwidRec*>(w)->picwid; }

// Xt wants resource offsets counted from the start of the whole widget record, not from the part.
#define POFF(field) XtOffsetOf(XzrPicwidRec, picwid.field)
// XtRImmediate defaults are stored as they stand (300 becomes the width itself), while XtRString
// defaults such as "gray" go through a converter to the field's type. The message defaults to
// null, and failed() takes that as "show no dialog".
XtResource resources[] = {
    {const_cast<char*>("fileName"), const_cast<char*>(XtCString), const_cast<char*>(XtRString), sizeof(String),
     POFF(fileName), const_cast<char*>(XtRString), const_cast<char*>("")},
    {const_cast<char*>("errorDialogWidth"), const_cast<char*>(XtCWidth), const_cast<char*>(XtRDimension),
     sizeof(Dimension), POFF(errorDialogWidth), const_cast<char*>(XtRImmediate), reinterpret_cast<XtPointer>(300)},
    {const_cast<char*>("errorDialogHeight"), const_cast<char*>(XtCHeight), const_cast<char*>(XtRDimension),
     sizeof(Dimension), POFF(errorDialogHeight), const_cast<char*>(XtRImmediate), reinterpret_cast<XtPointer>(150)},
    {const_cast<char*>("errorDialogColor"), const_cast<char*>(XtCForeground), const_cast<char*>(XtRPixel),
     sizeof(Pixel), POFF(errorDialogColor), const_cast<char*>(XtRString), const_cast<char*>("gray")},
    {const_cast<char*>("errorDialogTitle"), const_cast<char*>(XtCString), const_cast<char*>(XtRString),
     sizeof(String), POFF(errorDialogTitle), const_cast<char*>(XtRString), const_cast<char*>("")},
    {const_cast<char*>("errorDialogMessage"), const_cast<char*>(XmCXmString), const_cast<char*>(XmRXmString),
     sizeof(XmString), POFF(errorDialogMessage), const_cast<char*>(XtRImmediate), nullptr},
    {const_cast<char*>("errorDialogOK"), const_cast<char*>(XmCXmString), const_cast<char*>(XmRXmString),
     sizeof(XmString), POFF(errorDialogOK), const_cast<char*>(XtRImmediate), nullptr},
    {const_cast<char*>("bitmapFileName"), const_cast<char*>(XtCString), const_cast<char*>(XtRString),
     sizeof(String), POFF(bitmapFileName), const_cast<char*>(XtRString), const_cast<char*>("")},
};
#undef POFF

// Null and "" both count as no name, since initialize turns the "" defaults into null.
bool empty(const char* s) { return !s || !*s; }

// The copy belongs to the caller and must be released with free(). "a.xpm" takes 6 bytes, its 5
// characters and the terminator; null or "" gives null, as does a failed malloc.
char* copyOrNull(const char* s) {
    if (empty(s)) return nullptr;
    size_t n = strlen(s) + 1;
    char* c = static_cast<char*>(malloc(n));
    if (c) memcpy(c, s, n);
    return c;
}

// Compares contents, not pointers, and treats null as "", so setting "" on a widget whose stored
// name is null is no change.
bool sameText(const char* a, const char* b) { return strcmp(a ? a : "", b ? b : "") == 0; }

bool emptyString(XmString s) { return !s || XmStringEmpty(s); }

// The shell arrives as client data; destroying it takes the form, label, separator and button with
// it.
void closeDialog(Widget, XtPointer shell, XtPointer) {
    wsDestroyWidget(__FILE__, __LINE__, "XtDestroyWidget", static_cast<Widget>(shell));
}

// Builds a new dialog on each call: the configured message with the file name appended, a
// separator and a button that destroys the shell. errorDialogMessage must not be null here, which
// failed() checks before calling.
void showErrorDialog(Widget w, const char* file) {
    XzrPicwidPart* p = part(w);
    XmString name = XmStringCreateLocalized(const_cast<char*>(file ? file : ""));
    // XmStringConcat returns a new string and leaves both inputs alone, so the widget keeps its
    // message, and name and text are both freed at the end.
    XmString text = XmStringConcat(p->errorDialogMessage, name);
    Widget top = w;
    while (XtParent(top)) top = XtParent(top);

    Arg args[12];
    Cardinal n = 0;
    // The index is raised after XtSetArg, not inside it, because the macro uses its first argument
    // twice.
    XtSetArg(args[n], XmNwidth, p->errorDialogWidth), ++n;
    XtSetArg(args[n], XmNheight, p->errorDialogHeight), ++n;
    XtSetArg(args[n], XmNbackground, p->errorDialogColor), ++n;
    XtSetArg(args[n], XmNmappedWhenManaged, False), ++n;
    Widget shell = wsXmCreateDialogShell(__FILE__, __LINE__, "XmCreateDialogShell", top,
                                         p->errorDialogTitle ? p->errorDialogTitle : const_cast<char*>(""), args, n);
    // Without a shell the dialog is skipped, but control still reaches the two XmStringFree calls.
    if (shell) {
        n = 0;
        XtSetArg(args[n], XmNwidth, p->errorDialogWidth), ++n;
        XtSetArg(args[n], XmNheight, p->errorDialogHeight), ++n;
        XtSetArg(args[n], XmNbackground, p->errorDialogColor), ++n;
        // Blocks input to the application's other windows until the dialog is gone.
        XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL), ++n;
        XtSetArg(args[n], XmNnoResize, True), ++n;
        // Makes the positions given to place() percentages of the form.
        XtSetArg(args[n], XmNfractionBase, 100), ++n;
        Widget form = wsCreateManagedWidget(__FILE__, __LINE__, "XtCreateManagedWidget", const_cast<char*>("form"),
                                            xmFormWidgetClass, shell, args, n);
        // Writes four attachments and four positions into args from index start and returns the
        // next free index. With the background at index 0, place(1, ...) fills 1 to 8 and returns
        // 9.
        auto place = [&](Cardinal start, int top_, int bottom, int left, int right) {
            Cardinal k = start;
            XtSetArg(args[k], XmNtopAttachment, XmATTACH_POSITION), ++k;
            XtSetArg(args[k], XmNtopPosition, top_), ++k;
            XtSetArg(args[k], XmNbottomAttachment, XmATTACH_POSITION), ++k;
            XtSetArg(args[k], XmNbottomPosition, bottom), ++k;
            XtSetArg(args[k], XmNleftAttachment, XmATTACH_POSITION), ++k;
            XtSetArg(args[k], XmNleftPosition, left), ++k;
            XtSetArg(args[k], XmNrightAttachment, XmATTACH_POSITION), ++k;
            XtSetArg(args[k], XmNrightPosition, right), ++k;
            return k;
        };
        if (form) {
            n = 0;
            XtSetArg(args[n], XmNbackground, p->errorDialogColor), ++n;
            // With the default height of 150 the label runs from 5 to 40 percent, about 7 to 60
            // pixels down.
            n = place(n, 5, 40, 5, 95);
            Arg la[14];
            // Copies the 9 shared entries, after which the label's own two bring the count to 11,
            // within the 14 of la.
            for (Cardinal i = 0; i < n; ++i) la[i] = args[i];
            XtSetArg(la[n], XmNlabelString, text), ++n;
            XtSetArg(la[n], XmNalignment, XmALIGNMENT_BEGINNING), ++n;
            wsCreateManagedWidget(__FILE__, __LINE__, "XtCreateManagedWidget",
                                  const_cast<char*>("label loading Picture"), xmLabelWidgetClass, form, la, n);

            n = 0;
            XtSetArg(args[n], XmNbackground, p->errorDialogColor), ++n;
            n = place(n, 40, 50, 5, 95);
            Arg sa[12];
            for (Cardinal i = 0; i < n; ++i) sa[i] = args[i];
            XtSetArg(sa[n], XmNorientation, XmHORIZONTAL), ++n;
            XtSetArg(sa[n], XmNseparatorType, XmSHADOW_ETCHED_IN), ++n;
            wsCreateManagedWidget(__FILE__, __LINE__, "XtCreateManagedWidget", const_cast<char*>("separator"),
                                  xmSeparatorWidgetClass, form, sa, n);

            n = 0;
            XtSetArg(args[n], XmNbackground, p->errorDialogColor), ++n;
            n = place(n, 60, 90, 30, 70);
            Arg ba[12];
            for (Cardinal i = 0; i < n; ++i) ba[i] = args[i];
            // Left unset, the label of a Motif button is its widget name, here "buttonOK".
            if (p->errorDialogOK) XtSetArg(ba[n], XmNlabelString, p->errorDialogOK), ++n;
            Widget ok = wsCreateManagedWidget(__FILE__, __LINE__, "XtCreateManagedWidget",
                                              const_cast<char*>("buttonOK"), xmPushButtonWidgetClass, form, ba, n);
            if (ok) XtAddCallback(ok, XmNactivateCallback, closeDialog, shell);
        }
    }
    // The label widget holds its own copy of the string by now, so this one can go.
    XmStringFree(text);
    XmStringFree(name);
}

// Common end of the failed loads: silent unless a non-empty errorDialogMessage was set.
void failed(Widget w, const char* file) {
    if (!emptyString(part(w)->errorDialogMessage)) showErrorDialog(w, file);
}

// Default loadPicture method. The flag is set only on success; after a failure it keeps its value,
// so expose asks for the file again the next time it runs.
void loadPicture(Widget w, const char* file, int width, int height, int depth, Display* display, Pixmap** cell) {
    if (pictureGetPixmap(file, width, height, depth, display, cell) == pictureOk)
        part(w)->pictureLoaded = True;
    else
        failed(w, file);
}

// Like loadPicture, but for a picture already held: the cache is asked for the same file at a new
// size and may change *cell, so callers must read the cell again afterwards.
void reloadPicture(Widget w, const char* file, int width, int height, int depth, Display* display, Pixmap** cell) {
    if (pictureResizePixmap(file, width, height, depth, display, cell) == pictureOk)
        part(w)->pictureLoaded = True;
    else
        failed(w, file);
}

// The flag and cell are cleared only if the cache accepts the release, so file must be the name
// the picture was loaded under. cell comes by value, hence the reset through part(w).
void freePicture(Widget w, const char* file, Pixmap* cell, Display* display) {
    if (pictureReleasePixmap(file, cell, display) == pictureOk) {
        part(w)->pictureLoaded = False;
        part(w)->cell = nullptr;
    }
}

// The depth is ignored. The size goes in through local copies, and whatever the read leaves in
// them is dropped.
void loadBitmap(Widget w, const char* file, int width, int height, int, Display* display, Pixmap** cell) {
    unsigned bw = static_cast<unsigned>(width), bh = static_cast<unsigned>(height);
    if (pictureReadBitmap(file, display, cell, &bw, &bh) == pictureOk)
        part(w)->bitmapLoaded = True;
    else
        failed(w, file);
}

// Clears the flag and cell unconditionally. The name is not needed, as the bitmap is freed by
// screen and cell alone.
void freeBitmap(Widget w, const char*, Pixmap* cell, Display*) {
    pictureFreeBitmap(XtScreen(w), cell);
    part(w)->bitmapLoaded = False;
    part(w)->cell = nullptr;
}

// Xt runs this for the picture class and again for each subclass, superclass first, so a slot
// marked _XtInherit finds its superclass's slot already resolved.
void classPartInitialize(WidgetClass wc) {
    auto* self = reinterpret_cast<XzrPicwidClassRec*>(wc);
    auto* super = reinterpret_cast<XzrPicwidClassRec*>(wc->core_class.superclass);
    XzrPicwidClassPart& c = self->picwid_class;
    // For the picture class itself the superclass is the drag class, which has no picwid part. s
    // is not read then, because that class fills all five slots; a new slot must be filled there
    // too.
    XzrPicwidClassPart& s = super->picwid_class;
    if (c.loadPicture == reinterpret_cast<XzrPicLoadProc>(_XtInherit)) c.loadPicture = s.loadPicture;
    if (c.reloadPicture == reinterpret_cast<XzrPicLoadProc>(_XtInherit)) c.reloadPicture = s.reloadPicture;
    if (c.freePicture == reinterpret_cast<XzrPicFreeProc>(_XtInherit)) c.freePicture = s.freePicture;
    if (c.loadBitmap == reinterpret_cast<XzrPicLoadProc>(_XtInherit)) c.loadBitmap = s.loadBitmap;
    if (c.freeBitmap == reinterpret_cast<XzrPicFreeProc>(_XtInherit)) c.freeBitmap = s.freeBitmap;
}

// The colours show when a bitmap is drawn: XCopyPlane paints 1 bits in the foreground, blue, and 0
// bits in the background, white. With a window the GC is private to the widget; without one it is
// a shared Xt GC, which must not be modified. *own records which, for freeGC.
GC makeGC(Widget w, Window on, Boolean* own) {
    XGCValues v;
    v.foreground = XzrConvertColor(w, "blue");
    v.background = XzrConvertColor(w, "white");
    if (on) {
        *own = True;
        return XCreateGC(XtDisplay(w), on, GCForeground | GCBackground, &v);
    }
    *own = False;
    return XtGetGC(w, GCForeground | GCBackground, &v);
}

// own must be the value makeGC stored with this GC: a created GC goes to XFreeGC, a shared one
// back to Xt.
void freeGC(Widget w, GC gc, Boolean own) {
    if (!gc) return;
    if (own)
        XFreeGC(XtDisplay(w), gc);
    else
        XtReleaseGC(w, gc);
}

// Request holds the size as asked for, w the size after the superclasses' initialize. A requested
// width of 0 therefore ends as 450, while a requested 200 is left as they set it.
void initialize(Widget request, Widget w, ArgList, Cardinal*) {
    XzrPicwidPart* p = part(w);
    // The form made an unset size 500; this family's default is 450 x 300.
    if (request->core.width == 0) w->core.width = 450;
    if (request->core.height == 0) w->core.height = 300;
    Widget parent = XtParent(w);
    // A child made under a realized parent can have its own GC at once; otherwise a shared one
    // serves until realize replaces it.
    p->gc = makeGC(w, parent && XtIsRealized(parent) ? XtWindow(parent) : 0, &p->ownGC);
    p->pictureLoaded = False;
    p->bitmapLoaded = False;
    p->cell = nullptr;
    // From here to errorDialogOK, the resource values are replaced by copies the widget owns,
    // since Xt stores only the pointers. setValues and destroy rely on this when they free them.
    p->fileName = copyOrNull(p->fileName);
    p->bitmapFileName = copyOrNull(p->bitmapFileName);
    p->errorDialogTitle = copyOrNull(p->errorDialogTitle);
    p->errorDialogMessage = p->errorDialogMessage ? XmStringCopy(p->errorDialogMessage) : nullptr;
    p->errorDialogOK = p->errorDialogOK ? XmStringCopy(p->errorDialogOK) : nullptr;
    // Makes the first expose discard the exposures queued behind it.
    p->drainExposures = True;
}

// Does nothing before there is a window; realize calls it again once there is one.
void resize(Widget w) {
    if (!XtIsRealized(w)) return;
    XzrPicwidPart* p = part(w);
    XzrPicwidClassPart* c = xzrPicwidClass(w);
    // Xt does not chain resize, so the form's layout of the children has to be called explicitly.
    xzrFormResize(w);
    if (p->pictureLoaded) {
        // Called through the class record, so a subclass can supply its own loading methods.
        c->reloadPicture(w, p->fileName, w->core.width, w->core.height, 0, XtDisplay(w), &p->cell);
    } else if (p->bitmapLoaded) {
        // Free has to come before load: it sets the widget's cell to null and would wipe out a
        // cell just loaded.
        c->freeBitmap(w, p->bitmapFileName, p->cell, XtDisplay(w));
        c->loadBitmap(w, p->bitmapFileName, w->core.width, w->core.height, 0, XtDisplay(w), &p->cell);
    }
    p->drainExposures = True;
}

void realize(Widget w, XtValueMask* mask, XSetWindowAttributes* attributes) {
    // Creates the window, which the new GC and the resize below both depend on.
    xzrFormRealize(w, mask, attributes);
    XzrPicwidPart* p = part(w);
    if (!p->ownGC) {
        freeGC(w, p->gc, False);
        p->gc = makeGC(w, XtWindow(w), &p->ownGC);
    }
    // Lays out the children and fits a picture or bitmap that was loaded through setValues before
    // the window existed.
    resize(w);
}

// Loads on first need, then copies the whole widget area, whatever region was exposed. The bitmap
// is tried only when no picture is loaded, so it also stands in for a picture that failed.
void expose(Widget w, XEvent*, Region) {
    if (!XtIsRealized(w)) return;
    XzrPicwidPart* p = part(w);
    XzrPicwidClassPart* c = xzrPicwidClass(w);
    Display* dpy = XtDisplay(w);
    if (!empty(p->fileName) && !p->pictureLoaded)
        c->loadPicture(w, p->fileName, w->core.width, w->core.height, 0, dpy, &p->cell);
    if (!empty(p->bitmapFileName) && !p->pictureLoaded && !p->bitmapLoaded)
        c->loadBitmap(w, p->bitmapFileName, w->core.width, w->core.height, 0, dpy, &p->cell);
    if (p->pictureLoaded && p->cell && *p->cell)
        XCopyArea(dpy, *p->cell, XtWindow(w), p->gc, 0, 0, w->core.width, w->core.height, 0, 0);
    else if (p->bitmapLoaded && p->cell && *p->cell)
        XCopyPlane(dpy, *p->cell, XtWindow(w), p->gc, 0, 0, w->core.width, w->core.height, 0, 0, 1);
    // Every draw covers the full widget, so exposures still queued would only repeat it.
    if (p->drainExposures) xzrPicwidDrain(w);
}

// current is a copy of the record before the change and w the live widget. For each owned string,
// w must end with either a new private copy, the old one being freed, or the old pointer.
Boolean setValues(Widget current, Widget, Widget w, ArgList, Cardinal*) {
    XzrPicwidPart* p = part(w);
    XzrPicwidPart* old = part(current);
    XzrPicwidClassPart* c = xzrPicwidClass(w);
    Display* dpy = XtDisplay(w);
    // Returning True makes Xt clear the window and send it an Expose, which redraws the contents.
    Boolean redisplay = w->core.x != current->core.x || w->core.y != current->core.y ||
                        w->core.width != current->core.width || w->core.height != current->core.height;
    if (!sameText(p->fileName, old->fileName)) {
        // The old picture goes back under the name it was loaded with.
        if (p->pictureLoaded) c->freePicture(w, old->fileName, p->cell, dpy);
        char* copy = copyOrNull(p->fileName);
        p->fileName = copy;
        // A new name is loaded at once rather than at the next expose, and only after the old
        // picture is released, because that release resets the cell.
        if (!empty(copy)) c->loadPicture(w, copy, w->core.width, w->core.height, 0, dpy, &p->cell);
        free(old->fileName);
        old->fileName = nullptr;
        redisplay = True;
    } else {
        // Equal text may still sit in the caller's memory, so the widget goes back to its own
        // copy.
        p->fileName = old->fileName;
    }
    if (!sameText(p->bitmapFileName, old->bitmapFileName)) {
        if (p->bitmapLoaded) c->freeBitmap(w, old->bitmapFileName, p->cell, dpy);
        char* copy = copyOrNull(p->bitmapFileName);
        p->bitmapFileName = copy;
        if (!empty(copy)) c->loadBitmap(w, copy, w->core.width, w->core.height, 0, dpy, &p->cell);
        free(old->bitmapFileName);
        old->bitmapFileName = nullptr;
        redisplay = True;
    } else {
        p->bitmapFileName = old->bitmapFileName;
    }
    // The title is read only when a dialog is built, so a change needs no redisplay.
    if (!sameText(p->errorDialogTitle, old->errorDialogTitle)) {
        p->errorDialogTitle = copyOrNull(p->errorDialogTitle);
        free(old->errorDialogTitle);
    } else {
        p->errorDialogTitle = old->errorDialogTitle;
    }
    // Same ownership rule for Motif strings. An untouched pointer is kept; a different pointer
    // with equal contents is dropped for the old copy; different contents are copied and the old
    // string freed.
    auto replaceString = [](XmString* now, XmString was) {
        if (*now == was) return;
        // If exactly one is null they differ. Both null has already returned above, so
        // XmStringCompare, which is true for equal strings, only gets two real ones.
        bool differ = (*now == nullptr) != (was == nullptr) || (*now && !XmStringCompare(*now, was));
        if (differ) {
            *now = *now ? XmStringCopy(*now) : nullptr;
            if (was) XmStringFree(was);
        } else {
            *now = was;
        }
    };
    replaceString(&p->errorDialogMessage, old->errorDialogMessage);
    replaceString(&p->errorDialogOK, old->errorDialogOK);
    return redisplay;
}

// The pictures go back before the names are freed, since freePicture still needs the name. Xt
// calls the superclasses' destroy afterwards, so only this part's fields are released here.
void destroy(Widget w) {
    XzrPicwidPart* p = part(w);
    XzrPicwidClassPart* c = xzrPicwidClass(w);
    freeGC(w, p->gc, p->ownGC);
    p->gc = nullptr;
    if (p->pictureLoaded) c->freePicture(w, p->fileName, p->cell, XtDisplay(w));
    if (p->bitmapLoaded) c->freeBitmap(w, p->bitmapFileName, p->cell, XtDisplay(w));
    free(p->fileName);
    free(p->bitmapFileName);
    free(p->errorDialogTitle);
    if (p->errorDialogMessage) XmStringFree(p->errorDialogMessage);
    if (p->errorDialogOK) XmStringFree(p->errorDialogOK);
}

}  // namespace

// Does what realize does up to the GC, but without the closing resize; a subclass that needs its
// contents fitted must see to that itself.
void xzrPicwidRealize(Widget w, XtValueMask* mask, XSetWindowAttributes* attributes) {
    xzrFormRealize(w, mask, attributes);
    XzrPicwidPart* p = part(w);
    if (!p->ownGC) {
        freeGC(w, p->gc, False);
        p->gc = makeGC(w, XtWindow(w), &p->ownGC);
    }
}

void xzrPicwidDrain(Widget w) {
    Display* dpy = XtDisplay(w);
    XFlush(dpy);
    // Waits until the server has handled all earlier requests, so the exposures they caused are in
    // the queue. False keeps the queued events.
    XSync(dpy, False);
    XEvent ev;
    // Takes out Expose events for this window alone and never blocks; other events and other
    // windows' exposures stay queued.
    while (XCheckTypedWindowEvent(dpy, XtWindow(w), Expose, &ev)) {
    }
    part(w)->drainExposures = False;
}

// Slots that Xt does not chain, such as geometry_manager and change_managed, are inherited by name
// from the drag class. The constraint size matches the form's record, so children carry the form's
// constraints with nothing added, and the layout method is marked as inherited.
XzrPicwidClassRec xzrPicwidClassRec = {
    {
        /* superclass */ reinterpret_cast<WidgetClass>(&xzrDragClassRec),
        /* class_name */ const_cast<char*>("Picwid"),
        /* widget_size */ sizeof(XzrPicwidRec),
        /* class_initialize */ nullptr,
        /* class_part_initialize */ classPartInitialize,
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
        /* initialize */ nullptr,
        /* destroy */ nullptr,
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
        /* loadPicture */ loadPicture,
        /* reloadPicture */ reloadPicture,
        /* freePicture */ freePicture,
        /* loadBitmap */ loadBitmap,
        /* freeBitmap */ freeBitmap,
    },
};

// The handle that applications pass to Xt when creating the widget; it points at the same record,
// whose first part is the core class.
WidgetClass xzrPicwidWidgetClass = reinterpret_cast<WidgetClass>(&xzrPicwidClassRec);
