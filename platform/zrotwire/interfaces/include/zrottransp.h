// Transports between a topology-manager session and the graph-topology
// daemon: the socket transport over a get line and a notification line, and
// the in-process transport of the data storage side, which moves nothing.
#pragma once

#include "qzobjectlst.h"
#include "zrotentry.h"
#include "zrotpack.h"
#include "zrotpackets.h"
#include "zrotphone.h"

typedef int gtmSocketIdType;

#define GTM_SOCKET_PATH "/usr/QZ/sockets/gtm.socket"

enum : uint32_t {
    GTM_RECEIVE_FAILED = 0x88000000u,
    GTM_SEND_FAILED = 0x88000001u,
    GTM_SELECT_FAILED = 0xC800000Eu,
    GTM_NO_RESPONSE = 0xE800000Fu,
    GTM_INVALID_PHONELINE_COMMAND = 0xE8000010u,
    GTM_CONNECTION_REJECTED = 0xE8000011u,
    GTM_BUFFER_TOO_LARGE = 0xE8000012u,
    GTM_INVALID_BUFFER = 0xC8000019u,
};

class TMSTransp {
public:
    virtual ~TMSTransp() {}
    virtual gtmReturnCode sendEntry(Entry& entry, unsigned int bitmore, commandType cmdIn) = 0;
    virtual gtmReturnCode sendError(gtmReturnCode error) = 0;
    virtual gtmReturnCode recvIndex(Entry*& entry) = 0;
    virtual gtmReturnCode send7603Notif(Entry& entry, unsigned char blocking) = 0;
    virtual gtmReturnCode recv7603Notif(Entry*& entry) = 0;
    virtual gtmReturnCode sendBuffer(bufferTypeTMS& buffer) = 0;
    virtual gtmReturnCode recvBufferAssync(bufferTypeTMS*& buffer) = 0;
    virtual gtmReturnCode recvBufferLst(ObjectLst& bufferLst) = 0;
    virtual gtmReturnCode recvEntryLst(EntryLst*& entryLst) = 0;
    virtual gtmSocketIdType getSocketId() = 0;
    // How long a reply may keep the caller waiting for each of its packets
    // (negative: without limit); then GTM_NO_RESPONSE. Only where replies
    // travel on a line of their own.
    virtual void setReplyTimeout(int) {}
};

struct pendingPacketType {
    char data[PDU_PACKET_SIZE];
    uint32_t numberOfBytesSent;
    int isLastPacket;
};

class TMSTranspPhone : public TMSTransp, private PackHandler {
public:
    // Calls the daemon: servicePath with hostname is that TCP service there;
    // servicePath alone a UNIX path ("/...") or a local TCP service; neither
    // and port -1 the daemon's local socket; else that TCP port (network
    // order). The result is left in the gtm error state.
    TMSTranspPhone(unsigned int& appl, const char* servicePath, int port, const char* hostname);
    // The daemon's side: two lines already accepted, owned from now on.
    TMSTranspPhone(_phoneline* phoneLnNotif, _phoneline* phoneLnGet);
    ~TMSTranspPhone() override;
    TMSTranspPhone(const TMSTranspPhone&) = delete;
    TMSTranspPhone& operator=(const TMSTranspPhone&) = delete;

    gtmReturnCode sendEntry(Entry& entry, unsigned int bitmore, commandType cmdIn) override;
    gtmReturnCode sendError(gtmReturnCode error) override;
    gtmReturnCode recvIndex(Entry*& entry) override;
    gtmReturnCode send7603Notif(Entry& entry, unsigned char blocking) override;
    gtmReturnCode recv7603Notif(Entry*& entry) override;
    gtmReturnCode sendBuffer(bufferTypeTMS& buffer) override;
    gtmReturnCode recvBufferAssync(bufferTypeTMS*& buffer) override;
    gtmReturnCode recvBufferLst(ObjectLst& bufferLst) override;
    gtmReturnCode recvEntryLst(EntryLst*& entryLst) override;
    gtmSocketIdType getSocketId() override;
    void setReplyTimeout(int ms) override { replyTimeoutMs = ms; }

    unsigned int getApplId() const { return applId; }

private:
    enum { GET = 0, NOTIF = 1 };
    gtmReturnCode openConnectionGtm(const char* servicePath, int port, const char* host, unsigned int& appl);
    gtmReturnCode openPhoneCall(_phoneline*& pl, _phone* ph, unsigned int& applIdInOut, uint32_t cmdCreation,
                                uint32_t cmdResponse, const char* servicePath, int port, const char* host);
    gtmReturnCode sendGenEntry(Entry& entry, commandType cmd, int line, unsigned int bitmore, bool blocking);
    gtmReturnCode recvGenEntry(int line, Entry*& entry);
    gtmReturnCode sendBuffer(int line, const bufferTypeTMS& buffer, unsigned int bitMore, bool blocking);
    gtmReturnCode sendPDU(int line, bool blocking, const char* encodedPDU, bool lastPDU, uint32_t pduOffset);
    bool readyToSend(int fd, bool blocking);
    gtmReturnCode recvBuffer(int line, bufferTypeTMS& buffer, uint32_t* bufferBitMore);
    gtmReturnCode recvBufferLst(int line, ObjectLst& bufferLst);
    bool isAvailable(int line);
    _phoneline* lineOf(int line) const { return line == GET ? plGet : plNotif; }
    int fdOf(int line) const;

    // One pending packet per line: a packet is completed on the line it
    // started on, never on the other.
    pendingPacketType pendingPacket[2];
    int havePendingPacket[2];
    _phone* phoneGet;
    _phone* phoneNotif;
    _phoneline* plGet;
    _phoneline* plNotif;
    unsigned int applId;
    int replyTimeoutMs = -1;
};

// The in-process transport reaches the model of its own process through
// the handlers the model installs (this library lies below the model): the
// query handler appends the answers, as entries of their own, to the list;
// the update handler applies one update. Without them a query finds
// nothing and an update is dropped.
typedef gtmReturnCode (*dsQueryHandlerType)(Entry& query, EntryLst& answers);
typedef gtmReturnCode (*dsUpdateHandlerType)(Entry& update);
void TMSTranspDSInstallHandlers(dsQueryHandlerType query, dsUpdateHandlerType update);

class TMSTranspDS : public TMSTransp {
public:
    TMSTranspDS() {}
    ~TMSTranspDS() override { flushRespLst.freeUp(); }
    // A query: its answers wait for recvEntryLst.
    gtmReturnCode sendEntry(Entry& entry, unsigned int, commandType) override;
    gtmReturnCode sendError(gtmReturnCode) override { return 0; }
    gtmReturnCode recvIndex(Entry*& entry) override { entry = nullptr; return 0; }
    // An update, applied at once.
    gtmReturnCode send7603Notif(Entry& entry, unsigned char) override;
    gtmReturnCode recv7603Notif(Entry*& entry) override { entry = nullptr; return 0; }
    gtmReturnCode sendBuffer(bufferTypeTMS&) override { return 0; }
    gtmReturnCode recvBufferAssync(bufferTypeTMS*& buffer) override { buffer = nullptr; return 0; }
    gtmReturnCode recvBufferLst(ObjectLst&) override { return 0; }
    // A new list holding the answers of the last query, which the
    // transport forgets.
    gtmReturnCode recvEntryLst(EntryLst*& entryLst) override;
    gtmSocketIdType getSocketId() override { return 0; }

private:
    EntryLst flushRespLst;
};

// Reads exactly size bytes from a socket (any descriptor from 0 up), waiting
// for input; fewer when the peer ends or the socket fails.
int RecvMessage(int sock, int size, char* value);
void ModifyBufferSize(_phoneline* pl, int size, int type);
void SetNonBlockingIOMode(_phoneline* pl);
void DestroyBufferTMSLst(ObjectLst& lst);
void DestroyCmdLst(ObjectLst& lst);
