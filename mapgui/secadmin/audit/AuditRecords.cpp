#include "AuditRecords.h"

#include <cstdio>

namespace {

// A right-aligned decimal number of that width (blanks or zeros before it);
// -1 when the bytes hold none or end first.
long number(const std::string& b, size_t at, size_t width) {
    if (at > b.size() || b.size() - at < width) return -1;
    long v = 0;
    bool digits = false;
    for (size_t i = 0; i < width; ++i) {
        const char c = b[at + i];
        if (c == ' ' && !digits) continue;
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
        digits = true;
    }
    return digits ? v : -1;
}

// A text of the length its prefix of that width gives, all within the end:
// where it begins and how long it is.
bool span(const std::string& b, size_t& at, size_t end, size_t width, size_t* from, size_t* length) {
    const long n = number(b, at, width);
    if (n < 0 || at + width > end || static_cast<size_t>(n) > end - at - width) return false;
    *from = at + width;
    *length = static_cast<size_t>(n);
    at += width + static_cast<size_t>(n);
    return true;
}

bool loginType(const std::string& t) { return t == "LI" || t == "LO" || t == "SI" || t == "SO"; }

}  // namespace

bool isAuditFile(const std::string& head) {
    if (number(head, 0, 5) <= 0 || number(head, 5, 3) <= 0 || head.size() < 10) return false;
    const std::string type = head.substr(8, 2);
    return type == "LI" || type == "LO" || type == "SI" || type == "FA" || type == "CH";
}

AuditRecords::Next AuditRecords::next(AuditRecord* out) {
    if (at_ >= bytes_.size()) return End;
    const long total = number(bytes_, at_, 5);
    if (bytes_.size() - at_ < 5) return End;
    // The length counts itself, the count, the type and the closing newline.
    if (total < 5 + 3 + 2 + 1) return Damaged;
    if (static_cast<size_t>(total) > bytes_.size() - at_) return End;
    const size_t start = at_ + 5, end = at_ + static_cast<size_t>(total);
    if (bytes_[end - 1] != '\n') return Damaged;
    const long count = number(bytes_, start, 3);
    if (count < 0) return Damaged;
    // The whole record is checked before any of it is taken, so that out
    // stays as it was when it does not fit; out's strings keep their room
    // from one record to the next.
    size_t at = start + 5;
    const size_t last = end - 1;   // the newline
    size_t from[3], length[3];
    for (int i = 0; i < 3; ++i)
        if (!span(bytes_, at, last, 3, &from[i], &length[i])) return Damaged;
    const size_t fieldsAt = at;
    size_t fields = 0;
    for (size_t f, n; at < last; ++fields)
        if (!span(bytes_, at, last, 4, &f, &n)) return Damaged;
    at_ = end;
    if (!out) return Record;
    out->fieldCount = static_cast<int>(count);
    out->type.assign(bytes_, start + 3, 2);
    out->stamp.assign(bytes_, from[0], length[0]);
    out->systemId.assign(bytes_, from[1], length[1]);
    out->userAtHost.assign(bytes_, from[2], length[2]);
    out->fields.resize(fields);
    at = fieldsAt;
    for (std::string& field : out->fields) {
        size_t f = 0, n = 0;
        span(bytes_, at, last, 4, &f, &n);
        field.assign(bytes_, f, n);
    }
    out->body.assign(bytes_, start, end - start);
    return Record;
}

bool AuditCriteria::matches(const AuditRecord& r) const {
    if (!on) return true;
    const bool category = loginType(r.type) ? (mask & 1) != 0
                          : r.type == "CH"  ? (mask & 4) != 0
                          : r.type == "FA"  ? (mask & 8) != 0
                                            : false;
    if (!category) return false;
    if (!search.empty() && r.body.find(search) == std::string::npos) return false;
    if (!systemId.empty() && r.systemId != systemId) return false;
    if (!userAtHost.empty() && r.userAtHost != userAtHost) return false;
    return true;
}

void appendAuditRecordText(const AuditRecord& r, std::string& out) {
    out.append(r.type).append("  ").append(r.stamp).append("  ").append(r.systemId).append("  ").append(r.userAtHost);
    int countdown = r.fieldCount;
    // The free fields, then the record's newline read as a field of none.
    for (size_t i = 0; i <= r.fields.size(); ++i) {
        out += "  ";
        if (i < r.fields.size()) out += r.fields[i];
        if (countdown > 2) out += "\n  ";
        if (countdown > 0) --countdown;
    }
    out += '\n';
}

std::string auditRecordText(const AuditRecord& r) {
    std::string out;
    appendAuditRecordText(r, out);
    return out;
}

std::string auditRecordBytes(const AuditRecord& r) {
    char head[16];
    std::snprintf(head, sizeof head, "%05d", static_cast<int>(r.body.size() + 5));
    return head + r.body;
}
