// The graph-topology tables: rows kept by table and index, every accepted
// change written through to an SQLite file before it is acknowledged to
// anyone, so the rows survive a restart.
#pragma once

#include <sqlite3.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zrotentry.h"

// The bit a client sets when a label or icon change concerns only the
// object itself, not the label or icon it shows as a member of its graphs.
enum : uint32_t { OWN_GRAPHIC_ONLY = 0x2000000u };

class TableStore {
public:
    ~TableStore();
    // Opens (or makes) the file and loads every row. False with *why.
    bool open(const std::string& path, std::string* why);

    // Applies a create, delete, attribute change or status change. True when
    // the change was accepted (and stored); `applied` is then the change as
    // the other sessions are told of it.
    bool apply(const Entry& change, std::unique_ptr<Entry>& applied, std::string* why);

    // The answers: rows of the query's table whose index attributes equal
    // those the query carries; the graph rows that hold the object; one
    // entry saying whether the object is in no graph any more.
    std::vector<std::unique_ptr<Entry>> get(const Entry& query) const;
    std::vector<std::unique_ptr<Entry>> memberOf(const Entry& query) const;
    std::unique_ptr<Entry> deleteable(const Entry& query) const;

    // Reads every row again from the file.
    bool reload(std::string* why);
    // Forces what is written to the file onto the disk.
    void flush();
    size_t rowCount() const;

private:
    using Rows = std::map<std::string, std::unique_ptr<Entry>>;
    bool store(tableIds t, const std::string& key, const Entry* row);
    bool load(std::string* why);
    std::vector<std::unique_ptr<Entry>> membershipOf(const Entry& query) const;
    void copyMemberGraphics(const Entry& object, attributeBitmap bits);

    sqlite3* db = nullptr;
    Rows tables[15];
};

// The key of a row: its index attributes, as far as the entry carries them.
// False when an index attribute the table needs is missing.
bool indexKey(const Entry& e, std::string& key);
