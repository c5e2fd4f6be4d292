// The connection described in the add dialog: its verification by the one
// application the operator chose (event 11, answered by request 570 or not
// at all), and on the dialog's OK the object and the connection symbol,
// event 12 to the applications that want it, and the execute behaviour.
#include "objdialogs/AddConn.h"

#include <cstdlib>
#include <memory>

#include "AddConnTexts.h"
#include "appmgr/AppManager.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"
#include "model/Xbase.h"
#include "objdialogs/AddDescribe.h"
#include "objdialogs/FieldBinding.h"
#include "qzwmapinfo.h"
#include "qzwmaprecords.h"
#include "registration/Action.h"
#include "registration/App.h"
#include "registration/XTimer.h"
#include "widgets/MainWin.h"

namespace {

constexpr int kConfirmConnect = 12;
constexpr int kDefaultQueryTimeout = 120;

// A missing, zero or negative setting falls back to 120 seconds: 30 stays 30, while -5 becomes
// 120. The check comes before the cast, which would turn a negative number into a huge wait.
unsigned int queryTimeout() {
    XbaseResources* r = getResources();
    int seconds = r != nullptr ? r->queryTimeout : kDefaultQueryTimeout;
    return seconds > 0 ? static_cast<unsigned int>(seconds) : static_cast<unsigned int>(kDefaultQueryTimeout);
}

// The object infos of the two ends; none for the backbone.
struct EndInfos {
    QZwObjectInfo* source = nullptr;
    QZwObjectInfo* destination = nullptr;
    // An end that is null, or a symbol without an object, leaves its pointer null, and the
    // destructor skips it.
    EndInfos(MapSymbol* from, MapSymbol* to) {
        if (from != nullptr && from->mapObject() != nullptr) source = from->mapObject()->createObjectInfo();
        if (to != nullptr && to->mapObject() != nullptr) destination = to->mapObject()->createObjectInfo();
    }
    ~EndInfos() {
        if (source != nullptr) QZwFreeObjectInfo(source);
        if (destination != nullptr) QZwFreeObjectInfo(destination);
    }
    // Each info is freed by its holder, so a copy would free it twice.
    EndInfos(const EndInfos&) = delete;
    EndInfos& operator=(const EndInfos&) = delete;
};

// Owns the list it is given and frees it at the end of the scope, so the list must not be used or
// kept beyond that.
struct BindListHolder {
    QZwFieldBindList* list = nullptr;
    explicit BindListHolder(QZwFieldBindList* l) : list(l) {}
    ~BindListHolder() { FieldBindList::freeBindList(list); }
    BindListHolder(const BindListHolder&) = delete;
    BindListHolder& operator=(const BindListHolder&) = delete;
};

// Target mode 0 counts as None.
QZwObjectIdList* targetsFor(int mode, MapSymbol* connection, QZwObjectIdList* given, bool* owned) {
    *owned = false;
    // The caller's own list is passed through with owned left false, so addConnection() does not
    // free it.
    if (mode == targetChoiceList) return given;
    // calloc leaves the count at 0 and the array null, which already is the empty list. Only the
    // self mode adds an entry, the new connection's object id; if that allocation fails, the list
    // stays empty.
    auto* list = static_cast<QZwObjectIdList*>(calloc(1, sizeof(QZwObjectIdList)));
    if (list == nullptr) return nullptr;
    *owned = true;
    if (mode == targetChoiceSelf) {
        list->object_ids = static_cast<QZwObjectId*>(calloc(1, sizeof(QZwObjectId)));
        if (list->object_ids != nullptr) {
            list->object_ids[0] = connection->objectId();
            list->count = 1;
        }
    }
    return list;
}

// Matches the two callocs in targetsFor() and is used only when that set owned.
void freeTargets(QZwObjectIdList* list) {
    if (list == nullptr) return;
    free(list->object_ids);
    free(list);
}

}  // namespace

void AddConn::addConnection(const char* selectionName, const char* comments, const char* label, int hideLabel,
                            int execute, QZwFieldBindList* values, SimpleAppList* symbolApps, App* app,
                            Action* action, QZwObjectIdList* targets, int targetMode) {
    // Only the connection whose ends were chosen here can be made.
    if (selecting != connDescribing || window == nullptr) return;
    Main_win* w = window;
    Submap* submap = w->submap();
    Map* map = submap != nullptr ? submap->map() : nullptr;
    if (map == nullptr) return;
    MapSymbol* from = nullptr;
    MapSymbol* to = nullptr;
    // All checks that can return come before the busy state and the batch mode are switched on.
    // Past this point there must be no early return, or both would stay on.
    if (!endsStillThere(&from, &to)) return;

    w->setBusy(True, nullptr);
    map->beginBatchMode(2);
    MapSymbol* made = nullptr;
    // The symbol needs its object, so a failed object leaves made null. Notification and execute
    // behaviour are then skipped, but the batch is still ended. For the backbone, to is null.
    MapObject* object = map->createMapObject(selectionName, values, comments);
    if (object != nullptr)
        made = submap->createConnSymbol(object, from, to, connType, label, symbolApps, hideLabel ? 1u : 0u);

    if (made != nullptr && AppManager::appmgr != nullptr && AppManager::appmgr->appList() != nullptr) {
        QZwSymbolInfo* info = made->createSymbolInfo();
        // These holders free their lists at the end of this block, after the loop has sent them to
        // every interested application.
        EndInfos ends(from, to);
        FieldBindList all(values);
        BindListHolder capabilities(all.capabilityBindList());
        AppListIter apps(AppManager::appmgr->appList());
        for (App* a = apps++; a != nullptr; a = apps++)
            if (a->eventInterest(kConfirmConnect) != 0)
                a->sendConfirmConnectSymbols(info, ends.source, ends.destination, capabilities.list, values);
        if (info != nullptr) QZwFreeSymbolInfo(info);
    }

    bool notExecutable = false;
    if (execute && made != nullptr) {
        bool owned = false;
        QZwObjectIdList* chosen = targetsFor(targetMode, made, targets, &owned);
        const char* actionName = action != nullptr ? action->name() : nullptr;
        // A failure here does not undo the connection. It is only noted, and the message waits
        // until the batch has ended and the window is no longer busy.
        if (made->setExecuteBehavior(app, actionName, chosen, true) < 0) notExecutable = true;
        if (owned) freeTargets(chosen);
    }
    map->endBatchMode(2);
    w->setBusy(False, nullptr);
    if (notExecutable)
        w->showError(addconn::text(315,
                                   "Your connection has been added but is NOT represented\nby an executable symbol.  "
                                   "It could not be made\nexecutable with the information you entered.\nYou can "
                                   "use the symbol description dialog to reconfigure it."));
}

// Starts one query to the application and returns 0 once it is sent, or -1 if none was started.
// The outcome comes later, through verifyReply() or verifyTimeout_CB(), and either one ends the
// query in verifyDone().
int AddConn::verify(App* app, FieldBindList* values, FieldBindList* entered) {
    Submap* submap = window != nullptr ? window->submap() : nullptr;
    if (submap == nullptr || app == nullptr) return -1;
    if (verifyPending) {
        showError(addconn::text(316, "Verify currently in process.  Please \"Cancel\" first"));
        return -1;
    }
    MapSymbol* from = nullptr;
    MapSymbol* to = nullptr;
    if (!endsStillThere(&from, &to)) {
        // The add cannot go on without its ends.
        cancelDescribingLater();
        return -1;
    }
    // The structure itself is on the stack, so only its contents are freed after the send.
    QZwSubmapInfo info{};
    if (submap->fillSubmapInfo(&info) < 0) return -1;
    {
        EndInfos ends(from, to);
        BindListHolder capabilities(values != nullptr ? values->capabilityBindList() : nullptr);
        BindListHolder wanted(entered != nullptr ? entered->toBindList() : nullptr);
        verifyPending = true;
        app->sendQueryConnectSymbols(&info, ends.source, ends.destination, capabilities.list, wanted.list);
    }
    QZwFreeSubmapInfoContents(&info);
    // Without xtimer there is no time limit, and the query stays pending until a reply or reset().
    verifyTimer = xtimer != nullptr ? xtimer->add(queryTimeout(), verifyTimeout_CB, this) : nullptr;
    verifyApp = app;
    return 0;
}

// Defers the cancel to a timeout of 0, which the Xt event loop runs after the current callback has
// returned. The describe box is thus not cancelled while a call to verify() is still under way. A
// nonzero cancelTimer_ means that one is already queued.
void AddConn::cancelDescribingLater() {
    if (cancelTimer_ != 0 || formDialog == nullptr) return;
    cancelTimer_ = XtAppAddTimeOut(XtWidgetToApplicationContext(formDialog), 0, cancelDescribing_CB, this);
}

void AddConn::cancelDescribing_CB(XtPointer dialog, XtIntervalId*) {
    auto* d = static_cast<AddConn*>(dialog);
    if (d == nullptr || d != addConn) return;
    // The timeout has fired and its id is spent; left in place, it would block later requests and
    // be removed again by the destructor.
    d->cancelTimer_ = 0;
    // The add may have ended meanwhile; only the one still open is cancelled.
    if (selecting != connDescribing || d->connDescribe == nullptr) return;
    AddDescribe* box = d->connDescribe;
    d->connDescribe = nullptr;
    box->cancelAction();
    d->reset();
}

void AddConn::verifyResponse(App* app, QZwFieldBindList* values, int verified, int claim, const char* message) {
    if (AddConn* d = instance()) d->verifyReply(app, values, verified, claim, message);
}

void AddConn::verifyReply(App* app, QZwFieldBindList* values, int verified, int claim, const char* message) {
    // Accepts an answer only from the application that was asked. verifyDone() clears verifyApp,
    // so a reply that arrives after the timeout is dropped. The null test is needed because a null
    // app would otherwise match the cleared verifyApp.
    if (app == nullptr || app != verifyApp) return;
    if (verifyTimer != nullptr && xtimer != nullptr) xtimer->remove(verifyTimer);
    verifyTimer = nullptr;
    if (verifyPending && connDescribe != nullptr) {
        // The wrapper lives only until the end of this block, so it is valid just for the duration
        // of the call.
        std::unique_ptr<FieldBindList> answered(new FieldBindList(values));
        connDescribe->verifyReply(app, answered.get(), message, verified, claim);
    }
    verifyDone(false);
}

void AddConn::verifyDone(bool timedOut) {
    verifyPending = false;
    verifyTimer = nullptr;
    if (timedOut && connDescribe != nullptr)
        connDescribe->verifyReply(verifyApp, nullptr, addconn::text(181, "Application didn't respond"), 0, 0);
    // Cleared last, since the timeout answer above still names the application.
    verifyApp = nullptr;
}

void AddConn::verifyTimeout_CB(XtPointer dialog, XtIntervalId* id) {
    auto* d = static_cast<AddConn*>(dialog);
    // This timer has already fired, so its entry is forgotten instead of removed.
    if (xtimer != nullptr && id != nullptr) xtimer->forget(*id);
    if (d != nullptr && d == addConn) d->verifyDone(true);
}
