// A control desk inside the real display shell of the framework's first half:
// the program's display opened with the tests' app-defaults, the display
// shell built on it with its first main window, and desks made as the display
// shell makes them. Applications are fake application shells with their
// fields set, entered in the display shell's registry.
#pragma once

#include "FakeWindows.h"

#include <X11/Intrinsic.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

class ApplShell;
class ControlDesk;
class MainWindow;

// A window of a chosen kind that holds nothing: a source of drops and a
// child the desk may refuse.
struct KindWindow : Relative {
    explicit KindWindow(int k) : Relative(nullptr) { kind_ = k; }
};

class DeskTest : public WindowsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Clears the call log and scripts the fakes again.
    void clearLog();
    // The display shell's desk in the main window (made when missing).
    ControlDesk* deskOf(MainWindow* main);
    // A fake application shell of the main window, entered in the registry.
    ApplShell* makeAppl(MainWindow* home, bool embedded = true);
    // A second main window with a view area, in a shell of its own.
    MainWindow* otherMainWindow();

    // The title box menu's item of that name, or null.
    static Widget menuItem(Widget box, const char* name);
    static bool sensitive(Widget w);
    static Widget topOf(Widget w);
    // The box's label lines joined by newlines.
    static std::string boxLabel(Widget box);
    // Realizes and pumps until the widget's window is viewable.
    bool viewable(Widget w);
    // Drags the box with button 2 from its frame to the root point, as a
    // hand would: the press and the first moves from here, the rest from a
    // connection of its own once the drag holds the pointer. Pumps until
    // done holds; false when it never did.
    bool dragBoxTo(Widget box, int x, int y, const std::function<bool()>& done);
    // Whether nothing of the program's covers the root point.
    bool isDesktop(int x, int y);
    int count(const std::string& name) const { return static_cast<int>(qzfake::callsTo(name).size()); }
    // Calls of name whose first argument is the pointer.
    int countWith(const std::string& name, const void* argument) const;

    DisplayShell* ds = nullptr;
    MainWindow* main = nullptr;
    std::vector<ApplShell*> appls;
};
