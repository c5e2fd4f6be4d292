// The reader of a node's object registration file, /usr/QZ/conf/qzors: one
// header line (checksum, collection and modification times, owner), then one
// line per registered managed object, live ('0') or deleted ('1'):
//
//   S:TTTTTTTT:class:instance:operations:stack:qos:agent:password:target:host:
//
// The registration service writes it; the postmaster and the registrar only
// read it, so the reader takes what it can and counts what it cannot: a line
// that is not an entry is skipped, never half-taken.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#define QZS_ORS_FILE "/usr/QZ/conf/qzors"

// The longest line the writers produce, its line end included.
#define QZS_ORS_MAX_LINE 3425

struct QZsOrsEntry {
    bool live = false;     // status '0'
    uint32_t time = 0;     // added, or deleted when not live
    std::string objectClass;     // dotted object identifier
    std::string objectInstance;  // "*" for any instance
    std::string operations;      // eleven Y or N
    std::string stack;           // "QZs_ACMOT", "QZs_ACMIP", ...
    std::string qos;             // "QZs_CMOT_TCP", ...
    std::string agent;           // the name the agent binds to the postmaster with
    std::string password;
    std::string targetHost;
    std::string hostName;
};

struct QZsOrsFile {
    bool headerValid = false;
    uint16_t checksum = 0;
    uint32_t gcTime = 0;
    uint32_t modTime = 0;
    std::string owner;                 // without its padding
    std::vector<QZsOrsEntry> entries;  // in file order, live and deleted
    int skipped = 0;                   // lines that were not entries
};

// Reads the file at path (QZS_ORS_FILE when null). 0, or -1 when it cannot be
// opened or read (errno kept); a file without a valid header gives 0 with
// headerValid false and its entry lines read all the same.
int QZsOrsRead(const char* path, QZsOrsFile* out);

// Parses one entry line (its line end optional); false when it is not one.
bool QZsOrsParseLine(const std::string& line, QZsOrsEntry* out);

// The same test of a line's form without taking its fields apart: true when
// the n characters at p (a line end optional) are an entry line, with its
// status and time in *live and *time.
bool QZsOrsLineForm(const char* p, size_t n, bool* live, uint32_t* time);

// QZsOrsLineForm for a reader that counted the line's colons (those before
// its line end) as it looked for the line end.
bool QZsOrsLineFormCounted(const char* p, size_t n, unsigned colons, bool* live, uint32_t* time);

// The first live entry for the object class whose instance equals instance or
// is "*"; null when none.
const QZsOrsEntry* QZsOrsFindObject(const QZsOrsFile& file, const std::string& objectClass,
                                    const std::string& instance);

// The first live entry whose instance is exactly instance; null when none.
const QZsOrsEntry* QZsOrsFindInstance(const QZsOrsFile& file, const std::string& instance);
