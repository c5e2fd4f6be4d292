// The description dialog's OK: the object and its icon symbol at the drop
// point, the applications told, and the symbol made executable when asked.
#include "objdialogs/AddIcon.h"

#include "AddIconSupport.h"
#include "appmgr/AppManager.h"
#include "appmgr/Events.h"
#include "model/Containers.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"
#include "objdialogs/AddDescribe.h"
#include "objdialogs/FieldBinding.h"
#include "qzutil.h"
#include "qzwmapinfo.h"
#include "registration/Action.h"
#include "registration/App.h"
#include "widgets/MainWin.h"

namespace {

// Below an unmanaged parent object the new object starts unmanaged too,
// for the types the comparison puts after "Cards".
void followUnmanagedParent(MapSymbol* symbol) {
    Submap* submap = symbol->submap();
    MapObject* parent = submap != nullptr ? submap->parentObject() : nullptr;
    MapObject* object = symbol->mapObject();
    // Only an unmanaged parent matters; a submap without a parent object leaves the new object as
    // it was created.
    if (parent == nullptr || object == nullptr || !parent->isUnmanaged()) return;
    // A result of 0 or above leaves the object managed, so only a strictly negative comparison
    // unmanages it.
    if (strcmp_new("Cards", symbol->symbolType()) < 0) object->unmanage(nullptr, nullptr);
}

// Sends the confirmation to the applications that registered an interest in it. The symbol info
// and the capability list are built once, shared by all the calls and freed after the loop; values
// stays the caller's.
void tellApplications(MapSymbol* symbol, QZwFieldBindList* values) {
    AppList* apps = appmgr != nullptr ? appmgr->appList() : nullptr;
    if (apps == nullptr) return;
    QZwSymbolInfo* info = symbol->createSymbolInfo();
    FieldBindList all(values);
    QZwFieldBindList* capabilities = all.capabilityBindList();
    AppListIter it(apps);
    for (App* app = it++; app != nullptr; app = it++)
        if (app->eventInterest(qzwConfirmAddSymbol) != 0) app->sendConfirmAddSymbol(info, capabilities, values);
    FieldBindList::freeBindList(capabilities);
    if (info != nullptr) QZwFreeSymbolInfo(info);
}

// 0, or negative when the symbol could not be made executable.
int makeExecutable(MapSymbol* symbol, App* app, Action* action, QZwObjectIdList* targets, int targetChoice) {
    // An unset choice counts as no targets, which gives the empty list below.
    if (targetChoice == targetChoiceUnset) targetChoice = targetChoiceNone;
    QZwObjectId self = symbol->objectId();
    QZwObjectIdList none{0, nullptr};
    // A list of one that points at the local self. Like none, it lives only until this function
    // returns, so it serves for the one call and must not be kept.
    QZwObjectIdList itself{1, &self};
    QZwObjectIdList* chosen = &none;
    if (targetChoice == targetChoiceSelf)
        chosen = &itself;
    else if (targetChoice == targetChoiceList)
        chosen = targets != nullptr ? targets : &none;
    const char* actionName = action != nullptr ? action->name() : nullptr;
    // Any negative result becomes -1 and the rest 0, so callers need only test the sign.
    return symbol->setExecuteBehavior(app, actionName, chosen, true) < 0 ? -1 : 0;
}

}  // namespace

void AddIcon::createObject(const char* selectionName, const char* comments, const char* label, int hideLabel,
                           int execute, QZwFieldBindList* values, SimpleAppList* symbolApps, App* app,
                           Action* action, QZwObjectIdList* targets, int targetChoice) {
    // The window went with its submap: there is nowhere to add to.
    if (addWindow == nullptr || provisionalIcon == 0) return;
    // The local keeps the busy state and its release on the same window, even if addWindow changes
    // during the work.
    Main_win* window = addWindow;
    Map* map = window->map();
    window->setBusy(True, nullptr);
    // Paired with endBatchMode below on the same map pointer. A return added between them would
    // leave the map in batch mode and the window busy.
    if (map != nullptr) map->beginBatchMode(batchCreate);

    // A null symbol skips all the steps that follow, but the batch and the busy state are still
    // ended.
    MapSymbol* symbol = window->createIconSymbol(typeBeingAdded, label, dropX, dropY, selectionName, comments, values);
    bool notExecutable = false;
    if (symbol != nullptr) {
        if (hideLabel) symbol->setDisplayLabelState(false, true);
        // The symbol's own applications are attached before any application is told of it, so they
        // are already set when the confirmation goes out.
        if (symbolApps != nullptr) {
            SimpleAppListIter it(symbolApps);
            for (App* a = it++; a != nullptr; a = it++) symbol->addSymbolApp(a, true);
        }
        followUnmanagedParent(symbol);
        tellApplications(symbol, values);
        // Comes last because the symbol already exists and has been announced. A failure here only
        // sets the flag and does not take the object back.
        if (execute) notExecutable = makeExecutable(symbol, app, action, targets, targetChoice) < 0;
    }

    if (map != nullptr) map->endBatchMode(batchCreate);
    window->setBusy(False, nullptr);
    // Shown only after the batch has ended and the busy state is cleared, so the message does not
    // come up over a window still marked busy.
    if (notExecutable)
        window->showError(addicon::text(
            180,
            "Your object has been added but is NOT represented\nby an executable symbol.  It could not be made\n"
            "executable with the information you entered.\n\nTo set it to executable, use the symbol popup menu "
            "to\nopen the symbol description box.  Set the behavior to\nexecutable and select application, "
            "action, and target objects."));
}
