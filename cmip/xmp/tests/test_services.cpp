// The service primitives between two XMP applications through a real pmd:
// a manager session's requests reach an agent session as indications, the
// agent's responses come back as confirmations, synchronous and
// asynchronous, single and linked, results and errors; the refusals of the
// request and response primitives; the limit on outstanding requests;
// abandoning; unbinding with results queued; waiting on several sessions;
// and pmd going away mid-exchange.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "cmis_standin.h"
#include "pmd_fixture.h"
#include "qztest.h"
#include "service_queries.h"
#include "xmp_queue.h"
#include "xmp_saf.h"
#include "xmp_services.h"
#include "xom_fixture.h"

namespace {

using namespace cmisstandin;
using xomtest::intDesc;
using svctest::intOf;
using svctest::isClass;
using svctest::paramOf;

// One answer of mp_receive, field for field. The defaults count as well: getAtAgent returns an
// untouched Received when its request fails, and primitive 0 then fails its check. rext holds
// either a plain status or the handle of an error object; aext, and such an error object, are for
// the caller to release with om_delete.
struct Received {
    MP_status status = MP_SUCCESS;
    OM_sint32 primitive = 0, mode = 0, completion = 0, id = 0;
    MP_status rext = MP_SUCCESS;
    OM_private_object aext = nullptr;
};

// Fixture with a pmd of its own and two sessions bound in the one workspace ws. The test thread
// plays both sides in turn, sending on manager_ and receiving on agent_, so nothing is answered
// until the test does it. A synchronous call therefore needs someone else at the other end: the
// Agent thread or a forked process.
class Services : public xomtest::XomTest {
protected:
    void SetUp() override {
        xomtest::registerPackageOnce<cmisstandin::kPackage>();
        xomtest::XomTest::SetUp();
        // The limit is a global that one test lowers to 2. It is saved here and put back in
        // TearDown, which runs even when an assertion ends the test early, so the next test does
        // not inherit the low limit.
        saved_outstanding_ = mpP_max_outstanding_operations;
        // Both overlays must be in place before pmd starts and before the binds: they supply the
        // group and the port number that goes with the service name pmd.
        ASSERT_TRUE(qztest::overlayGroup("qz", pmdtest::kQzGid));
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "pmd " + std::to_string(pmdtest::kPort) + "/tcp\n"));
        pmdtest::startPmd({"-raw-request-port", std::to_string(pmdtest::kRawRequestPort), "-raw-trap-port",
                           std::to_string(pmdtest::kRawTrapPort)},
                          {}, &pid_);
        manager_ = bind();
        agent_ = bind();
        // bind only records a failure and returns null. The fatal checks here keep the test body
        // from running with a missing session; TearDown still runs.
        ASSERT_NE(manager_, nullptr);
        ASSERT_NE(agent_, nullptr);
        g_destination = laddrOf(agent_);
    }
    void TearDown() override {
        mpP_max_outstanding_operations = saved_outstanding_;
        xomtest::XomTest::TearDown();
        // Comes after the base class's TearDown, so pmd is still there while that runs. pid_ is -1
        // if pmd was not started or if the test has already stopped it, and then there is nothing
        // to stop.
        if (pid_ > 0) qztest::stopProgram(pid_);
    }
    OM_private_object bind() {
        OM_private_object s = nullptr;
        EXPECT_EQ(mp_bind(nullptr, ws, &s), MP_SUCCESS) << pmdtest::pmdLog();
        return s;
    }
    // The local address is the low 16 bits of the session's hidden bind id: a bind id of 0x20005
    // gives 5. Without a value the result is -1, and the failed query is recorded as a test
    // failure.
    static short laddrOf(OM_private_object s) {
        OM_uint32 index = 0, present = 0;
        void* slot = nullptr;
        EXPECT_EQ(_mp_hidden_type_query(rec(s), IMP_SESSION_BIND_ID, &index, &present, &slot), OM_SUCCESS);
        return slot && present ? static_cast<short>(*static_cast<OM_sint32*>(slot) & 0xFFFF) : -1;
    }
    static OM_object_identifier oid(const OM_uint8* o) { return common(o); }
    // An object of a stand-in class holding v.
    OM_private_object with(const OM_uint8* o, OM_sint32 v) {
        OM_private_object x = make(oid(o), OM_TRUE);
        xomtest::Source s{intDesc(kValue, v)};
        EXPECT_EQ(om_put(x, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_SUCCESS);
        // The caller owns the object and has to delete it. The source descriptors live only in
        // this function, which is enough because om_put copies the values into the private object.
        return x;
    }
    OM_private_object context(bool async, OM_sint32 mode = MP_T_CONFIRMED, OM_sint32 time_limit = 0) {
        OM_private_object c = make(xomtest::oid(IMP_D_MP_C_CONTEXT, 10), OM_TRUE);
        xomtest::Source s{intDesc(MP_ASYNCHRONOUS, async ? OM_TRUE : OM_FALSE, OM_S_BOOLEAN),
                          intDesc(MP_MODE, mode, OM_S_ENUMERATION)};
        EXPECT_EQ(om_put(c, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_SUCCESS);
        // A time limit of 0 means that the attribute is not put at all, so the context keeps
        // whatever it was created with; it does not ask for a limit of zero.
        if (time_limit) {
            xomtest::Source t{intDesc(MP_TIME_LIMIT, time_limit)};
            EXPECT_EQ(om_put(c, OM_REPLACE_ALL, t.obj(), nullptr, 0, 0), OM_SUCCESS);
        }
        return c;
    }
    // The next thing mp_receive hands out on s, waiting up to the bound for
    // the postmaster to bring one (then nothing or outstanding).
    Received next(OM_private_object s, int bound_ms = 30000) {
        Received r;
        for (int waited = 0;; waited += 200) {
            r.status = mp_receive(s, &r.primitive, &r.mode, &r.completion, &r.rext, &r.aext, &r.id);
            // A failing status ends the loop at once, as does a real completion. MP_T_OUTSTANDING
            // is treated like MP_T_NOTHING, since it says only that a request is still open; the
            // caller sees either of them once the bound is used up.
            if (r.status != MP_SUCCESS || (r.completion != MP_T_NOTHING && r.completion != MP_T_OUTSTANDING) ||
                waited >= bound_ms)
                return r;
            MP_Waiting_Sessions w[] = {{s, OM_FALSE}, {nullptr, OM_FALSE}};
            EXPECT_EQ(mp_wait(w, ws, 200), MP_SUCCESS);
        }
    }
    // Waits until the postmaster has something for s, without reading it.
    bool readable(OM_private_object s, int bound_ms = 30000) {
        MP_Waiting_Sessions w[] = {{s, OM_FALSE}, {nullptr, OM_FALSE}};
        EXPECT_EQ(mp_wait(w, ws, static_cast<OM_uint32>(bound_ms)), MP_SUCCESS);
        return w[0].activated;
    }
    // The object returned still belongs to o: use it before o is deleted and do not delete it by
    // itself. Null means that the attribute has no value or could not be queried.
    static OM_object subOf(OM_object o, OM_type t) {
        OM_uint32 index = 0, present = 0;
        void* slot = nullptr;
        if (_mp_type_query(rec(o), t, &index, &present, &slot) != OM_SUCCESS || !present) return nullptr;
        return *static_cast<OM_object*>(slot);
    }
    // A status is either a small code or an object handle, and _mp_handle_obj tells them apart. A
    // small code gives -1, so a comparison with an expected problem fails cleanly where reading an
    // attribute would have no object to read.
    static OM_sint32 problemOf(MP_status err) {
        IMP_OBJECT* o = _mp_handle_obj(err);
        if (!o) return -1;
        return intOf(err, MP_PROBLEM);
    }
    // A linked reply holding sub under attribute t.
    OM_private_object linked(OM_type t, OM_private_object sub) {
        OM_private_object l = make(oid(kLinkedReplyOid));
        xomtest::Source s{xomtest::objDesc(t, sub)};
        EXPECT_EQ(om_put(l, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_SUCCESS);
        return l;
    }
    // An asynchronous get of an argument holding v from the manager, and its
    // indication at the agent; the get's invoke id in *invoke.
    Received getAtAgent(OM_sint32 v, OM_sint32* invoke) {
        OM_private_object ctx = context(true), arg = with(kGetArgumentOid, v), result = nullptr;
        Received ind;
        MP_status st = mp_get_req(manager_, ctx, arg, &result, invoke);
        EXPECT_EQ(st, MP_SUCCESS);
        // The request has been taken over once the primitive returns, so context and argument can
        // go before the agent has read anything.
        om_delete(ctx);
        om_delete(arg);
        // Receiving only after a successful request avoids waiting the full 30 seconds for an
        // indication that cannot come.
        if (st == MP_SUCCESS) ind = next(agent_);
        EXPECT_EQ(ind.primitive, MP_GET_IND);
        return ind;
    }
    OM_private_object serviceError(OM_sint32 problem) {
        OM_private_object e = make(oid(kServiceErrorOid));
        xomtest::Source s{intDesc(MP_PROBLEM, problem, OM_S_ENUMERATION)};
        EXPECT_EQ(om_put(e, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_SUCCESS);
        return e;
    }

    pid_t pid_ = -1;
    OM_private_object manager_ = nullptr;
    OM_private_object agent_ = nullptr;
    OM_uint32 saved_outstanding_ = 0;
};

TEST_F(Services, AnAsynchronousGetReachesTheAgentAndItsResultComesBack) {
    OM_private_object ctx = context(true);
    OM_private_object arg = with(kGetArgumentOid, 7);
    OM_private_object result = nullptr;
    OM_sint32 invoke = 0;
    ASSERT_EQ(mp_get_req(manager_, ctx, arg, &result, &invoke), MP_SUCCESS);
    // An asynchronous request hands back just the invoke id; the result arrives later through
    // mp_receive.
    EXPECT_EQ(result, nullptr);
    EXPECT_GE(invoke, 0);
    // The agent has not read the request yet, so the state is certain: one look without waiting
    // must find the request open.
    Received none = next(manager_, 0);
    EXPECT_EQ(none.completion, MP_T_OUTSTANDING);

    Received ind = next(agent_);
    ASSERT_EQ(ind.status, MP_SUCCESS);
    EXPECT_EQ(ind.primitive, MP_GET_IND);
    EXPECT_EQ(ind.mode, MP_T_CONFIRMED);
    EXPECT_EQ(ind.completion, MP_T_INCOMING);
    ASSERT_NE(ind.aext, nullptr);
    EXPECT_TRUE(isClass(ind.aext, kGetArgumentOid));
    EXPECT_EQ(intOf(ind.aext, kValue), 7);

    OM_private_object answer = with(kGetResultOid, 42);
    // Answers under the agent's id from the indication. The confirmation checked below must carry
    // the manager's own id for the same exchange.
    ASSERT_EQ(mp_get_rsp(agent_, nullptr, answer, ind.id), MP_SUCCESS);
    Received cnf = next(manager_);
    ASSERT_EQ(cnf.status, MP_SUCCESS);
    EXPECT_EQ(cnf.primitive, MP_GET_CNF);
    EXPECT_EQ(cnf.completion, MP_T_COMPLETED);
    EXPECT_EQ(cnf.id, invoke);
    EXPECT_EQ(cnf.rext, MP_SUCCESS);
    ASSERT_NE(cnf.aext, nullptr);
    EXPECT_TRUE(isClass(cnf.aext, kGetResultOid));
    EXPECT_EQ(intOf(cnf.aext, kValue), 42);
    // With the confirmation handed out, the request's entry is gone: the same look that gave
    // MP_T_OUTSTANDING before now gives MP_T_NOTHING.
    EXPECT_EQ(next(manager_, 0).completion, MP_T_NOTHING);
    for (OM_private_object o : {ctx, arg, answer, ind.aext, cnf.aext}) om_delete(o);
}

// The agent answers what arrives on its session in a thread of its own,
// while the manager's synchronous call waits.
class Agent {
public:
    using Answer = std::function<void(const Received&)>;
    // The thread starts within the constructor and loops over next and answer. It deletes the aext
    // of an indication as soon as answer returns, so answer may use the object but must neither
    // keep nor delete it. What is not incoming is passed over. The function given as next needs a
    // short bound, because stop_ is looked at only between calls.
    Agent(std::function<Received()> next, Answer answer)
        : thread_([this, next, answer] {
              while (!stop_) {
                  Received r = next();
                  if (r.completion == MP_T_INCOMING) {
                      answer(r);
                      if (r.aext) om_delete(r.aext);
                      handled_++;
                  }
              }
          }) {}
    // Sets the flag first and then joins; the other way round the join would not end. After it no
    // call of answer is running, so whatever answer refers to may be destroyed.
    ~Agent() {
        stop_ = true;
        thread_.join();
    }
    std::atomic<int> handled_{0};

private:
    std::atomic<bool> stop_{false};
    // Must stay the last member. Members are initialised in the order of their declaration, and
    // the thread reads stop_ and handled_ as soon as it starts, so both have to exist before it.
    std::thread thread_;
};

TEST_F(Services, SynchronousRequestsReturnTheirResultMultipleReplyOrError) {
    // One reply: the result itself; the default context is synchronous.
    std::atomic<int> style{0};
    auto answer = [&](const Received& r) {
        if (style == 0) {
            OM_private_object a = with(kGetResultOid, 5);
            EXPECT_EQ(mp_get_rsp(agent_, nullptr, a, r.id), MP_SUCCESS);
            om_delete(a);
        } else if (style == 1) {
            for (int i = 1; i <= 3; i++) {
                OM_private_object sub = with(kGetResultOid, i);
                OM_private_object l = linked(MP_GET_RESULT, sub);
                EXPECT_EQ(mp_get_rsp(agent_, nullptr, l, r.id), MP_SUCCESS);
                om_delete(l);
                om_delete(sub);
            }
            // A null result is the unlinked reply that closes the series. Without it the manager's
            // synchronous call would go on waiting for more linked replies.
            EXPECT_EQ(mp_get_rsp(agent_, nullptr, nullptr, r.id), MP_SUCCESS);
        } else {
            OM_private_object e = serviceError(1);
            EXPECT_EQ(mp_get_rsp(agent_, nullptr, e, r.id), MP_SUCCESS);
            om_delete(e);
        }
    };
    // Declared after style and answer, and so destroyed before them: the thread is joined while
    // the things it refers to still exist, also when an ASSERT leaves the test early. The 200 ms
    // bound lets the loop notice stop_ soon.
    Agent agent([&] { return next(agent_, 200); }, answer);
    OM_private_object arg = with(kGetArgumentOid, 1);
    OM_private_object result = nullptr;
    OM_sint32 invoke = 0;
    ASSERT_EQ(mp_get_req(manager_, nullptr, arg, &result, &invoke), MP_SUCCESS);
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(isClass(result, kGetResultOid));
    EXPECT_EQ(intOf(result, kValue), 5);
    om_delete(result);

    // Three linked replies and the final empty one: a multiple reply.
    style = 1;
    ASSERT_EQ(mp_get_req(manager_, nullptr, arg, &result, &invoke), MP_SUCCESS);
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(isClass(result, kMultipleReplyOid));
    // Public copies: each reply a linked-reply wrapper holding its get result.
    auto find = [](OM_object pub, OM_type t) -> const OM_descriptor* {
        for (const OM_descriptor* d = pub; d && d->type != OM_NO_MORE_TYPES; d++)
            if (d->type == t) return d;
        return nullptr;
    };
    OM_type types[] = {MP_REPLIES, OM_NO_MORE_TYPES};
    OM_public_object pub = nullptr;
    OM_value_position total = 0;
    // om_get makes a public copy that holds only the MP_REPLIES values. The copy is a separate
    // object, so pub needs its own om_delete besides that of result.
    ASSERT_EQ(om_get(result, OM_EXCLUDE_ALL_BUT_THESE_TYPES, types, OM_FALSE, 0, 0, &pub, &total), OM_SUCCESS);
    std::vector<OM_sint32> got;
    // Goes down two levels for each reply: from the wrapper to its get result, from there to the
    // value. A missing level yields -1, so a malformed reply shows up in the comparison as, say,
    // {1, -1, 3} and does not crash the test.
    for (const OM_descriptor* d = pub; d && d->type != OM_NO_MORE_TYPES; d++) {
        if (d->type != MP_REPLIES) continue;
        const OM_descriptor* g = find(d->value.object.object, MP_GET_RESULT);
        const OM_descriptor* v = g ? find(g->value.object.object, kValue) : nullptr;
        got.push_back(v ? v->value.integer : -1);
    }
    om_delete(pub);
    EXPECT_EQ(got, (std::vector<OM_sint32>{1, 2, 3}));
    om_delete(result);

    // A single error reply: the error object is the status, no result.
    style = 2;
    MP_status st = mp_get_req(manager_, nullptr, arg, &result, &invoke);
    ASSERT_NE(st, MP_SUCCESS);
    // result still held the pointer of the deleted multiple reply when the call was made, so a
    // null here shows that the call itself cleared it.
    EXPECT_EQ(result, nullptr);
    EXPECT_TRUE(isClass(st, kServiceErrorOid));
    EXPECT_EQ(problemOf(st), 1);
    om_delete(st);
    om_delete(arg);
}

TEST_F(Services, LinkedRepliesComeOneByOneAndAnUnlinkedErrorDiscardsThem) {
    OM_sint32 invoke = 0;
    Received ind = getAtAgent(3, &invoke);
    ASSERT_EQ(ind.primitive, MP_GET_IND);
    for (int i = 1; i <= 3; i++) {
        // The values 11, 12 and 13 identify the replies, so the loop on the manager's side also
        // checks that they come in the order sent.
        OM_private_object sub = with(kGetResultOid, 10 + i);
        OM_private_object l = linked(MP_GET_RESULT, sub);
        ASSERT_EQ(mp_get_rsp(agent_, nullptr, l, ind.id), MP_SUCCESS);
        om_delete(l);
        om_delete(sub);
    }
    // A linked get-list error: an error result under its own attribute.
    OM_private_object gle = make(oid(kGetListErrorOid));
    OM_private_object l = linked(MP_GET_LIST_ERROR, gle);
    ASSERT_EQ(mp_get_rsp(agent_, nullptr, l, ind.id), MP_SUCCESS);
    om_delete(l);
    om_delete(gle);
    ASSERT_EQ(mp_get_rsp(agent_, nullptr, nullptr, ind.id), MP_SUCCESS);
    for (int i = 1; i <= 3; i++) {
        Received r = next(manager_);
        // MP_T_PARTIAL says that the request stays open: the same invoke id appears again on the
        // following receives, until one comes with MP_T_COMPLETED.
        ASSERT_EQ(r.completion, MP_T_PARTIAL) << i;
        EXPECT_EQ(r.primitive, MP_GET_CNF);
        EXPECT_EQ(r.id, invoke);
        ASSERT_NE(r.aext, nullptr);
        EXPECT_TRUE(isClass(r.aext, kLinkedReplyOid));
        OM_object sub = subOf(r.aext, MP_GET_RESULT);
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(intOf(sub, kValue), 10 + i);
        om_delete(r.aext);
    }
    Received e = next(manager_);
    ASSERT_EQ(e.completion, MP_T_PARTIAL);
    // A linked error takes the other way out: its wrapper comes in rext and aext stays null. It is
    // still only partial, so an error inside a linked series does not end the request.
    EXPECT_EQ(e.aext, nullptr);
    ASSERT_NE(e.rext, MP_SUCCESS);
    EXPECT_TRUE(isClass(e.rext, kLinkedReplyOid));
    EXPECT_NE(subOf(e.rext, MP_GET_LIST_ERROR), nullptr);
    om_delete(e.rext);
    // The agent's closing null response: completed, with neither a result nor an error.
    Received last = next(manager_);
    EXPECT_EQ(last.completion, MP_T_COMPLETED);
    EXPECT_EQ(last.aext, nullptr);
    EXPECT_EQ(last.rext, MP_SUCCESS);

    // Two linked replies and then an unlinked service error: only the error remains.
    ind = getAtAgent(3, &invoke);
    for (int i = 0; i < 2; i++) {
        OM_private_object sub = with(kGetResultOid, i);
        OM_private_object lr = linked(MP_GET_RESULT, sub);
        ASSERT_EQ(mp_get_rsp(agent_, nullptr, lr, ind.id), MP_SUCCESS);
        om_delete(lr);
        om_delete(sub);
    }
    OM_private_object se = serviceError(23);
    ASSERT_EQ(mp_get_rsp(agent_, nullptr, se, ind.id), MP_SUCCESS);
    om_delete(se);
    // All three are read before anything is handed out.
    IMP_SAF_QUEUE* entry = nullptr;
    // Reads into the session's queue without handing anything out, until the entry is marked
    // complete. The entry is looked up again on each pass, after the reading that may have changed
    // it. If it disappears, the loop ends and the check below fails.
    while ((entry = _mp_confirm_locate(rec(manager_), invoke)) && !entry->complete) {
        ASSERT_TRUE(readable(manager_));
        // _mp_p_receive is an inner function of the library and is called here with the lock held
        // around it, which the test has to see to itself.
        _mp_saf_lock();
        _mp_p_receive(rec(manager_));
        _mp_saf_unlock();
    }
    ASSERT_NE(entry, nullptr);
    // Three replies were read but one is queued: completion by an unlinked error threw out the two
    // linked results that were waiting. Had they been handed out one at a time, the manager would
    // already have seen them.
    EXPECT_EQ(_mp_link_get_count(entry->presult_head), 1u);
    Received r = next(manager_, 0);
    ASSERT_EQ(r.completion, MP_T_COMPLETED);
    EXPECT_EQ(r.aext, nullptr);
    ASSERT_NE(r.rext, MP_SUCCESS);
    EXPECT_TRUE(isClass(r.rext, kServiceErrorOid));
    EXPECT_EQ(problemOf(r.rext), 23);
    om_delete(r.rext);
}

TEST_F(Services, EveryOperationTravelsWithItsPrimitivesAndConfirmation) {
    // One row per exchange. The request and response functions share their signatures, so a single
    // loop can drive them; mp_cancel_get_req has no result parameter and is tested separately.
    // Rows with answered false have a null rsp and a cnf of 0, neither of which may be used.
    struct Case {
        const char* name;
        MP_status (*req)(OM_private_object, OM_private_object, OM_object, OM_private_object*, OM_sint*);
        MP_status (*rsp)(OM_private_object, OM_private_object, OM_object, OM_sint);
        const OM_uint8* argument;
        OM_sint32 mode;
        OM_sint32 ind, cnf;
        const OM_uint8* result;  // of the confirmation, null: none
        bool answered;
    };
    const Case cases[] = {
        {"get", mp_get_req, mp_get_rsp, kGetArgumentOid, MP_T_CONFIRMED, MP_GET_IND, MP_GET_CNF, nullptr, true},
        {"set", mp_set_req, mp_set_rsp, kSetArgumentOid, MP_T_CONFIRMED, MP_SET_IND, MP_SET_CNF, nullptr, true},
        {"set unconfirmed", mp_set_req, nullptr, kSetArgumentOid, MP_T_NON_CONFIRMED, MP_SET_IND, 0, nullptr, false},
        {"action", mp_action_req, mp_action_rsp, kActionArgumentOid, MP_T_CONFIRMED, MP_ACTION_IND, MP_ACTION_CNF,
         nullptr, true},
        {"event report", mp_event_report_req, mp_event_report_rsp, kEventReportArgumentOid, MP_T_CONFIRMED,
         MP_EVENT_REPORT_IND, MP_EVENT_REPORT_CNF, nullptr, true},
        {"event report unconfirmed", mp_event_report_req, nullptr, kEventReportArgumentOid, MP_T_NON_CONFIRMED,
         MP_EVENT_REPORT_IND, 0, nullptr, false},
        {"create", mp_create_req, mp_create_rsp, kCreateArgumentOid, MP_T_CONFIRMED, MP_CREATE_IND, MP_CREATE_CNF,
         kCreateResultOid, true},
        {"delete", mp_delete_req, mp_delete_rsp, kDeleteArgumentOid, MP_T_CONFIRMED, MP_DELETE_IND, MP_DELETE_CNF,
         nullptr, true},
        // A get stays confirmed under an unconfirmed context.
        {"get, unconfirmed context", mp_get_req, mp_get_rsp, kGetArgumentOid, MP_T_NON_CONFIRMED, MP_GET_IND,
         MP_GET_CNF, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OM_private_object ctx = context(true, c.mode);
        OM_private_object arg = make(oid(c.argument));
        xomtest::Source s{intDesc(kValue, 9)};
        ASSERT_EQ(om_put(arg, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_SUCCESS);
        OM_private_object result = nullptr;
        OM_sint32 invoke = 0;
        ASSERT_EQ(c.req(manager_, ctx, arg, &result, &invoke), MP_SUCCESS);
        EXPECT_GE(invoke, 0);
        Received ind = next(agent_);
        ASSERT_EQ(ind.completion, MP_T_INCOMING);
        EXPECT_EQ(ind.primitive, c.ind);
        // The expected mode follows from answered and not from c.mode, because the last row
        // differs in the two: its context asks for unconfirmed, yet the get has to arrive as
        // confirmed.
        EXPECT_EQ(ind.mode, c.answered ? MP_T_CONFIRMED : MP_T_NON_CONFIRMED);
        ASSERT_NE(ind.aext, nullptr);
        EXPECT_EQ(intOf(ind.aext, kValue), 9);
        if (c.answered) {
            // Create is the row with a result class and answers with an object holding 4; the
            // other answered rows respond with null, which is a valid empty success.
            OM_private_object answer = c.result ? with(c.result, 4) : nullptr;
            ASSERT_EQ(c.rsp(agent_, nullptr, answer, ind.id), MP_SUCCESS);
            Received cnf = next(manager_);
            EXPECT_EQ(cnf.completion, MP_T_COMPLETED);
            EXPECT_EQ(cnf.primitive, c.cnf);
            EXPECT_EQ(cnf.id, invoke);
            EXPECT_EQ(cnf.rext, MP_SUCCESS);
            if (c.result) {
                ASSERT_NE(cnf.aext, nullptr);
                EXPECT_EQ(intOf(cnf.aext, kValue), 4);
                om_delete(cnf.aext);
            } else {
                // An empty result is handed out as none.
                EXPECT_EQ(cnf.aext, nullptr);
            }
            if (answer) om_delete(answer);
        }
        // An unconfirmed request leaves nothing outstanding.
        EXPECT_EQ(next(manager_, 0).completion, MP_T_NOTHING);
        for (OM_private_object o : {ctx, arg, ind.aext}) om_delete(o);
    }
}

TEST_F(Services, CancelGetNamesTheGetAndCompletesWithoutAnObject) {
    OM_private_object ctx = context(true);
    OM_private_object arg = with(kGetArgumentOid, 1);
    OM_private_object result = nullptr;
    OM_sint32 get_id = 0, cancel_id = 0;
    ASSERT_EQ(mp_get_req(manager_, ctx, arg, &result, &get_id), MP_SUCCESS);
    Received get = next(agent_);
    ASSERT_EQ(get.primitive, MP_GET_IND);
    OM_private_object cancel = make(oid(kCancelGetArgumentOid));
    // The argument names the get by the id the agent knows it under, not by get_id, since it is
    // the agent that has to find the get.
    xomtest::Source s{intDesc(MP_GET_INVOKE_ID, get.id)};
    ASSERT_EQ(om_put(cancel, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_SUCCESS);
    ASSERT_EQ(mp_cancel_get_req(manager_, ctx, cancel, &cancel_id), MP_SUCCESS);
    EXPECT_GE(cancel_id, 0);
    EXPECT_NE(cancel_id, get_id);
    Received ind = next(agent_);
    ASSERT_EQ(ind.primitive, MP_CANCEL_GET_IND);
    ASSERT_NE(ind.aext, nullptr);
    EXPECT_EQ(intOf(ind.aext, MP_GET_INVOKE_ID), get.id);
    ASSERT_EQ(mp_cancel_get_rsp(agent_, nullptr, nullptr, ind.id), MP_SUCCESS);
    // Cancelling does not by itself end the get. The agent has to send two responses: an empty one
    // for the cancel request and this error for the get, each under its own id.
    OM_private_object cancelled = serviceError(23);
    ASSERT_EQ(mp_get_rsp(agent_, nullptr, cancelled, get.id), MP_SUCCESS);
    // Both confirmations: the one sent later is received first.
    ASSERT_TRUE(readable(manager_));
    // Collected as pairs and sorted, so the check does not depend on which confirmation comes
    // first. The expected list starts with MP_CANCEL_GET_CNF because the sort is by primitive, the
    // smaller value first.
    std::vector<std::pair<OM_sint32, OM_sint32>> got;
    for (int i = 0; i < 2; i++) {
        Received r = next(manager_);
        EXPECT_EQ(r.completion, MP_T_COMPLETED);
        got.emplace_back(r.primitive, r.id);
        if (r.primitive == MP_CANCEL_GET_CNF) {
            EXPECT_EQ(r.aext, nullptr);
            EXPECT_EQ(r.rext, MP_SUCCESS);
        } else {
            EXPECT_EQ(problemOf(r.rext), 23);
            om_delete(r.rext);
        }
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::pair<OM_sint32, OM_sint32>>{{MP_CANCEL_GET_CNF, cancel_id},
                                                                   {MP_GET_CNF, get_id}}));
    for (OM_private_object o : {ctx, arg, cancel, cancelled, get.aext, ind.aext}) om_delete(o);
}

TEST_F(Services, RequestsRefuseWhatTheyCannotSendAndSendNothing) {
    OM_private_object set_arg = with(kSetArgumentOid, 1);
    OM_private_object get_arg = with(kGetArgumentOid, 1);
    OM_private_object result = nullptr;
    OM_sint32 invoke = 0;
    // The calls are lambdas, so they run in the loop below and not while the table is built. They
    // share result and invoke by reference, which lets the loop check after each one that no
    // result was handed out.
    struct Case {
        const char* name;
        std::function<MP_status()> call;
        OM_sint32 problem;  // of the library error; -1: the small code MP_INVALID_SESSION
    };
    OM_private_object unbound = nullptr;
    // Created as an object of the session class but not given to mp_bind: of the right class, and
    // still not usable as a session.
    ASSERT_EQ(om_create(xomtest::oid(IMP_D_MP_C_SESSION, 10), OM_TRUE, ws, &unbound), OM_SUCCESS);
    // A public SNMP get argument while the SNMP package is absent.
    static OM_uint8 snmp_get[] = {0x2A, 0x86, 0x3A, 0x00, 0x88, 0x1A, 0x01, 0x03, 0x97, 0x3C};
    // A public object is an array of descriptors, starting with its class and closed by
    // OM_NO_MORE_TYPES. This one has no attributes, as its class alone is to cause the refusal.
    OM_descriptor public_next[2]{};
    public_next[0].type = OM_CLASS;
    public_next[0].syntax = OM_S_OBJECT_IDENTIFIER_STRING;
    public_next[0].value.string = OM_string{10, snmp_get};
    public_next[1].type = OM_NO_MORE_TYPES;
    const Case cases[] = {
        {"get with a set argument", [&] { return mp_get_req(manager_, nullptr, set_arg, &result, &invoke); }, 1002},
        {"get-next without the SNMP package",
         [&] { return mp_get_next_req(manager_, nullptr, public_next, &result, &invoke); }, 1014},
        {"a session as context", [&] { return mp_get_req(manager_, agent_, get_arg, &result, &invoke); }, 1004},
        {"an unbound session", [&] { return mp_get_req(unbound, nullptr, get_arg, &result, &invoke); }, -1},
        {"a context as session", [&] { return mp_get_req(get_arg, nullptr, get_arg, &result, &invoke); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MP_status st = c.call();
        EXPECT_EQ(result, nullptr);
        // Refusals come in two forms. A bad session gives the plain code MP_INVALID_SESSION, which
        // is not an object and must not be deleted; the others give a library error object, which
        // the caller has to delete.
        if (c.problem < 0) {
            EXPECT_EQ(st, MP_INVALID_SESSION);
        } else {
            ASSERT_NE(_mp_handle_obj(st), nullptr);
            EXPECT_TRUE(isClass(st, IMP_D_MP_C_LIBRARY_ERROR));
            EXPECT_EQ(problemOf(st), c.problem);
            om_delete(st);
        }
    }
    // Nothing reached the agent, and nothing is outstanding.
    EXPECT_FALSE(readable(agent_, 300));
    // MP_T_OUTSTANDING here would mean that a refused request had left its entry behind, where it
    // would count towards the limit with no reply to end it.
    EXPECT_EQ(next(manager_, 0).completion, MP_T_NOTHING);

    // A public argument is copied for the call and the copy is gone after it.
    OM_descriptor public_get[3]{};
    public_get[0].type = OM_CLASS;
    public_get[0].syntax = OM_S_OBJECT_IDENTIFIER_STRING;
    // The cast is needed because an OM_string takes a pointer to non-const bytes. The 10 is the
    // length in bytes of the class identifier.
    public_get[0].value.string = OM_string{10, const_cast<OM_uint8*>(kGetArgumentOid)};
    public_get[1] = intDesc(kValue, 77);
    public_get[2].type = OM_NO_MORE_TYPES;
    OM_private_object ctx = context(true);
    ASSERT_EQ(mp_get_req(manager_, ctx, public_get, &result, &invoke), MP_SUCCESS);
    Received ind = next(agent_);
    ASSERT_NE(ind.aext, nullptr);
    EXPECT_EQ(intOf(ind.aext, kValue), 77);
    for (OM_private_object o : {set_arg, get_arg, unbound, ctx, ind.aext}) om_delete(o);
}

TEST_F(Services, ResponsesSendOnlyWhatTheirOperationAdmits) {
    using Rsp = MP_status (*)(OM_private_object, OM_private_object, OM_object, OM_sint);
    // sent tells whether the response must go out or be refused with problem 1008. The result
    // comes from a function, so each object is made in its own pass of the loop and deleted at the
    // end of it.
    struct Case {
        const char* name;
        Rsp rsp;
        std::function<OM_private_object()> result;
        bool sent;
    };
    const Case cases[] = {
        {"set: service error no such attribute", mp_set_rsp, [&] { return serviceError(5); }, false},
        {"set: service error set list error", mp_set_rsp, [&] { return serviceError(8); }, true},
        {"get: service error of problem 23", mp_get_rsp, [&] { return serviceError(23); }, true},
        {"get: service error of problem 5", mp_get_rsp, [&] { return serviceError(5); }, false},
        {"action: a subclass of the action result", mp_action_rsp, [&] { return with(kActionResultKinOid, 1); },
         false},
        {"action: the action result", mp_action_rsp, [&] { return with(kActionResultOid, 1); }, true},
        {"get: a set result", mp_get_rsp, [&] { return with(kSetResultOid, 1); }, false},
        {"get: a linked reply holding nothing", mp_get_rsp, [&] { return make(oid(kLinkedReplyOid)); }, false},
        {"cancel-get: no such invoke id", mp_cancel_get_rsp, [&] { return serviceError(22); }, true},
        {"cancel-get: processing failure", mp_cancel_get_rsp, [&] { return serviceError(10); }, true},
        {"cancel-get: a get result", mp_cancel_get_rsp, [&] { return with(kGetResultOid, 1); }, false},
        {"event report: get result", mp_event_report_rsp, [&] { return with(kGetResultOid, 1); }, false},
        {"create: invalid filter", mp_create_rsp, [&] { return serviceError(4); }, false},
        {"delete: no such object instance", mp_delete_rsp, [&] { return serviceError(1); }, true},
    };
    OM_private_object ctx = context(true);
    OM_private_object arg = with(kGetArgumentOid, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A real get to answer, so that what is sent has a request to go to.
        OM_private_object result = nullptr;
        OM_sint32 invoke = 0;
        ASSERT_EQ(mp_get_req(manager_, ctx, arg, &result, &invoke), MP_SUCCESS);
        Received ind = next(agent_);
        ASSERT_EQ(ind.primitive, MP_GET_IND);
        OM_private_object answer = c.result();
        // The response function is that of the row, often not the one for a get, although the
        // request behind ind.id is a get. What decides is whether the function admits the object
        // it is given.
        MP_status st = c.rsp(agent_, nullptr, answer, ind.id);
        if (c.sent) {
            EXPECT_EQ(st, MP_SUCCESS);
        } else {
            ASSERT_NE(_mp_handle_obj(st), nullptr);
            EXPECT_EQ(problemOf(st), 1008);
            om_delete(st);
        }
        // Refused or not, the get is then answered and its confirmation ends it.
        ASSERT_EQ(mp_get_rsp(agent_, nullptr, nullptr, ind.id), MP_SUCCESS);
        ASSERT_TRUE(readable(manager_));
        Received r;
        // Passes over partial confirmations and deletes what they bring; the last one, completed
        // or not, falls out of the loop with r still set for the checks. Deleting does not reset
        // the pointers in r, so only completion and id may be read afterwards.
        do {
            r = next(manager_);
            if (r.aext) om_delete(r.aext);
            if (r.rext) om_delete(r.rext);
        } while (r.completion == MP_T_PARTIAL);
        EXPECT_EQ(r.completion, MP_T_COMPLETED);
        EXPECT_EQ(r.id, invoke);
        // Whatever else came for it is dropped once it is complete.
        mp_abandon(manager_, invoke);
        om_delete(answer);
        om_delete(ind.aext);
    }
    for (OM_private_object o : {ctx, arg}) om_delete(o);
}

TEST_F(Services, OutstandingRequestsAreLimitedAndUnconfirmedOnesStillGo) {
    mpP_max_outstanding_operations = 2;
    OM_private_object ctx = context(true);
    OM_private_object unconfirmed = context(true, MP_T_NON_CONFIRMED);
    OM_private_object get = with(kGetArgumentOid, 1);
    OM_private_object set = with(kSetArgumentOid, 2);
    OM_private_object result = nullptr;
    OM_sint32 a = 0, b = 0, c = 0, d = 0;
    ASSERT_EQ(mp_get_req(manager_, ctx, get, &result, &a), MP_SUCCESS);
    ASSERT_EQ(mp_get_req(manager_, ctx, get, &result, &b), MP_SUCCESS);
    // With the limit at 2, a and b take both places, as nobody has answered them. The third
    // confirmed get is refused with an error object and gets no place.
    MP_status st = mp_get_req(manager_, ctx, get, &result, &c);
    ASSERT_NE(_mp_handle_obj(st), nullptr);
    EXPECT_EQ(problemOf(st), 1019);
    om_delete(st);
    // An unconfirmed set expects no reply and so takes no place among the outstanding requests: it
    // goes out although the limit is reached, and still gets an invoke id.
    ASSERT_EQ(mp_set_req(manager_, unconfirmed, set, &result, &d), MP_SUCCESS);
    EXPECT_GE(d, 0);
    std::vector<OM_sint32> primitives;
    for (int i = 0; i < 3; i++) {
        Received ind = next(agent_);
        ASSERT_EQ(ind.completion, MP_T_INCOMING);
        primitives.push_back(ind.primitive);
        om_delete(ind.aext);
    }
    // The order is the proof that the refused get was not sent: had it been, the third indication
    // would be another MP_GET_IND in place of the set.
    EXPECT_EQ(primitives, (std::vector<OM_sint32>{MP_GET_IND, MP_GET_IND, MP_SET_IND}));
    // Abandoning one frees its place at once.
    EXPECT_EQ(mp_abandon(manager_, a), MP_SUCCESS);
    EXPECT_EQ(mp_get_req(manager_, ctx, get, &result, &c), MP_SUCCESS);
    for (OM_private_object o : {ctx, unconfirmed, get, set}) om_delete(o);
}

TEST_F(Services, AnAbandonedRequestsReplyIsDroppedAndUnbindDiscardsWhatIsQueued) {
    OM_sint32 invoke = 0;
    Received ind = getAtAgent(1, &invoke);
    EXPECT_EQ(mp_abandon(manager_, invoke), MP_SUCCESS);
    // An id that belongs to no request is accepted as well, so abandoning twice or too late is
    // harmless to the caller.
    EXPECT_EQ(mp_abandon(manager_, invoke + 1000), MP_SUCCESS);
    OM_private_object answer = with(kGetResultOid, 1);
    ASSERT_EQ(mp_get_rsp(agent_, nullptr, answer, ind.id), MP_SUCCESS);
    // Wait for the reply to arrive before looking. Without this, the single look below could find
    // nothing merely because the reply was still on its way, and the test would prove nothing.
    ASSERT_TRUE(readable(manager_));
    Received r = next(manager_, 0);
    EXPECT_EQ(r.completion, MP_T_NOTHING);
    EXPECT_EQ(r.aext, nullptr);
    om_delete(ind.aext);

    // A result read and queued but not received goes with the session's unbinding.
    ind = getAtAgent(1, &invoke);
    ASSERT_EQ(mp_get_rsp(agent_, nullptr, answer, ind.id), MP_SUCCESS);
    ASSERT_TRUE(readable(manager_));
    _mp_saf_lock();
    _mp_p_receive(rec(manager_));
    _mp_saf_unlock();
    IMP_SAF_QUEUE* entry = _mp_confirm_locate(rec(manager_), invoke);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->complete);
    ASSERT_EQ(_mp_link_get_count(entry->presult_head), 1u);
    // Keeps the handle of the queued result for the check after the unbinding. The cast from the
    // list link to IMP_RESULT_QUEUE relies on the link standing at the start of that structure.
    // The handle is first seen to be live, so that its being unknown later means something.
    OM_object queued = &reinterpret_cast<IMP_RESULT_QUEUE*>(entry->presult_head->next)->presult_obj->ext_desc;
    ASSERT_NE(_mp_handle_obj(queued), nullptr);
    EXPECT_EQ(mp_unbind(manager_), MP_SUCCESS);
    EXPECT_EQ(_mp_handle_obj(queued), nullptr);
    // The session is refused before any output is stored, so the null pointers for the outputs do
    // no harm here.
    EXPECT_EQ(mp_receive(manager_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), MP_INVALID_SESSION);
    for (OM_private_object o : {answer, ind.aext}) om_delete(o);
}

TEST_F(Services, WaitWatchesEverySessionWhateverItsDescriptor) {
    // A session whose descriptor is far above 64.
    std::vector<int> spare;
    // A new descriptor takes the lowest free number. With 90 held open, the numbers below 90
    // cannot all be free of use by accident: the session bound next gets one of at least 90 and
    // keeps it when the spares are closed.
    for (int i = 0; i < 90; i++) spare.push_back(open("/dev/null", O_RDONLY));
    OM_private_object high = bind();
    ASSERT_NE(high, nullptr);
    for (int fd : spare) close(fd);
    int fd = -1;
    {
        OM_uint32 index = 0, present = 0;
        void* slot = nullptr;
        ASSERT_EQ(_mp_type_query(rec(high), MP_FILE_DESCRIPTOR, &index, &present, &slot), OM_SUCCESS);
        fd = *static_cast<OM_sint32*>(slot);
    }
    EXPECT_GE(fd, 90);

    // Nothing anywhere: every flag false after the time-out.
    MP_Waiting_Sessions w[] = {{manager_, OM_TRUE}, {agent_, OM_TRUE}, {high, OM_TRUE}, {nullptr, OM_FALSE}};
    ASSERT_EQ(mp_wait(w, ws, 1), MP_SUCCESS);
    for (int i = 0; i < 3; i++) EXPECT_FALSE(w[i].activated) << i;

    // An indication for the high session wakes the wait, and only for it.
    g_destination = laddrOf(high);
    OM_private_object ctx = context(true, MP_T_NON_CONFIRMED);
    OM_private_object arg = with(kEventReportArgumentOid, 5);
    OM_private_object result = nullptr;
    OM_sint32 invoke = 0;
    ASSERT_EQ(mp_event_report_req(manager_, ctx, arg, &result, &invoke), MP_SUCCESS);
    ASSERT_EQ(mp_wait(w, ws, 30000), MP_SUCCESS);
    EXPECT_FALSE(w[0].activated);
    EXPECT_FALSE(w[1].activated);
    EXPECT_TRUE(w[2].activated);
    // Once queued, it is reported at once without waiting.
    _mp_saf_lock();
    _mp_p_receive(rec(high));
    _mp_saf_unlock();
    ASSERT_EQ(mp_wait(w, ws, 1000000), MP_SUCCESS);
    EXPECT_TRUE(w[2].activated);
    Received r = next(high, 0);
    EXPECT_EQ(r.primitive, MP_EVENT_REPORT_IND);
    EXPECT_EQ(r.mode, MP_T_NON_CONFIRMED);
    ASSERT_NE(r.aext, nullptr);
    EXPECT_EQ(intOf(r.aext, kValue), 5);

    // A bad record stops the wait.
    MP_Waiting_Sessions bad[] = {{manager_, OM_FALSE}, {arg, OM_FALSE}, {nullptr, OM_FALSE}};
    EXPECT_EQ(mp_wait(bad, ws, 1), MP_INVALID_SESSION);
    EXPECT_EQ(mp_wait(w, nullptr, 1), MP_NO_WORKSPACE);
    for (OM_private_object o : {ctx, arg, r.aext, high}) om_delete(o);
}

TEST_F(Services, ASilentPeerEndsASynchronousRequestAtItsTimeLimit) {
    // The context is a synchronous one with a time limit of 1, and no Agent thread is running.
    // mp_get_req therefore waits in vain and itself returns the error.
    OM_private_object ctx = context(false, MP_T_CONFIRMED, 1);
    OM_private_object arg = with(kGetArgumentOid, 1);
    OM_private_object result = nullptr;
    OM_sint32 invoke = 0;
    MP_status st = mp_get_req(manager_, ctx, arg, &result, &invoke);
    ASSERT_NE(_mp_handle_obj(st), nullptr);
    EXPECT_TRUE(isClass(st, IMP_D_MP_C_LIBRARY_ERROR));
    EXPECT_EQ(problemOf(st), 1018);
    EXPECT_EQ(result, nullptr);
    om_delete(st);
    // The entry is gone: the late reply is dropped.
    Received ind = next(agent_);
    ASSERT_EQ(ind.primitive, MP_GET_IND);
    ASSERT_EQ(mp_get_rsp(agent_, nullptr, nullptr, ind.id), MP_SUCCESS);
    ASSERT_TRUE(readable(manager_));
    EXPECT_EQ(next(manager_, 0).completion, MP_T_NOTHING);
    for (OM_private_object o : {ctx, arg, ind.aext}) om_delete(o);
}

TEST_F(Services, PmdGoingAwayFailsOutstandingRequestsAndThenTheSession) {
    OM_sint32 invoke = 0;
    Received ind = getAtAgent(1, &invoke);
    ASSERT_EQ(ind.primitive, MP_GET_IND);
    qztest::stopProgram(pid_);
    // Tells TearDown that there is no pmd left to stop.
    pid_ = -1;
    // The loss is reported in two steps, and their order matters. First the open request ends:
    // mp_receive succeeds and the error is in rext, under the request's id. Only when that has
    // been handed out does mp_receive itself fail.
    Received r = next(manager_);
    ASSERT_EQ(r.status, MP_SUCCESS);
    EXPECT_EQ(r.completion, MP_T_COMPLETED);
    EXPECT_EQ(r.id, invoke);
    ASSERT_NE(r.rext, MP_SUCCESS);
    EXPECT_TRUE(isClass(r.rext, IMP_D_MP_C_COMMUNICATIONS_ERROR));
    EXPECT_EQ(problemOf(r.rext), 1012);
    EXPECT_GT(paramOf(r.rext), 8000000);
    om_delete(r.rext);
    Received after = next(manager_, 0);
    ASSERT_NE(_mp_handle_obj(after.status), nullptr);
    EXPECT_EQ(problemOf(after.status), 1016);
    om_delete(after.status);
    OM_private_object ctx = context(true), arg = with(kGetArgumentOid, 1), result = nullptr;
    MP_status st = mp_get_req(manager_, ctx, arg, &result, &invoke);
    ASSERT_NE(_mp_handle_obj(st), nullptr);
    EXPECT_EQ(problemOf(st), 1016);
    om_delete(st);
    // The 5 belongs to no indication of this session; the state of the session has to be reported
    // before the id could matter.
    st = mp_get_rsp(manager_, nullptr, nullptr, 5);
    EXPECT_EQ(problemOf(st), 1016);
    om_delete(st);
    MP_Waiting_Sessions w[] = {{manager_, OM_FALSE}, {nullptr, OM_FALSE}};
    st = mp_wait(w, ws, 1);
    EXPECT_EQ(problemOf(st), 1016);
    om_delete(st);
    for (OM_private_object o : {ctx, arg, ind.aext}) om_delete(o);
}

TEST_F(Services, TheAssociationIdIsThatOfTheMessageReadLast) {
    OM_sint32 invoke = 0;
    Received ind = getAtAgent(1, &invoke);
    // 7 is a marker that the call must overwrite. For the unknown id below, the call must fail
    // with the plain code 100 and also set the output to -1, so a value from an earlier call is
    // not left standing.
    OM_sint32 assoc = 7;
    EXPECT_EQ(mp_get_assoc_id(ind.id, &assoc), MP_SUCCESS);
    EXPECT_NE(assoc, 7);
    EXPECT_EQ(mp_get_assoc_id(ind.id + 1, &assoc), reinterpret_cast<MP_status>(static_cast<uintptr_t>(100)));
    EXPECT_EQ(assoc, -1);
    om_delete(ind.aext);
}

// The agent as a process of its own: its own workspace and session, its
// laddr told through a pipe, each get answered with its value plus one
// (a value of 0 with three linked replies and the final one), until a get
// of -1. Exits non-zero at the first thing that is not as it should be.
[[noreturn]] void agentProcess(int tell) {
    OM_workspace w = mp_initialize();
    OM_private_object s = nullptr;
    if (!w || mp_bind(nullptr, w, &s) != MP_SUCCESS) _exit(10);
    OM_uint32 index = 0, present = 0;
    void* slot = nullptr;
    if (_mp_hidden_type_query(_mp_handle_obj(s), IMP_SESSION_BIND_ID, &index, &present, &slot) != OM_SUCCESS)
        _exit(11);
    short laddr = static_cast<short>(*static_cast<OM_sint32*>(slot) & 0xFFFF);
    if (write(tell, &laddr, sizeof laddr) != sizeof laddr) _exit(12);
    auto result = [&](OM_sint32 v) {
        OM_private_object r = nullptr;
        if (om_create(common(kGetResultOid), OM_TRUE, w, &r) != OM_SUCCESS) _exit(13);
        OM_descriptor d[2] = {intDesc(kValue, v), {}};
        d[1].type = OM_NO_MORE_TYPES;
        if (om_put(r, OM_REPLACE_ALL, d, nullptr, 0, 0) != OM_SUCCESS) _exit(14);
        return r;
    };
    // Bounds the life of the process: 600 passes with waits of up to 100 ms make about 60 seconds
    // of idling, after which it ends with 23. A parent that fails early does not leave it running
    // for good.
    for (int waited = 0; waited < 600; waited++) {
        OM_sint32 primitive = 0, mode = 0, completion = 0, id = 0;
        MP_status rext = MP_SUCCESS;
        OM_private_object aext = nullptr;
        if (mp_receive(s, &primitive, &mode, &completion, &rext, &aext, &id) != MP_SUCCESS) _exit(15);
        if (completion != MP_T_INCOMING) {
            MP_Waiting_Sessions ws_[] = {{s, OM_FALSE}, {nullptr, OM_FALSE}};
            mp_wait(ws_, w, 100);
            continue;
        }
        if (primitive != MP_GET_IND || !aext) _exit(16);
        OM_uint32 i = 0, p = 0;
        void* at = nullptr;
        if (_mp_type_query(_mp_handle_obj(aext), kValue, &i, &p, &at) != OM_SUCCESS || !p) _exit(17);
        OM_sint32 v = *static_cast<OM_sint32*>(at);
        // Leaves without answering, so the sender of -1 must not wait for a reply. Both this test
        // and the one for 0 have to come before the general answer, which would otherwise send 0
        // and 1.
        if (v == -1) _exit(0);
        if (v == 0) {
            for (int k = 1; k <= 3; k++) {
                OM_private_object r = result(k);
                OM_private_object l = nullptr;
                if (om_create(common(kLinkedReplyOid), OM_FALSE, w, &l) != OM_SUCCESS) _exit(18);
                OM_descriptor d[2] = {xomtest::objDesc(MP_GET_RESULT, r), {}};
                d[1].type = OM_NO_MORE_TYPES;
                if (om_put(l, OM_REPLACE_ALL, d, nullptr, 0, 0) != OM_SUCCESS) _exit(19);
                if (mp_get_rsp(s, nullptr, l, id) != MP_SUCCESS) _exit(20);
            }
            if (mp_get_rsp(s, nullptr, nullptr, id) != MP_SUCCESS) _exit(21);
        } else if (mp_get_rsp(s, nullptr, result(v + 1), id) != MP_SUCCESS) {
            _exit(22);
        }
    }
    _exit(23);
}

TEST_F(Services, TwoXmpProcessesExchangeThroughPmd) {
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    // Empties the stdio buffers before the fork, so that the child does not start with a copy of
    // output not yet written.
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        close(pipefd[0]);
        agentProcess(pipefd[1]);
    }
    // The parent must give up its copy of the writing end. Then, if the child dies before it has
    // written, the poll wakes on the closed pipe and the short read fails the check, instead of
    // the parent waiting out the time limit.
    close(pipefd[1]);
    short laddr = -1;
    pollfd p{pipefd[0], POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 30000), 1);
    ASSERT_EQ(read(pipefd[0], &laddr, sizeof laddr), static_cast<ssize_t>(sizeof laddr));
    close(pipefd[0]);
    // From here on requests go to the child's session; the fixture's agent_ receives nothing more
    // in this test.
    g_destination = laddr;

    // Synchronous: the result itself.
    OM_private_object arg = with(kGetArgumentOid, 41);
    OM_private_object result = nullptr;
    OM_sint32 invoke = 0;
    ASSERT_EQ(mp_get_req(manager_, nullptr, arg, &result, &invoke), MP_SUCCESS);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(intOf(result, kValue), 42);
    om_delete(result);
    // Asynchronous with linked replies: three partial results and the end.
    OM_private_object ctx = context(true);
    OM_private_object linked_arg = with(kGetArgumentOid, 0);
    ASSERT_EQ(mp_get_req(manager_, ctx, linked_arg, &result, &invoke), MP_SUCCESS);
    std::vector<OM_sint32> values;
    Received r;
    // Ends at the first receive that is not partial, be it the completion, an error or a time-out;
    // the checks after the loop tell which it was.
    while ((r = next(manager_)).completion == MP_T_PARTIAL) {
        OM_object sub = r.aext ? subOf(r.aext, MP_GET_RESULT) : nullptr;
        values.push_back(sub ? intOf(sub, kValue) : -1);
        if (r.aext) om_delete(r.aext);
    }
    EXPECT_EQ(r.completion, MP_T_COMPLETED);
    EXPECT_EQ(r.id, invoke);
    EXPECT_EQ(values, (std::vector<OM_sint32>{1, 2, 3}));
    // The end of the agent.
    OM_private_object stop = with(kGetArgumentOid, -1);
    // Sent with the asynchronous context because the child exits on -1 without a reply; a
    // synchronous call would stay waiting for one.
    ASSERT_EQ(mp_get_req(manager_, ctx, stop, &result, &invoke), MP_SUCCESS);
    ASSERT_EQ(qztest::waitExit(child, 30000), 0) << "the agent process failed";
    for (OM_private_object o : {arg, ctx, linked_arg, stop}) om_delete(o);
}

}  // namespace
