// The small pieces the node dialogs build their fields from: texts read and
// set as std::string, numbers read by their leading digits, placement
// between form positions, a read-only or editable text beside its
// "Select..." button, and option menus whose buttons carry their codes.
#pragma once

#include <Xm/Xm.h>

#include <string>
#include <vector>

namespace dialogfields {

std::string textOf(Widget text);
void setText(Widget text, const std::string& s);

// The leading number of a text (blanks skipped, a sign, digits), 0 when it
// has none; false when it does not fit a long.
bool leadingNumber(const std::string& s, long* out);
// The leading number as the dialogs have always read it (0 when none).
int leadingInt(Widget text);

// Between two form positions (0 meaning the form's left edge, 100 its
// right), `margin` pixels in from an edge.
void span(Widget w, int from, int to, int margin = 10);

// Attached under `above`, or to the form's top when it is null.
void below(Widget w, Widget above, int offset);

// A text from the form's left margin to 70 % and, beside it, the form
// "button_form" holding the push button `buttonName` ("Select..."); both
// under `above`.
struct SelectRow {
    Widget text;
    Widget button;
};
SelectRow selectRow(Widget form, Widget above, int aboveOffset, const char* textName, const char* buttonName,
                    bool editable, XtCallbackProc select, XtPointer client, const char* formName = "button_form");

// A label over the form's width (10 from the sides) under `above`.
Widget rowLabel(Widget form, Widget above, int aboveOffset, const char* name, int number, const char* text);
// A text over the form's width (10 from the sides) under `above`.
Widget rowText(Widget form, Widget above, int aboveOffset, const char* name);
// A full-width separator gadget under `above`.
Widget separator(Widget form, Widget above, int offset, const char* name);

// A vertical radio box of two toggles ("button_0", "button_1") with their
// catalogue texts, its left edge at 15 % under `above`.
Widget twoWayBox(Widget form, const char* name, Widget above, int firstNumber, const char* first, int secondNumber,
                 const char* second);

// An option menu "opt_menu" over the pulldown "pulldown"; each button
// carries its code as user data.
struct MenuItem {
    const char* name;
    int number;  // catalogue number in set 1; 0 for the text as given
    const char* label;
    int code;
};
struct OptionMenu {
    Widget menu = nullptr;
    std::vector<Widget> buttons;
    std::vector<int> codes;
    // The code of the current button.
    int current() const;
    // Shows the button of the code; `fallback`'s button when none has it.
    void show(int code, int fallback);
};
OptionMenu optionMenu(Widget form, const std::vector<MenuItem>& items);

}  // namespace dialogfields
