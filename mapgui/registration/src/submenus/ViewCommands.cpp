// The single-entry view commands (status classes shown or hidden, sort
// orders), the re-layout question a sort asks, and the announcement of a
// submap's automatic layout switched.
#include <string>

#include "SubMenuView.h"
#include "appmgr/AppManager.h"
#include "appmgr/Events.h"
#include "model/Map.h"
#include "model/ModelTypes.h"
#include "model/Submap.h"
#include "qzwmapinfo.h"
#include "registration/App.h"
#include "registration/SubMenus.h"
#include "widgets/MainWin.h"

using namespace submenus;

namespace {

void switchOn(Submap* submap, int status) {
    if (submap != nullptr) switchClass(submap, status);
}

void sortAs(Submap* submap, Main_win* window, int order) {
    if (submap == nullptr) return;
    Map* map = submap->map();
    const std::string mapName = mapNameOf(map);
    unsigned int id = submap->submapId();
    if (!ConfirmResort(submap, window)) return;
    // The question waits for the operator while the program goes on serving
    // the applications: one of them may have deleted the submap, or closed
    // or replaced the map, meanwhile.
    if (!mapStillOpen(map, mapName.c_str()) || map->findSubmap(id) != submap) return;
    submap->setSortOrder(order);
}

}  // namespace

void ShowMarginal(Map*, Submap* submap, Main_win*) { switchOn(submap, statusMarginal); }
void ShowCritical(Map*, Submap* submap, Main_win*) { switchOn(submap, statusCritical); }
void ShowNormal(Map*, Submap* submap, Main_win*) { switchOn(submap, statusNormal); }
void ShowUnknown(Map*, Submap* submap, Main_win*) { switchOn(submap, statusUnknown); }
void ShowUnmanaged(Map*, Submap* submap, Main_win*) { switchOn(submap, statusUnmanaged); }
void ShowAcknowledged(Map*, Submap* submap, Main_win*) { switchOn(submap, statusAcknowledged); }
void ShowUser1(Map*, Submap* submap, Main_win*) { switchOn(submap, statusUser1); }
void ShowUser2(Map*, Submap* submap, Main_win*) { switchOn(submap, statusUser2); }
void ShowUnreachable(Map*, Submap* submap, Main_win*) { switchOn(submap, statusUnreachable); }

void SortByLabel(Map*, Submap* submap, Main_win* window) { sortAs(submap, window, sortByLabel); }
void SortByName(Map*, Submap* submap, Main_win* window) { sortAs(submap, window, sortByName); }
void SortByAddress(Map*, Submap* submap, Main_win* window) { sortAs(submap, window, sortByAddress); }
void SortByStatus(Map*, Submap* submap, Main_win* window) { sortAs(submap, window, sortByStatus); }
void SortByType(Map*, Submap* submap, Main_win* window) { sortAs(submap, window, sortByType); }
void SortNone(Map*, Submap* submap, Main_win* window) { sortAs(submap, window, sortNone); }
void SortByMask(Map*, Submap* submap, Main_win* window) { sortAs(submap, window, sortByMask); }
void SortByVendor(Map*, Submap* submap, Main_win* window) { sortAs(submap, window, sortByVendor); }
void SortByLocation(Map*, Submap* submap, Main_win* window) { sortAs(submap, window, sortByLocation); }
void SortByMacAddress(Map*, Submap* submap, Main_win* window) { sortAs(submap, window, sortByMacAddress); }

bool ConfirmResort(Submap* submap, Main_win* window) {
    if (submap == nullptr) return false;
    if (submap->isLayoutOn() != 0) return true;
    // Without a window there is no one to ask, and a re-layout the operator
    // did not agree to is not made.
    if (window == nullptr) return false;
    return window->showWarning("This will relayout the symbols in this submap.\nDo you want to continue?") == 1;
}

void NotifySubmapChanged(Submap* submap) {
    if (submap == nullptr || appmgr == nullptr) return;
    AppList* apps = appmgr->appList();
    if (apps == nullptr) return;
    QZwSubmapInfo* info = submap->createSubmapInfo();
    if (info == nullptr) return;
    AppListIter it(apps);
    for (App* app = it++; app != nullptr; app = it++)
        if (app->eventInterest(qzwSubmapAutoLayoutChange) != 0) app->sendSubmapAutoLayoutChange(info);
    QZwFreeSubmapInfo(info);
}
