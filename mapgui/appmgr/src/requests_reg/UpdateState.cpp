// Dropping or saving an update frees working copies, the work area's
// application list and, on a save, deleted applications. Whatever a
// connection still holds into them (its registration context, its cursors)
// would be read after it is freed by the connection's next request.
#include "RegRequestSupport.h"
#include "appmgr/AppManager.h"
#include "appmgr/CmdInstance.h"
#include "registration/App.h"
#include "registration/AppInfo.h"
#include "registration/MenuItem.h"

namespace regreq {

namespace {

bool isRegistered(App* app) {
    if (app == nullptr || appmgr == nullptr || appmgr->appList() == nullptr)
        return false;
    AppListIter it(appmgr->appList());
    for (App* a = it++; a != nullptr; a = it++)
        if (a == app)
            return true;
    return false;
}

void forget(AppInfo* info) {
    if (info == nullptr)
        return;
    if (info->regContext != nullptr && !isRegistered(info->regContext))
        info->setRegContext(nullptr);
    delete info->regContextCursor;
    info->regContextCursor = nullptr;
    delete info->actionCursor;
    info->actionCursor = nullptr;
    delete info->itemCursor;
    info->itemCursor = nullptr;
    delete info->itemFunctionCursor;
    info->itemFunctionCursor = nullptr;
    delete info->objItemCursor;
    info->objItemCursor = nullptr;
    delete info->objItemFunctionCursor;
    info->objItemFunctionCursor = nullptr;
}

}  // namespace

void forgetUpdateState(AppInfo* caller) {
    forget(caller);
    CmdInstanceList* connections = appmgr != nullptr ? appmgr->connections() : nullptr;
    if (connections == nullptr)
        return;
    _HashIter it(connections);
    for (_HashItem* i = it(); i != nullptr; i = ++it) {
        CmdInstance* instance = static_cast<CmdInstance*>(i->data());
        if (instance != nullptr && instance->appInfo != caller)
            forget(instance->appInfo);
    }
}

}  // namespace regreq
