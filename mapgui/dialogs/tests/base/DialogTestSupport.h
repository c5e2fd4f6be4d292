// What the tests of the dialog base, its boxes and the help dialogs share: a
// private X server with the program's dialog shell, finding the boxes that
// are up, answering them with XTest from a timer (the test itself waits in
// the box's own loop meanwhile), and the window manager's close message.
#pragma once

#include "qzguitest.h"
#include "qzguitest_fakes.h"

#include <X11/IntrinsicP.h>
#include <X11/RectObjP.h>
#include <X11/extensions/XTest.h>
#include <Xm/MessageB.h>
#include <Xm/Xm.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/Dialog.h"
#include "dialogs/MessageBoxes.h"
#include "model/Containers.h"
#include "model/Globals.h"
#include "widgets/Create.h"
#include "widgets/Dialogs.h"
#include "widgets/WidgetShield.h"

#ifndef DIALOGS_TEST_DIR
#define DIALOGS_TEST_DIR "."
#endif

namespace dlgtest {

inline std::string golden(const std::string& name) { return std::string(DIALOGS_TEST_DIR) + "/golden/" + name; }

inline std::string textOf(XmString s) {
    char* text = nullptr;
    if (s != nullptr) XmStringGetLtoR(s, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &text);
    std::string out = text != nullptr ? text : "";
    XtFree(text);
    return out;
}

inline std::string stringResource(Widget w, const char* name) {
    XmString s = nullptr;
    XtVaGetValues(w, name, &s, nullptr);
    std::string out = textOf(s);
    if (s != nullptr) XmStringFree(s);
    return out;
}

// A gadget is on screen when its parent is.
inline bool viewable(Widget w) {
    if (w != nullptr && !XtIsWidget(w)) w = XtParent(w);
    if (w == nullptr || !XtIsRealized(w)) return false;
    XWindowAttributes a{};
    return XGetWindowAttributes(XtDisplay(w), XtWindow(w), &a) && a.map_state == IsViewable;
}

// Every live widget of that name under root, popups included, in creation
// order.
inline void collect(Widget root, const char* name, std::vector<Widget>* out) {
    if (root == nullptr || root->core.being_destroyed) return;
    if (strcmp(XtName(root), name) == 0) out->push_back(root);
    if (XtIsComposite(root)) {
        auto* c = reinterpret_cast<CompositeWidget>(root);
        for (Cardinal i = 0; i < c->composite.num_children; ++i) collect(c->composite.children[i], name, out);
    }
    // Gadgets have no popups (nor the fields for them).
    if (!XtIsWidget(root)) return;
    for (Cardinal i = 0; i < root->core.num_popups; ++i) collect(root->core.popup_list[i], name, out);
}

inline std::vector<Widget> named(Widget root, const char* name) {
    std::vector<Widget> out;
    collect(root, name, &out);
    return out;
}

// The newest managed box of that name, or null.
inline Widget boxNamed(Widget root, const char* name) {
    std::vector<Widget> all = named(root, name);
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (XtIsManaged(*it)) return *it;
    return nullptr;
}

// A press and release on the widget's centre through XTest, flushed but not
// handled: whoever runs the event loop (a box's wait) handles them.
inline void pressNow(Widget w) {
    Display* dpy = XtDisplayOfObject(w);
    auto* r = reinterpret_cast<RectObj>(w);
    Position cx = static_cast<Position>(r->rectangle.width / 2), cy = static_cast<Position>(r->rectangle.height / 2);
    Widget in = w;
    if (!XtIsWidget(w)) {
        // A gadget draws in its parent's window, at its own place there.
        cx = static_cast<Position>(cx + r->rectangle.x);
        cy = static_cast<Position>(cy + r->rectangle.y);
        in = XtParent(w);
    }
    Position x = 0, y = 0;
    XtTranslateCoords(in, cx, cy, &x, &y);
    XTestFakeMotionEvent(dpy, -1, x, y, 0);
    XTestFakeButtonEvent(dpy, 1, True, 0);
    XTestFakeButtonEvent(dpy, 1, False, 0);
    XFlush(dpy);
}

// The window manager's close button: WM_DELETE_WINDOW to the shell.
inline void sendWmDelete(Widget shell) {
    Display* dpy = XtDisplay(shell);
    XClientMessageEvent ev{};
    ev.type = ClientMessage;
    ev.window = XtWindow(shell);
    ev.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.format = 32;
    ev.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.data.l[1] = CurrentTime;
    XSendEvent(dpy, XtWindow(shell), False, NoEventMask, reinterpret_cast<XEvent*>(&ev));
    XFlush(dpy);
}

// Runs step every 50 ms from the event loop until it answers true.
class Poll {
public:
    static void every(XtAppContext app, std::function<bool()> step) {
        auto* p = new Poll{app, std::move(step)};
        XtAppAddTimeOut(app, 50, fire, p);
    }

private:
    Poll(XtAppContext a, std::function<bool()> s) : app_(a), step_(std::move(s)) {}
    static void fire(XtPointer data, XtIntervalId*) {
        auto* p = static_cast<Poll*>(data);
        if (p->step_()) {
            delete p;
            return;
        }
        XtAppAddTimeOut(p->app_, 50, fire, p);
    }
    XtAppContext app_;
    std::function<bool()> step_;
};

// Presses the button of the newest box of that name once it is on screen.
inline void answerWhenUp(XtAppContext app, Widget root, const char* boxName, unsigned char button) {
    std::string name = boxName;
    Poll::every(app, [root, name, button] {
        Widget box = boxNamed(root, name.c_str());
        if (box == nullptr) return false;
        Widget b = XmMessageBoxGetChild(box, button);
        if (!viewable(b)) return false;
        pressNow(b);
        return true;
    });
}

struct DialogGuiTest : qzgui::GuiTest {
    void SetUp() override {
        setenv("NLSPATH", "/nonexistent/%N", 1);
        unsetenv("ZRUNATTENDED");
        GuiTest::SetUp();
        qzfake::clear();
        wsEnableByApp = 1;
        toplevel = topLevel();
        app_c = app();
        XtVaSetValues(topLevel(), XmNwidth, 400, XmNheight, 300, nullptr);
        XtRealizeWidget(topLevel());
        dialogShell = topLevel();
        currentMainWindowWidget = nullptr;
        messageAnswer = 0;
    }

    void TearDown() override {
        unsetenv("ZRUNATTENDED");
        // Dialogs a test left open go with their widgets.
        if (Dialog::r_boxes != nullptr) {
            std::vector<Dialog*> left;
            DialogTreeIter it(Dialog::r_boxes);
            for (Dialog* d = it++; d != nullptr; d = it++) left.push_back(d);
            for (Dialog* d : left) d->closeWindow();
        }
        currentMainWindowWidget = nullptr;
        dialogShell = nullptr;
        toplevel = nullptr;
        GuiTest::TearDown();
    }

    bool listed(Dialog* d) const { return Dialog::r_boxes != nullptr && Dialog::r_boxes->find(d) != nullptr; }
    bool snapshotListed(Dialog* d) const {
        return Dialog::snap_boxes != nullptr && Dialog::snap_boxes->find(d) != nullptr;
    }
};

}  // namespace dlgtest
