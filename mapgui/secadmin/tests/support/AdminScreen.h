// What the operator sees of zrsec_admin on the test's X server: its windows
// by title, its message boxes answered with the keys (their buttons are
// gadgets, which the widget probe cannot place), and a window's widget tree
// against its golden file.
#pragma once

#include <gtest/gtest.h>
// After the test framework, whose names the X headers' macros would take.
#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "station/operator_input.h"

namespace zrsadmin_test {

// The viewable top-level windows of that title, bottom first.
std::vector<Window> windowsTitled(Display* d, const std::string& title);

// The topmost window of that title asked to close, as the window manager
// asks when its close button is pressed (WM_DELETE_WINDOW); false when no
// such window shows.
bool closeFromTheWindowManager(Display* d, const std::string& title);

// The topmost box of that title answered with the key (Return: its default
// button; Escape: Cancel or No); true once that box has gone.
bool answerTop(qzwstation::OperatorInput& op, const std::string& title, KeySym key);

// The key on the topmost box of that title, once it holds the keyboard,
// whatever the box does then; the box, 0 when none shows.
Window pressOnTop(qzwstation::OperatorInput& op, const std::string& title, KeySym key);

// Another window of that title than `box` (what the answer to `box` opened),
// once the window manager has done all asked of it by then; 0 when none
// shows within 20 s. Whether `box` still shows then is showsWindow's.
Window nextOf(qzwstation::OperatorInput& op, const std::string& title, Window box);
bool showsWindow(qzwstation::OperatorInput& op, const std::string& title, Window box);

// Whether a window of that title shows (gone: shows no more) within 20 s,
// and how many show now.
bool shown(qzwstation::OperatorInput& op, const std::string& title);
bool gone(qzwstation::OperatorInput& op, const std::string& title);
size_t countShown(qzwstation::OperatorInput& op, const std::string& title);

// What the text widget of that name shows, "<none>" when it cannot be read.
std::string textOf(qzwstation::OperatorInput& op, const std::string& shell, const std::vector<std::string>& under,
                   const std::string& name);

// The menu bar's entry, then the item of its pane, as an operator clicks.
bool choose(qzwstation::OperatorInput& op, const std::string& shell, const std::string& pane,
            const std::string& entry, const std::string& item);

// The tree of the window of that title against the golden file of that
// name in the program's golden directory.
::testing::AssertionResult treeMatches(qzwstation::OperatorInput& op, const std::string& title,
                                       const std::string& golden);

}  // namespace zrsadmin_test
