/*
 * Builds a caption and a text field inside one form and moves strings between the program and
 * these widgets. The text is held by the Motif widget alone, so each read fetches it afresh.
 */
#include "LabeledField.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

namespace zrsadmin {

// With labelRight 40 the caption takes the left 40 percent of the form and the text field,
// attached to the label, the rest, also after a resize.
LabeledField::LabeledField(Widget parent, const char* name, const std::string& caption, int labelRight,
                           int maxLength, bool readOnly) : UIComponent(name) {
    form_ = XtVaCreateManagedWidget(name, xmFormWidgetClass, parent, XmNfractionBase, 100, nullptr);
    _w = form_;
    InstallDestroyHandler();
    XmString c = XmStringCreateLocalized(const_cast<char*>(caption.c_str()));
    label_ = XtVaCreateManagedWidget("label", xmLabelWidgetClass, form_, XmNlabelString, c, XmNalignment,
                                     XmALIGNMENT_BEGINNING, XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                     XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                     XmATTACH_POSITION, XmNrightPosition, labelRight, nullptr);
    XmStringFree(c);
    text_ = XtVaCreateManagedWidget("text", xmTextFieldWidgetClass, form_, XmNtopAttachment, XmATTACH_FORM,
                                    XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_WIDGET,
                                    XmNleftWidget, label_, XmNrightAttachment, XmATTACH_FORM, nullptr);
    // Motif applies this limit to typed input only; setValue can still put in a longer text.
    if (maxLength > 0) XtVaSetValues(text_, XmNmaxLength, maxLength, nullptr);
    if (readOnly)
        XtVaSetValues(text_, XmNeditable, False, XmNcursorPositionVisible, False, XmNtraversalOn, False, nullptr);
}

std::string LabeledField::value() const {
    char* s = XmTextFieldGetString(text_);
    std::string out = s ? s : "";
    // Motif hands out an allocated copy, which the caller must free.
    XtFree(s);
    return out;
}

// This works on a read-only field too, and runs the text widget's value-changed callbacks as
// typing does.
void LabeledField::setValue(const std::string& value) {
    XmTextFieldSetString(text_, const_cast<char*>(value.c_str()));
}

void LabeledField::setCaption(const std::string& caption) {
    XmString c = XmStringCreateLocalized(const_cast<char*>(caption.c_str()));
    XtVaSetValues(label_, XmNlabelString, c, nullptr);
    // The label keeps its own copy of the string, so ours is freed here.
    XmStringFree(c);
}

}  // namespace zrsadmin
