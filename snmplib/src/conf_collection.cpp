// Collections in the configuration database: whether a collection exists and
// whether a node belongs to one.
//
// The collection service's client library is not part of the station yet; its
// two questions go through hooks that it will install. Without them no
// collection exists and no node is a member of any: collection entries are
// kept, exported and listed, but never match.
#include <cstdlib>
#include <cstring>

#include "qzsnmp_conf.h"
#include "qzwdb.h"

namespace {
QZsnmpCollectionHooks hooks{nullptr, nullptr};
}

void _QZsnmpSetCollectionHooks(const QZsnmpCollectionHooks* h) {
    hooks = h ? *h : QZsnmpCollectionHooks{nullptr, nullptr};
}

int QZsnmpIsValidCol(const char* name) {
    if (!name || !*name || !hooks.exists) return 0;
    return hooks.exists(name) == 1 ? 1 : 0;
}

int QZsnmpMatchCol(const char* collection, const char* key, const char* addrText) {
    if (!collection || !hooks.intersect) return -1;
    if (QZwDbInit() < 0) return -1;

    // Candidates: the objects whose "IP Address" is the address, then the
    // node's object by its selection name.
    QZwObjectId node = key ? QZwDbSelectionNameToObjectId(key) : 0;
    QZwObjectIdList* byAddr = nullptr;
    if (addrText) {
        QZwFieldId fid = QZwDbFieldNameToFieldId("IP Address");
        if (fid) {
            QZwFieldValue value{};
            value.is_list = 0;
            value.field_type = qzwStringField;
            value.un.string_val = const_cast<char*>(addrText);
            QZwFieldBinding binding{fid, &value};
            byAddr = QZwDbListObjectsByFieldValue(&binding);
        }
    }
    int count = (byAddr ? byAddr->count : 0) + (node ? 1 : 0);
    if (!byAddr && !node) return -1;
    QZwObjectIdList candidates{0, nullptr};
    candidates.object_ids = static_cast<QZwObjectId*>(calloc(count > 0 ? count : 1, sizeof(QZwObjectId)));
    if (!candidates.object_ids) {
        QZwDbFreeObjectIdList(byAddr);
        QZsnmpErrno = QZSNMPERR_MALLOC;
        return -1;
    }
    for (int i = 0; byAddr && i < byAddr->count; ++i) candidates.object_ids[candidates.count++] = byAddr->object_ids[i];
    if (node) candidates.object_ids[candidates.count++] = node;
    QZwDbFreeObjectIdList(byAddr);

    QZwObjectIdList* members = hooks.intersect(collection, &candidates);
    free(candidates.object_ids);
    if (!members) return -1;
    int rc = members->count > 0 ? 0 : 1;
    QZwDbFreeObjectIdList(members);
    return rc;
}
