// The comments field that the copy and snapshot dialogs share.
#include "MapsDialogText.h"

#include <Xm/Form.h>

#include "../DialogArgs.h"
#include "qzcat.h"
#include "widgets/Create.h"

Widget mapsdlg::createCommentsField(Widget form, Widget above, Widget* label) {
    if (above != nullptr) {
        dlgargs::push(XmNtopAttachment, XmATTACH_WIDGET);
        dlgargs::push(XmNtopWidget, reinterpret_cast<XtArgVal>(above));
    } else {
        dlgargs::push(XmNtopAttachment, XmATTACH_FORM);
    }
    dlgargs::push(XmNleftAttachment, XmATTACH_FORM);
    dlgargs::push(XmNmarginTop, 8);
    *label = CreateLabel(form, "snapComments", _qzwMsg(5, 142, "Comments:"), 0);
    dlgargs::push(XmNeditMode, XmMULTI_LINE_EDIT);
    dlgargs::push(XmNrows, 3);
    dlgargs::push(XmNcolumns, 30);
    dlgargs::push(XmNwordWrap, True);
    dlgargs::push(XmNmaxLength, 255);
    dlgargs::push(XmNtopAttachment, XmATTACH_WIDGET);
    dlgargs::push(XmNtopWidget, reinterpret_cast<XtArgVal>(*label));
    dlgargs::push(XmNbottomAttachment, XmATTACH_FORM);
    dlgargs::push(XmNleftAttachment, XmATTACH_FORM);
    dlgargs::push(XmNrightAttachment, XmATTACH_FORM);
    Widget text = CreateText(form, "text");
    XmAddTabGroup(text);
    return text;
}
