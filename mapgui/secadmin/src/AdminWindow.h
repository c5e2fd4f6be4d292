// The main window of zrsec_admin: the menu bar, the user list with its
// buttons, the groups and registration-file lists with theirs, and the
// viewer, delete confirmation, error and quit dialogs they open. Every list
// is built from what the security daemon holds and built again after each
// change, so that a failed change never shows as done.
#pragma once

#include <X11/Intrinsic.h>

#include <string>
#include <vector>

#include "UIComponent.h"

namespace zrsadmin {

class QueryWindow;
class AuditViewer;
class GlobalSettings;
class DistribDialog;

class AdminWindow : public UIComponent {
public:
    // Builds the window as the shell's child; level is the security level
    // read at start-up.
    AdminWindow(Widget shell, int level);
    AdminWindow(const AdminWindow&) = delete;
    AdminWindow& operator=(const AdminWindow&) = delete;

    Widget mainWindow() const { return main_; }
    // Rebuilds the three lists from the daemon.
    void refresh();

private:
    struct Row {
        Widget list = nullptr;
        std::vector<Widget> buttons;
    };

    void buildMenus();
    Widget buildList(Widget parent, const char* frameName, const char* listName, const char* title, Row& row,
                     const std::vector<std::pair<const char*, const char*>>& buttons);
    void fill(Widget list, const std::vector<std::string>& lines);
    std::vector<std::string> selectedKeys(Widget list) const;
    void selectionChanged();
    void showError(const std::string& text);
    // The profile in a viewer; a domain is named by its group and domain.
    void view(int kind, const std::string& name, const std::string& domain = "");
    void confirmDelete(int kind, const std::vector<std::string>& names);

    static void onUserSelected(Widget, XtPointer self, XtPointer);
    static void onGroupSelected(Widget, XtPointer self, XtPointer);
    static void onAddUser(Widget, XtPointer self, XtPointer);
    static void onChangeUser(Widget, XtPointer self, XtPointer);
    static void onQueryUsers(Widget, XtPointer self, XtPointer);
    static void onQueryAll(Widget, XtPointer self, XtPointer);
    static void onViewUser(Widget, XtPointer self, XtPointer);
    static void onDeleteUser(Widget, XtPointer self, XtPointer);
    static void onViewGroup(Widget, XtPointer self, XtPointer);
    static void onCopyGroup(Widget, XtPointer self, XtPointer);
    static void onCopyConfirmed(Widget, XtPointer self, XtPointer);
    static void onDialogShellDone(Widget, XtPointer, XtPointer);
    static void onDeleteGroup(Widget, XtPointer self, XtPointer);
    // Deletes the profiles a confirmation names (users, or group/file
    // pairs); true when a question it opened is to close the box.
    bool deleteProfiles(Widget box, int kind, const std::vector<std::string>& names);
    Widget missingFileBox(const std::string& path);
    static void onRegistration(Widget, XtPointer self, XtPointer);
    // The groups of the users' profiles counted in the group table, once,
    // at the first build of the user list.
    void countGroups();
    // The user dialog's save, told to the group table: a group joined gains a
    // reference (a group the table has not met is entered), a group left
    // loses one. True when a question about a group left without users was
    // opened: its answer closes the dialog.
    bool groupsChanged(Widget dialog, const std::vector<std::string>& joined, const std::vector<std::string>& left);
    // What the group table does with a group whose last user went: without
    // domain profiles it is deleted at once (refusals go to groupFailures_,
    // the group to groupsDeleted_); with some, the administrator is asked
    // first, and the group stays until the answer is yes (Cancel keeps it,
    // with its permissions, for users to come). The question's answer closes
    // parent too when cascade is set. The answer is the question, or parent.
    Widget groupEmptied(const std::string& group, Widget parent, bool cascade);
    // The questions of one deletion or save stand in a cascade: each with
    // its centre 25 pixels right of and below the one before, the first's
    // from the centre of the dialog the groups were released from.
    void questionsFrom(Widget dialog);
    // The message line tells which groups went, once they have.
    void tellGroupsDeleted(const std::vector<std::string>& groups);
    static void onGlobalSettings(Widget, XtPointer self, XtPointer);
    static void onAuditReport(Widget, XtPointer self, XtPointer);
    static void onDistribution(Widget, XtPointer self, XtPointer);
    // The Options entries as the open forms allow: Global Settings while no
    // viewer is open, a viewer's own audit configuration while it is alone.
    void optionsSensitivity();
    static void onExit(Widget, XtPointer self, XtPointer);
    static void onQuitConfirmed(Widget, XtPointer, XtPointer);
    static void onDialogDone(Widget, XtPointer, XtPointer);

    Widget shell_;
    Widget main_ = nullptr;
    Widget quit_ = nullptr;
    Widget status_ = nullptr;   // the message line under the menu bar
    Widget copyDialog_ = nullptr;
    QueryWindow* query_ = nullptr;  // made once, for the program's life
    Widget queryAll_ = nullptr, settingsItem_ = nullptr, auditItem_ = nullptr, distribItem_ = nullptr;
    GlobalSettings* settings_ = nullptr;
    DistribDialog* distrib_ = nullptr;
    std::vector<AuditViewer*> viewers_;   // five at most
    Row users_;
    Row groups_;
    Row registration_;
    int level_;
    bool firstRefresh_ = true;
    std::string groupFailures_;
    struct {
        bool on = false;
        int x = 0, y = 0;
    } nextQuestion_;
    std::vector<std::string> groupsDeleted_;
};

}  // namespace zrsadmin
