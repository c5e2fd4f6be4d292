/*
 * Builds the administration window: a menubar, a status line, a list of users, and a list of
 * groups with the registration files below it. Static Motif callbacks receive the window as client
 * data, read the selected keys from the lists and open a dialog or call the daemon. After a change
 * the lists are built anew by refresh, which ends in selectionChanged, so the buttons follow what
 * is selected. User deletions and edits also pass through a table counting the users of each
 * group. When a group loses its last user, groupEmptied deletes it and may open a question about
 * its profiles, placed by state that questionsFrom sets beforehand.
 */
#include "AdminWindow.h"

#include <Xm/CascadeB.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/MainW.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>

#include "AuditViewer.h"
#include "DeleteDialog.h"
#include "ButtonRow.h"
#include "DistribDialog.h"
#include "SettingsSteps.h"
#include "GlobalSettings.h"
#include "GroupList.h"
#include "MessageBoxes.h"
#include "ProfileLines.h"
#include "QueryWindow.h"
#include "RegistrationDialog.h"
#include "UserDialog.h"
#include "UserEdit.h"
#include "widgets/Help.h"

namespace zrsadmin {

namespace {

const char* msg(int n, const char* text) { return adminText(n, text); }

// The most registration files one Delete takes.
constexpr size_t kMostFilesDeleted = 39;
// The main window's size.
constexpr int kMainWidth = 600, kMainHeight = 600;

// The caller owns the result and must pass it to XmStringFree. Motif widgets copy compound strings
// when a resource is set, so it can be freed as soon as the widget has been created or changed.
XmString xms(const std::string& s) { return XmStringCreateLocalized(const_cast<char*>(s.c_str())); }

// Serves for the titles on the menubar and for the items inside the pulldown menus alike. A
// cascade button without a submenu calls its activate callbacks as a push button does, which the
// items rely on.
Widget cascade(Widget menu, const char* name, const char* label, char mnemonic) {
    XmString s = xms(label);
    Widget w = XtVaCreateManagedWidget(name, xmCascadeButtonWidgetClass, menu, XmNlabelString, s, XmNmnemonic,
                                       static_cast<KeySym>(mnemonic), nullptr);
    XmStringFree(s);
    return w;
}

Widget pushButton(Widget parent, const char* name, const char* label) {
    XmString s = xms(label);
    Widget w = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, parent, XmNlabelString, s, nullptr);
    XmStringFree(s);
    return w;
}

// A message box of the kind, with OK alone; it goes when it is answered
// (its buttons take it down unless autoUnmanage is false, which the toolkit
// reads only at creation).
Widget messageBox(Widget parent, const char* name, unsigned char type, const std::string& title,
                  const std::string& text, bool autoUnmanage = true) {
    Arg args[4];
    // Both strings must live until the dialog is created below, because the argument array holds
    // only their pointers. The box comes back unmanaged, so callers can finish its buttons and
    // callbacks before they show it.
    XmString t = xms(title), m = xms(text);
    XtSetArg(args[0], XmNdialogTitle, t);
    XtSetArg(args[1], XmNmessageString, m);
    XtSetArg(args[2], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
    XtSetArg(args[3], XmNautoUnmanage, autoUnmanage ? True : False);
    Widget box = XmCreateMessageDialog(parent, const_cast<char*>(name), args, 4);
    XtVaSetValues(box, XmNdialogType, type, nullptr);
    XmStringFree(t);
    XmStringFree(m);
    // Cancel stays managed here: the quit box needs it, while the error and view boxes take it off
    // themselves.
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON));
    return box;
}

}  // namespace

// The order of the steps matters. buildMenus runs before XmMainWindowSetAreas looks the menubar up
// by name, and both lists and their buttons exist before refresh, whose last step sets the
// buttons' sensitivity. The callbacks and hooks keep a bare pointer to this object, so it must
// outlive the widgets.
AdminWindow::AdminWindow(Widget shell, int level) : UIComponent("SecAdminMainW"), shell_(shell), level_(level) {
    main_ = XtVaCreateManagedWidget("SecAdminMainW", xmMainWindowWidgetClass, shell, XmNwidth, kMainWidth, XmNheight, kMainHeight,
                                    nullptr);
    _w = main_;
    InstallDestroyHandler();
    buildMenus();
    Widget frame = XtVaCreateManagedWidget("msgArea", xmFrameWidgetClass, main_, XmNshadowType, XmSHADOW_OUT, nullptr);
    XmString s = xms(msg(60, "Choose an option of the menubar..."));
    status_ = XtVaCreateManagedWidget("msgLab", xmLabelWidgetClass, frame, XmNlabelString, s, nullptr);
    XmStringFree(s);

    Widget work = XtVaCreateManagedWidget("workAreaForm", xmFormWidgetClass, main_, XmNresizable, True, nullptr);
    // The place of a button in this table is its index in users_.buttons: 0 adds, 1 changes, 2
    // deletes, 3 views, 4 queries. The callbacks below and selectionChanged use these numbers, so
    // a button put in between shifts them all.
    Widget userFrame = buildList(work, "UserListFrame", "SLBusers",
                                 msg(61, "Users         Group List...       Notes..."), users_,
                                 {{"addUserButton", msg(62, "Add...")},
                                  {"changeUserButton", msg(63, "Change...")},
                                  {"deleteUserButton", msg(64, "Delete")},
                                  {"viewUserButton", msg(65, "View")},
                                  {"queryUserButton", msg(66, "Query...")}});
    // The users' frame ends at 41 percent of the form's height and the groups' frame starts at 43,
    // which leaves a gap of 2 percent that scales with the window.
    XtVaSetValues(userFrame, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 10, XmNbottomAttachment,
                  XmATTACH_POSITION, XmNbottomPosition, 41, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10,
                  XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10, nullptr);
    // Here the indices are 0 for the registration dialog, 1 for copying, 2 for deleting and 3 for
    // viewing. The last three also depend on the registration files' list built further down.
    Widget groupFrame = buildList(work, "GroupDomainEUI", "GroupSelList",
                                  msg(171, "Groups        Security Registration Files List..."), groups_,
                                  {{"addChangeButton", msg(173, "Add/Chg...")},
                                   {"copyGroupButton", msg(174, "Copy")},
                                   {"deleteButton", msg(64, "Delete")},
                                   {"viewButton", msg(65, "View")}});
    XtVaSetValues(groupFrame, XmNtopAttachment, XmATTACH_POSITION, XmNtopPosition, 43, XmNbottomAttachment,
                  XmATTACH_FORM, XmNbottomOffset, 15, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10,
                  XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10, nullptr);
    // The registration files under the groups, in the same frame's form:
    // each list as wide as the frame leaves beside the buttons, so that its
    // heading fits over its columns and a file's description shows whole.
    Widget groupForm = XtParent(XtParent(groups_.list));
    // Both lookups depend on how buildList nests its widgets: the list sits in a scrolled window,
    // that window in the form, and the button column in the same form under the name "buttons".
    Widget groupButtons = XtNameToWidget(groupForm, "buttons");
    // Replaces the attachment to the form's bottom that buildList gave, so that the group list
    // stops halfway down and the registration files get the lower half.
    XtVaSetValues(XtParent(groups_.list), XmNbottomAttachment, XmATTACH_POSITION, XmNbottomPosition, 50, nullptr);
    s = xms(msg(172, "Security Registration Files    Description"));
    Widget regTitle = XtVaCreateManagedWidget("DomainSelListTitle", xmLabelWidgetClass, groupForm, XmNlabelString, s,
                                              XmNtopAttachment, XmATTACH_POSITION, XmNtopPosition, 50,
                                              XmNtopOffset, 4, XmNleftAttachment, XmATTACH_FORM, nullptr);
    XmStringFree(s);
    Arg args[2];
    XtSetArg(args[0], XmNselectionPolicy, XmEXTENDED_SELECT);
    XtSetArg(args[1], XmNvisibleItemCount, 6);
    registration_.list = XmCreateScrolledList(groupForm, const_cast<char*>("DomainSelList"), args, 2);
    // The constraints go on the scrolled window, the list's parent, since that is the form's
    // child. Its right edge stops at the button column, as the group list's does.
    XtVaSetValues(XtParent(registration_.list), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, regTitle,
                  XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget,
                  groupButtons, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(registration_.list);
    // The same callback as for the groups: Copy, Delete and View depend on both selections
    // together, so a change in either list has to work them out again.
    XtAddCallback(registration_.list, XmNextendedSelectionCallback, onGroupSelected, this);

    XtAddCallback(users_.list, XmNextendedSelectionCallback, onUserSelected, this);
    XtAddCallback(groups_.list, XmNextendedSelectionCallback, onGroupSelected, this);
    XtAddCallback(users_.buttons[0], XmNactivateCallback, onAddUser, this);
    XtAddCallback(users_.buttons[1], XmNactivateCallback, onChangeUser, this);
    XtAddCallback(users_.buttons[2], XmNactivateCallback, onDeleteUser, this);
    XtAddCallback(users_.buttons[4], XmNactivateCallback, onQueryUsers, this);
    XtAddCallback(users_.buttons[3], XmNactivateCallback, onViewUser, this);
    XtAddCallback(groups_.buttons[0], XmNactivateCallback, onRegistration, this);
    XtAddCallback(groups_.buttons[1], XmNactivateCallback, onCopyGroup, this);
    XtAddCallback(groups_.buttons[2], XmNactivateCallback, onDeleteGroup, this);
    XtAddCallback(groups_.buttons[3], XmNactivateCallback, onViewGroup, this);
    // Query... only while security is on.
    XtSetSensitive(users_.buttons[4], level_ == 22);
    // The message area is set separately afterwards, because XmMainWindowSetAreas has no argument
    // for it. The null arguments mean no command window and no scroll bars.
    XmMainWindowSetAreas(main_, XtNameToWidget(main_, "MainMenuBar"), nullptr, nullptr, nullptr, work);
    XtVaSetValues(main_, XmNmessageWindow, frame, nullptr);
    // Ties the group table to this window: the widget groupEmptied returns is either the parent it
    // was given or a new question box, and the two methods that release groups tell the cases
    // apart by that. It has to be set before the first Release.
    _curGroupList.SetEmptied(
        [this](const Groups& g, Widget parent, bool cascade) { return groupEmptied(g.GetName(), parent, cascade); });
    // The first refresh also fills the group table through countGroups, so this comes after the
    // hook is in place.
    refresh();
}

// Besides the menus this makes two things that live as long as the window: the query window,
// shared by the menu item and the users' Query button, and the quit box, which is shown again on
// each Exit. Items whose sensitivity changes later are kept in members.
void AdminWindow::buildMenus() {
    Widget bar = XmCreateMenuBar(main_, const_cast<char*>("MainMenuBar"), nullptr, 0);
    XtVaSetValues(bar, XmNspacing, 10, nullptr);
    XtManageChild(bar);

    Widget file = XmCreatePulldownMenu(bar, const_cast<char*>("filemenu"), nullptr, 0);
    XtVaSetValues(file, XmNspacing, 4, nullptr);
    Widget fileCascade = cascade(bar, "File", msg(53, "File"), 'F');
    XtVaSetValues(fileCascade, XmNsubMenuId, file, nullptr);
    Widget exitItem = cascade(file, "Exit", msg(54, "Exit"), 'Q');
    XtAddCallback(exitItem, XmNactivateCallback, onExit, this);

    Widget options = XmCreatePulldownMenu(bar, const_cast<char*>("optionsmenu"), nullptr, 0);
    XtVaSetValues(options, XmNspacing, 4, nullptr);
    Widget optionsCascade = cascade(bar, "Options", msg(55, "Options"), 'O');
    XtVaSetValues(optionsCascade, XmNsubMenuId, options, nullptr);
    query_ = new QueryWindow(main_, level_);
    Widget query = cascade(options, "QueryAll", msg(56, "Query All"), 'Q');
    queryAll_ = query;
    XtSetSensitive(query, level_ == 22);
    XtAddCallback(query, XmNactivateCallback, onQueryAll, this);
    settingsItem_ = cascade(options, "GlobalSettings", msg(57, "Global Settings..."), 'G');
    XtAddCallback(settingsItem_, XmNactivateCallback, onGlobalSettings, this);
    auditItem_ = cascade(options, "AuditReport", msg(58, "Audit Report..."), 'A');
    XtAddCallback(auditItem_, XmNactivateCallback, onAuditReport, this);
    distribItem_ = cascade(options, "Distribution", msg(59, "Distribution..."), 'D');
    XtAddCallback(distribItem_, XmNactivateCallback, onDistribution, this);
    // The distribution flag as the daemon has it, each time the menu opens.
    XtAddCallback(optionsCascade, XmNcascadingCallback, [](Widget, XtPointer self, XtPointer) {
        auto* w = static_cast<AdminWindow*>(self);
        XtSetSensitive(w->distribItem_, readSettings().distribution ? True : False);
    }, this);

    Widget help = cascade(bar, "Help", msg(10, "Help"), 'H');
    XtAddCallback(help, XmNactivateCallback, help_CB, const_cast<char*>("security/secadmin.hlp"));
    // Motif sets the widget named here apart from the other titles, at the far end of the menubar.
    XtVaSetValues(bar, XmNmenuHelpWidget, help, nullptr);

    // Made once and left unmanaged. Cancel has no callback: the box's own unmanaging on a button
    // is enough, and onExit can manage the same box again.
    quit_ = messageBox(main_, "quitDialog", XmDIALOG_INFORMATION, msg(16, "Information"), msg(15, "Do you want to end the security administration?"));
    XmString ok = xms(msg(2, "Ok")), cancel = xms(msg(3, "Cancel"));
    XtVaSetValues(quit_, XmNokLabelString, ok, XmNcancelLabelString, cancel, nullptr);
    XmStringFree(ok);
    XmStringFree(cancel);
    XtAddCallback(quit_, XmNokCallback, onQuitConfirmed, nullptr);
}

// Makes a frame holding a form with a title, a column of buttons and a scrolled list, and stores
// the list and buttons in row. The frame is returned without attachments of its own, so the caller
// places it in the work area.
Widget AdminWindow::buildList(Widget parent, const char* frameName, const char* listName, const char* title, Row& row,
                              const std::vector<std::pair<const char*, const char*>>& buttons) {
    Widget frame = XtVaCreateManagedWidget(frameName, xmFrameWidgetClass, parent, nullptr);
    Widget form = XtVaCreateManagedWidget("listForm", xmFormWidgetClass, frame, nullptr);
    XmString s = xms(title);
    Widget label = XtVaCreateManagedWidget("title", xmLabelWidgetClass, form, XmNlabelString, s, XmNtopAttachment,
                                           XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, nullptr);
    XmStringFree(s);
    // The column comes before the list because the list's right edge is attached to it. The
    // buttons thus keep their natural width and the list takes the rest.
    Widget column = XtVaCreateManagedWidget("buttons", xmRowColumnWidgetClass, form, XmNorientation, XmVERTICAL,
                                            XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, label,
                                            XmNrightAttachment, XmATTACH_FORM, nullptr);
    for (const auto& b : buttons) row.buttons.push_back(pushButton(column, b.first, b.second));
    Arg args[2];
    XtSetArg(args[0], XmNselectionPolicy, XmEXTENDED_SELECT);
    XtSetArg(args[1], XmNvisibleItemCount, 6);
    // XmCreateScrolledList returns the list, not the scrolled window around it. That is why the
    // attachments below are set on the parent, and why other code reaches the form by going up
    // twice.
    row.list = XmCreateScrolledList(form, const_cast<char*>(listName), args, 2);
    XtVaSetValues(XtParent(row.list), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, label, XmNleftAttachment,
                  XmATTACH_FORM, XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget, column, XmNbottomAttachment,
                  XmATTACH_FORM, nullptr);
    XtManageChild(row.list);
    return frame;
}

// Replaces the whole content, which also drops the selection; a caller must therefore work out the
// buttons' sensitivity afterwards. Position 0 appends at the end, so the lines keep the order of
// the vector.
void AdminWindow::fill(Widget list, const std::vector<std::string>& lines) {
    XmListDeleteAllItems(list);
    for (const std::string& l : lines) {
        XmString s = xms(l);
        XmListAddItemUnselected(list, s, 0);
        XmStringFree(s);
    }
}

// Asks for users, groups and registration files in turn and stops asking at the first failure. If
// the groups fail, for example, the users stay listed, both lower lists are emptied, and one error
// box gives the status.
void AdminWindow::refresh() {
    std::vector<std::string> lines;
    int status = buildUserLines(lines);
    // The references are counted only on the first successful listing. From then on deleteProfiles
    // and groupsChanged keep the table up to date; counting again would add each user's references
    // a second time, and groups would no longer reach zero.
    if (!status && firstRefresh_) {
        firstRefresh_ = false;
        countGroups();
    }
    fill(users_.list, lines);
    if (!status) status = buildGroupLines(lines);
    fill(groups_.list, status ? std::vector<std::string>() : lines);
    if (!status) status = buildRegistrationLines(lines);
    fill(registration_.list, status ? std::vector<std::string>() : lines);
    if (status) showError(statusText(status));
    // Needed even after a failure: filling the lists has cleared the selections, so buttons that
    // were sensitive for the old ones must go off.
    selectionChanged();
}

// Gives the keys in the order of the list's selected items. lineKey takes the key out of the
// displayed line, so the line builders and lineKey have to agree on the format. An item whose text
// can't be read is left out.
std::vector<std::string> AdminWindow::selectedKeys(Widget list) const {
    std::vector<std::string> keys;
    XmString* items = nullptr;
    int count = 0;
    // The array belongs to the list widget: it must not be freed here, and it must be read before
    // anything changes the list. The text of each item, by contrast, is allocated for the caller
    // and freed in the loop.
    XtVaGetValues(list, XmNselectedItems, &items, XmNselectedItemCount, &count, nullptr);
    for (int i = 0; i < count; ++i) {
        char* text = nullptr;
        if (XmStringGetLtoR(items[i], const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &text) && text) {
            keys.push_back(lineKey(text));
            XtFree(text);
        }
    }
    return keys;
}

// The callbacks count on these rules but several test them again. With two groups and one file
// selected, for example, Copy and View are off and Delete is on; with one group alone, Copy and
// View are on and Delete is off. The users' Query button is left out, as it depends on the
// security level instead.
void AdminWindow::selectionChanged() {
    const size_t users = selectedKeys(users_.list).size();
    XtSetSensitive(users_.buttons[2], users >= 1);
    XtSetSensitive(users_.buttons[1], users == 1);
    XtSetSensitive(users_.buttons[3], users == 1);
    const size_t groups = selectedKeys(groups_.list).size();
    const size_t files = selectedKeys(registration_.list).size();
    XtSetSensitive(groups_.buttons[1], groups == 1 && files == 0);
    // Delete takes a group's copies of the registration files selected:
    // one group at least, and 1 to 39 files.
    XtSetSensitive(groups_.buttons[2], groups >= 1 && files >= 1 && files <= kMostFilesDeleted);
    // The three cases onViewGroup can show: one group, one registration file, or one of each,
    // which means the group's copy of that file.
    XtSetSensitive(groups_.buttons[3], groups + files == 1 || (groups == 1 && files == 1));
}

// Logs the text and shows it in a box of its own. It doesn't wait for the answer: the caller goes
// on at once, so several errors can be on the screen together.
void AdminWindow::showError(const std::string& text) {
    logError(text, __FILE__, __LINE__);
    Widget box = messageBox(main_, "errorDialog", XmDIALOG_ERROR, msg(43, "ERROR"), text);
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON));
    XtAddCallback(box, XmNokCallback, onDialogDone, nullptr);
    XtManageChild(box);
}

// For a group's copy, name is the group and domain the file, and the title becomes "group/file".
// For the other kinds domain is empty and the daemon call gets a null pointer in its place. When
// reading fails, only the error box appears.
void AdminWindow::view(int kind, const std::string& name, const std::string& domain) {
    std::string text;
    const int status = zrs_adminReadProfile(kind, name.c_str(), domain.empty() ? nullptr : domain.c_str(), text);
    if (status) {
        showError(statusText(status));
        return;
    }
    // The message is empty because the profile's text goes into a scrolled, read-only text area
    // added to the box as a further child.
    Widget box = messageBox(main_, "ViewFileEUI", XmDIALOG_MESSAGE, domain.empty() ? name : name + "/" + domain, "");
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON));
    Arg args[5];
    XtSetArg(args[0], XmNeditMode, XmMULTI_LINE_EDIT);
    XtSetArg(args[1], XmNeditable, False);
    XtSetArg(args[2], XmNrows, 20);
    XtSetArg(args[3], XmNcolumns, 70);
    XtSetArg(args[4], XmNcursorPositionVisible, False);
    Widget area = XmCreateScrolledText(box, const_cast<char*>("viewText"), args, 5);
    XmTextSetString(area, const_cast<char*>(text.c_str()));
    XtManageChild(area);
    XtAddCallback(box, XmNokCallback, onDialogDone, nullptr);
    XtManageChild(box);
}

// The users' profiles, in one confirmation.
void AdminWindow::confirmDelete(int kind, const std::vector<std::string>& names) {
    if (names.empty()) return;
    std::vector<std::string> paths;
    for (const std::string& n : names) paths.push_back(userProfilePath(n));
    // The names are copied into the function, since the selection may have changed or been cleared
    // by the time the box is answered. Nothing is deleted before that. The function's result tells
    // the dialog whether a question was opened that will take the box down.
    auto* d = new DeleteDialog(main_, paths, "security/Users/delete",
                               [this, kind, names](Widget box) { return deleteProfiles(box, kind, names); });
    XtManageChild(d->widget());
}

void AdminWindow::onUserSelected(Widget, XtPointer self, XtPointer) { static_cast<AdminWindow*>(self)->selectionChanged(); }
void AdminWindow::onGroupSelected(Widget, XtPointer self, XtPointer) { static_cast<AdminWindow*>(self)->selectionChanged(); }

void AdminWindow::onViewUser(Widget, XtPointer self, XtPointer) {
    auto* w = static_cast<AdminWindow*>(self);
    const std::vector<std::string> keys = w->selectedKeys(w->users_.list);
    if (keys.size() == 1) w->view(ZRS_PROFILE_KIND_USER, keys[0]);
}

// The empty name is what sets this dialog apart from the one onChangeUser opens for a selected
// user. Both report the groups joined and left to groupsChanged, which keeps the reference counts
// right.
void AdminWindow::onAddUser(Widget, XtPointer self, XtPointer) {
    auto* w = static_cast<AdminWindow*>(self);
    new UserDialog(w->main_, "", [w](Widget dialog, const std::vector<std::string>& joined,
                                     const std::vector<std::string>& left) {
        return w->groupsChanged(dialog, joined, left);
    });
}

void AdminWindow::onChangeUser(Widget, XtPointer self, XtPointer) {
    auto* w = static_cast<AdminWindow*>(self);
    const std::vector<std::string> keys = w->selectedKeys(w->users_.list);
    if (keys.size() == 1)
        new UserDialog(w->main_, keys[0], [w](Widget dialog, const std::vector<std::string>& joined,
                                              const std::vector<std::string>& left) {
            return w->groupsChanged(dialog, joined, left);
        });
}

// With several users selected the query starts from the first one; with none it gets the empty
// string, the same as Query All.
void AdminWindow::onQueryUsers(Widget, XtPointer self, XtPointer) {
    auto* w = static_cast<AdminWindow*>(self);
    const std::vector<std::string> keys = w->selectedKeys(w->users_.list);
    w->query_->show(keys.empty() ? std::string() : keys[0]);
}

void AdminWindow::onQueryAll(Widget, XtPointer self, XtPointer) { static_cast<AdminWindow*>(self)->query_->show(""); }

// An empty selection needs no test here, because confirmDelete returns at once for an empty list.
void AdminWindow::onDeleteUser(Widget, XtPointer self, XtPointer) {
    auto* w = static_cast<AdminWindow*>(self);
    w->confirmDelete(ZRS_PROFILE_KIND_USER, w->selectedKeys(w->users_.list));
}

// The pair has to be tested first: one file and one group would also satisfy the test for a single
// file, and the general registration file would be shown in place of the group's copy.
void AdminWindow::onViewGroup(Widget, XtPointer self, XtPointer) {
    auto* w = static_cast<AdminWindow*>(self);
    const std::vector<std::string> files = w->selectedKeys(w->registration_.list);
    const std::vector<std::string> groups = w->selectedKeys(w->groups_.list);
    // One group and one file: the group's own copy of it.
    if (files.size() == 1 && groups.size() == 1) w->view(ZRS_PROFILE_KIND_DOMAIN, groups[0], files[0]);
    else if (files.size() == 1) w->view(ZRS_PROFILE_KIND_REGISTRATION, files[0]);
    else if (groups.size() == 1) w->view(ZRS_PROFILE_KIND_GROUP, groups[0]);
}

// The copy dialog: the source group (the one selected) and the new name.
void AdminWindow::onCopyGroup(Widget, XtPointer self, XtPointer) {
    auto* w = static_cast<AdminWindow*>(self);
    const std::vector<std::string> groups = w->selectedKeys(w->groups_.list);
    XmString title = xms(msg(215, "Copy Group Profile and Permissions"));
    Arg args[3];
    XtSetArg(args[0], XmNdialogTitle, title);
    XtSetArg(args[1], XmNdialogStyle, XmDIALOG_PRIMARY_APPLICATION_MODAL);
    XtSetArg(args[2], XmNwidth, 450);
    Widget dialog = XmCreateFormDialog(w->main_, const_cast<char*>("grpcopyFormDialog"), args, 3);
    XmStringFree(title);
    // The widget the next row hangs under. It is null for the first row, which is attached to the
    // form itself; the second row hangs under the first field. After the loop it is the target
    // field, and the length limit and the buttons' position rely on that.
    Widget above = nullptr;
    const std::pair<const char*, const char*> fields[] = {{"groups", msg(216, "Source Group:")},
                                                          {"target_group", msg(217, "Target Group:")}};
    for (const auto& f : fields) {
        XmString c = xms(f.second);
        Widget label = XtVaCreateManagedWidget("label", xmLabelWidgetClass, dialog, XmNlabelString, c,
                                               XmNtopAttachment, above ? XmATTACH_WIDGET : XmATTACH_FORM,
                                               XmNtopWidget, above, XmNtopOffset, 10, XmNleftAttachment,
                                               XmATTACH_FORM, XmNleftOffset, 5, nullptr);
        XmStringFree(c);
        // Attaching to the opposite side of the label lines the field's top up with the label's
        // top. The field then starts at 35 percent of the width, so both fields begin in the same
        // column whatever their labels' lengths.
        above = XtVaCreateManagedWidget(f.first, xmTextFieldWidgetClass, dialog, XmNtopAttachment,
                                        XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, label, XmNleftAttachment,
                                        XmATTACH_POSITION, XmNleftPosition, 35, XmNrightAttachment, XmATTACH_FORM,
                                        XmNrightOffset, 5, nullptr);
    }
    Widget source = XtNameToWidget(dialog, "groups");
    XtVaSetValues(above, XmNmaxLength, 8, nullptr);
    // Only a starting value: the field can be edited, and onCopyConfirmed reads what stands there
    // rather than the selection.
    if (groups.size() == 1) XmTextFieldSetString(source, const_cast<char*>(groups[0].c_str()));
    const std::vector<Widget> buttons = makeButtonRow(dialog, {{"Ok", msg(2, "Ok")}, {"Cancel", msg(3, "Cancel")},
                                                               {"Help", msg(10, "Help")}}, 10);
    for (Widget b : buttons)
        XtVaSetValues(b, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, XmNtopOffset, 20, nullptr);
    XtAddCallback(buttons[0], XmNactivateCallback, onCopyConfirmed, w);
    XtAddCallback(buttons[1], XmNactivateCallback, onDialogShellDone, nullptr);
    XtAddCallback(buttons[2], XmNactivateCallback, help_CB, const_cast<char*>("security/groups/copy"));
    XtVaSetValues(dialog, XmNfractionBase, 100, XmNautoUnmanage, False, nullptr);
    // The OK callback receives the window as its client data, so it finds the dialog through this
    // member.
    w->copyDialog_ = dialog;
    XtManageChild(dialog);
}

// Reads both fields, lets copyGroup do the work and closes the dialog whether or not that
// succeeded. After a failure the user sees the reason in an error box and starts again from the
// Copy button.
void AdminWindow::onCopyConfirmed(Widget, XtPointer self, XtPointer) {
    auto* w = static_cast<AdminWindow*>(self);
    Widget dialog = w->copyDialog_;
    char* source = XmTextFieldGetString(XtNameToWidget(dialog, "groups"));
    char* target = XmTextFieldGetString(XtNameToWidget(dialog, "target_group"));
    const SaveError e = copyGroup(source ? source : "", target ? target : "");
    // The field texts are allocated by the toolkit for the caller, so they are freed here, once
    // copyGroup has returned.
    XtFree(source);
    XtFree(target);
    w->copyDialog_ = nullptr;
    closeDialog(dialog);
    // The lists are rebuilt on failure too, so that they show what the daemon holds now before the
    // error box comes up over them.
    w->refresh();
    if (!e.empty()) {
        Widget box = messageBox(w->main_, "errDialog", XmDIALOG_ERROR, e.title, e.message);
        XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON));
        XtAddCallback(box, XmNokCallback, onDialogDone, nullptr);
        XtManageChild(box);
    }
}

// For buttons placed directly in a form dialog: the callback's widget is the button, and its
// parent is the dialog. onDialogDone is the counterpart for message boxes, where the widget is the
// box itself.
void AdminWindow::onDialogShellDone(Widget w, XtPointer, XtPointer) { closeDialog(XtParent(w)); }

// Each selected group's copy of each selected registration file goes, each
// by its own confirmation, group by group; a copy the group does not hold
// is said so in place of its confirmation. The boxes cascade from the
// middle of the main window, each 25 pixels right of and below the one
// before; each rebuilds the lists as it goes. The groups stay (a group goes
// with its last user).
void AdminWindow::onDeleteGroup(Widget, XtPointer self, XtPointer) {
    auto* w = static_cast<AdminWindow*>(self);
    const std::vector<std::string> groups = w->selectedKeys(w->groups_.list);
    const std::vector<std::string> files = w->selectedKeys(w->registration_.list);
    // The same limits as the Delete button's sensitivity in selectionChanged, tested again before
    // a box is made for each pair of group and file.
    if (groups.empty() || files.empty() || files.size() > kMostFilesDeleted) return;
    int x = 0, y = 0;
    {
        Widget top = XtParent(w->main_);
        Dimension width = 0, height = 0;
        XtVaGetValues(top, XmNwidth, &width, XmNheight, &height, nullptr);
        Window child = 0;
        // Only a realized shell has a window to translate from. The result is the shell's origin
        // on the root window; with the origin at (100, 50) and a size of 600 by 600, the first box
        // is centred at (400, 350) and the second at (425, 375).
        if (XtIsRealized(top))
            XTranslateCoordinates(XtDisplay(top), XtWindow(top), RootWindowOfScreen(XtScreen(top)), 0, 0, &x, &y,
                                  &child);
        x += width / 2;
        y += height / 2;
    }
    // Handed to each confirmation so that the lists are rebuilt when it goes.
    const auto refreshed = [w] { w->refresh(); };
    for (const std::string& g : groups) {
        std::vector<std::string> held;
        (void)zrs_adminListProfiles(ZRS_PROFILE_KIND_DOMAIN, g.c_str(), held);
        for (const std::string& f : files) {
            const std::string path = groupDomainsPath(g) + "/" + f;
            Widget box;
            if (std::find(held.begin(), held.end(), f) != held.end()) {
                // Group and file joined by a slash, the form deleteProfiles takes apart again for
                // this kind. Each box holds its own copy, so the boxes can be answered in any
                // order.
                const std::vector<std::string> pair{g + "/" + f};
                box = (new DeleteDialog(w->main_, {path}, "security/groups/domains/delete",
                                        [w, pair](Widget b) { return w->deleteProfiles(b, ZRS_PROFILE_KIND_DOMAIN, pair); },
                                        refreshed))
                          ->widget();
            } else {
                box = w->missingFileBox(path);
            }
            // The offset isn't reset between groups: two groups with three files give six boxes,
            // the last one 125 pixels right of and below the first.
            showCentredAt(box, x, y);
            x += 25;
            y += 25;
        }
    }
}

// Said of a copy the group does not hold: OK and Help, sized by the main
// window's default size.
Widget AdminWindow::missingFileBox(const std::string& path) {
    char text[1200];
    // A path too long for the buffer is cut off, and the text stays terminated.
    snprintf(text, sizeof text, "The file %s\ndoes not exist.", path.c_str());
    XmString t = xms(msg(90, "Error"));
    // XmStringCreateLtoR turns the newline into a line break in the box.
    XmString m = XmStringCreateLtoR(text, const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
    Arg args[6];
    Cardinal n = 0;
    // The count is raised in a separate expression because XtSetArg is a macro that evaluates its
    // first argument twice; an increment inside it would be carried out twice.
    XtSetArg(args[n], XmNdialogTitle, t), ++n;
    XtSetArg(args[n], XmNmessageString, m), ++n;
    XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL), ++n;
    XtSetArg(args[n], XmNmessageAlignment, XmALIGNMENT_CENTER), ++n;
    // Multiplying before dividing keeps the integer arithmetic exact: 600 * 85 / 100 gives 510
    // and, below, 600 * 25 / 100 gives 150. With the division first both would be 0.
    XtSetArg(args[n], XmNwidth, kMainWidth * 85 / 100), ++n;
    XtSetArg(args[n], XmNheight, kMainHeight * 25 / 100), ++n;
    Widget box = XmCreateWarningDialog(main_, const_cast<char*>("MessageDialog"), args, n);
    XmStringFree(t);
    XmStringFree(m);
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON));
    XtAddCallback(box, XmNhelpCallback, help_CB, const_cast<char*>("security/groups/domains/delete"));
    XtAddCallback(box, XmNokCallback, [](Widget b, XtPointer self, XtPointer) {
        closeDialog(b);
        static_cast<AdminWindow*>(self)->refresh();
    }, this);
    return box;
}

void AdminWindow::onRegistration(Widget, XtPointer self, XtPointer) {
    auto* w = static_cast<AdminWindow*>(self);
    // The current selections are copied into the dialog's arguments as its starting point, and the
    // function lets it have the lists rebuilt after its changes.
    new RegistrationDialog(w->main_, w->selectedKeys(w->groups_.list), w->selectedKeys(w->registration_.list),
                           [w] { w->refresh(); });
}

// Each deletion's failure is shown with the daemon's status text; the
// lists are then built again from what the daemon holds. A deleted user's
// groups each lose a reference in the group table; true when that opened a
// question about a group left without users, whose answer takes the box
// down.
bool AdminWindow::deleteProfiles(Widget box, int kind, const std::vector<std::string>& names) {
    std::string failures;
    // groupEmptied adds to these two lists while Release runs below, so they are cleared at the
    // start of each run; otherwise earlier groups would be reported again.
    groupFailures_.clear();
    groupsDeleted_.clear();
    // Must come before the first Release, because groupEmptied places its questions relative to
    // this box.
    questionsFrom(box);
    bool asked = false;
    for (const std::string& name : names) {
        int status;
        if (kind == ZRS_PROFILE_KIND_DOMAIN) {
            // The name is split at the first slash, so "staff/tape" deletes the copy of tape that
            // the group staff holds.
            const size_t slash = name.find('/');
            status = zrs_adminDeleteProfile(ZRS_PROFILE_KIND_DOMAIN, name.substr(0, slash).c_str(),
                                            name.substr(slash + 1).c_str());
        } else if (kind == ZRS_PROFILE_KIND_USER) {
            // The groups as the profile named them: a group is released
            // only once the daemon has let the user go.
            const std::vector<std::string> groups = groupsOfUsers({name});
            // The groups were read just before this call, since the profile that names them is
            // gone once it succeeds. If the daemon refuses, the user remains a member and no
            // reference is released.
            status = zrs_adminDeleteProfile(ZRS_PROFILE_KIND_USER, name.c_str());
            if (!status)
                for (const std::string& g : groups) {
                    // The first question's answer takes the box down.
                    Widget result = box;
                    // A count of 0 means the group lost its last user, and a result other than the
                    // box means groupEmptied opened a question. Only the first question is told to
                    // cascade. If one deletion empties groups A and B and both still have
                    // profiles, the answer about A takes the box down and the answer about B
                    // closes only its own question.
                    if (_curGroupList.Release(g, box, &result, !asked) == 0 && result != box) asked = true;
                }
        } else {
            status = zrs_adminDeleteProfile(kind, name.c_str());
        }
        if (status) failures += name + ": " + statusText(status) + "\n";
    }
    // Ends the placing that questionsFrom began, so that a question opened later isn't placed by a
    // box that may be gone.
    nextQuestion_.on = false;
    // Failures of the group deletions join those of the profiles themselves, so one error box
    // reports them all, one per line.
    failures += groupFailures_;
    refresh();
    tellGroupsDeleted(groupsDeleted_);
    if (!failures.empty()) showError(failures);
    return asked;
}

void AdminWindow::countGroups() {
    std::vector<std::string> users;
    if (zrs_adminListProfiles(ZRS_PROFILE_KIND_USER, nullptr, users)) return;
    // Users are taken one at a time so that each membership counts. A negative value from AddRef
    // means the table doesn't have the group yet, and Add enters it: for a group with two users,
    // the first causes an Add and the second an AddRef.
    for (const std::string& id : users)
        for (const std::string& g : groupsOfUsers({id}))
            if (_curGroupList.AddRef(g) < 0) _curGroupList.Add(g, groupProfilePath(g));
}

// Called when a user dialog has been saved, with the groups the user joined and left. Returns true
// when a question was opened whose answer will close the dialog, so the dialog must not close
// itself then. The groups left are released first, and a group whose last user goes is deleted
// along the way.
bool AdminWindow::groupsChanged(Widget dialog, const std::vector<std::string>& joined,
                                const std::vector<std::string>& left) {
    groupFailures_.clear();
    groupsDeleted_.clear();
    questionsFrom(dialog);
    bool asked = false;
    for (const std::string& g : left) {
        // The first question's answer closes the dialog.
        Widget result = dialog;
        // The same test as in deleteProfiles: the cascade is asked for until one question has
        // opened, so a group that goes without a question doesn't use it up.
        if (_curGroupList.Release(g, dialog, &result, !asked) == 0 && result != dialog) asked = true;
    }
    nextQuestion_.on = false;
    for (const std::string& g : joined)
        if (_curGroupList.AddRef(g) < 0) _curGroupList.Add(g, groupProfilePath(g));
    // Done after both loops, so the lists are built once and show the new memberships together
    // with the groups that went.
    refresh();
    tellGroupsDeleted(groupsDeleted_);
    if (!groupFailures_.empty()) showError(groupFailures_);
    return asked;
}

// Puts one sentence for each group into the status line, separated by blanks. With no group
// deleted it returns early and leaves the earlier text standing.
void AdminWindow::tellGroupsDeleted(const std::vector<std::string>& groups) {
    if (groups.empty()) return;
    std::string text;
    for (const std::string& g : groups) {
        char line[300];
        // The message text is used as the format, so a translation of it must keep exactly one %s.
        // Longer lines are cut to the buffer.
        snprintf(line, sizeof line, msg(245, "Group %s was deleted."), g.c_str());
        text += (text.empty() ? "" : " ") + std::string(line);
    }
    XmString s = xms(text);
    XtVaSetValues(status_, XmNlabelString, s, nullptr);
    XmStringFree(s);
}

// The group goes with its last user; its domain profiles stay until the
// question about them is answered, or go at once when it has none.
Widget AdminWindow::groupEmptied(const std::string& g, Widget parent, bool cascade) {
    if (const int status = zrs_adminDeleteProfile(ZRS_PROFILE_KIND_GROUP, g.c_str())) {
        groupFailures_ += g + ": " + statusText(status) + "\n";
        return parent;
    }
    groupsDeleted_.push_back(g);
    std::vector<std::string> domains;
    // Both conditions are needed: an empty list proves nothing if the listing failed, and in that
    // case the question is asked as well.
    if (zrs_adminListProfiles(ZRS_PROFILE_KIND_DOMAIN, g.c_str(), domains) == 0 && domains.empty()) {
        (void)deleteGroupDomains(g);
        return parent;
    }
    char question[300];
    snprintf(question, sizeof question, msg(213, "Group %s was deleted. Delete its profiles?"), g.c_str());
    // The users' and copies' delete box, asking about the directory. A
    // profile that cannot be removed stays, as a file the directory listing
    // shows again; the removal says nothing more.
    auto* d = new DeleteDialog(main_, {groupDomainsPath(g)}, "security/groups/delete", [this, g](Widget) {
        (void)deleteGroupDomains(g);
        // The lists are rebuilt after the profiles are gone. The false returned next says that no
        // further question was opened, so the box needn't wait for one.
        refresh();
        return false;
    });
    // Replaces the dialog's usual wording, so it has to be done before the box is shown below.
    d->setMessage(question, msg(214, "Directory:"));
    Widget box = d->widget();
    if (cascade) {
        // Both answers take the parent down, as the parent was left standing only to wait for this
        // one. Without the Cancel callback, declining would leave the parent on the screen.
        XtAddCallback(box, XmNokCallback, Groups::UnmanageParentCbk, parent);
        XtAddCallback(box, XmNcancelCallback, Groups::UnmanageParentCbk, parent);
    }
    // Each later question on top of the ones before, answered top first.
    if (nextQuestion_.on) {
        // The step comes before the placing, so even the first question is moved off the middle of
        // the dialog it came from. With that middle at (400, 350), the questions are centred at
        // (425, 375), (450, 400) and so on.
        nextQuestion_.x += 25;
        nextQuestion_.y += 25;
        showCentredAt(box, nextQuestion_.x, nextQuestion_.y);
    } else {
        XtManageChild(box);
    }
    return box;
}

// Records the middle of the dialog's shell in root window coordinates, from which groupEmptied
// steps its questions. The callers switch it off again after their releases.
void AdminWindow::questionsFrom(Widget dialog) {
    // Where the server has it: the toolkit's own idea of a shell's place
    // under a window manager's frame is the frame's.
    Widget shell = XtParent(dialog);
    Display* dpy = XtDisplay(shell);
    XWindowAttributes a{};
    int x = 0, y = 0;
    Window child = 0;
    if (!XtIsRealized(shell) || !XGetWindowAttributes(dpy, XtWindow(shell), &a) ||
        !XTranslateCoordinates(dpy, XtWindow(shell), a.root, 0, 0, &x, &y, &child)) {
        // Without a window or an answer from the server there is no place to step from;
        // groupEmptied then just manages its boxes and leaves their position to the toolkit.
        nextQuestion_.on = false;
        return;
    }
    nextQuestion_ = {true, x + a.width / 2, y + a.height / 2};
}

// Only shows the box made in buildMenus; the program ends in onQuitConfirmed if the user agrees.
void AdminWindow::onExit(Widget, XtPointer self, XtPointer) { XtManageChild(static_cast<AdminWindow*>(self)->quit_); }

void AdminWindow::onQuitConfirmed(Widget, XtPointer, XtPointer) {
    // The help processes and the security session are dealt with first, because exit doesn't
    // return.
    killHelpProcesses();
    endSecuritySession();
    exit(0);
}

void AdminWindow::onDialogDone(Widget w, XtPointer, XtPointer) { closeDialog(w); }

// Must be called after each change to viewers_. Global settings can be opened only while no viewer
// is, and a viewer's configuration only while it is the sole one: opening a second viewer turns it
// off in both, and closing either turns it on again in the one left.
void AdminWindow::optionsSensitivity() {
    XtSetSensitive(settingsItem_, viewers_.empty() ? True : False);
    for (AuditViewer* v : viewers_) v->setConfigSensitive(viewers_.size() == 1);
}

void AdminWindow::onGlobalSettings(Widget, XtPointer self, XtPointer) {
    auto* w = static_cast<AdminWindow*>(self);
    // At most one settings form exists, and none is opened beside an audit viewer. The pointer is
    // cleared in the closed hook, which is what lets the form be opened again.
    if (w->settings_ || !w->viewers_.empty()) return;
    GlobalSettings::Hooks h;
    h.level = [w] { return w->level_; };
    // The level lives in this window, and the audit viewers read it through their own hook, so a
    // change made in the form reaches them from here.
    h.levelChanged = [w](int level) { w->level_ = level; };
    h.queryOff = [w] {
        XtSetSensitive(w->queryAll_, False);
        XtSetSensitive(w->users_.buttons[4], False);
    };
    h.distribution = [w](bool on) { XtSetSensitive(w->distribItem_, on ? True : False); };
    h.closed = [w] {
        // The form's widgets are being destroyed; the object goes after.
        GlobalSettings* g = w->settings_;
        // Cleared before the deletion is scheduled, so a new form can be opened straight away. The
        // old pointer travels as the timer's argument; the zero timeout runs from the event loop,
        // after the callback now executing in that object has returned.
        w->settings_ = nullptr;
        XtAppAddTimeOut(XtWidgetToApplicationContext(w->main_), 0,
                        [](XtPointer p, XtIntervalId*) { delete static_cast<GlobalSettings*>(p); }, g);
    };
    w->settings_ = new GlobalSettings(w->main_, h);
}

void AdminWindow::onAuditReport(Widget, XtPointer self, XtPointer) {
    auto* w = static_cast<AdminWindow*>(self);
    // Five viewers at most, so the numbers run from 0 to 4. With viewers 0 and 2 open, the next
    // one gets 1.
    if (w->viewers_.size() >= 5) return;
    // The lowest number no open viewer has.
    int number = 0;
    while (std::any_of(w->viewers_.begin(), w->viewers_.end(), [number](AuditViewer* v) { return v->number() == number; }))
        ++number;
    AuditViewer::Hooks h;
    h.level = [w] { return w->level_; };
    h.closed = [w](AuditViewer* v) {
        // The viewer must be in the vector here, as erasing the end iterator is undefined; closed
        // may therefore be called only once for each viewer, and not from its constructor. The
        // viewer is deleted inside its own hook, so it must not use its members after the call
        // returns.
        w->viewers_.erase(std::find(w->viewers_.begin(), w->viewers_.end(), v));
        delete v;
        w->optionsSensitivity();
    };
    w->viewers_.push_back(new AuditViewer(w->main_, number, h));
    // With the new viewer counted, this turns the settings item off and adjusts the configuration
    // in those already open.
    w->optionsSensitivity();
}

void AdminWindow::onDistribution(Widget, XtPointer self, XtPointer) {
    auto* w = static_cast<AdminWindow*>(self);
    // One distribution dialog at a time. Its closing hook clears the pointer and leaves the
    // deletion to a zero timeout, as for the global settings, because the dialog's own code is
    // still running when the hook is called.
    if (w->distrib_) return;
    w->distrib_ = new DistribDialog(w->main_, [w] {
        DistribDialog* d = w->distrib_;
        w->distrib_ = nullptr;
        XtAppAddTimeOut(XtWidgetToApplicationContext(w->main_), 0,
                        [](XtPointer p, XtIntervalId*) { delete static_cast<DistribDialog*>(p); }, d);
    });
}

}  // namespace zrsadmin
