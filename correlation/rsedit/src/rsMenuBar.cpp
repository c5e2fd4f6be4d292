// The menu bar.
#include "rsMenuBar.h"

#include <Xm/CascadeB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>

#include "widgets/Help.h"
#include "NodeKinds.h"
#include "esemsg.h"
#include "rsDomain.h"
#include "rsEditWin.h"

namespace {

// Returns the menu pane, not the cascade button that opens it. XmNlabelString is not set, so the
// button shows its widget name, which is why the message text is passed as that name.
Widget pulldown(Widget bar, const char* name, int number, const char* text, bool tearOff = false) {
    Arg a[1];
    XtSetArg(a[0], XmNtearOffModel, tearOff ? XmTEAR_OFF_ENABLED : XmTEAR_OFF_DISABLED);
    Widget menu = XmCreatePulldownMenu(bar, const_cast<char*>(name), a, 1);
    Widget cascade =
        XtVaCreateManagedWidget(_eseMsg(1, number, text), xmCascadeButtonWidgetClass, bar, XmNsubMenuId, menu, nullptr);
    // Keeps the button reachable from the pane; the Help setup in the constructor reads it back.
    XtVaSetValues(menu, XmNuserData, cascade, nullptr);
    return menu;
}

// XtPointer drops the type of data, so the caller must pass the kind of object that cb casts it
// back to.
void item(Widget menu, int number, const char* text, XtCallbackProc cb, XtPointer data) {
    Widget b = XtVaCreateManagedWidget(_eseMsg(1, number, text), xmPushButtonWidgetClass, menu, nullptr);
    XtAddCallback(b, XmNactivateCallback, cb, data);
}

void separator(Widget menu) { XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, menu, nullptr); }

}  // namespace

// Holds the kinds 1 to 21 once each. The 0 comes after sixteen of them and leaves five below the
// separator.
const std::vector<int>& rsMenuBar::newMenuOrder() {
    static const std::vector<int> order = {7, 11, 17, 3, 1, 4, 14, 20, 21, 2, 19, 5, 9, 12, 6, 13, 0, 18, 10, 16, 15, 8};
    return order;
}

// XmCreateMenuBar returns the bar unmanaged and the constructor leaves it so; it has to be managed
// through GetWidget() to appear. The callbacks keep the raw domain and editWin pointers, so both
// must outlive the buttons.
rsMenuBar::rsMenuBar(rsDomain* domain, rsEditWin* editWin, Widget parent)
    : menuBar_(XmCreateMenuBar(parent, const_cast<char*>("menu"), nullptr, 0)) {
    XtPointer win = editWin;

    Widget file = pulldown(menuBar_, "fileSubmenu", 193, "File");
    item(file, 194, "New", rsEditWin::fileNewCmd, win);
    item(file, 155, "Insert", rsEditWin::fileInsertCmd, win);
    item(file, 152, "Open", rsEditWin::fileOpenCmd, win);
    item(file, 195, "Save", rsEditWin::fileSaveCmd, win);
    item(file, 196, "Save As...", rsEditWin::fileSaveasCmd, win);
    item(file, 32, "Delete", rsEditWin::fileDeleteCmd, win);
    separator(file);
    item(file, 197, "Exit", rsEditWin::quitCmd, win);

    Widget edit = pulldown(menuBar_, "editSubmenu", 172, "Edit");
    item(edit, 162, "Connect Two Nodes", rsEditWin::SetPickConnFromMode, win);
    separator(edit);
    item(edit, 163, "Delete Node", rsEditWin::SetDelNodeMode, win);
    item(edit, 164, "Delete Line", rsEditWin::SetDelConnMode, win);
    item(edit, 165, "Delete Selected Nodes and Lines", rsEditWin::editDelSelCmd, win);
    separator(edit);
    // This callback belongs to rsDomain, so it gets the domain where its neighbours get the
    // window.
    item(edit, 166, "Deselect all Nodes and Lines", rsDomain::editUnselCmd, domain);
    item(edit, 167, "Reset Cursor", rsEditWin::ResetCursor, win);
    item(edit, 168, "Refresh Layout", rsEditWin::editRefreshLayout, win);
    separator(edit);
    item(edit, 169, "Focus to Templates", rsEditWin::editRaiseTemplates, win);

    Widget news = pulldown(menuBar_, "newSubmenu", 194, "New", true);
    for (int kind : newMenuOrder()) {
        if (kind == 0) {
            separator(news);
            continue;
        }
        // A callback carries a single pointer, but NewNode needs both window and kind. Each button
        // therefore gets its own heap record, whose address stays put as the vector grows.
        auto* rec = new rsNewNodeItem{editWin, kind};
        newNodeItems_.push_back(rec);
        Widget b = XtVaCreateManagedWidget(NodeKindMenuLabel(kind), xmPushButtonWidgetClass, news, nullptr);
        XtAddCallback(b, XmNactivateCallback, rsEditWin::NewNode, rec);
    }

    Widget help = pulldown(menuBar_, "helpSubmenu", 3, "Help");
    Widget cascade = nullptr;
    XtVaGetValues(help, XmNuserData, &cascade, nullptr);
    // XmNmenuHelpWidget wants the cascade button rather than the pane; Motif then sets that button
    // apart at the end of the bar.
    XtVaSetValues(menuBar_, XmNmenuHelpWidget, cascade, nullptr);
    item(help, 3, "Help", help_CB, const_cast<char*>("ESEgeneral"));
}

// Frees the records but destroys no widgets, so a New button must not be activated after this.
rsMenuBar::~rsMenuBar() {
    for (rsNewNodeItem* r : newNodeItems_) delete r;
}
