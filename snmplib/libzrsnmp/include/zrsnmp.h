// The SNMP extension library: reading a whole table of an agent.
#pragma once

#include "qzsnmp.h"
#include "qzsnmp_api.h"

// A table as read: error_status 0 when the walk ended normally (the agent
// left the table or had nothing after it), else the SNMP error status, or
// -1 when an answer did not come. Release with zrSnmpFreeTable.
struct zrSnmpTable {
    int error_status;
    int rows;
    int columns;
    void* impl;
};

// Reads the table whose entry is base (column c, counted from 0, is
// base.(c+1)) by GetNext requests over session, and waits for it. Rows are
// the distinct instances in increasing order; columns run up to the
// highest column seen. *rowCount and *columnCount get the two counts.
// Null when nothing came back: no answer, an error on the first request, or
// no cell of the table at all.
zrSnmpTable* zrSnmpBlockingGetTable(QZsnmpSession* session, const ObjectID* base, int baseLength, int* rowCount,
                                    int* columnCount);

// The binding of one cell (row from 0, column from 0), or null when the
// agent had no such cell or the place is outside the table.
QZsnmpVarBind* zrSnmpGetTableElement(zrSnmpTable* table, int rowCount, int row, int column);

void zrSnmpFreeTable(zrSnmpTable* table);
