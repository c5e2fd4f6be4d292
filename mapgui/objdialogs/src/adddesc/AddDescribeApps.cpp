// The applications that enrol for the object: their list, the attribute
// dialog of the chosen one, the route of its verification through the owner
// and back, and the attributes-only form for "RE Rar".
#include <Xm/List.h>

#include <string>

#include "AddDescribeText.h"
#include "appmgr/AppManager.h"
#include "appmgr/CmdInstance.h"
#include "appmgr/Command.h"
#include "dialogs/MessageBoxes.h"
#include "model/Atlas.h"
#include "model/Containers.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "model/Submap.h"
#include "model/SymbolType.h"
#include "objdialogs/AddConn.h"
#include "objdialogs/AddDescribe.h"
#include "objdialogs/AddIcon.h"
#include "objdialogs/Attributes.h"
#include "objdialogs/Describe.h"
#include "objdialogs/FieldBinding.h"
#include "qzcat.h"
#include "qzutil.h"
#include "registration/App.h"
#include "registration/AppInfo.h"
#include "registration/Enrollment.h"
#include "widgets/MainWin.h"
#include "../common/AppReadiness.h"
#include "../common/SnapshotTitle.h"

using namespace adddesc;

namespace {

// The name FillInAttr() looks up in the registry; the attributes-only form deals with this
// application alone.
constexpr char kIpMapApp[] = "RE Rar";

using objapps::readinessOf;

// Not running, or interested in one of the three query events.
bool available(App* app) { return app == nullptr || objapps::available(app, readinessOf(app)); }

// The form is filled with this event, while FillInAttr() passes 7 itself because it only
// describes. The two must stay alike if the numbers change.
int queryEventOf(int mode) { return mode == ownerKindAddIcon ? 9 : mode == ownerKindAddConn ? 11 : 7; }

// Listed: no running instance, or interested in the mode's query event.
bool admitted(App* app, int event) { return !readinessOf(app).connected || app->eventInterest(event) != 0; }

// The pointer may be null, because attributesOpen is set before the Attributes object exists; the
// second text is used then.
const char* waitText(Attributes* open) {
    return open != nullptr && open->initialVerifyPending()
               ? _qzwMsg(5, 204, "Command was issued to application.  Wait.\n")
               : _qzwMsg(5, 205, "Attribute box open.  Cancel attribute box first.\n");
}

}  // namespace

// Rebuilds the list from nothing. appNames and enrollments run in parallel, and entry i is shown
// at list position i + 1, so all three must be filled in the same order. The names are copies
// owned here; the enrollments are borrowed.
void AddDescribe::fillAppList() {
    for (int i = 0; i < appCount; ++i) deleteString(appNames[i]);
    delete[] appNames;
    delete[] enrollments;
    appNames = nullptr;
    enrollments = nullptr;
    appCount = 0;
    appIndex = -1;
    AppList* apps = appmgr != nullptr ? appmgr->appList() : nullptr;
    // The size of the registry bounds the arrays, since not every application gets in: with 5
    // registered and 2 admitted, both arrays have 5 slots, appCount is 2, and the 3 unused slots
    // are null.
    int room = apps != nullptr ? apps->size() : 0;
    if (room > 0) {
        appNames = new char*[room]();
        enrollments = new Enrollment*[room]();
        // Only describing matches against the values of the object, so only then is the converted
        // list made, once for the whole loop, and freed after it.
        QZwFieldBindList* own = mode == ownerKindDescribe ? values->toBindList() : nullptr;
        int event = queryEventOf(mode);
        AppListIter it(apps);
        for (App* app = it++; app != nullptr && appCount < room; app = it++) {
            Enrollment* e = nullptr;
            // Each mode asks for its own kind of enrollment: a new symbol is matched by the
            // capabilities of its type, a connection by the values of its two ends, an existing
            // object by its own values.
            if (mode == ownerKindAddIcon)
                e = app->findEnrollment(EnrollAdd, symbolType != nullptr ? symbolType->capabilities() : nullptr,
                                        nullptr);
            else if (mode == ownerKindAddConn)
                e = app->findEnrollment(EnrollConnect, endValues1, endValues2);
            else
                e = app->findEnrollment(EnrollDescribe, own, nullptr);
            if (e == nullptr || !admitted(app, event)) continue;
            appNames[appCount] = copyString(app->name());
            enrollments[appCount] = e;
            ++appCount;
        }
        if (own != nullptr) FieldBindList::freeBindList(own);
    }
    if (appList == nullptr) return;
    XmListDeleteAllItems(appList);
    for (int i = 0; i < appCount; ++i) {
        XmString s = XmStringCreateLocalized(appNames[i] != nullptr ? appNames[i] : const_cast<char*>(""));
        XmListAddItemUnselected(appList, s, 0);
        XmStringFree(s);
    }
    // The True makes Motif run the selection callback, so appSelected(1) sets appIndex and the
    // button just as a click would. With an empty list appIndex stays -1.
    if (appCount > 0) XmListSelectPos(appList, 1, True);
}

// Motif counts list positions from 1, the arrays from 0: position 1 is entry 0. A position outside
// the list leaves nothing selected.
void AddDescribe::appSelected(int position) {
    appIndex = position - 1;
    if (appIndex < 0 || appIndex >= appCount) {
        appIndex = -1;
        return;
    }
    Enrollment* e = enrollments[appIndex];
    App* app = e != nullptr ? e->application() : nullptr;
    // The button is greyed for an application that is running without interest in the query
    // events, or that is still synchronizing.
    bool ready = app == nullptr || (available(app) && !readinessOf(app).synchronizing);
    if (setAttributesButton != nullptr) XtSetSensitive(setAttributesButton, ready ? True : False);
}

// Opens the attribute box of the selected application. The state is tested again here although
// appSelected() has already set the button, because the application may have stopped or begun to
// synchronize since, and a double click does not pass through the button.
void AddDescribe::setAttributes() {
    if (attributesOpen) {
        showError(waitText(attributes));
        return;
    }
    if (appIndex < 0 || appIndex >= appCount) {
        showError(_qzwMsg(5, 208, "No application selected!"));
        return;
    }
    Enrollment* e = enrollments[appIndex];
    App* app = e != nullptr ? e->application() : nullptr;
    if (!available(app)) {
        showError(_qzwMsg(5, 209, "Application is not running or is no longer interested in this event.\n"));
        return;
    }
    if (readinessOf(app).synchronizing) {
        showError(_qzwMsg(5, 210, "Application is synchronizing.  Try again later.\n"));
        return;
    }
    setBusy(true);
    // Set before the box is built, so that a second request or an OK arriving meanwhile is turned
    // away.
    attributesOpen = true;
    Main_win* window = ownerWindow();
    Map* map = window != nullptr ? window->map() : nullptr;
    QZwFieldId nameField = atlas != nullptr ? atlas->selectionNameField() : 0;
    std::string title;
    if (mode == ownerKindDescribe) {
        FieldBinding* b = nameField != 0 ? values->findBinding(nameField) : nullptr;
        if (b != nullptr && b->value() != nullptr) {
            title = titleText(withName(_qzwMsg(5, 211, "Attributes for Object %s"), b->value()->stringValue()).c_str(),
                              map != nullptr && map->isSnapshot());
        } else {
            title = _qzwMsg(5, 212, "Attributes");
        }
    } else {
        title = _qzwMsg(5, 213, "Add Object - Set Attributes");
        // If the application enrols for the selection name, its box will show that field, so the
        // name typed in the form has to be in the values before they are passed on.
        bool enrolsName = false;
        if (e != nullptr && e->enrolledFields() != nullptr && nameField != 0) {
            EnrolledFieldListIter it(e->enrolledFields());
            for (EnrolledField* f = it++; f != nullptr && !enrolsName; f = it++) enrolsName = f->fieldId() == nameField;
        }
        if (enrolsName) {
            TextCopy entered(textCopy(selectionNameText));
            FieldBinding* b = values->findBinding(nameField);
            // The name is added only if the values do not already hold it: with "alpha" bound and
            // "beta" typed a new binding goes in, with "beta" bound nothing is done.
            bool held = b != nullptr && b->value() != nullptr &&
                        strcmp_new(b->value()->stringValue(), entered.get()) == 0;
            if (!held) {
                FieldValue v(qzwStringField, FieldDataValue(entered.get()), false, false);
                values->add(new FieldBinding(nameField, &v));
            }
        }
    }
    attributesApp_ = app;
    Widget parent = pane() != nullptr ? XtParent(pane()) : dialogShell;
    // The box reports back through three callbacks: the first brings its result to
    // attributesDone(), the second sends entries through verify() to the owner, the third takes
    // the application off symbolApps.
    attributes = new Attributes(parent, map, 12, appNames[appIndex], e, this, attributesDoneCB, attributesVerifyCB,
                                attributesCancelCB, title.c_str(), values, e != nullptr && e->initialVerify() != 0,
                                false, false, readOnly);
    setBusy(false);
}

// A null result changes nothing in the values. The box is only forgotten here, not deleted, and
// clearing the flag lets OK and another attribute box through again.
void AddDescribe::attributesDone(FieldBindList* result) {
    attributesOpen = false;
    if (result != nullptr) values->merge(result, true, true);
    attributes = nullptr;
    attributesApp_ = nullptr;
}

// Passes the question on to the owner; -1 says that there was no owner to ask. The adding modes
// send the values gathered so far along with the entered ones, describing sends the entered ones
// alone.
int AddDescribe::verify(App* app, FieldBindList* entered) {
    switch (mode) {
    case ownerKindAddIcon:
        return owner.addIcon != nullptr ? owner.addIcon->queryApplication(app, values, entered) : -1;
    case ownerKindAddConn:
        return owner.addConn != nullptr ? owner.addConn->verify(app, values, entered) : -1;
    default:
        return owner.describe != nullptr ? owner.describe->verify(app, entered) : -1;
    }
}

// Takes the answer to a question sent by verify(). One that arrives after the box has ended finds
// no attributes and is dropped.
void AddDescribe::verifyReply(App* app, FieldBindList* answered, const char* message, int valid, int addSymbolApp) {
    if (attributes == nullptr) return;
    // Only the application whose attributes are open speaks for them; the
    // owner's own time-out comes without one.
    if (app != nullptr && attributesApp_ != nullptr && app != attributesApp_) return;
    attributes->verifyResult(answered, valid != 0, message);
    // What follows concerns a symbol that is being added: which applications it gets, and the name
    // and label in the form.
    if (mode == ownerKindDescribe) return;
    if (valid != 0 && app != nullptr) updateSymbolApps(app, addSymbolApp);
    if (valid == 0) return;
    // The dialog may have ended on the answer: then its values came with it.
    FieldBindList* current = attributes != nullptr && attributes->editValues() != nullptr ? attributes->editValues()
                                                                                          : answered;
    QZwFieldId nameField = atlas != nullptr ? atlas->selectionNameField() : 0;
    if (current == nullptr || nameField == 0) return;
    FieldBinding* b = current->findBinding(nameField);
    // Only a name the answer or the operator has modified is carried to the form. If it is "beta",
    // an empty label becomes "beta" too, while a label already entered stays.
    if (b == nullptr || b->value() == nullptr || !b->value()->modified()) return;
    const char* name = b->value()->stringValue();
    objwidgets::setText(selectionNameText, name);
    TextCopy label(textCopy(labelText));
    if (label.get()[0] == '\0') objwidgets::setText(labelText, name);
}

void AddDescribe::updateSymbolApps(App* app, int addSymbolApp) {
    Submap* shown = currentSubmap();
    // In such a submap, when its own application answers, symbolApps is made anew and holds that
    // application alone or nothing. Anything gathered from other applications is dropped.
    if (shown != nullptr && shown->policy() == 2 && shown->app() == app) {
        delete symbolApps;
        symbolApps = nullptr;
        if (addSymbolApp != 0) {
            symbolApps = new SimpleAppList;
            symbolApps->insert(app);
        }
        return;
    }
    // Elsewhere the list collects the applications one by one, each at most once, and an answer
    // without the flag takes its application off again.
    if (addSymbolApp != 0) {
        if (symbolApps == nullptr) symbolApps = new SimpleAppList;
        if (!symbolApps->isIn(app)) symbolApps->insert(app);
    } else {
        removeSymbolApp(app);
    }
}

void AddDescribe::removeSymbolApp(App* app) {
    if (symbolApps == nullptr || !symbolApps->isIn(app)) return;
    symbolApps->remove(app);
    // An emptied list is deleted, so that null is the one sign for no applications.
    if (symbolApps->size() == 0) {
        delete symbolApps;
        symbolApps = nullptr;
    }
}

// ---- the attributes-only form -------------------------------------------------

void AddDescribe::FillInAttr(const char* name, const char* text) {
    keepWhole(name, text);
    for (int i = 0; i < appCount; ++i) deleteString(appNames[i]);
    delete[] appNames;
    delete[] enrollments;
    // One slot is made whatever happens. It stays null if the application is not registered, does
    // not enrol for the object or is not admitted, and SetAttributesIPMap() tests for just that.
    appNames = new char*[1]();
    enrollments = new Enrollment*[1]();
    appCount = 1;
    AppList* apps = appmgr != nullptr ? appmgr->appList() : nullptr;
    App* app = apps != nullptr ? apps->find(kIpMapApp) : nullptr;
    if (app == nullptr) return;
    QZwFieldBindList* own = values->toBindList();
    Enrollment* e = app->findEnrollment(EnrollDescribe, own, nullptr);
    FieldBindList::freeBindList(own);
    if (e != nullptr && admitted(app, 7)) {
        appNames[0] = copyString(app->name());
        enrollments[0] = e;
        appIndex = 0;
    }
}

// The counterpart of setAttributes() for the form without widgets: there is no list to choose
// from, so entry 0 is used and errors go to a separate dialog.
void AddDescribe::SetAttributesIPMap() {
    if (attributesOpen) {
        showErrorDialog(waitText(attributes), nullptr);
        return;
    }
    if (appCount < 1 || enrollments[0] == nullptr) {
        showErrorDialog(_qzwMsg(5, 214, "Application RE Rar is not interested in \nthis event for this object capabilites."),
                        nullptr);
        // This runs inside the constructor, so the owner is asked to close with requestClose()
        // rather than ended with close() as in endOwner().
        if (owner.describe != nullptr) owner.describe->requestClose();
        return;
    }
    attributesOpen = true;
    Enrollment* e = enrollments[0];
    Main_win* window = ownerWindow();
    Map* map = window != nullptr ? window->map() : nullptr;
    QZwFieldId nameField = atlas != nullptr ? atlas->selectionNameField() : 0;
    FieldBinding* b = nameField != 0 ? values->findBinding(nameField) : nullptr;
    // Stands when the object has no name bound; otherwise the title with the name replaces it.
    std::string title = _qzwMsg(5, 212, "Attributes");
    if (b != nullptr && b->value() != nullptr) {
        title = withName(_qzwMsg(5, 211, "Attributes for Object %s"), b->value()->stringValue());
        title = objwidgets::snapshotTitle(title, map);
    }
    attributesApp_ = e->application();
    // Has its own callback for the end of the box: there is no OK button behind it, so that
    // callback must hand the values to the owner itself.
    attributes = new Attributes(dialogShell, map, 12, appNames[0], e, this, ipMapAttributesDoneCB, attributesVerifyCB,
                                attributesCancelCB, title.c_str(), values, e->initialVerify() != 0, false, false,
                                readOnly);
}

void AddDescribe::showAttributes() {
    if (attributes != nullptr) attributes->show();
}

// ---- callbacks ------------------------------------------------------------------

void AddDescribe::appSelectCB(Widget, XtPointer dialog, XtPointer call) {
    auto* d = static_cast<AddDescribe*>(dialog);
    auto* cb = static_cast<XmListCallbackStruct*>(call);
    if (d != nullptr && cb != nullptr) d->appSelected(cb->item_position);
}

void AddDescribe::SetAttrCB(Widget w, XtPointer dialog, XtPointer call) {
    auto* d = static_cast<AddDescribe*>(dialog);
    if (d == nullptr) return;
    // A double click names its row in the call data, which is selected first. The button passes a
    // different structure, so the cast is made only for the list and the button works on the
    // current selection.
    if (w == d->appList) {
        auto* cb = static_cast<XmListCallbackStruct*>(call);
        if (cb == nullptr || cb->item_position <= 0) return;
        d->appSelected(cb->item_position);
    }
    d->setAttributes();
}

void AddDescribe::attributesDoneCB(void* dialog, FieldBindList* result) {
    if (dialog != nullptr) static_cast<AddDescribe*>(dialog)->attributesDone(result);
}

int AddDescribe::attributesVerifyCB(void* dialog, App* app, FieldBindList* entered) {
    return dialog != nullptr ? static_cast<AddDescribe*>(dialog)->verify(app, entered) : -1;
}

// Only the list of applications is corrected here; the pointer to the box and the open flag are
// cleared by attributesDone() or cancelAction().
void AddDescribe::attributesCancelCB(void* dialog, App* app) {
    if (dialog != nullptr) static_cast<AddDescribe*>(dialog)->removeSymbolApp(app);
}

void AddDescribe::ipMapAttributesDoneCB(void* dialog, FieldBindList* result) {
    auto* d = static_cast<AddDescribe*>(dialog);
    if (d == nullptr) return;
    // Merges the result into the values first, so that the list converted below contains the
    // edits.
    d->attributesDone(result);
    Describe* owner = d->owner.describe;
    QZwFieldBindList* converted = d->values->toBindList();
    // The whole comment is preferred to the shown one, as a long text would otherwise go back cut.
    // The name passed on is the one from the opening, since this form has no field to change it.
    TextCopy text(copyString(d->wholeComments_ != nullptr ? d->wholeComments_ : d->comments));
    if (owner != nullptr) owner->apply(converted, text.get(), d->initialSelectionName);
    FieldBindList::freeBindList(converted);
    markSelectionChanged(d->ownerWindow());
    if (owner != nullptr) owner->close();
    // Comes last, after the owner has been closed through its local pointer; nothing of the dialog
    // is used after it.
    d->dismiss();
}
