// A map widget on its own top-level shell under Xvfb, with the widget shield
// and creation layer's fakes answering through the real toolkit, and pixel
// reads from the map's window.
#pragma once

#include "qzguitest.h"
#include "qzguitest_fakes.h"

#include <Xm/MessageB.h>
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>
#include <X11/extensions/XTest.h>

#include <cstring>
#include <string>

#include "mapwidget/MapWidgetP.h"
#include "widgets/Create.h"
#include "widgets/WidgetShield.h"

namespace maptest {

using ShieldCreate = std::function<Widget(const void*, const char*, int, const char*, Widget, String, ArgList, Cardinal)>;

// Empties the table of fakes first, then registers the forwards; in the other order the clear
// would drop them too. Each creation or destruction fake ignores its leading arguments (a pointer,
// a string, an int, a string) and hands the remaining ones to the real Motif or Xt call, so tests
// work on real widgets.
inline void installShield() {
    qzfake::clear();
    qzfake::onCall<Widget, const char*, int, const char*, Widget, String, ArgList, Cardinal>(
        "wsXmCreateScrollBar", [](const void*, const char*, int, const char*, Widget p, String n, ArgList a,
                                  Cardinal c) { return XmCreateScrollBar(p, n, a, c); });
    qzfake::onCall<Widget, const char*, int, const char*, Widget, String, ArgList, Cardinal>(
        "wsXmCreateScrolledWindow", [](const void*, const char*, int, const char*, Widget p, String n, ArgList a,
                                       Cardinal c) { return XmCreateScrolledWindow(p, n, a, c); });
    qzfake::onCall<Widget, const char*, int, const char*, Widget, String, ArgList, Cardinal>(
        "wsXmCreateErrorDialog", [](const void*, const char*, int, const char*, Widget p, String n, ArgList a,
                                    Cardinal c) { return XmCreateErrorDialog(p, n, a, c); });
    qzfake::onCall<Widget, const char*, int, const char*, String, WidgetClass, Widget, ArgList, Cardinal>(
        "wsCreateManagedWidget", [](const void*, const char*, int, const char*, String n, WidgetClass wc, Widget p,
                                    ArgList a, Cardinal c) { return XtCreateManagedWidget(n, wc, p, a, c); });
    qzfake::onCall<void, const char*, int, const char*, Widget>(
        "wsDestroyWidget", [](const void*, const char*, int, const char*, Widget w) { XtDestroyWidget(w); });
    // Makes nothing unique: it returns the name, or the default when the name is null or empty,
    // cut to 95 characters. The buffer is static, so each call overwrites the previous result.
    qzfake::onCall<char*, const char*, const char*, int*>(
        "MakeUniqueName", [](const void*, const char* name, const char* def, int*) {
            static char buf[96];
            snprintf(buf, sizeof buf, "%s", name && *name ? name : def);
            return buf;
        });
}

class MapTest : public qzgui::GuiTest {
protected:
    // The fakes must be in place before a test body creates its first map, so a derived fixture
    // calls this before makeMap.
    void SetUp() override {
        qzgui::GuiTest::SetUp();
        installShield();
    }

    // A realized map of the given size on the top-level shell, in a bulletin
    // board so that nothing resizes it.
    Widget makeMap(int width = 600, int height = 500, ArgList extra = nullptr, Cardinal n = 0) {
        Arg args[24];
        Cardinal k = 0;
        XtSetArg(args[k], const_cast<char*>("mapWidth"), width), ++k;
        XtSetArg(args[k], const_cast<char*>("mapHeight"), height), ++k;
        XtSetArg(args[k], const_cast<char*>("userShadows"), False), ++k;
        // Three of the 24 slots are taken above, so at most 21 extra arguments fit; later ones are
        // dropped silently.
        for (Cardinal i = 0; i < n && k < 24; ++i) args[k++] = extra[i];
        Widget map = XtCreateManagedWidget("map", QzmapWidgetClass, topLevel(), args, k);
        realize(map);
        return map;
    }

    void realize(Widget w) {
        EXPECT_TRUE(waitViewable(w));
        settle();
    }

    // Handles every expose and request the server still has for us.
    void settle() {
        // Handling one batch of events can cause another, such as exposes after a redraw, hence
        // several rounds; the fixed count keeps the wait bounded.
        for (int i = 0; i < 3; ++i) pumpPending();
    }

    // Settles first so that pending drawing is in the window before it is read. The point must lie
    // inside the viewable part of the window, or XGetImage raises a BadMatch error. Gives ~0UL
    // when there is no image.
    Pixel pixelAt(Widget map, int x, int y) {
        settle();
        XImage* img = XGetImage(display(), mapOf(map)->map.drawWindow, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!img) return ~0UL;
        Pixel p = XGetPixel(img, 0, 0);
        XDestroyImage(img);
        return p;
    }

    Pixel colour(const char* name) {
        XColor exact, screen;
        Colormap cm = DefaultColormap(display(), DefaultScreen(display()));
        if (!XAllocNamedColor(display(), cm, name, &screen, &exact)) return ~0UL;
        // The screen value, not the exact one, is what the display really shows, so it can be
        // compared with pixelAt.
        return screen.pixel;
    }

    Pixel black() { return BlackPixel(display(), DefaultScreen(display())); }
    Pixel white() { return WhitePixel(display(), DefaultScreen(display())); }

    // Root coordinates of a point of the map.
    void rootOf(Widget map, int x, int y, int* rx, int* ry) {
        // Xlib insists on a place for the child window; nobody reads it.
        Window child;
        XTranslateCoordinates(display(), XtWindow(map), DefaultRootWindow(display()), x, y, rx, ry, &child);
    }

    // Synthetic input at map coordinates: queued only, flushed, not handled.
    void motion(Widget map, int x, int y) {
        int rx, ry;
        // The translation is a round trip, so it also sends whatever was queued before: in a
        // press, move, release sequence the press reaches the server with the second motion, and
        // only what follows needs flush().
        rootOf(map, x, y, &rx, &ry);
        XTestFakeMotionEvent(display(), DefaultScreen(display()), rx, ry, 0);
    }
    // The event lands wherever the pointer is by then, so a motion comes first. A button or key
    // stays down in the server until its release is sent.
    void button(unsigned b, bool down) { XTestFakeButtonEvent(display(), b, down, 0); }
    void key(KeySym sym, bool down) {
        XTestFakeKeyEvent(display(), XKeysymToKeycode(display(), sym), down, 0);
    }
    void flush() { XFlush(display()); }

    std::string shot(const std::string& scene) { return screenshot(qzgui::currentTestFileName() + "-" + scene); }
};

// Records the callbacks of a map widget.
struct Recorder {
    struct Select {
        int reason, clickCount, handle, count, x, y, width, height;
        XtPointer userData;
        // Kept apart from the vectors, which look the same for a null array and for one with no
        // entries.
        bool slotsNull;
        std::vector<int> slots;
        std::vector<XtPointer> userDatas;
        unsigned state;
    };
    // What x, y and data mean depends on the reason: XmCR_VALUE_CHANGED carries map coordinates, a
    // popup root coordinates, and XmCR_INPUT the target widget in data.
    struct Pointer {
        int reason, handle, x, y;
        XtPointer data;
    };
    std::vector<Select> selects;
    std::vector<Pointer> drags, popups;

    // The map keeps this pointer, so the recorder must stay at its address for as long as the map
    // can call back. Both selection callbacks fill one list in order of arrival; the reason tells
    // them apart.
    void attach(Widget map) {
        XtAddCallback(map, "singleSelectionCallback", onSelect, this);
        XtAddCallback(map, "multipleSelectionCallback", onSelect, this);
        XtAddCallback(map, "dragCallback", onDrag, this);
        XtAddCallback(map, "popupCallback", onPopup, this);
    }
    static void onSelect(Widget, XtPointer self, XtPointer call) {
        auto* cb = static_cast<QzmapSelectCallbackStruct*>(call);
        // Filled by position, so the order here must follow the members of Select.
        Select s{cb->reason, cb->clickCount, cb->handle, cb->count, cb->x, cb->y, cb->width, cb->height,
                 cb->userData, cb->slots == nullptr && cb->userDatas == nullptr, {}, {},
                 cb->event ? cb->event->xbutton.state : 0u};
        // With a count of 0 the arrays are not touched and may be null; a band over slots 2 and 3
        // has count 2 and gives {2, 3}.
        for (int i = 0; i < cb->count; ++i) {
            s.slots.push_back(cb->slots[i]);
            s.userDatas.push_back(cb->userDatas[i]);
        }
        // The receiver frees the arrays, which is why they are copied first; another selection
        // callback on the same map must not read them after this one. XtFree accepts null.
        XtFree(reinterpret_cast<char*>(cb->slots));
        XtFree(reinterpret_cast<char*>(cb->userDatas));
        static_cast<Recorder*>(self)->selects.push_back(s);
    }
    static void onDrag(Widget, XtPointer self, XtPointer call) {
        auto* cb = static_cast<QzmapPointerCallbackStruct*>(call);
        static_cast<Recorder*>(self)->drags.push_back({cb->reason, cb->handle, cb->x, cb->y, cb->data});
    }
    static void onPopup(Widget, XtPointer self, XtPointer call) {
        auto* cb = static_cast<QzmapPointerCallbackStruct*>(call);
        static_cast<Recorder*>(self)->popups.push_back({cb->reason, cb->handle, cb->x, cb->y, cb->data});
    }
};

// A connection type with a plain line, registered once per process.
inline int plainLine() {
    // The static of an inline function is one object for the whole program, so every source
    // including this header gets the same type number.
    static int type = QzmapRegisterConnType("plain", LineSolid, 0, 0, 0, nullptr);
    return type;
}

constexpr int kConnectable = iconConnectable;

}  // namespace maptest
