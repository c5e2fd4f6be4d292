// Objects by name value: the process-wide cache of lookups, creation under a
// unique name, selection names and removal.
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "Fields.h"
#include "vadodebug.h"
#include "vadoprotocol.h"

ObjectLst _qzwidCache[Fields::CACHE_LISTS];
int _isGTM = 0;

namespace {

struct FirstOf;
std::unordered_map<QZwFieldId, std::unordered_map<std::string, FirstOf>>& firstByValue();
std::unordered_map<QZwObjectId, std::vector<std::pair<QZwFieldId, Fields::Xxmap_qzwids*>>>& byObject();

// The elements still cached when the process ends go with it; the lists
// themselves are destroyed after this.
struct CacheElements {
    ~CacheElements() {
        for (ObjectLst& l : _qzwidCache) {
            ObjectLstIter it(&l);
            for (; it() != nullptr; ++it) {
                auto* e = static_cast<Fields::Xxmap_qzwids*>(it());
                free(e->fieldValue);
                delete e;
            }
            l.clearList();
        }
        firstByValue().clear();
        byObject().clear();
    }
} cacheElements;

}  // namespace

namespace {

// Beside each list, the first of its entries for each value and how many
// it holds, and each object's entries in the order they were made: a
// look-up or a removal does not walk a list of thousands of names. Every
// change of the lists goes through this file and keeps them in step.
struct FirstOf {
    Fields::Xxmap_qzwids* first = nullptr;
    int count = 0;
};
using FirstByValue = std::unordered_map<std::string, FirstOf>;
std::unordered_map<QZwFieldId, FirstByValue>& firstByValue() {
    static auto* index = new std::unordered_map<QZwFieldId, FirstByValue>;
    return *index;
}
using Entries = std::vector<std::pair<QZwFieldId, Fields::Xxmap_qzwids*>>;
std::unordered_map<QZwObjectId, Entries>& byObject() {
    static auto* index = new std::unordered_map<QZwObjectId, Entries>;
    return *index;
}

Fields::Xxmap_qzwids* cached(QZwFieldId fid, const char* value) {
    auto l = firstByValue().find(fid);
    if (l == firstByValue().end()) return nullptr;
    auto e = l->second.find(value);
    return e != l->second.end() ? e->second.first : nullptr;
}

void cache(QZwFieldId fid, Fields::Xxmap_qzwids* e) {
    _qzwidCache[fid].append(e);
    FirstOf& f = firstByValue()[fid][e->fieldValue];
    if (f.first == nullptr) f.first = e;
    ++f.count;
    byObject()[e->qzwid].emplace_back(fid, e);
}

// The list's entry goes; the value's first entry is then the next one the
// list holds for it, if any.
void uncacheEntry(QZwFieldId fid, Fields::Xxmap_qzwids* e) {
    _qzwidCache[fid].remove(e);
    auto l = firstByValue().find(fid);
    if (l != firstByValue().end()) {
        auto at = l->second.find(e->fieldValue);
        if (at != l->second.end() && --at->second.count == 0) {
            l->second.erase(at);
        } else if (at != l->second.end() && at->second.first == e) {
            ObjectLstIter it(&_qzwidCache[fid]);
            for (; it() != nullptr; ++it) {
                auto* other = static_cast<Fields::Xxmap_qzwids*>(it());
                if (strcmp(other->fieldValue, e->fieldValue) == 0) {
                    at->second.first = other;
                    break;
                }
            }
        }
        if (l->second.empty()) firstByValue().erase(l);
    }
    free(e->fieldValue);
    delete e;
}

}  // namespace

QZwObjectId Fields::searchQzwid(QZwFieldId fid, const char* value) {
    if (value == nullptr) return 0;
    bool cacheable = fid < CACHE_LISTS;
    if (cacheable) {
        if (Xxmap_qzwids* e = cached(fid, value)) return e->qzwid;
    }
    QZwObjectId id = QZwDbNameToObjectId(fid, value);
    if (id == 0) {
        QZwDebugNF(__FILE__, __LINE__);
        return 0;
    }
    if (cacheable && !oGetBoolField(id, XXMAP_isDeleted_index)) {
        cache(fid, new Xxmap_qzwids{strdup(value), id});
    }
    return id;
}

QZwObjectId Fields::find(QZwFieldId fid, const char* value) {
    if (fid == 0) {
        QZwDebugNF(__FILE__, __LINE__);
        return 0;
    }
    return searchQzwid(fid, value);
}

QZwObjectId Fields::Find(Protocol& p, const char* value) { return find(GetFid(p.ProtocolFieldName()), value); }

QZwObjectId Fields::FindBogus(Protocol& p, const char* value) { return find(GetFid(p.BogusFieldName()), value); }

QZwObjectId Fields::Find(OctetString* graphProtocol, const char* value) {
    Protocol p(graphProtocol);
    return Find(p, value);
}

QZwObjectId Fields::Find(vertexProtocol7603Type v, const char* value) {
    Protocol p(v);
    return Find(p, value);
}

QZwObjectId Fields::Find(int v, const char* value) {
    Protocol p(v);
    return Find(p, value);
}

QZwObjectId Fields::oCreateObject(QZwFieldId fid, const char* value, const char* fieldName) {
    char* unique = nullptr;
    if (fid != 0) {
        unique = QZwDbGetUniqObjectName(fid, value);
        if (unique == nullptr) {
            QZwDebug(__FILE__, __LINE__);
            Dbg(__FILE__, __LINE__, "Fields::oCreateObject", "Cannot create unique name for the object.", 4);
            return 0;
        }
    }
    InitFBL();
    int added = fid != 0 ? SetStringField(unique, fid) : SetStringField(unique, fieldName, Selection_Name_index);
    if (added != 0) {
        free(unique);
        FreeFBL();
        return 0;
    }
    QZwObjectId id = QZwDbCreateObject(&FB()[0]);
    if (id == 0) QZwDebug(__FILE__, __LINE__);
    FreeFBLDynamicStrings();
    return id;
}

void Fields::oSetSelectionName(QZwObjectId obj, const char* name) {
    char* current = QZwDbObjectIdToSelectionName(obj);
    if (current == nullptr) {
        QZwDebug(__FILE__, __LINE__);
        return;
    }
    bool same = name != nullptr && strcmp(current, name) == 0;
    free(current);
    if (same) return;
    char* unique = QZwDbGetUniqObjectName(GetFid(Selection_Name_index), name != nullptr ? name : "");
    if (unique == nullptr) {
        QZwDebug(__FILE__, __LINE__);
        return;
    }
    if (QZwDbSetSelectionName(obj, unique) != 0) QZwDebug(__FILE__, __LINE__);
    free(unique);
}

void Fields::uncache(QZwObjectId obj) {
    auto at = byObject().find(obj);
    if (at == byObject().end()) return;
    Entries entries = std::move(at->second);
    byObject().erase(at);
    // The first of the object's entries in each list goes; a later one in
    // the same list stays.
    Entries kept;
    std::unordered_map<QZwFieldId, bool> done;
    for (const auto& [fid, e] : entries) {
        if (done[fid]) {
            kept.emplace_back(fid, e);
            continue;
        }
        done[fid] = true;
        uncacheEntry(fid, e);
    }
    if (!kept.empty()) byObject()[obj] = std::move(kept);
}

void Fields::oKillObject(QZwObjectId obj) {
    uncache(obj);
    // The daemon keeps the object for the maps that still show it; a map
    // application keeps it while another map shows it.
    if (_isGTM || oGetIntField(obj, QZW_Maps_Exist_index) > 0) {
        oSetBoolFieldI(obj, 1, XXMAP_isDeleted_index);
        return;
    }
    if (QZwFieldBindList* all = QZwDbGetFieldValues(obj)) {
        QZwFieldIdList ids{all->count, static_cast<QZwFieldId*>(calloc(all->count > 0 ? all->count : 1,
                                                                       sizeof(QZwFieldId)))};
        for (int k = 0; k < all->count; ++k) ids.field_ids[k] = all->fields[k].field_id;
        if (QZwDbUnsetFieldValues(obj, &ids) != 1) QZwDebug(__FILE__, __LINE__);
        free(ids.field_ids);
        QZwDbFreeFieldBindList(all);
    } else {
        QZwDebugNF(__FILE__, __LINE__);
    }
    if (QZwDbDeleteObject(obj) != 0) QZwDebug(__FILE__, __LINE__);
}
