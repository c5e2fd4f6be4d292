/*
 * Keeps each found record reachable by two ids, its copy's and its resource's, through two trees
 * that hold pointers to the same record. Insertion and removal go to the copy's tree first and
 * then to the resource's. The trees do not own the records.
 */
#include "zr_info_index.h"

#include "qzwdb.h"

namespace {

// Carries a failure out of the visit, whose callback has no other channel; deleteAllCopies resets
// it before each pass.
bool didIhaveanerror = false;

BB_BOOL zrQZwDeleteObjects(void* slot) {
    const zrInfoStruct* record = *static_cast<zrInfoStruct* const*>(slot);
    if (QZwDbDeleteObject(record->newObjectID) < 0 && QZwError() != 86) didIhaveanerror = true;
    return 1;
}

}  // namespace

zrInfoStructIndex* newInfoStructIndex() { return new (std::nothrow) zrInfoStructIndex; }

bool insertInfoStruct(zrInfoStructIndex* index, zrInfoStruct* record) {
    if (!index->byNew.AddElement(record)) return false;
    return index->byOld.AddElement(record);
}

zrInfoStruct* findByNewId(const zrInfoStructIndex* index, uint32_t id) {
    zrInfoStruct* r = nullptr;
    return index->byNew.GetElement(id, r) ? r : nullptr;
}

zrInfoStruct* findByOldId(const zrInfoStructIndex* index, uint32_t id) {
    zrInfoStruct* r = nullptr;
    return index->byOld.GetElement(id, r) ? r : nullptr;
}

bool hasOldId(const zrInfoStructIndex* index, uint32_t id) { return findByOldId(index, id) != nullptr; }

bool removeByNewId(zrInfoStructIndex* index, uint32_t id) {
    zrInfoStruct* r = findByNewId(index, id);
    if (!r) return false;
    if (!index->byNew.DeleteElement(id)) return false;
    // The node is gone from the first tree but the record is not, so its objectID can still be
    // read here.
    return index->byOld.DeleteElement(r->objectID);
}

int deleteAllCopies(zrInfoStructIndex* index) {
    didIhaveanerror = false;
    index->byNew.AllElementsDo(zrQZwDeleteObjects);
    return didIhaveanerror ? -1 : 0;
}
