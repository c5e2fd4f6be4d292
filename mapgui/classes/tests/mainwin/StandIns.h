// Stand-ins for the windows around a main window or a control pane, and the
// scripting the tests need while the neighbouring framework classes are
// their recording fakes: a top-level shell window of kind 1, windows of any
// kind that record the drops and attaches they get, the framework resources
// read from the test's X resources, and a base-class constructor that keeps
// its arguments.
#pragma once

#include "qzguitest.h"
#include "qzguitest_fakes.h"

#include <X11/Shell.h>
#include <Xm/Form.h>
#include <Xm/Xm.h>

#include <string>
#include <vector>

#include "classes/EuiResources.h"
#include "classes/Reparent.h"
#include "model/Helpers.h"

namespace standin {

// A top-level window of kind 1: an application shell with a form as the work
// widget. It never answers 23, so deleting its last child keeps it.
struct TopShell : Relative {
    TopShell(Display* dpy, const char* name, int width, int height, int x = 0, int y = 0) : Relative(nullptr) {
        kind_ = kindShell;
        geometry = std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) +
                               "+" + std::to_string(y);
        shell = XtVaAppCreateShell(name, "QZw", applicationShellWidgetClass, dpy, XmNwidth, width, XmNheight,
                                   height, XmNgeometry, geometry.c_str(), XmNx, x, XmNy, y, nullptr);
        form = XtVaCreateManagedWidget("workArea", xmFormWidgetClass, shell, XmNwidth, width, XmNheight, height,
                                       nullptr);
        workWidget_ = form;
        widget_ = form;
    }
    ~TopShell() override {
        destroying = true;
        if (shell) XtDestroyWidget(shell);
    }
    int addChild(ZrInterface* child) override {
        ++addChildCalls;
        if (refuseWith != 0) return refuseWith;
        return Relative::addChild(child);
    }
    int removeChild(ZrInterface* child) override {
        Relative::removeChild(child);
        return fwDone;
    }
    void setVisible(bool visible) override {
        visibleCalls.push_back(visible);
        if (visible) XtMapWidget(shell);
    }
    // Maps and raises the shell's window, as a shell window does.
    void raise() override {
        ++raiseCalls;
        XMapRaised(XtDisplay(shell), XtWindow(shell));
        XFlush(XtDisplay(shell));
    }
    void realize() { XtRealizeWidget(shell); }

    // Xt keeps the text, not a copy.
    std::string geometry;
    Widget shell = nullptr;
    Widget form = nullptr;
    int refuseWith = 0;
    int addChildCalls = 0;
    int raiseCalls = 0;
    std::vector<bool> visibleCalls;
};

// A window of a chosen kind that records the framework calls it gets.
struct Window : Relative {
    explicit Window(int k, ZrInterface* parentWindow = nullptr) : Relative(parentWindow) { kind_ = k; }
    ~Window() override { destroying = true; }
    int attach(ZrInterface* target, WindowGeometry g) override {
        attachTargets.push_back(target);
        attachGeometries.push_back(g);
        return attachAnswer;
    }
    int acceptDrop(WindowPosition* where, ::Window dropWindow, ZrInterface* source) override {
        drops.push_back(Drop{where ? *where : WindowPosition{}, dropWindow, source});
        return dropAnswer;
    }
    void getDefaultGeometry(WindowGeometry* out) override { *out = defaultGeometry; }
    int removeChild(ZrInterface* child) override {
        Relative::removeChild(child);
        return fwDone;
    }
    void raise() override {
        ++raiseCalls;
        if (parent_) parent_->raise();
    }

    struct Drop {
        WindowPosition where;
        ::Window window;
        ZrInterface* source;
    };
    WindowGeometry defaultGeometry{40, 30, 0};
    int attachAnswer = 0;
    int dropAnswer = 0;
    int raiseCalls = 0;
    std::vector<ZrInterface*> attachTargets;
    std::vector<WindowGeometry> attachGeometries;
    std::vector<Drop> drops;
};

// The framework resources as the program reads them: the table's defaults
// plus whatever the test put into the display's resource database.
inline EuiResources& resourcesFor(Widget w) {
    static EuiResources record;
    record = EuiResources{};
    XtGetApplicationResources(w, &record, euiResources, eui_resource_num, nullptr, 0);
    return record;
}

// Until the base classes' code is linked, their fake constructor keeps what
// the real one keeps: the parent, cursor, name, anchors, percent geometry,
// background and colour code.
inline void scriptWindowBases(EuiResources* resources) {
    qzfake::onCall<EuiResources*>("getEuiResources", [resources](const void*) { return resources; });
    qzfake::onCall<void, ZrInterface*, Cursor, const char*, int, int, WindowGeometry, Background, ColourCode>(
        "Reparent::Reparent", [](const void* self, ZrInterface* parent, Cursor cursor, const char* name, int h,
                                 int v, WindowGeometry g, Background b, ColourCode c) {
            auto* w = static_cast<Reparent*>(const_cast<void*>(self));
            w->parent_ = parent;
            w->cursor = cursor;
            deleteString(w->name);
            w->name = name ? copyString(name) : nullptr;
            w->horizontalAnchor = h;
            w->verticalAnchor = v;
            w->setDefaultGeometry(&g);
            w->geometry = w->defaultGeometry;
            w->setBackground(&b);
            w->setColourCode(&c);
        });
}

// The text of a label or button.
inline std::string labelOf(Widget label) {
    XmString s = nullptr;
    XtVaGetValues(label, XmNlabelString, &s, nullptr);
    char* text = nullptr;
    std::string out;
    if (s && XmStringGetLtoR(s, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &text) && text) out = text;
    XtFree(text);
    XmStringFree(s);
    return out;
}

// The X window stacking order below root, bottom first.
inline std::vector<::Window> stackingOrder(Display* dpy) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    std::vector<::Window> order;
    if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) {
        order.assign(children, children + count);
        XFree(children);
    }
    return order;
}

inline int stackIndex(const std::vector<::Window>& order, ::Window w) {
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == w) return static_cast<int>(i);
    return -1;
}

}  // namespace standin
