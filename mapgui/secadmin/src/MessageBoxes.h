// The program's OK-only message boxes: an error or a warning on a dialog,
// gone once answered; answered runs then (closing the dialog it came from,
// where the form says so). The callers log their refusals themselves.
#pragma once

#include <X11/Intrinsic.h>

#include <functional>
#include <string>

namespace zrsadmin {

// Takes a dialog down, so that its modal grab goes with it, then destroys
// its shell. Destroyed while up, a modal dialog leaves its grab behind and
// the windows under it take no more input.
void closeDialog(Widget dialog);

// A form dialog of the program's forms: full application modal, taken down
// only by its own buttons, positions in hundredths; a size of 0 is left to
// the dialog.
Widget makeFormDialog(Widget parent, const char* name, const std::string& title, int width = 0, int height = 0);

// Shows a dialog built hidden with its centre at that point of the screen
// (moved in to be wholly on it), where the program's other dialogs come up
// over the main window: boxes opened together cascade from there.
void showCentredAt(Widget dialog, int x, int y);

// A dialog too large to stand over its window without covering the title
// bars of the windows beside it (the map's, on a small screen), placed each
// time it shows by the station's rule: over `over` below its title and menu
// bar, moved to the nearest place that covers no other window's where the
// screen has room.
void placeByRuleOnPopup(Widget dialog, Widget over);

Widget showMessage(Widget parent, const char* name, unsigned char type, const std::string& title,
                   const std::string& text, std::function<void()> answered = nullptr);

}  // namespace zrsadmin
