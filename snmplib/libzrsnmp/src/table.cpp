#include <cstring>
#include <map>
#include <vector>

#include "zrsnmp.h"

namespace {

struct Impl {
    std::vector<QZsnmpPdu*> answers;
    std::vector<QZsnmpVarBind*> cells;  // rows * columns
};

}  // namespace

zrSnmpTable* zrSnmpBlockingGetTable(QZsnmpSession* session, const ObjectID* base, int baseLength, int* rowCount,
                                    int* columnCount) {
    if (!session || !base || baseLength < 1 || baseLength >= QZSNMP_MAX_SUBID_LEN) return nullptr;
    Impl* impl = new Impl;
    // column -> instance -> binding, instances in MIB order
    std::map<std::vector<ObjectID>, std::map<uint32_t, QZsnmpVarBind*>> byInstance;
    uint32_t maxColumn = 0;
    int status = 0;
    std::vector<ObjectID> at(base, base + baseLength);
    std::vector<ObjectID> previous;
    for (;;) {
        QZsnmpPdu* req = QZsnmpCreatePdu(QZSNMP_GETNEXT_REQ);
        if (!req || !QZsnmpAddNullVarBind(req, at.data(), static_cast<int>(at.size()))) {
            QZsnmpFreePdu(req);
            status = -1;
            break;
        }
        QZsnmpPdu* answer = QZsnmpBlockingSend(session, req);
        if (!answer) {
            status = -1;
            break;
        }
        impl->answers.push_back(answer);
        if (answer->error_status != 0) {
            if (answer->error_status != QZSNMP_NOSUCHNAME) status = answer->error_status;
            break;
        }
        QZsnmpVarBind* v = answer->variables;
        if (!v || v->oid_length < static_cast<uint32_t>(baseLength) + 2 ||
            memcmp(v->oid, base, static_cast<size_t>(baseLength) * sizeof(ObjectID)) != 0)
            break;
        std::vector<ObjectID> got(v->oid, v->oid + v->oid_length);
        // An agent that does not move forward would keep us here for ever.
        if (!previous.empty() && !(previous < got)) break;
        previous = got;
        uint32_t column = v->oid[baseLength];
        if (column >= 1) {
            std::vector<ObjectID> instance(v->oid + baseLength + 1, v->oid + v->oid_length);
            byInstance[instance][column - 1] = v;
            if (column > maxColumn) maxColumn = column;
        }
        at = got;
    }
    // An agent that answered but has no cell of the table gave nothing either.
    if (byInstance.empty()) {
        for (QZsnmpPdu* p : impl->answers) QZsnmpFreePdu(p);
        delete impl;
        return nullptr;
    }
    zrSnmpTable* t = new zrSnmpTable;
    t->error_status = status;
    t->rows = static_cast<int>(byInstance.size());
    t->columns = static_cast<int>(maxColumn);
    t->impl = impl;
    impl->cells.assign(static_cast<size_t>(t->rows) * static_cast<size_t>(t->columns), nullptr);
    int r = 0;
    for (auto& row : byInstance) {
        for (auto& cell : row.second) impl->cells[static_cast<size_t>(r) * maxColumn + cell.first] = cell.second;
        ++r;
    }
    if (rowCount) *rowCount = t->rows;
    if (columnCount) *columnCount = t->columns;
    return t;
}

QZsnmpVarBind* zrSnmpGetTableElement(zrSnmpTable* table, int rowCount, int row, int column) {
    if (!table || row < 0 || column < 0 || row >= table->rows || row >= rowCount || column >= table->columns)
        return nullptr;
    Impl* impl = static_cast<Impl*>(table->impl);
    return impl->cells[static_cast<size_t>(row) * static_cast<size_t>(table->columns) + static_cast<size_t>(column)];
}

void zrSnmpFreeTable(zrSnmpTable* table) {
    if (!table) return;
    Impl* impl = static_cast<Impl*>(table->impl);
    for (QZsnmpPdu* p : impl->answers) QZsnmpFreePdu(p);
    delete impl;
    delete table;
}
