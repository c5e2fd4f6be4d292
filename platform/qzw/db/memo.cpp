// The connection's memory of field definitions, names, values and objects,
// held while the WAL index header shows no commit by anyone.
#include "memo.h"

#include <cstring>
#include <functional>

namespace qzwdb {

namespace {

// What SQLite writes in the header's first word: the WAL index format this
// reading of the header knows.
const uint32_t kWalIndexVersion = 3007000;

// Past these, what is remembered starts over rather than growing without end
// (some tens of megabytes at the most).
const size_t kMaxNames = 1 << 18;
const size_t kMaxNameBytes = 16 << 20;
const size_t kMaxValueBytes = 32 << 20;
const size_t kMaxObjects = 1 << 18;
const size_t kMaxFields = 1 << 14;
// A long list is read afresh each time rather than held.
const size_t kMaxKeptElements = 256;

size_t bytesOf(const std::vector<Element>& elems) {
    size_t n = 64;
    for (const Element& e : elems) n += sizeof(Element) + e.text.size();
    return n;
}

uint64_t valueKey(QZwObjectId obj, QZwFieldId fid) { return (static_cast<uint64_t>(obj) << 32) | fid; }

}  // namespace

bool Memo::Header::operator==(const Header& o) const { return memcmp(w, o.w, sizeof w) == 0; }

void Memo::attach(sqlite3* db) {
    shm_ = nullptr;
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap)
        return;
    // The first region is mapped already once the connection has read the
    // database in WAL mode: asking for it without extending finds SQLite's
    // own mapping, which lasts as long as the connection.
    void volatile* region = nullptr;
    if (file->pMethods->xShmMap(file, 0, 32 * 1024, 0, &region) != SQLITE_OK || !region) return;
    shm_ = const_cast<const uint32_t*>(static_cast<volatile uint32_t*>(region));
    if (read().w[0] != kWalIndexVersion) shm_ = nullptr;
}

// Word by word with atomic loads: another process may be rewriting the
// header. A header caught half-written differs from the one remembered and
// only makes the memory start over.
Memo::Header Memo::read() const {
    Header h;
    for (int i = 0; i < kHeaderWords; ++i) h.w[i] = __atomic_load_n(&shm_[i], __ATOMIC_RELAXED);
    __atomic_thread_fence(__ATOMIC_ACQUIRE);
    return h;
}

void Memo::restamp(const Header& now) {
    seen_ = now;
    ++gen_;
}

uint64_t Memo::generation(sqlite3* db) { return sqlite3_get_autocommit(db) ? generationLocked() : 0; }

uint64_t Memo::generationLocked() {
    if (!shm_) return 0;
    Header now = read();
    if (gen_ == 0 || !(now == seen_)) {
        forget();
        restamp(now);
    }
    return gen_;
}

void Memo::forgetNames() {
    // A map keeps its bucket array through clear(): the maps are replaced,
    // not cleared, before the pool they were drawn from is given back.
    names_ = decltype(names_)(&namePool_);
    namePool_.release();
    nameCount_ = 0;
    nameBytes_ = 0;
}

void Memo::forgetValues() {
    values_.clear();
    valueBytes_ = 0;
}

void Memo::forgetData() {
    forgetNames();
    forgetValues();
    objects_.clear();
}

void Memo::forget() {
    forgetData();
    fields_.clear();
    fieldsByName_.clear();
    fieldsByLiteral_.clear();
    defs_.clear();
    enumCounts_.clear();
    // Whatever a read in progress got under the old generation is not kept.
    if (gen_ != 0) ++gen_;
}

void Memo::committed(uint64_t gen) {
    if (!shm_) return;
    Header now = read();
    forgetData();
    if (current(gen) && now.changes() == seen_.changes() + 1) {
        restamp(now);
        return;
    }
    forget();
}

const FieldDef* Memo::field(uint64_t gen, QZwFieldId id) const {
    if (!current(gen)) return nullptr;
    auto it = fields_.find(id);
    return it == fields_.end() ? nullptr : it->second;
}

const FieldDef* Memo::fieldByName(uint64_t gen, const char* name) const {
    if (!current(gen)) return nullptr;
    auto it = fieldsByName_.find(name);
    return it == fieldsByName_.end() ? nullptr : it->second;
}

const FieldDef* Memo::fieldByLiteral(uint64_t gen, const char* literal) const {
    if (!current(gen)) return nullptr;
    auto it = fieldsByLiteral_.find(literal);
    return it == fieldsByLiteral_.end() ? nullptr : it->second;
}

void Memo::keepField(uint64_t gen, const FieldDef& f, const char* literal) {
    if (!current(gen)) return;
    if (defs_.size() >= kMaxFields) forget();
    if (!current(gen)) return;
    FieldDef*& at = fields_[f.id];
    if (!at) {
        defs_.push_back(f);
        at = &defs_.back();
        fieldsByName_[f.name] = at;
    }
    if (literal) fieldsByLiteral_[literal] = at;
}

bool Memo::enumCount(uint64_t gen, QZwFieldId fid, int& n) const {
    if (!current(gen)) return false;
    auto it = enumCounts_.find(fid);
    if (it == enumCounts_.end()) return false;
    n = it->second;
    return true;
}

void Memo::keepEnumCount(uint64_t gen, QZwFieldId fid, int n) {
    if (!current(gen)) return;
    if (enumCounts_.size() >= kMaxFields) enumCounts_.clear();
    enumCounts_[fid] = n;
}

bool Memo::name(uint64_t gen, QZwFieldId fid, std::string_view text, QZwObjectId& obj) const {
    // None kept (each name asked once since the last commit): no hash of it.
    if (!current(gen) || nameCount_ == 0) return false;
    auto f = names_.find(fid);
    if (f == names_.end()) return false;
    auto it = f->second.find(text);
    if (it == f->second.end()) return false;
    obj = it->second;
    return true;
}

void Memo::keepName(uint64_t gen, QZwFieldId fid, std::string_view text, QZwObjectId obj) {
    if (!current(gen)) return;
    if (nameCount_ >= kMaxNames || nameBytes_ >= kMaxNameBytes) forgetNames();
    // The text is copied before the one search that also inserts; a name
    // kept already (asked by two callers between commits) leaves its copy
    // unused in the pool until the names are forgotten.
    char* copy = static_cast<char*>(namePool_.allocate(text.size() ? text.size() : 1, 1));
    memcpy(copy, text.data(), text.size());
    if (!names_[fid].emplace(std::string_view(copy, text.size()), obj).second) return;
    ++nameCount_;
    nameBytes_ += 64 + text.size();
}

bool Memo::askedBefore(QZwFieldId fid, std::string_view text) {
    uint64_t h = std::hash<std::string_view>{}(text) ^ (static_cast<uint64_t>(fid) * 0x9e3779b97f4a7c15ull);
    uint32_t tag = static_cast<uint32_t>(h >> 32) | 1u;
    uint32_t& slot = asked_[h & (kAskedSlots - 1)];
    if (slot == tag) return true;
    slot = tag;
    return false;
}

const std::vector<Element>* Memo::value(uint64_t gen, QZwObjectId obj, QZwFieldId fid) const {
    if (!current(gen)) return nullptr;
    auto it = values_.find(valueKey(obj, fid));
    return it == values_.end() ? nullptr : &it->second;
}

void Memo::keepValue(uint64_t gen, QZwObjectId obj, QZwFieldId fid, const std::vector<Element>& elems) {
    if (!current(gen) || elems.size() > kMaxKeptElements) return;
    if (valueBytes_ >= kMaxValueBytes) forgetValues();
    auto [at, made] = values_.emplace(valueKey(obj, fid), elems);
    if (!made) return;
    valueBytes_ += bytesOf(at->second);
}

bool Memo::exists(uint64_t gen, QZwObjectId obj, bool& exists) const {
    if (!current(gen)) return false;
    auto it = objects_.find(obj);
    if (it == objects_.end()) return false;
    exists = it->second;
    return true;
}

void Memo::keepExists(uint64_t gen, QZwObjectId obj, bool exists) {
    if (!current(gen)) return;
    if (objects_.size() >= kMaxObjects) objects_.clear();
    objects_[obj] = exists;
}

}  // namespace qzwdb
