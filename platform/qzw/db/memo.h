// What a connection remembers of the database between calls: field
// definitions and how many enumeration names they have, which object holds a
// name, objects' values and whether objects exist. All of it holds only while
// nobody (this process or another) has committed since it was read.
//
// Whether anybody committed is read without a lock from the WAL index header
// that SQLite keeps in shared memory beside the file (the "-shm" file): every
// commit of every process rewrites it, with a change counter that only grows.
// SQLite's own data version (SQLITE_FCNTL_DATA_VERSION, PRAGMA data_version)
// moves only when a connection starts a read transaction, which takes a lock
// on that same memory, so it cannot be asked without the lock.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <deque>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rows.h"

namespace qzwdb {

class Memo {
public:
    // Finds SQLite's mapping of the WAL index of the connection's main file
    // (the connection must have read the database in WAL mode). Without one
    // nothing is ever remembered.
    void attach(sqlite3* db);

    // The generation of what is remembered, for reads outside any
    // transaction: everything is first forgotten when the header shows a
    // commit since it was last looked at. 0 (nothing to use, nothing to keep)
    // inside a transaction or without a mapping. A read asks for the
    // generation before it goes to SQLite and keeps what it read under that
    // generation, so an answer read before a commit is never kept after it.
    uint64_t generation(sqlite3* db);
    // The same at the start of a write transaction, whose lock keeps others
    // from committing: the remembered state is the transaction's own start.
    uint64_t generationLocked();
    // Forgets everything (a change of fields by this connection, a commit
    // that could not be told apart from others').
    void forget();

    // A write transaction that began at generation gen has committed. Its
    // lock kept other commits out until its end, so a header one commit on
    // is its own: values, names and objects are forgotten, field definitions
    // stay (a change of fields forgets them as it is made). Everything goes
    // when the header shows any other commit.
    void committed(uint64_t gen);

    const FieldDef* field(uint64_t gen, QZwFieldId id) const;
    const FieldDef* fieldByName(uint64_t gen, const char* name) const;
    // By the address of a name that lives as long as the program.
    const FieldDef* fieldByLiteral(uint64_t gen, const char* literal) const;
    void keepField(uint64_t gen, const FieldDef& f, const char* literal = nullptr);

    // How many names an enumeration field has.
    bool enumCount(uint64_t gen, QZwFieldId fid, int& n) const;
    void keepEnumCount(uint64_t gen, QZwFieldId fid, int n);

    // The object holding name in field fid (0: none), when remembered.
    bool name(uint64_t gen, QZwFieldId fid, std::string_view name, QZwObjectId& obj) const;
    void keepName(uint64_t gen, QZwFieldId fid, std::string_view name, QZwObjectId obj);
    // Whether the name was asked before (as far as a small table of the
    // names' hashes tells: a name taken for another only is kept sooner),
    // noting it as asked. A name is kept on its second ask: one asked once
    // costs its statement and nothing more.
    bool askedBefore(QZwFieldId fid, std::string_view name);

    // An object's value of a field: its elements (none: unset).
    const std::vector<Element>* value(uint64_t gen, QZwObjectId obj, QZwFieldId fid) const;
    void keepValue(uint64_t gen, QZwObjectId obj, QZwFieldId fid, const std::vector<Element>& elems);

    bool exists(uint64_t gen, QZwObjectId obj, bool& exists) const;
    void keepExists(uint64_t gen, QZwObjectId obj, bool exists);

private:
    // The WAL index header: 48 bytes, read as 12 words.
    static constexpr int kHeaderWords = 12;
    struct Header {
        uint32_t w[kHeaderWords];
        bool operator==(const Header& o) const;
        uint32_t changes() const { return w[2]; }
    };
    Header read() const;
    bool current(uint64_t gen) const { return gen != 0 && gen == gen_; }
    void forgetNames();
    void forgetValues();
    void forgetData();
    void restamp(const Header& now);

    const uint32_t* shm_ = nullptr;   // SQLite's mapping, shared with other processes
    Header seen_{};
    uint64_t gen_ = 0;                 // 0 until the header was first looked at

    std::unordered_map<QZwFieldId, FieldDef*> fields_;
    std::unordered_map<std::string, FieldDef*> fieldsByName_;
    std::unordered_map<const char*, FieldDef*> fieldsByLiteral_;
    std::deque<FieldDef> defs_;
    std::unordered_map<QZwFieldId, int> enumCounts_;

    // Names per field, keyed by views of texts copied into namePool_, whose
    // map nodes come from there too: a name first asked costs no allocation
    // of its own, only a share of a block, and forgetting them all gives
    // back a few blocks instead of one allocation per name. namePool_ is
    // declared first so that it outlives the maps drawing on it.
    std::pmr::monotonic_buffer_resource namePool_{64 * 1024};
    using NamesOfField = std::pmr::unordered_map<std::string_view, QZwObjectId>;
    std::pmr::unordered_map<QZwFieldId, NamesOfField> names_{&namePool_};
    size_t nameCount_ = 0;
    size_t nameBytes_ = 0;
    std::unordered_map<uint64_t, std::vector<Element>> values_;
    size_t valueBytes_ = 0;
    std::unordered_map<QZwObjectId, bool> objects_;
    // Tags of the hashes of names asked, by the hash's low bits (0: none).
    static constexpr size_t kAskedSlots = 1 << 14;
    std::vector<uint32_t> asked_ = std::vector<uint32_t>(kAskedSlots);
};

}  // namespace qzwdb
