// Collections in the configuration database: whether a collection exists and
// whether a node belongs to one.
//
// Both questions go to the collection daemon through the collection API. They
// pass through hooks so that tests can answer them without a daemon; the
// hooks start out as the API's answers, and removing them (a null setter
// argument) makes no collection exist and no node a member of any:
// collection entries are then kept, exported and listed, but never match.
#include <cstdlib>
#include <cstring>

#include "qzsnmp_conf.h"
#include "qzwdb.h"
#include "zrcollection.h"

namespace {

// The connection to the daemon for one question. A program that has its own
// connection open keeps it: the question uses it and leaves it open, since
// closing it would drop the program's callbacks.
class Connection {
public:
    Connection() : opened(!zrCollectionIsOpened() && zrCollectionOpen() >= 0) {}
    ~Connection() {
        if (opened) zrCollectionDone();
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    bool usable() const { return opened || zrCollectionIsOpened(); }

private:
    bool opened;
};

int serviceExists(const char* name) {
    Connection conn;
    if (!conn.usable()) return 0;
    char* desc = nullptr;
    char* rule = nullptr;
    int rc = zrCollectionGetInfo(name, &desc, &rule);
    free(desc);
    free(rule);
    return rc == 0 ? 1 : 0;
}

QZwObjectIdList* serviceIntersect(const char* name, const QZwObjectIdList* candidates) {
    Connection conn;
    if (!conn.usable()) return nullptr;
    // An unknown collection has no members; any other failure means the
    // daemon gave no answer.
    QZwObjectIdList* members = zrCollectionListIntersect(name, candidates);
    if (members || zrCollectionError() != ZRCOL_NO_SUCH) return members;
    auto* none = static_cast<QZwObjectIdList*>(calloc(1, sizeof(QZwObjectIdList)));
    if (none) none->object_ids = static_cast<QZwObjectId*>(calloc(1, sizeof(QZwObjectId)));
    return none;
}

QZsnmpCollectionHooks hooks{serviceExists, serviceIntersect};

}  // namespace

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
