// The add and describe dialog: the semantic description of an object (its
// selection name, label and label display, the symbol's behaviour, the
// attributes the enrolled applications define, and comments), opened by the
// add-object palette and the add-connection dialog for a new object, and by
// the describe context for an existing one. On OK it checks the selection
// name and hands everything to its owner; it relays the owner's verification
// of entered values between the attribute dialog and the chosen application.
#pragma once

#include <X11/Intrinsic.h>

#include "dialogs/Dialog.h"
#include "qzwrecords.h"
#include "qzwtypes.h"

class Action;
class AddConn;
class AddIcon;
class App;
class Attributes;
class Describe;
class Enrollment;
class FieldBindList;
class Main_win;
class Map;
class SelectionName;
class SimpleAppList;
class Submap;
class SymbolType;
class TargetObjects;

// The dialog's mode: the kind of owner that opened it, and so what OK does.
enum { ownerKindAddIcon = 0, ownerKindAddConn = 1, ownerKindDescribe = 2 };

// The target objects of an execute behaviour.
enum TargetChoice { targetChoiceUnset = 0, targetChoiceNone = 1, targetChoiceSelf = 2, targetChoiceList = 3 };

// One line of an application-action list.
struct AppActionPair {
    App* app = nullptr;
    Action* action = nullptr;
};

class AddDescribe : public Dialog {
public:
    // Add modes: values start from the type's default capabilities; the end
    // objects' values (connection mode, the second null for the backbone) are
    // what the enrolments are matched against. owner is an AddIcon (mode 0)
    // or an AddConn (mode 1).
    AddDescribe(Widget parent, SymbolType* symbolType, int helpKind, void* owner, Submap* submap, int mode,
                QZwFieldBindList* endValues1, QZwFieldBindList* endValues2);
    // Describe mode: the object's values, selection name and comments.
    AddDescribe(Widget parent, QZwFieldBindList* values, const char* selectionName, const char* comments,
                int helpKind, Describe* owner, int mode);
    // The attributes-only form: no widgets of its own; opens the attribute
    // dialog of the application "RE Rar" at once, or asks the owner to close.
    AddDescribe(QZwFieldBindList* values, const char* selectionName, const char* comments, int helpKind,
                Describe* owner, int mode);
    ~AddDescribe() override;
    void okAction() override;
    void cancelAction() override;
    // Cancels.
    void snapshotClosing() override;
    // The scrolled pane of the fields asks for their whole size.
    void fitContents(int* width, int* height) override;

    bool isAttributesOnly() const { return attributesOnly; }
    // The describe-mode title for the owner's map, a new text.
    static char* describeTitle(Describe* owner);
    void buildForm();
    void fill(const char* selectionName, const char* comments);
    // The owner's window: the palette's add window, the add-connection
    // window or the describe window.
    Main_win* ownerWindow() const;
    void toggleBehavior();
    void fillAppActionList();
    void setTargetChoice(int choice);
    void openSelectionName();

    // Applications and their verification.
    void fillAppList();
    void appSelected(int position);
    void setAttributes();
    void attributesDone(FieldBindList* values);
    // 0 when the owner sent the query, negative when it refused.
    int verify(App* app, FieldBindList* entered);
    // The owner's one answer per query: the application's, or the time-out
    // with no values and valid 0.
    void verifyReply(App* app, FieldBindList* values, const char* message, int valid, int addSymbolApp);
    void removeSymbolApp(App* app);
    void FillInAttr(const char* selectionName, const char* comments);
    void SetAttributesIPMap();
    void showAttributes();

    // Widget callbacks; client data the dialog.
    static void SetAttrCB(Widget w, XtPointer dialog, XtPointer call);
    static void appSelectCB(Widget w, XtPointer dialog, XtPointer call);
    static void behaviorCB(Widget w, XtPointer dialog, XtPointer call);
    static void appActionSelectCB(Widget w, XtPointer dialog, XtPointer call);
    static void targetSelfCB(Widget w, XtPointer dialog, XtPointer call);
    static void targetNoneCB(Widget w, XtPointer dialog, XtPointer call);
    static void targetListCB(Widget w, XtPointer dialog, XtPointer call);
    static void selectionNameCB(Widget w, XtPointer dialog, XtPointer call);
    static void copyIfEmptyCB(Widget w, XtPointer dialog, XtPointer call);
    // Child dialogs' completion; first argument the dialog.
    static void targetObjectsDoneCB(void* dialog, bool ok);
    static void selectionNameDoneCB(void* dialog, const char* name);
    static void attributesDoneCB(void* dialog, FieldBindList* values);
    static int attributesVerifyCB(void* dialog, App* app, FieldBindList* entered);
    static void attributesCancelCB(void* dialog, App* app);
    static void ipMapAttributesDoneCB(void* dialog, FieldBindList* values);

    bool readOnly = false;        // describe mode: the map or the window's submap is read-only
    bool attributesOpen = false;  // an attribute dialog opened here has not ended
    bool explode = false;
    bool attributesOnly = false;
    Widget labelText = nullptr;
    Widget typeText = nullptr;
    Widget showLabelYes = nullptr;
    Widget showLabelNo = nullptr;
    Widget appActionLabel = nullptr;
    Widget appActionList = nullptr;
    Widget actionText = nullptr;
    Widget setAttributesButton = nullptr;
    Widget appList = nullptr;
    Widget selectionNameText = nullptr;
    Widget commentsText = nullptr;
    Widget selectionNameButton = nullptr;
    Widget executeToggle = nullptr;
    Widget explodeToggle = nullptr;
    Widget executeForm = nullptr;
    Widget explodeForm = nullptr;
    Widget targetSelf = nullptr;
    Widget targetNone = nullptr;
    Widget targetCreateList = nullptr;
    char selectionName[256]{};
    char comments[256]{};
    char* initialSelectionName = nullptr;  // describe mode, owned
    int mode = ownerKindAddIcon;
    int targetChoice = targetChoiceUnset;
    int appIndex = -1;
    int appCount = 0;
    AppActionPair* appActions = nullptr;  // owned; grows by 30
    int appActionCount = 0;
    int appActionCapacity = 0;
    App* chosenApp = nullptr;
    Action* chosenAction = nullptr;
    QZwObjectIdList* targets = nullptr;  // owned
    Attributes* attributes = nullptr;
    union {
        AddIcon* addIcon;
        AddConn* addConn;
        Describe* describe;
    } owner{};
    SimpleAppList* symbolApps = nullptr;  // owned, null when empty
    Submap* submap = nullptr;             // add modes
    SymbolType* symbolType = nullptr;     // add modes
    char** appNames = nullptr;            // owned array, appCount entries
    Enrollment** enrollments = nullptr;   // owned array, parallel to appNames
    FieldBindList* values = nullptr;      // owned
    QZwFieldBindList* endValues1 = nullptr;
    QZwFieldBindList* endValues2 = nullptr;
    TargetObjects* targetDialog = nullptr;
    SelectionName* selectionNameDialog = nullptr;

private:
    // The buffers and the texts hold 255 characters; a longer value from the
    // database is kept whole here and handed back unless the operator edited
    // the shown part.
    void keepWhole(const char* name, const char* comments);
    char* enteredSelectionName() const;
    char* enteredComments() const;
    void releaseChildren();
    bool sameTypeAsExisting(QZwObjectId existing);
    // Mode 0 ends the add, 1 resets the connection dialog, 2 closes the
    // description.
    void endOwner();
    // The answering application joins or leaves the new symbol's list.
    void updateSymbolApps(App* app, int addSymbolApp);

    // The new symbol's submap found again by its id: one removed during the
    // add reads as none.
    Submap* currentSubmap() const;

    Map* submapMap_ = nullptr;
    unsigned int submapId_ = 0;
    char* wholeSelectionName_ = nullptr;  // owned, null when it fits
    char* wholeComments_ = nullptr;       // owned, null when it fits
    App* attributesApp_ = nullptr;        // the application of the open attribute dialog
    Widget fieldsPane_ = nullptr;         // the scrolled pane of the four forms
};
