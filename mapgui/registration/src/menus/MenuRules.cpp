// Whether a built-in function may run now, on a menu bar or in the object
// menu of one symbol.
#include <string.h>

#include "appmgr/AppManager.h"
#include "appmgr/CmdInstance.h"
#include "appmgr/Command.h"
#include "model/Clipboard.h"
#include "model/Containers.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Selection.h"
#include "model/Submap.h"
#include "qzutil.h"
#include "qzwcat.h"
#include "qzwdb.h"
#include "registration/AppInfo.h"
#include "registration/App.h"
#include "registration/MenuBarManager.h"
#include "registration/MenuFunctions.h"
#include "registration/ObjMenuManager.h"

namespace {

// Decides from flags, map state and selection whether a built-in function is offered.
// isBuiltinApplicable judges the selection of the map and isObjBuiltinApplicable a single object;
// both build their own read-only answer and pass it to commonRules before looking at counts.
// Keywords about object attributes go on to isObjAttributesApplicable, which asks a registered
// application and its command instances. Each answer is 1 or 0 and nothing is changed on the way.
bool isInterfaceObject(MapObject* object) {
    QZwFieldId field = QZwDbFieldNameToFieldId(_qzwstringMsg(1, 133, "isInterface"));
    // An unknown field counts as not being an interface, so the rule for Unmanaged parents then
    // never applies.
    if (field == 0)
        return false;
    QZwFieldValue* value = object->fieldValue(field, true);
    return value != nullptr && !value->is_list && value->un.bool_val != 0;
}

// An interface object with an icon on the submap of an Unmanaged parent
// cannot be managed on its own.
bool hasIconUnderUnmanagedParent(MapObject* object) {
    if (object == nullptr || !isInterfaceObject(object) || object->symbols() == nullptr)
        return false;
    _ListIter it(object->symbols());
    for (void* p = it++; p != nullptr; p = it++) {
        MapSymbol* symbol = static_cast<MapSymbol*>(p);
        // Symbols that are not icons, or have no submap, say nothing about a parent. One matching
        // symbol among several is enough for the answer.
        if (!symbol->isIconSymbol() || symbol->submap() == nullptr)
            continue;
        MapObject* parent = symbol->submap()->parentObject();
        if (parent != nullptr && parent->isUnmanaged())
            return true;
    }
    return false;
}

bool hasHighlight(Map* map) {
    return map != nullptr && map->highlightList() != nullptr && map->highlightList()->size() > 0;
}

bool hasClipboard(Map* map) {
    Clipboard* clip = map != nullptr ? map->clipboard() : nullptr;
    return clip != nullptr && clip->symbols() != nullptr && clip->symbols()->size() > 0;
}

// The rules of both menus that come before the counts: 0 refuses, 1 allows
// so far. `readOnly` is the caller's reading of the map and submap.
int commonRules(FunctionKeyword* keyword, Map* map, Submap* submap, bool readOnly) {
    int flags = keyword->flags;
    // Snapshot and read-only are kept apart because a snapshot has its own permission flag. On a
    // snapshot that is also read-only, fnOnSnapshot decides and fnOnReadOnly is not asked.
    bool snapshot = map != nullptr && map->isSnapshot() != 0;
    if (!snapshot && (flags & fnSnapshotOnly))
        return 0;
    if (snapshot && !(flags & fnOnSnapshot))
        return 0;
    // A snapshot also satisfies a function meant for read-only maps, though it must have passed
    // the snapshot test above.
    if ((flags & fnReadOnlyOnly) && !readOnly && !snapshot)
        return 0;
    if (readOnly && !snapshot && !(flags & fnOnReadOnly))
        return 0;
    if (map == nullptr && !(flags & fnWithoutMap))
        return 0;
    if (submap == nullptr && !(flags & fnWithoutSubmap))
        return 0;
    if ((flags & fnNeedsHighlight) && !hasHighlight(map))
        return 0;
    if ((flags & fnNeedsClipboard) && !hasClipboard(map))
        return 0;
    return 1;
}

}  // namespace

int isBuiltinApplicable(FunctionKeyword* keyword, Map* map, Submap* submap) {
    if (keyword == nullptr)
        return 0;
    // A keyword that stands for a submenu is offered without any further test, even with no map.
    if (keyword->flags & fnSubMenu)
        return 1;
    bool readOnly = map != nullptr && map->isReadOnly();
    // Showing another submap is a matter of the map alone.
    if (submap != nullptr && submap->isReadOnly() && strcmp(keyword->name, "sh_submap") != 0)
        readOnly = true;
    SelectionList* selection = map != nullptr ? map->selectionList() : nullptr;
    if (selection != nullptr && strcmp(keyword->name, "manage_objects") == 0) {
        // One unsuitable object in the selection refuses the function for all of them.
        _ListIter it(selection);
        for (void* p = it++; p != nullptr; p = it++)
            if (hasIconUnderUnmanagedParent(static_cast<MapObject*>(p)))
                return 0;
    }
    if (commonRules(keyword, map, submap, readOnly) == 0)
        return 0;
    // Without a selection list the limits are not tested at all. A maximum of 0 means no upper
    // limit: with minimum 1 and maximum 0, five selected objects pass, while with maximum 1 two
    // are refused.
    if (selection != nullptr) {
        int n = selection->size();
        if (n < keyword->minSelected)
            return 0;
        if (keyword->maxSelected != 0 && n > keyword->maxSelected)
            return 0;
    }
    return 1;
}

int isObjBuiltinApplicable(FunctionKeyword* keyword, Map* map, Submap* submap, MapObject* object) {
    if (keyword == nullptr)
        return 0;
    if (keyword->flags & fnSubMenu)
        return 1;
    // Unlike in isBuiltinApplicable, a read-only submap counts here for every keyword, "sh_submap"
    // included.
    bool readOnly = (map != nullptr && map->isReadOnly()) || (submap != nullptr && submap->isReadOnly());
    if (object != nullptr && strcmp(keyword->name, "manage_objects") == 0 && hasIconUnderUnmanagedParent(object))
        return 0;
    if (commonRules(keyword, map, submap, readOnly) == 0)
        return 0;
    // The attribute rule gives the final answer, so the count limits below are not applied to
    // these keywords.
    if (keyword->flags & fnObjectAttributes)
        return isObjAttributesApplicable(object);
    // The object menu always acts on exactly one object.
    if (keyword->minSelected >= 2)
        return 0;
    // 0 stands for no limit, so only a negative maximum refuses the one object.
    if (keyword->maxSelected != 0 && keyword->maxSelected < 1)
        return 0;
    return 1;
}

int isObjAttributesApplicable(MapObject* object) {
    AppManager* manager = AppManager::appmgr;
    AppList* apps = manager != nullptr ? manager->appList() : nullptr;
    App* app = apps != nullptr ? apps->find("RE Rar") : nullptr;
    if (app == nullptr || object == nullptr)
        return 0;
    // The object's field values must match an enrollment of the application; otherwise there is
    // nothing to offer for it.
    if (app->findEnrollment(1, object->fieldValues(true), nullptr) == nullptr)
        return 0;
    CommandList* commands = app->commandTable();
    // Without commands no instance can stand in the way.
    if (commands == nullptr)
        return 1;
    bool running = false;
    {
        _HashIter it(commands);
        for (_HashItem* i = it(); i != nullptr; i = ++it) {
            Command* command = static_cast<Command*>(i->data());
            // Having an instance is enough here; the loop further down also asks isRunning.
            if (command != nullptr && command->instances != nullptr && command->instances->size() > 0)
                running = true;
        }
    }
    // The event interest matters only when some command has an instance; with none, the function
    // is allowed without it.
    if (running && app->eventInterest(7) == 0)
        return 0;
    _HashIter it(commands);
    for (_HashItem* i = it(); i != nullptr; i = ++it) {
        Command* command = static_cast<Command*>(i->data());
        if (command == nullptr || command->instances == nullptr || !command->isRunning())
            continue;
        _HashIter inst(command->instances);
        for (_HashItem* j = inst(); j != nullptr; j = ++inst) {
            CmdInstance* instance = static_cast<CmdInstance*>(j->data());
            // A single instance with a map synchronisation still counted refuses the function,
            // whatever the other instances are doing.
            if (instance != nullptr && instance->appInfo != nullptr && instance->appInfo->mapSyncs > 0)
                return 0;
        }
    }
    return 1;
}
