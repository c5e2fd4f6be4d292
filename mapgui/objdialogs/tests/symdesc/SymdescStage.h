// What the symbol dialogs' tests share, on the submap list's stage (a
// private X server, a read-write map current in the atlas on the real object
// and map databases, an operator at the message boxes): objects with
// selection names, registered applications with actions, the dialogs' lists
// and texts, and their buttons pressed as the toolkit presses them.
#pragma once

#include "SubmapStage.h"

#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "model/Helpers.h"
#include "objdialogs/SymbolDescribe.h"
#include "objdialogs/TargetObjects.h"
#include "registration/Action.h"
#include "registration/App.h"

namespace symdesctest {

// Copies the ids into a vector so that tests can compare targets by value. A null list gives an
// empty vector, the same as a list whose count is 0.
inline std::vector<QZwObjectId> idVector(const QZwObjectIdList* list) {
    std::vector<QZwObjectId> out;
    for (int i = 0; list != nullptr && i < list->count; ++i) out.push_back(list->object_ids[i]);
    return out;
}

// Fixture base for both dialogs' tests. A test makes symbols with named() and applications with
// registerApp(), opens a dialog, and drives it through its widgets' callbacks. Applications
// registered here belong to the fixture, which deletes them.
class SymdescStage : public submapstage::SubmapStage {
protected:
    void TearDown() override {
        // The order matters: a description dialog holds a pointer to its App, so dialogs go before
        // the applications. dropApp() reaches the application list through the manager, so it runs
        // before the base class tears the stage down.
        closeDialogs();
        for (App* app : apps) dropApp(app);
        apps.clear();
        SubmapStage::TearDown();
    }

    // Every dialog still up goes, with its widgets.
    void closeDialogs() {
        if (Dialog::r_boxes == nullptr) return;
        for (;;) {
            // A fresh iterator for each round, because closing one dialog can close another with
            // it, as a description does with its target dialog. The loop ends when the list has no
            // first dialog left.
            DialogTreeIter it(Dialog::r_boxes);
            Dialog* d = it++;
            if (d == nullptr) break;
            d->closeWindow();
        }
        pumpPending();
    }

    // ---- the map ------------------------------------------------------------

    // An object with a selection name and its symbol on the root submap.
    MapSymbol* named(const char* name, const char* label = nullptr) {
        // The name goes to the object and the label to the symbol, so the two can differ:
        // named("lone", "lonely") is selected as lone and labelled lonely. Without a label the
        // symbol keeps the one it was created with.
        MapObject* o = object(name);
        if (o == nullptr) return nullptr;
        MapSymbol* s = icon(root, o);
        if (s != nullptr && label != nullptr) s->setLabel(label, true, false);
        return s;
    }
    // The list has room for exactly the objects given, and the loop counts it up from the count
    // the allocation leaves. The caller frees the result with QZwDbFreeObjectIdList.
    static QZwObjectIdList* idsOf(std::initializer_list<MapObject*> objects) {
        QZwObjectIdList* list = allocObjectIdList(static_cast<int>(objects.size()));
        for (MapObject* o : objects) list->object_ids[list->count++] = o->objectId();
        return list;
    }
    // Reads executable() unchecked, so the symbol must have execute behaviour.
    static std::vector<QZwObjectId> targetsOf(MapSymbol* s) {
        std::vector<QZwObjectId> out;
        for (unsigned int i = 0; i < s->executable()->numTargets; ++i) out.push_back(s->executable()->targets[i]);
        return out;
    }
    void removeSymbol(MapSymbol* s) {
        map->beginBatchMode(batchCreate);
        map->deleteSymbol(s);
        map->endBatchMode(batchCreate);
    }
    void removeObject(MapObject* o) {
        map->beginBatchMode(batchCreate);
        map->deleteMapObject(o);
        map->endBatchMode(batchCreate);
    }

    // ---- applications ---------------------------------------------------------

    // A registered application with these actions, each applicable to any
    // number of targets.
    App* registerApp(const char* name, std::initializer_list<const char*> actions) {
        // The pointer goes into two lists: the manager's, where the dialogs find the application,
        // and apps, from which TearDown releases it.
        auto* app = new App;
        app->setName(name);
        for (const char* a : actions) {
            auto* action = new Action;
            action->setName(a);
            app->addAction(action);
        }
        manager->appList()->add(app);
        apps.push_back(app);
        return app;
    }
    void unregisterApp(App* app) {
        // Taken out of apps first, or TearDown would drop the same application again. Once
        // dropApp() returns, the caller's pointer is dangling.
        for (auto it = apps.begin(); it != apps.end(); ++it)
            if (*it == app) {
                apps.erase(it);
                break;
            }
        dropApp(app);
    }

    // ---- the dialogs ------------------------------------------------------------

    SymbolDescribe* describe(MapSymbol* s) {
        // The opening call hands nothing back, so the dialog is looked up by its symbol; the
        // result is null when none is open. 21 is the help kind the dialog keeps in helpKind.
        SymbolDescribe::describeSymbol(topLevel(), 21, s);
        pumpPending();
        return SymbolDescribe::findOpen(s);
    }
    void pressOk(Dialog* d) {
        // XtCallCallbacks runs the callbacks directly, without an event and without regard to
        // whether the button is sensitive.
        XtCallCallbacks(d->okButton(), XmNactivateCallback, nullptr);
        pumpPending();
    }
    void pressCancel(Dialog* d) {
        XtCallCallbacks(d->secondButton(), XmNactivateCallback, nullptr);
        pumpPending();
    }
    static std::vector<std::string> items(Widget list) {
        std::vector<std::string> out;
        XmStringTable table = nullptr;
        int count = 0;
        // XmNitems yields the list widget's own table, not a copy, so it is read at once and not
        // freed.
        XtVaGetValues(list, XmNitems, &table, XmNitemCount, &count, nullptr);
        for (int i = 0; i < count; ++i) out.push_back(submapstage::wholeText(table[i]));
        return out;
    }
    static std::vector<int> selectedPositions(Widget list) {
        int* positions = nullptr;
        int count = 0;
        std::vector<int> out;
        // Positions count from 1. With nothing selected the call returns False and the pointer
        // stays null, which XtFree accepts; otherwise the array is the caller's to free.
        if (XmListGetSelectedPos(list, &positions, &count)) out.assign(positions, positions + count);
        XtFree(reinterpret_cast<char*>(positions));
        return out;
    }
    static bool isSet(Widget toggle) { return XmToggleButtonGetState(toggle) != 0; }
    static bool editable(Widget text) { return XmTextGetEditable(text) != 0; }
    static bool managed(Widget w) { return XtIsManaged(w) != 0; }
    // Dialogs of the class that are up.
    template <class D>
    static int countOpen() {
        int n = 0;
        if (Dialog::r_boxes == nullptr) return 0;
        DialogTreeIter it(Dialog::r_boxes);
        for (Dialog* d = it++; d != nullptr; d = it++)
            if (dynamic_cast<D*>(d) != nullptr) ++n;
        return n;
    }

    // Applications registered and not yet dropped; TearDown releases what is left here.
    std::vector<App*> apps;

private:
    void dropApp(App* app) {
        // Removal goes by name, so it has to come before the name is freed below.
        if (manager != nullptr && manager->appList() != nullptr && app->name() != nullptr)
            manager->appList()->remove(app->name());
        if (app->actions() != nullptr) {
            // The actions are gathered first, since removing one from the list while the iterator
            // stands on it would disturb the walk.
            std::vector<Action*> actions;
            ActionListIter it(app->actions());
            for (Action* a = it++; a != nullptr; a = it++) actions.push_back(a);
            for (Action* a : actions) {
                app->actions()->remove(a->name());
                // Freed after the removal that needs it, and nulled before the delete so that no
                // freed pointer is left in the object.
                free(a->name_);
                a->name_ = nullptr;
                delete a;
            }
            delete app->actions_;
            app->actions_ = nullptr;
        }
        free(app->name_);
        app->name_ = nullptr;
        delete app;
    }
};

}  // namespace symdesctest
