// The user add/change dialog and its password dialog. The dialog keeps the
// id and groups it opened with; the typed password lives only in the
// password dialog's own buffers, shown as '*', and is wiped after use and
// when the dialog goes.
#pragma once

#include <X11/Intrinsic.h>

#include <functional>
#include <string>
#include <vector>

#include "UIComponent.h"

namespace zrsadmin {

// Two hidden fields: the typed texts are kept here, the fields show '*'.
class PasswordDialog : public UIComponent {
public:
    explicit PasswordDialog(Widget parent);
    ~PasswordDialog();
    PasswordDialog(const PasswordDialog&) = delete;
    PasswordDialog& operator=(const PasswordDialog&) = delete;

    void show();
    // The confirmed password, or "" when none was confirmed.
    const std::string& password() const { return confirmed_; }
    void clear();
    // Called after a password was confirmed.
    std::function<void()> confirmed;

private:
    void retype();
    static void onModify(Widget, XtPointer self, XtPointer call);
    static void onOk(Widget, XtPointer self, XtPointer);
    void message(const char* title, const std::string& text);

    Widget dialog_;
    Widget first_, second_;
    std::string typed_[2];
    std::string confirmed_;
    bool clearing_ = false;   // the fields are emptied: nothing is typed
};

class PagerDialog;
class TimeField;

class UserDialog : public UIComponent {
public:
    // An add dialog when id is empty, else the change dialog of that user;
    // done runs after a save, before the dialog goes, with the dialog and
    // the groups the save gave the user and those it dropped; true when it
    // opened a question whose answer closes the dialog, which stays up
    // until then.
    using Done = std::function<bool(Widget dialog, const std::vector<std::string>& joined,
                                    const std::vector<std::string>& left)>;
    UserDialog(Widget parent, const std::string& id, Done done);
    ~UserDialog();
    UserDialog(const UserDialog&) = delete;
    UserDialog& operator=(const UserDialog&) = delete;

    Widget widget() const { return dialog_; }

private:
    static void onOk(Widget, XtPointer self, XtPointer);
    static void onCancel(Widget, XtPointer self, XtPointer);
    static void onPassword(Widget, XtPointer self, XtPointer);
    static void onDestroyed(Widget, XtPointer self, XtPointer);
    Widget field(Widget form, const char* name, const char* caption, int top, const std::string& value,
                 bool editable = true);
    std::string text(Widget w) const;
    void showError(const std::string& title, const std::string& text);

    Widget dialog_;
    Widget user_, group_, client_, manager_, notes_;
    TimeField* start_ = nullptr;
    TimeField* end_ = nullptr;
    Widget days_[7];
    PasswordDialog* password_ = nullptr;
    PagerDialog* pager_ = nullptr;
    bool isAdd_;
    // What this dialog opened with; never another dialog's.
    std::string openedId_, openedGroups_;
    Done done_;
};

}  // namespace zrsadmin
