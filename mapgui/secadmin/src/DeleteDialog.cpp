#include "DeleteDialog.h"

#include <Xm/MessageB.h>
#include <Xm/Xm.h>

#include "LabeledField.h"
#include "MessageBoxes.h"
#include "ProfileLines.h"
#include "widgets/Help.h"

namespace zrsadmin {

namespace {

XmString xms(const std::string& s) { return XmStringCreateLocalized(const_cast<char*>(s.c_str())); }

// Its size, and the least the window manager lets it be made.
constexpr Dimension kLeastWidth = 500, kLeastHeight = 160;

}  // namespace

DeleteDialog::DeleteDialog(Widget parent, const std::vector<std::string>& paths, const char* helpTopic,
                           Confirmed confirmed, std::function<void()> cancelled)
    : UIComponent("DeleteDialogEUI"), confirmed_(std::move(confirmed)), cancelled_(std::move(cancelled)) {
    std::string list;
    for (const std::string& p : paths) list += (list.empty() ? "" : " ") + p;
    XmString t = xms(adminText(179, "Delete Confirmation")), m = xms(adminText(182, "Do you really want to delete this file?"));
    XmString ok = xms(paths.size() > 1 ? adminText(181, "Delete All") : adminText(64, "Delete"));
    XmString cancel = xms(adminText(3, "Cancel")), help = xms(adminText(10, "Help"));
    Arg args[8];
    Cardinal n = 0;
    XtSetArg(args[n], XmNdialogTitle, t), ++n;
    XtSetArg(args[n], XmNmessageString, m), ++n;
    XtSetArg(args[n], XmNokLabelString, ok), ++n;
    XtSetArg(args[n], XmNcancelLabelString, cancel), ++n;
    XtSetArg(args[n], XmNhelpLabelString, help), ++n;
    XtSetArg(args[n], XmNdialogStyle, XmDIALOG_PRIMARY_APPLICATION_MODAL), ++n;
    // Delete leaves it up: the deletion decides when it goes.
    XtSetArg(args[n], XmNautoUnmanage, False), ++n;
    XtSetArg(args[n], XmNminimizeButtons, False), ++n;
    _w = XmCreateQuestionDialog(parent, const_cast<char*>("deleteFormDialog"), args, n);
    XmStringFree(t);
    XmStringFree(m);
    XmStringFree(ok);
    XmStringFree(cancel);
    XmStringFree(help);
    InstallDestroyHandler();
    XtVaSetValues(XtParent(_w), XmNminWidth, kLeastWidth, XmNminHeight, kLeastHeight, nullptr);
    XtVaSetValues(_w, XmNwidth, kLeastWidth, XmNheight, kLeastHeight, nullptr);
    files_.reset(new LabeledField(_w, "ddLabelText", adminText(180, "Files:"), 15, 0, true));
    files_->setValue(list);
    files_->Manage();
    XtAddCallback(_w, XmNokCallback, onOk, this);
    XtAddCallback(_w, XmNcancelCallback, onCancel, this);
    XtAddCallback(_w, XmNhelpCallback, help_CB, const_cast<char*>(helpTopic));
    XtAddCallback(_w, XmNdestroyCallback, onDestroyed, this);
}

DeleteDialog::~DeleteDialog() = default;

std::string DeleteDialog::files() const { return files_ ? files_->value() : std::string(); }

void DeleteDialog::setMessage(const std::string& question, const std::string& caption) {
    XmString m = xms(question);
    XtVaSetValues(_w, XmNmessageString, m, nullptr);
    XmStringFree(m);
    files_->setCaption(caption);
}

void DeleteDialog::onOk(Widget, XtPointer self, XtPointer) {
    auto* d = static_cast<DeleteDialog*>(self);
    Widget box = d->_w;
    // Once: a second press while the deletion runs finds nothing to do.
    Confirmed confirmed = std::move(d->confirmed_);
    d->confirmed_ = nullptr;
    if (!confirmed) return;
    if (confirmed(box))
        // The questions its deletion opened are the ones to answer now: it
        // stays on the screen under them, its buttons done with, until the
        // first one's answer takes it down.
        XtSetSensitive(box, False);
    else
        closeDialog(box);
}

void DeleteDialog::onCancel(Widget, XtPointer self, XtPointer) {
    auto* d = static_cast<DeleteDialog*>(self);
    std::function<void()> cancelled = std::move(d->cancelled_);
    closeDialog(d->_w);
    if (cancelled) cancelled();
}

void DeleteDialog::onDestroyed(Widget, XtPointer self, XtPointer) {
    auto* d = static_cast<DeleteDialog*>(self);
    // The field's widgets go with the box's.
    delete d;
}

}  // namespace zrsadmin
