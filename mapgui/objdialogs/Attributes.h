// The object attributes dialog: one field editor per field an application
// enrolled for an object, verification of the edited values by that
// application, and the accepted values handed back to the dialog that opened
// it. It never writes to the object database itself: its owner does.
#pragma once

#include <X11/Intrinsic.h>

#include "dialogs/Dialog.h"

class App;
class EnrolledFieldList;
class Enrollment;
class FieldBindList;
class FieldEditor;
class Map;

// The owner's side. The result callback receives the accepted values, or null
// when the dialog ends otherwise; the values are the dialog's, the owner
// copies them. The verify callback sends values to the application and
// answers 0 or more when the request went out. The withdraw callback tells
// the owner that values it saw verified were cancelled.
typedef void (*AttributesResultProc)(void* owner, FieldBindList* values);
typedef int (*AttributesVerifyProc)(void* owner, App* app, FieldBindList* values);
typedef void (*AttributesWithdrawProc)(void* owner, App* app);

class Attributes : public Dialog {
public:
    // Builds the dialog and either shows it or, with initialVerify on values
    // that need verifying, keeps it hidden until the first verifyResult.
    // applicationName and initialValues (may be null) are copied: the
    // application may be unregistered while the dialog is open.
    Attributes(Widget parent, Map* map, int helpKind, const char* applicationName, Enrollment* enrollment,
               void* owner, AttributesResultProc resultCallback, AttributesVerifyProc verifyCallback,
               AttributesWithdrawProc withdrawCallback, const char* title, const FieldBindList* initialValues,
               bool initialVerify, bool creating, bool noSave, bool readOnly);
    ~Attributes() override;
    void okAction() override;
    // The Verify button.
    void verifyAction() override;
    void cancelAction() override;
    // The enrollment's help.
    void showHelp() override;

    // The application's answer to a verification request (or the dialog's own
    // when no application runs): values it marked modified replace the
    // edited ones.
    void verifyResult(FieldBindList* result, bool ok, const char* message);
    FieldBindList* editValues() const { return editValues_; }
    // Sent the initial values for verification and not shown yet.
    bool initialVerifyPending() const { return initialVerifyPending_; }
    // False without a map.
    bool isReadOnly() const;
    // The named application is registered and has a connected instance.
    bool isApplicationRunning() const;
    // Builds editValues (one binding per enrolled field) and the editors.
    void createFields();
    // Writes every editor's value into its widgets, then clears loading.
    void showValues();

    Map* map = nullptr;
    int fieldCount = 0;
    bool noMap = false;
    bool initialVerifyPending_ = false;
    bool verified = false;
    bool creating = false;   // EDITONCREATION fields are editable
    bool loading = false;    // string commits are ignored while set
    Widget messagesText = nullptr;
    const char* applicationName = nullptr;  // own copy
    bool noSave = false;     // OK cancels; the read-only notice shows
    Enrollment* enrollment = nullptr;
    EnrolledFieldList* enrolledFields = nullptr;
    FieldBindList* editValues_ = nullptr;    // owned
    FieldBindList* initialValues = nullptr;  // owned copy, or null
    FieldEditor* editors = nullptr;          // owned, fieldCount of them
    void* owner = nullptr;
    AttributesResultProc resultCallback = nullptr;
    AttributesVerifyProc verifyCallback = nullptr;
    AttributesWithdrawProc withdrawCallback = nullptr;
    bool readOnly = false;

    // Whether an editor's dialog still exists: a modal box inside an editor's
    // callback runs the event loop, and the dialog may close meanwhile.
    static bool isLive(const FieldEditor* editor);

private:
    void createContents();
    // The application of that name, now (null when it is not registered).
    App* application() const;
    bool isCapabilities() const;
    // The request could not go out: the wait ends as if it had been answered
    // without values, so the user can try again.
    void verifyRefused();

    Widget innerForm_ = nullptr;
    Widget appNameLabel_ = nullptr;
};
