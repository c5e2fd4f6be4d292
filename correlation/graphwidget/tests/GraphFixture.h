// A graph on a private Xvfb: nodes as push-button gadgets, arcs between
// them, the toolkit's warnings caught, pixels read back from the window.
#pragma once

#include "qzguitest.h"

#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>
#include <Xm/ScrolledW.h>

#include <string>
#include <vector>

#include "ArcP.h"
#include "GraphP.h"

// Puts a graph widget in the test's shell, gives it nodes and arcs, and lets a test read back what
// the server painted. SetUp diverts the toolkit's warnings into one list, which warned() searches
// by substring. The usual order is makeGraph(), then node() and arc(), then show(), since the
// pixel readers need a realized window. Those readers handle the pending events first, so drawing
// that was still waiting for an exposure is on the window before its image is fetched.
class GraphTest : public qzgui::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The list outlives a single test, so it is emptied here or warned() would find messages
        // of an earlier one.
        warnings().clear();
        XtAppSetWarningHandler(app(), [](String msg) { warnings().push_back(msg); });
        XtAppSetWarningMsgHandler(app(), [](String, String, String, String def, String* params, Cardinal* n) {
            std::string text = def ? def : "";
            // Parameters are appended, not substituted: a default of "bad %s" with the parameter
            // "x" is stored as "bad %s x".
            for (Cardinal i = 0; params && n && i < *n; ++i) text += std::string(" ") + params[i];
            warnings().push_back(text);
        });
    }

    // Static because Xt's warning handlers are plain functions without client data, so the lambdas
    // cannot capture the fixture.
    static std::vector<std::string>& warnings() {
        static std::vector<std::string> w;
        return w;
    }

    bool warned(const std::string& text) const {
        for (const auto& w : warnings())
            if (w.find(text) != std::string::npos) return true;
        return false;
    }

    // A graph of the given size in the top-level shell, not yet realized.
    Widget makeGraph(int width = 400, int height = 300, ArgList args = nullptr, Cardinal n = 0) {
        Widget g = XtCreateManagedWidget("graph", xmGraphWidgetClass, topLevel(), args, n);
        // Set after creation, so this size wins over one given in args.
        XtVaSetValues(g, XmNwidth, width, XmNheight, height, nullptr);
        return g;
    }

    void show(Widget graph) {
        XtRealizeWidget(topLevel());
        ASSERT_TRUE(waitViewable(graph));
        pumpPending();
    }

    Widget node(Widget graph, const char* name, int x, int y, int w = 60, int h = 30) {
        // Without XmNrecomputeSize False the button could resize itself to its label, and the
        // tests compute arc ends from exactly w and h.
        Widget n = XtVaCreateManagedWidget(name, xmPushButtonGadgetClass, graph, XmNx, x, XmNy, y, XmNwidth, w,
                                           XmNheight, h, XmNrecomputeSize, False, XmNborderWidth, 0, nullptr);
        return n;
    }

    Widget arc(Widget graph, const char* name, Widget from, Widget to, unsigned char dir = XmUNDIRECTED) {
        return XtVaCreateManagedWidget(name, xmArcWidgetClass, graph, XmNfrom, from, XmNto, to, XmNarcDirection,
                                       dir, nullptr);
    }

    static XmGraphNode rec(Widget w) { return GraphNodeOf(w); }

    static int countOf(const XmGraphList& l, XtPointer item) {
        int n = 0;
        for (int i = 0; i < l.count; ++i)
            if (l.items[i] == item) ++n;
        return n;
    }

    Pixel pixelAt(Widget w, int x, int y) {
        pumpPending();
        XImage* img = XGetImage(display(), XtWindow(w), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!img) return ~0UL;
        Pixel p = XGetPixel(img, 0, 0);
        XDestroyImage(img);
        return p;
    }

    // Pixels of one colour inside a rectangle of the window.
    int countPixels(Widget w, int x, int y, int width, int height, Pixel p) {
        pumpPending();
        XImage* img = XGetImage(display(), XtWindow(w), x, y, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
        // Minus one keeps a failed read apart from a count of zero.
        if (!img) return -1;
        int n = 0;
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i)
                if (XGetPixel(img, i, j) == p) ++n;
        XDestroyImage(img);
        return n;
    }

    Pixel colour(const char* name) {
        XColor exact, screen;
        Colormap cm = DefaultColormap(display(), DefaultScreen(display()));
        if (!XAllocNamedColor(display(), cm, name, &screen, &exact)) return ~0UL;
        // The pixel comes from the colour the screen can show, not from the exact database entry.
        return screen.pixel;
    }
};
