// A manager (this process) and an agent (a process of its own) exchange
// every CMIS service through the running pmd with the primitives: every
// keyword of each template, confirmed and unconfirmed, the values delivered
// equal to those given; event reports both ways, an SNMP trap of 64
// bindings among them.
#include <gtest/gtest.h>

#include <vector>

#include "svc_fixture.h"
#include "svc_values.h"

using svctest::Received;
using svctest::Values;
using svctest::Vector;
using svctest::values;

namespace {

using svctest::Decode;
using svctest::kRoom;

// The checks of the agent's side; each failing check ends the agent with
// its own number.
#define CHECK(cond, n) \
  do {                 \
    if (!(cond)) return n; \
  } while (0)

// Returns 0, or the number of the check that failed. Each service has its own range of ten, 10 to
// 18 here, so the agent's exit status alone tells which comparison went wrong.
int agentGet(int32_t bind, Received& r) {
  Values& V = values();
  Decode d;
  QZcObject* b = nullptr;
  Vector want;
  // Each null entry asks for one keyword, and the call fills in the pointer. The order differs on
  // purpose from the manager's 13, 17, 24, 1, 5, so values must be found by keyword and not by
  // place.
  want.add(1, nullptr).add(24, nullptr).add(17, nullptr).add(5, nullptr).add(13, nullptr);
  CHECK(QZcGetInd(r.msg.data(), &r.cntl, d.p(), kRoom, &b, want.vv()) > 0, 10);
  CHECK(svctest::sameObject(b, &V.base), 11);
  CHECK(svctest::sameExternal(&V.ac, want.at<QZcExternal>(1)), 12);
  // An entry whose keyword did not arrive stays null, so the pointer is tested before it is read.
  CHECK(want.at<int32_t>(24) && *want.at<int32_t>(24) == 1, 13);
  CHECK(svctest::sameScope(&V.scope, want.at<QZcScope>(17)), 14);
  QZcAttrIdList* ids = want.at<QZcAttrIdList>(5);
  // Equal counts are required first, because the loop below uses one index for both lists.
  CHECK(ids && ids->n == V.idList.n, 15);
  for (int i = 0; i < ids->n; i++) CHECK(svctest::sameClass(ids->v[i], V.idList.v[i]), 16);
  CHECK(svctest::sameFilter(&V.filter, want.at<QZcFilter>(13)), 17);
  Vector rsp;
  // The object goes back as it was decoded, so the manager's comparison covers both directions of
  // the journey.
  rsp.add(6, &V.list).add(7, &V.time).add(26, b);
  return QZcGetRsp(bind, r.cntl.u.msg.req_id, rsp.vv()) == 0 ? 0 : 18;
}

int agentSet(int32_t bind, Received& r) {
  Values& V = values();
  Decode d;
  QZcObject* b = nullptr;
  bool mode = true;
  QZcModList* mods = nullptr;
  Vector want;
  want.add(13, nullptr).add(17, nullptr).add(24, nullptr).add(1, nullptr);
  CHECK(QZcSetInd(r.msg.data(), &r.cntl, d.p(), kRoom, &b, &mode, &mods, want.vv()) > 0, 20);
  CHECK(svctest::sameObject(b, &V.base), 21);
  CHECK(svctest::sameMods(V.modList, mods), 22);
  CHECK(svctest::sameFilter(&V.filter, want.at<QZcFilter>(13)), 23);
  CHECK(svctest::sameScope(&V.scope, want.at<QZcScope>(17)), 24);
  CHECK(svctest::sameExternal(&V.ac, want.at<QZcExternal>(1)), 25);
  // The flag handed to the caller must agree with the control block. This request comes in both
  // kinds, so both values get tested.
  CHECK(mode == (r.cntl.u.msg.cnfmode == 1), 26);
  // An unconfirmed request must not be answered; returning 0 lets the agent go on to the next one.
  if (!mode) return 0;
  Vector rsp;
  rsp.add(26, b).add(7, &V.time).add(6, &V.list);
  return QZcSetRsp(bind, r.cntl.u.msg.req_id, rsp.vv()) == 0 ? 0 : 27;
}

int agentAction(int32_t bind, Received& r) {
  Values& V = values();
  Decode d;
  QZcObject* b = nullptr;
  bool mode = true;
  QZcActionType* type = nullptr;
  Vector want;
  // Here too the order is not the sender's, and the action's argument, keyword 2, is asked for
  // first although it was added last.
  want.add(2, nullptr).add(1, nullptr).add(24, nullptr).add(17, nullptr).add(13, nullptr);
  CHECK(QZcActionInd(r.msg.data(), &r.cntl, d.p(), kRoom, &b, &mode, &type, want.vv()) > 0, 30);
  CHECK(svctest::sameObject(b, &V.base), 31);
  CHECK(svctest::sameClass(type, &V.actionType), 32);
  CHECK(svctest::sameAny(&V.info, want.at<QZcAnyType>(2)), 33);
  CHECK(svctest::sameExternal(&V.ac, want.at<QZcExternal>(1)), 34);
  CHECK(svctest::sameFilter(&V.filter, want.at<QZcFilter>(13)), 35);
  CHECK(mode == (r.cntl.u.msg.cnfmode == 1), 36);
  if (!mode) return 0;
  Vector rsp;
  // The reply type (4) and the reply (3) are separate keywords, and each is compared by the
  // manager.
  rsp.add(4, &V.replyType).add(3, &V.reply).add(7, &V.time).add(26, b);
  return QZcActionRsp(bind, r.cntl.u.msg.req_id, rsp.vv()) == 0 ? 0 : 37;
}

int agentCreate(int32_t bind, Received& r) {
  Values& V = values();
  Decode d;
  QZcCreateObject* o = nullptr;
  Vector want;
  want.add(23, nullptr).add(6, nullptr).add(1, nullptr);
  CHECK(QZcCreateInd(r.msg.data(), &r.cntl, d.p(), kRoom, &o, want.vv()) > 0, 40);
  CHECK(o && svctest::sameClass(o->oc, &V.oc) && svctest::sameInstance(o->oi, &V.oi), 41);
  // The two forms the manager asks for: 1 creates the object under its own name, 8 under a
  // superior's.
  CHECK(o->t == 1 || o->t == 8, 42);
  CHECK(svctest::sameAttrList(&V.list, want.at<QZcAttrList>(6)), 43);
  CHECK(svctest::sameInstance(&V.ref, want.at<QZcObjectInstance>(23)), 44);
  CHECK(svctest::sameExternal(&V.ac, want.at<QZcExternal>(1)), 45);
  // The reply names the created object by the form it was asked under.
  QZcObject made{o->oc, o->oi};
  QZcObjectClass local = V.localClass;
  // made.oc points to the local copy, which has to live until QZcCreateRsp has been called; a
  // narrower scope would leave the pointer dangling.
  if (o->t == 8) made.oc = &local;
  Vector rsp;
  rsp.add(6, &V.list).add(26, &made).add(7, &V.time);
  return QZcCreateRsp(bind, r.cntl.u.msg.req_id, rsp.vv()) == 0 ? 0 : 46;
}

int agentDelete(int32_t bind, Received& r) {
  Values& V = values();
  Decode d;
  QZcObject* b = nullptr;
  Vector want;
  want.add(24, nullptr).add(1, nullptr).add(17, nullptr).add(13, nullptr);
  CHECK(QZcDeleteInd(r.msg.data(), &r.cntl, d.p(), kRoom, &b, want.vv()) > 0, 50);
  CHECK(svctest::sameObject(b, &V.base), 51);
  // The filter and the access control are asked for as well, but for a delete only the object and
  // the scope are compared.
  CHECK(svctest::sameScope(&V.scope, want.at<QZcScope>(17)), 52);
  Vector rsp;
  rsp.add(7, &V.time).add(26, b);
  return QZcDeleteRsp(bind, r.cntl.u.msg.req_id, rsp.vv()) == 0 ? 0 : 53;
}

// The agent reports a confirmed CMIS event to the manager and waits for
// its answer, then an SNMP trap.
int agentEvents(int32_t bind, QZcRcvHandle sd, int32_t manager) {
  Values& V = values();
  QZcAddress to = svctest::localTo(manager);
  QZcRcvHandle fd = -1;
  int32_t status = -1;
  Vector ev;
  // Keyword 22 addresses the event to the manager's bind id; 9 and 11 carry its information and
  // its time.
  ev.add(9, &V.info).add(11, &V.time).add(22, &to);
  int id = QZcEventReq(bind, &V.base, 1, &V.eventType, nullptr, ev.vv(), &fd, &status);
  // The request must report the handle the agent already receives on, because the confirmation is
  // awaited there.
  CHECK(id >= 0 && fd == sd && status == 0, 60);
  Received c = svctest::receive(sd);
  CHECK(c.rc > 0 && c.cntl.u.msg.fu_type == QZC_FU_EVENT && c.cntl.u.msg.primitive == QZC_PRIM_CONFIRMATION, 61);
  // The id ties the confirmation to this event, and the manager copies it from the indication it
  // received.
  CHECK(c.cntl.u.msg.req_id == id, 62);
  Decode d;
  Vector got;
  got.add(8, nullptr).add(10, nullptr).add(12, nullptr).add(26, nullptr).add(7, nullptr);
  CHECK(QZcEventCnf(c.msg.data(), &c.cntl, d.p(), kRoom, got.vv()) > 0, 63);
  // The manager's answer has no keyword 8, so the entry must stay null while the four others are
  // filled.
  CHECK(got.at<void>(8) == nullptr, 64);
  CHECK(svctest::sameAny(&V.reply, got.at<QZcAnyType>(10)), 65);
  CHECK(svctest::sameClass(&V.replyEventType, got.at<QZcEventType>(12)), 66);
  CHECK(svctest::sameObject(&V.base, got.at<QZcObject>(26)), 67);
  CHECK(svctest::sameTime(&V.time, got.at<QZcGenTime>(7)), 68);
  Vector trap;
  trap.add(9, &V.trapInfo).add(22, &to);
  // Mode 0 makes this unconfirmed: the agent checks only that the request was accepted and waits
  // for no answer. No time is given, which the manager checks too.
  CHECK(QZcEventReq(bind, &V.base, 0, &V.trapType, nullptr, trap.vv(), &fd, &status) >= 0, 69);
  return 0;
}

svctest::Agent everyServiceAgent(int32_t manager, int requests) {
  // The lambda runs in a process of its own, so the manager and the count are captured by value
  // and failures travel back only as the return number.
  return svctest::spawn("agent", [=](int32_t bind, QZcRcvHandle sd) {
    for (int i = 0; i < requests; i++) {
      Received r = svctest::receive(sd);
      CHECK(r.rc > 0 && r.cntl.u.msg.primitive == QZC_PRIM_INDICATION, 2);
      // A service without a case below leaves 3, which ends the agent like any failed check.
      int rc = 3;
      switch (r.cntl.u.msg.fu_type) {
        case QZC_FU_GET: rc = agentGet(bind, r); break;
        case QZC_FU_SET: rc = agentSet(bind, r); break;
        case QZC_FU_ACTION: rc = agentAction(bind, r); break;
        case QZC_FU_CREATE: rc = agentCreate(bind, r); break;
        case QZC_FU_DELETE: rc = agentDelete(bind, r); break;
      }
      if (rc) return rc;
    }
    // The events start only after the full number of requests. If the manager sent fewer than it
    // announced, the agent would still be waiting and no event would come.
    return agentEvents(bind, sd, manager);
  });
}

using Services = svctest::Manager;

TEST_F(Services, EveryServiceCarriesEveryKeywordBothWays) {
  Values& V = values();
  // get, set twice, action twice, create twice, delete.
  svctest::Agent agent = everyServiceAgent(manager_, 8);
  // The agent's bind id is the address of every request below, so without it nothing else can be
  // tested.
  ASSERT_GT(agent.bind, 0);
  QZcAddress to = svctest::localTo(agent.bind);
  // One Decode serves all the steps, so each block is done with its values before d.p() goes to
  // the next call.
  Decode d;
  QZcRcvHandle fd = -1;
  int32_t status = -1;

  Vector head;
  // Get, set, action and delete share these keywords. Get and action extend copies, so head itself
  // stays the same for the later requests.
  head.add(13, &V.filter).add(17, &V.scope).add(24, &V.sync).add(1, &V.ac).add(22, &to);
  Vector get = head;
  get.add(5, &V.idList);
  int id = QZcGetReq(manager_, &V.base, get.vv(), &fd, &status);
  ASSERT_GE(id, 0);
  EXPECT_EQ(fd, sd_);
  EXPECT_EQ(status, 0);
  {
    Received c = confirmation(QZC_FU_GET, id);
    Vector got;
    got.add(25, nullptr).add(26, nullptr).add(7, nullptr).add(6, nullptr).add(8, nullptr);
    EXPECT_GT(QZcGetCnf(c.msg.data(), &c.cntl, d.p(), kRoom, got.vv()), 0);
    ASSERT_NE(got.at<int32_t>(25), nullptr);
    // The agent's reply has no keyword 25, yet the confirmation delivers one with the value 0.
    EXPECT_EQ(*got.at<int32_t>(25), 0);
    EXPECT_TRUE(svctest::sameObject(&V.base, got.at<QZcObject>(26)));
    EXPECT_TRUE(svctest::sameTime(&V.time, got.at<QZcGenTime>(7)));
    EXPECT_TRUE(svctest::sameAttrList(&V.list, got.at<QZcAttrList>(6)));
    EXPECT_EQ(got.at<void>(8), nullptr);
  }

  id = QZcSetReq(manager_, &V.base, 1, &V.modList, head.vv(), &fd, &status);
  ASSERT_GE(id, 0);
  {
    Received c = confirmation(QZC_FU_SET, id);
    Vector got;
    // These are asked for in an order other than the agent's 26, 7, 6.
    got.add(8, nullptr).add(6, nullptr).add(7, nullptr).add(26, nullptr).add(25, nullptr);
    EXPECT_GT(QZcSetCnf(c.msg.data(), &c.cntl, d.p(), kRoom, got.vv()), 0);
    EXPECT_TRUE(svctest::sameAttrList(&V.list, got.at<QZcAttrList>(6)));
    EXPECT_TRUE(svctest::sameObject(&V.base, got.at<QZcObject>(26)));
    EXPECT_TRUE(svctest::sameTime(&V.time, got.at<QZcGenTime>(7)));
  }
  // Unconfirmed: nothing comes back, the agent checks the mode.
  ASSERT_GE(QZcSetReq(manager_, &V.base, 0, &V.modList, head.vv(), &fd, &status), 0);

  Vector action = head;
  action.add(2, &V.info);
  id = QZcActionReq(manager_, &V.base, 1, &V.actionType, action.vv(), &fd, &status);
  ASSERT_GE(id, 0);
  {
    Received c = confirmation(QZC_FU_ACTION, id);
    Vector got;
    got.add(4, nullptr).add(3, nullptr).add(25, nullptr).add(26, nullptr).add(7, nullptr).add(8, nullptr);
    EXPECT_GT(QZcActionCnf(c.msg.data(), &c.cntl, d.p(), kRoom, got.vv()), 0);
    EXPECT_TRUE(svctest::sameClass(&V.replyType, got.at<QZcActionType>(4)));
    EXPECT_TRUE(svctest::sameAny(&V.reply, got.at<QZcAnyType>(3)));
    EXPECT_TRUE(svctest::sameObject(&V.base, got.at<QZcObject>(26)));
  }
  // Only the sending is checked here. If the agent dislikes what arrives, it ends with its number,
  // and the create that follows gets no confirmation.
  ASSERT_GE(QZcActionReq(manager_, &V.base, 0, &V.actionType, action.vv(), &fd, &status), 0);

  // Created under its own name, then under a superior's.
  for (int t : {1, 8}) {
    QZcCreateObject o{&V.oc, t, &V.oi};
    Vector create;
    // A create takes the reference object (23) and the attributes (6), and has none of the scope,
    // filter and synchronization entries in head.
    create.add(23, &V.ref).add(6, &V.list).add(1, &V.ac).add(22, &to);
    id = QZcCreateReq(manager_, &o, create.vv(), &fd, &status);
    ASSERT_GE(id, 0);
    Received c = confirmation(QZC_FU_CREATE, id);
    Vector got;
    got.add(6, nullptr).add(7, nullptr).add(26, nullptr).add(8, nullptr);
    EXPECT_GT(QZcCreateCnf(c.msg.data(), &c.cntl, d.p(), kRoom, got.vv()), 0);
    EXPECT_TRUE(svctest::sameAttrList(&V.list, got.at<QZcAttrList>(6)));
    QZcObject* made = got.at<QZcObject>(26);
    ASSERT_NE(made, nullptr);
    // For form 8 the agent answers with the local class in place of the one requested, so the
    // expected class depends on t.
    EXPECT_TRUE(svctest::sameClass(made->oc, t == 8 ? &V.localClass : &V.oc)) << t;
    EXPECT_TRUE(svctest::sameInstance(made->oi, &V.oi));
  }

  id = QZcDeleteReq(manager_, &V.base, head.vv(), &fd, &status);
  ASSERT_GE(id, 0);
  {
    Received c = confirmation(QZC_FU_DELETE, id);
    Vector got;
    got.add(26, nullptr).add(7, nullptr).add(25, nullptr);
    EXPECT_GT(QZcDeleteCnf(c.msg.data(), &c.cntl, d.p(), kRoom, got.vv()), 0);
    EXPECT_TRUE(svctest::sameObject(&V.base, got.at<QZcObject>(26)));
    EXPECT_TRUE(svctest::sameTime(&V.time, got.at<QZcGenTime>(7)));
    EXPECT_EQ(*got.at<int32_t>(25), 0);
  }

  // The agent's confirmed event, answered with every reply keyword.
  {
    // The agent sends this only once the delete, the eighth request, has been handled.
    Received e = svctest::receive(sd_);
    ASSERT_GT(e.rc, 0) << log();
    ASSERT_EQ(e.cntl.u.msg.fu_type, QZC_FU_EVENT);
    EXPECT_EQ(e.cntl.u.msg.cnfmode, 1);
    QZcObject* o = nullptr;
    // The flag starts with the opposite of what is expected, false here and true for the trap, so
    // the call must have written it.
    bool mode = false;
    QZcEventType* type = nullptr;
    Vector got;
    got.add(11, nullptr).add(9, nullptr);
    EXPECT_GT(QZcEventInd(e.msg.data(), &e.cntl, d.p(), kRoom, &o, &mode, &type, got.vv()), 0);
    EXPECT_TRUE(mode);
    EXPECT_TRUE(svctest::sameObject(&V.base, o));
    EXPECT_TRUE(svctest::sameClass(&V.eventType, type));
    EXPECT_TRUE(svctest::sameAny(&V.info, got.at<QZcAnyType>(9)));
    EXPECT_TRUE(svctest::sameTime(&V.time, got.at<QZcGenTime>(11)));
    Vector rsp;
    rsp.add(10, &V.reply).add(12, &V.replyEventType).add(26, &V.base).add(7, &V.time);
    // The agent waits for this answer before it sends the trap, so without it the next receive
    // would have nothing to take.
    EXPECT_EQ(QZcEventRsp(manager_, e.cntl.u.msg.req_id, rsp.vv()), 0);
  }
  // The trap: 64 bindings, a 512-octet string, an empty community.
  {
    Received e = svctest::receive(sd_);
    // The trap comes only if the agent accepted the confirmation, so the agent's own check number
    // is printed with the failure.
    ASSERT_GT(e.rc, 0) << "agent ended with " << agent.status() << log();
    ASSERT_EQ(e.cntl.u.msg.fu_type, QZC_FU_EVENT);
    EXPECT_EQ(e.cntl.u.msg.cnfmode, 0);
    QZcObject* o = nullptr;
    bool mode = true;
    QZcEventType* type = nullptr;
    Vector got;
    got.add(9, nullptr).add(11, nullptr);
    EXPECT_GT(QZcEventInd(e.msg.data(), &e.cntl, d.p(), kRoom, &o, &mode, &type, got.vv()), 0);
    EXPECT_FALSE(mode);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->t, QZC_SNMP_TRAP_FORM);
    // The agent gave the trap no time, and the entry stays null instead of pointing to an empty
    // value.
    EXPECT_EQ(got.at<void>(11), nullptr);
    QZcAnyType* info = got.at<QZcAnyType>(9);
    ASSERT_NE(info, nullptr);
    // With encoded at 0, ptr leads to a decoded structure and not to raw octets, which the cast
    // below depends on.
    EXPECT_EQ(info->encoded, 0);
    QZcAgentTrap* trap = reinterpret_cast<QZcAgentTrap*>(info->ptr);
    EXPECT_TRUE(svctest::sameTrap(&V.trap, trap));
    // An empty community arrives as a null pointer, so code that reads it has to allow for that.
    EXPECT_EQ(trap->community.value, nullptr);
  }
  // The agent's comparisons run in another process and count only through this status; 0 means
  // that all its checks held, those of the unconfirmed requests among them.
  EXPECT_EQ(agent.status(), 0) << log();
}

}  // namespace
