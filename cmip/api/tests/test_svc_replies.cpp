// Replies through the running pmd: linked replies of scoped operations
// (1,000 for a get), error replies of every operation with the list errors
// at their bounds and the refusals before sending, cancel-get of an
// outstanding get, get-next from a postmaster client, and the edge cases
// of a received reply (a decode buffer too small then twice the size, a
// request id beyond 16 bits, stale pointers in the caller's vector).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pei_messages.h"
#include "svc_fixture.h"
#include "svc_values.h"

using svctest::Decode;
using svctest::kRoom;
using svctest::Received;
using svctest::Values;
using svctest::Vector;
using svctest::values;

namespace {

using Replies = svctest::Manager;

using Rsp = int32_t (*)(int32_t, int32_t, QZcOpParmsPair*);
using Cnf = int32_t (*)(unsigned char*, QZcPDUCntl*, unsigned char*, int32_t, QZcOpParmsPair*);

// Maps an operation code to the function that answers it, so agents can walk a table of
// operations. Callers use the result without testing it, so an operation added to one of the test
// tables needs a case here first; any other code gives a null pointer.
Rsp responseOf(int fu) {
  switch (fu) {
    case QZC_FU_GET: return QZcGetRsp;
    case QZC_FU_SET: return QZcSetRsp;
    case QZC_FU_ACTION: return QZcActionRsp;
    case QZC_FU_CREATE: return QZcCreateRsp;
    case QZC_FU_DELETE: return QZcDeleteRsp;
    case QZC_FU_CANCELGET: return QZcCancelGetRsp;
  }
  return nullptr;
}

// The counterpart for the manager's side. Cancel-get has no case here although responseOf has one:
// the tests that need it call QZcCancelGetCnf directly.
Cnf confirmationOf(int fu) {
  switch (fu) {
    case QZC_FU_GET: return QZcGetCnf;
    case QZC_FU_SET: return QZcSetCnf;
    case QZC_FU_ACTION: return QZcActionCnf;
    case QZC_FU_CREATE: return QZcCreateCnf;
    case QZC_FU_DELETE: return QZcDeleteCnf;
  }
  return nullptr;
}

// A confirmed request of operation fu to the agent at `to`.
int requestOf(int fu, int32_t bind, QZcAddress* to, QZcOpParmsPair* extra = nullptr) {
  // Sends one request with fixed test values and returns its request id, or a negative code. The
  // caller keeps the id to pick out the confirmation. The pairs in extra are appended after the
  // destination, and a null extra adds nothing.
  Values& V = values();
  Vector v;
  v.add(22, to);
  // The copy stops at the first pair whose keyword is 0, so extra must be a vector ended that way,
  // not a bare array of pairs.
  for (QZcOpParmsPair* p = extra; p && p->keyword; p++) v.add(p->keyword, p->variable);
  QZcRcvHandle fd = -1;
  int32_t st = 0;
  // Set up on the first call only, so it keeps pointing at the class and instance of the object
  // values() returns. Those must stay where they are for the whole run.
  static QZcCreateObject made{&V.oc, 1, &V.oi};
  switch (fu) {
    case QZC_FU_GET: return QZcGetReq(bind, &V.base, v.vv(), &fd, &st);
    case QZC_FU_SET: return QZcSetReq(bind, &V.base, 1, &V.modList, v.vv(), &fd, &st);
    case QZC_FU_ACTION: return QZcActionReq(bind, &V.base, 1, &V.actionType, v.vv(), &fd, &st);
    case QZC_FU_CREATE: return QZcCreateReq(bind, &made, v.vv(), &fd, &st);
    case QZC_FU_DELETE: return QZcDeleteReq(bind, &V.base, v.vv(), &fd, &st);
  }
  // An operation without a case ends up as a failed id, which the callers' check for an id of at
  // least 0 turns into a test failure.
  return -1;
}

// ---- linked replies --------------------------------------------------------------

// The object of the k-th reply: its instance names k.
struct Nth {
  // The object points at oi, and oi points at the characters of name, so an Nth has to stay where
  // it was built: a copy would still refer to the first one's members. Both sides build Nth(k) on
  // their own and compare, so no list of names has to be shared.
  std::string name;
  QZcObjectInstance oi{};
  QZcObject o{};
  explicit Nth(int k) : name("object " + std::to_string(k)) {
    oi.t = QZC_OI_NONSPECIFIC;
    // The length is that of the text without a closing zero: for k = 1000 the name is "object
    // 1000", 11 octets.
    oi.u.nonSpecificForm.length = static_cast<int32_t>(name.size());
    oi.u.nonSpecificForm.value = reinterpret_cast<uint8_t*>(name.data());
    o = QZcObject{&values().oc, &oi};
  }
};

// One scoped operation as both sides see it. The agent sends linked + 1 replies, numbered from 1,
// so an errorAt of 0 never matches a reply, and an errorAt between 1 and linked replaces the
// object of that reply with an error.
struct Scoped {
  int fu;
  int linked;     // replies before the last
  int errorAt;    // the linked reply that carries an error, 0 for none
};

// Agent and manager walk this table in the same order, and the agent gives up with 2 when another
// operation arrives than the one in its row. Create is absent, and linkedError has no case for it
// either.
const Scoped kScoped[] = {
    {QZC_FU_GET, 1000, 0},
    {QZC_FU_SET, 200, 100},
    {QZC_FU_ACTION, 200, 50},
    {QZC_FU_DELETE, 200, 150},
};

// The error a linked reply of fu may carry.
QZcErrors* linkedError(int fu) {
  // The error and what it points at are static, so the returned pointer stays good after the
  // return. There is one e for all calls, though: a second call overwrites what the first
  // returned, so use one result before asking for the next.
  static QZcGetListError gle{};
  static QZcSetListError sle{};
  static QZcActionErrorInfo info{};
  static QZcActionError ae{};
  static QZcDeleteError de{};
  static QZcErrors e{};
  // Clears the code and the union left by the previous call, so nothing of another operation's
  // error shows through.
  e = QZcErrors{};
  switch (fu) {
    case QZC_FU_GET: e.t = 7, e.u.getListError = &gle; break;
    case QZC_FU_SET: e.t = 8, e.u.setListError = &sle; break;
    case QZC_FU_ACTION:
      info.errorStatus = 9;
      info.t = 2;
      info.u.actionType = &values().actionType;
      ae.actionErrorInfo = &info;
      // Codes 100 and 101 go out with keyword 25 in this test. In a reply without that keyword 101
      // is refused with -29, which the test of error replies checks.
      e.t = 100, e.u.actionError = &ae;
      break;
    case QZC_FU_DELETE:
      de.info = 2;
      e.t = 101, e.u.deleteError = &de;
      break;
  }
  return &e;
}

// Order is proved by the names: reply k must hold the object of Nth(k), so a lost, doubled or
// swapped reply fails at the first k where the two sides differ. The agent's return codes tell
// which of its steps failed and come back through agent.status().
TEST_F(Replies, ScopedOperationsAreAnsweredByLinkedRepliesInOrder) {
  svctest::Agent agent = svctest::spawn("agent", [](int32_t bind, QZcRcvHandle sd) {
    for (const Scoped& s : kScoped) {
      Received r = svctest::receive(sd);
      if (r.rc <= 0 || r.cntl.u.msg.fu_type != s.fu) return 2;
      Rsp rsp = responseOf(s.fu);
      for (int k = 1; k <= s.linked + 1; k++) {
        Nth nth(k);
        // The vector keeps pointers, so link and nth are declared in the loop body and live until
        // rsp has returned.
        int32_t link = k;
        Vector v;
        // Keyword 25 marks a reply as having more behind it. The last one goes without it, and
        // that absence ends the exchange. For the get, replies 1 to 1000 carry it and reply 1001
        // does not.
        if (k <= s.linked) v.add(25, &link);
        // A reply holds either the error or the object, not both; the manager checks that keyword
        // 26 stays null beside an error.
        if (k == s.errorAt) v.add(8, linkedError(s.fu));
        else v.add(26, &nth.o);
        if (rsp(bind, r.cntl.u.msg.req_id, v.vv()) != 0) return 3;
      }
    }
    return 0;
  });
  ASSERT_GT(agent.bind, 0);
  QZcAddress to = svctest::localTo(agent.bind);
  Values& V = values();
  // One room serves all the replies, and each confirmation is decoded over the one before, so the
  // values of reply k are compared before reply k + 1 is taken.
  Decode d;
  for (const Scoped& s : kScoped) {
    Vector scope;
    // The scope is passed to requestOf as the extra vector and ends up behind the destination in
    // the request.
    scope.add(17, &V.scope);
    int id = requestOf(s.fu, manager_, &to, scope.vv());
    ASSERT_GE(id, 0) << s.fu;
    for (int k = 1; k <= s.linked + 1; k++) {
      Received c = confirmation(s.fu, id);
      ASSERT_GT(c.rc, 0) << s.fu << " reply " << k << " agent " << agent.status();
      Vector got;
      // A keyword with a null variable asks for that component. The confirmation function puts a
      // pointer there if the reply has it and leaves null if not.
      got.add(26, nullptr).add(25, nullptr).add(8, nullptr);
      ASSERT_GT(confirmationOf(s.fu)(c.msg.data(), &c.cntl, d.p(), kRoom, got.vv()), 0) << s.fu << " " << k;
      ASSERT_NE(got.at<int32_t>(25), nullptr);
      // The agent sent the number k as its link value, but the manager is given just 1 for more to
      // come or 0 for the last: reply 57 arrives with 1, not 57. The component is there for the
      // last reply too, so its pointer must not be null.
      EXPECT_EQ(*got.at<int32_t>(25), k <= s.linked ? 1 : 0) << s.fu << " reply " << k;
      if (k == s.errorAt) {
        ASSERT_NE(got.at<QZcErrors>(8), nullptr) << s.fu;
        EXPECT_EQ(got.at<QZcErrors>(8)->t, linkedError(s.fu)->t);
        EXPECT_EQ(got.at<void>(26), nullptr);
        continue;
      }
      Nth nth(k);
      ASSERT_TRUE(svctest::sameObject(&nth.o, got.at<QZcObject>(26))) << s.fu << " reply " << k;
    }
  }
  EXPECT_EQ(agent.status(), 0) << log();
}

// ---- error replies ---------------------------------------------------------------

struct ErrorCase {
  // Text for failure messages, as several cases share an operation.
  const char* what;
  int fu;
  QZcErrors* e;
  // Checks of the delivered error beyond its code.
  std::function<bool(const QZcErrors*)> same;
};

// Keeps the errors together with everything they point at. Members refer to each other by address,
// so the object is built once by errors() and is not to be copied.
struct Errors {
  int32_t sync = 1;
  int16_t op = 3;
  int32_t invoke = 77;
  // Sized beforehand because the cases keep the addresses of its elements; growing it would leave
  // them dangling. 15 of the 16 places are taken, so a case beyond the sixteenth needs a larger
  // number here.
  std::vector<QZcErrors> e = std::vector<QZcErrors>(16);
  QZcGetListError gl0{}, gl128{};
  QZcSetListError sl0{}, sl128{};
  std::vector<QZcAttributeIdError> idErr = std::vector<QZcAttributeIdError>(128);
  std::vector<QZcGetInfoStatus> gs = std::vector<QZcGetInfoStatus>(128);
  std::vector<QZcAttributeError> atErr = std::vector<QZcAttributeError>(128);
  std::vector<QZcAttributeInfo> atInfo = std::vector<QZcAttributeInfo>(128);
  std::vector<QZcSetInfoStatus> ss = std::vector<QZcSetInfoStatus>(128);
  QZcNoSuchAction nsa{};
  QZcProcessingFailure pf{};
  std::vector<ErrorCase> cases;

  Errors() {
    Values& V = values();
    gl128.m = 0x05;
    gl128.moc = &V.oc;
    gl128.currentTime = &V.time;
    gl128.n = 128;
    sl128.m = 0x02;
    sl128.moi = &V.oi;
    sl128.n = 128;
    // The entries go round the attribute list again and again, entry i using attribute i modulo
    // its length, so 128 entries need no 128 different attributes.
    for (int i = 0; i < 128; i++) {
      QZcAttribute* a = V.list.v[i % V.list.n];
      idErr[i] = QZcAttributeIdError{i % 2 ? 5 : 2, &a->attributeId};
      // Every third get entry holds an attribute and the others an error: i = 0, 3, 6 up to 126
      // give 43 attributes and 85 errors. The error status is 5 for odd i and 2 for even i, so
      // neighbouring errors can be told apart.
      gs[i].t = i % 3 == 0;
      if (gs[i].t) gs[i].u.attribute = a;
      else gs[i].u.attributeIdError = &idErr[i];
      gl128.v[i] = &gs[i];
      atInfo[i] = QZcAttributeInfo{0x02, &a->attributeId, &a->attributeValue};
      // The operator runs through 0 to 3, but only even entries of the set list use atErr, so the
      // operators that travel are 0 and 2: entry 2 carries 2, entry 4 carries 0.
      atErr[i] = QZcAttributeError{0x04, 6, static_cast<int16_t>(i % 4), &atInfo[i]};
      ss[i].t = i % 2;
      if (ss[i].t) ss[i].u.attribute = a;
      else ss[i].u.attributeError = &atErr[i];
      sl128.v[i] = &ss[i];
    }
    nsa = QZcNoSuchAction{&V.oc, &V.actionType};
    pf.m = 0x02;
    pf.moc = &V.oc;
    pf.moi = &V.oi;
    pf.errorId = QZcObjectId{5, V.arcs};
    pf.errorInfo = &V.info;
    int i = 0;
    // Adds one case and moves on to the next element of e. The comparison functions are kept in
    // cases and refer to members of this object and to the test values, so both must outlive them.
    // The counter i is touched only while the constructor runs.
    auto add = [&](const char* what, int fu, int t, std::function<void(QZcErrors&)> fill,
                   std::function<bool(const QZcErrors*)> same) {
      e[i].t = t;
      if (fill) fill(e[i]);
      // A missing check becomes one that accepts anything, so the test can call it without looking
      // for an empty function.
      if (!same) same = [](const QZcErrors*) { return true; };
      cases.push_back(ErrorCase{what, fu, &e[i], same});
      i++;
    };
    add("no such object class", QZC_FU_GET, 0, [&](QZcErrors& x) { x.u.noSuchObjectClass = &V.oc; },
        [&](const QZcErrors* x) { return svctest::sameClass(x->u.noSuchObjectClass, &V.oc); });
    add("get list error of none", QZC_FU_GET, 7, [&](QZcErrors& x) { x.u.getListError = &gl0; },
        [](const QZcErrors* x) { return x->u.getListError->n == 0; });
    add("get list error of 128", QZC_FU_GET, 7, [&](QZcErrors& x) { x.u.getListError = &gl128; },
        [&](const QZcErrors* x) {
          const QZcGetListError* g = x->u.getListError;
          if (g->n != 128 || !svctest::sameClass(g->moc, &V.oc) || !svctest::sameTime(g->currentTime, &V.time))
            return false;
          for (int k = 0; k < 128; k++) {
            // The tags are compared before the contents, because the tag tells which member of the
            // union may be read.
            if (g->v[k]->t != gs[k].t) return false;
            if (g->v[k]->t == 0 && (g->v[k]->u.attributeIdError->errorStatus != idErr[k].errorStatus ||
                                    !svctest::sameClass(g->v[k]->u.attributeIdError->attributeId,
                                                        idErr[k].attributeId)))
              return false;
            // For an attribute entry the value is compared, not the identifier.
            if (g->v[k]->t == 1 && !svctest::sameValue(&g->v[k]->u.attribute->attributeValue,
                                                       &gs[k].u.attribute->attributeValue))
              return false;
          }
          return true;
        });
    add("processing failure", QZC_FU_GET, 10, [&](QZcErrors& x) { x.u.processingFailure = &pf; },
        [&](const QZcErrors* x) {
          return svctest::sameInstance(x->u.processingFailure->moi, &V.oi) &&
                 svctest::sameAny(&V.info, x->u.processingFailure->errorInfo);
        });
    // No fill function: this code, like access denied further down, is sent with nothing attached,
    // and the code alone is compared.
    add("operation cancelled", QZC_FU_GET, 106, nullptr, nullptr);
    add("set list error of none", QZC_FU_SET, 8, [&](QZcErrors& x) { x.u.setListError = &sl0; },
        [](const QZcErrors* x) { return x->u.setListError->n == 0; });
    add("set list error of 128", QZC_FU_SET, 8, [&](QZcErrors& x) { x.u.setListError = &sl128; },
        [&](const QZcErrors* x) {
          const QZcSetListError* s = x->u.setListError;
          if (s->n != 128 || !svctest::sameInstance(s->moi, &V.oi)) return false;
          for (int k = 0; k < 128; k++) {
            if (s->v[k]->t != ss[k].t) return false;
            if (s->v[k]->t == 0 && (s->v[k]->u.attributeError->modifyOperator != atErr[k].modifyOperator ||
                                    !svctest::sameValue(s->v[k]->u.attributeError->attributeInfo->attributeValue,
                                                        atInfo[k].attributeValue)))
              return false;
          }
          return true;
        });
    add("invalid operator", QZC_FU_SET, 25, [&](QZcErrors& x) { x.u.invalidOperator = &op; },
        [](const QZcErrors* x) { return *x->u.invalidOperator == 3; });
    add("sync not supported", QZC_FU_SET, 3, [&](QZcErrors& x) { x.u.syncNotSupported = &sync; },
        [](const QZcErrors* x) { return *x->u.syncNotSupported == 1; });
    add("no such action", QZC_FU_ACTION, 9, [&](QZcErrors& x) { x.u.noSuchAction = &nsa; },
        [&](const QZcErrors* x) { return svctest::sameClass(x->u.noSuchAction->actionType, &V.actionType); });
    add("access denied", QZC_FU_ACTION, 2, nullptr, nullptr);
    add("duplicate instance", QZC_FU_CREATE, 11, [&](QZcErrors& x) { x.u.duplicateMOI = &V.oi; },
        [&](const QZcErrors* x) { return svctest::sameInstance(x->u.duplicateMOI, &V.oi); });
    // Just the number of missing attributes is compared, not their identifiers.
    add("missing attribute value", QZC_FU_CREATE, 18, [&](QZcErrors& x) { x.u.missingAttributeValue = &V.idList; },
        [&](const QZcErrors* x) { return x->u.missingAttributeValue->n == V.idList.n; });
    add("class instance conflict", QZC_FU_DELETE, 19, [&](QZcErrors& x) { x.u.classInstanceConflict = &V.base; },
        [&](const QZcErrors* x) { return svctest::sameObject(x->u.classInstanceConflict, &V.base); });
    add("invalid scope", QZC_FU_DELETE, 16, [&](QZcErrors& x) { x.u.invalidScope = &V.scope; },
        [&](const QZcErrors* x) { return svctest::sameScope(x->u.invalidScope, &V.scope); });
  }
};

// Built on first use and kept to the end of the process. The test calls it before it starts the
// agent, so the table exists when the agent's function begins to read it.
Errors& errors() {
  static Errors e;
  return e;
}

// For each case the agent first tries replies that must be refused, then the real one. The manager
// takes one confirmation per request and compares its code, so a refused reply that was sent after
// all would show up as the wrong error, here or at the next request.
TEST_F(Replies, ErrorRepliesOfEachOperationArriveAfterTheRefusedOnes) {
  Errors& E = errors();
  svctest::Agent agent = svctest::spawn("agent", [&E](int32_t bind, QZcRcvHandle sd) {
    QZcErrors eventOnly{};
    eventOnly.t = 13;
    QZcErrors unknown{};
    unknown.t = 300;
    // This error is a proper one for a get when it ends the operation. Sent with keyword 25 it is
    // refused with -28, since it may not come in a linked reply. Create is left out of that check.
    QZcErrors noObject{};
    noObject.t = 0;
    noObject.u.noSuchObjectClass = &values().oc;
    QZcErrors deleteError{};
    static QZcDeleteError de{};
    deleteError.t = 101;
    deleteError.u.deleteError = &de;
    int32_t one = 1;
    for (size_t i = 0; i < E.cases.size(); i++) {
      Received r = svctest::receive(sd);
      const ErrorCase& c = E.cases[i];
      if (r.rc <= 0 || r.cntl.u.msg.fu_type != c.fu) return 2;
      Rsp rsp = responseOf(c.fu);
      int32_t req = r.cntl.u.msg.req_id;
      // Refused before anything is sent: the manager sees only the last.
      if (rsp(bind, req, Vector().add(8, &eventOnly).vv()) != -254) return 3;
      // A code of no operation is refused as one not of this operation.
      if (rsp(bind, req, Vector().add(8, &unknown).vv()) != -254) return 4;
      if (c.fu != QZC_FU_CREATE && rsp(bind, req, Vector().add(25, &one).add(8, &noObject).vv()) != -28) return 5;
      if (c.fu == QZC_FU_DELETE && rsp(bind, req, Vector().add(8, &deleteError).vv()) != -29) return 6;
      // The refusals have not used up the request: the same request id still takes the valid
      // reply.
      if (rsp(bind, req, Vector().add(8, c.e).vv()) != 0) return 7;
    }
    return 0;
  });
  ASSERT_GT(agent.bind, 0);
  QZcAddress to = svctest::localTo(agent.bind);
  Decode d;
  for (const ErrorCase& c : E.cases) {
    int id = requestOf(c.fu, manager_, &to);
    ASSERT_GE(id, 0) << c.what;
    Received r = confirmation(c.fu, id);
    ASSERT_GT(r.rc, 0) << c.what << " agent " << agent.status();
    Vector got;
    got.add(8, nullptr).add(26, nullptr);
    EXPECT_GT(confirmationOf(c.fu)(r.msg.data(), &r.cntl, d.p(), kRoom, got.vv()), 0) << c.what;
    QZcErrors* e = got.at<QZcErrors>(8);
    ASSERT_NE(e, nullptr) << c.what;
    EXPECT_EQ(e->t, c.e->t) << c.what;
    EXPECT_TRUE(c.same(e)) << c.what;
    EXPECT_EQ(got.at<void>(26), nullptr) << c.what;
  }
  EXPECT_EQ(agent.status(), 0) << log();
}

// The manager answers an agent's confirmed event with an error, and an
// agent a cancel-get with one.
TEST_F(Replies, EventAndCancelGetErrorReplies) {
  // A second manager, which a report named for the first does not reach.
  QZcRcvHandle other = -1;
  // Opened before the agent is started, so it is already registered when the report goes out and
  // would get a copy if the name were ignored.
  ASSERT_GT(QZcOpen(nullptr, "bystander", nullptr, nullptr, &other), 0);
  svctest::Agent agent = svctest::spawn("agent", [](int32_t bind, QZcRcvHandle sd) {
    Values& V = values();
    QZcRcvHandle fd = -1;
    int32_t st = 0;
    // Addressed by the manager's registration name alone.
    char name[] = "manager";
    int id = QZcEventReq(bind, &V.base, 1, &V.eventType, name, Vector().add(9, &V.info).vv(), &fd, &st);
    if (id < 0) return 2;
    Received c = svctest::receive(sd);
    // The reply has to carry the id that QZcEventReq returned to this agent, which shows the
    // manager's answer was matched to the report.
    if (c.rc <= 0 || c.cntl.u.msg.req_id != id) return 3;
    Decode d;
    Vector got;
    got.add(8, nullptr).add(7, nullptr);
    if (QZcEventCnf(c.msg.data(), &c.cntl, d.p(), kRoom, got.vv()) <= 0) return 4;
    QZcErrors* e = got.at<QZcErrors>(8);
    if (!e || e->t != 13 || !svctest::sameClass(e->u.noSuchEventType->eventType, &V.eventType)) return 5;
    if (got.at<void>(7)) return 6;
    // Then a get and its cancel, refused as if the get had ended first.
    Received get = svctest::receive(sd);
    if (get.rc <= 0 || get.cntl.u.msg.fu_type != QZC_FU_GET) return 7;
    // Neither request is answered until both are in, so the get is still open when its cancel
    // arrives.
    Received cancel = svctest::receive(sd);
    if (cancel.rc <= 0 || cancel.cntl.u.msg.fu_type != QZC_FU_CANCELGET) return 8;
    int32_t which = cancel.cntl.u.msg.reserved[0];
    QZcErrors noSuch{};
    noSuch.t = 22;
    noSuch.u.noSuchInvokeId = &which;
    if (QZcCancelGetRsp(bind, cancel.cntl.u.msg.req_id, Vector().add(8, &noSuch).vv()) != 0) return 9;
    // The refused cancel leaves the get alive, so it still gets its own answer, here one without
    // components. The manager waits for it at the end.
    return QZcGetRsp(bind, get.cntl.u.msg.req_id, Vector().vv()) == 0 ? 0 : 10;
  });
  ASSERT_GT(agent.bind, 0);
  Values& V = values();
  Received e = svctest::receive(sd_);
  ASSERT_GT(e.rc, 0) << log();
  ASSERT_EQ(e.cntl.u.msg.fu_type, QZC_FU_EVENT);
  // pmd hands a report out to all its receivers at once: by now a copy
  // for the bystander would be waiting.
  pollfd pf{other, POLLIN, 0};
  EXPECT_EQ(poll(&pf, 1, 0), 0) << "the report named for the manager reached another";
  QZcNoSuchEventType nset{&V.oc, &V.eventType};
  QZcErrors err{};
  err.t = 13;
  err.u.noSuchEventType = &nset;
  // An event reply may not carry an error of get.
  QZcErrors ofGet{};
  ofGet.t = 7;
  EXPECT_EQ(QZcEventRsp(manager_, e.cntl.u.msg.req_id, Vector().add(8, &ofGet).vv()), -254);
  // Uses the same request id as the refused call before it, which shows that a refusal leaves the
  // event open for a proper reply.
  ASSERT_EQ(QZcEventRsp(manager_, e.cntl.u.msg.req_id, Vector().add(8, &err).vv()), 0);

  QZcAddress to = svctest::localTo(agent.bind);
  QZcRcvHandle fd = -1;
  int32_t st = 0;
  int get = requestOf(QZC_FU_GET, manager_, &to);
  ASSERT_GE(get, 0);
  // The get is named by the id the manager got for it. The cancel has an id of its own, under
  // which its confirmation comes back.
  int cancel = QZcCancelGetReq(manager_, get, Vector().add(22, &to).vv(), &fd, &st);
  ASSERT_GE(cancel, 0);
  Received c = confirmation(QZC_FU_CANCELGET, cancel);
  ASSERT_GT(c.rc, 0) << "agent " << agent.status();
  Decode d;
  Vector got;
  got.add(8, nullptr);
  EXPECT_GT(QZcCancelGetCnf(c.msg.data(), &c.cntl, d.p(), kRoom, got.vv()), 0);
  ASSERT_NE(got.at<QZcErrors>(8), nullptr);
  EXPECT_EQ(got.at<QZcErrors>(8)->t, 22);
  EXPECT_GT(confirmation(QZC_FU_GET, get).rc, 0);
  EXPECT_EQ(agent.status(), 0) << log();
}

// ---- cancel-get and get-next --------------------------------------------------------

TEST_F(Replies, CancelGetOfAnOutstandingGet) {
  // The agent holds the get until the cancel is in, confirms the cancel, and then ends the get
  // with error 106. The cancel and the get are thus two exchanges, each with one reply.
  svctest::Agent agent = svctest::spawn("agent", [](int32_t bind, QZcRcvHandle sd) {
    Received get = svctest::receive(sd);
    if (get.rc <= 0 || get.cntl.u.msg.fu_type != QZC_FU_GET) return 2;
    Received cancel = svctest::receive(sd);
    if (cancel.rc <= 0 || cancel.cntl.u.msg.fu_type != QZC_FU_CANCELGET) return 3;
    Decode d;
    int32_t which = -1;
    // The id comes back through which, and a result of 0 is the good case: no room was used for
    // decoding. It must equal the id under which this agent received the get.
    if (QZcCancelGetInd(cancel.msg.data(), &cancel.cntl, d.p(), kRoom, &which, Vector().vv()) != 0) return 4;
    if (which != get.cntl.u.msg.req_id) return 5;
    if (QZcCancelGetRsp(bind, cancel.cntl.u.msg.req_id, Vector().vv()) != 0) return 6;
    QZcErrors cancelled{};
    cancelled.t = 106;
    return QZcGetRsp(bind, get.cntl.u.msg.req_id, Vector().add(8, &cancelled).vv()) == 0 ? 0 : 7;
  });
  ASSERT_GT(agent.bind, 0);
  QZcAddress to = svctest::localTo(agent.bind);
  int get = requestOf(QZC_FU_GET, manager_, &to);
  ASSERT_GE(get, 0);
  QZcRcvHandle fd = -1;
  int32_t st = 0;
  int cancel = QZcCancelGetReq(manager_, get, Vector().add(22, &to).vv(), &fd, &st);
  ASSERT_GE(cancel, 0);
  Decode d;
  Received c = confirmation(QZC_FU_CANCELGET, cancel);
  Vector none;
  none.add(8, nullptr);
  // A confirmation without an error may use no room at all, so 0 is as good as a positive count
  // here.
  EXPECT_GE(QZcCancelGetCnf(c.msg.data(), &c.cntl, d.p(), kRoom, none.vv()), 0);
  EXPECT_EQ(none.at<void>(8), nullptr);
  Received g = confirmation(QZC_FU_GET, get);
  Vector got;
  got.add(8, nullptr);
  EXPECT_GT(QZcGetCnf(g.msg.data(), &g.cntl, d.p(), kRoom, got.vv()), 0);
  ASSERT_NE(got.at<QZcErrors>(8), nullptr);
  EXPECT_EQ(got.at<QZcErrors>(8)->t, 106);
  EXPECT_EQ(agent.status(), 0) << log();
}

TEST_F(Replies, GetNextFromAPostmasterClientIsAnsweredByTheAgent) {
  Values& V = values();
  svctest::Agent agent = svctest::spawn("agent", [&V](int32_t bind, QZcRcvHandle sd) {
    Received r = svctest::receive(sd);
    if (r.rc <= 0 || r.cntl.u.msg.fu_type != QZC_FU_GETNEXT) return 2;
    Decode d;
    QZcVarBindList* vbl = nullptr;
    QZcCommunityName* community = nullptr;
    if (QZcGetNxtInd(r.msg.data(), &r.cntl, d.p(), kRoom, &vbl, &community) <= 0) return 3;
    // The community is a counted string without a closing zero, so the length is checked first and
    // then exactly six octets.
    if (!community || community->length != 6 || std::memcmp(community->value, "public", 6) != 0) return 4;
    if (!vbl || vbl->n != 2 || !svctest::sameOid(vbl->v[1]->name, V.binds[1].name)) return 5;
    // The next of each, with the community back.
    return QZcGetNxtRsp(bind, r.cntl.u.msg.req_id, &V.vbl, community, 0, 0) == 0 ? 0 : 6;
  });
  ASSERT_GT(agent.bind, 0);
  // The request as the SNMP side builds it: a get-next PDU of two names.
  static PEIVarBind b[2]{};
  static unsigned char pub[] = {'p', 'u', 'b', 'l', 'i', 'c'};
  static PEIGetNextPDU g{};
  g.community = octstgv{6, pub};
  g.variable_bindings.n = 2;
  for (int i = 0; i < 2; i++) {
    // The names are taken from the same test values that the agent compares with, converted to the
    // form the codec encodes.
    ASSERT_EQ(QZc_cp_oid(&V.binds[static_cast<size_t>(i)].name, &b[i].name), 0);
    b[i].ovalue.t = 0x05;
    g.variable_bindings.v[i] = &b[i];
  }
  PEIMSG m{};
  m.t = 0x4011;
  m.v.getNextPDU = &g;
  codectest::Bytes pei = peitest::encodePei(m);
  ADDR_T dest{};
  dest.t = ADDR_LOCAL;
  dest.u.lc_addr.t = LC_LADDR;
  dest.u.lc_addr.u.laddr = static_cast<short>(agent.bind);
  P_OP_REQ r{};
  r.fu = FU_T{0, 1, 6};
  r.destination_address = &dest;
  r.pei_type = PEI_QZCAPI;
  // -1 asks for no forwarding; a request that is no event report leaves it so.
  r.fwd_evt_to_laddr = -1;
  int fd = -1;
  ASSERT_EQ(p_operation(static_cast<short>(manager_), &r, nullptr, nullptr, pei.data(), static_cast<int>(pei.size()),
                        &fd),
            0);
  // No id was supplied, so p_operation chose one and wrote it into r.
  Received c = confirmation(QZC_FU_GETNEXT, r.transactid);
  ASSERT_GT(c.rc, 0);
  codectest::Decode dec(codectest::Bytes(c.msg.begin(), c.msg.end()));
  PEIMSG* got = nullptr;
  ASSERT_EQ(dec.run([&] { got = aPEIMSG(); }), 0);
  ASSERT_EQ(got->t, 0x4011);
  // The agent answered two names with its whole list, so the count shows that the reply's own list
  // arrived and not the request's two entries.
  EXPECT_EQ(got->v.getNextPDU->variable_bindings.n, 64);
  EXPECT_EQ(got->v.getNextPDU->community.length, 6);
  EXPECT_EQ(agent.status(), 0) << log();
}

// ---- edge cases of a received reply ------------------------------------------------

TEST_F(Replies, ReplyEdgeCases) {
  Values& V = values();
  svctest::Agent agent = svctest::spawn("agent", [&V](int32_t bind, QZcRcvHandle sd) {
    // 1: answered under the request id plus 65536: the low 16 bits name it.
    Received r = svctest::receive(sd);
    if (r.rc <= 0) return 2;
    // A request id of 5 is answered here as 65541, whose low 16 bits are 5 again, so the manager
    // still finds its request.
    if (QZcGetRsp(bind, r.cntl.u.msg.req_id + 65536, Vector().add(6, &V.list).add(26, &V.base).vv()) != 0) return 3;
    // 2: an error reply the manager does not ask about.
    r = svctest::receive(sd);
    if (r.rc <= 0) return 4;
    QZcErrors e{};
    e.t = 2;
    return QZcSetRsp(bind, r.cntl.u.msg.req_id, Vector().add(8, &e).vv()) == 0 ? 0 : 5;
  });
  ASSERT_GT(agent.bind, 0);
  QZcAddress to = svctest::localTo(agent.bind);

  int id = requestOf(QZC_FU_GET, manager_, &to);
  ASSERT_GE(id, 0);
  Received c = confirmation(QZC_FU_GET, id);
  ASSERT_GT(c.rc, 0);
  // Too small for the attribute list, then twice the size until it fits:
  // the same received message gives the same values.
  std::vector<unsigned char> small(512);
  Vector got;
  got.add(6, nullptr).add(26, nullptr);
  int32_t len = static_cast<int32_t>(small.size());
  int32_t rc = QZcGetCnf(c.msg.data(), &c.cntl, small.data(), len, got.vv());
  EXPECT_EQ(rc, -5);
  // A decode that failed for lack of room leaves no pointer behind, so a caller can't pick up half
  // a result.
  EXPECT_TRUE(got.allNull());
  int tries = 0;
  // Up to twelve doublings, from 512 octets to 2 MiB, so a decode that never fits ends the loop
  // instead of hanging the test. Repeating the call on the same message works only if a failed
  // decode leaves the message and its description as they were.
  while (rc == -5 && tries++ < 12) {
    len *= 2;
    small.assign(static_cast<size_t>(len), 0);
    rc = QZcGetCnf(c.msg.data(), &c.cntl, small.data(), len, got.vv());
  }
  EXPECT_GT(rc, 0);
  EXPECT_LE(rc, len);
  // The decoded values lie in small, so it must not be resized or refilled before these
  // comparisons.
  EXPECT_TRUE(svctest::sameAttrList(&V.list, got.at<QZcAttrList>(6)));
  EXPECT_TRUE(svctest::sameObject(&V.base, got.at<QZcObject>(26)));

  id = requestOf(QZC_FU_SET, manager_, &to);
  ASSERT_GE(id, 0);
  c = confirmation(QZC_FU_SET, id);
  // Stale pointers left in the vector by an earlier call are cleared.
  int stale = 0;
  Vector left;
  left.add(6, &stale).add(25, &stale).add(7, &stale);
  Decode d;
  // The reply does carry an error, but keyword 8 is not in the vector: nothing is delivered and no
  // room is used, hence 0.
  EXPECT_EQ(QZcSetCnf(c.msg.data(), &c.cntl, d.p(), kRoom, left.vv()), 0);
  EXPECT_TRUE(left.allNull());
  EXPECT_EQ(agent.status(), 0) << log();
}

// ---- routing by the object -------------------------------------------------------

// The registration file names the agent of one object class and instance.
class ByObject : public svctest::Manager {
 protected:
  // The file has to be in place before pmd starts. The agent name in the entry must be the one the
  // agent opens with, and the class and instance must be those the requests name.
  void beforePmd() override {
    std::string header = "1a2b:00000010:5f000000:" + std::string(256, ' ') + ":\n";
    std::string entry = "0:00000001:1.3.6.1.4.1.42:" + kInstance +
                        ":YYYYYYYYYYY:QZs_ACMIP:QZs_CMIP_EXP:object-agent::127.0.0.1:here:\n";
    qztest::writeFile("/usr/QZ/conf/qzors", header + entry);
  }
  // Used both in the entry and in the requests, so the two can't drift apart. Being a member with
  // an initializer, it is set before any fixture hook runs.
  const std::string kInstance = "router-1";
};

TEST_F(ByObject, RequestsWithoutDestinationReachTheAgentOfTheirObject) {
  svctest::Agent agent = svctest::spawn("object-agent", [](int32_t bind, QZcRcvHandle sd) {
    // The same order as in sends below; a request out of turn ends the agent with 2.
    for (int fu : {QZC_FU_GET, QZC_FU_SET, QZC_FU_ACTION, QZC_FU_CREATE, QZC_FU_DELETE}) {
      Received r = svctest::receive(sd);
      if (r.rc <= 0 || r.cntl.u.msg.fu_type != fu) return 2;
      if (responseOf(fu)(bind, r.cntl.u.msg.req_id, Vector().vv()) != 0) return 3;
    }
    return 0;
  });
  ASSERT_GT(agent.bind, 0);
  Values& V = values();
  QZcObjectClass oc{};
  oc.t = QZC_GLOBAL_FORM;
  // The first seven arcs of the test values have to spell the class written in the entry, which
  // also has seven.
  oc.u.globalForm = QZcObjectId{7, V.arcs};
  QZcObjectInstance oi{};
  oi.t = QZC_OI_NONSPECIFIC;
  oi.u.nonSpecificForm.length = static_cast<int32_t>(kInstance.size());
  oi.u.nonSpecificForm.value = reinterpret_cast<uint8_t*>(const_cast<char*>(kInstance.data()));
  QZcObject o{&oc, &oi};
  QZcCreateObject made{&oc, 1, &oi};
  QZcRcvHandle fd = -1;
  int32_t st = 0;
  // The vectors are empty: without keyword 22 there is no destination, and only the object can
  // lead the request to the agent. The functions refer to locals of this test and run before it
  // returns.
  const std::vector<std::pair<int, std::function<int()>>> sends = {
      {QZC_FU_GET, [&] { return QZcGetReq(manager_, &o, Vector().vv(), &fd, &st); }},
      {QZC_FU_SET, [&] { return QZcSetReq(manager_, &o, 1, &V.modList, Vector().vv(), &fd, &st); }},
      {QZC_FU_ACTION, [&] { return QZcActionReq(manager_, &o, 1, &V.actionType, Vector().vv(), &fd, &st); }},
      {QZC_FU_CREATE, [&] { return QZcCreateReq(manager_, &made, Vector().vv(), &fd, &st); }},
      {QZC_FU_DELETE, [&] { return QZcDeleteReq(manager_, &o, Vector().vv(), &fd, &st); }},
  };
  Decode d;
  for (const auto& [fu, send] : sends) {
    int id = send();
    ASSERT_GE(id, 0) << fu;
    Received c = confirmation(fu, id);
    ASSERT_GT(c.rc, 0) << fu << " agent " << agent.status() << log();
    EXPECT_EQ(c.cntl.u.msg.error, 0) << fu;
    // A result of no components, asked for nothing: no octet used.
    EXPECT_EQ(confirmationOf(fu)(c.msg.data(), &c.cntl, d.p(), kRoom, Vector().vv()), 0) << fu;
  }
  EXPECT_EQ(agent.status(), 0) << log();
}

}  // namespace
