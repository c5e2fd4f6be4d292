// nonipd's command table: the lines of oid_to_command parsed into the fixed
// record that AddedRec.dat carries between the daemon's processes, and the
// table of accepted records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

constexpr int OID_MAX_COMPONENTS = 32;

// One parsed line; the same 872 bytes in memory and in AddedRec.dat, integers
// in the station's byte order.
struct OidCommandRecord {
    char oidDigits[8];
    char hostName[20];
    char pathWithCommand[120];
    char command[120];
    char reserved1[25];
    char stopPathWithOptions[80];
    char stopOptions[80];
    char stopMarker[25];
    char reserved2[258];
    uint32_t oid[OID_MAX_COMPONENTS];
    int32_t oidLength;
    int32_t reserved3;
};
static_assert(sizeof(OidCommandRecord) == 872, "AddedRec.dat holds records of 872 bytes");
static_assert(offsetof(OidCommandRecord, oid) == 736, "the identifier sits at offset 736");

// Where the parser's messages go (the daemon's log).
using TableLog = std::function<void(const std::string& text)>;

class TableLineParser {
public:
    explicit TableLineParser(TableLog log) : log_(std::move(log)) {}

    // Parses one line as read (at most 132 characters, with its line end
    // when it had one). lineNumber is for the messages; atEndOfFile says the
    // read met the end of the file. True when the line is a command line;
    // comments, blank lines and lines of blanks and dots give false without
    // a message, malformed lines false after the two line-error messages.
    bool parse(const char* line, int lineNumber, bool atEndOfFile, OidCommandRecord* record);

private:
    bool lineError(int lineNumber);
    TableLog log_;
};

class CommandTable {
public:
    const std::vector<OidCommandRecord>& records() const { return records_; }
    size_t size() const { return records_.size(); }
    void append(const OidCommandRecord& r) { records_.push_back(r); }
    void clear() { records_.clear(); }

private:
    std::vector<OidCommandRecord> records_;
};

// Reads the table file line by line (each read at most 132 characters),
// calling take for each accepted record. *offset, when given, is where to
// start and is left past the last whole line read. false when the file cannot
// be opened (errno set).
bool readTableLines(const std::string& path, TableLineParser& parser,
                    const std::function<void(const OidCommandRecord&)>& take, long* offset = nullptr,
                    int* lineNumber = nullptr);

// The table may steer commands that run as root: it must be a regular file
// of root's that neither group nor others can write. false with *why.
bool tableIsTrusted(const std::string& path, std::string* why);

// A host name that may stand in a command line: letters, digits, '.', '-'
// and ':' only, not starting with '-'.
bool safeHostName(const char* host);

// The words of a command text (split at spaces and tabs).
std::vector<std::string> commandWords(const char* text);
