// The record of one started application's connection: made empty with its
// process record, and on its end undoing what the application left open, so
// that a dead application never holds up a map close, a map sync or the
// registration update lock.
#include "registration/AppInfo.h"

#include <stdlib.h>
#include <string.h>

#include <set>

#include "appmgr/CmdInstance.h"
#include "appmgr/Command.h"
#include "appmgr/Events.h"
#include "appmgr/Requests.h"
#include "model/Atlas.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "qzhash.h"
#include "qzwmapinfo.h"
#include "qzwmsgchannel.h"
#include "registration/App.h"
#include "registration/MenuItem.h"
#include "registration/RegWork.h"
#include "registration/SymbolCommands.h"
#include "src/loading/Walks.h"

namespace {

// Every record alive, so an update can end their walks.
std::set<AppInfo*>& liveRecords() {
    static std::set<AppInfo*>* records = new std::set<AppInfo*>;
    return *records;
}

void endWalks(AppInfo* info) {
    delete info->regContextCursor;
    delete info->itemFunctionCursor;
    delete info->itemCursor;
    delete info->objItemFunctionCursor;
    delete info->objItemCursor;
    delete info->actionCursor;
    info->regContextCursor = nullptr;
    info->itemFunctionCursor = nullptr;
    info->itemCursor = nullptr;
    info->objItemFunctionCursor = nullptr;
    info->objItemCursor = nullptr;
    info->actionCursor = nullptr;
}

// Whether the application still has a connection besides the ending one.
bool connectedElsewhere(App* app, CmdInstance* ending) {
    CommandList* commands = app->commandTable();
    if (commands == nullptr) return false;
    _HashIter cit(commands);
    for (_HashItem* c = cit(); c != nullptr; c = ++cit) {
        auto* command = static_cast<Command*>(c->data());
        if (command == nullptr || command->instances == nullptr) continue;
        _HashIter iit(command->instances);
        for (_HashItem* i = iit(); i != nullptr; i = ++iit) {
            auto* other = static_cast<CmdInstance*>(i->data());
            if (other != nullptr && other != ending && other->channel != nullptr && other->channel->id() >= 0)
                return true;
        }
    }
    return false;
}

}  // namespace

void AppInfo::connectionEnded() {
    // An application without a connection can no longer answer a delete's
    // question: it refuses what it was asked, and the delete goes on.
    if (application != nullptr && !connectedElsewhere(application, instance))
        SymbolVerifyReply(application, nullptr);
}

void forgetRegistrationWalks() {
    for (AppInfo* info : liveRecords())
        endWalks(info);
}

AppInfo::AppInfo() { liveRecords().insert(this); }

AppInfo::~AppInfo() {
    Map* map = atlas != nullptr ? atlas->map() : nullptr;
    if (map != nullptr) {
        QZwMapInfo* info = map->createMapInfo();
        // Each end request counts one sync down; one that fails or leaves the
        // count where it was ends the loop, so a refusing map cannot hold the
        // teardown forever.
        while (mapSyncs > 0) {
            int before = mapSyncs;
            if (qzwEndMapSync(this, info) != 0 || mapSyncs >= before)
                break;
        }
        if (closeAcks == 0 && instance != nullptr && instance->interest(qzwMapClose) > 0)
            qzwAckMapClose(this, info, 0);
        if (info != nullptr)
            QZwFreeMapInfo(info);
    }
    RegWork* work = RegWork::regwork;
    if (work != nullptr && work->lockHolder() == this) {
        qzwUnlockRegUpdates(this);
        // The lock must not outlive its holder, whatever the request made of it.
        if (work->lockHolder() == this) {
            work->discardPending();
            work->setLockHolder(nullptr);
        }
    }
    connectionEnded();
    liveRecords().erase(this);
    free(menuPathSeparator_);
    endWalks(this);
    free(parentFilter);
    free(itemValueFilter);
    free(objItemValueFilter);
}

void AppInfo::setMenuPathSeparator(const char* separator) {
    // An empty separator would make the path translation loop on the same
    // place for ever; it means the default like "->" itself.
    char* copy = nullptr;
    if (separator != nullptr && separator[0] != '\0' && strcmp(separator, MENU_PATH_SEPARATOR) != 0)
        copy = strdup(separator);
    free(menuPathSeparator_);
    menuPathSeparator_ = copy;
}
