// The socket transport to the graph-topology daemon.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "zrottransp.h"

namespace {

// Waits until fd is readable (events POLLIN) or writable (POLLOUT); -1
// without limit. 1 ready, 0 timed out, -1 failed.
int waitFor(int fd, short events, int timeoutMs) {
    for (;;) {
        pollfd p = {fd, events, 0};
        int r = poll(&p, 1, timeoutMs);
        // A signal starts the wait again with the full timeoutMs, so the total wait can be longer
        // than the value asked for.
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        // poll also counts a hang-up or an error on fd, so 1 means that the next recv or send will
        // not block, not that it will succeed.
        return r > 0 ? 1 : 0;
    }
}

// The pointer is taken by reference so that the field itself becomes null, which keeps the
// destructor from freeing the line a second time.
void closeLine(_phoneline*& pl) {
    delete pl;
    pl = nullptr;
}

}  // namespace

// Gathers exactly size bytes, however the stream splits them. A smaller result means that the peer
// closed or the read failed: with 4 bytes asked for and 3 received before a close, it returns 3.
// Callers therefore compare the result with the size they asked for.
int RecvMessage(int sock, int size, char* value) {
    if (sock < 0) return -1;
    int got = 0;
    while (got < size) {
        ssize_t r = recv(sock, value + got, static_cast<size_t>(size - got), 0);
        if (r > 0) {
            got += static_cast<int>(r);
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        // A socket left non-blocking by a send: wait for input, do not spin.
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (waitFor(sock, POLLIN, -1) < 0) return got;
            continue;
        }
        return got;
    }
    return size;
}

void ModifyBufferSize(_phoneline* pl, int size, int type) {
    // The option name comes in as type, for example SO_SNDBUF or SO_RCVBUF. A refusal by the
    // system is ignored and the old size stays.
    if (pl != nullptr && pl->id() >= 0) setsockopt(pl->id(), SOL_SOCKET, type, &size, sizeof size);
}

void SetNonBlockingIOMode(_phoneline* pl) {
    if (pl == nullptr || pl->id() < 0) return;
    int on = 1;
    ioctl(pl->id(), FIONBIO, &on);
}

// The list owns both the structs and their byte arrays. clearList comes last, as the list would
// otherwise keep pointers to freed memory.
void DestroyBufferTMSLst(ObjectLst& lst) {
    ObjectLstIter it(lst);
    for (void* p; (p = it++) != nullptr;) {
        bufferTypeTMS* b = static_cast<bufferTypeTMS*>(p);
        delete[] b->data;
        delete b;
    }
    lst.clearList();
}

void DestroyCmdLst(ObjectLst& lst) {
    ObjectLstIter it(lst);
    for (void* p; (p = it++) != nullptr;) delete static_cast<commandType*>(p);
    lst.clearList();
}

// appl works both ways: the id asked for goes in and the id granted comes out, written only once
// both lines are open. A failure leaves it unchanged and shows only in the error that is reported,
// since a constructor returns nothing.
TMSTranspPhone::TMSTranspPhone(unsigned int& appl, const char* servicePath, int port, const char* hostname)
    : havePendingPacket{0, 0}, phoneGet(nullptr), phoneNotif(nullptr), plGet(nullptr), plNotif(nullptr),
      applId(0) {
    const char* label = "TMSTranspPhone::TMSTranspPhone";
    phoneNotif = new (std::nothrow) _phone();
    phoneGet = new (std::nothrow) _phone();
    if (phoneNotif == nullptr || phoneGet == nullptr) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), label);
        return;
    }
    if (openConnectionGtm(servicePath, port, hostname, appl) != 0) {
        GtmForwardError(label);
        return;
    }
    GtmDebug(label, "\nthis=%p", static_cast<void*>(this));
    GtmMsg(static_cast<int>(0xB8000002u), label);
    appl = applId;
}

// Takes ownership of two lines that are already open. There is no handshake, so applId stays 0,
// and no phones are made; the destructor ends and deletes the lines.
TMSTranspPhone::TMSTranspPhone(_phoneline* phoneLnNotif, _phoneline* phoneLnGet)
    : havePendingPacket{0, 0}, phoneGet(nullptr), phoneNotif(nullptr), plGet(phoneLnGet),
      plNotif(phoneLnNotif), applId(0) {
    GtmDebug("TMSTranspPhone::TMSTranspPhone", "\nthis=%p", static_cast<void*>(this));
    GtmMsg(static_cast<int>(0xB8000001u), "TMSTranspPhone::TMSTranspPhone");
}

TMSTranspPhone::~TMSTranspPhone() {
    if (plNotif != nullptr) plNotif->enddata();
    if (plGet != nullptr) plGet->enddata();
    delete plNotif;
    delete plGet;
    delete phoneGet;
    delete phoneNotif;
}

// A missing line gives -1, which the send and receive paths refuse before they touch a socket.
int TMSTranspPhone::fdOf(int line) const {
    _phoneline* pl = lineOf(line);
    return pl != nullptr ? pl->id() : -1;
}

gtmReturnCode TMSTranspPhone::openConnectionGtm(const char* servicePath, int port, const char* host,
                                                unsigned int& appl) {
    const char* label = "TMSTranspPhone::openConnectionGtm";
    // Both calls share this copy. The GET request carries the caller's id, and the NOTIF request
    // carries the id from the first reply, which ties the two lines to one application. If the
    // caller passes 0 and the GET reply says 7, the NOTIF request goes out with 7. The caller's
    // own value is not touched here.
    unsigned int id = appl;
    gtmReturnCode rc = openPhoneCall(plGet, phoneGet, id, PDU_OPEN_GET, PDU_OPEN_GET_REPLY, servicePath, port, host);
    if (rc != 0) {
        GtmForwardError(label);
        return rc;
    }
    rc = openPhoneCall(plNotif, phoneNotif, id, PDU_OPEN_NOTIF, PDU_OPEN_NOTIF_REPLY, servicePath, port, host);
    if (rc != 0) {
        GtmForwardError(label);
        // One line is of no use without the other, so the GET side is taken down too. Both
        // pointers end up null and the destructor skips them.
        closeLine(plGet);
        delete phoneGet;
        phoneGet = nullptr;
        return rc;
    }
    applId = id;
    return 0;
}

gtmReturnCode TMSTranspPhone::openPhoneCall(_phoneline*& pl, _phone* ph, unsigned int& applIdInOut,
                                            uint32_t cmdCreation, uint32_t cmdResponse, const char* servicePath,
                                            int port, const char* host) {
    const char* label = "TMSTranspPhone::openPhoneCall";
    // The first match wins: path with host, path alone, port -1, host with port, port alone. Port
    // -1 selects GTM_SOCKET_PATH even when a host is given, because that test comes before the
    // host is looked at.
    if (servicePath != nullptr && host != nullptr) pl = ph->call(host, servicePath);
    else if (servicePath != nullptr) pl = ph->call(servicePath);
    else if (port == -1) pl = ph->call(GTM_SOCKET_PATH);
    else if (host != nullptr) pl = ph->call(host, port);
    else pl = ph->call(port);
    gtmReturnCode rc = 0;
    // The call can yield no line at all or a line without a descriptor. Whichever step fails from
    // here on, pl is closed and null on return, so a line whose handshake did not finish is never
    // kept.
    if (pl == nullptr || pl->id() < 0) {
        closeLine(pl);
        rc = gtmCode(GTM_NO_RESPONSE);
        GtmError(rc, label);
        return rc;
    }
    // The same four bytes serve both directions: the request goes out in network order and the
    // reply is read over it.
    uint32_t word = htonl(handshakeWord(cmdCreation, applIdInOut));
    if (pl->sendAndEnd(4, &word) != 0) {
        closeLine(pl);
        rc = gtmCode(GTM_SEND_FAILED);
    } else if (RecvMessage(pl->id(), 4, reinterpret_cast<char*>(&word)) != 4) {
        closeLine(pl);
        rc = gtmCode(GTM_RECEIVE_FAILED);
    } else {
        phonePDUHeaderType reply;
        reply.size = ntohl(word);
        if (pduCmd(reply) != cmdResponse) {
            closeLine(pl);
            rc = gtmCode(GTM_INVALID_PHONELINE_COMMAND);
        } else {
            // In a handshake reply the size part of the header holds the application id and not a
            // data length. An id of 0 is the peer's refusal.
            applIdInOut = pduSize(reply);
            if (applIdInOut == 0) {
                closeLine(pl);
                rc = gtmCode(GTM_CONNECTION_REJECTED);
            }
        }
    }
    GtmError(rc, label);
    return rc;
}

gtmReturnCode TMSTranspPhone::sendEntry(Entry& entry, unsigned int bitmore, commandType cmdIn) {
    // Only gtmQueryTable travels on the NOTIF line. Every other command uses GET, the line on
    // which recvEntryLst collects replies.
    int line = cmdIn == gtmQueryTable ? NOTIF : GET;
    gtmReturnCode rc = sendGenEntry(entry, cmdIn, line, bitmore, true);
    if (rc != 0) GtmForwardError("TMSTranspPhone::sendEntry");
    return rc;
}

gtmReturnCode TMSTranspPhone::send7603Notif(Entry& entry, unsigned char blocking) {
    // With blocking 0 a full socket gives an error, yet the packet that was cut short is kept and
    // goes out ahead of the next send on this line.
    gtmReturnCode rc = sendGenEntry(entry, gtmNoCommand, NOTIF, 0, blocking != 0);
    if (rc != 0) GtmForwardError("TMSTranspPhone::send7603Notif");
    return rc;
}

gtmReturnCode TMSTranspPhone::sendBuffer(bufferTypeTMS& buffer) { return sendBuffer(NOTIF, buffer, 0, true); }

gtmReturnCode TMSTranspPhone::sendGenEntry(Entry& entry, commandType cmd, int line, unsigned int bitmore,
                                           bool blocking) {
    entry.logToTracectl("SENDING VADO MESSAGE: ");
    bufferType b = nullptr;
    gtmReturnCode rc = packEntry(entry, b);
    if (rc != 0) {
        GtmForwardError("TMSTranspPhone::sendGenEntry bad return from packEntry");
        return rc;
    }
    // The size in the header counts the header itself, so it can serve directly as the number of
    // bytes to send.
    bufferHeaderType h = getBufferHeader(b);
    h.command = cmd;
    std::memcpy(b, &h, sizeof h);
    bufferTypeTMS tms = {static_cast<int>(h.size), b};
    rc = sendBuffer(line, tms, bitmore, blocking);
    if (rc != 0) GtmForwardError("TMSTranspPhone::sendGenEntry");
    // Freeing is right even after a failed send, because sendPDU keeps its own copy of a packet
    // that is still pending.
    delete[] b;
    return rc;
}

gtmReturnCode TMSTranspPhone::sendBuffer(int line, const bufferTypeTMS& buffer, unsigned int bitMore,
                                         bool blocking) {
    const char* label = "TMSTranspPhone::sendBuffer";
    if (lineOf(line) == nullptr) {
        GtmError(gtmCode(GTM_NOT_CONNECTED), label);
        return gtmCode(GTM_NOT_CONNECTED);
    }
    // The receiver reads packets of a fixed size, so a packet cut short must be completed before
    // anything new is sent; other bytes in between would shift every packet after it. If it still
    // cannot be completed, the new buffer is not sent at all.
    if (havePendingPacket[line]) {
        pendingPacketType& p = pendingPacket[line];
        if (sendPDU(line, blocking, p.data, p.isLastPacket != 0, p.numberOfBytesSent) != 0) {
            GtmError(gtmCode(GTM_SEND_FAILED), label);
            return gtmCode(GTM_SEND_FAILED);
        }
        // The buffer given to this call is the caller's next one: it is
        // sent, whether or not the completed packet ended its own buffer.
    }
    std::vector<char> packets;
    gtmReturnCode rc = cutIntoPackets(buffer, bitMore, packets);
    if (rc != 0) {
        GtmError(rc, label);
        return rc;
    }
    // Packets lie end to end at full size, so the division is exact. With three packets, i runs
    // from 0 to 2 and only packet 2 is marked as the last.
    size_t count = packets.size() / PDU_PACKET_SIZE;
    for (size_t i = 0; i < count; i++) {
        if (sendPDU(line, blocking, packets.data() + i * PDU_PACKET_SIZE, i + 1 == count, 0) != 0) {
            GtmError(gtmCode(GTM_SEND_FAILED), label);
            return gtmCode(GTM_SEND_FAILED);
        }
    }
    return 0;
}

bool TMSTranspPhone::readyToSend(int fd, bool blocking) {
    // The flag stays on the descriptor after this send. Later blocking sends and receives on the
    // same socket can therefore meet EAGAIN and have to wait and retry, as sendPDU and RecvMessage
    // do.
    if (!blocking) {
        int flags = fcntl(fd, F_GETFL);
        if (flags >= 0 && !(flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    }
    // A blocking caller waits without limit, while a timeout of 0 only looks. A full socket then
    // gives false with no error reported, unlike a failed poll.
    int r = waitFor(fd, POLLOUT, blocking ? -1 : 0);
    if (r < 0) {
        GtmError(gtmCode(GTM_SELECT_FAILED), "TMSTranspPhone::readyToSend");
        return false;
    }
    return r > 0;
}

gtmReturnCode TMSTranspPhone::sendPDU(int line, bool blocking, const char* encodedPDU, bool lastPDU,
                                      uint32_t pduOffset) {
    int fd = fdOf(line);
    // Cleared before the attempt and set again below if bytes remain, so the flag tells the
    // outcome of the latest attempt.
    havePendingPacket[line] = 0;
    // A new packet starts at 0. A pending one resumes where it stopped: with 100 bytes already
    // sent, the next byte to go is the one at offset 100.
    uint32_t sent = pduOffset;
    while (fd >= 0 && sent < PDU_PACKET_SIZE) {
        if (!readyToSend(fd, blocking)) break;
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; the SIGPIPE raised
        // otherwise would by default end the process.
        ssize_t r = ::send(fd, encodedPDU + sent, PDU_PACKET_SIZE - sent, MSG_NOSIGNAL);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && blocking) continue;
        if (r <= 0) break;
        sent += static_cast<uint32_t>(r);
        // Without blocking one send is tried; what is left waits for the
        // next send on this line.
        if (!blocking) break;
    }
    if (sent == PDU_PACKET_SIZE) return 0;
    pendingPacketType& p = pendingPacket[line];
    // A resumed packet already lies in p.data, and memcpy must not be given overlapping ranges.
    // The count stored next includes the bytes of earlier attempts, because sent began at
    // pduOffset.
    if (p.data != encodedPDU) std::memcpy(p.data, encodedPDU, PDU_PACKET_SIZE);
    p.numberOfBytesSent = sent;
    p.isLastPacket = lastPDU ? 1 : 0;
    // Any shortfall keeps the packet, whether the socket was full, the send failed or there was no
    // descriptor.
    havePendingPacket[line] = 1;
    return gtmCode(GTM_SEND_FAILED);
}

gtmReturnCode TMSTranspPhone::sendError(gtmReturnCode error) {
    const char* label = "TMSTranspPhone::sendError";
    char packet[PDU_PACKET_SIZE];
    // An error travels as one whole packet on the GET line, where the requester reads its replies.
    errorPacket(error, packet);
    if (plGet == nullptr || plGet->sendAndEnd(PDU_PACKET_SIZE, packet) != 0) {
        GtmError(gtmCode(GTM_SEND_FAILED), label);
        return gtmCode(GTM_SEND_FAILED);
    }
    return 0;
}

gtmReturnCode TMSTranspPhone::recvBuffer(int line, bufferTypeTMS& buffer, uint32_t* bufferBitMore) {
    int fd = fdOf(line);
    char label[64];
    if (fd < 0) {
        GtmError(gtmCode(GTM_RECEIVE_FAILED), "TMSTranspPhone::recvBuffer(pl=NULL)");
        return gtmCode(GTM_RECEIVE_FAILED);
    }
    snprintf(label, sizeof label, "TMSTranspPhone::recvBuffer(id=%d)", fd);
    PacketReassembly gather;
    char packet[PDU_PACKET_SIZE];
    // Each turn takes one packet. The time limit starts afresh for each packet and covers the wait
    // for its first input. A negative replyTimeoutMs turns it off, and the NOTIF line has none.
    for (;;) {
        // A manager that stops answering must not hold a caller that serves
        // others (a proxy) for ever.
        if (line == GET && replyTimeoutMs >= 0 && waitFor(fd, POLLIN, replyTimeoutMs) == 0) {
            GtmError(gtmCode(GTM_NO_RESPONSE), label);
            return gtmCode(GTM_NO_RESPONSE);
        }
        // A close between two packets and a close inside one both give a short count and are
        // treated alike.
        if (RecvMessage(fd, PDU_PACKET_SIZE, packet) != PDU_PACKET_SIZE) {
            GtmError(gtmCode(GTM_RECEIVE_FAILED), label);
            return gtmCode(GTM_RECEIVE_FAILED);
        }
        bool done = false;
        gtmReturnCode rc = gather.feed(packet, done);
        if (rc != 0) {
            // The code may be a peer's: its text is not a format to fill.
            GtmReportCode(rc, label);
            return rc;
        }
        if (done) break;
    }
    // Stands in for the flag when the caller passes null, as those who read a single buffer do.
    uint32_t scratch = 0;
    gtmReturnCode rc = gather.take(bufferBitMore != nullptr ? *bufferBitMore : scratch, buffer);
    if (rc != 0) GtmError(rc, label);
    return rc;
}

gtmReturnCode TMSTranspPhone::recvBufferLst(int line, ObjectLst& bufferLst) {
    const char* label = "TMSTranspPhone::recvBufferLst";
    // Starting at 1 makes the loop read at least one buffer. Each receive then replaces the value
    // with the flag of the buffer just read, so flags of 1, 1 and 0 give a list of three.
    uint32_t more = 1;
    gtmReturnCode rc = 0;
    while (more != 0) {
        bufferTypeTMS* b = new (std::nothrow) bufferTypeTMS{0, nullptr};
        if (b == nullptr) {
            rc = gtmCode(GTM_MEMORY_ERROR);
            GtmError(rc, label);
            break;
        }
        rc = recvBuffer(line, *b, &more);
        if (rc != 0) {
            GtmForwardError(label);
            delete b;
            break;
        }
        bufferLst.append(b);
    }
    // The result is all or nothing: a failure frees the buffers already gathered and empties the
    // list, which is why recvEntryLst can return at once without cleaning up.
    if (rc != 0) DestroyBufferTMSLst(bufferLst);
    return rc;
}

gtmReturnCode TMSTranspPhone::recvBufferLst(ObjectLst& bufferLst) { return recvBufferLst(GET, bufferLst); }

gtmReturnCode TMSTranspPhone::recvEntryLst(EntryLst*& entryLst) {
    const char* label = "TMSTranspPhone::recvEntryLst";
    ObjectLst buffers;
    gtmReturnCode rc = recvBufferLst(GET, buffers);
    if (rc != 0) {
        GtmForwardError(label);
        return rc;
    }
    if (buffers.length() == 0) {
        entryLst = nullptr;
        return 0;
    }
    // From here on the list belongs to the caller, even when unpack fails, so it has to be deleted
    // on either outcome. A failed receive above leaves entryLst untouched.
    entryLst = new (std::nothrow) EntryLst();
    if (entryLst == nullptr) {
        DestroyBufferTMSLst(buffers);
        GtmError(gtmCode(GTM_MEMORY_ERROR), label);
        return gtmCode(GTM_MEMORY_ERROR);
    }
    ObjectLst commands;
    rc = unpack(*entryLst, commands, buffers);
    if (rc != 0) GtmForwardError(label);
    DestroyBufferTMSLst(buffers);
    DestroyCmdLst(commands);
    entryLst->reset();
    return rc;
}

// Looks without waiting. A failed poll also counts as input, so that the receive which follows
// reports the error.
bool TMSTranspPhone::isAvailable(int line) {
    int fd = fdOf(line);
    // A closed line counts as having input: the receive then reports it.
    return fd < 0 || waitFor(fd, POLLIN, 0) != 0;
}

gtmReturnCode TMSTranspPhone::recvGenEntry(int line, Entry*& entry) {
    entry = nullptr;
    bufferTypeTMS b = {0, nullptr};
    gtmReturnCode rc = recvBuffer(line, b, nullptr);
    if (rc != 0) {
        GtmForwardError("TMSTranspPhone::recvGenEntry errror receiving TMSbuffer");
        return rc;
    }
    commandType command;
    rc = unpack(entry, b.data, command);
    // The raw bytes are freed before rc is tested, so both outcomes release them.
    delete[] b.data;
    if (rc != 0) {
        GtmForwardError("TMSTranspPhone::recvGenEntry error unpacking TMS buffer");
        // A failed unpack may leave an entry behind. Deleting null is allowed, so no test is
        // needed, and the caller is left with null.
        delete entry;
        entry = nullptr;
        return rc;
    }
    entry->logToTracectl("TMSTranspPhone::recvGenEntry RECEIVED VADO MESSAGE: ");
    return 0;
}

gtmReturnCode TMSTranspPhone::recvIndex(Entry*& entry) {
    entry = nullptr;
    // Nothing waiting is not an error: the result is 0 with a null entry, so callers must test the
    // entry as well as the code. Once some input is there, the read waits for the rest of the
    // buffer.
    if (!isAvailable(GET)) return 0;
    gtmReturnCode rc = recvGenEntry(GET, entry);
    if (rc != 0) GtmForwardError("TMSTranspPhone::recvIndex");
    return rc;
}

gtmReturnCode TMSTranspPhone::recv7603Notif(Entry*& entry) {
    entry = nullptr;
    // The same contract as recvIndex, on the NOTIF line.
    if (!isAvailable(NOTIF)) return 0;
    gtmReturnCode rc = recvGenEntry(NOTIF, entry);
    if (rc != 0) GtmForwardError("TMSTranspPhone::recv7603Notif bad return from  recvGenEntry()");
    return rc;
}

// Hands over one raw notification buffer without unpacking it. On success the caller owns both the
// struct and its bytes; 0 with a null buffer means that nothing was waiting.
gtmReturnCode TMSTranspPhone::recvBufferAssync(bufferTypeTMS*& buffer) {
    const char* label = "TMSTranspPhone::recvBufferAssync";
    buffer = nullptr;
    if (!isAvailable(NOTIF)) return 0;
    buffer = new (std::nothrow) bufferTypeTMS{0, nullptr};
    if (buffer == nullptr) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), label);
        return gtmCode(GTM_MEMORY_ERROR);
    }
    gtmReturnCode rc = recvBuffer(NOTIF, *buffer, nullptr);
    if (rc != 0) {
        GtmForwardError(label);
        delete buffer;
        buffer = nullptr;
    }
    return rc;
}

// Gives the descriptor of the line that carries notifications, or -1 when that line is not open.
gtmSocketIdType TMSTranspPhone::getSocketId() { return fdOf(NOTIF); }

namespace {
// Shared by every TMSTranspDS in the process. While a pointer is null, the matching send does
// nothing and returns 0.
dsQueryHandlerType dsQueryHandler = nullptr;
dsUpdateHandlerType dsUpdateHandler = nullptr;
}  // namespace

void TMSTranspDSInstallHandlers(dsQueryHandlerType query, dsUpdateHandlerType update) {
    dsQueryHandler = query;
    dsUpdateHandler = update;
}

// No socket is involved: the handler runs inside this call and puts its answer in flushRespLst,
// where recvEntryLst finds it. The previous answer is released first, so each query has to be
// received before the next one is sent.
gtmReturnCode TMSTranspDS::sendEntry(Entry& entry, unsigned int, commandType) {
    GtmError(0, "");
    flushRespLst.freeUp();
    if (dsQueryHandler == nullptr) return 0;
    gtmReturnCode rc = dsQueryHandler(entry, flushRespLst);
    if (rc != 0) GtmForwardError("TMSTranspDS::sendEntry");
    return rc;
}

// The handler has finished when this returns and its code is the result, so the blocking flag has
// no effect.
gtmReturnCode TMSTranspDS::send7603Notif(Entry& entry, unsigned char) {
    GtmError(0, "");
    if (dsUpdateHandler == nullptr) return 0;
    gtmReturnCode rc = dsUpdateHandler(entry);
    if (rc != 0) GtmForwardError("TMSTranspDS::send7603Notif");
    return rc;
}

gtmReturnCode TMSTranspDS::recvEntryLst(EntryLst*& entryLst) {
    // The caller owns this list. When the last query gave no entries, it gets an empty list, where
    // the socket transport may give null.
    entryLst = new (std::nothrow) EntryLst();
    if (entryLst == nullptr) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), "TMSTranspDS::recvEntryLst");
        return gtmCode(GTM_MEMORY_ERROR);
    }
    entryLst->appendLst(flushRespLst);
    return 0;
}
