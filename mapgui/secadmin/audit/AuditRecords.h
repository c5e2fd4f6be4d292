// The records of an audit file (the security daemon's log, or a copy saved
// by the audit viewer), read from its bytes: each record's lengths are
// checked against the record itself, so a damaged or hostile file ends the
// reading at the first record that does not fit, with the records before it
// kept. Also the viewer's criteria and the text it shows of a record.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct AuditRecord {
    int fieldCount = 0;        // as written: the free fields plus one
    std::string type;          // "LI", "LO", "SI", "SO", "FA", "CH" or another
    std::string stamp;         // local time as the writer formatted it
    std::string systemId;      // the system user id
    std::string userAtHost;    // the operating-system user, "@", the host
    std::vector<std::string> fields;   // the free fields
    std::string body;          // the record after its 5-byte length
};

// What the viewer's View > By Criteria keeps: the categories (1 login,
// 4 configuration changes, 8 function access), a search string, the system
// id and the user-at-host field; empty texts restrict nothing.
struct AuditCriteria {
    bool on = false;
    int mask = 0;
    std::string search, systemId, userAtHost;
    bool matches(const AuditRecord& r) const;
};

// Whether the bytes begin an audit file: a non-zero 5-digit length, a
// non-zero 3-digit count and a first type of "LI", "LO", "SI", "FA" or "CH".
bool isAuditFile(const std::string& head);

class AuditRecords {
public:
    enum Next { Record, End, Damaged };

    // Reads from the bytes, which stay the caller's; offset where to begin.
    explicit AuditRecords(const std::string& bytes, size_t offset = 0) : bytes_(bytes), at_(offset) {}

    // The next record; End when the bytes end before a whole record (a
    // writer may still be appending it), Damaged when a record's lengths
    // do not fit it. Neither moves the offset nor changes *out.
    Next next(AuditRecord* out);
    // The bytes consumed: where the next record begins.
    size_t offset() const { return at_; }

private:
    const std::string& bytes_;
    size_t at_;
};

// The viewer's text of a record: type, time stamp, system id and
// user-at-host, then the first free field on that line and each further one
// on a line of its own, indented by four blanks; every record ends with two
// blanks and a newline.
std::string auditRecordText(const AuditRecord& r);
// The same put at the end of out: a long text grows without a copy per record.
void appendAuditRecordText(const AuditRecord& r, std::string& out);

// The record as Save As writes it: its total length as "%05d", then its body.
std::string auditRecordBytes(const AuditRecord& r);
