/*
 * Keeps the manager's side of one application's session: the ids of its two connections, its row
 * of subscription switches and the sizes of notifications already handed to the loop. Query
 * answers and error packets leave on the get line, notifications on the notification line.
 * Connections are looked up by id at each use, so a line that has gone shows up as a null
 * connection. setTrapVar writes the switches that isSetTrapVar reads, and pendingCount relies on
 * the sizes send7603Notif records.
 */
#include "gtmsession.h"

#include <cstring>
#include <vector>

#include "qzdaemon.h"
#include "zrotpack.h"
#include "zrotpackets.h"

namespace {

// The trap-generation field of a change, as the subscription row orders
// them (new, deleted, state, variable per class; graphs have no state):
// -1 for a change no field covers.
int fieldOf(tableIds table, gtmNotification notif) {
    int base;
    if (table == vertexTableId || table == sapTableId) base = 0;
    else if (table == simpleConnTableId || table == ulConnectionTableId) base = 4;
    else if (table == arcTableId || table == ulArcTableId) base = 8;
    else base = 12;
    switch (notif) {
        case gtmCreate: return base;
        case gtmDelete: return base + 1;
        // Graphs have no state field, so their variable switch sits one place earlier: 12 + 2 =
        // 14, while an arc's is 8 + 3 = 11.
        case gtmAVC: return base == 12 ? 14 : base + 3;
        case gtmStatus: return base == 12 ? -1 : base + 2;
        default: return -1;
    }
}

constexpr int kFields = 15;

}  // namespace

// Entries before the last are marked as followed by more; the last carries lastMore, so three rows
// sent one call at a time pass 1, 1, 0. On false the callers here send nothing.
bool gtmPackEntries(Entry* const* entries, size_t n, commandType command, std::vector<char>& packets,
                    unsigned lastMore) {
    PackHandler packer;
    for (size_t i = 0; i < n; i++) {
        bufferType b = nullptr;
        if (packer.packEntry(*entries[i], b) != 0) return false;
        bufferHeaderType h;
        std::memcpy(&h, b, sizeof h);
        h.command = command;
        std::memcpy(b, &h, sizeof h);
        bufferTypeTMS tms = {static_cast<int>(h.size), b};
        gtmReturnCode rc = cutIntoPackets(tms, i + 1 < n ? 1 : lastMore, packets);
        // Freed before the result is checked, so a failed cut does not leak the buffer.
        delete[] b;
        if (rc != 0) return false;
    }
    return true;
}

TopoMgrSessionGtm::TopoMgrSessionGtm(uint32_t applId, uint64_t getLine, uint64_t notifLine)
    : id(applId), get(getLine), notif(notifLine), trapVar(new Entry()) {
    trapVar->setTableId(trapGenerationId);
    trapVar->setNameBinding(static_cast<nameBinding7603Type>(0));
    trapVar->setNotifId(static_cast<gtmNotification>(0));
    trapVar->setValidAttributes(0xFFFF);
    for (int i = 0; i < kFields; i++) trapVar->getRow().slot[i].num = TRAP_OFF_7603;
}

TopoMgrSessionGtm::TopoMgrSessionGtm() = default;

TopoMgrSessionGtm::~TopoMgrSessionGtm() {
    if (trapVar != nullptr) GtmError(gtmCode(GTM_APPLICATION_DOWN), "TopoMgrSessionGtm::~TopoMgrSessionGtm");
}

int TopoMgrSessionGtm::setTrapVar(Entry& e) {
    if (trapVar == nullptr) {
        GtmError(gtmCode(GTM_INTERNAL_ERROR), "TopoMgrSessionGtm::setTrapVar");
        return gtmCode(GTM_INTERNAL_ERROR);
    }
    // Fields not selected keep their earlier setting: 0x1 followed by 0x2 leaves both switches as
    // sent.
    for (int i = 0; i < kFields; i++)
        if (e.getValidAttributes() & (1u << i)) trapVar->getRow().slot[i].num = e.getRow().slot[i].num;
    return 0;
}

bool TopoMgrSessionGtm::isSetTrapVar(gtmNotification n, tableIds t) {
    if (trapVar == nullptr) return false;
    GtmError(0, "");
    // fieldOf takes any table it does not know for a graph, so foreign ids must stop here.
    if (t < vertexTableId || t > sapTableId) {
        GtmError(gtmCode(GTM_INVALID_TABLE_ID), "TopoMgrSession::isSetTrapVar");
        return false;
    }
    int f = fieldOf(t, n);
    if (f < 0) {
        GtmError(gtmCode(GTM_TABLE_NOTIF_MISMATCH), "TopoMgrSession::isSetTrapVar");
        return false;
    }
    return trapVar->getRow().slot[f].num == TRAP_ON_7603;
}

int TopoMgrSessionGtm::sendGetResp(Entry& reply, unsigned more) {
    QZdConn* c = qzdFindConn(get);
    std::vector<char> packets;
    Entry* one = &reply;
    if (!gtmPackEntries(&one, 1, gtmQueryResponse, packets, more)) {
        GtmForwardError("TopoMgrSessionGtm::sendGetResp");
        return gtmCode(GTM_INTERNAL_ERROR);
    }
    if (c == nullptr || !qzdSend(c, packets.data(), packets.size())) return gtmCode(GTM_NOT_CONNECTED);
    return 0;
}

int TopoMgrSessionGtm::sendRespError(gtmReturnCode code) {
    QZdConn* c = qzdFindConn(get);
    char p[PDU_PACKET_SIZE];
    errorPacket(code, p);
    if (static_cast<uint32_t>(code) == GTM_EMPTY_ENTRY) GtmError(0, "");
    if (c == nullptr || !qzdSend(c, p, sizeof p)) return gtmCode(GTM_NOT_CONNECTED);
    return 0;
}

bool TopoMgrSessionGtm::send7603Notif(Entry& e) {
    QZdConn* c = qzdFindConn(notif);
    if (c == nullptr) return false;
    std::vector<char> packets;
    Entry* one = &e;
    // False is kept for a lost line; an entry that cannot be packed must not look like one.
    if (!gtmPackEntries(&one, 1, gtmNoCommand, packets)) return true;  // nothing to send of it
    if (!qzdSend(c, packets.data(), packets.size())) return false;
    queued.push_back(packets.size());
    return true;
}

size_t TopoMgrSessionGtm::pendingCount() {
    QZdConn* c = qzdFindConn(notif);
    size_t left = c != nullptr ? qzdPendingOutput(c) : 0;
    // The queue writes oldest first: the newest notifications whose bytes
    // cover what is left are the ones still waiting.
    size_t waiting = 0, covered = 0;
    // With sizes 300, 200, 200 and 250 bytes left, the two newest cover 400, so two are waiting
    // and the 300 is dropped. A partly written notification still counts.
    for (auto it = queued.rbegin(); it != queued.rend() && covered < left; ++it) {
        covered += *it;
        waiting++;
    }
    while (queued.size() > waiting) queued.pop_front();
    return waiting;
}

int TopoMgrSessionGtm::getSocketId() const {
    QZdConn* c = notif != 0 ? qzdFindConn(notif) : nullptr;
    return c != nullptr ? qzdFd(c) : -1;
}
