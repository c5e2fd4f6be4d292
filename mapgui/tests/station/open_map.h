// Open Map as the operator does it in the map program: File, Open Map...,
// the map below the first in the Available Maps list (the list is sorted
// by name), Open, and OK to the warning that the open map closes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "qztest.h"
#include "station/operator_input.h"

// After the tests' headers: X's macros would rename their words.
#include <X11/keysym.h>

namespace openmap {

// The second map of the list chosen from the main window of submap title
// home, and OK answered to the warning: the close of the open map begins.
inline ::testing::AssertionResult askForSecondMap(qzwstation::OperatorInput& h, const std::string& home) {
    using namespace qzwstation;
    if (!h.chooseMenu(home, {menuEntryName("File"), menuItemName("Open Map...")}))
        return ::testing::AssertionFailure() << "no Open Map entry";
    FoundWidget maps;
    if (!h.find("Available Maps", {"availmapsDialog", "pane", "info", "map_listSW"}, "map_list", &maps))
        return ::testing::AssertionFailure() << "no list of maps";
    h.clickWidget(maps);
    h.click({maps.widget.x + maps.widget.width / 2, maps.widget.y + 8});
    h.key(XK_Down);
    if (!h.clickWidget("Available Maps", {"availmapsDialog", "pane", "info", "sidebuttons"}, "openMap"))
        return ::testing::AssertionFailure() << "no Open button";
    if (!h.answerOkWhenShown("WARNING")) return ::testing::AssertionFailure() << "no warning to answer";
    return ::testing::AssertionSuccess();
}

// The second map opened as above; success once the dialog has gone.
inline ::testing::AssertionResult openSecondMap(qzwstation::OperatorInput& h, const std::string& home) {
    using namespace qzwstation;
    const ::testing::AssertionResult asked = askForSecondMap(h, home);
    if (!asked) return asked;
    const bool gone = qztest::eventually(
        [&] {
            for (const RemoteShell& s : h.shells())
                if (s.title == "Available Maps") return false;
            return true;
        },
        60000);
    if (!gone) return ::testing::AssertionFailure() << "the Available Maps dialog stayed";
    return ::testing::AssertionSuccess();
}

}  // namespace openmap
