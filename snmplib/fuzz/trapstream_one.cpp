/*
 * Runs the same bytes through two fresh trap-stream readers, one fed in a single piece and one in
 * small cuts, and aborts when the outcomes differ. run feeds a reader and calls take at each
 * finished record; take copies the record, tries to decode a trap and releases the reader for the
 * next. trapStreamOne compares the two Results.
 */
#include "trapstream_one.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "qzsnmp_pdu.h"
#include "qzsnmp_trapstream.h"

namespace {

struct Result {
    std::vector<std::string> records;  // header and message of each record
    bool failed = false;
    bool partial = false;
};

// Call only when the reader is complete. The record is copied and decoded before release, after
// which the reader may reuse its storage.
void take(QZtrapStreamReader& r, Result* out) {
    const trap_headerEMS& h = r.header();
    std::string rec(reinterpret_cast<const char*>(&h), sizeof h);
    if (h.len > 0) rec.append(reinterpret_cast<const char*>(r.message()), size_t(h.len));
    out->records.push_back(rec);
    if (h.status == QZ_TRAPSTREAM_TRAP) {
        QZsnmpPdu* pdu = static_cast<QZsnmpPdu*>(calloc(1, sizeof(QZsnmpPdu)));
        if (pdu) {
            snmp_parse(nullptr, pdu, r.message(), h.len);
            QZsnmpFreePdu(pdu);
        }
    }
    r.release();
}

// Feeds the stream in pieces of the given sizes (cycled); 0 means whole.
Result run(const uint8_t* data, size_t size, const std::vector<size_t>& pieces) {
    Result out;
    QZtrapStreamReader r;
    size_t at = 0, k = 0;
    while (at < size) {
        size_t n = pieces.empty() ? size - at : pieces[k++ % pieces.size()];
        if (n > size - at) n = size - at;
        size_t off = 0;
        // feed may take fewer bytes than offered, so the rest is offered again, after a finished
        // record has been taken.
        while (off < n) {
            long took = r.feed(data + at + off, n - off);
            if (took < 0) {
                out.failed = true;
                // partial stays false on failure; records finished before it are still compared.
                return out;
            }
            // The reader never holds more than one record.
            if (r.wanted() > size_t(QZ_TRAPSTREAM_HEADER_LEN) + size_t(QZ_TRAPSTREAM_MAX_MESSAGE)) abort();
            off += size_t(took);
            if (r.complete()) take(r, &out);
        }
        at += n;
    }
    out.partial = r.partial();
    return out;
}

}  // namespace

int trapStreamOne(const uint8_t* data, size_t size) {
    Result whole = run(data, size, {});
    // The cuts fall after bytes 1, 4, 11, 35, 37 and 87, then the cycle repeats.
    Result cut = run(data, size, {1, 3, 7, 24, 2, 50});
    if (whole.records != cut.records || whole.failed != cut.failed || whole.partial != cut.partial) abort();
    // Empty input gives no records and so -1.
    return (whole.failed || whole.partial || whole.records.empty()) ? -1 : 0;
}
