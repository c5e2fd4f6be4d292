#include "MessageBoxes.h"

#include <Xm/Form.h>
#include <Xm/MessageB.h>
#include <Xm/Xm.h>

#include <algorithm>

#include "ProfileLines.h"
#include "WindowPlace.h"

namespace zrsadmin {

namespace {

struct Answer {
    std::function<void()> answered;
};

void onAnswered(Widget w, XtPointer data, XtPointer) {
    auto* a = static_cast<Answer*>(data);
    std::function<void()> then = std::move(a->answered);
    closeDialog(w);
    if (then) then();
}

void onDestroyed(Widget, XtPointer data, XtPointer) { delete static_cast<Answer*>(data); }

struct Centre {
    int x, y;
};

// As it pops up, when its size is known and before its window maps. The
// window manager puts the frame's corner where the shell asks.
void placeCentred(Widget shell, XtPointer data, XtPointer) {
    const auto* c = static_cast<const Centre*>(data);
    Dimension w = 0, h = 0;
    XtVaGetValues(shell, XmNwidth, &w, XmNheight, &h, nullptr);
    Screen* screen = XtScreen(shell);
    const int maxX = WidthOfScreen(screen) - w - 2 * qzplace::kBorder;
    const int maxY = HeightOfScreen(screen) - h - qzplace::kTitle - qzplace::kBorder;
    const int x = std::max(0, std::min(maxX, c->x - w / 2 - qzplace::kBorder));
    const int y = std::max(0, std::min(maxY, c->y - h / 2 - qzplace::kTitle));
    XtVaSetValues(shell, XmNx, static_cast<Position>(x), XmNy, static_cast<Position>(y), nullptr);
}

void forgetCentre(Widget, XtPointer data, XtPointer) { delete static_cast<Centre*>(data); }

void placeByRule(Widget shell, XtPointer over, XtPointer) {
    qzplace::placeByRuleNow(shell, static_cast<Widget>(over), qzplace::Beside::overWhenItFits);
}

}  // namespace

void closeDialog(Widget dialog) {
    XtUnmanageChild(dialog);
    XtDestroyWidget(XtParent(dialog));
}

Widget makeFormDialog(Widget parent, const char* name, const std::string& title, int width, int height) {
    Arg args[4];
    int n = 0;
    XmString t = XmStringCreateLocalized(const_cast<char*>(title.c_str()));
    XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL), ++n;
    XtSetArg(args[n], XmNdialogTitle, t), ++n;
    if (width > 0) XtSetArg(args[n], XmNwidth, width), ++n;
    if (height > 0) XtSetArg(args[n], XmNheight, height), ++n;
    Widget w = XmCreateFormDialog(parent, const_cast<char*>(name), args, n);
    XmStringFree(t);
    XtVaSetValues(w, XmNautoUnmanage, False, XmNfractionBase, 100, nullptr);
    return w;
}

void showCentredAt(Widget dialog, int x, int y) {
    Widget shell = XtParent(dialog);
    qzplace::placedByItsProgram(shell);
    auto* c = new Centre{x, y};
    XtAddCallback(shell, XtNpopupCallback, placeCentred, c);
    XtAddCallback(shell, XmNdestroyCallback, forgetCentre, c);
    XtManageChild(dialog);
}

void placeByRuleOnPopup(Widget dialog, Widget over) {
    Widget shell = XtParent(dialog);
    qzplace::placedByItsProgram(shell);
    XtAddCallback(shell, XtNpopupCallback, placeByRule, over);
}

Widget showMessage(Widget parent, const char* name, unsigned char type, const std::string& title,
                   const std::string& text, std::function<void()> answered) {
    XmString t = XmStringCreateLocalized(const_cast<char*>(title.c_str()));
    XmString m = XmStringCreateLtoR(const_cast<char*>(text.c_str()), const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
    XmString ok = XmStringCreateLocalized(const_cast<char*>(adminText(2, "Ok")));
    Arg args[6];
    XtSetArg(args[0], XmNdialogTitle, t);
    XtSetArg(args[1], XmNmessageString, m);
    XtSetArg(args[2], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
    XtSetArg(args[3], XmNmessageAlignment, XmALIGNMENT_CENTER);
    XtSetArg(args[4], XmNokLabelString, ok);
    XtSetArg(args[5], XmNnoResize, True);
    Widget box = XmCreateMessageDialog(parent, const_cast<char*>(name), args, 6);
    XtVaSetValues(box, XmNdialogType, type, nullptr);
    XmStringFree(t);
    XmStringFree(m);
    XmStringFree(ok);
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON));
    auto* a = new Answer{std::move(answered)};
    XtAddCallback(box, XmNokCallback, onAnswered, a);
    XtAddCallback(box, XmNdestroyCallback, onDestroyed, a);
    XtManageChild(box);
    return box;
}

}  // namespace zrsadmin
