// The receive path over messages of our own making: a session bound to the
// real pmd has its connection swapped for one end of a socket pair, and
// the test writes the postmaster's read responses (built with pmd's own
// message writer) into the other end. Each message kind becomes its object
// on its request's entry or as an indication; garbled, misplaced and
// unknown PDUs give communications errors on the session and nothing else;
// postmaster error reports fail their request or end a synchronous wait; a
// header claiming more than its message ends the session.
#include <dlfcn.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "cmis_standin.h"
#include "snmp_request_standin.h"
#include "pmd_fixture.h"
#include "psmessages.h"
#include "qztest.h"
#include "service_queries.h"
#include "xmp_ber.h"
#include "xmp_queue.h"
#include "xmp_services.h"
#include "xmp_tarn.h"
#include "xom_fixture.h"

namespace {
// The waits of the receive path, counted while a test asks for it.
bool gCountPolls = false;
// Goes up while gCountPolls is set, whichever thread calls poll; the test that uses it resets it
// first.
int gPolls = 0;
}  // namespace

// Defined in the test program, this poll takes the place of the C library's for calls resolved
// through the dynamic linker. It counts and then passes the call on, so waits behave as usual.
extern "C" int poll(struct pollfd* fds, nfds_t n, int timeout) {
    using Poll = int (*)(struct pollfd*, nfds_t, int);
    // RTLD_NEXT finds the definition after this one; a plain lookup could return this function and
    // recurse without end. The static keeps the result of the first call.
    static const Poll real = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "poll"));
    if (gCountPolls) ++gPolls;
    return real(fds, n, timeout);
}

namespace {

using namespace cmisstandin;
using Bytes = std::vector<OM_uint8>;
using svctest::intOf;
using svctest::isClass;
using svctest::paramOf;

// Fixture for a session whose postmaster is the test. A confirmation takes four steps in order:
// expect() leaves the request's entry, send() writes the message, pump() lets the session read it,
// and receive() fetches the outcome. Indications need no entry.
class Receive : public xomtest::XomTest {
protected:
    void SetUp() override {
        xomtest::registerPackageOnce<cmisstandin::kPackage>();
        xomtest::registerPackageOnce<snmpreq::kSnmpPackage>();
        xomtest::XomTest::SetUp();
        // The group and the service entry for pmd are in place before pmd starts and before
        // mp_bind.
        ASSERT_TRUE(qztest::overlayGroup("qz", pmdtest::kQzGid));
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "pmd " + std::to_string(pmdtest::kPort) + "/tcp\n"));
        pmdtest::startPmd({"-raw-request-port", std::to_string(pmdtest::kRawRequestPort), "-raw-trap-port",
                           std::to_string(pmdtest::kRawTrapPort)},
                          {}, &pid_);
        // The bind runs against the real pmd, so the session is set up by the normal path before
        // its connection is swapped.
        ASSERT_EQ(mp_bind(nullptr, ws, &session_), MP_SUCCESS) << pmdtest::pmdLog();
        OM_uint32 index = 0, present = 0;
        void* slot = nullptr;
        ASSERT_EQ(_mp_type_query(rec(session_), MP_FILE_DESCRIPTOR, &index, &present, &slot), OM_SUCCESS);
        int fd = *static_cast<OM_sint32*>(slot);
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        // The client's tables keep the descriptor; what it reads is now ours.
        ASSERT_EQ(dup2(sv[0], fd), fd);
        // fd is now the one reference to this end. With sv[0] still open, closing fd would not
        // close the session's side of the pair.
        close(sv[0]);
        peer_ = sv[1];
    }
    void TearDown() override {
        // peer_ is -1 when a test has closed it already or SetUp ended early. gtest calls TearDown
        // even after a fatal failure in SetUp, so both peer_ and pid_ are tested.
        if (peer_ >= 0) close(peer_);
        xomtest::XomTest::TearDown();
        if (pid_ > 0) qztest::stopProgram(pid_);
    }
    // A confirmation entry as a request of operation op would leave.
    IMP_SAF_QUEUE* expect(OM_sint32 id, OM_sint32 op, OM_sint32 pei = PEI_CMACMIS, bool async = true) {
        // The entry is linked into the session's confirmation list and also entered in its index.
        // q->id is the number that the tid of a response must match; q->tid is something else, the
        // calling thread's. Tests may look at the returned entry but do not free it.
        IMP_SAF_QUEUE* q = _mp_saf_queue_new();
        q->id = id;
        q->fu_op = op;
        q->pei_type = pei;
        q->async = async ? OM_TRUE : OM_FALSE;
        q->tid = _get_tid();
        LINK_list_head* head = _mp_confirm_queue(rec(session_), OM_TRUE);
        EXPECT_EQ(_mp_link_add_to_end(&q->link, head), OM_SUCCESS);
        _mp_confirm_index_add(rec(session_), q);
        return q;
    }
    // r is a copy, so pointing it at pdu does not touch the caller's message, and a caller can
    // reuse its ReadRsp with another tid.
    void send(pmd::ReadRsp r, const Bytes& pdu) {
        r.contents = pdu.data();
        r.contentsLen = pdu.size();
        r.hasContents = !pdu.empty();
        // A length set by the caller stays, which lets a test announce more octets than it sends.
        // Zero means the real size.
        if (r.length == 0) r.length = static_cast<int>(pdu.size());
        pmd::Octets msg;
        ASSERT_TRUE(pmd::encodeReadRsp(r, &msg));
        ASSERT_EQ(write(peer_, msg.data(), msg.size()), static_cast<ssize_t>(msg.size()));
    }
    // Builds the header of a response to request tid. With more set it is one of several linked
    // replies and the request stays open; otherwise it is the last. SNMP tests change peiType
    // afterwards.
    static pmd::ReadRsp confirmation(int tid, int op, bool more = false) {
        pmd::ReadRsp r;
        r.tid = tid;
        r.mode = pmd::kModeConfirmation;
        r.op = op;
        r.peiType = pmd::kPeiCmis;
        r.link = more ? pmd::kLinkMore : pmd::kLinkLast;
        return r;
    }
    static pmd::ReadRsp indication(int tid, int op, int peiType = pmd::kPeiCmis) {
        pmd::ReadRsp r;
        r.tid = tid;
        r.mode = pmd::kModeIndication;
        r.op = op;
        r.peiType = peiType;
        return r;
    }
    // What one mp_receive call gave back. rext and aext, when they are objects, belong to the test
    // and are deleted by it; status can be an object too, once the session has ended.
    struct Got {
        MP_status status = MP_SUCCESS;
        OM_sint32 primitive = 0, mode = 0, completion = 0, id = 0;
        MP_status rext = MP_SUCCESS;
        OM_private_object aext = nullptr;
    };
    Got receive() {
        Got g;
        g.status = mp_receive(session_, &g.primitive, &g.mode, &g.completion, &g.rext, &g.aext, &g.id);
        return g;
    }
    // The PDU of an error object, as a response would carry it.
    Bytes errorPdu(const OM_uint8* cls, OM_sint32 problem) {
        OM_private_object e = make(common(cls));
        // Compares addresses, not octets: the caller has to pass kProcessingFailureOid itself, as
        // a copy of the same identifier would skip this branch.
        if (cls == kProcessingFailureOid) {
            OM_private_object oc = make(common(cmiserr::kObjectClassOid));
            xomtest::Source local{xomtest::intDesc(cmiserr::MP_LOCAL_FORM, 3)};
            EXPECT_EQ(om_put(oc, OM_REPLACE_ALL, local.obj(), nullptr, 0, 0), OM_SUCCESS);
            xomtest::Source s{xomtest::objDesc(cmiserr::MP_MANAGED_OBJECT_CLASS, oc)};
            EXPECT_EQ(om_put(e, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_SUCCESS);
            om_delete(oc);
        }
        // A negative problem means that the error is sent without one.
        if (problem >= 0) {
            xomtest::Source s{xomtest::intDesc(MP_PROBLEM, problem, OM_S_ENUMERATION)};
            EXPECT_EQ(om_put(e, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_SUCCESS);
        }
        IMP_ENCODE enc;
        EXPECT_EQ(_mp_encode_buffer_init(&enc, 0, OM_TRUE), OM_SUCCESS);
        // 0xA0 is context class and constructed, and tag 16 fits below 31, so the identifier is
        // the single octet B0.
        EXPECT_EQ(_mp_ber_id_encode(&enc, 0xA0, 16), OM_SUCCESS);
        // Marks the place right after the identifier. The body is written first and its length put
        // in at this point afterwards, because the size is not known before: enc.next - start is
        // the body alone.
        OM_uint32 start = enc.next;
        EXPECT_EQ(_mp_ber_error_encode(rec(e), &enc), OM_SUCCESS);
        EXPECT_EQ(_mp_ber_length_encode(enc.next - start, &enc, start), OM_SUCCESS);
        // enc.next now includes the length octets. The copy is made before the buffer is freed.
        Bytes out(enc.penc_start, enc.penc_start + enc.next);
        _mp_encode_buffer_free(&enc);
        om_delete(e);
        return out;
    }
    // The one result of request r.tid once its confirmation of pdu is read.
    Got completed(const pmd::ReadRsp& r, const Bytes& pdu) {
        send(r, pdu);
        pump();
        Got g = receive();
        EXPECT_EQ(g.status, MP_SUCCESS);
        EXPECT_EQ(g.completion, MP_T_COMPLETED);
        EXPECT_EQ(g.id, r.tid);
        return g;
    }
    // Takes over g.rext and deletes it, so callers must not use it afterwards. code is the
    // parameter that tells one kind of failure from another.
    static void expectCommunicationsError(const Got& g, OM_sint32 code) {
        EXPECT_EQ(g.aext, nullptr);
        EXPECT_TRUE(isClass(g.rext, IMP_D_MP_C_COMMUNICATIONS_ERROR));
        EXPECT_EQ(intOf(g.rext, MP_PROBLEM), 1012);
        EXPECT_EQ(paramOf(g.rext), code);
        if (g.rext) om_delete(g.rext);
    }
    // Waits until what was written has reached the session, and reads it.
    void pump() {
        int fd = -1;
        OM_uint32 index = 0, present = 0;
        void* slot = nullptr;
        if (_mp_type_query(rec(session_), MP_FILE_DESCRIPTOR, &index, &present, &slot) == OM_SUCCESS)
            fd = *static_cast<OM_sint32*>(slot);
        ASSERT_EQ(SmsSelectWithBindId(static_cast<uint32_t>(fd), 30000), 0);
        // _mp_p_receive is called with the library's lock held, here and in the test that does
        // these steps by itself.
        _mp_saf_lock();
        _mp_p_receive(rec(session_));
        _mp_saf_unlock();
    }

    pid_t pid_ = -1;
    OM_private_object session_ = nullptr;
    int peer_ = -1;
};

// A4 is the context tag 4, constructed, with five octets: a SEQUENCE (30 03) holding the context
// element 0 (80 01) with the value 5. The tests look for that 5 as kValue.
const Bytes kGetResult5 = {0xA4, 0x05, 0x30, 0x03, 0x80, 0x01, 0x05};
const Bytes kEmptyGetResult = {0xA4, 0x02, 0x30, 0x00};

TEST_F(Receive, EachConfirmationBecomesItsResultOrCommunicationsError) {
    struct Case {
        const char* name;
        OM_sint32 op;         // of the request
        OM_sint32 pei;        // of the request
        int wire_op;
        Bytes pdu;
        OM_sint32 primitive;  // expected
        const OM_uint8* result;
        OM_sint32 comm;       // the communications error's parameter; 0 none
    };
    // The bad rows fail at successive stages. BF announces a tag in further octets that never
    // come: 7000007. 84 lacks the constructed bit and 64 is of application class: 7000008. AF has
    // tag 15, which names no message: 7000009. In 80 05 five octets are claimed and none follow:
    // 7000010. In the good row, BF 21 is tag 33 in the long form.
    const Case cases[] = {
        {"get result", 0, PEI_CMACMIS, pmd::kOpGet, kGetResult5, MP_GET_CNF, kGetResultOid, 0},
        {"set result", 1, PEI_CMACMIS, pmd::kOpSet, {0xA7, 0x05, 0x30, 0x03, 0x80, 0x01, 0x05}, MP_SET_CNF,
         kSetResultOid, 0},
        {"action result", 2, PEI_CMACMIS, pmd::kOpAction, {0xAA, 0x05, 0x30, 0x03, 0x80, 0x01, 0x05},
         MP_ACTION_CNF, kActionResultOid, 0},
        {"event report result", 3, PEI_CMACMIS, pmd::kOpEventReport, {0xA2, 0x05, 0x30, 0x03, 0x80, 0x01, 0x05},
         MP_EVENT_REPORT_CNF, kEventReportResultOid, 0},
        {"create result", 4, PEI_CMACMIS, 4, {0xAC, 0x05, 0x30, 0x03, 0x80, 0x01, 0x05}, MP_CREATE_CNF,
         kCreateResultOid, 0},
        {"delete result", 5, PEI_CMACMIS, 5, {0xAE, 0x05, 0x30, 0x03, 0x80, 0x01, 0x05}, MP_DELETE_CNF,
         kDeleteResultOid, 0},
        {"cancel-get result: no object", 9, PEI_CMACMIS, pmd::kOpCancelGet, {0xBF, 0x21, 0x02, 0x05, 0x00},
         MP_CANCEL_GET_CNF, nullptr, 0},
        {"empty get result: no object", 0, PEI_CMACMIS, pmd::kOpGet, kEmptyGetResult, MP_GET_CNF, nullptr, 0},
        {"presentation type of another request", 0, PEI_CMASNMP, pmd::kOpGet, kGetResult5, 0, nullptr, 7000008},
        {"garbled identifier", 0, PEI_CMACMIS, pmd::kOpGet, {0xBF}, 0, nullptr, 7000007},
        {"primitive element", 0, PEI_CMACMIS, pmd::kOpGet, {0x84, 0x01, 0x05}, 0, nullptr, 7000008},
        {"application class", 0, PEI_CMACMIS, pmd::kOpGet, {0x64, 0x02, 0x30, 0x00}, 0, nullptr, 7000008},
        {"tag of no message", 0, PEI_CMACMIS, pmd::kOpGet, {0xAF, 0x02, 0x30, 0x00}, 0, nullptr, 7000009},
        {"an indication's tag", 0, PEI_CMACMIS, pmd::kOpGet, {0xA3, 0x02, 0x30, 0x00}, 0, nullptr, 7000009},
        {"truncated body", 0, PEI_CMACMIS, pmd::kOpGet, {0xA4, 0x04, 0x30, 0x02, 0x80, 0x05}, 0, nullptr, 7000010},
        {"body of another type", 0, PEI_CMACMIS, pmd::kOpGet, {0xA4, 0x05, 0x30, 0x03, 0x04, 0x01, 0x05}, 0,
         nullptr, 7000010},
        {"inner error identifier not context-specific", 0, PEI_CMACMIS, pmd::kOpGet,
         {0xB0, 0x03, 0x02, 0x01, 0x00}, 0, nullptr, 7000008},
    };
    int tid = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh number per row, so a late result of one row cannot be taken for that of the
        // next.
        tid++;
        expect(tid, c.op, c.pei);
        Got g = completed(confirmation(tid, c.wire_op), c.pdu);
        // A bad response still completes its request, so a caller waiting for it gets an error and
        // is not left hanging.
        if (c.comm) {
            expectCommunicationsError(g, c.comm);
        } else {
            EXPECT_EQ(g.primitive, c.primitive);
            EXPECT_EQ(g.rext, MP_SUCCESS);
            if (c.result) {
                ASSERT_NE(g.aext, nullptr);
                EXPECT_TRUE(isClass(g.aext, c.result));
                EXPECT_EQ(intOf(g.aext, kValue), 5);
                om_delete(g.aext);
            } else {
                EXPECT_EQ(g.aext, nullptr);
            }
        }
        // The row must leave nothing behind, neither a second result nor an indication.
        EXPECT_EQ(receive().completion, MP_T_NOTHING);
    }
}

TEST_F(Receive, ErrorRepliesBecomeTheObjectsOfTheErrorTable) {
    struct Case {
        const char* name;
        bool linked;
        const OM_uint8* sent;     // the error's class as the peer made it
        OM_sint32 problem;
        const OM_uint8* object;   // what arrives
        OM_type attr;             // under which attribute of a linked reply; 0: bare
    };
    const Case cases[] = {
        {"linked get list error", true, kGetListErrorOid, -1, kGetListErrorOid, MP_GET_LIST_ERROR},
        {"linked delete error", true, kDeleteErrorOid, -1, kDeleteErrorOid, MP_DELETE_ERROR},
        {"linked service error", true, kServiceErrorOid, 1, kServiceErrorOid, 0},
        {"linked processing failure", true, kProcessingFailureOid, -1, kProcessingFailureOid, MP_PROCESSING_FAILURE},
        {"unlinked service error", false, kServiceErrorOid, 1, kServiceErrorOid, 0},
        {"unlinked get list error", false, kGetListErrorOid, -1, kServiceErrorOid, 0},
    };
    int tid = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tid++;
        // Operation 5 makes the outcome a delete confirmation; the other rows use 0 and expect a
        // get confirmation.
        IMP_SAF_QUEUE* q = expect(tid, c.attr == MP_DELETE_ERROR ? 5 : 0);
        // A result already there: an error of no linked-reply attribute of
        // its own, linked or not, discards it.
        send(confirmation(tid, pmd::kOpGet, true), {0xA4, 0x05, 0x30, 0x03, 0x80, 0x01, 0x05});
        pump();
        ASSERT_EQ(_mp_link_get_count(q->presult_head), 1u);
        send(confirmation(tid, pmd::kOpGet, c.linked), errorPdu(c.sent, c.problem));
        pump();
        // With an attribute of its own the error joins the result already queued: 1 + 1 = 2.
        // Without one the earlier result is discarded and the error stands alone: 1. This is
        // counted before receive() takes anything off the entry.
        EXPECT_EQ(_mp_link_get_count(q->presult_head), c.attr ? 2u : 1u);
        if (c.attr) {
            // The earlier result comes out first, in the order of arrival.
            Got first = receive();
            EXPECT_EQ(first.completion, MP_T_PARTIAL) << paramOf(first.rext);
            om_delete(first.aext);
        }
        Got g = receive();
        EXPECT_EQ(g.completion, c.linked ? MP_T_PARTIAL : MP_T_COMPLETED);
        EXPECT_EQ(g.primitive, c.attr == MP_DELETE_ERROR ? MP_DELETE_CNF : MP_GET_CNF);
        EXPECT_EQ(g.aext, nullptr);
        ASSERT_NE(g.rext, MP_SUCCESS);
        // With an attribute of its own it comes under it in a linked reply;
        // otherwise it comes bare.
        OM_object err = g.rext;
        if (c.attr) {
            ASSERT_TRUE(isClass(g.rext, kLinkedReplyOid));
            OM_uint32 index = 0, present = 0;
            void* slot = nullptr;
            ASSERT_EQ(_mp_type_query(rec(g.rext), c.attr, &index, &present, &slot), OM_SUCCESS);
            ASSERT_TRUE(present);
            // err points to an object inside g.rext, so it is not deleted by itself and must not
            // be used once g.rext is gone.
            err = *static_cast<OM_object*>(slot);
        }
        EXPECT_TRUE(isClass(err, c.object));
        if (!c.attr && c.problem >= 0) {
            EXPECT_EQ(intOf(err, MP_PROBLEM), c.problem);
        }
        om_delete(g.rext);
        // A linked reply promised more, so the request is still open after its error. Abandoning
        // it ends the request, and the next receive() finds nothing.
        if (c.linked) mp_abandon(session_, tid);
        EXPECT_EQ(receive().completion, MP_T_NOTHING);
    }
}

TEST_F(Receive, IndicationsCarryTheirArgumentAndBadOnesAreDropped) {
    send(indication(11, pmd::kOpGet), {0xA3, 0x05, 0x30, 0x03, 0x80, 0x01, 0x05});
    pmd::ReadRsp cancel = indication(12, pmd::kOpCancelGet);
    cancel.cancelGetId = 77;
    // A0 | 1F gives BF, the long tag form, and 20 is tag 32. The body is empty: the 77 expected
    // below comes from the message header, not from the PDU.
    send(cancel, {0xA0 | 0x1F, 0x20, 0x02, 0x30, 0x00});
    pmd::ReadRsp unconfirmed = indication(13, pmd::kOpEventReport);
    unconfirmed.conf = pmd::kUnconfirmed;
    send(unconfirmed, {0xA0, 0x02, 0x30, 0x00});
    // Dropped: a confirmation's tag, a garbled body, a tag of no message.
    send(indication(14, pmd::kOpGet), kGetResult5);
    // The last element claims nine octets and none follow.
    send(indication(15, pmd::kOpGet), {0xA3, 0x05, 0x30, 0x03, 0x80, 0x09});
    send(indication(16, pmd::kOpGet), {0xB5, 0x00});
    // And a confirmation nobody waits for.
    send(confirmation(17, pmd::kOpGet), kGetResult5);
    // A good indication after the four to be dropped shows that the session still reads on past
    // them.
    send(indication(18, pmd::kOpSet), {0xA6, 0x05, 0x30, 0x03, 0x80, 0x01, 0x06});
    std::vector<std::tuple<OM_sint32, OM_sint32, OM_sint32>> got;
    // receive() is asked first and pump() called when it has nothing, because one read may have
    // taken all the messages, and another pump on the quiet connection would fail. The count of
    // 300 keeps a lost message from looping forever.
    for (int waited = 0; got.size() < 4 && waited < 300; waited++) {
        Got g = receive();
        if (g.completion != MP_T_INCOMING) {
            pump();
            continue;
        }
        got.emplace_back(g.id, g.primitive, g.mode);
        if (g.id == 11) {
            EXPECT_EQ(intOf(g.aext, kValue), 5);
        }
        if (g.id == 12) {
            EXPECT_EQ(intOf(g.aext, MP_GET_INVOKE_ID), 77);
        }
        // An argument with nothing in it is handed out as none.
        if (g.id == 13) {
            EXPECT_EQ(g.aext, nullptr);
        }
        if (g.id == 18) {
            EXPECT_EQ(intOf(g.aext, kValue), 6);
        }
        if (g.aext) om_delete(g.aext);
    }
    using T = std::tuple<OM_sint32, OM_sint32, OM_sint32>;
    // 14 to 17 are missing, and the rest come in the order sent. The mode follows the conf field
    // of the message: 13 alone was marked unconfirmed.
    EXPECT_EQ(got, (std::vector<T>{T{11, MP_GET_IND, MP_T_CONFIRMED}, T{12, MP_CANCEL_GET_IND, MP_T_CONFIRMED},
                                   T{13, MP_EVENT_REPORT_IND, MP_T_NON_CONFIRMED},
                                   T{18, MP_SET_IND, MP_T_CONFIRMED}}));
    EXPECT_EQ(receive().completion, MP_T_NOTHING);
}

TEST_F(Receive, PostmasterErrorReportsFailTheRequestOrEndItsWait) {
    IMP_SAF_QUEUE* sync = expect(31, 0, PEI_CMACMIS, false);
    expect(32, 0);
    expect(33, 0);
    pmd::ReadRsp silent = confirmation(31, pmd::kOpGet);
    silent.error = true;
    silent.errorReason = pmd::kNotResponding;
    send(silent, {});
    pump();
    // A synchronous request: its time limit, at the wait's next look.
    EXPECT_EQ(sync->ttime, 1);
    // The report does not complete the entry; it moves the time limit, and ending the wait is left
    // to the waiting side.
    EXPECT_FALSE(sync->complete);
    silent.tid = 32;
    send(silent, {});
    pmd::ReadRsp unknown = confirmation(33, pmd::kOpGet);
    unknown.error = true;
    unknown.errorReason = pmd::kLocalNotFound;
    send(unknown, {});
    // Keyed by request, so the order of the two failures does not matter. An outcome for 31 would
    // take a place here and fail the comparison at the end.
    std::map<OM_sint32, OM_sint32> params;
    for (int waited = 0; params.size() < 2 && waited < 300; waited++) {
        Got g = receive();
        if (g.completion != MP_T_COMPLETED) {
            pump();
            continue;
        }
        params[g.id] = paramOf(g.rext);
        EXPECT_TRUE(isClass(g.rext, IMP_D_MP_C_COMMUNICATIONS_ERROR));
        om_delete(g.rext);
    }
    EXPECT_EQ(params, (std::map<OM_sint32, OM_sint32>{{32, 1}, {33, 2}}));
}

TEST_F(Receive, MessagesQueuedWholeAreReadWithoutAWait) {
    // Two confirmations queued back to back: the session takes both and
    // stops at the empty connection, asking no poll whether there is more.
    expect(31, 0);
    expect(32, 0);
    send(confirmation(31, pmd::kOpGet), kGetResult5);
    send(confirmation(32, pmd::kOpGet), kGetResult5);
    int fd = -1;
    OM_uint32 index = 0, present = 0;
    void* slot = nullptr;
    ASSERT_EQ(_mp_type_query(rec(session_), MP_FILE_DESCRIPTOR, &index, &present, &slot), OM_SUCCESS);
    fd = *static_cast<OM_sint32*>(slot);
    // This wait stands before the counting begins, since it may call poll itself. The steps of
    // pump() are written out so that the count covers _mp_p_receive alone.
    ASSERT_EQ(SmsSelectWithBindId(static_cast<uint32_t>(fd), 30000), 0);
    _mp_saf_lock();
    gPolls = 0;
    gCountPolls = true;
    _mp_p_receive(rec(session_));
    gCountPolls = false;
    _mp_saf_unlock();
    EXPECT_EQ(gPolls, 0);
    // Both results must be there after the single read, in the order sent.
    for (OM_sint32 tid : {31, 32}) {
        Got g = receive();
        EXPECT_EQ(g.completion, MP_T_COMPLETED) << tid;
        EXPECT_EQ(g.id, tid);
        EXPECT_EQ(g.primitive, MP_GET_CNF) << tid;
        if (g.aext) om_delete(g.aext);
    }
    EXPECT_EQ(receive().completion, MP_T_NOTHING);
}

TEST_F(Receive, AHeaderClaimingMoreThanItsMessageEndsTheSession) {
    expect(41, 0);
    pmd::ReadRsp r = confirmation(41, pmd::kOpGet);
    // Claims 16777216 octets while the PDU has seven; send() keeps a length that is not zero.
    r.length = 1 << 24;
    send(r, kGetResult5);
    pump();
    // The end of the session shows in two steps: the pending request is completed with an error
    // first, and the next call then fails as a whole, with an error object as its status.
    Got g = receive();
    EXPECT_EQ(g.completion, MP_T_COMPLETED);
    EXPECT_EQ(paramOf(g.rext), 7000003);
    om_delete(g.rext);
    Got after = receive();
    ASSERT_NE(rec(after.status), nullptr);
    EXPECT_EQ(intOf(after.status, MP_PROBLEM), 1016);
    om_delete(after.status);
}

TEST_F(Receive, APeerClosingTheConnectionEndsTheSession) {
    expect(51, 0);
    close(peer_);
    // Keeps TearDown from closing the number again, which might belong to another descriptor by
    // then.
    peer_ = -1;
    // The end of the stream makes the descriptor readable, so the wait inside pump() returns
    // although nothing was written.
    pump();
    Got g = receive();
    EXPECT_EQ(g.completion, MP_T_COMPLETED);
    // Just the range is checked, not an exact value, unlike the fixed 7000003 of the overlong
    // message.
    EXPECT_GT(paramOf(g.rext), 8000000);
    om_delete(g.rext);
    Got after = receive();
    EXPECT_EQ(intOf(after.status, MP_PROBLEM), 1016);
    om_delete(after.status);
}

TEST_F(Receive, AnUnconfirmedEventReportThatIsATrapIsDeliveredAsOne) {
    // A trap's PDU under the event report's identifier.
    const Bytes trap = {0xA0, 0x1C, 0x06, 0x05, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x40, 0x04, 0x0A, 0x00, 0x00, 0x02,
                        0x02, 0x01, 0x06, 0x02, 0x01, 0x01, 0x43, 0x05, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x30, 0x00};
    pmd::ReadRsp r = indication(61, pmd::kOpEventReport);
    r.conf = pmd::kUnconfirmed;
    snmpstandin::g_seen = snmpstandin::Seen{};
    send(r, trap);
    // Neither CMIS nor SNMP: dropped after the second try.
    r.tid = 62;
    // An OCTET STRING where a CMIS body has a SEQUENCE and a trap its enterprise identifier.
    send(r, {0xA0, 0x03, 0x04, 0x01, 0x00});
    r.tid = 63;
    send(r, {0xA0, 0x02, 0x30, 0x00});
    // All three are on the connection: one read takes them.
    pump();
    std::vector<OM_sint32> ids;
    for (Got g = receive(); g.completion == MP_T_INCOMING; g = receive()) {
        ids.push_back(g.id);
        EXPECT_EQ(g.primitive, MP_EVENT_REPORT_IND);
        EXPECT_EQ(g.mode, MP_T_NON_CONFIRMED);
        if (g.aext) om_delete(g.aext);
    }
    EXPECT_EQ(ids, (std::vector<OM_sint32>{61, 63}));
    // The message was sent under A0 but is seen under A4, the tag of a trap in SNMP. The record
    // still shows 61: the two messages after it did not replace it.
    EXPECT_EQ(snmpstandin::g_seen.message, "A4 ent2B06010401 agent0A000002 g6 s1 ts4294967295 n0");
}

TEST_F(Receive, SnmpConfirmationsBecomeTheirResultOrCommunicationsError) {
    // get-response, request-id 1, no error, one binding of 1.3 = NULL.
    const Bytes response = {0xA2, 0x12, 0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00,
                            0x30, 0x07, 0x30, 0x05, 0x06, 0x01, 0x2B, 0x05, 0x00};
    Bytes bad_binding = response;
    // Octet 14 is the length of the single binding. Raised from 5 to 9 it needs 2 + 9 octets,
    // while the list around it has 7.
    bad_binding[14] = 0x09;
    struct Case {
        const char* name;
        OM_sint32 op;  // of the request
        Bytes pdu;
        OM_sint32 primitive;
        OM_sint32 comm;
    };
    // The expected primitive follows the operation of the request, not that of the message, which
    // is kOpGet throughout: the same response gives MP_SET_CNF for operation 1. A response cut
    // short is 7000007 here, while a CMIS body cut short is 7000010.
    const Case cases[] = {
        {"response to a get", 0, response, MP_GET_CNF, 0},
        {"response to a get-next", 6, response, MP_GET_CNF, 0},
        {"response to a set", 1, response, MP_SET_CNF, 0},
        {"truncated", 0, {0xA2, 0x05, 0x02, 0x01}, 0, 7000007},
        {"a binding running past its list", 0, bad_binding, 0, 7000010},
        {"no PDU of SNMP", 0, {0xA7, 0x02, 0x30, 0x00}, 0, 7000009},
        {"primitive", 0, {0x82, 0x01, 0x00}, 0, 7000008},
        {"a trap where a response is due", 0, {0xA4, 0x02, 0x30, 0x00}, 0, 7000009},
    };
    int tid = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tid++;
        snmpstandin::g_seen = snmpstandin::Seen{};
        expect(tid, c.op, PEI_CMASNMP);
        pmd::ReadRsp r = confirmation(tid, pmd::kOpGet);
        // Must agree with the PEI_CMASNMP of the entry; a response of the other presentation type
        // would fail with 7000008, as among the CMIS rows.
        r.peiType = pmd::kPeiSnmp;
        Got g = completed(r, c.pdu);
        if (c.comm) {
            expectCommunicationsError(g, c.comm);
        } else {
            EXPECT_EQ(g.primitive, c.primitive);
            EXPECT_EQ(g.rext, MP_SUCCESS);
            // Request 1, status 0, index 0 and one binding: the name 2B (1.3) with tag 5, NULL,
            // and no value octets.
            EXPECT_EQ(snmpstandin::g_seen.message, "A2 id1 st0 ix0 n1 5:2B=");
            if (g.aext) om_delete(g.aext);
        }
        EXPECT_EQ(receive().completion, MP_T_NOTHING);
    }
    // A response nobody waits for, and one that comes as an indication, are dropped.
    send(confirmation(399, pmd::kOpGet), response);
    pmd::ReadRsp ind = indication(398, pmd::kOpGet, pmd::kPeiSnmp);
    send(ind, response);
    // One read takes both messages. Dropping them leaves the session usable: the call below
    // reports nothing waiting, not an error.
    pump();
    EXPECT_EQ(receive().completion, MP_T_NOTHING);
}

}  // namespace
