// The group registration dialog: first the groups and the registration
// files, then one row per element and group with the letters granted and
// the Propagate toggle. Its OK writes each group's copy once through the
// daemon; Cancel writes nothing; an error's acknowledgement closes it. done
// runs whenever it closes, so that the opener rebuilds its lists from what
// the daemon holds.
#pragma once

#include <X11/Intrinsic.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RegistrationEdit.h"

#include "UIComponent.h"

namespace zrsadmin {

class SelectField;

class RegistrationDialog : public UIComponent {
public:
    RegistrationDialog(Widget parent, const std::vector<std::string>& groups, const std::vector<std::string>& files,
                       std::function<void()> done);
    ~RegistrationDialog();
    RegistrationDialog(const RegistrationDialog&) = delete;
    RegistrationDialog& operator=(const RegistrationDialog&) = delete;

    Widget widget() const { return dialog_; }

private:
    struct Row {
        Widget form = nullptr, element = nullptr, display = nullptr, propagate = nullptr;
        std::string letters;   // the domain's letters, one toggle each
        Widget lettersDialog = nullptr;
        std::vector<Widget> toggles;
        RegistrationDialog* owner = nullptr;
        size_t index = 0;
    };

    void showElements();
    void addRow(size_t index, int top);
    void fixDisplayWidths();
    void save();
    void close();
    void fail(const SaveError& e);
    void setBusy(bool on);

    static void onOk(Widget, XtPointer self, XtPointer);
    static void onCancel(Widget, XtPointer self, XtPointer);
    static void onDisplay(Widget, XtPointer row, XtPointer);
    static void onLettersOk(Widget, XtPointer row, XtPointer);
    static void onLettersCancel(Widget, XtPointer row, XtPointer);
    static void showGranted(Row& row);
    static void onDestroyed(Widget, XtPointer self, XtPointer);

    Widget dialog_, separator_, ok_, help_;
    std::unique_ptr<SelectField> groups_, files_;
    Widget elements_ = nullptr;
    Registration reg_;
    std::vector<std::unique_ptr<Row>> rows_;
    bool stageTwo_ = false;
    bool closing_ = false;
    std::function<void()> done_;
};

}  // namespace zrsadmin
