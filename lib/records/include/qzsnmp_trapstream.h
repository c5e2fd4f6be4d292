// The trap stream: what the trap daemon trapd writes to every program
// connected to /usr/QZ/sockets/trapd.socket (or, on a client station, to the
// TCP service "zrtrapd-client"), and what the event channel writes back to it.
//
// The stream is a sequence of records. A record is a 24-byte header followed by
// `len` bytes: one complete BER-encoded SNMPv1 message. The header's words are
// in host byte order (both ends run on one machine, or on stations of the same
// architecture).
//
// Framing rules every reader relies on:
//  - trapd writes a record whole or not at all: a client that cannot keep up is
//    disconnected, never sent half a record and then something else;
//  - `len` of a trap record is from 1 to QZ_TRAPSTREAM_MAX_MESSAGE; a header
//    outside that range means the stream is corrupt, and the reader must drop
//    the connection rather than guess where the next record begins;
//  - a reader that finds only part of a record waiting keeps what it has and
//    waits for the rest (QZtrapStreamReader below does this).
//
// This header also fixes the enterprise under which the station's own events
// travel as traps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "qzsnmp_types.h"

#define QZ_TRAPD_SOCKET "/usr/QZ/sockets/trapd.socket"
#define QZ_TRAPD_CLIENT_SERVICE "zrtrapd-client"

// The header of every record.
struct trap_headerEMS {
    int32_t len;      // bytes of the message that follows
    uint32_t src;     // event source number of the sending channel; for a trap from the network
                      // (pid 0), the IPv4 address it came from, network order
    int32_t pid;      // process id of the sender of an event; 0 for a trap from the network
    int32_t time;     // when trapd received it, seconds since the epoch
    int32_t status;   // kind of record (QZ_TRAPSTREAM_TRAP and the channel's control records)
    uint32_t target;  // the trap's category in the trap configuration, or QZ_TRAPSTREAM_NO_CATEGORY
};
static_assert(sizeof(trap_headerEMS) == 24, "the stream header is six 32-bit words");

constexpr int QZ_TRAPSTREAM_HEADER_LEN = 24;
// The largest message: the largest UDP payload. Nothing bigger can arrive as
// a trap, so anything bigger in a header is corruption.
constexpr int32_t QZ_TRAPSTREAM_MAX_MESSAGE = 65507;
constexpr uint32_t QZ_TRAPSTREAM_NO_CATEGORY = 0xFFFFFFFFu;

// Record kinds (`status`). Programs that only read traps see nothing but
// QZ_TRAPSTREAM_TRAP. The others pass between the event channel and trapd:
// HELLO (no message; `src` the channel's source number, `target` its flags)
// opens a channel, and trapd answers it with ACK (no message) once the
// channel's flags are in force.
//
// A reader that wants to lose nothing across its own restart sends RESUME
// (an 8-byte message: the 64-bit sequence number of the last trap it took,
// host order; 0 when it took none of them, QZ_TRAPSTREAM_FROM_NOW when it has
// no place yet and wants the stream from now). trapd numbers every trap record it
// passes on, keeps the latest ones in a backlog, and answers with RESUMED
// (a 16-byte message: the sequence number of the next trap record to come,
// then how many traps after the one named had already left the backlog),
// followed by the rest from the backlog and then the live stream. From the
// answer on, each trap record is the next number: the reader counts. Trap
// records that reach it before the answer (trapd had not read the request
// yet) are not numbered and not replayed; a later RESUMED (after a replay
// that stopped short of them, or when the reader fell behind the backlog)
// sets the count again. Only a reader that sent RESUME ever gets RESUMED;
// the trap records themselves are the same for every reader.
enum : int32_t {
    QZ_TRAPSTREAM_TRAP = 0,
    QZ_TRAPSTREAM_HELLO = 0x45564831,    // "EVH1"
    QZ_TRAPSTREAM_ACK = 0x45564141,      // "EVAA"
    QZ_TRAPSTREAM_RESUME = 0x45565231,   // "EVR1"
    QZ_TRAPSTREAM_RESUMED = 0x45565241,  // "EVRA"
};
constexpr int32_t QZ_TRAPSTREAM_RESUME_LEN = 8;
constexpr uint64_t QZ_TRAPSTREAM_FROM_NOW = ~uint64_t(0);
constexpr int32_t QZ_TRAPSTREAM_RESUMED_LEN = 16;

// Flags of a HELLO (`target`).
enum : uint32_t {
    QZ_TRAPSTREAM_RECEIVES = 0x1,  // the channel wants the trap stream
};

// The enterprise of the station's own events: a trap of this enterprise with
// generic number 6 is an event sent through the event channel, its specific
// number the event id.
constexpr ObjectID QZ_EVENT_ENTERPRISE[] = {1, 3, 6, 1, 4, 1, 99, 12, 1};
constexpr int QZ_EVENT_ENTERPRISE_LEN = sizeof QZ_EVENT_ENTERPRISE / sizeof QZ_EVENT_ENTERPRISE[0];
#define QZ_EVENT_ENTERPRISE_TEXT "1.3.6.1.4.1.99.12.1"

// 1 when a header's fields can start a record: a control record carries no
// message (RESUME and RESUMED their fixed ones); a trap record carries 1 to
// QZ_TRAPSTREAM_MAX_MESSAGE bytes.
inline bool QZtrapStreamHeaderValid(const trap_headerEMS& h) {
    if (h.status == QZ_TRAPSTREAM_TRAP) return h.len > 0 && h.len <= QZ_TRAPSTREAM_MAX_MESSAGE;
    if (h.status == QZ_TRAPSTREAM_HELLO || h.status == QZ_TRAPSTREAM_ACK) return h.len == 0;
    if (h.status == QZ_TRAPSTREAM_RESUME) return h.len == QZ_TRAPSTREAM_RESUME_LEN;
    if (h.status == QZ_TRAPSTREAM_RESUMED) return h.len == QZ_TRAPSTREAM_RESUMED_LEN;
    return false;
}

// Reassembles records from whatever pieces the stream delivers. Feed it the
// bytes read (any split), then take complete records out with next(). After
// a corrupt header it stays failed: the connection must be dropped.
//
// The buffer grows to one record at most (header plus QZ_TRAPSTREAM_MAX_MESSAGE
// bytes), so a reader's memory stays bounded whatever the peer sends.
class QZtrapStreamReader {
public:
    QZtrapStreamReader() = default;
    QZtrapStreamReader(const QZtrapStreamReader&) = delete;
    QZtrapStreamReader& operator=(const QZtrapStreamReader&) = delete;
    ~QZtrapStreamReader() { delete[] buf_; }

    // How many bytes the reader wants next: the rest of the header, then the
    // rest of the message. Reading no more than this from the socket leaves
    // any further record in the socket, where select() still sees it.
    size_t wanted() const {
        if (failed_) return 0;
        if (have_ < QZ_TRAPSTREAM_HEADER_LEN) return QZ_TRAPSTREAM_HEADER_LEN - have_;
        return static_cast<size_t>(QZ_TRAPSTREAM_HEADER_LEN) + static_cast<size_t>(hdr_.len) - have_;
    }

    // Appends up to n bytes (at most wanted() are taken); returns how many were
    // taken, or -1 once the stream is corrupt.
    long feed(const void* data, size_t n) {
        if (failed_) return -1;
        const uint8_t* p = static_cast<const uint8_t*>(data);
        size_t taken = 0;
        while (taken < n && !failed_ && !complete()) {
            size_t want = wanted();
            size_t chunk = n - taken < want ? n - taken : want;
            if (have_ < QZ_TRAPSTREAM_HEADER_LEN) {
                std::memcpy(reinterpret_cast<uint8_t*>(&hdr_) + have_, p + taken, chunk);
                have_ += chunk;
                if (have_ == QZ_TRAPSTREAM_HEADER_LEN) {
                    if (!QZtrapStreamHeaderValid(hdr_)) {
                        failed_ = true;
                        return -1;
                    }
                    if (!reserve(static_cast<size_t>(hdr_.len))) {
                        failed_ = true;
                        return -1;
                    }
                }
            } else {
                std::memcpy(buf_ + (have_ - QZ_TRAPSTREAM_HEADER_LEN), p + taken, chunk);
                have_ += chunk;
            }
            taken += chunk;
        }
        return static_cast<long>(taken);
    }

    // True when a whole record is buffered.
    bool complete() const {
        return !failed_ && have_ >= QZ_TRAPSTREAM_HEADER_LEN &&
               have_ == static_cast<size_t>(QZ_TRAPSTREAM_HEADER_LEN) + static_cast<size_t>(hdr_.len);
    }
    bool failed() const { return failed_; }
    // True while part of a record is buffered (the stream ended mid-record
    // when the connection closes now).
    bool partial() const { return !failed_ && have_ > 0 && !complete(); }

    // The buffered record; valid until the next feed() or release().
    const trap_headerEMS& header() const { return hdr_; }
    const uint8_t* message() const { return buf_; }

    // Forgets the complete record, making room for the next.
    void release() { have_ = 0; }

private:
    bool reserve(size_t n) {
        if (n <= cap_) return true;
        uint8_t* b = new (std::nothrow) uint8_t[n];
        if (!b) return false;
        delete[] buf_;
        buf_ = b;
        cap_ = n;
        return true;
    }

    trap_headerEMS hdr_{};
    size_t have_ = 0;
    uint8_t* buf_ = nullptr;
    size_t cap_ = 0;
    bool failed_ = false;
};
