// The template palette and its drag source.
#include "rsTemplate.h"

#include <Xm/DialogS.h>
#include <Xm/AtomMgr.h>
#include <Xm/DragDrop.h>
#include <Xm/Form.h>
#include <Xm/Label.h>

#include <cassert>
#include <cstdint>
#include <cstring>

#include "NodeKinds.h"
#include "esemsg.h"
#include "rsGuiCfm.h"
#include "rsTrace.h"

// Builds a pop-up palette of pictures, seven across and three down, and makes each one a Motif
// drag source. The kind number stored in a label's XmNuserData ties the steps together: the
// constructor writes it, StartDrag reads it to choose the drag icon, and ConvertProc reads it
// again when the drop site asks for the data. The drag functions are static and get no object, so
// they work from the widget alone. The enter and leave handlers do get the object, and use it to
// write the hovered picture's name on the line below the grid.
rsTemplate::rsTemplate(XtAppContext app, Widget w) : myThisPtr(this) {
    // XmDO_NOTHING keeps the window manager's close from destroying or hiding the dialog by
    // itself.
    shell_ = XtVaCreatePopupShell("Templates", xmDialogShellWidgetClass, rsGuiCfm::FindWMShell(w), XmNtitle,
                                  _eseMsg(1, 192, "Templates"), XmNdeleteResponse, XmDO_NOTHING, nullptr);
    form_ = XtVaCreateWidget("form", xmFormWidgetClass, shell_, XmNwidth, 700, XmNheight, 325, nullptr);
    static XtActionsRec actions[] = {{const_cast<char*>("StartDrag"), StartDrag}};
    XtAppAddActions(app, actions, XtNumber(actions));
    // Labels have a button 2 drag of their own in Motif; #override replaces that binding and
    // leaves their others in place. The parsed table is shared by all the labels.
    XtTranslations drag = XtParseTranslationTable("#override <Btn2Down>: StartDrag()");
    // Indexed by kind, so slot 0 stays empty.
    Widget labels[kLastKind + 1] = {};
    for (int c = 1; c <= 7; ++c) {
        for (int r = 0; r < 3; ++r) {
            // Row 2, column 3 gives 7 * 2 + 3 = 17, with 16 to its left and 10 above it. Both
            // neighbours exist by then, because columns are filled left to right and each from the
            // top down.
            int kind = 7 * r + c;
            // The description becomes the widget name, which SetLabel later shows through XtName.
            Widget l = XtVaCreateManagedWidget(NodeKindDescription(kind), xmLabelWidgetClass, form_, nullptr);
            // Drawn over the label's own background, so it blends in.
            Pixmap p = NodeKindPixmap(l, kind);
            XtVaSetValues(l, XmNlabelType, XmPIXMAP, XmNlabelPixmap, p, XmNwidth, 100, XmNheight, 100,
                          XmNrecomputeSize, False, XmNuserData, static_cast<XtPointer>(reinterpret_cast<void*>(intptr_t(kind))),
                          nullptr);
            if (c > 1)
                XtVaSetValues(l, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, labels[kind - 1], nullptr);
            else
                XtVaSetValues(l, XmNleftAttachment, XmATTACH_FORM, nullptr);
            if (r > 0)
                XtVaSetValues(l, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, labels[kind - 7], nullptr);
            else
                XtVaSetValues(l, XmNtopAttachment, XmATTACH_FORM, nullptr);
            XtAddEventHandler(l, EnterWindowMask, False, SetLabel, this);
            XtAddEventHandler(l, LeaveWindowMask, False, ClearLabel, this);
            XtOverrideTranslations(l, drag);
            labels[kind] = l;
        }
    }
    newNodeType_ = XmInternAtom(XtDisplay(w), const_cast<char*>("NewNodeType"), False);
    XmString empty = XmStringCreateLocalized(const_cast<char*>(""));
    // Kind 15 is the first cell of the bottom row, so attaching to it puts the text line under the
    // grid.
    nodeLabel_ = XtVaCreateManagedWidget("nodeLabel", xmLabelWidgetClass, form_, XmNlabelString, empty,
                                         XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                                         XmNrightAttachment, XmATTACH_FORM, XmNalignment, XmALIGNMENT_BEGINNING,
                                         XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, labels[15], nullptr);
    XmStringFree(empty);
    // Managing the child of a dialog shell pops the shell up, so this waits until the form is
    // filled.
    XtManageChild(form_);
}

// Unmanaging the form takes the dialog down; destroying the shell then takes the form and the
// labels with it.
rsTemplate::~rsTemplate() {
    XtUnmanageChild(form_);
    XtDestroyWidget(shell_);
    myThisPtr = nullptr;
}

// The dialog shell follows its child's managed state, so this hides the window and keeps its
// widgets for show().
void rsTemplate::hide() { XtUnmanageChild(form_); }
void rsTemplate::show() { XtManageChild(form_); }

// Managing alone does nothing for a palette that is already up but covered, hence the explicit map
// and raise. XtWindow is 0 until the shell is realized.
void rsTemplate::Raise() {
    assert(this == myThisPtr);
    if (!XtIsManaged(form_)) XtManageChild(form_);
    if (XtWindow(shell_)) {
        XMapRaised(XtDisplay(shell_), XtWindow(shell_));
    }
}

void rsTemplate::SetLabel(Widget w, XtPointer client, XEvent* event, Boolean*) {
    auto* thisPtr = static_cast<rsTemplate*>(client);
    assert(thisPtr == thisPtr->myThisPtr);
    Position formX = 0;
    XtVaGetValues(thisPtr->form_, XmNx, &formX, nullptr);
    // With the pointer at root x 640 and the form's x at 200, the offset is 440 and the text
    // starts at 220. A pointer left of the form's x counts as 0.
    int offset = event->xcrossing.x_root - formX;
    if (offset < 0) offset = 0;
    XmString text = XmStringCreateLocalized(XtName(w));
    XtVaSetValues(thisPtr->nodeLabel_, XmNlabelString, text, XmNleftOffset, static_cast<short>(offset / 2), nullptr);
    XmStringFree(text);
}

// Changes the text only; the left offset stays as it was until the next SetLabel.
void rsTemplate::ClearLabel(Widget, XtPointer client, XEvent*, Boolean*) {
    auto* thisPtr = static_cast<rsTemplate*>(client);
    assert(thisPtr == thisPtr->myThisPtr);
    XmString text = XmStringCreateLocalized(const_cast<char*>(""));
    XtVaSetValues(thisPtr->nodeLabel_, XmNlabelString, text, nullptr);
    XmStringFree(text);
}

void rsTemplate::StartDrag(Widget w, XEvent* event, String*, Cardinal*) {
    // Interning the same name on a display gives the same atom, so this matches the one
    // ConvertProc compares with.
    Atom target = XmInternAtom(XtDisplay(w), const_cast<char*>("NewNodeType"), False);
    Pixel bg = 0, fg = 0;
    XtPointer data = nullptr;
    XtVaGetValues(w, XmNbackground, &bg, XmNforeground, &fg, XmNuserData, &data, nullptr);
    int kind = int(reinterpret_cast<intptr_t>(data));
    RS_TRACE << "toolbar: StartDrag" << std::endl;
    RS_TRACE << "toolbar: StartDrag, data = " << kind << std::endl;
    Pixmap p = NodeKindPixmap(w, kind);
    // The icon takes the depth of the label for which the pixmap was requested.
    int depth = 0;
    XtVaGetValues(w, XmNdepth, &depth, nullptr);
    Arg iconArgs[4];
    XtSetArg(iconArgs[0], XmNpixmap, p);
    XtSetArg(iconArgs[1], XmNwidth, 100);
    XtSetArg(iconArgs[2], XmNheight, 100);
    XtSetArg(iconArgs[3], XmNdepth, depth);
    Widget icon = XmCreateDragIcon(w, const_cast<char*>("wDrag"), iconArgs, 4);
    // Static storage keeps the list valid after StartDrag returns, while the drag is still under
    // way.
    static Atom targets[1];
    targets[0] = target;
    Arg args[9];
    int n = 0;
    XtSetArg(args[n], XmNblendModel, XmBLEND_JUST_SOURCE), ++n;
    XtSetArg(args[n], XmNsourceCursorIcon, icon), ++n;
    XtSetArg(args[n], XmNcursorBackground, fg), ++n;
    XtSetArg(args[n], XmNcursorForeground, bg), ++n;
    XtSetArg(args[n], XmNexportTargets, targets), ++n;
    XtSetArg(args[n], XmNnumExportTargets, 1), ++n;
    XtSetArg(args[n], XmNdragOperations, XmDROP_COPY), ++n;
    XtSetArg(args[n], XmNconvertProc, ConvertProc), ++n;
    // ConvertProc is called with the drag context, not the label; this is its way back to the
    // label and its kind.
    XtSetArg(args[n], XmNclientData, w), ++n;
    Widget context = XmDragStart(w, event, args, Cardinal(n));
    // XmDragStart returns null when no drag could be started, and then there is nothing to attach
    // to.
    if (context) XtAddCallback(context, XmNdragDropFinishCallback, DragDropFinish, nullptr);
}

// Returning False refuses the request: when w is no drag context, when it carries no label, or
// when another target is asked for.
Boolean rsTemplate::ConvertProc(Widget w, Atom*, Atom* target, Atom* type, XtPointer* value, unsigned long* length,
                                int* format) {
    Atom newNodeType = XmInternAtom(XtDisplay(w), const_cast<char*>("NewNodeType"), False);
    RS_TRACE << "toolbar: ConvertProc" << std::endl;
    Widget label = nullptr;
    if (XmIsDragContext(w)) XtVaGetValues(w, XmNclientData, &label, nullptr);
    if (label == nullptr || *target != newNodeType) {
        RS_TRACE << "toolbar: ConvertProc returning false." << std::endl;
        return False;
    }
    XtPointer data = nullptr;
    XtVaGetValues(label, XmNuserData, &data, nullptr);
    int32_t kind = int32_t(reinterpret_cast<intptr_t>(data));
    RS_TRACE << "toolbar: ConvertProc user data widget = " << kind << std::endl;
    // The toolkit releases the value with XtFree, so it must come from XtMalloc. Format 8 makes
    // the length a count of bytes, here 4, and they travel in host byte order without swapping.
    auto* block = reinterpret_cast<int32_t*>(XtMalloc(sizeof(int32_t)));
    *block = kind;
    *type = newNodeType;
    *value = block;
    *length = sizeof(int32_t);
    *format = 8;
    RS_TRACE << "toolbar: ConvertProc NEWNODETYPE." << std::endl;
    RS_TRACE << "toolbar: ConvertProc returning true." << std::endl;
    return True;
}

void rsTemplate::DragDropFinish(Widget, XtPointer, XtPointer) { RS_TRACE << "toolbar: DragDropFinish" << std::endl; }
