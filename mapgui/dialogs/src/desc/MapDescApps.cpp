// The applications section of the map description dialog: the applications
// that take a configuration per map, their configuration dialog, the
// verification the application is asked for and the route of its answer,
// and storing every listed application's values for the map.
#include <Xm/List.h>

#include "appmgr/AppManager.h"
#include "appmgr/CmdInstance.h"
#include "appmgr/Command.h"
#include "dialogs/MapDesc.h"
#include "model/Map.h"
#include "objdialogs/Attributes.h"
#include "objdialogs/FieldBinding.h"
#include "qzcat.h"
#include "qzwmapinfo.h"
#include "registration/App.h"
#include "registration/AppInfo.h"
#include "registration/Enrollment.h"
#include "widgets/Create.h"

namespace {

// The defaults are what stateOf returns for a null application: running and not synchronizing, so
// neither flag blocks the configuration dialog in that case.
struct AppState {
    bool running = true;
    bool synchronizing = false;
};

// Running: interested in the verification event. Synchronizing: one of its
// connections has begun a map synchronisation and not ended it.
AppState stateOf(App* app) {
    AppState state;
    if (app == nullptr) return state;
    CommandList* commands = app->commandTable();
    if (commands != nullptr && commands->size() > 0) {
        _HashIter it(commands);
        // The break below leaves only the inner loop; the test of state.synchronizing in this
        // condition ends the outer one. One synchronizing connection settles the answer, so the
        // remaining commands need no look.
        for (_HashItem* e = it(); e != nullptr && !state.synchronizing; e = ++it) {
            auto* command = static_cast<Command*>(e->data());
            bool connected = false;
            if (command != nullptr && command->instances != nullptr) {
                _HashIter inst(command->instances);
                for (_HashItem* i = inst(); i != nullptr; i = ++inst) {
                    auto* instance = static_cast<CmdInstance*>(i->data());
                    // An instance without its appInfo has no synchronisation count to read and
                    // does not count as a connection.
                    if (instance == nullptr || instance->appInfo == nullptr) continue;
                    connected = true;
                    if (instance->appInfo->mapSyncs > 0) {
                        state.synchronizing = true;
                        break;
                    }
                }
            }
            if (!connected) state.running = false;
        }
    }
    state.running = app->eventInterest(5) != 0;
    return state;
}

}  // namespace

// Only the FieldBindList objects belong to the dialog. The names come from App::name() and the
// enrollments from findEnrollment, so just the arrays that hold them are deleted. Pointers and
// count are reset together, which lets loadApplications call this on every load, also when nothing
// has been allocated yet.
void MapDesc::freeApplications() {
    for (int i = 0; i < appCount; ++i) delete appValues[i];
    delete[] appNames;
    delete[] enrollments;
    delete[] appValues;
    appNames = nullptr;
    enrollments = nullptr;
    appValues = nullptr;
    appCount = 0;
}

// Rebuilds three parallel arrays and the list widget from the application manager's list. One
// index i means the same application in appNames, enrollments and appValues, and is shown at list
// position i + 1. Any change to the filter or the order has to keep all four in step.
void MapDesc::loadApplications(Map* map) {
    freeApplications();
    AppList* apps = appmgr != nullptr ? appmgr->appList() : nullptr;
    int room = apps != nullptr ? apps->size() : 0;
    if (room > 0) {
        // The arrays get room for the whole list and start out null, while appCount counts only
        // the applications kept. With five applications of which three qualify, slots 0 to 2 are
        // filled and appCount is 3, so loops must run to appCount and not to the allocated size.
        appNames = new const char*[room]();
        enrollments = new Enrollment*[room]();
        appValues = new FieldBindList*[room]();
        AppListIter it(apps);
        for (App* app = it++; app != nullptr && appCount < room; app = it++) {
            Enrollment* enrollment = app->findEnrollment(EnrollConfiguration, nullptr, nullptr);
            // An application is listed only if it has a configuration enrollment and is interested
            // in the verification event; without the latter its values could not be verified.
            if (enrollment == nullptr || app->eventInterest(5) == 0) continue;
            appNames[appCount] = app->name();
            enrollments[appCount] = enrollment;
            appValues[appCount] = new FieldBindList(app->configValues(map));
            ++appCount;
        }
    }
    if (appList != nullptr) {
        XmListDeselectAllItems(appList);
        XmListDeleteAllItems(appList);
        for (int i = 0; i < appCount; ++i) {
            XmString item = MakeXmString(appNames[i] != nullptr ? appNames[i] : "");
            // Position 0 appends at the end, which keeps the widget in array order. The list keeps
            // its own copy of the item, so the string is freed right away.
            XmListAddItemUnselected(appList, item, 0);
            XmStringFree(item);
        }
    }
    // Old indexes mean nothing after a reload, so the selection is dropped and the button stays
    // off until selectApplication turns it on.
    selectedApp = -1;
    if (configureButton != nullptr) XtSetSensitive(configureButton, False);
}

void MapDesc::selectApplication(int position) {
    // Motif counts list positions from 1: position 3 gives index 2. Position 0 gives -1, which the
    // range check stops before any array is read.
    selectedApp = position - 1;
    if (selectedApp < 0 || selectedApp >= appCount) return;
    Enrollment* enrollment = enrollments[selectedApp];
    AppState state = stateOf(enrollment != nullptr ? enrollment->application() : nullptr);
    if (configureButton != nullptr)
        XtSetSensitive(configureButton, state.running && !state.synchronizing ? True : False);
}

void MapDesc::configureApplication() {
    if (configBoxOpen) {
        if (configBox != nullptr && configBox->initialVerifyPending())
            showError(_qzwMsg(5, 204, "Command was issued to application.  Wait.\n"));
        else
            showError(_qzwMsg(5, 279,
                              "Only one configuration box can be open at a time.\nClose the open configuration box "
                              "first."));
        return;
    }
    if (selectedApp < 0 || selectedApp >= appCount) {
        showError(_qzwMsg(5, 280, "No application selected !"));
        return;
    }
    Enrollment* enrollment = enrollments[selectedApp];
    // The state is asked for again although selectApplication has already checked it, since the
    // application may have stopped or begun synchronizing after it was selected.
    AppState state = stateOf(enrollment != nullptr ? enrollment->application() : nullptr);
    if (!state.running) {
        showError(_qzwMsg(5, 209, "Application is not running or is no longer interested in this event.\n"));
        return;
    }
    if (state.synchronizing) {
        showError(_qzwMsg(5, 210, "Application is synchronizing.  Try again later.\n"));
        return;
    }
    // From here on okAction and configureApplication refuse with a message. The flag falls again
    // in configurationDone or in cancelAction.
    configBoxOpen = true;
    Widget boxParent = pane() != nullptr ? XtParent(pane()) : parent;
    configBox = new Attributes(boxParent, map, 12, appNames[selectedApp], enrollment, this, ConfigDone_CB,
                               ConfigVerify_CB, ConfigCancel_CB, _qzwMsg(5, 281, "Configuration"),
                               appValues[selectedApp], enrollment != nullptr && enrollment->initialVerify() != 0,
                               this == newMap, fromSnapshot, false);
}

int MapDesc::verifyConfiguration(App* app, FieldBindList* values) {
    // A new map has no Map object to describe yet, so the query goes out with a null info.
    QZwMapInfo* info = isNewMap || map == nullptr ? nullptr : map->createMapInfo();
    QZwFieldBindList* copy = values != nullptr ? values->toBindList() : nullptr;
    if (app == nullptr && selectedApp >= 0 && selectedApp < appCount && enrollments[selectedApp] != nullptr)
        app = enrollments[selectedApp]->application();
    // The waiting dialog and the asked application are recorded before the query is sent, because
    // the route of the answer depends on both: an answer that finds no configVerify is dropped.
    configVerify = this;
    verifyApp_ = app;
    if (app != nullptr && app->eventInterest(5) != 0) app->sendQueryAppConfig(info, copy);
    if (copy != nullptr) FieldBindList::freeBindList(copy);
    if (info != nullptr) QZwFreeMapInfo(info);
    return 0;
}

// Takes over the values the configuration dialog ended with. They are merged into this dialog's
// list only and reach the application when okAction calls storeConfigurations. Null values change
// nothing, but the box still counts as closed.
void MapDesc::configurationDone(FieldBindList* values) {
    configBoxOpen = false;
    // The configuration dialog closes after telling its end.
    configBox = nullptr;
    if (values == nullptr || selectedApp < 0 || selectedApp >= appCount) return;
    if (appValues[selectedApp] == nullptr) appValues[selectedApp] = new FieldBindList();
    appValues[selectedApp]->merge(values, true, false);
}

// Hands the answer to the open configuration box and then ends the wait, so a second answer to the
// same query is ignored.
void MapDesc::configVerifyReply(QZwFieldBindList* values, bool verified, const char* text) {
    if (configVerify != this || configBox == nullptr) return;
    FieldBindList list(values);
    configBox->verifyResult(&list, verified, text);
    configVerify = nullptr;
    verifyApp_ = nullptr;
}

// okAction calls this with existingMap false right after creating a map and true after changing
// one; only the latter also sends a confirmation, and only to applications interested in event 6.
// Each application is looked up again by name, and one no longer found is skipped. The bind list
// and map info are made per application and freed before the next.
void MapDesc::storeConfigurations(Map* map, bool existingMap) {
    if (map == nullptr) return;
    for (int i = 0; i < appCount; ++i) {
        App* app = appmgr != nullptr ? appmgr->findApp(appNames[i]) : nullptr;
        if (app == nullptr) continue;
        QZwMapInfo* info = map->createMapInfo();
        QZwFieldBindList* copy = appValues[i] != nullptr ? appValues[i]->toBindList() : nullptr;
        app->setConfigValues(map, copy);
        if (existingMap && app->eventInterest(6) != 0) app->sendConfirmAppConfig(info, copy);
        if (copy != nullptr) FieldBindList::freeBindList(copy);
        if (info != nullptr) QZwFreeMapInfo(info);
    }
}

// Request 565 is answered by whoever holds a connection; only the application
// the verification went to (or one sharing its connections) speaks for it.
void configVerifyReply(App* requester, QZwMapInfo*, QZwFieldBindList* values, int verified, const char* text) {
    MapDesc* waiting = MapDesc::configVerify;
    if (waiting == nullptr || requester == nullptr) return;
    App* asked = waiting->verifyApp_;
    // The command table is compared by address, so two App objects sharing one table count as the
    // same. The null test on the asked side keeps two applications without any table from
    // matching.
    bool same = requester == asked ||
                (asked != nullptr && asked->commandTable() != nullptr &&
                 requester->commandTable() == asked->commandTable());
    if (!same) return;
    waiting->configVerifyReply(values, verified != 0, text);
}

int ConfigVerify_CB(void* owner, App* app, FieldBindList* values) {
    auto* d = static_cast<MapDesc*>(owner);
    return d != nullptr ? d->verifyConfiguration(app, values) : -1;
}

void ConfigDone_CB(void* owner, FieldBindList* values) {
    auto* d = static_cast<MapDesc*>(owner);
    if (d == nullptr) return;
    // The wait is cleared before the values are taken over, so an answer arriving after the box
    // has ended finds nobody waiting.
    MapDesc::configVerify = nullptr;
    d->configurationDone(values);
}

// Nothing to do here: MapDesc::cancelAction resets configBox and configBoxOpen itself once the
// box's own cancelAction returns.
void ConfigCancel_CB(void*, App*) {}
