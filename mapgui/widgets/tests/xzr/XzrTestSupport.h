// Shared pieces of the own widgets' tests: the widget shield's recording
// wrappers answered by the toolkit itself, a picture cache stand-in that
// serves solid pixmaps and real bitmap files, pixel reads, and captured
// warnings of both kinds.
#pragma once

#include "qzguitest.h"
#include "qzguitest_fakes.h"

#include <X11/IntrinsicP.h>
#include <Xm/DialogS.h>
#include <Xm/RowColumn.h>
#include <Xm/Xm.h>

#include <map>
#include <string>
#include <vector>

#include "../../src/xzr/XzrP.h"
#include "widgets/Pictures.h"
#include "widgets/WidgetShield.h"

namespace xzrtest {

// The shield's creators and destroyer go straight to the toolkit (the
// shield's bookkeeping is not what these tests look at).
inline void shieldCallsToolkit() {
    using CreateFn = std::function<Widget(const void*, const char*, int, const char*, String, WidgetClass, Widget,
                                          ArgList, Cardinal)>;
    // The template arguments name the return type and the parameters of the faked function. The
    // function supplied takes one more pointer in front, which none of these answers use.
    qzfake::onCall<Widget, const char*, int, const char*, String, WidgetClass, Widget, ArgList, Cardinal>(
        "wsCreateWidget", CreateFn([](const void*, const char*, int, const char*, String name, WidgetClass wc,
                                      Widget parent, ArgList args, Cardinal n) {
            // The caller's file, line and function name are dropped; only the arguments Xt itself
            // needs are passed on.
            return XtCreateWidget(name, wc, parent, args, n);
        }));
    qzfake::onCall<Widget, const char*, int, const char*, String, WidgetClass, Widget, ArgList, Cardinal>(
        "wsCreateManagedWidget", CreateFn([](const void*, const char*, int, const char*, String name, WidgetClass wc,
                                             Widget parent, ArgList args, Cardinal n) {
            return XtCreateManagedWidget(name, wc, parent, args, n);
        }));
    using XmFn = std::function<Widget(const void*, const char*, int, const char*, Widget, String, ArgList, Cardinal)>;
    // The Motif creators take the parent before the name, the reverse of the Xt creators above, so
    // they need a function type of their own.
    qzfake::onCall<Widget, const char*, int, const char*, Widget, String, ArgList, Cardinal>(
        "wsXmCreatePopupMenu",
        XmFn([](const void*, const char*, int, const char*, Widget parent, String name, ArgList args, Cardinal n) {
            return XmCreatePopupMenu(parent, name, args, n);
        }));
    qzfake::onCall<Widget, const char*, int, const char*, Widget, String, ArgList, Cardinal>(
        "wsXmCreatePulldownMenu",
        XmFn([](const void*, const char*, int, const char*, Widget parent, String name, ArgList args, Cardinal n) {
            return XmCreatePulldownMenu(parent, name, args, n);
        }));
    qzfake::onCall<Widget, const char*, int, const char*, Widget, String, ArgList, Cardinal>(
        "wsXmCreateDialogShell",
        XmFn([](const void*, const char*, int, const char*, Widget parent, String name, ArgList args, Cardinal n) {
            return XmCreateDialogShell(parent, name, args, n);
        }));
    // Unlike the enabled shield, this refuses nothing: an unrecorded widget is destroyed too, and
    // a widget that is already gone must not be passed in.
    qzfake::onCall<void, const char*, int, const char*, Widget>(
        "wsDestroyWidget", std::function<void(const void*, const char*, int, const char*, Widget)>(
                               [](const void*, const char*, int, const char*, Widget w) { XtDestroyWidget(w); }));
}

// A picture cache stand-in: a file whose name holds "missing" is not a
// picture (16); any other gives a pixmap of the asked size filled with the
// colour `fill`. Bitmaps are read from the real file.
struct FakeCache {
    // Set by install, which has to run before make, since make draws on this display.
    Display* display = nullptr;
    unsigned long fill = 0;
    // Callers receive the address of a Pixmap, so each one is allocated separately and its address
    // stays the same while the vector grows.
    std::vector<Pixmap*> cells;
    std::vector<std::string> released;  // names, in order

    // A width or height of 0 is an X error for XCreatePixmap, so the size is raised to at least 1:
    // a request for 0 by 20 creates a pixmap of 1 by 20.
    Pixmap* make(int w, int h) {
        auto* cell = new Pixmap;
        Window root = DefaultRootWindow(display);
        *cell = XCreatePixmap(display, root, static_cast<unsigned>(w > 0 ? w : 1), static_cast<unsigned>(h > 0 ? h : 1),
                              static_cast<unsigned>(DefaultDepth(display, DefaultScreen(display))));
        // Made for the pixmap itself, because a graphics context works only with drawables of the
        // depth and screen it was created for.
        GC gc = XCreateGC(display, *cell, 0, nullptr);
        XSetForeground(display, gc, fill);
        XFillRectangle(display, *cell, gc, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
        XFreeGC(display, gc);
        cells.push_back(cell);
        return cell;
    }

    // The registered functions keep a pointer to this object, so it must stay where it is and
    // outlive every picture call made through them.
    void install(Display* d, unsigned long colour) {
        display = d;
        fill = colour;
        using Get = std::function<int(const void*, const char*, int, int, int, Display*, Pixmap**)>;
        // Serves both the get and the resize call, so a resize yields a new solid pixmap of the
        // asked size and not a scaled picture. The display passed by the caller is ignored in
        // favour of the stored one.
        Get get = [this](const void*, const char* file, int w, int h, int, Display*, Pixmap** cell) {
            // The caller's cell is left untouched on this path; "missing.xpm", for example, gives
            // 16 and no pixmap.
            if (std::string(file).find("missing") != std::string::npos) return 16;
            *cell = make(w, h);
            return 0;
        };
        qzfake::onCall<int, const char*, int, int, int, Display*, Pixmap**>("pictureGetPixmap", get);
        qzfake::onCall<int, const char*, int, int, int, Display*, Pixmap**>("pictureResizePixmap", get);
        qzfake::onCall<int, const char*, Pixmap*, Display*>(
            "pictureReleasePixmap",
            std::function<int(const void*, const char*, Pixmap*, Display*)>(
                [this](const void*, const char* file, Pixmap*, Display*) {
                    // Only the name is noted. The pixmap is not freed, so its cell remains valid
                    // after the release.
                    released.push_back(file);
                    return 0;
                }));
        qzfake::onCall<int, const char*, Display*, Pixmap**, unsigned int*, unsigned int*>(
            "pictureReadBitmap",
            std::function<int(const void*, const char*, Display*, Pixmap**, unsigned int*, unsigned int*)>(
                [this](const void*, const char* file, Display* dpy, Pixmap** cell, unsigned* w, unsigned* h) {
                    Pixmap p = 0;
                    int xh = 0, yh = 0;
                    // On success Xlib itself fills in the width and height. The result is one bit
                    // deep, unlike the pixmaps from make, and the hot spot is read but not used.
                    if (XReadBitmapFile(dpy, DefaultRootWindow(dpy), file, w, h, &p, &xh, &yh) != BitmapSuccess)
                        return 24;
                    auto* c = new Pixmap(p);
                    cells.push_back(c);
                    *cell = c;
                    return 0;
                }));
    }
};

// The pixel at (x, y) of a widget's window.
inline unsigned long pixelAt(Widget w, int x, int y) {
    // The window must be viewable and the point inside it, or the server answers with an error.
    // Where another window covers the point, the pixel read need not be this widget's.
    XImage* img = XGetImage(XtDisplay(w), XtWindow(w), x, y, 1, 1, AllPlanes, ZPixmap);
    // All bits set is no pixel value at the usual depth of 24 bits, so a comparison with a real
    // colour fails.
    if (!img) return ~0UL;
    unsigned long p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    return p;
}

// Returns the pixel of the colour the screen can actually show, which may differ slightly from the
// exact definition. The name must be one the server knows, and the cell stays allocated.
inline unsigned long namedPixel(Display* dpy, const char* name) {
    XColor exact, screen;
    XAllocNamedColor(dpy, DefaultColormap(dpy, DefaultScreen(dpy)), name, &screen, &exact);
    return screen.pixel;
}

// The family's silent warnings, captured while an object of this lives.
struct FamilyWarnings {
    // The hook below captures nothing and so cannot reach an object; the texts live in one static
    // list shared by all objects of this type.
    static std::vector<std::string>& texts() {
        static std::vector<std::string> t;
        return t;
    }
    FamilyWarnings() {
        // Emptied before the hook is set, so each new object starts without texts from an earlier
        // one.
        texts().clear();
        xzrWarningHook = [](Widget, const char* text, const char* name) {
            // Text and name are joined with nothing between them: "bad " and "box" are stored as
            // "bad box".
            texts().push_back(std::string(text) + name);
        };
    }
    // Clears the hook instead of restoring an earlier one, so these objects must not be nested:
    // the end of the inner one would stop the capture for the outer.
    ~FamilyWarnings() { xzrWarningHook = nullptr; }
};

// The toolkit's warnings of an application context, by name.
struct ToolkitWarnings {
    static std::vector<std::string>& names() {
        static std::vector<std::string> n;
        return n;
    }
    // Applies to the given application context and stays in place after the object ends. The list
    // is shared, so constructing another object empties it.
    explicit ToolkitWarnings(XtAppContext app) {
        names().clear();
        XtAppSetWarningMsgHandler(app, [](String name, String type, String cls, String, String*, Cardinal*) {
            // Name n, type t and class c are stored as "n/t/c"; the message text and its
            // parameters are left out.
            names().push_back(std::string(name) + "/" + type + "/" + cls);
        });
    }
};

}  // namespace xzrtest
