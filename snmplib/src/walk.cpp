// Table walks: one GetNext exchange per row across the requested columns,
// and the single-row read by instance key.
#include <cstdlib>
#include <cstring>

#include "qzsnmp_api.h"

// Through sent the caller learns whether the session has taken over the request, which decides who
// frees it.
QZsnmpPdu* _QZsnmpBlockingSendEx(QZsnmpSession* session, QZsnmpPdu* pdu, bool* sent);

namespace {

// The copy of a binding handed to the row routine: its own OID and value.
int dup_var(QZsnmpVarBind* to, const QZsnmpVarBind* from) {
    *to = *from;
    // The struct copy above also copied the source's pointers. They are cleared before the first
    // malloc, so that after a failure free_var_parts frees only blocks of this copy and not those
    // of the response.
    to->next_variable = nullptr;
    to->oid = nullptr;
    to->val.string = nullptr;
    if (from->oid_length) {
        to->oid = static_cast<ObjectID*>(malloc(from->oid_length * sizeof(ObjectID)));
        if (!to->oid) return -1;
        memcpy(to->oid, from->oid, from->oid_length * sizeof(ObjectID));
    }
    size_t bytes = 0;
    switch (from->type) {
    case QZASN_INTEGER:
    case QZASN_UINTEGER:
    case QZASN_COUNTER:
    case QZASN_GAUGE:
    case QZASN_TIMETICKS:
        // The integer types are copied as four bytes whatever val_len says.
        bytes = 4;
        break;
    case QZASN_OCTET_STR:
    case QZASN_IPADDRESS:
    case QZASN_OPAQUE:
        bytes = from->val_len;
        break;
    case QZASN_OBJECT_ID:
        // For an object ID val_len counts sub-identifiers, not bytes: a value of length 3 needs 3
        // * sizeof(ObjectID).
        bytes = from->val_len * sizeof(ObjectID);
        break;
    default:
        break;
    }
    if (bytes && from->val.string) {
        to->val.string = static_cast<uint8_t*>(malloc(bytes));
        if (!to->val.string) return -1;
        memcpy(to->val.string, from->val.string, bytes);
    }
    return 0;
}

// Leaves the binding empty, so a second call on it does nothing. GetTable's reuse of the entries
// and the destructor of Columns rest on this.
void free_var_parts(QZsnmpVarBind* v) {
    if (v->oid_length) free(v->oid);
    free(v->val.string);
    v->oid = nullptr;
    v->oid_length = 0;
    v->val.string = nullptr;
    v->val_len = 0;
}

// -1, 0, 1 as a is before, equal to or after b in OID order.
int compareOid(const ObjectID* a, uint32_t alen, const ObjectID* b, uint32_t blen) {
    uint32_t n = alen < blen ? alen : blen;
    for (uint32_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    // When the common part is equal the shorter name comes first: 1.3.6 is before 1.3.6.1.
    return alen == blen ? 0 : (alen < blen ? -1 : 1);
}

// Owns both arrays and the names and values in them, so each early return of the table calls frees
// everything. A copy would free the same blocks twice; pass it by reference, as askFor does.
struct Columns {
    explicit Columns(int n) : count(n > 0 ? n : 0) {
        // calloc matters: entries not yet filled have null pointers and zero lengths, which the
        // destructor can pass to free_var_parts.
        requested = static_cast<QZsnmpVarBind*>(calloc(static_cast<size_t>(count), sizeof(QZsnmpVarBind)));
        received = static_cast<QZsnmpVarBind*>(calloc(static_cast<size_t>(count), sizeof(QZsnmpVarBind)));
    }
    ~Columns() {
        for (int i = 0; requested && i < count; ++i) free_var_parts(&requested[i]);
        for (int i = 0; received && i < count; ++i) free_var_parts(&received[i]);
        free(requested);
        free(received);
    }
    void clearReceived() {
        for (int i = 0; i < count; ++i) free_var_parts(&received[i]);
    }
    bool ok() const { return requested && received; }
    int count;
    QZsnmpVarBind* requested;
    QZsnmpVarBind* received;
};

// A request with the columns as NULL bindings; null on failure.
QZsnmpPdu* requestFor(int command, const QZsnmpVarBind* cols, int n) {
    QZsnmpPdu* pdu = QZsnmpCreatePdu(command);
    if (!pdu) return nullptr;
    for (int i = 0; i < n; ++i)
        if (!QZsnmpAddNullVarBind(pdu, cols[i].oid, static_cast<int>(cols[i].oid_length))) {
            // Frees the bindings already added along with the PDU.
            QZsnmpFreePdu(pdu);
            return nullptr;
        }
    return pdu;
}

// Sends and waits; the request belongs to the session once sent, so it is
// freed here only when it never went out.
QZsnmpPdu* exchange(QZsnmpSession* session, QZsnmpPdu* request) {
    bool sent = false;
    QZsnmpPdu* rsp = _QZsnmpBlockingSendEx(session, request, &sent);
    if (!sent) QZsnmpFreePdu(request);
    return rsp;
}

bool makeColumn(QZsnmpVarBind* v, const ObjectID* base, int base_length, ObjectID column,
                const ObjectID* key, int key_length) {
    // A name is the base, one column number and the key. A base of 9 with a key of 2 gives 12
    // sub-identifiers; a walk has no key and gets 10.
    int len = base_length + 1 + key_length;
    if (base_length < 0 || key_length < 0 || len > QZSNMP_MAX_SUBID_LEN) {
        QZsnmpErrno = QZSNMPERR_BAD_OID_LEN;
        return false;
    }
    v->oid = static_cast<ObjectID*>(malloc(static_cast<size_t>(len) * sizeof(ObjectID)));
    if (!v->oid) {
        QZsnmpErrno = QZSNMPERR_MALLOC;
        return false;
    }
    memcpy(v->oid, base, static_cast<size_t>(base_length) * sizeof(ObjectID));
    v->oid[base_length] = column;
    // The walk passes a null key, which memcpy must not be given even for zero bytes.
    if (key_length) memcpy(v->oid + base_length + 1, key, static_cast<size_t>(key_length) * sizeof(ObjectID));
    // Has to be set together with oid, since free_var_parts frees the name only when the length is
    // not 0.
    v->oid_length = static_cast<uint32_t>(len);
    v->type = QZASN_NULL;
    return true;
}

// Names the columns to ask for: base, the column's number and the key (none
// for a walk) each. False with QZsnmpErrno set when there is no column, no
// memory, or too long a name.
bool askFor(Columns& cols, const ObjectID* base, int base_length, const ObjectID* columns, const ObjectID* key,
            int key_length) {
    QZsnmpErrno = 0;
    // Tested before ok(), because calloc for zero entries may return null and would pass for a
    // lack of memory.
    if (cols.count < 1) {
        QZsnmpErrno = QZSNMPERR_NO_VARS;
        return false;
    }
    if (!cols.ok()) {
        QZsnmpErrno = QZSNMPERR_MALLOC;
        return false;
    }
    for (int i = 0; i < cols.count; ++i)
        if (!makeColumn(&cols.requested[i], base, base_length, columns[i], key, key_length)) return false;
    return true;
}

}  // namespace

int QZsnmpGetTable(QZsnmpSession* session, const ObjectID* base, int base_length,
                   const ObjectID* columns, int column_count, QZsnmpTableRowProc routine, void* arg) {
    Columns cols(column_count);
    if (!askFor(cols, base, base_length, columns, nullptr, 0)) return -1;
    // The base and the column number: the part of a name that must stay the same while the walk is
    // inside its column.
    const uint32_t prefix = static_cast<uint32_t>(base_length) + 1;
    int rows = 0;
    for (;;) {
        QZsnmpPdu* req = requestFor(QZSNMP_GETNEXT_REQ, cols.requested, column_count);
        if (!req) return -1;
        QZsnmpPdu* rsp = exchange(session, req);
        if (!rsp) return -1;
        bool end = false;
        // In SNMPv1 this status is how an agent says that no name follows, so it ends the walk and
        // is not an error.
        if (rsp->error_status == QZSNMP_NOSUCHNAME) {
            end = true;
        } else if (rsp->error_status != 0) {
            QZsnmpErrno = rsp->error_status;
            QZsnmpFreePdu(rsp);
            return -1;
        }
        int n = 0;
        for (QZsnmpVarBind* v = rsp->variables; v && !end; v = v->next_variable) {
            // A row needs exactly one binding per column. More of them end the walk here, fewer at
            // the count below, and the routine does not see the partial row.
            if (n >= column_count) {
                end = true;
                break;
            }
            if (dup_var(&cols.received[n], v) != 0) {
                QZsnmpFreePdu(rsp);
                QZsnmpErrno = QZSNMPERR_MALLOC;
                return -1;
            }
            ++n;
        }
        QZsnmpFreePdu(rsp);
        if (n != column_count) end = true;
        for (int i = 0; i < column_count && !end; ++i) {
            const QZsnmpVarBind& got = cols.received[i];
            const QZsnmpVarBind& asked = cols.requested[i];
            // The length test comes first and keeps memcmp inside the received name. One column
            // leaving its part of the tree ends the walk for all of them.
            if (got.oid_length < prefix || memcmp(got.oid, asked.oid, prefix * sizeof(ObjectID)) != 0)
                end = true;
            // An agent that answers with the name asked for, or one before
            // it, would have the walk go round for ever.
            else if (compareOid(got.oid, got.oid_length, asked.oid, asked.oid_length) <= 0)
                end = true;
        }
        if (end) break;
        // Rows are numbered from 0. The bindings stay the property of cols and are freed in a
        // later round or on return, so the routine must copy what it wants to keep. A negative
        // result stops the walk with -1.
        if (routine(cols.received, rows, arg) < 0) return -1;
        ++rows;
        for (int i = 0; i < column_count; ++i) {
            free_var_parts(&cols.requested[i]);
            // The names just received become the next question, which is what moves the walk on by
            // a row. Ownership moves with the struct copy; without the reset below, both arrays
            // would free the same blocks.
            cols.requested[i] = cols.received[i];
            cols.received[i] = QZsnmpVarBind{};
        }
    }
    // An empty table is reported as a failure, so a result that is not -1 is at least 1.
    if (rows == 0) {
        QZsnmpErrno = QZSNMPERR_NOSUCHNAME;
        return -1;
    }
    return rows;
}

int QZsnmpGetTableEntry(QZsnmpSession* session, const ObjectID* base, int base_length,
                        const ObjectID* columns, int column_count, const ObjectID* key,
                        int key_length, QZsnmpTableEntryProc routine, void* arg) {
    Columns cols(column_count);
    // With the key in the name a plain GET reads the instance directly, and no prefix or order
    // check is made on the answer.
    if (!askFor(cols, base, base_length, columns, key, key_length)) return -1;
    QZsnmpPdu* req = requestFor(QZSNMP_GET_REQ, cols.requested, column_count);
    if (!req) return -1;
    QZsnmpPdu* rsp = exchange(session, req);
    if (!rsp) return -1;
    if (rsp->error_status != 0) {
        QZsnmpFreePdu(rsp);
        return -1;
    }
    int n = 0;
    // Bindings beyond the columns are ignored. After a short answer the remaining entries are
    // still zeroed, with null name and value, when the routine gets them.
    for (QZsnmpVarBind* v = rsp->variables; v && n < column_count; v = v->next_variable, ++n) {
        if (dup_var(&cols.received[n], v) != 0) {
            QZsnmpFreePdu(rsp);
            QZsnmpErrno = QZSNMPERR_MALLOC;
            return -1;
        }
    }
    QZsnmpFreePdu(rsp);
    // The row lives until cols is destroyed on return, so the routine has to copy what it keeps.
    routine(cols.received, arg);
    return 0;
}
