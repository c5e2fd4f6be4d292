/*
 * Turns the collection API's lists and allocated texts into callbacks and C++ strings, so that
 * callers free nothing themselves. Each list is walked while it is still owned here and released
 * afterwards. What a callback receives is therefore good only during the call, unless it is
 * copied.
 */
#include "collection_calls.h"

#include <cstdlib>

#include "qzwdb.h"

namespace jnisets {

NodeFields lookUpNodeFields() {
    // The sniffer's own object-database native usually opened the database
    // already; opening it again is harmless, and the ids need it.
    QZwDbInit();
    NodeFields f;
    f.ipStatus = QZwDbFieldNameToFieldId("IP Status");
    f.ipHostname = QZwDbFieldNameToFieldId("IP Hostname");
    f.ipAddress = QZwDbFieldNameToFieldId("SNMP ipAddress");
    return f;
}

namespace {

// Takes over a malloc'ed text: copies it, then frees it. Null becomes the empty text, so a node
// without a hostname still gives a usable Member.
std::string taken(char* text) {
    std::string s = text ? text : "";
    free(text);
    return s;
}

}  // namespace

int resolveMembers(const char* name, const NodeFields* fields, const std::function<void(int)>& count,
                   const std::function<void(const Member&)>& each) {
    QZwObjectIdList* list = zrCollectionResolve(name);
    if (list == nullptr || list->count <= 0) {
        // The code is fetched before the free, so that no later call stands between the failure
        // and its code.
        const int error = zrCollectionError();
        if (list) QZwDbFreeObjectIdList(list);
        return error;
    }
    count(list->count);
    for (int i = 0; i < list->count; ++i) {
        Member m;
        m.index = i;
        m.id = list->object_ids[i];
        if (fields) {
            m.status = QZwDbGetFieldEnumByValue(m.id, fields->ipStatus);
            m.address = taken(QZwDbGetFieldStringValue(m.id, fields->ipAddress));
            m.host = taken(QZwDbGetFieldStringValue(m.id, fields->ipHostname));
        }
        each(m);
    }
    QZwDbFreeObjectIdList(list);
    return 0;
}

int collectionsOf(QZwObjectId object, const std::function<void(const zrCollectionDefn&)>& each) {
    zrCollectionList* list = zrCollectionGetAllForObject(object);
    if (list == nullptr || list->count <= 0) {
        const int error = zrCollectionError();
        if (list) zrCollectionFreeList(list);
        return error;
    }
    for (int i = 0; i < list->count; ++i) each(list->collections[i]);
    zrCollectionFreeList(list);
    return 0;
}

int infoOf(const char* name, std::string* desc, std::string* rule) {
    char* d = nullptr;
    char* r = nullptr;
    // desc and rule are written only after success; on failure the caller's strings keep their old
    // contents.
    if (zrCollectionGetInfo(name, &d, &r) != 0) {
        free(d);
        free(r);
        return zrCollectionError();
    }
    *desc = taken(d);
    *rule = taken(r);
    return 0;
}

}  // namespace jnisets
