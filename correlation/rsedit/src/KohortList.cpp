/*
 * Opens the object database before the collection service, copies the names into strings, then
 * frees the service's list and closes the service. The returned vector therefore needs nothing
 * from the service to stay alive.
 */
#include "KohortList.h"

#include "ObjectDatabase.h"

#include "aotlog.h"
#include "qzwdb.h"
#include "zrcollection.h"

namespace kohorts {

std::vector<std::string> names() {
    std::vector<std::string> out;
    if (!openObjectDatabase()) {
        AOT_TRACE(256) << "collCfm, QZwDbInit fails: " << QZwErrorMsg(QZwError()) << std::endl;
        return out;
    }
    if (zrCollectionOpen() < 0) {
        AOT_ERROR << "collCfm, CollectionOpen fails: " << zrCollectionErrorMsg(zrCollectionError()) << std::endl;
        zrCollectionDone();
        return out;
    }
    zrCollectionList* list = zrCollectionListCollections();
    if (list == nullptr) {
        AOT_ERROR << "collCfm, List Kohorts fails: " << zrCollectionErrorMsg(zrCollectionError()) << std::endl;
    } else {
        // A null name becomes an empty string, so the result keeps one entry per collection.
        for (int i = 0; i < list->count; ++i) out.push_back(list->collections[i].name ? list->collections[i].name : "");
        zrCollectionFreeList(list);
    }
    zrCollectionDone();
    return out;
}

}  // namespace kohorts
