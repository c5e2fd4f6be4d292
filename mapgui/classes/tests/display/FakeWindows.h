// Fake framework windows with the widgets a real one would have: each shell
// a top-level shell of its own with a form inside, each window in it a form,
// so the display shell's geometry and size limits land on real widgets;
// failures are scripted by window kind.
#pragma once

#include "DisplayFixture.h"

#include <X11/Shell.h>
#include <Xm/Form.h>

#include <map>
#include <string>
#include <vector>

#include "classes/MainWindow.h"
#include "classes/NavTreeMgr.h"
#include "classes/Shell.h"
#include "classes/ToolPalette.h"
#include "classes/ViewArea.h"

// One faked Shell construction: the arguments the tests look at and the top-level widget made for
// it. It holds plain pointers and owns none of them.
struct ShellMade {
    Shell* shell = nullptr;
    ShellGeometry geometry;
    std::string title;
    bool iconic = false;
    bool closable = false;
    Widget top = nullptr;
};

// One faked window construction. The form stays null when the window had no parent or the parent
// had no work widget.
struct WindowMade {
    ZrInterface* window = nullptr;
    ZrInterface* parent = nullptr;
    WindowGeometry geometry;
    Widget form = nullptr;
};

class WindowsTest : public DisplayShellTest {
protected:
    // The handlers go in after the base SetUp, because that clears the fakes and would drop them.
    void SetUp() override {
        DisplayShellTest::SetUp();
        scriptWindows();
    }
    // Again after a test clears the call log (which drops the handlers).
    void scriptWindows() {
        // The template arguments repeat the constructor's parameter list in order, so a change to
        // that signature has to be made here as well.
        qzfake::onCall<void, ZrInterface*, ShellGeometry, const char*, const char*, Pixmap, bool, bool, bool, bool,
                       Background*, int*>(
            "Shell::Shell", [this](const void* self, ZrInterface*, ShellGeometry g, const char* title, const char*,
                                   Pixmap, bool iconic, bool, bool, bool closable, Background*, int* status) {
                // self is the object under construction; the cast makes it writable so that the
                // widgets can be planted in it.
                auto* shell = static_cast<Shell*>(const_cast<void*>(self));
                ShellMade made{shell, g, title ? title : "", iconic, closable, nullptr};
                // Made on programDisplay(), so openProgram must have run before a shell is built.
                // The size is not zero because Xt stops with an error when it realizes a shell
                // without width or height.
                made.top = XtVaAppCreateShell("testShell", "TestShell", topLevelShellWidgetClass, programDisplay(),
                                              XtNwidth, 10, XtNheight, 10, nullptr);
                Widget work = XtVaCreateManagedWidget("work", xmFormWidgetClass, made.top, nullptr);
                // script() later asks a window's parent for its work widget, and this form is what
                // lets windows be placed inside the shell.
                shell->widget_ = made.top;
                shell->workWidget_ = work;
                // Recorded before the status is set, so a shell scripted to fail is listed too.
                // Its failure key is "Shell:" followed by the title.
                shells.push_back(made);
                *status = failing("Shell:" + made.title);
            });
        qzfake::onCall<int>("Shell::kind", [](const void*) { return static_cast<int>(kindShell); });
        // The first string names the faked call; the second is the key in windows and failures and
        // also the name of the form widget.
        script<MainWindow, MainWindowOptions, Cursor, const char*, int, int, WindowGeometry, Background, ColourCode>(
            "MainWindow::MainWindow", "MainWindow");
        script<ViewArea, ViewNode*, LinkedWindowOptions, Cursor, const char*, int, int, WindowGeometry, Background,
               ColourCode>("ViewArea::ViewArea", "ViewArea");
        script<ToolPalette, bool, Cursor, const char*, int, int, WindowGeometry, Background, ColourCode>(
            "ToolPalette::ToolPalette", "ToolPalette");
        script<NavTreeMgr, Cursor, const char*, int, int, WindowGeometry, Background, ColourCode, bool>(
            "NavTreeMgr::NavTreeMgr", "NavTreeMgr");
    }
    void TearDown() override {
        // The base deletes the display shell and clears the handlers, which capture this, before
        // the records are emptied.
        DisplayShellTest::TearDown();
        failures.clear();
        shells.clear();
        windows.clear();
    }

    // The constructor's fake: records, takes widgets under its parent, fails
    // when asked. The geometry is the argument after the two anchors.
    template <class W, class... Mid>
    void script(const std::string& name, const std::string& key) {
        // W is the class being faked and Mid its constructor parameters between the parent and the
        // status pointer.
        qzfake::onCall<void, ZrInterface*, Mid..., int*>(name, [this, key](const void* self, ZrInterface* parent,
                                                                           Mid... mid, int* status) {
            auto* w = static_cast<W*>(const_cast<void*>(self));
            WindowMade made;
            made.window = w;
            made.parent = parent;
            made.geometry = geometryOf(mid...);
            Widget under = parent ? parent->workWidget() : nullptr;
            if (under) {
                made.form = XtVaCreateManagedWidget(key.c_str(), xmFormWidgetClass, under, nullptr);
                w->widget_ = made.form;
                w->workWidget_ = made.form;
            }
            w->parent_ = parent;
            // Failed constructions are recorded as well, in the order they were made for this key.
            windows[key].push_back(made);
            *status = failing(key);
        });
    }
    template <class... A>
    static WindowGeometry geometryOf(A... a) {
        // Calls pick for every argument from left to right. Only a WindowGeometry is stored;
        // without one the zeroed value is returned, and with several the last would win.
        WindowGeometry g{};
        ((pick(g, a)), ...);
        return g;
    }
    // For a WindowGeometry this exact non-template match is preferred to the template below, which
    // ignores its argument.
    static void pick(WindowGeometry& g, WindowGeometry v) { g = v; }
    template <class T>
    static void pick(WindowGeometry&, T) {}

    int failing(const std::string& key) {
        // Uses find so that a lookup adds no entry; a key without a script gives 0, the status for
        // success.
        auto it = failures.find(key);
        return it == failures.end() ? 0 : it->second;
    }

    static int resourceOf(Widget w, const char* name) {
        int value = 0;
        XtVaGetValues(w, name, &value, nullptr);
        return value;
    }
    static int positionOf(Widget w, const char* name) {
        int value = 0;
        XtVaGetValues(w, name, &value, nullptr);
        return value;
    }
    // Returns the first shell with the title, or null. The pointer leads into the shells vector,
    // so building another shell can invalidate it.
    const ShellMade* shellTitled(const std::string& title) const {
        for (const ShellMade& s : shells)
            if (s.title == title) return &s;
        return nullptr;
    }
    // Counts only the calls recorded since the log was last cleared.
    int count(const std::string& name) const { return static_cast<int>(qzfake::callsTo(name).size()); }

    std::vector<ShellMade> shells;
    std::map<std::string, std::vector<WindowMade>> windows;
    // Status to report by key; an entry must be set before the window is built to take effect.
    std::map<std::string, int> failures;
};

