// The SNMPv1 traps that zrotd sends for the graph-topology daemon's
// notifications (vertex, graph and arc creation, deletion and state
// change), and the reader that takes such a trap back into its parts.
#pragma once

#include "qzsnmp.h"
#include "qzwdb.h"
#include "zrotentry.h"

#include <cstddef>
#include <string>

struct SnmpVarBindEMS;

enum : int32_t {
    ZROTD_VERTEX_CREATED = 0x70000030,
    ZROTD_VERTEX_DELETED = 0x70000031,
    ZROTD_VERTEX_STATE = 0x70000032,
    ZROTD_GRAPH_CREATED = 0x70000033,
    ZROTD_GRAPH_DELETED = 0x70000034,
    ZROTD_ARC_CREATED = 0x70000035,
    ZROTD_ARC_DELETED = 0x70000036,
    ZROTD_ARC_STATE = 0x70000037,
};

// Builds one trap per notification and sends it to UDP port 162 of this
// station, where trapd receives it.
class TrapSender {
public:
    explicit TrapSender(Entry* entry = nullptr);
    ~TrapSender();
    TrapSender(const TrapSender&) = delete;
    TrapSender& operator=(const TrapSender&) = delete;

    void setEntry(Entry* e);
    // 1: built and ready to send; 0: no trap for this entry (or a failure);
    // -1: idle.
    int buildTrap();
    bool send();
    // The trap built, for inspection (null when none).
    const QZsnmpPdu* pdu() const { return pdu_; }

private:
    void addInteger(const ObjectID* oid, long value);
    void addText(const ObjectID* oid, const char* text, size_t length);
    void addOctets(const ObjectID* oid, const OctetString* s);
    void addFiller();
    void fail();

    Entry* entry_;
    QZsnmpSession* session_;
    QZsnmpPdu* pdu_;
    int sendState_;
};

// A received topology trap taken apart (its variable bindings), and its
// readable text.
class TrapReader {
public:
    TrapReader(const SnmpVarBindEMS* bindings, int count);
    ~TrapReader();
    TrapReader(const TrapReader&) = delete;
    TrapReader& operator=(const TrapReader&) = delete;

    bool valid() const { return valid_; }
    int kind() const { return kind_; }  // 0 none, 1 vertex, 2 graph, 3 arc
    // The lines that fit into length bytes with the terminating zero.
    void format(char* buffer, size_t length) const;
    // The object database id of the object, 0 when unknown.
    QZwObjectId getObjectId() const;

private:
    int nameBinding_ = 0;
    std::string protocolA_, protocolZ_;  // text protocols (graphs)
    long numberA_ = 0, numberZ_ = 0;     // vertex protocols
    std::string nameA_, nameZ_, details_;
    int arcIndex_ = 0;
    bool hasDetails_ = false;
    int kind_ = 0;
    bool valid_ = false;
};
