// xrdfault: a submap of the failing resources below the selected object,
// kept up to date as their statuses change.
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "fault_app.h"
#include "fault_options.h"
#include "fault_search.h"
#include "qzwdb.h"
#include "zrsec.h"
#include "zrsauth.h"

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    // globalTree gets the address of this pointer, not of an index, so it can be set before the
    // index exists; whoever reads through it sees null until the index is made below. Being
    // static, the pointer lasts for the whole run.
    static zrInfoStructIndex* indexPlace = nullptr;
    globalTree = &indexPlace;
    FaultOptions options;
    if (!readOptions(argc, argv, &options)) {
        fputs(faultUsage(argv[0]).c_str(), stderr);
        return 1;
    }
    // Lines below use their results without a further test, so they rely on exitWithMessage not
    // returning.
    if (QZwInit() < 0) exitWithMessage(lastMapError(), nullptr);

    int authorized = 0, status = 0;
    zrs_isClientAuthorized("xrdfault", "x", &authorized, &status);
    // Both answers count: a nonzero status refuses the run even if authorized was set.
    if (status != 0 || authorized == 0) {
        fprintf(stderr, "zrs_isClientAuthorized(): permission denied for \"%s\".\n", "xrdfault");
        fprintf(stderr, " %s authorized=%d, status=%d.\n", zrs_SecErrMsg(status), authorized, status);
        zrs_deleteSecContext();
        QZwDone();
        return 1;
    }

    QZwMapInfo* map = QZwGetMapInfo();
    if (map == nullptr) exitWithMessage(lastMapError(), nullptr);
    // Shared with the application's other code during startup only; it is cleared again before the
    // event loop.
    faultMap = map;
    // Without a selection name the lookup fails, and so does the run.
    const QZwObjectId selected =
        QZwDbSelectionNameToObjectId(options.haveSelection ? options.selectionName.c_str() : "");
    if (selected == 0) exitWithMessage(lastMapError(), map);
    QZwObjectInfo* object = QZwGetObjectInfo(map, selected);
    if (object == nullptr) exitWithMessage(lastMapError(), map);
    // The search starts in the submap below the selected object, so an object without one (id 0)
    // ends the run before anything is created.
    const QZwSubmapId start = object->child_submap_id;
    if (start == 0) exitWithMessage(_filteredMsg(1, 5, "Already at the lowest level."), map);

    faultSubmapId = QZwCreateSubmap(map, 0, 1, 0, options.title.c_str(), 2, 0);
    if (faultSubmapId == 0) exitWithMessage(lastMapError(), map);
    indexPlace = newInfoStructIndex();
    if (indexPlace == nullptr) exitWithMessage("Out of memory.", map);

    const int32_t statusCount = static_cast<int32_t>(options.statusValues.size());
    // The callbacks receive the index and the submap id, so both must exist by now. The status
    // values are passed as a bare pointer into options, which main keeps unchanged until it
    // returns, after the event loop.
    registerCallbacks(map, indexPlace, faultSubmapId, options.statusValues.data(), statusCount,
                      options.updateDynamically, 0);

    FaultSearch search;
    search.index = indexPlace;
    search.statusValues = options.statusValues.data();
    search.statusCount = statusCount;
    search.fields = &options.resourceFields;
    searchSubmap(map, start, &search);
    // An empty result ends the run only when updates are off. With "-u 1" the empty submap stays,
    // to be filled by later events.
    if (search.found == 0 && options.updateDynamically == 0)
        exitWithMessage(_filteredMsg(1, 6, "No specified resources found."), map);
    if (search.found == 0)
        showMessage(_filteredMsg(1, 7,
                                 "No specified resources found. A submap will be displayed as the resources are "
                                 "detected."));

    // From here on each handler works on the map record its event brings.
    QZwFreeObjectInfo(object);
    // Cleared before the map is freed, so that the global never points at a freed map.
    faultMap = nullptr;
    QZwFreeMapInfo(map);
    // Runs until event processing reports a negative result.
    while (QZwProcessEvent() >= 0) {
    }
    return 0;
}
