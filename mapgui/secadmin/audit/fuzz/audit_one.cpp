#include "audit_one.h"

#include <cstdlib>
#include <string>

#include "AuditRecords.h"

int auditOne(const uint8_t* data, size_t size) {
    // Exactly the input's bytes, so that a read past them is seen by the
    // address sanitizer.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    (void)isAuditFile(bytes);
    AuditRecords reader(bytes);
    AuditCriteria criteria;
    criteria.on = true;
    criteria.mask = 13;
    criteria.search = "a";
    AuditRecord r;
    size_t before = reader.offset();
    while (reader.next(&r) == AuditRecords::Record) {
        // A record is consumed whole, and what Save As writes of it reads
        // back as the same record.
        if (reader.offset() <= before || reader.offset() > bytes.size()) abort();
        before = reader.offset();
        (void)auditRecordText(r);
        (void)criteria.matches(r);
        const std::string saved = auditRecordBytes(r);
        AuditRecords again(saved);
        AuditRecord back;
        if (again.next(&back) != AuditRecords::Record || back.body != r.body || back.fields != r.fields ||
            again.offset() != saved.size())
            abort();
    }
    return 0;
}
