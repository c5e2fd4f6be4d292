/*
 * Lays out push buttons side by side in a form, each placed by fractions of the form's width so
 * that the row stretches with it.
 */
#include "ButtonRow.h"

#include <Xm/PushB.h>
#include <Xm/Xm.h>

#include "ProfileLines.h"

namespace zrsadmin {

std::vector<Widget> makeButtonRow(Widget form, const std::vector<ButtonSpec>& specs, int bottomOffset) {
    std::vector<Widget> out;
    // Three buttons span 10 to 30, 40 to 60 and 70 to 90; a fourth would begin at 100, the form's
    // right edge.
    int left = 10;
    for (const ButtonSpec& b : specs) {
        XmString c = XmStringCreateLocalized(const_cast<char*>(b.label.c_str()));
        out.push_back(XtVaCreateManagedWidget(b.name, xmPushButtonWidgetClass, form, XmNlabelString, c,
                                              XmNnavigationType, XmTAB_GROUP, XmNbottomAttachment, XmATTACH_FORM,
                                              XmNbottomOffset, bottomOffset, XmNleftAttachment, XmATTACH_POSITION,
                                              XmNleftPosition, left, XmNrightAttachment, XmATTACH_POSITION,
                                              XmNrightPosition, left + 20, nullptr));
        // The button keeps its own copy of the label.
        XmStringFree(c);
        left += 30;
    }
    return out;
}

std::vector<Widget> makeOkCancelHelp(Widget form) {
    return makeButtonRow(form, {{"Ok", adminText(2, "Ok")}, {"Cancel", adminText(3, "Cancel")},
                                {"Help", adminText(10, "Help")}});
}

}  // namespace zrsadmin
