// Rows of the simple-connection and arc tables: one connection or arc
// mirrored into one object named after its endpoints and index.
#pragma once

#include "TableRow.h"
#include "vadoprotocol.h"

// Sconn and xArc both read their row through the entry they were built on and keep an object id, a
// name field and a name for each of the two ends. The ids and fields default to 0, which stands
// for an end with no object.
class Sconn : public TableRow {
public:
    explicit Sconn(Entry* e);
    ~Sconn() override = default;
    QZwObjectId createOrChange() override;
    QZwObjectId remove() override;
    QZwObjectId changeStatus() override;
    const char* labelText();
    static void makeName(SString& out, const char* local, long index);

    SconnProtocol protocol;
    QZwObjectId partnerObjectId = 0;
    QZwFieldId partnerNameFieldId = 0;
    SString partnerName;
    Protocol partnerProtocol;
    QZwObjectId localObjectId = 0;
    QZwFieldId localNameFieldId = 0;
    SString localName;
    Protocol localProtocol;

private:
    // A reference into the entry, not a copy: a write through it changes the entry's row.
    simpleConnectionEntryType& row() { return entry->getRow().simpleConnectionEntry; }
};

class xArc : public TableRow {
public:
    explicit xArc(Entry* e);
    ~xArc() override = default;
    QZwObjectId createOrChange() override;
    QZwObjectId remove() override;
    QZwObjectId changeStatus() override;
    // Copies the ids as they stand and looks nothing up, so either can come back 0.
    void getEndpoints(QZwObjectId& a, QZwObjectId& z) const {
        a = aEndpointObjectId;
        z = zEndpointObjectId;
    }
    // Takes both end names, where Sconn::makeName takes only the local one.
    static void makeName(SString& out, const char* a, const char* z, long index);

    ArcProtocol protocol;
    QZwObjectId aEndpointObjectId = 0;
    QZwFieldId aNameFieldId = 0;
    SString aName;
    QZwObjectId zEndpointObjectId = 0;
    QZwFieldId zNameFieldId = 0;
    SString zName;

private:
    arcEntryType& row() { return entry->getRow().arcEntry; }
};
