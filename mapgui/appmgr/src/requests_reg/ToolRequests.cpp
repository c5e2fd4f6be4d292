// Tool palette items of the target application inside a registration
// update: added and removed marks that the save applies and an undo or
// unlock takes back.
#include <string.h>

#include <new>

#include "RegRequestSupport.h"
#include "appmgr/AppManager.h"
#include "appmgr/Requests.h"
#include "qzutil.h"
#include "qzwapirecords.h"
#include "qzwdb.h"
#include "registration/Action.h"
#include "registration/App.h"
#include "registration/AppInfo.h"
#include "registration/MenuItem.h"
#include "registration/ToolItem.h"

using namespace regreq;

namespace {

constexpr unsigned int selectionMechanisms = toolSingleClick | toolDoubleClick | toolDragDrop;

}  // namespace

int qzwAddToolPalItem(AppInfo* info, QZwToolPalRegInfo* toolInfo) {
    _QZwError = 0;
    traceCall("Calling qzwAddToolPalItem.");
    if (!knownApp(info, "qzwAddToolPalItem"))
        return -1;
    if (toolInfo == nullptr) {
        traceFailure("qzwAddToolPalItem: Null tool item information.");
        return fail(errNoToolInfo);
    }
    if ((static_cast<unsigned int>(toolInfo->selMechanism) & selectionMechanisms) == 0) {
        traceFailure("qzwAddToolPalItem: Invalid selection mechanism.");
        return fail(errBadSelMechanism);
    }
    if (toolInfo->precedence < precedenceMin || toolInfo->precedence > precedenceMax) {
        traceFailure("qzwAddToolPalItem: Invalid precedence value.");
        return fail(errBadToolPrecedence);
    }
    if (!holdsLock(info))
        return fail(errNotLockHolder);
    App* w = workingCopy(contextApp(info));
    if (w == nullptr)
        return fail(errNoMemory);
    Action* found = appmgr != nullptr && toolInfo->actionId != nullptr ? appmgr->findAction(w, toolInfo->actionId)
                                                                       : nullptr;
    if (found == nullptr) {
        traceFailure("qzwAddToolPalItem: Application %s Action %s unknown.", w->name(),
                     toolInfo->actionId != nullptr ? toolInfo->actionId : "(null)");
        return fail(errNoAction);
    }
    if (w->toolItems() != nullptr) {
        ToolItemListIter it(w->toolItems());
        for (ToolItem* tool = it++; tool != nullptr; tool = it++) {
            if (strcmp_new(tool->label(), toolInfo->label) == 0) {
                traceFailure("qzwAddToolPalItem: Application %s Tool Palette %s already exists.", w->name(),
                             toolInfo->label != nullptr ? toolInfo->label : "");
                return fail(errToolExists);
            }
        }
    }
    ToolItem* tool = new (std::nothrow) ToolItem;
    if (tool == nullptr)
        return fail(errNoMemory);
    tool->setPrecedence(toolInfo->precedence);
    tool->setLabel(toolInfo->label);
    tool->setIconFile(toolInfo->iconFile);
    tool->setDragBitmap(toolInfo->dragBitmap);
    tool->setItemId(toolInfo->label);
    tool->setIconKind(toolInfo->iconType);
    if (toolInfo->iconColor != nullptr)
        tool->setIconColor(toolInfo->iconColor);
    if (toolInfo->labelColor != nullptr)
        tool->setLabelColor(toolInfo->labelColor);
    tool->setAppName(w->name());
    tool->setFlags((tool->flags() & ~selectionMechanisms) |
                   (static_cast<unsigned int>(toolInfo->selMechanism) & selectionMechanisms));
    // The tool runs the application's own action of that name; one found
    // only in a parent or child application is run as found, so the entry
    // always names an action that exists.
    Action* action = w->findAction(toolInfo->actionId);
    ItemFunction* entry = new (std::nothrow) ItemFunction(funcAction, funcTypeAction, action != nullptr ? action : found);
    if (entry == nullptr || tool->functions() == nullptr || tool->functions()->add(entry) != 1) {
        delete entry;
        delete tool;
        return fail(errNoMemory);
    }
    if (w->addToolItem(tool) != 1) {
        tool->functions()->remove(entry);
        delete entry;
        delete tool;
        return fail(errNoMemory);
    }
    tool->markAdded();
    w->markToolsChanged();
    return 0;
}

int qzwRemoveToolPalItem(AppInfo* info, const char* toolId) {
    _QZwError = 0;
    traceCall("Calling qzwRemoveToolPalItem.");
    if (!knownApp(info, "qzwRemoveToolPalItem"))
        return -1;
    if (!holdsLock(info))
        return fail(errNotLockHolder);
    App* w = workingCopy(contextApp(info));
    if (w == nullptr)
        return fail(errNoMemory);
    ToolItem* tool = w->toolItems() != nullptr && toolId != nullptr ? w->toolItems()->find(toolId) : nullptr;
    if (tool == nullptr)
        return fail(errNoTool);
    tool->markRemoved();
    w->markToolsChanged();
    return 0;
}
