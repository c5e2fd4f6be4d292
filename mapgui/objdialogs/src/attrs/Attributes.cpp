// The attributes dialog: its contents, the start in one of its three states
// (verified, waiting for the initial verification, not verified), and the
// exchange with the owner and the application through Verify, OK and Cancel.
#include "objdialogs/Attributes.h"

#include <Xm/Form.h>
#include <Xm/PanedW.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>
#include <string.h>

#include <unordered_set>

#include "../common/DialogWidgets.h"
#include "appmgr/AppManager.h"
#include "appmgr/CmdInstance.h"
#include "appmgr/Command.h"
#include "model/Atlas.h"
#include "model/Field.h"
#include "model/Globals.h"
#include "model/Helpers.h"
#include "model/Map.h"
#include "model/Xbase.h"
#include "objdialogs/FieldBinding.h"
#include "objdialogs/FieldEditor.h"
#include "qzcat.h"
#include "registration/App.h"
#include "registration/Enrollment.h"
#include "widgets/Create.h"

namespace {

// The dialogs that exist and their editors: callbacks look here first,
// since a nested box loop or an owner's answer may have closed the dialog.
std::unordered_set<const void*>& liveEditors() {
    // Holds addresses of two kinds, dialogs and the single elements of their editor arrays. A
    // lookup compares addresses and never follows them, so it may be made with a pointer to an
    // object that is already gone.
    static std::unordered_set<const void*> live;
    return live;
}

const char* readOnlyNotice() {
    return _qzwMsg(5, 254, "The fields in this box are read-only. Press OK or Cancel to continue.");
}

const char* notVerifiedNotice() {
    return _qzwMsg(5, 255,
                   "Values for these attributes are not verified.  If you want to save a modified value, press OK; "
                   "otherwise press Cancel.  Changes take effect when you OK the Object Description.");
}

void setWidgetSensitive(Widget w, bool on) {
    if (w != nullptr) XtSetSensitive(w, on ? True : False);
}

// True as soon as one value carries the modified mark; bindings without a value are passed over.
bool anyModified(FieldBindList* values) {
    if (values == nullptr) return false;
    FieldBindListIter it(values);
    for (FieldBinding* b; (b = it++) != nullptr;)
        if (b->value() != nullptr && b->value()->modified()) return true;
    return false;
}

}  // namespace

bool Attributes::isLive(const FieldEditor* editor) { return editor != nullptr && liveEditors().count(editor) != 0; }

// Builds widgets and editors, then picks the starting state. With the application running, an
// editable dialog starts with OK off and waits for Verify. If an initial verification is wanted
// and still needed, the constructor returns without showing the dialog, and verifyResult or
// verifyRefused shows it later.
Attributes::Attributes(Widget parent, Map* map, int helpKind, const char* applicationName, Enrollment* enrollment,
                       void* owner, AttributesResultProc resultCallback, AttributesVerifyProc verifyCallback,
                       AttributesWithdrawProc withdrawCallback, const char* title, const FieldBindList* initialValues,
                       bool initialVerify, bool creating, bool noSave, bool readOnly)
    : Dialog(parent, helpKind, title, "attributes", false) {
    // Must happen before the constructor calls verifyAction, which looks the dialog up here after
    // the owner's callback and would otherwise take it for closed.
    liveEditors().insert(this);
    this->map = map;
    noMap = map == nullptr;
    this->readOnly = readOnly;
    this->creating = creating;
    this->enrollment = enrollment;
    this->noSave = noSave;
    this->resultCallback = resultCallback;
    this->verifyCallback = verifyCallback;
    this->withdrawCallback = withdrawCallback;
    this->owner = owner;
    this->applicationName = copyString(applicationName);
    loading = false;
    // The dialog keeps its own list, which the destructor deletes; the caller's list stays the
    // caller's.
    if (initialValues != nullptr) this->initialValues = new FieldBindList(initialValues);
    enrolledFields = enrollment != nullptr ? enrollment->enrolledFields() : nullptr;

    createContents();
    createFields();

    setWidgetSensitive(okButton(), false);
    verified = false;
    bool running = isApplicationRunning();
    // In these cases there is nothing to verify or nobody to do it, so OK is on and Verify is off.
    // Example: the application runs and noSave is set. The read-only notice appears, verified
    // stays false, and okAction goes on to cancelAction, which then withdraws nothing.
    if (!running || isReadOnly() || readOnly || noSave) {
        const char* notice = notVerifiedNotice();
        if (noSave || isCapabilities() || isReadOnly() || readOnly) notice = readOnlyNotice();
        objwidgets::setText(messagesText, notice);
        setWidgetSensitive(okButton(), true);
        setWidgetSensitive(secondButton(), false);
        // Without a running application the values count as verified, so OK hands them over
        // directly and the initial verification below is skipped.
        if (!running || (map != nullptr && map->isSnapshot())) verified = true;
    }
    if (initialVerify && !verified) {
        // Lets verifyAction go ahead although no value has been modified yet, and tells the two
        // result methods that the dialog still has to be shown.
        initialVerifyPending_ = true;
        verifyAction();
        return;
    }
    // loading is raised around each filling of the editors; showValues lowers it when the last one
    // is written.
    loading = true;
    showValues();
    if (formDialog != nullptr) show();
}

// The dialog and every editor leave the live set before their memory goes, so a callback arriving
// later is turned away by isLive. The button arrays came from the option menu's creation and are
// released with XtFree, not delete.
Attributes::~Attributes() {
    liveEditors().erase(this);
    for (int i = 0; i < fieldCount && editors != nullptr; ++i) {
        liveEditors().erase(&editors[i]);
        XtFree(reinterpret_cast<char*>(editors[i].optionButtons));
        editors[i].optionButtons = nullptr;
    }
    delete editValues_;
    delete initialValues;
    delete[] editors;
    deleteString(const_cast<char*>(applicationName));
}

void Attributes::createContents() {
    Widget p = pane();
    if (p == nullptr) return;
    workForms[0] = createWorkForm("outerForm");
    workForms[1] = createWorkForm("comments");

    // These sizes apply only without resources. A resource of zero or less is not pushed at all,
    // which leaves that dimension to the widgets.
    int width = 680, height = 310;
    if (xbase != nullptr && xbase->resources() != nullptr) {
        width = xbase->resources()->attributesWidth;
        height = xbase->resources()->attributesHeight;
    }
    // Pushed arguments gather in a pending list for the creation call that follows, so each group
    // of pushes has to stay directly in front of its widget.
    objwidgets::push(XmNscrollingPolicy, XmAUTOMATIC);
    objwidgets::push(XmNscrollBarDisplayPolicy, XmAS_NEEDED);
    objwidgets::push(XmNtopAttachment, XmATTACH_FORM);
    objwidgets::push(XmNbottomAttachment, XmATTACH_FORM);
    objwidgets::push(XmNleftAttachment, XmATTACH_FORM);
    objwidgets::push(XmNrightAttachment, XmATTACH_FORM);
    if (width > 0) objwidgets::push(XmNwidth, width);
    if (height > 0) objwidgets::push(XmNheight, height);
    Widget scrolled = CreateScrolledWindow(workForms[0], "attributesDialog");
    objwidgets::push(XmNmarginWidth, 5);
    objwidgets::push(XmNmarginHeight, 5);
    innerForm_ = CreateForm(scrolled, "innerForm");
    objwidgets::below(nullptr);
    objwidgets::push(XmNalignment, XmALIGNMENT_BEGINNING);
    // The application's name is the top widget of the inner form; createFields hangs the first
    // field below it.
    appNameLabel_ = CreateLabel(innerForm_, "appName", applicationName != nullptr ? applicationName : "", 0);
    XtManageChild(appNameLabel_);
    XtManageChild(innerForm_);
    XtManageChild(scrolled);

    objwidgets::below(nullptr);
    objwidgets::push(XmNalignment, XmALIGNMENT_BEGINNING);
    Widget label = CreateLabel(workForms[1], "label", _qzwMsg(5, 258, "Messages:"), 0);
    XtManageChild(label);
    objwidgets::below(label);
    objwidgets::push(XmNrightAttachment, XmATTACH_FORM);
    objwidgets::push(XmNbottomAttachment, XmATTACH_FORM);
    objwidgets::push(XmNrows, 3);
    objwidgets::push(XmNcolumns, 30);
    objwidgets::push(XmNwordWrap, True);
    objwidgets::push(XmNscrollHorizontal, False);
    messagesText = CreateScrolledText(workForms[1], "messages");
    SetTextReadOnly(messagesText);
    XtManageChild(messagesText);

    createOkVerifyCancelHelpButtons(nullptr, nullptr, nullptr);
    XtManageChildren(workForms, 2);
}

// Pairs the i-th enrolled field with the i-th editor. Each editor's value points into editValues_,
// the list that is sent for verification and handed over at OK, so that list must outlive the
// editors' use of it. An editor left without a value or field stays in the array, and its show
// does nothing.
void Attributes::createFields() {
    delete editValues_;
    editValues_ = new FieldBindList;
    fieldCount = enrolledFields != nullptr ? enrolledFields->size() : 0;
    editors = fieldCount > 0 ? new FieldEditor[fieldCount] : nullptr;
    Widget above = appNameLabel_;
    EnrolledFieldListIter it(enrolledFields);
    for (int i = 0; i < fieldCount; ++i) {
        EnrolledField* enrolled = it++;
        FieldEditor& editor = editors[i];
        liveEditors().insert(&editor);
        editor.enrolledField = enrolled;
        editor.dialog = this;
        if (enrolled == nullptr) continue;
        Field* field = atlas != nullptr ? atlas->getField(enrolled->fieldId()) : nullptr;
        FieldBinding* initial = initialValues != nullptr ? initialValues->findBinding(enrolled->fieldId()) : nullptr;
        FieldBinding* binding = nullptr;
        // A value of another kind than the field's would be read as the
        // wrong member of its union: the field starts empty instead.
        if (initial != nullptr && field != nullptr && initial->value() != nullptr &&
            (initial->value()->type() != field->type() || initial->value()->isList() != field->isList()))
            initial = nullptr;
        if (initial != nullptr && initial->value() != nullptr) {
            // A separate binding is made because editValues_ and initialValues are deleted
            // independently.
            binding = new FieldBinding(*initial);
        } else if (field != nullptr) {
            // An empty value of the field's kind, not marked modified.
            FieldValue empty(field->type(), FieldDataValue(0), field->isList(), false);
            binding = new FieldBinding(enrolled->fieldId(), &empty);
        }
        if (binding == nullptr) continue;  // a field the database does not know, and no value for it
        // The binding that add returns is the one the editor must point at, not the one passed in.
        binding = editValues_->add(binding);
        editor.value = binding != nullptr ? binding->value() : nullptr;
        // build returns the lowest widget of the field, under which the next one is attached. A
        // field that is not displayed returns above unchanged, so it leaves no gap.
        if (innerForm_ != nullptr && field != nullptr) above = editor.build(innerForm_, above, field);
    }
}

// Callers raise loading first; it is lowered only after all editors have been written.
void Attributes::showValues() {
    for (int i = 0; i < fieldCount; ++i) editors[i].show();
    loading = false;
}

bool Attributes::isReadOnly() const { return map != nullptr && map->isReadOnly(); }

App* Attributes::application() const {
    return AppManager::appmgr != nullptr && applicationName != nullptr ? AppManager::appmgr->findApp(applicationName)
                                                                         : nullptr;
}

// An application counts as running when at least one instance of one of its commands has an
// appInfo. Being known to the manager, or having commands without such an instance, is not enough.
bool Attributes::isApplicationRunning() const {
    App* app = application();
    CommandList* commands = app != nullptr ? app->commandTable() : nullptr;
    if (commands == nullptr) return false;
    _HashIter it(commands);
    for (_HashItem* e = it(); e != nullptr; e = ++it) {
        auto* command = static_cast<Command*>(e->data());
        if (command == nullptr || command->instances == nullptr) continue;
        _HashIter inst(command->instances);
        for (_HashItem* i = inst(); i != nullptr; i = ++inst) {
            auto* instance = static_cast<CmdInstance*>(i->data());
            if (instance != nullptr && instance->appInfo != nullptr) return true;
        }
    }
    return false;
}

bool Attributes::isCapabilities() const {
    // The name is compared with the catalogue's text, so the caller must have passed the same text
    // in the same language.
    return applicationName != nullptr && strcmp(applicationName, _qzwMsg(5, 253, "Capabilities")) == 0;
}

// Asks the owner to have the current values checked. The answer comes back through verifyResult,
// either inside the callback or later; until then the dialog stays busy with Verify off. A
// negative return means that no answer will come, and verifyRefused undoes the waiting state.
void Attributes::verifyAction() {
    if (verified) {
        setWidgetSensitive(okButton(), true);
        return;
    }
    // With no modified value there is nothing to ask, except for the initial verification.
    if (!initialVerifyPending_ && !anyModified(editValues_)) return;
    setWidgetSensitive(secondButton(), false);
    if (!isApplicationRunning()) {
        // The application has stopped since the dialog was set up: the dialog's own values are
        // taken as an accepted answer.
        verifyResult(editValues_, true, nullptr);
        return;
    }
    // Set before the callback, since verifyResult may run inside it and end the busy state; set
    // afterwards, it would stay on.
    setBusy(true);
    // Without a callback the request counts as refused.
    int sent = verifyCallback != nullptr ? verifyCallback(owner, application(), editValues_) : -1;
    // The owner may have answered, or closed this dialog, inside the call.
    if (liveEditors().count(this) == 0) return;
    if (sent < 0) verifyRefused();
}

// Brings back the Verify button so that the user can try again. OK and verified keep their state.
// If this was the initial verification, the dialog has not been seen yet and is shown now with its
// unverified values.
void Attributes::verifyRefused() {
    setBusy(false);
    setWidgetSensitive(secondButton(), true);
    if (initialVerifyPending_) {
        initialVerifyPending_ = false;
        loading = true;
        showValues();
        if (formDialog != nullptr) show();
    }
}

void Attributes::verifyResult(FieldBindList* result, bool ok, const char* message) {
    // The answer goes into editValues_ before showValues runs, because the editors read their
    // values from there.
    if (editValues_ != nullptr) editValues_->merge(result, true, false);
    // After a negative answer the modified marks are dropped, so a further Verify does nothing
    // until some value is marked again.
    if (!ok && editValues_ != nullptr) {
        FieldBindListIter it(editValues_);
        for (FieldBinding* b; (b = it++) != nullptr;)
            if (b->value() != nullptr) b->value()->setModified(false);
    }
    objwidgets::setText(messagesText, message);
    loading = true;
    showValues();
    // Only a positive answer turns OK on; a negative one leaves OK and verified as they were.
    if (ok) {
        setWidgetSensitive(okButton(), true);
        verified = true;
    }
    if (initialVerifyPending_) {
        initialVerifyPending_ = false;
        if (formDialog != nullptr) show();
    }
    // In a read-only dialog Verify stays off whatever the answer was.
    if (!isReadOnly() && !readOnly) setWidgetSensitive(secondButton(), true);
    setBusy(false);
}

// For an editable dialog OK closes only when the values are verified. Otherwise the dialog stays
// open, OK goes off and Verify comes on, which sends the user through a verification first.
void Attributes::okAction() {
    if (!isReadOnly() && !readOnly && !noSave && !isCapabilities()) {
        if (verified) {
            // The owner gets the dialog's own list, which the destructor deletes, so it must not
            // hold on to the pointer after the dialog is gone.
            if (resultCallback != nullptr) resultCallback(owner, editValues_);
            closeWindow();
        } else {
            setWidgetSensitive(okButton(), false);
            setWidgetSensitive(secondButton(), true);
        }
        return;
    }
    // Nothing can be saved in these dialogs, so OK gives the owner the same null result as Cancel.
    cancelAction();
}

// A null result tells the owner that nothing was changed. The withdrawal comes first, and only for
// verified values. verified is also set when no application was running, so the withdraw callback
// can be called with a null application.
void Attributes::cancelAction() {
    if (verified && withdrawCallback != nullptr) withdrawCallback(owner, application());
    if (resultCallback != nullptr) resultCallback(owner, nullptr);
    closeWindow();
}

void Attributes::showHelp() { showHelpFor(helpKind, enrollment); }
