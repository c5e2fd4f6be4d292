// The shipped CMIS package against libqzc peers through the real pmd. An
// XMP manager's set, action, linked replies, cancel-get and event reports
// with a libqzc agent in a process of its own, which tells the test in one
// line per indication what it decoded and answers as the instance's text
// asks; the linked set-list and action errors arrive as their own classes
// inside the linked reply. And the other way round: a libqzc manager's
// requests answered by an XMP agent, what the manager decoded of each
// confirmation told in one line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cmispkg_fixture.h"
#include "peer_lines.h"
#include "pmd_fixture.h"
#include "qzc_peer_values.h"
#include "value_records.h"
#include "qzcsession.h"
#include "qztest.h"
#include "service_queries.h"
#include "svc_fixture.h"
#include "xmp_services.h"

using namespace cmispkgtest;
using qzcpeer::Named;
using qzcpeer::Oid;
using xomtest::intDesc;
using xomtest::lenDesc;
using xomtest::objDesc;
using xomtest::strDesc;

namespace {

// The agent process is spawned under this name, and the qzors entry for kClass that SetUp writes
// carries it too. The XMP side's requests give just a class and an instance, so the entry and the
// process have to go on sharing this constant.
const char* const kAgent = "peer-agent";
const char* const kClass = "1.3.6.1.4.1.59413.9";
const char* const kAttribute = "1.3.6.1.4.1.59413.9.1";
const char* const kReplyType = "1.3.6.1.4.1.59413.9.4";

// What the libqzc side answers with.
Oid& managedClass() {
    // Static inside the function, so the address of its cls, which requests, replies and Named
    // objects point at, stays valid for the life of the process. The arcs repeat kClass by hand:
    // change one and the expected lines, which are built from kClass, stop matching.
    static Oid o({1, 3, 6, 1, 4, 1, 59413, 9});
    return o;
}
Oid& attribute() {
    // The same arcs as kAttribute, written out a second time for the libqzc side; the expected
    // lines show it as kClass followed by ".1".
    static Oid o({1, 3, 6, 1, 4, 1, 59413, 9, 1});
    return o;
}
Oid& replyType() {
    // The numeric twin of kReplyType. The libqzc agent uses it twice, as the type of its action
    // reply and as the type its action error complains about.
    static Oid o({1, 3, 6, 1, 4, 1, 59413, 9, 4});
    return o;
}
Oid& eventType() {
    // Has no string constant of its own; the tests spell it as kClass followed by ".3" when an
    // event report of the libqzc agent arrives.
    static Oid o({1, 3, 6, 1, 4, 1, 59413, 9, 3});
    return o;
}

// One line to the test through fd.
bool tell(int fd, const std::string& line) {
    // The newline goes out in the same write as the text, so a reader on the pipe gets whole
    // lines. A short count is a failure just as an error is, and the bodies turn it into an exit
    // code.
    std::string l = line + "\n";
    return write(fd, l.data(), l.size()) == static_cast<ssize_t>(l.size());
}

// A reply of `rsp` carrying the keyword vector v, linked when link > 0.
using Rsp = int32_t (*)(int32_t, int32_t, QZcOpParmsPair*);
// A null link adds nothing, which makes the reply the closing one of its exchange. The number goes
// into the vector by its address, so a caller keeps its counter alive over the call. The vector is
// a parameter by value: a caller may pass the same named one again, as the action case does.
bool reply(Rsp rsp, int32_t bind, int32_t id, svctest::Vector v, int32_t* link = nullptr) {
    if (link) v.add(25, link);
    return rsp(bind, id, v.vv()) == 0;
}

// The libqzc agent: every indication told as a line, then answered by its
// instance's text: "linked" with linked replies and a linked error of the
// operation, "slow" not until a cancel-get names it, "report" after a
// confirmed and an unconfirmed event report to the manager.
int agentBody(int32_t bind, QZcRcvHandle sd, int out, int32_t manager) {
    // Request id of the get that is being held back, -1 while there is none. The get case sets it
    // and the cancel-get case uses and clears it, so the two meet through this variable across
    // turns of the loop.
    int32_t slow = -1;
    for (;;) {
        svctest::Received r = svctest::receive(sd);
        // The one way out with status 0: a negative receive is taken as the end of the
        // conversation. An empty receive or a message that is not an indication is passed over.
        // The confirmation of the agent's own event report does not get here, because the "report"
        // branch receives it itself.
        if (r.rc < 0) return 0;
        if (r.rc == 0 || r.cntl.u.msg.primitive != QZC_PRIM_INDICATION) continue;
        // Room for the decoded form of one indication. A new one is made on each turn, and
        // whatever was decoded is used up before the loop goes round.
        svctest::Decode d;
        const int32_t id = r.cntl.u.msg.req_id;
        const bool confirmed = r.cntl.u.msg.cnfmode == 1;
        const std::string mode = confirmed ? "confirmed" : "unconfirmed";
        // The answer to plain sets and gets: the XMP manager reads it as "set-result 43" or
        // "get-result 43", whatever value the request carried. The list points at this local, so
        // both have to outlive the reply.
        QZcAttribute value{attribute().cls, valuerecords::integer(43)};
        QZcAttrList list{};
        list.n = 1;
        list.v[0] = &value;
        // Failing steps return numbers grouped by operation, so the exit status tells where the
        // agent stopped: 10 to 15 for set, 20 to 25 for action, 30 to 39 for get, 40 to 43 for
        // cancel-get, 50 for an operation without a case.
        switch (r.cntl.u.msg.fu_type) {
            case QZC_FU_SET: {
                QZcObject* b = nullptr;
                bool m = false;
                QZcModList* mods = nullptr;
                if (QZcSetInd(r.msg.data(), &r.cntl, d.p(), svctest::kRoom, &b, &m, &mods, svctest::Vector().vv()) <= 0)
                    return 10;
                std::string line = "set " + mode + " " + qzcpeer::formOf(b ? b->oc : nullptr) + " " +
                                   qzcpeer::instanceOf(b ? b->oi : nullptr);
                for (int i = 0; mods && i < mods->n; i++) {
                    const QZcModifyItem* it = mods->v[i];
                    // The bits in m say which optional parts the modification has, and a part that
                    // is missing prints as "-". A value of 300 with the operator left out gives
                    // "op=-" and, after the attribute, "=0202012c": tag, length 2, then 0x012c.
                    line += " op=" + ((it->m & QZC_MOD_OPERATOR) ? std::to_string(it->modifyOperator) : "-") +
                            " " + qzcpeer::formOf(&it->attributeId) +
                            "=" + ((it->m & QZC_MOD_VALUE) ? qzcpeer::valueOf(&it->attributeValue) : "-");
                }
                // Told before the answer goes out, so the test can read the line first and then
                // wait for the confirmation. For an unconfirmed set this line is the sole sign
                // that the request arrived.
                if (!tell(out, line)) return 11;
                if (!confirmed) break;
                // The reply names the instance the request named. The same text also selects the
                // behaviour: "linked" here, and "linked", "slow" or "report" for a get; other
                // names get the plain answer.
                Named base(&managedClass().cls, b ? qzcpeer::instanceOf(b->oi) : "-");
                if (base.text != "linked") {
                    if (!reply(QZcSetRsp, bind, id, svctest::Vector().add(26, &base.o).add(6, &list))) return 12;
                    break;
                }
                // The error is built from the inside out: info, attribute error, status, list,
                // QZcErrors. Each level holds just a pointer to the one before, so the five locals
                // must stay in scope until the reply that carries e has been sent.
                QZcAttributeInfo info{0x1, &attribute().cls, nullptr};
                QZcAttributeError ae{0, 5, 0, &info};
                QZcSetInfoStatus status{};
                status.t = 0;
                status.u.attributeError = &ae;
                QZcSetListError sle{};
                sle.n = 1;
                sle.v[0] = &status;
                QZcErrors e{};
                // The t of QZcErrors selects the member of u: 8 goes with setListError here, 100
                // with actionError in the action case, and confirmationLine reads by the same
                // pairs. It has nothing to do with keyword 8, under which the whole error is put
                // into the vector.
                e.t = 8;
                e.u.setListError = &sle;
                // k serves as link number and as attribute value, so the manager can tell the
                // replies apart and check their order: "linked set-result 1", then "linked
                // set-result 2". reply gets its address, not a copy.
                for (int32_t k = 1; k <= 2; k++) {
                    QZcAttribute v{attribute().cls, valuerecords::integer(k)};
                    QZcAttrList l{};
                    l.n = 1;
                    l.v[0] = &v;
                    if (!reply(QZcSetRsp, bind, id, svctest::Vector().add(26, &base.o).add(6, &l), &k)) return 13;
                }
                // The error takes the next link number after the two results, which makes it one
                // more linked reply and not the end of the operation.
                int32_t k = 3;
                if (!reply(QZcSetRsp, bind, id, svctest::Vector().add(8, &e), &k)) return 14;
                // An empty reply without a link closes the series. The XMP manager gets it as
                // "completed none"; without it, confirmations() would go on waiting for a
                // completion.
                if (!reply(QZcSetRsp, bind, id, svctest::Vector())) return 15;
                break;
            }
            case QZC_FU_ACTION: {
                QZcObject* b = nullptr;
                bool m = false;
                QZcActionType* type = nullptr;
                svctest::Vector want;
                // A null entry asks for the keyword: the decoder puts the action's argument at 2,
                // and want.at(2) reads it back below. The same pattern serves for the
                // confirmations and events further down.
                want.add(2, nullptr);
                if (QZcActionInd(r.msg.data(), &r.cntl, d.p(), svctest::kRoom, &b, &m, &type, want.vv()) <= 0)
                    return 20;
                if (!tell(out, "action " + mode + " " + qzcpeer::instanceOf(b ? b->oi : nullptr) + " " +
                                   qzcpeer::formOf(type) + " " + qzcpeer::anyOf(want.at<QZcAnyType>(2))))
                    return 21;
                if (!confirmed) break;
                Named base(&managedClass().cls, b ? qzcpeer::instanceOf(b->oi) : "-");
                // The reply value in encoded form: integer tag, one octet of length, then 0x2A.
                // The XMP manager sees it as 42, as in "action-result" with the reply type and 42.
                uint8_t octets[] = {0x02, 0x01, 0x2A};
                QZcAnyType info{1, 3, octets};
                svctest::Vector answer;
                // One vector for both ways of answering. Sent as it stands it completes the
                // action; sent with a link it becomes the first linked reply, since reply adds the
                // link to its own parameter and not to this object.
                answer.add(26, &base.o).add(4, &replyType().cls).add(3, &info);
                if (base.text != "linked") {
                    if (!reply(QZcActionRsp, bind, id, answer)) return 22;
                    break;
                }
                // Nested like the set-list error, with t = 2 choosing actionType within u. The
                // status 9 and the reply type come out at the manager as "action-error status 9
                // of" the type ending in ".4".
                QZcActionErrorInfo aei{};
                aei.errorStatus = 9;
                aei.t = 2;
                aei.u.actionType = &replyType().cls;
                QZcActionError ae{};
                ae.actionErrorInfo = &aei;
                QZcErrors e{};
                e.t = 100;
                e.u.actionError = &ae;
                // Link 1 carries the result and link 2 the error; the empty reply without a link
                // then ends the action, just as it does for a set.
                int32_t k = 1;
                if (!reply(QZcActionRsp, bind, id, answer, &k)) return 23;
                k = 2;
                if (!reply(QZcActionRsp, bind, id, svctest::Vector().add(8, &e), &k)) return 24;
                if (!reply(QZcActionRsp, bind, id, svctest::Vector())) return 25;
                break;
            }
            case QZC_FU_GET: {
                QZcObject* b = nullptr;
                if (QZcGetInd(r.msg.data(), &r.cntl, d.p(), svctest::kRoom, &b, svctest::Vector().vv()) <= 0)
                    return 30;
                Named base(&managedClass().cls, b ? qzcpeer::instanceOf(b->oi) : "-");
                if (!tell(out, "get " + base.text)) return 31;
                if (base.text == "slow") {
                    // No reply is sent now. The get stays open at the manager until the cancel-get
                    // case answers it by this id.
                    slow = id;
                } else if (base.text == "linked") {
                    // Values 11, 12 and 13 for links 1, 2 and 3, so a reply that is lost or out of
                    // order shows up in the expected list.
                    for (int32_t k = 1; k <= 3; k++) {
                        QZcAttribute v{attribute().cls, valuerecords::integer(10 + k)};
                        QZcAttrList l{};
                        l.n = 1;
                        l.v[0] = &v;
                        if (!reply(QZcGetRsp, bind, id, svctest::Vector().add(26, &base.o).add(6, &l), &k)) return 32;
                    }
                    if (!reply(QZcGetRsp, bind, id, svctest::Vector())) return 33;
                } else if (base.text == "report") {
                    // The event goes to the manager's session by its bind id, which startAgent
                    // read in the test process before this one was spawned.
                    QZcAddress to = svctest::localTo(manager);
                    uint8_t octets[] = {0x02, 0x01, 0x05};
                    QZcAnyType info{1, 3, octets};
                    QZcRcvHandle fd = -1;
                    int32_t st = -1;
                    svctest::Vector ev;
                    ev.add(9, &info).add(22, &to);
                    // The 1 asks for a confirmed report; the second request further down passes 0.
                    // The get that set this off remains unanswered meanwhile.
                    int ev_id = QZcEventReq(bind, &base.o, 1, &eventType().cls, nullptr, ev.vv(), &fd, &st);
                    if (ev_id < 0) return 34;
                    // Receives here instead of going back to the main loop, so the next message
                    // has to be the confirmation of this very event. The test therefore answers
                    // the event before it sends another request; anything else ends the agent with
                    // 35.
                    svctest::Received c = svctest::receive(sd);
                    if (c.rc <= 0 || c.cntl.u.msg.fu_type != QZC_FU_EVENT || c.cntl.u.msg.req_id != ev_id) return 35;
                    svctest::Decode cd;
                    svctest::Vector got;
                    // Asks for the error, the reply's value and the reply's event type. The error
                    // is used for its presence alone, hence the read as void.
                    got.add(8, nullptr).add(10, nullptr).add(12, nullptr);
                    if (QZcEventCnf(c.msg.data(), &c.cntl, cd.p(), svctest::kRoom, got.vv()) <= 0) return 36;
                    if (!tell(out, std::string("event confirmed ") + (got.at<void>(8) ? "error " : "") +
                                       qzcpeer::formOf(got.at<QZcEventType>(12)) + " " +
                                       qzcpeer::anyOf(got.at<QZcAnyType>(10))))
                        return 37;
                    // info points at this array and ev at info, so changing the octet is enough to
                    // make the second report carry 6 in place of 5.
                    octets[2] = 6;
                    if (QZcEventReq(bind, &base.o, 0, &eventType().cls, nullptr, ev.vv(), &fd, &st) < 0) return 38;
                    // The get is answered after both reports have been sent, so its result also
                    // marks the end of the "report" exchange.
                    if (!reply(QZcGetRsp, bind, id, svctest::Vector().add(26, &base.o).add(6, &list))) return 39;
                } else if (!reply(QZcGetRsp, bind, id, svctest::Vector().add(26, &base.o).add(6, &list))) {
                    return 39;
                }
                break;
            }
            case QZC_FU_CANCELGET: {
                int32_t which = -1;
                // Success is 0 for this decoder's call, while the other decoding calls in this
                // loop treat 0 as a failure. Copying the test from one case to another would turn
                // the outcome round.
                if (QZcCancelGetInd(r.msg.data(), &r.cntl, d.p(), svctest::kRoom, &which, svctest::Vector().vv()) != 0)
                    return 40;
                // The check on slow is needed because both variables start at -1: without it, an
                // id that was not filled in would pass for the held get when none is held.
                if (!tell(out, std::string("cancel-get ") + (which == slow && slow >= 0 ? "of the slow get" : "other")))
                    return 41;
                // Two answers are due: one to the cancel-get itself and one to the get it names,
                // which has been open all along. Leaving out the second would leave the manager
                // waiting for its get.
                if (!reply(QZcCancelGetRsp, bind, id, svctest::Vector())) return 42;
                QZcErrors cancelled{};
                cancelled.t = 106;  // libqzc's code of operation cancelled
                // The XMP manager receives this error as "service-error 23". In the other
                // direction the XMP agent's problem 23 reaches the libqzc manager as 106.
                if (slow >= 0 && !reply(QZcGetRsp, bind, slow, svctest::Vector().add(8, &cancelled))) return 43;
                slow = -1;
                break;
            }
            default:
                // An operation without a case is reported and left unanswered, and the loop
                // carries on; the surplus line then upsets the test's comparison.
                if (!tell(out, "other " + std::to_string(r.cntl.u.msg.fu_type))) return 50;
        }
    }
}

// What a libqzc manager decoded of one confirmation of operation fu:
// "[linked ]" and the first attribute, the action reply, or the error.
std::string confirmationLine(int fu, svctest::Received& c, bool* linked) {
    svctest::Decode d;
    // Each confirmation takes the keywords of its own template only.
    svctest::Vector got;
    // As the reads below show, 25 holds the link mark, 6 the attribute list, 4 and 3 the action's
    // type and value, 26 the object and 8 the error. Asking follows the operation: create and
    // cancel-get, for instance, are not asked for a link.
    if (fu != QZC_FU_CANCELGET && fu != QZC_FU_CREATE) got.add(25, nullptr);
    if (fu == QZC_FU_SET || fu == QZC_FU_GET || fu == QZC_FU_CREATE) got.add(6, nullptr);
    if (fu == QZC_FU_ACTION) got.add(4, nullptr).add(3, nullptr);
    // Just create and delete ask for the object, which is why their lines name class and instance
    // while a set's line starts with the attribute right away.
    if (fu == QZC_FU_CREATE || fu == QZC_FU_DELETE) got.add(26, nullptr);
    got.add(8, nullptr);
    int32_t rc = -1;
    switch (fu) {
        case QZC_FU_SET: rc = QZcSetCnf(c.msg.data(), &c.cntl, d.p(), svctest::kRoom, got.vv()); break;
        case QZC_FU_ACTION: rc = QZcActionCnf(c.msg.data(), &c.cntl, d.p(), svctest::kRoom, got.vv()); break;
        case QZC_FU_GET: rc = QZcGetCnf(c.msg.data(), &c.cntl, d.p(), svctest::kRoom, got.vv()); break;
        case QZC_FU_CANCELGET: rc = QZcCancelGetCnf(c.msg.data(), &c.cntl, d.p(), svctest::kRoom, got.vv()); break;
        case QZC_FU_CREATE: rc = QZcCreateCnf(c.msg.data(), &c.cntl, d.p(), svctest::kRoom, got.vv()); break;
        case QZC_FU_DELETE: rc = QZcDeleteCnf(c.msg.data(), &c.cntl, d.p(), svctest::kRoom, got.vv()); break;
    }
    const char* op = fu == QZC_FU_SET      ? "set"
                     : fu == QZC_FU_ACTION ? "action"
                     : fu == QZC_FU_GET    ? "get"
                     : fu == QZC_FU_CREATE ? "create"
                     : fu == QZC_FU_DELETE ? "delete"
                                           : "cancel-get";
    // Returns with *linked as the caller left it. await passes in false, so a confirmation that
    // can't be decoded counts as the last one and does not keep the wait going.
    if (rc < 0) return std::string(op) + " undecodable " + std::to_string(rc);
    *linked = got.at<int32_t>(25) && *got.at<int32_t>(25) == 1;
    // On a confirmation, keyword 25 is read as a flag, with 1 for linked. The running number 1, 2,
    // 3 belongs to the side that answers, where reply puts it.
    std::string line = std::string(op) + (*linked ? " linked" : "");
    // An error takes the place of the result, so the line ends here. A linked set-list error reads
    // "set linked error 8 status 5 of" and the attribute; one of another kind shows just its
    // number, as in "get error 106".
    if (const QZcErrors* e = got.at<QZcErrors>(8)) {
        line += " error " + std::to_string(e->t);
        // Looks at the first entry of the list, and at that entry if its t selects attributeError.
        // The union holds other members for other values, so the check has to come before the
        // read.
        if (e->t == 8 && e->u.setListError && e->u.setListError->n > 0 && e->u.setListError->v[0]->t == 0) {
            const QZcAttributeError* ae = e->u.setListError->v[0]->u.attributeError;
            line += " status " + std::to_string(ae->errorStatus) + " of " +
                    qzcpeer::formOf(ae->attributeInfo ? ae->attributeInfo->attributeId : nullptr);
        }
        if (e->t == 100 && e->u.actionError && e->u.actionError->actionErrorInfo) {
            const QZcActionErrorInfo* i = e->u.actionError->actionErrorInfo;
            line += " status " + std::to_string(i->errorStatus) + " of " +
                    (i->t == 2 ? qzcpeer::formOf(i->u.actionType) : "-");
        }
        return line;
    }
    // From here on each part is added if it came. The closing reply of a linked series has none of
    // them, and its line is the bare operation name: "set", "action" or "get".
    if (const QZcObject* o = got.at<QZcObject>(26))
        line += " " + qzcpeer::formOf(o->oc) + " " + qzcpeer::instanceOf(o->oi);
    if (const QZcAttrList* l = got.at<QZcAttrList>(6))
        for (int i = 0; i < l->n; i++)
            line += " " + qzcpeer::formOf(&l->v[i]->attributeId) + "=" + qzcpeer::valueOf(&l->v[i]->attributeValue);
    if (got.at<QZcActionType>(4) || got.at<QZcAnyType>(3))
        line += " " + qzcpeer::formOf(got.at<QZcActionType>(4)) + " " + qzcpeer::anyOf(got.at<QZcAnyType>(3));
    return line;
}

// The libqzc manager: its requests (set and action twice, an unconfirmed
// set, create, delete, a linked get, a cancelled get, a get the agent
// answers after its event reports) to the XMP agent one after the other,
// each confirmation told as a line; an event report that comes meanwhile
// told and, when confirmed, answered.
int managerBody(int32_t bind, QZcRcvHandle sd, int out, int32_t agent) {
    // The agent is addressed directly by its bind id, so the manager's requests do not depend on
    // the qzors entry. The lambda below refers to this local, which must stay in scope for the
    // whole body.
    QZcAddress to = svctest::localTo(agent);
    QZcRcvHandle fd = -1;
    int32_t st = -1;
    // A new vector per request, already holding the agent's address at 22. Calls that need more,
    // such as the action's argument at 2 or the initial attributes at 6, add it to their own
    // vector.
    auto head = [&] { return svctest::Vector().add(22, &to); };
    // Waits for every confirmation of the ids, telling each.
    auto await = [&](std::vector<std::pair<int, int32_t>> ids) -> int {
        // ids holds pairs of operation and request id that still lack their last confirmation.
        // Linked replies leave a pair in place, a reply without the link mark removes it, and the
        // wait ends when none is left.
        while (!ids.empty()) {
            svctest::Received r = svctest::receive(sd);
            // Stricter than the agent's loop, where an empty receive is skipped: a confirmation is
            // still due at this point, so getting nothing is a failure.
            if (r.rc <= 0) return 60;
            // The XMP agent sends its event reports before it answers the get of "report", so they
            // turn up while this loop is waiting for that get.
            if (r.cntl.u.msg.primitive == QZC_PRIM_INDICATION && r.cntl.u.msg.fu_type == QZC_FU_EVENT) {
                svctest::Decode d;
                QZcObject* o = nullptr;
                bool mode = false;
                QZcEventType* type = nullptr;
                svctest::Vector got;
                got.add(9, nullptr);
                if (QZcEventInd(r.msg.data(), &r.cntl, d.p(), svctest::kRoom, &o, &mode, &type, got.vv()) <= 0) return 61;
                if (!tell(out, std::string("event ") + (mode ? "confirmed " : "unconfirmed ") +
                                   qzcpeer::instanceOf(o ? o->oi : nullptr) + " " + qzcpeer::formOf(type) + " " +
                                   qzcpeer::anyOf(got.at<QZcAnyType>(9))))
                    return 62;
                // An unconfirmed report is told and left at that; sending a response would answer
                // something that expects none.
                if (!mode) continue;
                // The reply has an event type and a value of its own, ".5" and 8, different from
                // the ".3" and 5 of the report. The XMP agent checks for "event-result" with
                // exactly these two.
                static Oid replyEvent({1, 3, 6, 1, 4, 1, 59413, 9, 5});
                uint8_t octets[] = {0x02, 0x01, 0x08};
                QZcAnyType info{1, 3, octets};
                if (QZcEventRsp(bind, r.cntl.u.msg.req_id, svctest::Vector().add(12, &replyEvent.cls).add(10, &info).vv()) != 0)
                    return 63;
                continue;
            }
            // Id and operation must both match. A cancel-get and the get it names are outstanding
            // together, and the pair keeps a confirmation from being put down to the wrong one.
            auto it = std::find_if(ids.begin(), ids.end(), [&](const std::pair<int, int32_t>& p) {
                return p.second == r.cntl.u.msg.req_id && p.first == r.cntl.u.msg.fu_type;
            });
            if (r.cntl.u.msg.primitive != QZC_PRIM_CONFIRMATION || it == ids.end()) {
                // The surplus line makes the test's list of 21 lines differ, so a stray message is
                // noticed there although the wait goes on.
                if (!tell(out, "unexpected " + std::to_string(r.cntl.u.msg.fu_type))) return 64;
                continue;
            }
            bool linked = false;
            if (!tell(out, confirmationLine(it->first, r, &linked))) return 65;
            if (!linked) ids.erase(it);
        }
        return 0;
    };
    Named box1(&managedClass().cls, "box-1"), linked(&managedClass().cls, "linked"),
        slow(&managedClass().cls, "slow"), report(&managedClass().cls, "report");
    // Both mask bits are set, so the agent sees operator and value: "op=0" and "=7" in its line.
    // The item serves the confirmed sets and the unconfirmed one alike.
    QZcModifyItem item{QZC_MOD_VALUE | QZC_MOD_OPERATOR, attribute().cls, valuerecords::integer(7), 0};
    QZcModList mods{};
    mods.n = 1;
    mods.v[0] = &item;
    uint8_t octets[] = {0x02, 0x01, 0x05};
    QZcAnyType info{1, 3, octets};
    static Oid action({1, 3, 6, 1, 4, 1, 59413, 9, 2});
    // Runs the plain instance first, then the one that asks for linked replies. Since each request
    // is awaited before the next is sent, the order at the agent is fixed and the test can compare
    // one exact list.
    for (Named* n : {&box1, &linked}) {
        int id = QZcSetReq(bind, &n->o, 1, &mods, head().vv(), &fd, &st);
        if (id < 0) return 2;
        if (int rc = await({{QZC_FU_SET, id}})) return rc;
        id = QZcActionReq(bind, &n->o, 1, &action.cls, head().add(2, &info).vv(), &fd, &st);
        if (id < 0) return 3;
        if (int rc = await({{QZC_FU_ACTION, id}})) return rc;
    }
    // Unconfirmed: the agent tells it arrived, nothing comes back.
    if (QZcSetReq(bind, &box1.o, 0, &mods, head().vv(), &fd, &st) < 0) return 4;
    Named made(&managedClass().cls, "box-9");
    QZcCreateObject create{made.o.oc, 1, made.o.oi};
    // The agent sees 9 in the create but answers with 45, so the confirmation's line ends in
    // "02012d" and shows the agent's value, not the request's.
    QZcAttribute initial{attribute().cls, valuerecords::integer(9)};
    QZcAttrList initials{};
    initials.n = 1;
    initials.v[0] = &initial;
    int id = QZcCreateReq(bind, &create, head().add(6, &initials).vv(), &fd, &st);
    if (id < 0) return 10;
    if (int rc = await({{QZC_FU_CREATE, id}})) return rc;
    id = QZcDeleteReq(bind, &made.o, head().vv(), &fd, &st);
    if (id < 0) return 11;
    if (int rc = await({{QZC_FU_DELETE, id}})) return rc;
    id = QZcGetReq(bind, &linked.o, head().vv(), &fd, &st);
    if (id < 0) return 5;
    if (int rc = await({{QZC_FU_GET, id}})) return rc;
    id = QZcGetReq(bind, &slow.o, head().vv(), &fd, &st);
    if (id < 0) return 6;
    // Sent without waiting for the get, which the agent holds until it is told to cancel; waiting
    // for the get first would block both sides. The get is named by the request id that QZcGetReq
    // returned.
    int cancel = QZcCancelGetReq(bind, id, head().vv(), &fd, &st);
    if (cancel < 0) return 7;
    // Both are waited for together because their confirmations may come in either order.
    if (int rc = await({{QZC_FU_GET, id}, {QZC_FU_CANCELGET, cancel}})) return rc;
    // The wait for this get also covers the two event reports the agent sends ahead of its answer,
    // so it yields three lines.
    id = QZcGetReq(bind, &report.o, head().vv(), &fd, &st);
    if (id < 0) return 8;
    if (int rc = await({{QZC_FU_GET, id}})) return rc;
    // "done" is the last line the test counts on. Reaching it means every wait above returned 0.
    return tell(out, "done") ? 0 : 9;
}

// What an application reads of a result or error: a public copy.
struct Public {
    OM_public_object p = nullptr;
    explicit Public(OM_object o) {
        OM_value_position total = 0;
        // Nothing is excluded, so subobjects come along as public descriptor lists too, and at()
        // can walk into them. A null object leaves p null, for which at() finds nothing.
        if (o) om_get(o, OM_NO_EXCLUSIONS, nullptr, OM_FALSE, 0, 0, &p, &total);
    }
    ~Public() {
        // The copy belongs to this holder. Descriptors found through at() point into it, so
        // describe turns them into strings before its Public goes out of scope.
        if (p) om_delete(p);
    }
};

// The value at the end of a path of attribute types, each step the first
// value of its type; null when a step is absent.
const OM_descriptor* at(const OM_descriptor* d, std::initializer_list<OM_type> path) {
    const OM_descriptor* found = nullptr;
    for (OM_type t : path) {
        // The first step searches the list d itself; later ones first go down into the object
        // found before. A step that found a plain value ends the search with null, since there is
        // nothing to go down into.
        if (found) {
            if ((found->syntax & OM_S_SYNTAX) != OM_S_OBJECT) return nullptr;
            d = found->value.object.object;
        }
        // Cleared before each search. Otherwise a missing type would leave the value of the step
        // before in place, and the caller would take the parent for the part it asked for.
        found = nullptr;
        for (; d && d->type != OM_NO_MORE_TYPES; d++)
            if (d->type == t) {
                found = d;
                break;
            }
        if (!found) return nullptr;
    }
    return found;
}

// A value as text: integers as numbers, identifiers dotted, strings as they are.
std::string text(const OM_descriptor* d) {
    // A missing part becomes a word in the line, so it shows up as a difference between strings
    // and needs no null checks in describe.
    if (!d) return "absent";
    switch (d->syntax & OM_S_SYNTAX) {
        case OM_S_INTEGER:
        case OM_S_ENUMERATION:
        case OM_S_BOOLEAN: return std::to_string(d->value.integer);
        case OM_S_OBJECT_IDENTIFIER_STRING: {
            char* s = nullptr;
            // A view on the descriptor's own octets, not a copy, so it is not freed. The dotted
            // string that at_oid_to_str makes is, once it has been copied into out.
            OM_object_identifier id{d->value.string.length, d->value.string.elements};
            if (at_oid_to_str(id, &s) != OM_SUCCESS) return "?";
            std::string out = s;
            at_free(s);
            return out;
        }
        case OM_S_OBJECT: return "object";
        default:
            return std::string(static_cast<const char*>(d->value.string.elements),
                               d->value.string.length == OM_LENGTH_UNSPECIFIED ? 0 : d->value.string.length);
    }
}

// The parts of a CMIS result or error the exchanges check, by class.
std::string describe(OM_object o) {
    // A null object is a normal outcome here: the closing confirmation of a linked series has no
    // argument, which gives "completed none".
    if (!o) return "none";
    Public pub(o);
    const OM_descriptor* d = pub.p;
    // The class is asked of the object itself; the public copy is used for reading the values. So
    // o must still exist while describe runs, and told deletes it afterwards.
    auto is = [&](OM_uint32 s) { return svctest::isClass(o, static_cast<const OM_uint8*>(cmisClass(s).elements)); };
    auto firstValue = [&](const OM_descriptor* top) { return text(at(top, {MP_ATTRIBUTE_LIST, MP_ATTRIBUTE_VALUE})); };
    // Describes the content of a result or error whether it stands alone or inside a linked reply.
    // The type t names which it is; for a bare result the caller passes the type that a linked
    // reply would have held it under.
    std::function<std::string(const OM_descriptor*, OM_type)> inner = [&](const OM_descriptor* top,
                                                                           OM_type t) -> std::string {
        switch (t) {
            case MP_GET_RESULT: return "get-result " + firstValue(top);
            case MP_SET_RESULT: return "set-result " + firstValue(top);
            case MP_SET_LIST_ERROR:
                return "set-list-error status " + text(at(top, {MP_SET_INFO_LIST, MP_ATTRIBUTE_ERROR, MP_ERROR_STATUS})) +
                       " of " + text(at(top, {MP_SET_INFO_LIST, MP_ATTRIBUTE_ERROR, MP_ATTRIBUTE_ID, MP_GLOBAL_FORM}));
            case MP_ACTION_RESULT:
                return "action-result " + text(at(top, {MP_ACTION_REPLY, MP_ACTION_TYPE, MP_GLOBAL_FORM})) + " " +
                       text(at(top, {MP_ACTION_REPLY, MP_ACTION_REPLY_INFO}));
            case MP_ACTION_ERROR:
                return "action-error status " + text(at(top, {MP_ACTION_ERROR_INFO, MP_ERROR_STATUS})) + " of " +
                       text(at(top, {MP_ACTION_ERROR_INFO, MP_ERROR_INFO, MP_ACTION_TYPE, MP_GLOBAL_FORM}));
        }
        return "?";
    };
    // A linked reply is a wrapper class with one of these five parts inside. The first one present
    // decides, and the prefix "linked " tells it from the bare result: "linked get-result 11"
    // against "get-result 43".
    if (is(XMP_CMIS_CMIS_LINKED_REPLY_ARGUMENT)) {
        for (OM_type t : {MP_GET_RESULT, MP_SET_RESULT, MP_SET_LIST_ERROR, MP_ACTION_RESULT, MP_ACTION_ERROR}) {
            const OM_descriptor* sub = at(d, {t});
            if (sub) return "linked " + inner(sub->value.object.object, t);
        }
        return "linked ?";
    }
    if (is(XMP_CMIS_CMIS_GET_RESULT)) return inner(d, MP_GET_RESULT);
    if (is(XMP_CMIS_CMIS_SET_RESULT)) return inner(d, MP_SET_RESULT);
    if (is(XMP_CMIS_CMIS_ACTION_RESULT)) return inner(d, MP_ACTION_RESULT);
    if (is(XMP_CMIS_CMIS_SERVICE_ERROR)) return "service-error " + text(at(d, {MP_PROBLEM}));
    if (is(XMP_CMIS_CMIS_SET_ARGUMENT)) {
        std::string line = "set " + text(at(d, {MP_BASE_MANAGED_OBJECT_INSTANCE, MP_NON_SPECIFIC_FORM}));
        // Goes over the list by hand because at() stops at the first value of a type, and a set
        // may have several modifications. Their order is kept in the line; an operator that is
        // missing reads "op=absent".
        for (const OM_descriptor* m = d; m && m->type != OM_NO_MORE_TYPES; m++)
            if (m->type == MP_MODIFICATION_LIST) {
                const OM_descriptor* mod = m->value.object.object;
                line += " op=" + text(at(mod, {MP_MODIFY_OPERATOR})) + " " +
                        text(at(mod, {MP_ATTRIBUTE_ID, MP_GLOBAL_FORM})) + "=" + text(at(mod, {MP_ATTRIBUTE_VALUE}));
            }
        return line;
    }
    // Shows instance, type and argument but no class, while the get, create and delete lines do
    // start with the class. The expected lists depend on this difference.
    if (is(XMP_CMIS_CMIS_ACTION_ARGUMENT))
        return "action " + text(at(d, {MP_BASE_MANAGED_OBJECT_INSTANCE, MP_NON_SPECIFIC_FORM})) + " " +
               text(at(d, {MP_ACTION_INFO, MP_ACTION_TYPE, MP_GLOBAL_FORM})) + " " +
               text(at(d, {MP_ACTION_INFO, MP_ACTION_INFO_ARG}));
    if (is(XMP_CMIS_CMIS_GET_ARGUMENT))
        return "get " + text(at(d, {MP_BASE_MANAGED_OBJECT_CLASS, MP_GLOBAL_FORM})) + " " +
               text(at(d, {MP_BASE_MANAGED_OBJECT_INSTANCE, MP_NON_SPECIFIC_FORM}));
    if (is(XMP_CMIS_CMIS_CREATE_ARGUMENT))
        return "create " + text(at(d, {MP_MANAGED_OBJECT_CLASS, MP_GLOBAL_FORM})) + " " +
               text(at(d, {MP_CREATE_OBJECT_INSTANCE, MP_MANAGED_OBJECT_INSTANCE, MP_NON_SPECIFIC_FORM})) + " " +
               text(at(d, {MP_ATTRIBUTE_LIST, MP_ATTRIBUTE_ID, MP_GLOBAL_FORM})) + "=" +
               text(at(d, {MP_ATTRIBUTE_LIST, MP_ATTRIBUTE_VALUE}));
    if (is(XMP_CMIS_CMIS_DELETE_ARGUMENT))
        return "delete " + text(at(d, {MP_BASE_MANAGED_OBJECT_CLASS, MP_GLOBAL_FORM})) + " " +
               text(at(d, {MP_BASE_MANAGED_OBJECT_INSTANCE, MP_NON_SPECIFIC_FORM}));
    // The id is the agent's own invoke id of the get to be cancelled, so the test can compare it
    // with the one it stored when the get came in.
    if (is(XMP_CMIS_CMIS_CANCEL_GET_ARGUMENT)) return "cancel-get " + text(at(d, {MP_GET_INVOKE_ID}));
    if (is(XMP_CMIS_CMIS_EVENT_REPORT_RESULT))
        return "event-result " + text(at(d, {MP_EVENT_REPLY, MP_EVENT_TYPE, MP_GLOBAL_FORM})) + " " +
               text(at(d, {MP_EVENT_REPLY, MP_EVENT_REPLY_INFO}));
    if (is(XMP_CMIS_CMIS_EVENT_REPORT_ARGUMENT))
        return "event " + text(at(d, {MP_MANAGED_OBJECT_INSTANCE, MP_NON_SPECIFIC_FORM})) + " " +
               text(at(d, {MP_EVENT_TYPE, MP_GLOBAL_FORM})) + " " + text(at(d, {MP_EVENT_INFO}));
    // A library or communications error: its problem and parameter.
    return "problem " + text(at(d, {MP_PROBLEM})) + " parameter " + std::to_string(svctest::paramOf(o));
}

// What one mp_receive hands back. An error arrives in rext, a result or an indication's argument
// in aext; both are objects the receiver has to delete, which told does for confirmations and the
// tests do for indications. rext is an object only when it differs from MP_SUCCESS.
struct Got {
    OM_sint32 primitive = 0, mode = 0, completion = 0, id = -1;
    MP_status rext = MP_SUCCESS;
    OM_private_object aext = nullptr;
};

// Fixture for one XMP session and one libqzc peer process that talk through a pmd started for the
// test. The test process plays the XMP role; the peer takes the other and reports through the
// pipe. SetUp stops short of the peer, since a test chooses its role and it needs the session's
// bind id first.
class QzcPeers : public CmisPackage {
protected:
    void SetUp() override {
        CmisPackage::SetUp();
        // A fatal failure in the base's SetUp merely returns from that function, so it has to be
        // checked before going on.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(qztest::overlayGroup("qz", pmdtest::kQzGid));
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "pmd " + std::to_string(pmdtest::kPort) + "/tcp\n"));
        // Written before pmd starts, like the two overlays above. The second entry has kClass and
        // kAgent in it, which is what the XMP manager's requests rely on to find the agent.
        qztest::writeFile("/usr/QZ/conf/qzors", "1a2b:00000010:5f000000:" + std::string(256, ' ') + ":\n" +
                                                    "0:00000001:" + kClass + ":*:YYYYYYYYYYY:QZs_ACMIP:QZs_CMIP_EXP:" +
                                                    kAgent + "::127.0.0.1:here:\n");
        pmdtest::startPmd({}, {}, &pid_);
        ASSERT_EQ(mp_bind(nullptr, ws, &session_), MP_SUCCESS) << pmdtest::pmdLog();
        // The pipe has to exist before the peer is spawned, as the child gets its write end from
        // this process.
        ASSERT_EQ(pipe(lines_), 0);
    }
    void TearDown() override {
        // The order matters: the tests' objects go first, then the session, the pipe and the peer,
        // and pmd last, because session and peer talk through it.
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) om_delete(*it);
        if (session_) mp_unbind(session_);
        for (int fd : lines_)
            if (fd >= 0) close(fd);
        peer_.reset();
        CmisPackage::TearDown();
        if (pid_ > 0) qztest::stopProgram(pid_);
    }
    // Reads the id from the session's internal record and keeps the low 16 bits, which the peers
    // use to address this session; -1 if the slot is empty. It needs a bound session.
    OM_sint32 bindId() {
        OM_uint32 index = 0, present = 0;
        void* slot = nullptr;
        EXPECT_EQ(_mp_hidden_type_query(rec(session_), IMP_SESSION_BIND_ID, &index, &present, &slot), OM_SUCCESS);
        return slot && present ? *static_cast<OM_sint32*>(slot) & 0xFFFF : -1;
    }
    // The peer process, which tells its lines on the pipe.
    void startPeer(const std::string& name, std::function<int(int32_t, QZcRcvHandle, int)> body) {
        // Copied into the lambda by value, so the peer's use of the descriptor does not depend on
        // lines_, whose write end is set to -1 right below.
        int out = lines_[1];
        peer_.emplace(svctest::spawn(name, [body, out](int32_t bind, QZcRcvHandle sd) { return body(bind, sd, out); }));
        // The peer now holds the write end. With this copy closed, the pipe comes to its end when
        // the peer exits, and a read does not hang on a writer in this very process.
        close(lines_[1]);
        lines_[1] = -1;
        // A failed assertion leaves just this helper, so the tests look at HasFatalFailure after
        // starting their peer.
        ASSERT_GT(peer_->bind, 0) << pmdtest::pmdLog();
    }
    void startAgent() {
        // Read here and captured by value, because the peer runs in its own process and cannot ask
        // this session.
        OM_sint32 manager = bindId();
        startPeer(kAgent, [manager](int32_t bind, QZcRcvHandle sd, int out) {
            return agentBody(bind, sd, out, manager);
        });
    }
    void startManager() {
        // The manager is given the agent's id and addresses it directly, so its own name, unlike
        // the agent's, needs no entry in qzors.
        OM_sint32 agent = bindId();
        startPeer("peer-manager", [agent](int32_t bind, QZcRcvHandle sd, int out) {
            return managerBody(bind, sd, out, agent);
        });
    }
    // The next n lines of the peer, waiting for each.
    std::vector<std::string> lines(size_t n) { return lines_read_.next(lines_[0], n); }
    // The next thing mp_receive hands out, waiting for the postmaster to bring it.
    Got next() {
        for (;;) {
            Got g;
            // Asks first and waits afterwards, so something that is already queued is handed out
            // at once. Nothing, or requests merely outstanding, leads to a wait of up to 60000
            // milliseconds and another try.
            EXPECT_EQ(mp_receive(session_, &g.primitive, &g.mode, &g.completion, &g.rext, &g.aext, &g.id), MP_SUCCESS);
            if (g.completion != MP_T_NOTHING && g.completion != MP_T_OUTSTANDING) return g;
            // Built anew on each turn, as mp_wait reports through the activated field, which has
            // to start out false.
            MP_Waiting_Sessions w[] = {{session_, OM_FALSE}, {nullptr, OM_FALSE}};
            EXPECT_EQ(mp_wait(w, ws, 60000), MP_SUCCESS);
            if (!w[0].activated) {
                // On a timeout the test is marked as failed and the empty Got returned, so callers
                // must look at completion: confirmations() stops at it and the agent test leaves
                // its loop.
                ADD_FAILURE() << "nothing came " << pmdtest::pmdLog();
                return g;
            }
        }
    }
    // A confirmation as "completion [error] what it holds", its object deleted.
    std::string told(const Got& g, OM_sint32 primitive, OM_sint32 invoke) {
        // Checks that the confirmation belongs to the request the caller names, which keeps
        // answers to two open requests apart. A mismatch is recorded and the text still returned.
        EXPECT_EQ(g.primitive, primitive);
        EXPECT_EQ(g.id, invoke);
        std::string s = g.completion == MP_T_PARTIAL ? "partial" : g.completion == MP_T_COMPLETED ? "completed" : "?";
        // An error takes precedence over a result. One that comes as a linked reply is "partial
        // error linked ...", because it arrives in rext although the operation is still going on.
        if (g.rext != MP_SUCCESS) s += " error " + describe(g.rext);
        else s += " " + describe(g.aext);
        // The strings are complete by now, so both objects can go; the caller must not touch g's
        // objects after this.
        if (g.aext) om_delete(g.aext);
        if (g.rext != MP_SUCCESS) om_delete(g.rext);
        return s;
    }
    // The confirmations of invoke up to the one that completes it.
    std::vector<std::string> confirmations(OM_sint32 primitive, OM_sint32 invoke) {
        std::vector<std::string> out;
        // The bound of 16 keeps a series that does not complete from running on; the longest one
        // expected here has four confirmations.
        for (int guard = 0; guard < 16; guard++) {
            Got g = next();
            // An indication or a timeout ends the collection early, and the shorter list then
            // fails the caller's comparison.
            if (g.completion != MP_T_PARTIAL && g.completion != MP_T_COMPLETED) break;
            out.push_back(told(g, primitive, invoke));
            if (g.completion == MP_T_COMPLETED) break;
        }
        return out;
    }

    // Puts an object on the list that TearDown deletes. What comes from the helpers below is
    // already on it, so a test must not delete it as well; objects handed out by mp_receive or a
    // synchronous request are not on it.
    OM_private_object keep(OM_private_object o) {
        made_.push_back(o);
        return o;
    }
    // A new object of class cls holding the values d.
    OM_private_object with(OM_uint32 cls, std::initializer_list<OM_descriptor> d) {
        OM_private_object o = keep(create(cls));
        putAll(o, d);
        return o;
    }
    OM_private_object formOf(OM_uint32 cls, const char* dotted) {
        OM_object_identifier id{0, nullptr};
        EXPECT_EQ(at_str_to_oid(dotted, &id), OM_SUCCESS);
        // Copied with an explicit length before the original is freed: these are encoded octets,
        // not text, and may contain a zero.
        std::string octets(static_cast<const char*>(id.elements), id.length);
        at_free(id.elements);
        OM_private_object o = keep(create(cls));
        putAll(o, {lenDesc(MP_GLOBAL_FORM, octets, OM_S_OBJECT_IDENTIFIER_STRING)});
        return o;
    }
    // The text ends up in the non-specific form, and it is what the peer's agentBody reads to
    // decide how to answer.
    OM_private_object instance(const char* textOf) {
        OM_private_object o = keep(create(XMP_CMIS_OBJECT_INSTANCE));
        putAll(o, {strDesc(MP_NON_SPECIFIC_FORM, textOf)});
        return o;
    }
    // A request argument of class cls on the managed object `which`, with more.
    OM_private_object argument(OM_uint32 cls, const char* which, std::initializer_list<OM_descriptor> more = {}) {
        OM_private_object a = keep(create(cls));
        putAll(a, {objDesc(MP_BASE_MANAGED_OBJECT_CLASS, formOf(XMP_CMIS_OBJECT_CLASS, kClass)),
                   objDesc(MP_BASE_MANAGED_OBJECT_INSTANCE, instance(which))});
        if (more.size()) putAll(a, more);
        return a;
    }
    // With async set, a request returns at once with an invoke id and its answers come through
    // next(). The synchronous requests in these tests pass no context at all.
    OM_private_object context(bool async, OM_sint32 mode = MP_T_CONFIRMED) {
        OM_private_object c = keep(make(xomtest::oid(IMP_D_MP_C_CONTEXT, 10), OM_TRUE));
        putAll(c, {intDesc(MP_ASYNCHRONOUS, async ? OM_TRUE : OM_FALSE, OM_S_BOOLEAN),
                   intDesc(MP_MODE, mode, OM_S_ENUMERATION)});
        return c;
    }
    OM_private_object modification(OM_sint32 op, OM_sint32 value) {
        OM_private_object m = keep(create(XMP_CMIS_MODIFICATION));
        putAll(m, {objDesc(MP_ATTRIBUTE_ID, formOf(XMP_CMIS_ATTRIBUTE_ID, kAttribute)),
                   intDesc(MP_ATTRIBUTE_VALUE, value)});
        // A negative op leaves the operator out altogether, so the agent prints "op=-" and not an
        // operator of some default value.
        if (op >= 0) putAll(m, {intDesc(MP_MODIFY_OPERATOR, op, OM_S_ENUMERATION)});
        return m;
    }
    // The type matches the one managerBody sends, so actions carry the identifier ending in ".2"
    // in both directions.
    OM_private_object actionInfo(OM_sint32 value) {
        OM_private_object i = keep(create(XMP_CMIS_ACTION_INFO));
        putAll(i, {objDesc(MP_ACTION_TYPE, formOf(XMP_CMIS_ACTION_TYPE_ID, "1.3.6.1.4.1.59413.9.2")),
                   intDesc(MP_ACTION_INFO_ARG, value)});
        return i;
    }

    pid_t pid_ = -1;
    // Read end first, write end second; -1 marks an end that is not open here.
    int lines_[2] = {-1, -1};
    // Empty until startPeer fills it. Resetting it in TearDown disposes of the peer while pmd is
    // still running.
    std::optional<svctest::Agent> peer_;
    OM_private_object session_ = nullptr;
    peerlines::Lines lines_read_;
    std::vector<OM_private_object> made_;
};

using Req = MP_status (*)(OM_private_object, OM_private_object, OM_object, OM_private_object*, OM_sint*);

// All cases go over one session to one agent in turn, so each has to leave both clean for the
// next. A case checks three things: the agent's line, the confirmations in their order, and that
// mp_receive then has nothing left.
TEST_F(QzcPeers, AnXmpManagersSetAndActionReachTheLibqzcAgentAndTheirRepliesComeBack) {
    startAgent();
    if (HasFatalFailure()) return;
    struct Case {
        const char* name;
        Req req;
        OM_sint32 mode;
        // A function and not an object, so the argument is built when its case runs, within that
        // case's trace.
        std::function<OM_private_object()> arg;
        std::string atAgent;
        OM_sint32 primitive;
        std::vector<std::string> replies;  // none for an unconfirmed request
    };
    const std::string cls = kClass;
    const Case cases[] = {
        {"a confirmed set, replace",
         mp_set_req,
         MP_T_CONFIRMED,
         [&] {
             // The agent shows the requested 7 as "020107", but the confirmation holds 43, the
             // fixed answer of agentBody.
             return argument(XMP_CMIS_CMIS_SET_ARGUMENT, "box-1",
                             {objDesc(MP_MODIFICATION_LIST, modification(0, 7))});
         },
         "set confirmed " + cls + " box-1 op=0 " + cls + ".1=020107",
         MP_SET_CNF,
         {"completed set-result 43"}},
        {"an unconfirmed set, operator left out",
         mp_set_req,
         MP_T_NON_CONFIRMED,
         [&] {
             // -1 stands for no operator here. 300 needs two content octets, hence "0202012c"
             // where smaller values have "0201" and one octet.
             return argument(XMP_CMIS_CMIS_SET_ARGUMENT, "box-2",
                             {objDesc(MP_MODIFICATION_LIST, modification(-1, 300))});
         },
         "set unconfirmed " + cls + " box-2 op=- " + cls + ".1=0202012c",
         0,
         {}},
        {"a set of two modifications, linked replies and a linked set-list error",
         mp_set_req,
         MP_T_CONFIRMED,
         [&] {
             // Two modifications in one request must reach the agent in this order. The value -1
             // is a single octet ff, giving "0201ff".
             return argument(XMP_CMIS_CMIS_SET_ARGUMENT, "linked",
                             {objDesc(MP_MODIFICATION_LIST, modification(1, 1)),
                              objDesc(MP_MODIFICATION_LIST, modification(2, -1))});
         },
         "set confirmed " + cls + " linked op=1 " + cls + ".1=020101 op=2 " + cls + ".1=0201ff",
         MP_SET_CNF,
         {"partial linked set-result 1", "partial linked set-result 2",
          "partial error linked set-list-error status 5 of " + cls + ".1", "completed none"}},
        {"a confirmed action",
         mp_action_req,
         MP_T_CONFIRMED,
         [&] { return argument(XMP_CMIS_CMIS_ACTION_ARGUMENT, "box-3", {objDesc(MP_ACTION_INFO, actionInfo(5))}); },
         "action confirmed box-3 " + cls + ".2 020105",
         MP_ACTION_CNF,
         {"completed action-result " + cls + ".4 42"}},
        {"an unconfirmed action",
         mp_action_req,
         MP_T_NON_CONFIRMED,
         [&] { return argument(XMP_CMIS_CMIS_ACTION_ARGUMENT, "box-4", {objDesc(MP_ACTION_INFO, actionInfo(6))}); },
         "action unconfirmed box-4 " + cls + ".2 020106",
         0,
         {}},
        {"an action answered by a linked reply and a linked action error",
         mp_action_req,
         MP_T_CONFIRMED,
         [&] { return argument(XMP_CMIS_CMIS_ACTION_ARGUMENT, "linked", {objDesc(MP_ACTION_INFO, actionInfo(8))}); },
         "action confirmed linked " + cls + ".2 020108",
         MP_ACTION_CNF,
         {"partial linked action-result " + cls + ".4 42",
          "partial error linked action-error status 9 of " + cls + ".4", "completed none"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OM_private_object result = nullptr;
        OM_sint32 invoke = -1;
        // An asynchronous call leaves result null; what comes back is collected through mp_receive
        // under the invoke id.
        ASSERT_EQ(c.req(session_, context(true, c.mode), c.arg(), &result, &invoke), MP_SUCCESS) << pmdtest::pmdLog();
        EXPECT_EQ(result, nullptr);
        // Waiting for the agent's line first also makes sure that an unconfirmed request has
        // arrived before the check that nothing is outstanding.
        EXPECT_EQ(lines(1), std::vector<std::string>{c.atAgent});
        if (!c.replies.empty()) {
            EXPECT_EQ(confirmations(c.primitive, invoke), c.replies);
        }
        // An unconfirmed request leaves nothing outstanding.
        Got none;
        ASSERT_EQ(mp_receive(session_, &none.primitive, &none.mode, &none.completion, &none.rext, &none.aext,
                             &none.id),
                  MP_SUCCESS);
        EXPECT_EQ(none.completion, MP_T_NOTHING);
    }
}

// What a synchronous request returned: each reply of a multiple reply, or
// the single result.
std::vector<std::string> replies(OM_private_object result) {
    // A request with one plain answer returns that result itself and not a multiple reply of one,
    // so it is described directly.
    if (!svctest::isClass(result, static_cast<const OM_uint8*>(cmisClass(XMP_CMIS_MULTIPLE_REPLY).elements)))
        return {describe(result)};
    // Restricts the copy to the replies, and leaving out subobjects keeps them as objects in their
    // own right, so that describe can ask for their class.
    OM_type types[] = {MP_REPLIES, OM_NO_MORE_TYPES};
    OM_public_object pub = nullptr;
    OM_value_position total = 0;
    std::vector<std::string> out;
    if (om_get(result, OM_EXCLUDE_ALL_BUT_THESE_TYPES | OM_EXCLUDE_SUBOBJECTS, types, OM_FALSE, 0, 0, &pub, &total) !=
        OM_SUCCESS)
        return {"unreadable"};
    for (const OM_descriptor* d = pub; d && d->type != OM_NO_MORE_TYPES; d++)
        if (d->type == MP_REPLIES) out.push_back(describe(d->value.object.object));
    // The strings in out are independent of this copy; the result itself stays with the caller,
    // who deletes it.
    om_delete(pub);
    return out;
}

// Without a context the request returns when the whole exchange is over. The agent sends four
// messages for the linked get, but the empty closing one does not appear as a reply, so three
// entries are expected.
TEST_F(QzcPeers, ASynchronousRequestToTheLibqzcAgentReturnsItsMultipleReply) {
    startAgent();
    if (HasFatalFailure()) return;
    const std::string cls = kClass;
    struct Case {
        const char* name;
        Req req;
        std::function<OM_private_object()> arg;
        std::string atAgent;
        std::vector<std::string> returned;
    } cases[] = {
        {"a get of three linked replies",
         mp_get_req,
         [&] { return argument(XMP_CMIS_CMIS_GET_ARGUMENT, "linked"); },
         "get linked",
         {"linked get-result 11", "linked get-result 12", "linked get-result 13"}},
        // An error among linked replies is a reply like the others.
        {"a set whose linked replies end in a set-list error",
         mp_set_req,
         [&] {
             return argument(XMP_CMIS_CMIS_SET_ARGUMENT, "linked", {objDesc(MP_MODIFICATION_LIST, modification(0, 3))});
         },
         "set confirmed " + cls + " linked op=0 " + cls + ".1=020103",
         {"linked set-result 1", "linked set-result 2", "linked set-list-error status 5 of " + cls + ".1"}},
        {"an action whose reply is followed by an action error",
         mp_action_req,
         [&] { return argument(XMP_CMIS_CMIS_ACTION_ARGUMENT, "linked", {objDesc(MP_ACTION_INFO, actionInfo(4))}); },
         "action confirmed linked " + cls + ".2 020104",
         {"linked action-result " + cls + ".4 42", "linked action-error status 9 of " + cls + ".4"}},
        {"a single set result",
         mp_set_req,
         [&] {
             return argument(XMP_CMIS_CMIS_SET_ARGUMENT, "box-5", {objDesc(MP_MODIFICATION_LIST, modification(0, 3))});
         },
         "set confirmed " + cls + " box-5 op=0 " + cls + ".1=020103",
         {"set-result 43"}},
    };
    OM_private_object result = nullptr;
    OM_sint32 invoke = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.req(session_, nullptr, c.arg(), &result, &invoke), MP_SUCCESS) << pmdtest::pmdLog();
        EXPECT_EQ(lines(1), std::vector<std::string>{c.atAgent});
        // A fatal check, because replies() goes on to inspect the object.
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(replies(result), c.returned);
        // A synchronous result belongs to the caller and is not on the keep list, so it is deleted
        // here before the next case reuses the variable.
        om_delete(result);
    }

    // The same asynchronously: three linked replies, then the final one.
    ASSERT_EQ(mp_get_req(session_, context(true), argument(XMP_CMIS_CMIS_GET_ARGUMENT, "linked"), &result, &invoke),
              MP_SUCCESS);
    EXPECT_EQ(lines(1), std::vector<std::string>{"get linked"});
    // Here the end of the series is visible: three partial confirmations and then "completed
    // none", which the synchronous form did not show.
    EXPECT_EQ(confirmations(MP_GET_CNF, invoke),
              (std::vector<std::string>{"partial linked get-result 11", "partial linked get-result 12",
                                        "partial linked get-result 13", "completed none"}));
}

TEST_F(QzcPeers, ACancelGetNamesTheAgentsOutstandingGet) {
    startAgent();
    if (HasFatalFailure()) return;
    OM_private_object result = nullptr;
    OM_sint32 get = -1, cancel = -1;
    ASSERT_EQ(mp_get_req(session_, context(true), argument(XMP_CMIS_CMIS_GET_ARGUMENT, "slow"), &result, &get),
              MP_SUCCESS);
    // Once this line is there the agent has received the get. Cancelling sooner might reach it
    // before it has an id to compare with.
    EXPECT_EQ(lines(1), std::vector<std::string>{"get slow"});
    OM_private_object arg = keep(create(XMP_CMIS_CMIS_CANCEL_GET_ARGUMENT));
    // The id is the one mp_get_req returned, and the cancel-get has a different invoke id of its
    // own. The agent's "of the slow get" shows that the id it received names the same request on
    // its side.
    putAll(arg, {intDesc(MP_GET_INVOKE_ID, get)});
    ASSERT_EQ(mp_cancel_get_req(session_, context(true), arg, &cancel), MP_SUCCESS);
    EXPECT_NE(cancel, get);
    EXPECT_EQ(lines(1), std::vector<std::string>{"cancel-get of the slow get"});
    // Both complete: the cancel-get without an object, the get with the
    // agent's operation-cancelled error.
    std::vector<std::string> got;
    // Either confirmation may come first, so the primitive decides which id told() checks, and
    // sorting gives a fixed order for the comparison.
    for (int i = 0; i < 2; i++) {
        Got g = next();
        if (g.primitive == MP_CANCEL_GET_CNF) got.push_back("cancel-get " + told(g, MP_CANCEL_GET_CNF, cancel));
        else got.push_back("get " + told(g, MP_GET_CNF, get));
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"cancel-get completed none", "get completed error service-error 23"}));
}

TEST_F(QzcPeers, TheLibqzcAgentsEventReportsReachTheXmpManagerConfirmedAndNot) {
    startAgent();
    if (HasFatalFailure()) return;
    OM_private_object result = nullptr;
    OM_sint32 get = -1;
    ASSERT_EQ(mp_get_req(session_, context(true), argument(XMP_CMIS_CMIS_GET_ARGUMENT, "report"), &result, &get),
              MP_SUCCESS);
    EXPECT_EQ(lines(1), std::vector<std::string>{"get report"});
    const std::string cls = kClass;
    // The confirmed report, answered with an event reply.
    Got ev = next();
    // Fatal, because the rest depends on it: the agent stands waiting for the answer to this very
    // report and sends neither the second report nor the get's result before it.
    ASSERT_EQ(ev.completion, MP_T_INCOMING) << pmdtest::pmdLog();
    EXPECT_EQ(ev.primitive, MP_EVENT_REPORT_IND);
    EXPECT_EQ(ev.mode, MP_T_CONFIRMED);
    // "report" is the instance name here and not part of a fixed phrase; then follow the event
    // type ending in ".3" and the value 5.
    EXPECT_EQ(describe(ev.aext), "event report " + cls + ".3 5");
    OM_private_object replyOf = keep(create(XMP_CMIS_EVENT_REPLY));
    putAll(replyOf, {objDesc(MP_EVENT_TYPE, formOf(XMP_CMIS_EVENT_TYPE_ID, "1.3.6.1.4.1.59413.9.5")),
                     intDesc(MP_EVENT_REPLY_INFO, 8)});
    OM_private_object answer = keep(create(XMP_CMIS_CMIS_EVENT_REPORT_RESULT));
    putAll(answer, {objDesc(MP_EVENT_REPLY, replyOf)});
    // Answers by the id of the indication. The reply's type ".5" and value 8 come back in the
    // agent's next line as "020108".
    EXPECT_EQ(mp_event_report_rsp(session_, nullptr, answer, ev.id), MP_SUCCESS);
    if (ev.aext) om_delete(ev.aext);
    EXPECT_EQ(lines(1), std::vector<std::string>{"event confirmed " + cls + ".5 020108"});
    // The unconfirmed one, and the get's own result, which the agent sent
    // after it: mp_receive may hand the confirmation out first.
    std::vector<std::string> got;
    for (int i = 0; i < 2; i++) {
        Got g = next();
        // completion separates the two: the unconfirmed report is incoming, the rest is the get's
        // confirmation. The report needs no response, but its argument still has to be deleted
        // here.
        if (g.completion == MP_T_INCOMING) {
            EXPECT_EQ(g.primitive, MP_EVENT_REPORT_IND);
            EXPECT_EQ(g.mode, MP_T_NON_CONFIRMED);
            got.push_back(describe(g.aext));
            if (g.aext) om_delete(g.aext);
        } else {
            got.push_back(told(g, MP_GET_CNF, get));
        }
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"completed get-result 43", "event report " + cls + ".3 6"}));
}

// The XMP agent's answers to every service: a result, or linked replies
// with the linked error of the operation; a create's and a delete's
// results naming their object; a get held until its cancel-get; a get
// answered after a confirmed and an unconfirmed event report to the manager.
TEST_F(QzcPeers, ALibqzcManagersRequestsAreAnsweredByAnXmpAgent) {
    startManager();
    if (HasFatalFailure()) return;
    const std::string cls = kClass;
    // One attribute with the value v, used by withList for set, get and create results alike.
    auto setResult = [&](OM_sint32 v) {
        OM_private_object a = keep(create(XMP_CMIS_ATTRIBUTE));
        putAll(a, {objDesc(MP_ATTRIBUTE_ID, formOf(XMP_CMIS_ATTRIBUTE_ID, kAttribute)),
                   intDesc(MP_ATTRIBUTE_VALUE, v)});
        return a;
    };
    // t must be the type that belongs to the class of sub, such as MP_SET_RESULT for a set result;
    // that is also how describe tells the contents apart.
    auto linkedReply = [&](OM_type t, OM_private_object sub) {
        OM_private_object l = keep(create(XMP_CMIS_CMIS_LINKED_REPLY_ARGUMENT));
        putAll(l, {objDesc(t, sub)});
        return l;
    };
    auto withList = [&](OM_uint32 c, OM_sint32 v) {
        OM_private_object r = keep(create(c));
        putAll(r, {objDesc(MP_ATTRIBUTE_LIST, setResult(v))});
        return r;
    };
    auto actionResult = [&] {
        OM_private_object reply = keep(create(XMP_CMIS_ACTION_REPLY));
        putAll(reply, {objDesc(MP_ACTION_TYPE, formOf(XMP_CMIS_ACTION_TYPE_ID, kReplyType)),
                       intDesc(MP_ACTION_REPLY_INFO, 42)});
        OM_private_object r = keep(create(XMP_CMIS_CMIS_ACTION_RESULT));
        putAll(r, {objDesc(MP_ACTION_REPLY, reply)});
        return r;
    };
    std::vector<std::string> atAgent;
    // slowGet keeps the invoke id of the get that is held back, and slow takes the id that the
    // cancel-get names. They must be equal.
    OM_sint32 slow = -1, slowGet = -1;
    for (bool done = false; !done;) {
        Got g = next();
        // next() records a failure on a timeout and returns a Got without an object. Leaving the
        // loop here also stops after a failed check in an earlier turn, instead of waiting for a
        // manager that may have given up.
        if (HasFailure()) break;
        // Just indications belong here: the confirmation of the agent's own event report is
        // collected inside the get case and does not come round to this point.
        if (g.completion != MP_T_INCOMING) {
            ADD_FAILURE() << "a confirmation " << g.primitive;
            break;
        }
        std::string what = describe(g.aext);
        // Recorded before answering, with the mode shown only when the request is not confirmed.
        // This list is compared as a whole after the loop.
        atAgent.push_back(what + (g.mode == MP_T_CONFIRMED ? "" : " unconfirmed"));
        OM_private_object obj = g.aext;
        // Searched with the space in front, so it matches the instance name in the described line,
        // which follows another word.
        const bool linked = what.find(" linked") != std::string::npos;
        switch (g.primitive) {
            case MP_SET_IND:
                // Leaves the switch without a response; the object is still deleted below.
                if (g.mode != MP_T_CONFIRMED) break;
                if (!linked) {
                    EXPECT_EQ(mp_set_rsp(session_, nullptr, withList(XMP_CMIS_CMIS_SET_RESULT, 43), g.id), MP_SUCCESS);
                    break;
                }
                for (OM_sint32 k = 1; k <= 2; k++)
                    EXPECT_EQ(mp_set_rsp(session_, nullptr,
                                         linkedReply(MP_SET_RESULT, withList(XMP_CMIS_CMIS_SET_RESULT, k)), g.id),
                              MP_SUCCESS);
                {
                    // Assembled from the innermost part outwards, each object being put into the
                    // next. At the libqzc manager it comes out as "set linked error 8 status 5 of"
                    // the attribute.
                    OM_private_object ae = with(XMP_CMIS_ATTRIBUTE_ERROR,
                                                {intDesc(MP_ERROR_STATUS, 5, OM_S_ENUMERATION),
                                                 objDesc(MP_ATTRIBUTE_ID, formOf(XMP_CMIS_ATTRIBUTE_ID, kAttribute))});
                    OM_private_object sle = with(
                        XMP_CMIS_CMIS_SET_LIST_ERROR,
                        {objDesc(MP_SET_INFO_LIST, with(XMP_CMIS_SET_INFO_STATUS, {objDesc(MP_ATTRIBUTE_ERROR, ae)}))});
                    EXPECT_EQ(mp_set_rsp(session_, nullptr, linkedReply(MP_SET_LIST_ERROR, sle), g.id), MP_SUCCESS);
                }
                // A response without an object and outside a linked reply closes the series; the
                // manager's line for it is the bare "set".
                EXPECT_EQ(mp_set_rsp(session_, nullptr, nullptr, g.id), MP_SUCCESS);
                break;
            case MP_ACTION_IND:
                if (!linked) {
                    EXPECT_EQ(mp_action_rsp(session_, nullptr, actionResult(), g.id), MP_SUCCESS);
                    break;
                }
                EXPECT_EQ(mp_action_rsp(session_, nullptr, linkedReply(MP_ACTION_RESULT, actionResult()), g.id),
                          MP_SUCCESS);
                {
                    // The action error goes the same way: type, error info, action error, linked
                    // reply. The manager prints it as "error 100 status 9 of" the type ending in
                    // ".4".
                    OM_private_object info = with(XMP_CMIS_ERROR_INFO,
                                                  {objDesc(MP_ACTION_TYPE, formOf(XMP_CMIS_ACTION_TYPE_ID, kReplyType))});
                    OM_private_object aei = with(XMP_CMIS_ACTION_ERROR_INFO, {intDesc(MP_ERROR_STATUS, 9, OM_S_ENUMERATION),
                                                                             objDesc(MP_ERROR_INFO, info)});
                    OM_private_object ae = with(XMP_CMIS_ACTION_ERROR, {objDesc(MP_ACTION_ERROR_INFO, aei)});
                    EXPECT_EQ(mp_action_rsp(session_, nullptr, linkedReply(MP_ACTION_ERROR, ae), g.id), MP_SUCCESS);
                }
                EXPECT_EQ(mp_action_rsp(session_, nullptr, nullptr, g.id), MP_SUCCESS);
                break;
            case MP_CREATE_IND: {
                OM_private_object r = withList(XMP_CMIS_CMIS_CREATE_RESULT, 45);
                // The instance is added to the list-bearing result, since the manager asks for the
                // object in a create's confirmation and prints class and instance before the
                // attribute.
                putAll(r, {objDesc(MP_MANAGED_OBJECT_CLASS, formOf(XMP_CMIS_OBJECT_CLASS, kClass)),
                           objDesc(MP_MANAGED_OBJECT_INSTANCE, instance("box-9"))});
                EXPECT_EQ(mp_create_rsp(session_, nullptr, r, g.id), MP_SUCCESS);
                break;
            }
            case MP_DELETE_IND:
                EXPECT_EQ(mp_delete_rsp(session_, nullptr,
                                        with(XMP_CMIS_CMIS_DELETE_RESULT,
                                             {objDesc(MP_MANAGED_OBJECT_CLASS, formOf(XMP_CMIS_OBJECT_CLASS, kClass)),
                                              objDesc(MP_MANAGED_OBJECT_INSTANCE, instance("box-9"))}),
                                        g.id),
                          MP_SUCCESS);
                break;
            case MP_GET_IND:
                if (linked) {
                    for (OM_sint32 k = 1; k <= 3; k++)
                        EXPECT_EQ(mp_get_rsp(session_, nullptr,
                                             linkedReply(MP_GET_RESULT, withList(XMP_CMIS_CMIS_GET_RESULT, 10 + k)), g.id),
                                  MP_SUCCESS);
                    EXPECT_EQ(mp_get_rsp(session_, nullptr, nullptr, g.id), MP_SUCCESS);
                } else if (what.find(" slow") != std::string::npos) {
                    // Left unanswered on purpose of the exchange: the id is what the later
                    // cancel-get must name and what the get's error is sent under.
                    slowGet = g.id;
                } else {
                    // A confirmed report to the manager first, its reply read back.
                    OM_private_object ev = keep(create(XMP_CMIS_CMIS_EVENT_REPORT_ARGUMENT));
                    putAll(ev, {objDesc(MP_MANAGED_OBJECT_CLASS, formOf(XMP_CMIS_OBJECT_CLASS, kClass)),
                                objDesc(MP_MANAGED_OBJECT_INSTANCE, instance("report")),
                                objDesc(MP_EVENT_TYPE, formOf(XMP_CMIS_EVENT_TYPE_ID, "1.3.6.1.4.1.59413.9.3")),
                                intDesc(MP_EVENT_INFO, 5)});
                    OM_private_object result = nullptr;
                    OM_sint32 invoke = -1;
                    // Asynchronous, so that the confirmation can be read through confirmations().
                    // The manager answers from within its wait for this get, which is why the get
                    // must still be open.
                    EXPECT_EQ(mp_event_report_req(session_, context(true), ev, &result, &invoke), MP_SUCCESS)
                        << pmdtest::pmdLog();
                    EXPECT_EQ(confirmations(MP_EVENT_REPORT_CNF, invoke),
                              std::vector<std::string>{"completed event-result " + cls + ".5 8"});
                    // And an unconfirmed one, which leaves nothing outstanding.
                    putAll(ev, {intDesc(MP_EVENT_INFO, 6)});
                    // The same argument with another value, 6. It has to go out before the get is
                    // answered, for the manager stops receiving once its last get is confirmed.
                    EXPECT_EQ(mp_event_report_req(session_, context(true, MP_T_NON_CONFIRMED), ev, &result, &invoke),
                              MP_SUCCESS);
                    EXPECT_EQ(mp_get_rsp(session_, nullptr, withList(XMP_CMIS_CMIS_GET_RESULT, 44), g.id), MP_SUCCESS);
                    // The get of "report" is the manager's last request, so nothing more will come
                    // and the loop can end.
                    done = true;
                }
                break;
            case MP_CANCEL_GET_IND: {
                OM_private_object cancelled = keep(create(XMP_CMIS_CMIS_SERVICE_ERROR));
                putAll(cancelled, {intDesc(MP_PROBLEM, 23, OM_S_ENUMERATION)});
                // Taken from the argument before it is deleted below. Two responses follow: an
                // empty one to the cancel-get, and the error under the id of the get it names.
                slow = svctest::intOf(obj, MP_GET_INVOKE_ID);
                EXPECT_EQ(slow, slowGet);
                EXPECT_EQ(mp_cancel_get_rsp(session_, nullptr, nullptr, g.id), MP_SUCCESS);
                EXPECT_EQ(mp_get_rsp(session_, nullptr, cancelled, slowGet), MP_SUCCESS);
                break;
            }
        }
        // Reached by every case after its break, answered or not; what holds a text copy and
        // doesn't need the object.
        if (obj) om_delete(obj);
    }
    // An exact order can be expected because the manager sends one request after the other. Only
    // the cancel-get's id is not known beforehand, so it is put in from slowGet.
    EXPECT_EQ(atAgent, (std::vector<std::string>{
                           "set box-1 op=0 " + cls + ".1=7",
                           "action box-1 " + cls + ".2 5",
                           "set linked op=0 " + cls + ".1=7",
                           "action linked " + cls + ".2 5",
                           "set box-1 op=0 " + cls + ".1=7 unconfirmed",
                           "create " + cls + " box-9 " + cls + ".1=9",
                           "delete " + cls + " box-9",
                           "get " + cls + " linked",
                           "get " + cls + " slow",
                           "cancel-get " + std::to_string(slowGet),
                           "get " + cls + " report",
                       }));
    // Counts every line of the manager up to "done". The unconfirmed set adds none, while the
    // linked set and linked action bring four and three.
    std::vector<std::string> told = lines(21);
    // The cancel-get's and the cancelled get's confirmations may come in either order.
    if (told.size() > 16) std::sort(told.begin() + 15, told.begin() + 17);
    // The agent's values in encoded form: 43 is 2b, 42 is 2a, 45 is 2d and 44 is 2c, so a line can
    // be traced back to the response that caused it.
    EXPECT_EQ(told, (std::vector<std::string>{
                        "set " + cls + ".1=02012b",
                        "action " + cls + ".4 02012a",
                        "set linked " + cls + ".1=020101",
                        "set linked " + cls + ".1=020102",
                        "set linked error 8 status 5 of " + cls + ".1",
                        "set",
                        "action linked " + cls + ".4 02012a",
                        "action linked error 100 status 9 of " + cls + ".4",
                        "action",
                        "create " + cls + " box-9 " + cls + ".1=02012d",
                        "delete " + cls + " box-9",
                        "get linked " + cls + ".1=02010b",
                        "get linked " + cls + ".1=02010c",
                        "get linked " + cls + ".1=02010d",
                        "get",
                        "cancel-get",
                        "get error 106",
                        "event confirmed report " + cls + ".3 020105",
                        "event unconfirmed report " + cls + ".3 020106",
                        "get " + cls + ".1=02012c",
                        "done",
                    }))
        << pmdtest::pmdLog();
    // managerBody returns 0 after telling "done"; otherwise the status is the number of the step
    // that failed.
    EXPECT_EQ(peer_->status(), 0) << pmdtest::pmdLog();
}

}  // namespace
