// What the primitives refuse: the sending side's checks of each service
// before anything goes out, in the order their templates decide, and the
// receiving side's answer to messages of another kind, truncated or
// garbled ones, which leaves the caller's vector null. No pmd runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fuzz/svc_receivers.h"
#include "require.h"
#include "svc_fixture.h"
#include "svc_messages.h"
#include "svc_values.h"

using svctest::Octets;
using svctest::Receiver;
using svctest::receivers;
using svctest::Values;
using svctest::Vector;
using svctest::values;

namespace {

// Table-driven: the broken inputs are built first, the lambdas in the table capture them by
// reference, and nothing is called until the loop at the end. Anything taken from values() is
// copied before it is spoiled, because other tests read the same shared values.
TEST(ServiceRefusals, EachServiceRefusesBeforeSending) {
  Values& V = values();
  struct Case {
    const char* what;
    std::function<int()> call;
    int code;
  };
  // Only the count is set, so the items are null as well. Expecting -352 here and -354 for
  // nullItem shows that the count is judged before any item is looked at.
  QZcModList tooMany{};
  tooMany.n = 129;
  QZcModList nullItem{};
  nullItem.n = 1;
  // One field of a good modification is changed, so that the operator, and no other part of the
  // item, draws -353.
  QZcModifyItem badOp = V.mods[0];
  badOp.modifyOperator = 4;
  QZcModList withBadOp{};
  withBadOp.n = 1;
  withBadOp.v[0] = &badOp;
  QZcActionType form2{};
  form2.t = 2;
  QZcActionType noArcs{};
  noArcs.t = QZC_GLOBAL_FORM;
  // Only the length changes; the arcs are still the shared value's own. The refusal therefore has
  // to come from the length alone, before 65 arcs are read from a shorter array. Lengths 0 and 65
  // share the code -383.
  QZcActionType arcs65 = V.actionType;
  arcs65.u.globalForm.length = 65;
  // The fields are the encoded flag, the length and the pointer. plain fails on the flag although
  // it has 4 octets; empty has the flag set but a length of 0, so the two give different codes,
  // -193 and -191 for an action.
  QZcAnyType plain{0, 4, V.infoOctets};
  QZcAnyType empty{1, 0, V.infoOctets};
  QZcErrors err{};
  err.t = 2;
  QZcCreateObject t2{&V.oc, 2, &V.oi};
  QZcObject noInstance{&V.oc, nullptr};
  int32_t zero = 0;
  // The copy keeps the pointers to the fixture's bindings and raises just the count to 65, one
  // more than the 64 the trap message further down carries.
  QZcVarBindList vbl65 = V.vbl;
  vbl65.n = 65;
  QZcAgentTrap trap65 = V.trap;
  trap65.vbl = &vbl65;
  // A trap's information travels as a pointer to the QZcAgentTrap structure, with the encoded flag
  // and the length both 0. The trap, its binding list and this wrapper must all live until the
  // case has run.
  QZcAnyType trap65Info{0, 0, reinterpret_cast<uint8_t*>(&trap65)};
  // The string really has 513 octets, so length and storage agree and the refusal with -417 can
  // come from the size alone. It is declared at test scope because the binding keeps a bare
  // pointer to its data.
  std::string s513(513, 'y');
  QZcVarBind long513 = V.binds[63];
  long513.value.u.string.length = 513;
  long513.value.u.string.value = reinterpret_cast<uint8_t*>(s513.data());
  QZcVarBindList vblLong{};
  vblLong.n = 1;
  vblLong.v[0] = &long513;
  QZcAgentTrap trapLong = V.trap;
  trapLong.vbl = &vblLong;
  QZcAnyType trapLongInfo{0, 0, reinterpret_cast<uint8_t*>(&trapLong)};
  // The same trap information that is otherwise good, with the flag turned on: a trap must come as
  // a structure, so -493 is expected, while an ordinary event with the flag off gives -492.
  QZcAnyType encodedTrap = V.trapInfo;
  encodedTrap.encoded = 1;
  // Marker values that no request is expected to replace with a real handle; the loop restores
  // them before each case.
  QZcRcvHandle fd = 7;
  int32_t st = 5;
  // The vector is a by-value parameter, so the array that v.vv() hands over exists until the
  // request has returned. Leaving it out passes an empty vector, not a null one; the null vector
  // has its own case at the end of the table.
  auto set = [&](int mode, QZcObject* b, QZcModList* l, Vector v = Vector()) {
    return QZcSetReq(1, b, mode, l, v.vv(), &fd, &st);
  };
  auto action = [&](int mode, QZcActionType* t, Vector v = Vector()) {
    return QZcActionReq(1, &V.base, mode, t, v.vv(), &fd, &st);
  };
  auto event = [&](int mode, QZcEventType* t, Vector v = Vector()) {
    return QZcEventReq(1, &V.base, mode, t, nullptr, v.vv(), &fd, &st);
  };
  // A case with two faults fixes an order of checks: mode 2 with a null base object must give -27,
  // so the mode is judged first. For req_id 40000 the expected code is the id itself read as a
  // signed 16-bit number, 40000 - 65536 = -25536.
  const std::vector<Case> cases = {
      // set
      {"a set of mode 2, before its null base object", [&] { return set(2, nullptr, &V.modList); }, -27},
      {"a set without modification list", [&] { return set(1, &V.base, nullptr); }, -355},
      {"a set of 129 modifications", [&] { return set(1, &V.base, &tooMany); }, -352},
      {"a null modification", [&] { return set(1, &V.base, &nullItem); }, -354},
      {"a modify operator of 4", [&] { return set(0, &V.base, &withBadOp); }, -353},
      {"a set with an attribute id list", [&] { return set(1, &V.base, &V.modList, Vector().add(5, &V.idList)); },
       -56},
      {"a set reply with an error and a list", [&] { return QZcSetRsp(1, 0, Vector().add(6, &V.list).add(8, &err).vv()); },
       -78},
      {"a set reply of 129 attributes",
       [&] {
         // The list is copied inside the lambda, so the count of 129 does not leak into the shared
         // list that the neighbouring cases and the other tests use.
         QZcAttrList l = V.list;
         l.n = 129;
         return QZcSetRsp(1, 0, Vector().add(6, &l).vv());
       },
       -203},
      // action
      {"an action of mode 2, before its null type", [&] { return action(2, nullptr); }, -27},
      {"an action without type", [&] { return action(1, nullptr); }, -138},
      {"an action type of form 2", [&] { return action(1, &form2); }, -137},
      {"an action type of no arcs", [&] { return action(1, &noArcs); }, -383},
      {"an action type of 65 arcs", [&] { return action(1, &arcs65); }, -383},
      {"action information not encoded", [&] { return action(1, &V.actionType, Vector().add(2, &plain)); }, -193},
      {"action information of no octets", [&] { return action(1, &V.actionType, Vector().add(2, &empty)); }, -191},
      {"a reply's information without its type",
       [&] { return QZcActionRsp(1, 0, Vector().add(3, &V.reply).vv()); }, -134},
      {"a reply's type without its information",
       [&] { return QZcActionRsp(1, 0, Vector().add(4, &V.replyType).vv()); }, -133},
      {"a reply's information with a null type",
       [&] { return QZcActionRsp(1, 0, Vector().add(3, &V.reply).add(4, nullptr).vv()); }, -134},
      {"an action error reply with information, before the error",
       [&] {
         // The code is the same -78 that the valid-looking error 2 gives beside a list, so the
         // forbidden combination is reported before the error value 300 is judged. The vector
         // stores the address, which has to stay valid through the call.
         static QZcErrors bad{};
         bad.t = 300;
         return QZcActionRsp(1, 0, Vector().add(8, &bad).add(3, &V.reply).vv());
       },
       -78},
      // create
      {"a create of no object", [&] { return QZcCreateReq(1, nullptr, Vector().vv(), &fd, &st); }, -375},
      {"a create of instance form 2", [&] { return QZcCreateReq(1, &t2, Vector().vv(), &fd, &st); }, -241},
      {"a create with a scope",
       [&] {
         // Form 1 comes with an instance, which leaves the scope keyword as the thing to refuse,
         // with -74.
         QZcCreateObject o{&V.oc, 1, &V.oi};
         return QZcCreateReq(1, &o, Vector().add(17, &V.scope).vv(), &fd, &st);
       },
       -74},
      {"a create of 129 attributes",
       [&] {
         // Form 0 goes with a null instance. The expected code is the list's -203, the same as for
         // a set reply, so naming no instance must not be refused first.
         QZcCreateObject o{&V.oc, 0, nullptr};
         QZcAttrList l = V.list;
         l.n = 129;
         return QZcCreateReq(1, &o, Vector().add(6, &l).vv(), &fd, &st);
       },
       -203},
      {"a create error reply with a time, in the template's order",
       [&] { return QZcCreateRsp(1, 0, Vector().add(7, &V.time).add(8, &err).vv()); }, -78},
      // delete
      {"a delete of an object without instance",
       [&] { return QZcDeleteReq(1, &noInstance, Vector().vv(), &fd, &st); }, -397},
      {"a linked delete reply naming no instance",
       [&] { return QZcDeleteRsp(1, 0, Vector().add(26, &noInstance).add(25, &zero).vv()); }, -397},
      {"a delete reply with a linked id of -1",
       [&] {
         // The vector takes a pointer, so the id needs storage of its own. The value -1 is read
         // through it and refused as a linked id with -31.
         static int32_t minus1 = -1;
         return QZcDeleteRsp(1, 0, Vector().add(25, &minus1).vv());
       },
       -31},
      // event report
      {"a confirmed trap", [&] { return event(1, &V.trapType, Vector().add(9, &V.trapInfo)); }, -494},
      {"an event of mode 2", [&] { return event(2, &V.eventType); }, -27},
      {"an event without type", [&] { return event(0, nullptr); }, -153},
      {"a trap with an event time",
       [&] { return event(0, &V.trapType, Vector().add(9, &V.trapInfo).add(11, &V.time)); }, -495},
      {"a trap without its information", [&] { return event(0, &V.trapType); }, -498},
      {"a trap marked as encoded", [&] { return event(0, &V.trapType, Vector().add(9, &encodedTrap)); }, -493},
      {"an event's information not encoded", [&] { return event(0, &V.eventType, Vector().add(9, &plain)); }, -492},
      {"a trap of 65 bindings", [&] { return event(0, &V.trapType, Vector().add(9, &trap65Info)); }, -482},
      {"a trap string of 513 octets", [&] { return event(0, &V.trapType, Vector().add(9, &trapLongInfo)); }, -417},
      {"an event reply's information without type",
       [&] { return QZcEventRsp(1, 0, Vector().add(10, &V.reply).vv()); }, -154},
      {"an event reply of the trap form",
       [&] { return QZcEventRsp(1, 0, Vector().add(12, &V.trapType).vv()); }, -497},
      {"an event error reply with a time", [&] { return QZcEventRsp(1, 0, Vector().add(8, &err).add(7, &V.time).vv()); },
       -78},
      // the decisions: an error keyword without its error; req_id as 16 bits
      {"a set reply whose error is null", [&] { return QZcSetRsp(1, 0, Vector().add(8, nullptr).vv()); }, -60},
      {"a delete reply whose error is null", [&] { return QZcDeleteRsp(1, 0, Vector().add(8, nullptr).vv()); }, -60},
      {"an action reply to req_id 40000", [&] { return QZcActionRsp(1, 40000, Vector().vv()); }, -25536},
      {"a null vector", [&] { return QZcDeleteReq(1, &V.base, nullptr, &fd, &st); }, -32},
  };
  for (const Case& c : cases) {
    // The lambdas write through references to these two variables, so without the reset a handle
    // left by one case would be blamed on the next. After a refusal fd may be untouched (7) or
    // cleared (-1); any other value would mean that a handle was given out.
    fd = 7, st = 5;
    EXPECT_EQ(c.call(), c.code) << c.what;
    // A request says where to wait only once it has gone out.
    EXPECT_EQ(fd == 7 || fd == -1, true) << c.what;
  }
}

// Decides which sample messages a receiver has to read; both ReceivedInput loops rely on it, so a
// new message kind or receiver that breaks the naming pattern needs a rule here.
bool accepts(const Receiver& r, const std::string& message) {
  if (message == r.name) return true;
  // One primitive receives both events and traps, so the receiver named event-report has two kinds
  // of message to accept.
  if (r.name == std::string("event-report") && message == "trap-report") return true;
  // Every confirmation reads an error reply.
  return message == "error" && std::string(r.name).find("-result") != std::string::npos;
}

// Calls one receiving primitive on one message and reports its code and whether the vector was
// cleared. The message is taken by value, so the primitive works on a private copy, and len is
// separate from the size so that a test can announce a length that differs from the octets
// present.
int run(const Receiver& r, Octets msg, int len, std::vector<unsigned char>& decode, bool* allNull) {
  Vector v;
  // Each keyword starts with a non-null pointer to this local. If the entries began as null,
  // allNull would be true even for a primitive that never touched the vector.
  int stale = 1;
  for (int kw : r.keywords) v.add(kw, &stale);
  QZcPDUCntl c{};
  c.u.msg.len_read = len;
  // For an empty vector data() need not be null, so the null pointer is passed explicitly; the "no
  // buffer" mutation depends on it.
  int rc = r.call(msg.empty() ? nullptr : msg.data(), &c, decode.data(), static_cast<int32_t>(decode.size()), v.vv());
  *allNull = v.allNull();
  return rc;
}

// Tries every sample message on every receiver. A match must give a positive result; a mismatch
// must give exactly -23 and a cleared vector, which is why the vector is not checked after a
// success.
TEST(ReceivedInput, EachPrimitiveReadsItsOwnKindAndRefusesTheOthers) {
  std::vector<unsigned char> decode(1 << 20);
  for (const auto& [name, msg] : svctest::sampleMessages()) {
    for (const Receiver& r : receivers()) {
      bool allNull = false;
      int rc = run(r, msg, static_cast<int>(msg.size()), decode, &allNull);
      if (accepts(r, name)) {
        EXPECT_GT(rc, 0) << r.name << " of " << name;
      } else {
        EXPECT_EQ(rc, -23) << r.name << " of " << name;
        EXPECT_TRUE(allNull) << r.name << " of " << name;
      }
    }
  }
}

TEST(ReceivedInput, TruncatedGarbledAndEmptyMessagesGiveTheirCodes) {
  std::vector<unsigned char> decode(1 << 20);
  // apply spoils the copy of a message in place and returns the length to announce, which need not
  // be the new size. Equal low and high ask for one exact code; a wider range takes any decoding
  // error, since the exact one depends on where the message breaks.
  struct Mutation {
    const char* what;
    std::function<int(Octets&)> apply;  // the len_read to announce
    int low, high;                      // the code's range
  };
  const Mutation mutations[] = {
      {"cut in half", [](Octets& m) { m.resize(m.size() / 2); return static_cast<int>(m.size()); }, -2099, -2001},
      {"cut before its last octet", [](Octets& m) { m.pop_back(); return static_cast<int>(m.size()); }, -2099, -2001},
      {"a first octet of no message", [](Octets& m) { m[0] = 0x1f; return static_cast<int>(m.size()); }, -23, -23},
      {"a length beyond the octets",
       [](Octets& m) {
         // In BER a second octet of 0x84 says that four length octets follow, and 0x7f as the
         // first of them makes the length at least 0x7f000000, over two thousand million octets.
         // The decoder must refuse it instead of reading on past the end.
         m[1] = 0x84, m[2] = 0x7f;
         return static_cast<int>(m.size());
       },
       -2099, -2001},
      {"nothing announced", [](Octets&) { return 0; }, -30, -30},
      {"no buffer", [](Octets& m) { m.clear(); return 12; }, -36, -36},
  };
  for (const auto& [name, original] : svctest::sampleMessages()) {
    for (const Receiver& r : receivers()) {
      // A receiver of another kind would refuse with -23 whatever the damage, so only the pairs
      // that succeed undamaged say anything about the mutations.
      if (!accepts(r, name)) continue;
      for (const Mutation& mu : mutations) {
        // A fresh copy for each mutation, so that the damage does not add up. It must be spoiled
        // before run is called, because apply also yields the length.
        Octets m = original;
        int len = mu.apply(m);
        bool allNull = false;
        int rc = run(r, m, len, decode, &allNull);
        EXPECT_GE(rc, mu.low) << r.name << " of " << name << ", " << mu.what;
        EXPECT_LE(rc, mu.high) << r.name << " of " << name << ", " << mu.what;
        EXPECT_TRUE(allNull) << r.name << " of " << name << ", " << mu.what;
      }
    }
  }
}

// Checks the indications' output parameters, first missing and then given, on good messages, so
// that each refusal comes from the caller's arguments and not from the octets.
TEST(ReceivedInput, IndicationEdgeCases) {
  Values& V = values();
  std::map<std::string, Octets> msg;
  // Indexed by name for the lookups below. operator[] makes an empty message for a name that is
  // not there, so the names used must match those of the samples exactly.
  for (auto& [n, m] : svctest::sampleMessages()) msg[n] = m;
  std::vector<unsigned char> decode(1 << 16);
  // Gives a zeroed control block that announces the whole message. c has to be made anew whenever
  // the test turns to another message, as the lengths differ.
  auto cntl = [](const Octets& m) {
    QZcPDUCntl c{};
    c.u.msg.len_read = static_cast<int32_t>(m.size());
    return c;
  };
  QZcObject* o = nullptr;
  QZcModList* mods = nullptr;
  QZcActionType* at = nullptr;
  QZcEventType* et = nullptr;
  QZcCreateObject* made = nullptr;
  bool mode = false;
  Octets set = msg["set-request"], action = msg["action-request"], event = msg["event-report"];
  Octets trap = msg["trap-report"], create = msg["create-request"], del = msg["delete-request"];
  QZcPDUCntl c = cntl(set);
  int32_t n = static_cast<int32_t>(decode.size());
  // The three refusals each spoil one argument: no place for the mode (-41), no place for the
  // modifications (-355), and keyword 5, which this indication does not return (-77). The good
  // call after them uses the same message and control block.
  EXPECT_EQ(QZcSetInd(set.data(), &c, decode.data(), n, &o, nullptr, &mods, Vector().vv()), -41);
  EXPECT_EQ(QZcSetInd(set.data(), &c, decode.data(), n, &o, &mode, nullptr, Vector().vv()), -355);
  EXPECT_EQ(QZcSetInd(set.data(), &c, decode.data(), n, &o, &mode, &mods, Vector().add(5, nullptr).vv()), -77);
  // ASSERT, because the lines below follow mods, which is still null if the call fails.
  ASSERT_GT(QZcSetInd(set.data(), &c, decode.data(), n, &o, &mode, &mods, Vector().vv()), 0);
  EXPECT_TRUE(mode);
  // Without the operator bit the item arrives with operator 0.
  EXPECT_TRUE(svctest::sameMods(V.modList, mods));
  EXPECT_EQ(mods->v[4]->m & QZC_MOD_OPERATOR, 0);
  // Bits in m tell which parts came with an item. Item 5 arrived without a value, so a caller has
  // to test the bit before using the value.
  EXPECT_EQ(mods->v[5]->m & QZC_MOD_VALUE, 0);
  c = cntl(action);
  EXPECT_EQ(QZcActionInd(action.data(), &c, decode.data(), n, &o, &mode, nullptr, Vector().vv()), -138);
  EXPECT_EQ(QZcActionInd(action.data(), &c, decode.data(), n, &o, &mode, &at, Vector().add(3, nullptr).vv()), -77);
  c = cntl(create);
  EXPECT_EQ(QZcCreateInd(create.data(), &c, decode.data(), n, nullptr, Vector().vv()), -375);
  // The pointer stays null until a call succeeds, hence ASSERT before made is followed. The form t
  // and the instance are then checked together, since t says how the instance is to be taken.
  ASSERT_GT(QZcCreateInd(create.data(), &c, decode.data(), n, &made, Vector().vv()), 0);
  EXPECT_EQ(made->t, 8);
  EXPECT_TRUE(svctest::sameInstance(made->oi, &V.oi));
  c = cntl(del);
  EXPECT_EQ(QZcDeleteInd(del.data(), &c, decode.data(), n, &o, Vector().add(5, nullptr).vv()), -77);
  EXPECT_EQ(QZcDeleteInd(del.data(), &c, decode.data(), n, nullptr, Vector().vv()), -375);
  c = cntl(event);
  EXPECT_EQ(QZcEventInd(event.data(), &c, decode.data(), n, &o, nullptr, &et, Vector().vv()), -41);
  EXPECT_EQ(QZcEventInd(event.data(), &c, decode.data(), n, nullptr, &mode, &et, Vector().vv()), -375);
  c = cntl(trap);
  // Keyword 9 is entered with a null pointer as a request for the event information; the primitive
  // fills the entry in. The same vector is used again for the small buffer below.
  Vector info;
  info.add(9, nullptr);
  ASSERT_GT(QZcEventInd(trap.data(), &c, decode.data(), n, &o, &mode, &et, info.vv()), 0);
  EXPECT_FALSE(mode);
  EXPECT_EQ(et->t, QZC_SNMP_TRAP_FORM);
  // With the flag at 0 the pointer leads to a QZcAgentTrap and not to encoded octets, and that is
  // what makes the cast in the next check valid. The sending side uses the same convention.
  EXPECT_EQ(info.at<QZcAnyType>(9)->encoded, 0);
  EXPECT_TRUE(svctest::sameTrap(&V.trap, reinterpret_cast<QZcAgentTrap*>(info.at<QZcAnyType>(9)->ptr)));
  // A decode buffer too small for the 64 bindings, then large enough.
  std::vector<unsigned char> small(256);
  // info still holds the pointer from the successful call, so the null expected afterwards proves
  // that the failure with -5 cleared the entry and left no pointer to the earlier result.
  EXPECT_EQ(QZcEventInd(trap.data(), &c, small.data(), 256, &o, &mode, &et, info.vv()), -5);
  EXPECT_EQ(info.at<void>(9), nullptr);
}

// ---- pyasn1 on what the library writes -----------------------------------------------

std::string hex(const std::vector<unsigned char>& v) {
  std::string out;
  // Two hexadecimal digits and the terminating null. The comma in the loop below joins the
  // formatting and the append into one body, so 0x0a adds "0a" with its leading zero, which
  // unhexlify needs.
  char b[3];
  for (unsigned char c : v) std::snprintf(b, sizeof b, "%02x", c), out += b;
  return out;
}

std::string scratchDir() {
  // mkdtemp writes the chosen name over the six X characters, so this must be a writable array and
  // not a pointer to a literal. On failure the result is an empty string, which the caller has to
  // check.
  char dir[] = "/tmp/svcoracleXXXXXX";
  return mkdtemp(dir) ? dir : "";
}

TEST(Pyasn1, ReadsTheEncodedValuesAndEveryMessage) {
  QZTEST_REQUIRE(system("python3 -c 'import pyasn1' 2>/dev/null") == 0, "python3-pyasn1",
                 "python3 cannot import pyasn1");
  Values& V = values();
  std::string dir = scratchDir();
  // Must stop the test: with an empty name the files would be aimed at the root directory, as in
  // "/values", and the shell commands below would be built on it.
  ASSERT_FALSE(dir.empty());
  // The values given as records, tagged and universal values and already
  // encoded octets, as they go into a message's ANY.
  const QZcAttribute* rec = V.list.v[V.list.n - 3];
  // The four values are picked by position from the end of the fixture's list: encoded octets,
  // record, tagged, universal. An attribute appended to that list shifts them all, and the
  // assertions on the kinds are there to stop the test at that point.
  const QZcAttribute* tagged = V.list.v[V.list.n - 2];
  const QZcAttribute* univ = V.list.v[V.list.n - 1];
  const QZcAttribute* any = V.list.v[V.list.n - 4];
  ASSERT_EQ(rec->attributeValue.t, QZC_VAL_REC);
  ASSERT_EQ(tagged->attributeValue.t, QZC_VAL_TAG);
  ASSERT_EQ(any->attributeValue.t, QZC_VAL_ANY);
  {
    // Each line is a name and the hexadecimal octets, separated by a blank, as the script's split
    // expects. The enclosing block closes both files, so their contents are written out before
    // Python opens them.
    std::ofstream in(dir + "/values");
    in << "rec " << hex(svctest::encoded(&rec->attributeValue)) << "\n"
       << "tag " << hex(svctest::encoded(&tagged->attributeValue)) << "\n"
       << "univ " << hex(svctest::encoded(&univ->attributeValue)) << "\n"
       << "any " << hex(svctest::encoded(&any->attributeValue)) << "\n";
    std::ofstream py(dir + "/values.py");
    // The record is decoded without a schema, from its own tags; the others are held to a given
    // type, the tagged one to a BOOLEAN under context tag 2. Leftover octets trip the assert,
    // which ends the script with a non-zero status.
    py << "import sys, binascii\n"
          "from pyasn1.codec.ber import decoder\n"
          "from pyasn1.type import univ, char, tag\n"
          "schemas = {'rec': None, 'univ': char.PrintableString(), 'any': univ.OctetString(),\n"
          "         'tag': univ.Boolean().subtype(explicitTag=tag.Tag(tag.tagClassContext, tag.tagFormatSimple, 2))}\n"
          "for line in open(sys.argv[1]):\n"
          "    name, hx = line.split()\n"
          "    data = binascii.unhexlify(hx)\n"
          "    schema = schemas[name]\n"
          "    v, rest = decoder.decode(data, schema) if schema is not None else decoder.decode(data)\n"
          "    assert not rest, name\n"
          "    if name == 'rec': print(name, int(v[0]), bytes(v[1]).decode())\n"
          "    elif name == 'tag': print(name, bool(v))\n"
          "    else: print(name, bytes(v).decode())\n";
  }
  std::string cmd = "python3 '" + dir + "/values.py' '" + dir + "/values'";
  FILE* f = popen(cmd.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::string out;
  char buf[256];
  while (fgets(buf, sizeof buf, f)) out += buf;
  // The status is compared after the output has been read to its end, and the output is attached
  // to show how far the script got before it failed.
  EXPECT_EQ(pclose(f), 0) << out;
  EXPECT_EQ(out, "rec 42 a str\ntag True\nuniv a str\nany any\n");

  // The messages the primitives read, as pyasn1's description of the
  // module has them. That description takes an attribute's or an event's
  // encoded value to be an OCTET STRING or a NULL, so the messages whose
  // values are records or integers are left to the values' check above.
  const std::set<std::string> narrower = {"create-request", "create-result", "event-report", "get-result",
                                          "set-result"};
  for (const auto& [name, octets] : svctest::sampleMessages()) {
    if (narrower.count(name)) continue;
    // Binary, since the octets may contain any value. The stream is local to the loop body, so
    // each file is complete before the round-trip script runs.
    std::ofstream m(dir + "/PEIMSG-" + name + ".ber", std::ios::binary);
    m.write(reinterpret_cast<const char*>(octets.data()), static_cast<std::streamsize>(octets.size()));
  }
  std::string round = std::string("python3 '") + QZC_ORACLE_DIR + "/roundtrip.py' '" + dir + "'";
  // EXPECT and not ASSERT, so that the directory is still removed when messages are refused.
  EXPECT_EQ(system(round.c_str()), 0) << "pyasn1 refused messages (listed above)";
  std::string rm = "rm -rf '" + dir + "'";
  EXPECT_EQ(system(rm.c_str()), 0);
}

// ---- the API encode buffer -------------------------------------------------------

// Values encoded by the support library go into the API encode buffer,
// which grows while one message is built; what the message already points
// to must stay where it is until the message is encoded.
TEST(EncodeBuffer, ValuesEncodedBeforeTheBufferGrewAreSentIntact) {
  // Each attribute points into a string here and the list points into attrs, so neither vector may
  // reallocate while it is filled: texts reserves its 128 places and attrs is created at full
  // size.
  std::vector<std::string> texts;
  std::vector<QZcAttribute> attrs(128);
  QZcAttrList list{};
  texts.reserve(128);
  for (int i = 0; i < 128; i++) {
    // 128 values of about 200 octets: the 4096-octet buffer doubles three
    // times on the way.
    texts.push_back(std::string(200, static_cast<char>('a' + i % 26)) + std::to_string(i));
    QZcAttribute& a = attrs[static_cast<size_t>(i)];
    a.attributeId.t = QZC_LOCAL_FORM;
    // Distinct ids, together with the number at the end of each text, make a swapped or
    // overwritten value show up in the final comparison.
    a.attributeId.u.localForm = i;
    a.attributeValue.t = QZC_VAL_UNIV;
    a.attributeValue.u.univ.t = QZC_UNIV_PRINTABLE;
    a.attributeValue.u.univ.u.string.length = static_cast<int32_t>(texts.back().size());
    a.attributeValue.u.univ.u.string.value = reinterpret_cast<uint8_t*>(texts.back().data());
    list.v[i] = &a;
  }
  list.n = 128;
  ASSERT_EQ(QZc_init_encode_buff(), 0);
  PEIMSG m{};
  m.t = 0x4004;
  PEIGetResult* r = svctest::fresh<PEIGetResult>();
  m.v.cmisGetResult = r;
  r->m = 0x08;
  r->attributeList.n = 128;
  // Each copy may make the buffer grow, while the entries copied before it already refer to
  // encoded values. Nothing is sent or checked in between; the message is encoded only after the
  // last copy.
  for (int i = 0; i < 128; i++) ASSERT_EQ(QZc_cp_attrmalloc(list.v[i], &r->attributeList.v[i]), 0) << i;
  // The texts alone come to 10 * 201 + 90 * 202 + 28 * 203 = 25874 octets. That is more than
  // 16384, so the buffer must have doubled from 4096 to at least 32768, and the test really covers
  // growth.
  EXPECT_GE(qzc_api_encode_len, 4096 * 8);
  Octets octets = svctest::encodeMessage(&m);
  QZcPDUCntl c{};
  c.u.msg.len_read = static_cast<int32_t>(octets.size());
  std::vector<unsigned char> decode(1 << 20);
  Vector got;
  got.add(6, nullptr);
  ASSERT_GT(QZcGetCnf(octets.data(), &c, decode.data(), static_cast<int32_t>(decode.size()), got.vv()), 0);
  // Compares with the original list, whose texts lie outside the encode buffer, so damage to the
  // buffer cannot hide by changing both sides.
  EXPECT_TRUE(svctest::sameAttrList(&list, got.at<QZcAttrList>(6)));
}

}  // namespace
