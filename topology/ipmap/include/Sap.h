// A row of the service-access-point table: a vertex that uses or provides
// another protocol as its access point. The objects of the two ends are one
// device and are merged; when the access point goes, the protocols reached
// through it move to an object of their own again.
#pragma once

#include <set>
#include <string>

#include "TableRow.h"
#include "vadoprotocol.h"

class Sap : public TableRow {
public:
    explicit Sap(Entry* e);
    ~Sap() override = default;
    QZwObjectId createOrChange() override;
    QZwObjectId remove() override;
    void recordSap(QZwObjectId obj);
    // The protocols reached from p through provided and used access points.
    void collectConnected(QZwObjectId obj, const std::string& p, std::set<std::string>& out);
    QZwObjectId splitObject(Protocol& p);
    Protocol& vertexProtocolOf() { return vertexProtocol; }

    QZwFieldId sapNameFieldId = 0;
    SString sapAddress;
    Protocol vertexProtocol;
    Protocol sapProtocol;
    bool isProvided = false;
    QZwObjectId sapObjectId = 0;

private:
    sapEntryType& row() { return entry->getRow().sapEntry; }
    QZwObjectId searchSapObject();
    int sapNumber() { return static_cast<vertexProtocol7603Type>(sapProtocol); }
};
