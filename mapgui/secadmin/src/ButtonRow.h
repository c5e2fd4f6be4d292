// The forms' row of buttons along the bottom of a dialog form: "Ok",
// "Cancel" and "Help" (or the labels given), button i spanning the form
// positions 10 + 30 i to 30 + 30 i of a fraction base of 100.
#pragma once

#include <X11/Intrinsic.h>

#include <string>
#include <vector>

namespace zrsadmin {

struct ButtonSpec {
    const char* name;    // the widget's name
    std::string label;
};

// The buttons, each a tab group, managed, in the order given.
std::vector<Widget> makeButtonRow(Widget form, const std::vector<ButtonSpec>& specs, int bottomOffset = 5);

// The usual three, with the catalogue's labels.
std::vector<Widget> makeOkCancelHelp(Widget form);

}  // namespace zrsadmin
