// The correlation client API.
#include "zrcorrelation.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "aotlog.h"
#include "esemessage.h"
#include "eventpducodec.h"
#include "qzwmsgchannel.h"

extern "C" {
// Shared by the whole process and left by the last call that set it. CorrelateReceive clears it on
// entry, which lets zrCorrelationRead tell a failure (nonzero) from a message that is not whole
// yet (0).
int zrCorrelationErrno = 0;
// Indexed by zrCorrelationErrno, so the order is part of the interface: 2 is the unavailable
// service, 16 the bad rule set. The null at index 18 is never handed out, as zrCorrelationErrorMsg
// stops at 17.
const char* zrCorrelationErrStrings[19] = {
    " No Error",
    " Memory allocation error",
    " Correlation service unavailable",
    " Bad parameter",
    " Bad parameter 1",
    " Bad parameter 2",
    " Bad parameter 3",
    " Bad parameter 4",
    " Bad parameter 5",
    " Nothing received",
    " Communications closed",
    " PDU parse error",
    " PDU memory error",
    " No callback defined",
    " Invalid State",
    " zrcorrd cannot connect to TRAPD",
    " Bad Ruleset File",
    " Registration Failure",
    nullptr,
};
const char* zrCorrelationErrUnknownString = " Invalid correlation error number";
}

// The bytes of an X session's messages as they arrive: the channel's line
// frames (a 4-byte length in network order, then that many bytes), and the
// message they carry so far.
struct zrCorrelationSessionInput {
    // Less than one whole frame between calls: takeWhole strips each frame as soon as it is
    // complete.
    std::string raw;
    // Frame payloads joined without their length words. A message may span several frames, and
    // bytes after its end stay here for the next call.
    std::string message;
    // Set at end of stream or on a read error; the socket is not read again after that.
    bool closed = false;
    bool progressed = false;  // the last read found a whole message
    bool waits = false;       // a synchronous session: a read waits for a whole message
};

namespace {

constexpr int kApiTrace = 0x800;
// How long a synchronous open waits for the daemon's answer to its register
// request: a daemon that takes the connection and never answers is as
// unavailable as one that is not there.
constexpr int kReplyDeadlineMs = 10000;

#define CORR_TRACE AOT_TRACE(kApiTrace)

// Adds names to the request rather than reading any. The list ends at a null pointer or at the
// first empty string, and a null list adds nothing. The copy is freed here only when the message
// refuses it.
bool readRulesets(_ESEMsg& req, const char* const* ruleSets) {
    for (const char* const* p = ruleSets; p && *p && **p; ++p) {
        char* copy = new (std::nothrow) char[std::strlen(*p) + 1];
        if (!copy) return false;
        std::strcpy(copy, *p);
        if (req.setStringParameter(&copy, 1) < 0) {
            delete[] copy;
            return false;
        }
    }
    return true;
}

int takeWhole(zrCorrelationSession* s, std::string& out);

// Also takes a half-built session: openSession zeroes the members, and deleting a null channel or
// input does nothing.
void destroy(zrCorrelationSession* s) {
    delete s->channel;
    delete s->input;
    delete s;
}

// Connects, sends the register request and makes the socket non-blocking. Without wait the session
// comes back still pending, and convert settles its state when the reply is read. With wait the
// result is either a connected session or null with zrCorrelationErrno set.
zrCorrelationSession* openSession(zrCorrelationCallback callback, void* userData, const char* const* ruleSets,
                                  int registerArg, bool wait) {
    auto* s = new (std::nothrow) zrCorrelationSession{};
    auto* ch = s ? new (std::nothrow) _MsgChannel : nullptr;
    if (!ch) {
        CORR_TRACE << " Unable to create session" << std::endl;
        delete s;
        zrCorrelationErrno = 1;
        return nullptr;
    }
    s->channel = ch;
    s->callback = callback;
    s->userData = userData;
    s->state = CORR_SESSION_NEW;
    bool called;
    if (getservbyname("zrcorrd", "tcp")) {
        called = ch->call("zrcorrd");
    } else {
        std::fputs(" no service defined for correlation in /etc/services. trying port 1666\n", stderr);
        called = ch->call(static_cast<int>(htons(1666)));  // the channel takes ports in network order
    }
    if (!called) {
        if (AotDebug.isSet(kApiTrace)) std::fputs(" unable to connect to correlation daemon\n", stderr);
        zrCorrelationErrno = 2;
        destroy(s);
        return nullptr;
    }
    _ESEMsg req(CORR_MSG_REGISTER);
    // The request's parameters go in a fixed order: this 100, the rule set names, the process id,
    // then registerArg. The first one that fails ends the chain and the open.
    int hundred = 100, pid = getpid();
    if (req.setIntParameter(&hundred, 0) < 0 || !readRulesets(req, ruleSets) || req.setIntParameter(&pid, 0) < 0 ||
        req.setIntParameter(&registerArg, 0) < 0) {
        CORR_TRACE << " unable to create register request" << std::endl;
        zrCorrelationErrno = 1;
        destroy(s);
        return nullptr;
    }
    req.send(ch);
    s->fd = ch->id();
    // Connected only once the daemon has said so.
    s->state = CORR_SESSION_PENDING;
    // Must exist before the first takeWhole, which uses it without a check.
    s->input = new (std::nothrow) zrCorrelationSessionInput;
    if (!s->input) {
        zrCorrelationErrno = 1;
        destroy(s);
        return nullptr;
    }
    // Reads never wait for the rest of a message the daemon has only begun.
    int flags = fcntl(s->fd, F_GETFL);
    // A failed F_GETFL gives -1, and or-ing into that would ask for every flag at once. With
    // O_NONBLOCK set, an empty socket shows up in takeWhole as EAGAIN and becomes its 0.
    if (flags >= 0) fcntl(s->fd, F_SETFL, flags | O_NONBLOCK);
    if (!wait) return s;
    s->input->waits = true;
    // The first message after the request is the reply, whatever its id.
    std::string whole;
    int got = 0;
    // The deadline covers the whole reply, not each wait: if part of it comes after 3000 ms, the
    // next poll gets 7000. A signal only costs the time already spent.
    for (int left = kReplyDeadlineMs; got == 0 && left > 0;) {
        got = takeWhole(s, whole);
        if (got != 0) break;
        timespec before{}, after{};
        clock_gettime(CLOCK_MONOTONIC, &before);
        pollfd p{s->fd, POLLIN, 0};
        if (poll(&p, 1, left) < 0 && errno != EINTR) break;
        clock_gettime(CLOCK_MONOTONIC, &after);
        // The nanosecond part may be negative and still adds up: from 3.9 s to 5.2 s is 2000 - 700
        // = 1300 ms.
        left -= int((after.tv_sec - before.tv_sec) * 1000 + (after.tv_nsec - before.tv_nsec) / 1000000);
        // The last poll may have ended with data just as the time ran out, so the socket is tried
        // once more before giving up.
        if (left <= 0) got = takeWhole(s, whole);
    }
    _ESEMsg reply;
    int code = 0;
    // A timeout (0), a broken connection (-1) and an undecodable reply all count as an unavailable
    // service.
    if (got <= 0 || reply.decode(whole.data(), whole.size()) != 0) {
        CORR_TRACE << " register response not received " << std::endl;
        zrCorrelationErrno = 2;
    } else if (reply.parameterCount() < 1 || reply.getFirstIntParameter(&code) < 0) {
        CORR_TRACE << " no RC returned on the register response" << std::endl;
        zrCorrelationErrno = 17;
    } else if (code == CORR_RC_OK) {
        s->state = CORR_SESSION_CONNECTED;
        zrCorrelationErrno = 0;
        return s;
    } else if (code == CORR_RC_BAD_RULESET) {
        zrCorrelationErrno = 16;
        CORR_TRACE << " Bad rule set name return code on register" << std::endl;
    } else {
        zrCorrelationErrno = 17;
        CORR_TRACE << " Unknown register return code" << std::endl;
    }
    // The refusals above all end here, each with its error already set, so the caller never sees a
    // session that failed to register.
    destroy(s);
    return nullptr;
}

// Moves the reader past the next parameter, whatever its type.
void skip(_ESEMsg& m, int type) {
    int i;
    unsigned long u;
    char* t;
    char** l;
    EseBlock b;
    switch (type) {
    case ESE_INT: m.getNextIntParameter(&i); break;
    case ESE_ULONG: m.getNextULongParameter(&u); break;
    case ESE_STRING: m.getNextStringParameter(&t); break;
    case ESE_STRINGLIST: m.getNextStringListParameter(&l); break;
    case ESE_BLOCK: m.getNextBlockParameter(&b); break;
    // A type not listed leaves the reader where it is.
    default: break;
    }
}

// The type is looked up by index but the value is read at the reader's position, so index must
// equal the number of parameters already consumed. A parameter that is no integer gives 0 and is
// still stepped over, which keeps the later fields in line.
long nextInt(_ESEMsg& m, int index) {
    int type = m.parameterType(index);
    if (type == ESE_INT) {
        int v = 0;
        m.getNextIntParameter(&v);
        return v;
    }
    if (type == ESE_ULONG) {
        unsigned long v = 0;
        m.getNextULongParameter(&v);
        return static_cast<long>(v);
    }
    skip(m, type);
    return 0;
}

// The notification of one whole message; null with the code when none.
zrCorrelationNotification* convert(zrCorrelationSession* s, _ESEMsg& m) {
    // Zeroed, so parameters the message lacks read as 0 and the pointers as null. Kind also starts
    // at 0, which zrCorrelationRead discards without calling the callback: that is how a good
    // register reply stays invisible to the application. zrCorrelationFreeNotification releases it
    // with free, so it must come from calloc.
    auto* n = static_cast<zrCorrelationNotification*>(std::calloc(1, sizeof(zrCorrelationNotification)));
    if (!n) {
        zrCorrelationErrno = 1;
        return nullptr;
    }
    int count = m.parameterCount();
    // Puts the reader on the first parameter, in step with index 0 in the calls below.
    m.rewind();
    if (m.id() == CORR_MSG_NOTIFY) {
        // A notification that comes while the session is pending counts as acceptance too.
        if (s->state == CORR_SESSION_PENDING) s->state = CORR_SESSION_CONNECTED;
        // Each field needs its own count, so a shorter message fills only the leading ones: with
        // four parameters status, causingCID and primeTime stay 0.
        if (count >= 1) n->kind = static_cast<int32_t>(nextInt(m, 0));
        if (count >= 2)
            n->cid = static_cast<uint32_t>(nextInt(m, 1));
        else
            CORR_TRACE << " no parm2 received " << std::endl;
        if (count >= 3) {
            if (m.parameterType(2) == ESE_BLOCK) {
                EseBlock b{0, nullptr};
                m.getNextBlockParameter(&b);
                auto* pdu = static_cast<QZsnmpPdu*>(std::calloc(1, sizeof(QZsnmpPdu)));
                if (!pdu) {
                    zrCorrelationErrno = 12;
                    std::free(n);
                    return nullptr;
                }
                if (b.length <= 0 || !b.bytes ||
                    decodeEventPdu(pdu, reinterpret_cast<const uint8_t*>(b.bytes), b.length) != 0) {
                    // The notification still goes out, with a null pdu and error 11, so a callback
                    // must test pdu before using it.
                    QZsnmpFreePdu(pdu);
                    zrCorrelationErrno = 11;
                } else {
                    n->pdu = pdu;
                }
            } else {
                // Delivered without its event rather than dropped.
                skip(m, m.parameterType(2));
                zrCorrelationErrno = 11;
            }
        }
        if (count >= 4) n->severity = static_cast<int32_t>(nextInt(m, 3));
        if (count >= 5) n->status = static_cast<int32_t>(nextInt(m, 4));
        if (count >= 6) n->causingCID = static_cast<uint32_t>(nextInt(m, 5));
        if (count >= 7) {
            n->causedCID = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t)));
            if (n->causedCID) *n->causedCID = static_cast<uint32_t>(nextInt(m, 6));
        }
        if (count >= 8) n->primeTime = static_cast<uint32_t>(nextInt(m, 7));
    } else if (m.id() == CORR_MSG_REGISTER_REPLY) {
        int code = 0;
        if (count < 1 || m.getFirstIntParameter(&code) < 0) {
            CORR_TRACE << " no RC returned on the register response" << std::endl;
        } else if (code == CORR_RC_OK) {
            if (s->state == CORR_SESSION_PENDING) s->state = CORR_SESSION_CONNECTED;
        } else if (code == CORR_RC_BAD_RULESET) {
            // Refused is final: CorrelateReceive turns down later reads with error 4. Kind -1
            // makes zrCorrelationRead take the socket out of Xt and tell the callback.
            s->state = CORR_SESSION_REFUSED;
            zrCorrelationErrno = 16;
            n->kind = -1;
            CORR_TRACE << " Bad rule set name return code on register" << std::endl;
        } else {
            CORR_TRACE << " Unknown register return code" << code << std::endl;
            s->state = CORR_SESSION_REFUSED;
            n->kind = -1;
            zrCorrelationErrno = 17;
        }
    } else {
        CORR_TRACE << " unknown message id from correlation daemon" << m.id() << std::endl;
    }
    return n;
}

// Copied rather than cast, since the word may lie at any alignment. The caller makes sure that
// four bytes are there.
uint32_t netWord(const char* at) {
    uint32_t w;
    std::memcpy(&w, at, 4);
    return ntohl(w);
}

// Takes from the socket without waiting, and no further than the frame it
// is in: a message after the one given out stays in the socket, where the
// application's select or poll on the session's descriptor still sees it.
// 1 with a whole message in out, 0 when none is whole yet, -1 when the
// connection ended or broke.
int takeWhole(zrCorrelationSession* s, std::string& out) {
    zrCorrelationSessionInput& in = *s->input;
    for (;;) {
        // Frames into the message.
        while (in.raw.size() >= 4) {
            uint32_t len = netWord(in.raw.data());
            // Checked before the frame is waited for, so a huge length cannot make the buffer
            // grow. The bytes stay in raw, so later calls fail the same way.
            if (len > static_cast<uint32_t>(QZW_MSG_MAX_BODY)) return -1;
            if (in.raw.size() < 4 + static_cast<size_t>(len)) break;
            in.message.append(in.raw, 4, len);
            in.raw.erase(0, 4 + static_cast<size_t>(len));
        }
        if (in.message.size() >= 4 && netWord(in.message.data()) != static_cast<uint32_t>(QZW_MSG_MAGIC)) return -1;
        if (in.message.size() >= static_cast<size_t>(QZW_MSG_HEADER_SIZE)) {
            // The header's word at offset 24 counts only the bytes after the header, hence the sum
            // below. What is given out includes the header, as decode is passed the whole message.
            uint32_t body = netWord(in.message.data() + 24);
            if (body > static_cast<uint32_t>(QZW_MSG_MAX_BODY)) return -1;
            size_t whole = QZW_MSG_HEADER_SIZE + static_cast<size_t>(body);
            if (in.message.size() >= whole) {
                out = in.message.substr(0, whole);
                in.message.erase(0, whole);
                return 1;
            }
        }
        if (in.closed) return -1;
        // The frame's length word, then the rest of the frame.
        const size_t wanted = in.raw.size() < 4 ? 4 - in.raw.size() : 4 + size_t(netWord(in.raw.data())) - in.raw.size();
        char buf[65536];
        // The loop above leaves raw short of a whole frame, so wanted is at least 1 and a read of
        // 0 can only mean end of stream. With a frame length of 10 and 7 bytes in raw, 4 + 10 - 7
        // = 7 are asked for.
        ssize_t n = ::read(s->fd, buf, std::min(wanted, sizeof buf));
        if (n > 0) {
            in.raw.append(buf, static_cast<size_t>(n));
            continue;
        }
        // What has come so far stays in raw and message, and the next call goes on from there.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
        if (n < 0 && errno == EINTR) continue;
        in.closed = true;
        return -1;
    }
}

}  // namespace

// Blocks until the daemon answers or the reply deadline passes. The callback may be null if the
// application calls CorrelateReceive itself; zrCorrelationRead needs one.
zrCorrelationSession* zrCorrelationOpen(zrCorrelationCallback callback, void* userData, const char* const* ruleSets,
                                        int registerArg) {
    zrCorrelationSession* s = openSession(callback, userData, ruleSets, registerArg, true);
    if (!s) {
        CORR_TRACE << " session creation failure" << std::endl;
        return nullptr;
    }
    // Lets a channel shutdown mark the session closed, which CorrelateReceive then reports as
    // error 10 instead of 9.
    s->channel->onShutdown(CorrelationChannelShutdown, s);
    s->xInputActive = 0;
    return s;
}

// Returns without waiting for the daemon's answer: a refusal arrives later, through the callback,
// as a notification of kind -1.
zrCorrelationSession* zrCorrelationXOpen(XtAppContext appContext, zrCorrelationCallback callback, void* userData,
                                         const char* const* ruleSets, int registerArg) {
    if (!appContext) {
        zrCorrelationErrno = 4;
        CORR_TRACE << " app_context is NULL in zrCorrelationXOpen()" << std::endl;
        return nullptr;
    }
    if (!callback) {
        zrCorrelationErrno = 5;
        CORR_TRACE << " callback is NULL in zrCorrelationXOpen()" << std::endl;
        return nullptr;
    }
    zrCorrelationSession* s = openSession(callback, userData, ruleSets, registerArg, false);
    if (!s) {
        CORR_TRACE << " session creation failure" << std::endl;
        return nullptr;
    }
    CORR_TRACE << "Adding socket to X. fd=" << s->fd << std::endl;
    // Xt keeps the session pointer as client data, so the input has to be removed before the
    // session is freed; zrCorrelationXClose does both in that order.
    s->inputId = XtAppAddInput(appContext, s->fd, reinterpret_cast<XtPointer>(XtInputReadMask | XtInputExceptMask),
                               _zrCorrelationXRead, s);
    s->xInputActive = 1;
    s->appContext = appContext;
    return s;
}

// Gives a notification that the caller must free, or null. Null with zrCorrelationErrno 0 happens
// only on an X session whose message is still incomplete; null with another value is a failure. A
// lost connection is not null but a notification of kind -1.
zrCorrelationNotification* CorrelateReceive(zrCorrelationSession* s) {
    zrCorrelationErrno = 0;
    if (!s) {
        CORR_TRACE << " session is NULL" << std::endl;
        zrCorrelationErrno = 3;
        return nullptr;
    }
    if (!s->channel) {
        CORR_TRACE << " Message channel is NULL" << std::endl;
        zrCorrelationErrno = 4;
        return nullptr;
    }
    // Pending must pass, because an X session reads its own register reply through here.
    if (s->state != CORR_SESSION_CONNECTED && s->state != CORR_SESSION_PENDING) {
        CORR_TRACE << " Correlation session is not connected" << std::endl;
        zrCorrelationErrno = 4;
        return nullptr;
    }
    _ESEMsg m;
    int got;
    std::string whole;
    int r = takeWhole(s, whole);
    // A synchronous session waits for the whole message; the X loop comes
    // back when there is more.
    while (r == 0 && s->input->waits) {
        pollfd p{s->fd, POLLIN, 0};
        // No time limit here, unlike the open. A poll failure other than a signal leaves r at 0
        // and ends below as kind -1 with error 9.
        if (poll(&p, 1, -1) < 0 && errno != EINTR) break;
        r = takeWhole(s, whole);
    }
    s->input->progressed = r > 0;
    if (r == 0 && !s->input->waits) return nullptr;  // the rest of the message has not come yet
    got = r > 0 ? m.decode(whole.data(), whole.size()) : -1;
    // The channel's end, as a receive on it ends it: the shutdown hook runs.
    if (r < 0 && s->input->waits) s->channel->shutdown();
    if (got != 0) {
        auto* n = static_cast<zrCorrelationNotification*>(std::calloc(1, sizeof(zrCorrelationNotification)));
        if (!n) {
            zrCorrelationErrno = 1;
            return nullptr;
        }
        // Read after the shutdown above, whose hook may just have changed the state.
        // zrCorrelationXOpen sets no hook, so an X session gets 9.
        zrCorrelationErrno = s->state == CORR_SESSION_CLOSED ? 10 : 9;
        n->kind = -1;
        return n;
    }
    return convert(s, m);
}

// Returns -1 only when there is nothing to deliver because of an error; an incomplete message, a
// discarded one and a delivered one all give 0. A notification passed to the callback is not freed
// here, so the receiver has to free it.
int zrCorrelationRead(zrCorrelationSession* s) {
    if (!s || !s->callback) {
        zrCorrelationErrno = 13;
        return -1;
    }
    zrCorrelationNotification* n = CorrelateReceive(s);
    if (!n) {
        if (zrCorrelationErrno != 0) {
            AOT_ERROR << "no notification from CorrelateReceive" << std::endl;
            return -1;
        }
        return 0;
    }
    // An ended connection stays readable, and Xt would call back for it without end, so the input
    // goes before the callback is told.
    if (n->kind == -1 && s->xInputActive) {
        CORR_TRACE << " Removing correlation socket from X" << std::endl;
        XtRemoveInput(s->inputId);
        s->xInputActive = 0;
        s->callback(n, s->userData);
        return 0;
    }
    if (n->kind == 0) {
        zrCorrelationFreeNotification(n);
        return 0;
    }
    s->callback(n, s->userData);
    return 0;
}

void _zrCorrelationXRead(XtPointer data, int*, XtInputId*) {
    auto* s = static_cast<zrCorrelationSession*>(data);
    if (!s) return;
    // Every message that is whole by now; a part waits for the rest.
    do {
        // Repeated because one frame can carry the end of one message and all of the next. Those
        // bytes have already left the socket, so Xt would not report them.
        if (zrCorrelationRead(s) < 0) {
            CORR_TRACE << " Error returned from zrCorrelationRead(). session=" << static_cast<void*>(s) << std::endl;
            return;
        }
    } while (s->xInputActive && s->input && s->input->progressed &&
             (s->state == CORR_SESSION_CONNECTED || s->state == CORR_SESSION_PENDING));
}

int zrCorrelationFreeNotification(zrCorrelationNotification* n) {
    if (!n) return 0;
    if (n->pdu) QZsnmpFreePdu(n->pdu);
    std::free(n->causedCID);
    std::free(n);
    return 0;
}

// Leaves any Xt input in place, so a session from zrCorrelationXOpen goes through
// zrCorrelationXClose instead.
void zrCorrelationClose(zrCorrelationSession* s) {
    if (!s) return;
    CORR_TRACE << "closing correlation for session " << static_cast<void*>(s) << std::endl;
    // Cleared before the channel is deleted, so that closing it does not call back into a session
    // being torn down.
    if (s->channel) s->channel->onShutdown(nullptr, nullptr);
    destroy(s);
}

void zrCorrelationXClose(zrCorrelationSession* s) {
    if (!s) return;
    CORR_TRACE << " Closing correlation for session with X " << static_cast<void*>(s) << std::endl;
    if (s->xInputActive) {
        XtRemoveInput(s->inputId);
        s->xInputActive = 0;
    }
    zrCorrelationClose(s);
}

const char* zrCorrelationErrorMsg(int code) {
    return code >= 0 && code <= 17 ? zrCorrelationErrStrings[code] : zrCorrelationErrUnknownString;
}

// Only marks the state and frees nothing, since CorrelateReceive is still using the session when
// its own shutdown call leads here.
void CorrelationChannelShutdown(void* session) {
    auto* s = static_cast<zrCorrelationSession*>(session);
    CORR_TRACE << "MsgChannel shutdown on " << session << std::endl;
    if (s) s->state = CORR_SESSION_CLOSED;
}
