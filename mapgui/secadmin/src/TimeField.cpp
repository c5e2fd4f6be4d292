#include "TimeField.h"

#include <Xm/ArrowB.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include "MessageBoxes.h"
#include "ProfileLines.h"
#include "TimeText.h"

namespace zrsadmin {

TimeField::TimeField(Widget form, const char* name, const char* caption, int top, const std::string& value,
                     bool withSeconds, int left, int bottom)
    : form_(form), caption_(caption), withSeconds_(withSeconds) {
    XmString c = XmStringCreateLocalized(const_cast<char*>(caption));
    const std::string labelName = std::string(name) + "Label";
    Widget label = XtVaCreateManagedWidget(labelName.c_str(), xmLabelWidgetClass, form, XmNlabelString, c,
                                           XmNtopAttachment, XmATTACH_POSITION, XmNtopPosition, top, XmNalignment,
                                           XmALIGNMENT_END, nullptr);
    XmStringFree(c);
    const short width = withSeconds ? 8 : 5;
    field_ = XtVaCreateManagedWidget(name, xmTextFieldWidgetClass, form, XmNtopAttachment, XmATTACH_POSITION,
                                     XmNtopPosition, top, XmNmaxLength, static_cast<int>(width), XmNcolumns, width,
                                     nullptr);
    if (left < 0) {
        XtVaSetValues(label, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 5, XmNrightAttachment,
                      XmATTACH_POSITION, XmNrightPosition, 25, nullptr);
        XtVaSetValues(field_, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 26, nullptr);
    } else {
        XtVaSetValues(label, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, left, nullptr);
        XtVaSetValues(field_, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, label, nullptr);
        if (bottom >= 0)
            for (Widget w : {label, field_})
                XtVaSetValues(w, XmNbottomAttachment, XmATTACH_POSITION, XmNbottomPosition, bottom, XmNresizable,
                              False, nullptr);
    }
    XmTextFieldSetString(field_, const_cast<char*>(value.c_str()));
    Dimension height = 0;
    XtVaGetValues(field_, XmNheight, &height, nullptr);
    const std::string rowName = std::string(name) + "Arrows";
    Widget row = XtVaCreateManagedWidget(rowName.c_str(), xmRowColumnWidgetClass, form, XmNtopAttachment,
                                         XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, field_, XmNleftAttachment,
                                         XmATTACH_WIDGET, XmNleftWidget, field_, XmNspacing, 0, XmNmarginWidth, 0,
                                         XmNmarginHeight, 0, XmNheight, height, nullptr);
    const Dimension half = height > 1 ? height / 2 : 1;
    Widget up = XtVaCreateManagedWidget("arrowButtonUp", xmArrowButtonWidgetClass, row, XmNarrowDirection,
                                        XmARROW_UP, XmNheight, half, XmNmultiClick, XmMULTICLICK_KEEP, nullptr);
    Widget down = XtVaCreateManagedWidget("arrowButtonDown", xmArrowButtonWidgetClass, row, XmNarrowDirection,
                                          XmARROW_DOWN, XmNheight, half, XmNmultiClick, XmMULTICLICK_KEEP, nullptr);
    XtAddCallback(up, XmNarmCallback, onUp, this);
    XtAddCallback(down, XmNarmCallback, onDown, this);
}

std::string TimeField::value() const {
    char* s = XmTextFieldGetString(field_);
    std::string out = s ? s : "";
    XtFree(s);
    return out;
}

void TimeField::set(const std::string& text) { XmTextFieldSetString(field_, const_cast<char*>(text.c_str())); }

void TimeField::onUp(Widget, XtPointer self, XtPointer) {
    auto* f = static_cast<TimeField*>(self);
    f->set(stepHourUp(f->value(), f->withSeconds_));
}

void TimeField::onDown(Widget, XtPointer self, XtPointer) {
    auto* f = static_cast<TimeField*>(self);
    f->set(stepHourDown(f->value(), f->withSeconds_));
}

bool TimeField::validate() {
    std::string normalised;
    if (checkClockTime(value(), withSeconds_, &normalised)) {
        set(normalised);
        return true;
    }
    const std::string what = caption_.substr(0, caption_.find(':'));
    // The catalogue's title is never used as a format.
    std::string title = adminText(8, "Invalid %s field");
    const size_t at = title.find("%s");
    if (at != std::string::npos) title.replace(at, 2, what);
    showMessage(form_, "timeError", XmDIALOG_ERROR, title, adminText(9, "You have entered a bad value.\nRetype it."));
    return false;
}

}  // namespace zrsadmin
