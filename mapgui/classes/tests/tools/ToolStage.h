// The map program's start-up windows with the tool palette and its
// control-desk tool, built in-process as the program's main builds them on
// a private X server. The control desks stay recording fakes: a desk made
// for a main window takes its place among that window's children, so the
// framework finds it as it would a real one. The tool palette manager is
// the program's own: an application tool runs real actions, whose commands
// (a recorder script) leave a line each in a run log, and the display shell
// keeps every started process with its window and drop placement.
#pragma once

#include "DisplayFixture.h"

#include <functional>
#include <string>
#include <vector>

#include "classes/Shell.h"
#include "classes/ZrInterface.h"
#include "registration/ToolPalManager.h"

class Action;
class CDTool;
class Main_win;
class ViewNode;
class ToolItem;
struct ItemFunction;
class ControlDesk;
class DisplayShell;
class MainWindow;
class ToolPalette;

// A process the display shell was given: its window and placement.
struct StartedProcess {
    int pid = 0;
    MainWindow* window = nullptr;
    int x = 0;
    int y = 0;
};

class ToolStage : public DisplayShellTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the program's display with the app-defaults file of the named
    // directory under appdefaults/, builds the display shell and shows the
    // palette, as the tool manager does once it has filled it.
    DisplayShell* start(const std::string& appDefaults);

    // Flushes the program's connection and handles what comes back.
    void settle();

    ToolPalette* palette() const;
    CDTool* deskTool() const;

    // The top-level shell widget of a framework shell, or of a widget.
    static Widget topOf(Shell* shell);
    static Widget topOfWidget(Widget w);
    // The framework shell holding a window.
    static Shell* shellOf(ZrInterface* window);
    // The desks made since the start, with the main window each was made for.
    const std::vector<std::pair<ControlDesk*, ZrInterface*>>& desks() const { return desks_; }
    // Shells whose title is the given text, made after the start.
    std::vector<Shell*> shellsTitled(const std::string& title) const;
    // The box's label lines joined by newlines.
    static std::string labelOf(Widget box);
    static Pixel pixelOf(Widget w, const char* resource);
    static Pixel colourFor(Widget w, const char* name);
    // The root window's children in stacking order, bottom first.
    std::vector<Window> stacking() const;
    static Window frameOf(Display* display, Window window);

    // Drags the box with button 2 to (x, y) and drops it there: the press
    // and first motions from here, the rest from a second connection once
    // the box's drag loop holds the pointer. Pumps until done holds.
    bool dragBoxTo(Widget box, int x, int y, const std::function<bool()>& done);

    // ---- running tools ----------------------------------------------------------
    // A Main_win shown as the main window's current view (the tools' view).
    Main_win* showFrontWindow();
    // A script that appends "<item label>|<action>|<selection count>" to the
    // run log and ends; its path.
    std::string recorderScript();
    // The run log's lines so far.
    std::vector<std::string> runLines() const;
    // Pumps until the run log holds `count` lines.
    bool waitForRuns(size_t count);
    // The application "Scripted" with the action "record" whose command is
    // the recorder, in the application manager (made when there is none).
    Action* scriptedAction();
    // The item may run and its one action is the scripted one.
    void giveScriptedAction(ToolItem* item);
    // The processes the display shell holds, newest first.
    std::vector<StartedProcess> started() const;

    // The palette cursor's state whenever a control desk was made.
    std::vector<int> busyAtDesk;
    std::string runLog;

private:
    void script();

    ToolPalManager* manager_ = nullptr;
    std::vector<std::pair<ControlDesk*, ZrInterface*>> desks_;
    ViewNode* frontNode_ = nullptr;
    Main_win* frontWin_ = nullptr;
    std::vector<ItemFunction*> entries_;
    std::string scratch_;
};
