// The shipped CMIS package against libqzc peers through the real pmd. An
// XMP manager's requests of every service, linked replies, cancel-get and
// event reports with a libqzc agent in a process of its own, which tells
// the test in one line per indication what it decoded and answers as the
// instance's text asks; every kind of error reply, linked or not, arriving
// as its own class or as a service error. And the other way round: a
// libqzc manager's requests answered by an XMP agent, what the manager
// decoded of each confirmation told in one line. For both pairs the limit
// on outstanding requests, abandoning, unbinding with results queued, pmd's
// own error reports, and pmd stopped mid-exchange.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <thread>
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
#include "xmp_queue.h"
#include "xmp_saf.h"
#include "xmp_services.h"

using namespace cmispkgtest;
using qzcpeer::Named;
using qzcpeer::Oid;
using xomtest::intDesc;
using xomtest::lenDesc;
using xomtest::objDesc;
using xomtest::strDesc;

namespace {

const char* const kAgent = "peer-agent";
const char* const kClass = "1.3.6.1.4.1.59413.9";
const char* const kAttribute = "1.3.6.1.4.1.59413.9.1";
const char* const kReplyType = "1.3.6.1.4.1.59413.9.4";

// What the libqzc side answers with.
Oid& managedClass() {
    static Oid o({1, 3, 6, 1, 4, 1, 59413, 9});
    return o;
}
Oid& attribute() {
    static Oid o({1, 3, 6, 1, 4, 1, 59413, 9, 1});
    return o;
}
Oid& replyType() {
    static Oid o({1, 3, 6, 1, 4, 1, 59413, 9, 4});
    return o;
}
Oid& eventType() {
    static Oid o({1, 3, 6, 1, 4, 1, 59413, 9, 3});
    return o;
}

// One line to the test through fd.
bool tell(int fd, const std::string& line) {
    std::string l = line + "\n";
    return write(fd, l.data(), l.size()) == static_cast<ssize_t>(l.size());
}

// A reply of `rsp` carrying the keyword vector v, linked when link > 0.
using Rsp = int32_t (*)(int32_t, int32_t, QZcOpParmsPair*);
bool reply(Rsp rsp, int32_t bind, int32_t id, svctest::Vector v, int32_t* link = nullptr) {
    if (link) v.add(25, link);
    return rsp(bind, id, v.vv()) == 0;
}

// A value by its BER encoding, but for a long one its first five octets and
// how many of the rest are 'x'.
std::string longValueOf(const QZcAttributeValue* v) {
    std::vector<unsigned char> e(1 << 20);
    int n = QZcEncode(v, e.data(), static_cast<int>(e.size()));
    if (n < 0) return "?";
    e.resize(static_cast<size_t>(n));
    if (e.size() <= 64) return qzcpeer::valueOf(v);
    return qzcpeer::hex(e.data(), 5) + " and " + std::to_string(std::count(e.begin() + 5, e.end(), 'x')) + " x";
}

// The agent's answers that end in an error, by the instance's text: a
// linked get-list error, processing failure or delete error after one
// linked result; an unlinked error after a linked result, which the
// manager's library discards; unlinked list and processing errors, which
// only a linked reply carries as their own classes.
struct ErrorRows {
    bool failed = false;
    // Whether the text names an error row of operation fu; the replies sent.
    bool operator()(int32_t bind, int32_t id, Named& base, int fu) {
        failed = false;
        const bool get = fu == QZC_FU_GET;
        Rsp rsp = get ? QZcGetRsp : QZcDeleteRsp;
        const std::string& t = base.text;
        QZcAttributeIdError aie{5, &attribute().cls};
        QZcGetInfoStatus gis{};
        gis.t = 0;
        gis.u.attributeIdError = &aie;
        QZcGetListError gle{};
        gle.m = 0x03;
        gle.moc = &managedClass().cls;
        gle.moi = &base.oi;
        gle.n = 1;
        gle.v[0] = &gis;
        QZcObjectId errorId{static_cast<uint16_t>(errorArcs().size()), errorArcs().data()};
        uint8_t octets[] = {0x02, 0x01, 0x07};
        QZcAnyType info{1, 3, octets};
        QZcProcessingFailure pf{0x02, &managedClass().cls, &base.oi, errorId, &info};
        QZcDeleteError de{0x03, &managedClass().cls, &base.oi, nullptr, 2};
        QZcErrors e{};
        // A linked result first, then the error, linked or not.
        bool linked = true, first = true;
        if (get && t == "get-list-error") {
            e.t = 7;
            e.u.getListError = &gle;
        } else if (t == "processing-failure") {
            e.t = 10;
            e.u.processingFailure = &pf;
            linked = first = get;
        } else if (!get && t == "delete-error") {
            e.t = 101;
            e.u.deleteError = &de;
        } else if (get && t == "no-such-instance") {
            e.t = 1;
            e.u.noSuchObjectInstance = &base.oi;
            linked = false;
        } else if (get && t == "get-list-unlinked") {
            e.t = 7;
            e.u.getListError = &gle;
            linked = first = false;
        } else {
            return false;
        }
        QZcAttribute v{attribute().cls, valuerecords::integer(11)};
        QZcAttrList l{};
        l.n = 1;
        l.v[0] = &v;
        int32_t k = 1;
        svctest::Vector result;
        result.add(26, &base.o);
        if (get) result.add(6, &l);
        if (first && !reply(rsp, bind, id, result, &k)) failed = true;
        k = 2;
        if (!failed && !reply(rsp, bind, id, svctest::Vector().add(8, &e), linked ? &k : nullptr)) failed = true;
        if (!failed && linked && !reply(rsp, bind, id, svctest::Vector())) failed = true;
        return true;
    }
    static std::vector<QZcOIdType>& errorArcs() {
        static std::vector<QZcOIdType> a{1, 3, 6, 1, 4, 1, 59413, 9, 7};
        return a;
    }
};

// The libqzc agent: every indication told as a line, then answered by its
// instance's text: "linked" with linked replies and a linked error of the
// operation, "slow" not until a cancel-get names it, "release" after every
// held get, "report" after a confirmed and an unconfirmed event report to
// the manager, "refuse" with a service error, the error rows as above,
// "big-N" with an attribute of N octets; a get of "die" ends the agent
// holding it.
int agentBody(int32_t bind, QZcRcvHandle sd, int out, int32_t manager) {
    std::vector<int32_t> slow;  // the gets held, oldest first
    ErrorRows errorRows;
    for (;;) {
        svctest::Received r = svctest::receive(sd);
        if (r.rc < 0) return 0;
        if (r.rc == 0 || r.cntl.u.msg.primitive != QZC_PRIM_INDICATION) continue;
        svctest::Decode d;
        const int32_t id = r.cntl.u.msg.req_id;
        const bool confirmed = r.cntl.u.msg.cnfmode == 1;
        const std::string mode = confirmed ? "confirmed" : "unconfirmed";
        QZcAttribute value{attribute().cls, valuerecords::integer(43)};
        QZcAttrList list{};
        list.n = 1;
        list.v[0] = &value;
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
                    line += " op=" + ((it->m & QZC_MOD_OPERATOR) ? std::to_string(it->modifyOperator) : "-") +
                            " " + qzcpeer::formOf(&it->attributeId) +
                            "=" + ((it->m & QZC_MOD_VALUE) ? longValueOf(&it->attributeValue) : "-");
                }
                if (!tell(out, line)) return 11;
                if (!confirmed) break;
                Named base(&managedClass().cls, b ? qzcpeer::instanceOf(b->oi) : "-");
                if (base.text == "refuse") {
                    QZcErrors denied{};
                    denied.t = 2;  // access denied
                    if (!reply(QZcSetRsp, bind, id, svctest::Vector().add(8, &denied))) return 16;
                    break;
                }
                if (base.text != "linked") {
                    if (!reply(QZcSetRsp, bind, id, svctest::Vector().add(26, &base.o).add(6, &list))) return 12;
                    break;
                }
                QZcAttributeInfo info{0x1, &attribute().cls, nullptr};
                QZcAttributeError ae{0, 5, 0, &info};
                QZcSetInfoStatus status{};
                status.t = 0;
                status.u.attributeError = &ae;
                QZcSetListError sle{};
                sle.n = 1;
                sle.v[0] = &status;
                QZcErrors e{};
                e.t = 8;
                e.u.setListError = &sle;
                for (int32_t k = 1; k <= 2; k++) {
                    QZcAttribute v{attribute().cls, valuerecords::integer(k)};
                    QZcAttrList l{};
                    l.n = 1;
                    l.v[0] = &v;
                    if (!reply(QZcSetRsp, bind, id, svctest::Vector().add(26, &base.o).add(6, &l), &k)) return 13;
                }
                int32_t k = 3;
                if (!reply(QZcSetRsp, bind, id, svctest::Vector().add(8, &e), &k)) return 14;
                if (!reply(QZcSetRsp, bind, id, svctest::Vector())) return 15;
                break;
            }
            case QZC_FU_ACTION: {
                QZcObject* b = nullptr;
                bool m = false;
                QZcActionType* type = nullptr;
                svctest::Vector want;
                want.add(2, nullptr);
                if (QZcActionInd(r.msg.data(), &r.cntl, d.p(), svctest::kRoom, &b, &m, &type, want.vv()) <= 0)
                    return 20;
                if (!tell(out, "action " + mode + " " + qzcpeer::instanceOf(b ? b->oi : nullptr) + " " +
                                   qzcpeer::formOf(type) + " " + qzcpeer::anyOf(want.at<QZcAnyType>(2))))
                    return 21;
                if (!confirmed) break;
                Named base(&managedClass().cls, b ? qzcpeer::instanceOf(b->oi) : "-");
                uint8_t octets[] = {0x02, 0x01, 0x2A};
                QZcAnyType info{1, 3, octets};
                svctest::Vector answer;
                answer.add(26, &base.o).add(4, &replyType().cls).add(3, &info);
                if (base.text == "refuse") {
                    QZcNoSuchAction nsa{&managedClass().cls, type};
                    QZcErrors e{};
                    e.t = 9;
                    e.u.noSuchAction = &nsa;
                    if (!reply(QZcActionRsp, bind, id, svctest::Vector().add(8, &e))) return 26;
                    break;
                }
                if (base.text != "linked") {
                    if (!reply(QZcActionRsp, bind, id, answer)) return 22;
                    break;
                }
                QZcActionErrorInfo aei{};
                aei.errorStatus = 9;
                aei.t = 2;
                aei.u.actionType = &replyType().cls;
                QZcActionError ae{};
                ae.actionErrorInfo = &aei;
                QZcErrors e{};
                e.t = 100;
                e.u.actionError = &ae;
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
                if (base.text == "die") {
                    return 0;  // holding the get, unanswered
                } else if (base.text.compare(0, 4, "big-") == 0) {
                    // An attribute of as many octets as the text names, all 'x'.
                    std::string octets(std::stoul(base.text.substr(4)), 'x');
                    QZcAttribute big{attribute().cls, valuerecords::octets(octets.c_str())};
                    QZcAttrList l{};
                    l.n = 1;
                    l.v[0] = &big;
                    if (!reply(QZcGetRsp, bind, id, svctest::Vector().add(26, &base.o).add(6, &l))) return 60;
                } else if (base.text == "release") {
                    // Every held get answered, then this one.
                    for (int32_t held : slow)
                        if (!reply(QZcGetRsp, bind, held, svctest::Vector().add(26, &base.o).add(6, &list))) return 58;
                    slow.clear();
                    if (!reply(QZcGetRsp, bind, id, svctest::Vector().add(26, &base.o).add(6, &list))) return 59;
                } else if (base.text == "slow") {
                    slow.push_back(id);
                } else if (base.text == "linked") {
                    for (int32_t k = 1; k <= 3; k++) {
                        QZcAttribute v{attribute().cls, valuerecords::integer(10 + k)};
                        QZcAttrList l{};
                        l.n = 1;
                        l.v[0] = &v;
                        if (!reply(QZcGetRsp, bind, id, svctest::Vector().add(26, &base.o).add(6, &l), &k)) return 32;
                    }
                    if (!reply(QZcGetRsp, bind, id, svctest::Vector())) return 33;
                } else if (errorRows(bind, id, base, QZC_FU_GET)) {
                    if (errorRows.failed) return 44;
                } else if (base.text == "report") {
                    QZcAddress to = svctest::localTo(manager);
                    uint8_t octets[] = {0x02, 0x01, 0x05};
                    QZcAnyType info{1, 3, octets};
                    QZcRcvHandle fd = -1;
                    int32_t st = -1;
                    svctest::Vector ev;
                    ev.add(9, &info).add(22, &to);
                    int ev_id = QZcEventReq(bind, &base.o, 1, &eventType().cls, nullptr, ev.vv(), &fd, &st);
                    if (ev_id < 0) return 34;
                    svctest::Received c = svctest::receive(sd);
                    if (c.rc <= 0 || c.cntl.u.msg.fu_type != QZC_FU_EVENT || c.cntl.u.msg.req_id != ev_id) return 35;
                    svctest::Decode cd;
                    svctest::Vector got;
                    got.add(8, nullptr).add(10, nullptr).add(12, nullptr);
                    if (QZcEventCnf(c.msg.data(), &c.cntl, cd.p(), svctest::kRoom, got.vv()) < 0) return 36;
                    const QZcErrors* refused = got.at<QZcErrors>(8);
                    std::string told = "event confirmed ";
                    if (refused) {
                        told += "error " + std::to_string(refused->t);
                        if (refused->t == 13 && refused->u.noSuchEventType)
                            told += " of " + qzcpeer::formOf(refused->u.noSuchEventType->eventType);
                    } else {
                        told += qzcpeer::formOf(got.at<QZcEventType>(12)) + " " + qzcpeer::anyOf(got.at<QZcAnyType>(10));
                    }
                    if (!tell(out, told)) return 37;
                    octets[2] = 6;
                    if (QZcEventReq(bind, &base.o, 0, &eventType().cls, nullptr, ev.vv(), &fd, &st) < 0) return 38;
                    if (!reply(QZcGetRsp, bind, id, svctest::Vector().add(26, &base.o).add(6, &list))) return 39;
                } else if (!reply(QZcGetRsp, bind, id, svctest::Vector().add(26, &base.o).add(6, &list))) {
                    return 39;
                }
                break;
            }
            case QZC_FU_CREATE: {
                QZcCreateObject* c = nullptr;
                if (QZcCreateInd(r.msg.data(), &r.cntl, d.p(), svctest::kRoom, &c, svctest::Vector().vv()) <= 0)
                    return 55;
                Named made(&managedClass().cls, c ? qzcpeer::instanceOf(c->oi) : "-");
                if (!tell(out, "create " + made.text)) return 56;
                QZcErrors duplicate{};
                duplicate.t = 11;
                duplicate.u.duplicateMOI = &made.oi;
                svctest::Vector answer;
                if (made.text == "refuse") answer.add(8, &duplicate);
                else answer.add(26, &made.o).add(6, &list);
                if (!reply(QZcCreateRsp, bind, id, answer)) return 57;
                break;
            }
            case QZC_FU_DELETE: {
                QZcObject* b = nullptr;
                if (QZcDeleteInd(r.msg.data(), &r.cntl, d.p(), svctest::kRoom, &b, svctest::Vector().vv()) <= 0)
                    return 45;
                Named base(&managedClass().cls, b ? qzcpeer::instanceOf(b->oi) : "-");
                if (!tell(out, "delete " + base.text)) return 46;
                if (errorRows(bind, id, base, QZC_FU_DELETE)) {
                    if (errorRows.failed) return 47;
                } else if (!reply(QZcDeleteRsp, bind, id, svctest::Vector().add(26, &base.o))) {
                    return 48;
                }
                break;
            }
            case QZC_FU_CANCELGET: {
                int32_t which = -1;
                if (QZcCancelGetInd(r.msg.data(), &r.cntl, d.p(), svctest::kRoom, &which, svctest::Vector().vv()) != 0)
                    return 40;
                auto held = std::find(slow.begin(), slow.end(), which);
                if (!tell(out, std::string("cancel-get ") + (held != slow.end() ? "of the slow get" : "other")))
                    return 41;
                if (!reply(QZcCancelGetRsp, bind, id, svctest::Vector())) return 42;
                QZcErrors cancelled{};
                cancelled.t = 106;  // libqzc's code of operation cancelled
                if (held != slow.end()) {
                    if (!reply(QZcGetRsp, bind, which, svctest::Vector().add(8, &cancelled))) return 43;
                    slow.erase(held);
                }
                break;
            }
            default:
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
    if (fu != QZC_FU_CANCELGET && fu != QZC_FU_CREATE) got.add(25, nullptr);
    if (fu == QZC_FU_SET || fu == QZC_FU_GET || fu == QZC_FU_CREATE) got.add(6, nullptr);
    if (fu == QZC_FU_ACTION) got.add(4, nullptr).add(3, nullptr);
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
    if (rc < 0) return std::string(op) + " undecodable " + std::to_string(rc);
    *linked = got.at<int32_t>(25) && *got.at<int32_t>(25) == 1;
    std::string line = std::string(op) + (*linked ? " linked" : "");
    if (const QZcErrors* e = got.at<QZcErrors>(8)) {
        line += " error " + std::to_string(e->t);
        if (e->t == 8 && e->u.setListError && e->u.setListError->n > 0 && e->u.setListError->v[0]->t == 0) {
            const QZcAttributeError* ae = e->u.setListError->v[0]->u.attributeError;
            line += " status " + std::to_string(ae->errorStatus) + " of " +
                    qzcpeer::formOf(ae->attributeInfo ? ae->attributeInfo->attributeId : nullptr);
        }
        if (e->t == 7 && e->u.getListError) {
            const QZcGetListError* g = e->u.getListError;
            line += " of " + qzcpeer::instanceOf((g->m & 0x02) ? g->moi : nullptr);
            if (g->n > 0 && g->v[0]->t == 0 && g->v[0]->u.attributeIdError)
                line += " status " + std::to_string(g->v[0]->u.attributeIdError->errorStatus) + " of " +
                        qzcpeer::formOf(g->v[0]->u.attributeIdError->attributeId);
        }
        if ((e->t == 10 || e->t == 107) && e->u.processingFailure) {
            const QZcProcessingFailure* f = e->u.processingFailure;
            line += " of " + qzcpeer::instanceOf((f->m & 0x02) ? f->moi : nullptr) + " " + qzcpeer::dotted(f->errorId) +
                    " " + qzcpeer::anyOf(f->errorInfo);
        }
        if (e->t == 101 && e->u.deleteError)
            line += " of " + qzcpeer::instanceOf((e->u.deleteError->m & 0x02) ? e->u.deleteError->moi : nullptr) +
                    " info " + std::to_string(e->u.deleteError->info);
        if (e->t == 1) line += " of " + qzcpeer::instanceOf(e->u.noSuchObjectInstance);
        if (e->t == 11) line += " of " + qzcpeer::instanceOf(e->u.duplicateMOI);
        if (e->t == 9 && e->u.noSuchAction)
            line += " of " + qzcpeer::formOf(e->u.noSuchAction->moc) + " " + qzcpeer::formOf(e->u.noSuchAction->actionType);
        if (e->t == 22 && e->u.noSuchInvokeId) line += " of " + std::to_string(*e->u.noSuchInvokeId);
        if (e->t == 100 && e->u.actionError && e->u.actionError->actionErrorInfo) {
            const QZcActionErrorInfo* i = e->u.actionError->actionErrorInfo;
            line += " status " + std::to_string(i->errorStatus) + " of " +
                    (i->t == 2 ? qzcpeer::formOf(i->u.actionType) : "-");
        }
        return line;
    }
    if (const QZcObject* o = got.at<QZcObject>(26))
        line += " " + qzcpeer::formOf(o->oc) + " " + qzcpeer::instanceOf(o->oi);
    if (const QZcAttrList* l = got.at<QZcAttrList>(6))
        for (int i = 0; i < l->n; i++)
            line += " " + qzcpeer::formOf(&l->v[i]->attributeId) + "=" + qzcpeer::valueOf(&l->v[i]->attributeValue);
    if (got.at<QZcActionType>(4) || got.at<QZcAnyType>(3))
        line += " " + qzcpeer::formOf(got.at<QZcActionType>(4)) + " " + qzcpeer::anyOf(got.at<QZcAnyType>(3));
    return line;
}

// Waits at a libqzc manager for every confirmation of the ids (operation,
// invoke id), telling each; an event report that comes meanwhile told and,
// when confirmed, answered.
int awaitConfirmations(int32_t bind, QZcRcvHandle sd, int out, std::vector<std::pair<int, int32_t>> ids) {
    while (!ids.empty()) {
        svctest::Received r = svctest::receive(sd);
        if (r.rc <= 0) return 60;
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
            if (!mode) continue;
            static Oid replyEvent({1, 3, 6, 1, 4, 1, 59413, 9, 5});
            uint8_t octets[] = {0x02, 0x01, 0x08};
            QZcAnyType info{1, 3, octets};
            if (QZcEventRsp(bind, r.cntl.u.msg.req_id, svctest::Vector().add(12, &replyEvent.cls).add(10, &info).vv()) != 0)
                return 63;
            continue;
        }
        auto it = std::find_if(ids.begin(), ids.end(), [&](const std::pair<int, int32_t>& p) {
            return p.second == r.cntl.u.msg.req_id && p.first == r.cntl.u.msg.fu_type;
        });
        if (r.cntl.u.msg.primitive != QZC_PRIM_CONFIRMATION || it == ids.end()) {
            if (!tell(out, "unexpected " + std::to_string(r.cntl.u.msg.fu_type))) return 64;
            continue;
        }
        bool linked = false;
        if (!tell(out, confirmationLine(it->first, r, &linked))) return 65;
        if (!linked) ids.erase(it);
    }
    return 0;
}

// The libqzc manager: its requests (set and action twice, an unconfirmed
// set, create, delete, a linked get, a cancelled get, a get the agent
// answers after its event reports) to the XMP agent one after the other,
// each confirmation told as a line; an event report that comes meanwhile
// told and, when confirmed, answered.
int managerBody(int32_t bind, QZcRcvHandle sd, int out, int32_t agent) {
    QZcAddress to = svctest::localTo(agent);
    QZcRcvHandle fd = -1;
    int32_t st = -1;
    auto head = [&] { return svctest::Vector().add(22, &to); };
    auto await = [&](std::vector<std::pair<int, int32_t>> ids) { return awaitConfirmations(bind, sd, out, std::move(ids)); };
    Named box1(&managedClass().cls, "box-1"), linked(&managedClass().cls, "linked"),
        slow(&managedClass().cls, "slow"), report(&managedClass().cls, "report");
    QZcModifyItem item{QZC_MOD_VALUE | QZC_MOD_OPERATOR, attribute().cls, valuerecords::integer(7), 0};
    QZcModList mods{};
    mods.n = 1;
    mods.v[0] = &item;
    uint8_t octets[] = {0x02, 0x01, 0x05};
    QZcAnyType info{1, 3, octets};
    static Oid action({1, 3, 6, 1, 4, 1, 59413, 9, 2});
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
    int cancel = QZcCancelGetReq(bind, id, head().vv(), &fd, &st);
    if (cancel < 0) return 7;
    if (int rc = await({{QZC_FU_GET, id}, {QZC_FU_CANCELGET, cancel}})) return rc;
    id = QZcGetReq(bind, &report.o, head().vv(), &fd, &st);
    if (id < 0) return 8;
    if (int rc = await({{QZC_FU_GET, id}})) return rc;
    return tell(out, "done") ? 0 : 9;
}

// A libqzc manager's gets and deletes of the XMP agent's error rows, one
// after the other, each confirmation told as a line.
int errorsManagerBody(int32_t bind, QZcRcvHandle sd, int out, int32_t agent) {
    QZcAddress to = svctest::localTo(agent);
    QZcRcvHandle fd = -1;
    int32_t st = -1;
    const std::pair<int, const char*> rows[] = {
        {QZC_FU_GET, "get-list-error"},     {QZC_FU_GET, "processing-failure"}, {QZC_FU_DELETE, "delete-error"},
        {QZC_FU_DELETE, "processing-failure"}, {QZC_FU_GET, "get-list-unlinked"}, {QZC_FU_GET, "no-such-instance"},
    };
    for (const auto& row : rows) {
        Named n(&managedClass().cls, row.second);
        svctest::Vector head;
        head.add(22, &to);
        int id = row.first == QZC_FU_GET ? QZcGetReq(bind, &n.o, head.vv(), &fd, &st)
                                         : QZcDeleteReq(bind, &n.o, head.vv(), &fd, &st);
        if (id < 0) return 2;
        if (int rc = awaitConfirmations(bind, sd, out, {{row.first, id}})) return rc;
    }
    return tell(out, "done") ? 0 : 9;
}

// A libqzc manager's set, action and create of the instance "refuse", and
// a get the XMP agent holds with its cancel-get, each confirmation told.
int refusedManagerBody(int32_t bind, QZcRcvHandle sd, int out, int32_t agent) {
    QZcAddress to = svctest::localTo(agent);
    QZcRcvHandle fd = -1;
    int32_t st = -1;
    auto head = [&] { return svctest::Vector().add(22, &to); };
    Named refuse(&managedClass().cls, "refuse"), slow(&managedClass().cls, "slow");
    QZcModifyItem item{QZC_MOD_VALUE | QZC_MOD_OPERATOR, attribute().cls, valuerecords::integer(7), 0};
    QZcModList mods{};
    mods.n = 1;
    mods.v[0] = &item;
    static Oid action({1, 3, 6, 1, 4, 1, 59413, 9, 2});
    QZcCreateObject create{refuse.o.oc, 1, refuse.o.oi};
    int id = QZcSetReq(bind, &refuse.o, 1, &mods, head().vv(), &fd, &st);
    if (id < 0 || awaitConfirmations(bind, sd, out, {{QZC_FU_SET, id}})) return 2;
    id = QZcActionReq(bind, &refuse.o, 1, &action.cls, head().vv(), &fd, &st);
    if (id < 0 || awaitConfirmations(bind, sd, out, {{QZC_FU_ACTION, id}})) return 3;
    id = QZcCreateReq(bind, &create, head().vv(), &fd, &st);
    if (id < 0 || awaitConfirmations(bind, sd, out, {{QZC_FU_CREATE, id}})) return 4;
    id = QZcGetReq(bind, &slow.o, head().vv(), &fd, &st);
    if (id < 0) return 5;
    int cancel = QZcCancelGetReq(bind, id, head().vv(), &fd, &st);
    if (cancel < 0 || awaitConfirmations(bind, sd, out, {{QZC_FU_GET, id}, {QZC_FU_CANCELGET, cancel}})) return 6;
    return tell(out, "done") ? 0 : 9;
}

// A libqzc manager that sends gets of the instances to the XMP agent and
// then only listens: each event report told and, but for a confirmed one
// of the instance "refuse", which it refuses as of no such event type,
// never answered, until pmd goes or, when it is to die on one, at the first.
int holdingManager(int32_t bind, QZcRcvHandle sd, int out, int32_t agent, std::vector<std::string> gets,
                   bool dieOnReport = false) {
    QZcAddress to = svctest::localTo(agent);
    QZcRcvHandle fd = -1;
    int32_t st = -1;
    for (const std::string& which : gets) {
        Named hold(&managedClass().cls, which);
        if (QZcGetReq(bind, &hold.o, svctest::Vector().add(22, &to).vv(), &fd, &st) < 0) return 2;
    }
    for (;;) {
        svctest::Received r = svctest::receive(sd);
        if (r.rc <= 0) return tell(out, "gone") ? 0 : 3;
        if (r.cntl.u.msg.primitive != QZC_PRIM_INDICATION || r.cntl.u.msg.fu_type != QZC_FU_EVENT) continue;
        svctest::Decode d;
        QZcObject* o = nullptr;
        bool mode = false;
        QZcEventType* type = nullptr;
        if (QZcEventInd(r.msg.data(), &r.cntl, d.p(), svctest::kRoom, &o, &mode, &type, svctest::Vector().vv()) <= 0)
            return 4;
        const std::string which = qzcpeer::instanceOf(o ? o->oi : nullptr);
        if (!tell(out, std::string("event ") + (mode ? "confirmed " : "unconfirmed ") + which)) return 5;
        if (dieOnReport) return 0;
        if (mode && which == "refuse") {
            QZcNoSuchEventType nset{&managedClass().cls, type};
            QZcErrors e{};
            e.t = 13;
            e.u.noSuchEventType = &nset;
            if (QZcEventRsp(bind, r.cntl.u.msg.req_id, svctest::Vector().add(8, &e).vv()) != 0) return 6;
        }
    }
}
int holdingManagerBody(int32_t bind, QZcRcvHandle sd, int out, int32_t agent) {
    return holdingManager(bind, sd, out, agent, {"hold"});
}
// Dies holding the first event report, unanswered.
int dyingManagerBody(int32_t bind, QZcRcvHandle sd, int out, int32_t agent) {
    return holdingManager(bind, sd, out, agent, {}, true);
}
int listeningManagerBody(int32_t bind, QZcRcvHandle sd, int out, int32_t agent) {
    return holdingManager(bind, sd, out, agent, {});
}
int twoGetsHoldingManagerBody(int32_t bind, QZcRcvHandle sd, int out, int32_t agent) {
    return holdingManager(bind, sd, out, agent, {"hold", "hold-2"});
}

// What an application reads of a result or error: a public copy.
struct Public {
    OM_public_object p = nullptr;
    explicit Public(OM_object o) {
        OM_value_position total = 0;
        if (o) om_get(o, OM_NO_EXCLUSIONS, nullptr, OM_FALSE, 0, 0, &p, &total);
    }
    ~Public() {
        if (p) om_delete(p);
    }
};

// The value at the end of a path of attribute types, each step the first
// value of its type; null when a step is absent.
const OM_descriptor* at(const OM_descriptor* d, std::initializer_list<OM_type> path) {
    const OM_descriptor* found = nullptr;
    for (OM_type t : path) {
        if (found) {
            if ((found->syntax & OM_S_SYNTAX) != OM_S_OBJECT) return nullptr;
            d = found->value.object.object;
        }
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
    if (!d) return "absent";
    switch (d->syntax & OM_S_SYNTAX) {
        case OM_S_INTEGER:
        case OM_S_ENUMERATION:
        case OM_S_BOOLEAN: return std::to_string(d->value.integer);
        case OM_S_OBJECT_IDENTIFIER_STRING: {
            char* s = nullptr;
            OM_object_identifier id{d->value.string.length, d->value.string.elements};
            if (at_oid_to_str(id, &s) != OM_SUCCESS) return "?";
            std::string out = s;
            at_free(s);
            return out;
        }
        case OM_S_OBJECT: return "object";
        default:
            // A long string's octets stay in the private object.
            if (d->syntax & OM_S_LONG_STRING) return "long string of " + std::to_string(d->value.string.length);
            return std::string(static_cast<const char*>(d->value.string.elements),
                               d->value.string.length == OM_LENGTH_UNSPECIFIED ? 0 : d->value.string.length);
    }
}

// The instance an error or result names, by its non-specific form.
std::string instanceText(const OM_descriptor* top) {
    return text(at(top, {MP_MANAGED_OBJECT_INSTANCE, MP_NON_SPECIFIC_FORM}));
}

// The parts of a CMIS result or error the exchanges check, by class.
std::string describe(OM_object o) {
    if (!o) return "none";
    Public pub(o);
    const OM_descriptor* d = pub.p;
    auto is = [&](OM_uint32 s) { return svctest::isClass(o, static_cast<const OM_uint8*>(cmisClass(s).elements)); };
    auto firstValue = [&](const OM_descriptor* top) { return text(at(top, {MP_ATTRIBUTE_LIST, MP_ATTRIBUTE_VALUE})); };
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
            case MP_GET_LIST_ERROR:
                return "get-list-error " + instanceText(top) + " status " +
                       text(at(top, {MP_GET_INFO_LIST, MP_ATTRIBUTE_ID_ERROR, MP_ERROR_STATUS})) + " of " +
                       text(at(top, {MP_GET_INFO_LIST, MP_ATTRIBUTE_ID_ERROR, MP_ATTRIBUTE_ID, MP_GLOBAL_FORM}));
            case MP_PROCESSING_FAILURE:
                return "processing-failure " + instanceText(top) + " " +
                       text(at(top, {MP_SPECIFIC_ERROR_INFO, MP_ERROR_ID})) + " " +
                       text(at(top, {MP_SPECIFIC_ERROR_INFO, MP_ERROR_INFO}));
            case MP_DELETE_RESULT: return "delete-result " + instanceText(top);
            case MP_DELETE_ERROR:
                return "delete-error " + instanceText(top) + " " + text(at(top, {MP_DELETE_ERROR_INFO}));
        }
        return "?";
    };
    if (is(XMP_CMIS_CMIS_LINKED_REPLY_ARGUMENT)) {
        for (OM_type t : {MP_GET_RESULT, MP_SET_RESULT, MP_SET_LIST_ERROR, MP_ACTION_RESULT, MP_ACTION_ERROR,
                          MP_GET_LIST_ERROR, MP_PROCESSING_FAILURE, MP_DELETE_RESULT, MP_DELETE_ERROR}) {
            const OM_descriptor* sub = at(d, {t});
            if (sub) return "linked " + inner(sub->value.object.object, t);
        }
        return "linked ?";
    }
    if (is(XMP_CMIS_CMIS_GET_RESULT)) return inner(d, MP_GET_RESULT);
    if (is(XMP_CMIS_CMIS_SET_RESULT)) return inner(d, MP_SET_RESULT);
    if (is(XMP_CMIS_CMIS_ACTION_RESULT)) return inner(d, MP_ACTION_RESULT);
    if (is(XMP_CMIS_CMIS_DELETE_RESULT)) return inner(d, MP_DELETE_RESULT);
    if (is(XMP_CMIS_CMIS_CREATE_RESULT)) return "create-result " + instanceText(d) + " " + firstValue(d);
    if (is(XMP_CMIS_CMIS_SERVICE_ERROR)) {
        // The parameter after the problem: the instance it names, else its value.
        const OM_descriptor* p = at(d, {MP_PARAMETER});
        const OM_descriptor* named = at(d, {MP_PARAMETER, MP_NON_SPECIFIC_FORM});
        if (!named) named = at(d, {MP_PARAMETER, MP_MANAGED_OBJECT_INSTANCE, MP_NON_SPECIFIC_FORM});
        return "service-error " + text(at(d, {MP_PROBLEM})) + (named ? " of " + text(named) : p ? " of " + text(p) : "");
    }
    if (is(XMP_CMIS_CMIS_SET_ARGUMENT)) {
        std::string line = "set " + text(at(d, {MP_BASE_MANAGED_OBJECT_INSTANCE, MP_NON_SPECIFIC_FORM}));
        for (const OM_descriptor* m = d; m && m->type != OM_NO_MORE_TYPES; m++)
            if (m->type == MP_MODIFICATION_LIST) {
                const OM_descriptor* mod = m->value.object.object;
                line += " op=" + text(at(mod, {MP_MODIFY_OPERATOR})) + " " +
                        text(at(mod, {MP_ATTRIBUTE_ID, MP_GLOBAL_FORM})) + "=" + text(at(mod, {MP_ATTRIBUTE_VALUE}));
            }
        return line;
    }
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

struct Got {
    OM_sint32 primitive = 0, mode = 0, completion = 0, id = -1;
    MP_status rext = MP_SUCCESS;
    OM_private_object aext = nullptr;
};

class QzcPeers : public CmisPackage {
protected:
    void SetUp() override {
        CmisPackage::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(qztest::overlayGroup("qz", pmdtest::kQzGid));
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "pmd " + std::to_string(pmdtest::kPort) + "/tcp\n"));
        qztest::writeFile("/usr/QZ/conf/qzors", "1a2b:00000010:5f000000:" + std::string(256, ' ') + ":\n" +
                                                    "0:00000001:" + kClass + ":*:YYYYYYYYYYY:QZs_ACMIP:QZs_CMIP_EXP:" +
                                                    kAgent + "::127.0.0.1:here:\n");
        pmdtest::startPmd({}, {}, &pid_);
        ASSERT_EQ(mp_bind(nullptr, ws, &session_), MP_SUCCESS) << pmdtest::pmdLog();
        ASSERT_EQ(pipe(lines_), 0);
    }
    void TearDown() override {
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) om_delete(*it);
        if (session_) mp_unbind(session_);
        for (int fd : lines_)
            if (fd >= 0) close(fd);
        peer_.reset();
        CmisPackage::TearDown();
        if (pid_ > 0) qztest::stopProgram(pid_);
    }
    OM_sint32 bindId() {
        OM_uint32 index = 0, present = 0;
        void* slot = nullptr;
        EXPECT_EQ(_mp_hidden_type_query(rec(session_), IMP_SESSION_BIND_ID, &index, &present, &slot), OM_SUCCESS);
        return slot && present ? *static_cast<OM_sint32*>(slot) & 0xFFFF : -1;
    }
    // The peer process, which tells its lines on the pipe.
    void startPeer(const std::string& name, std::function<int(int32_t, QZcRcvHandle, int)> body) {
        if (lines_[1] < 0) {
            // A peer before this one had the pipe: a fresh one for this peer's lines.
            close(lines_[0]);
            ASSERT_EQ(pipe(lines_), 0);
            lines_read_ = peerlines::Lines();
        }
        int out = lines_[1];
        peer_.emplace(svctest::spawn(name, [body, out](int32_t bind, QZcRcvHandle sd) { return body(bind, sd, out); }));
        close(lines_[1]);
        lines_[1] = -1;
        ASSERT_GT(peer_->bind, 0) << pmdtest::pmdLog();
    }
    void startAgent() {
        OM_sint32 manager = bindId();
        startPeer(kAgent, [manager](int32_t bind, QZcRcvHandle sd, int out) {
            return agentBody(bind, sd, out, manager);
        });
    }
    void startManager(int (*body)(int32_t, QZcRcvHandle, int, int32_t) = managerBody) {
        OM_sint32 agent = bindId();
        startPeer("peer-manager", [agent, body](int32_t bind, QZcRcvHandle sd, int out) {
            return body(bind, sd, out, agent);
        });
    }
    // The next n lines of the peer, waiting for each.
    std::vector<std::string> lines(size_t n) { return lines_read_.next(lines_[0], n); }
    // The next thing mp_receive hands out, waiting for the postmaster to bring it.
    Got next() {
        for (;;) {
            Got g;
            EXPECT_EQ(mp_receive(session_, &g.primitive, &g.mode, &g.completion, &g.rext, &g.aext, &g.id), MP_SUCCESS);
            if (g.completion != MP_T_NOTHING && g.completion != MP_T_OUTSTANDING) return g;
            MP_Waiting_Sessions w[] = {{session_, OM_FALSE}, {nullptr, OM_FALSE}};
            EXPECT_EQ(mp_wait(w, ws, 60000), MP_SUCCESS);
            if (!w[0].activated) {
                ADD_FAILURE() << "nothing came " << pmdtest::pmdLog();
                return g;
            }
        }
    }
    // A confirmation as "completion [error] what it holds", its object deleted.
    std::string told(const Got& g, OM_sint32 primitive, OM_sint32 invoke) {
        EXPECT_EQ(g.primitive, primitive);
        EXPECT_EQ(g.id, invoke);
        std::string s = g.completion == MP_T_PARTIAL ? "partial" : g.completion == MP_T_COMPLETED ? "completed" : "?";
        if (g.rext != MP_SUCCESS) s += " error " + describe(g.rext);
        else s += " " + describe(g.aext);
        if (g.aext) om_delete(g.aext);
        if (g.rext != MP_SUCCESS) om_delete(g.rext);
        return s;
    }
    // The confirmations of invoke up to the one that completes it.
    std::vector<std::string> confirmations(OM_sint32 primitive, OM_sint32 invoke) {
        std::vector<std::string> out;
        for (int guard = 0; guard < 16; guard++) {
            Got g = next();
            if (g.completion != MP_T_PARTIAL && g.completion != MP_T_COMPLETED) break;
            out.push_back(told(g, primitive, invoke));
            if (g.completion == MP_T_COMPLETED) break;
        }
        return out;
    }

    // The status of call, during which pmd is stopped as soon as the peer
    // tells `line`.
    MP_status stopPmdWhenTold(const std::string& line, const std::function<MP_status()>& call) {
        std::vector<std::string> told;
        std::thread stopper([&] {
            told = lines(1);
            qztest::stopProgram(pid_);
        });
        MP_status st = call();
        stopper.join();
        pid_ = -1;
        EXPECT_EQ(told, std::vector<std::string>{line});
        return st;
    }
    // A communications error of the postmaster connection's failure, deleted.
    void expectConnectionLost(MP_status st) {
        ASSERT_NE(_mp_handle_obj(st), nullptr);
        EXPECT_TRUE(svctest::isClass(st, IMP_D_MP_C_COMMUNICATIONS_ERROR));
        EXPECT_EQ(svctest::intOf(st, MP_PROBLEM), 1012);
        EXPECT_GT(svctest::paramOf(st), 8000000);
        om_delete(st);
    }
    // After pmd has gone: the outstanding request completes with a
    // communications error, then the session is terminated for receiving,
    // waiting, requests and responses alike.
    void expectTerminatedAfter(OM_sint32 outstanding) {
        Got g = next();
        EXPECT_EQ(g.completion, MP_T_COMPLETED);
        EXPECT_EQ(g.id, outstanding);
        EXPECT_EQ(g.aext, nullptr);
        expectConnectionLost(g.rext);
        std::vector<std::string> after;
        auto tell = [&](const char* what, MP_status st) {
            after.push_back(std::string(what) + " " + (st == MP_SUCCESS ? "success" : describe(st)));
            if (st != MP_SUCCESS) om_delete(st);
        };
        tell("receive", mp_receive(session_, &g.primitive, &g.mode, &g.completion, &g.rext, &g.aext, &g.id));
        MP_Waiting_Sessions w[] = {{session_, OM_FALSE}, {nullptr, OM_FALSE}};
        tell("wait", mp_wait(w, ws, 1));
        OM_private_object result = nullptr;
        OM_sint32 invoke = -1;
        tell("get", mp_get_req(session_, context(true), argument(XMP_CMIS_CMIS_GET_ARGUMENT, "box-1"), &result, &invoke));
        tell("response", mp_get_rsp(session_, nullptr, nullptr, outstanding));
        const std::string terminated = "problem 1016 parameter -1";
        EXPECT_EQ(after, (std::vector<std::string>{"receive " + terminated, "wait " + terminated, "get " + terminated,
                                                   "response " + terminated}));
    }

    // The libqzc agent's first event report, which a get of the instance
    // "report" sets off; the get's invoke id in *get.
    Got agentsReport(OM_sint32* get) {
        OM_private_object result = nullptr;
        Got ev;
        EXPECT_EQ(mp_get_req(session_, context(true), argument(XMP_CMIS_CMIS_GET_ARGUMENT, "report"), &result, get),
                  MP_SUCCESS);
        EXPECT_EQ(lines(1), std::vector<std::string>{"get report"});
        return HasFailure() ? ev : next();
    }
    // The session's indication queue, null until its first indication.
    LINK_list_head* indications() {
        OM_uint32 index = 0, present = 0;
        void* slot = nullptr;
        if (_mp_hidden_type_query(rec(session_), IMP_SESSION_PIND_QHEAD, &index, &present, &slot) != OM_SUCCESS ||
            !present || !slot)
            return nullptr;
        return *static_cast<LINK_list_head**>(slot);
    }
    OM_uint32 indicationsQueued() { return indications() ? _mp_link_get_count(indications()) : 0; }
    // Reads what pmd brings into the session's queues, handing nothing out,
    // until done says so.
    void readUntil(const std::function<bool()>& done) {
        while (!done()) {
            MP_Waiting_Sessions w[] = {{session_, OM_FALSE}, {nullptr, OM_FALSE}};
            ASSERT_EQ(mp_wait(w, ws, 60000), MP_SUCCESS);
            ASSERT_TRUE(w[0].activated) << "nothing came " << pmdtest::pmdLog();
            _mp_saf_lock();
            _mp_p_receive(rec(session_));
            _mp_saf_unlock();
        }
    }
    // One mp_receive, whatever it finds; its status through st.
    Got receiveOnce(MP_status* st) {
        Got g;
        *st = mp_receive(session_, &g.primitive, &g.mode, &g.completion, &g.rext, &g.aext, &g.id);
        return g;
    }
    // How a request that returned st ended: for an asynchronous one its
    // confirmation, for a synchronous one its result or error; afterwards
    // nothing is left of it.
    std::string outcomeOf(bool async, MP_status st, OM_private_object result, OM_sint32 invoke) {
        std::string outcome;
        if (async) {
            EXPECT_EQ(st, MP_SUCCESS);
            if (st != MP_SUCCESS) return "refused " + describe(st);
            Got g = next();
            EXPECT_EQ(g.id, invoke);
            outcome = std::string(g.completion == MP_T_COMPLETED ? "completed" : "?") +
                      (g.rext != MP_SUCCESS ? " error " + describe(g.rext) : " " + describe(g.aext));
            if (g.rext != MP_SUCCESS) om_delete(g.rext);
            if (g.aext) om_delete(g.aext);
        } else {
            outcome = st == MP_SUCCESS ? "result " + describe(result) : "error " + describe(st);
            if (st != MP_SUCCESS) om_delete(st);
            if (result) om_delete(result);
        }
        MP_status rst = MP_SUCCESS;
        EXPECT_EQ(receiveOnce(&rst).completion, MP_T_NOTHING);
        EXPECT_EQ(rst, MP_SUCCESS);
        return outcome;
    }
    // The XMP agent's event report on the instance `which`.
    OM_private_object reportArgument(const char* which = "report") {
        return with(XMP_CMIS_CMIS_EVENT_REPORT_ARGUMENT,
                    {objDesc(MP_MANAGED_OBJECT_CLASS, formOf(XMP_CMIS_OBJECT_CLASS, kClass)),
                     objDesc(MP_MANAGED_OBJECT_INSTANCE, instance(which)),
                     objDesc(MP_EVENT_TYPE, formOf(XMP_CMIS_EVENT_TYPE_ID, "1.3.6.1.4.1.59413.9.3")),
                     intDesc(MP_EVENT_INFO, 5)});
    }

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
        std::string octets(static_cast<const char*>(id.elements), id.length);
        at_free(id.elements);
        OM_private_object o = keep(create(cls));
        putAll(o, {lenDesc(MP_GLOBAL_FORM, octets, OM_S_OBJECT_IDENTIFIER_STRING)});
        return o;
    }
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
        if (op >= 0) putAll(m, {intDesc(MP_MODIFY_OPERATOR, op, OM_S_ENUMERATION)});
        return m;
    }
    OM_private_object actionInfo(OM_sint32 value) {
        OM_private_object i = keep(create(XMP_CMIS_ACTION_INFO));
        putAll(i, {objDesc(MP_ACTION_TYPE, formOf(XMP_CMIS_ACTION_TYPE_ID, "1.3.6.1.4.1.59413.9.2")),
                   intDesc(MP_ACTION_INFO_ARG, value)});
        return i;
    }

    pid_t pid_ = -1;
    int lines_[2] = {-1, -1};
    std::optional<svctest::Agent> peer_;
    OM_private_object session_ = nullptr;
    peerlines::Lines lines_read_;
    std::vector<OM_private_object> made_;
};

// MAX_OUTSTANDING_OPERATIONS for one test.
struct OutstandingLimit {
    OM_uint32 saved = mpP_max_outstanding_operations;
    explicit OutstandingLimit(OM_uint32 n) { mpP_max_outstanding_operations = n; }
    ~OutstandingLimit() { mpP_max_outstanding_operations = saved; }
};

using Req = MP_status (*)(OM_private_object, OM_private_object, OM_object, OM_private_object*, OM_sint*);

TEST_F(QzcPeers, AnXmpManagersRequestsReachTheLibqzcAgentAndTheirRepliesComeBack) {
    startAgent();
    if (HasFatalFailure()) return;
    struct Case {
        const char* name;
        Req req;
        OM_sint32 mode;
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
        {"a create, its result naming the object and its attribute",
         mp_create_req,
         MP_T_CONFIRMED,
         [&] {
             return with(XMP_CMIS_CMIS_CREATE_ARGUMENT,
                         {objDesc(MP_MANAGED_OBJECT_CLASS, formOf(XMP_CMIS_OBJECT_CLASS, kClass)),
                          objDesc(MP_CREATE_OBJECT_INSTANCE,
                                  with(XMP_CMIS_CREATE_OBJECT_INSTANCE,
                                       {objDesc(MP_MANAGED_OBJECT_INSTANCE, instance("box-9"))}))});
         },
         "create box-9",
         MP_CREATE_CNF,
         {"completed create-result box-9 43"}},
        {"a delete, its result naming the object",
         mp_delete_req,
         MP_T_CONFIRMED,
         [&] { return argument(XMP_CMIS_CMIS_DELETE_ARGUMENT, "box-9"); },
         "delete box-9",
         MP_DELETE_CNF,
         {"completed delete-result box-9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OM_private_object result = nullptr;
        OM_sint32 invoke = -1;
        ASSERT_EQ(c.req(session_, context(true, c.mode), c.arg(), &result, &invoke), MP_SUCCESS) << pmdtest::pmdLog();
        EXPECT_EQ(result, nullptr);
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
    if (!svctest::isClass(result, static_cast<const OM_uint8*>(cmisClass(XMP_CMIS_MULTIPLE_REPLY).elements)))
        return {describe(result)};
    OM_type types[] = {MP_REPLIES, OM_NO_MORE_TYPES};
    OM_public_object pub = nullptr;
    OM_value_position total = 0;
    std::vector<std::string> out;
    if (om_get(result, OM_EXCLUDE_ALL_BUT_THESE_TYPES | OM_EXCLUDE_SUBOBJECTS, types, OM_FALSE, 0, 0, &pub, &total) !=
        OM_SUCCESS)
        return {"unreadable"};
    for (const OM_descriptor* d = pub; d && d->type != OM_NO_MORE_TYPES; d++)
        if (d->type == MP_REPLIES) out.push_back(describe(d->value.object.object));
    om_delete(pub);
    return out;
}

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
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(replies(result), c.returned);
        om_delete(result);
    }

    // The same asynchronously: three linked replies, then the final one.
    ASSERT_EQ(mp_get_req(session_, context(true), argument(XMP_CMIS_CMIS_GET_ARGUMENT, "linked"), &result, &invoke),
              MP_SUCCESS);
    EXPECT_EQ(lines(1), std::vector<std::string>{"get linked"});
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
    EXPECT_EQ(lines(1), std::vector<std::string>{"get slow"});
    OM_private_object arg = keep(create(XMP_CMIS_CMIS_CANCEL_GET_ARGUMENT));
    putAll(arg, {intDesc(MP_GET_INVOKE_ID, get)});
    ASSERT_EQ(mp_cancel_get_req(session_, context(true), arg, &cancel), MP_SUCCESS);
    EXPECT_NE(cancel, get);
    EXPECT_EQ(lines(1), std::vector<std::string>{"cancel-get of the slow get"});
    // Both complete: the cancel-get without an object, the get with the
    // agent's operation-cancelled error.
    std::vector<std::string> got;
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
    OM_sint32 get = -1;
    const std::string cls = kClass;
    // The confirmed report, answered with an event reply.
    Got ev = agentsReport(&get);
    ASSERT_EQ(ev.completion, MP_T_INCOMING) << pmdtest::pmdLog();
    EXPECT_EQ(ev.primitive, MP_EVENT_REPORT_IND);
    EXPECT_EQ(ev.mode, MP_T_CONFIRMED);
    EXPECT_EQ(describe(ev.aext), "event report " + cls + ".3 5");
    OM_private_object replyOf = keep(create(XMP_CMIS_EVENT_REPLY));
    putAll(replyOf, {objDesc(MP_EVENT_TYPE, formOf(XMP_CMIS_EVENT_TYPE_ID, "1.3.6.1.4.1.59413.9.5")),
                     intDesc(MP_EVENT_REPLY_INFO, 8)});
    OM_private_object answer = keep(create(XMP_CMIS_CMIS_EVENT_REPORT_RESULT));
    putAll(answer, {objDesc(MP_EVENT_REPLY, replyOf)});
    EXPECT_EQ(mp_event_report_rsp(session_, nullptr, answer, ev.id), MP_SUCCESS);
    if (ev.aext) om_delete(ev.aext);
    EXPECT_EQ(lines(1), std::vector<std::string>{"event confirmed " + cls + ".5 020108"});
    // The unconfirmed one, and the get's own result, which the agent sent
    // after it: mp_receive may hand the confirmation out first.
    std::vector<std::string> got;
    for (int i = 0; i < 2; i++) {
        Got g = next();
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
    auto setResult = [&](OM_sint32 v) {
        OM_private_object a = keep(create(XMP_CMIS_ATTRIBUTE));
        putAll(a, {objDesc(MP_ATTRIBUTE_ID, formOf(XMP_CMIS_ATTRIBUTE_ID, kAttribute)),
                   intDesc(MP_ATTRIBUTE_VALUE, v)});
        return a;
    };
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
    OM_sint32 slow = -1, slowGet = -1;
    for (bool done = false; !done;) {
        Got g = next();
        if (HasFailure()) break;
        if (g.completion != MP_T_INCOMING) {
            ADD_FAILURE() << "a confirmation " << g.primitive;
            break;
        }
        std::string what = describe(g.aext);
        atAgent.push_back(what + (g.mode == MP_T_CONFIRMED ? "" : " unconfirmed"));
        OM_private_object obj = g.aext;
        const bool linked = what.find(" linked") != std::string::npos;
        switch (g.primitive) {
            case MP_SET_IND:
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
                    OM_private_object ae = with(XMP_CMIS_ATTRIBUTE_ERROR,
                                                {intDesc(MP_ERROR_STATUS, 5, OM_S_ENUMERATION),
                                                 objDesc(MP_ATTRIBUTE_ID, formOf(XMP_CMIS_ATTRIBUTE_ID, kAttribute))});
                    OM_private_object sle = with(
                        XMP_CMIS_CMIS_SET_LIST_ERROR,
                        {objDesc(MP_SET_INFO_LIST, with(XMP_CMIS_SET_INFO_STATUS, {objDesc(MP_ATTRIBUTE_ERROR, ae)}))});
                    EXPECT_EQ(mp_set_rsp(session_, nullptr, linkedReply(MP_SET_LIST_ERROR, sle), g.id), MP_SUCCESS);
                }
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
                    EXPECT_EQ(mp_event_report_req(session_, context(true), ev, &result, &invoke), MP_SUCCESS)
                        << pmdtest::pmdLog();
                    EXPECT_EQ(confirmations(MP_EVENT_REPORT_CNF, invoke),
                              std::vector<std::string>{"completed event-result " + cls + ".5 8"});
                    // And an unconfirmed one, which leaves nothing outstanding.
                    putAll(ev, {intDesc(MP_EVENT_INFO, 6)});
                    EXPECT_EQ(mp_event_report_req(session_, context(true, MP_T_NON_CONFIRMED), ev, &result, &invoke),
                              MP_SUCCESS);
                    EXPECT_EQ(mp_get_rsp(session_, nullptr, withList(XMP_CMIS_CMIS_GET_RESULT, 44), g.id), MP_SUCCESS);
                    done = true;
                }
                break;
            case MP_CANCEL_GET_IND: {
                OM_private_object cancelled = keep(create(XMP_CMIS_CMIS_SERVICE_ERROR));
                putAll(cancelled, {intDesc(MP_PROBLEM, 23, OM_S_ENUMERATION)});
                slow = svctest::intOf(obj, MP_GET_INVOKE_ID);
                EXPECT_EQ(slow, slowGet);
                EXPECT_EQ(mp_cancel_get_rsp(session_, nullptr, nullptr, g.id), MP_SUCCESS);
                EXPECT_EQ(mp_get_rsp(session_, nullptr, cancelled, slowGet), MP_SUCCESS);
                break;
            }
        }
        if (obj) om_delete(obj);
    }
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
    std::vector<std::string> told = lines(21);
    // The cancel-get's and the cancelled get's confirmations may come in either order.
    if (told.size() > 16) std::sort(told.begin() + 15, told.begin() + 17);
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
    EXPECT_EQ(peer_->status(), 0) << pmdtest::pmdLog();
}

// Every kind of error reply of the libqzc agent, asynchronously reply by
// reply and synchronously as what the request returns: the linked list,
// processing and delete errors as their own classes inside the linked
// reply, every unlinked error as a CMIS service error, which also
// discards the results queued before it.
TEST_F(QzcPeers, TheLibqzcAgentsErrorRepliesArriveAsTheirOwnClassesOrServiceErrors) {
    startAgent();
    if (HasFatalFailure()) return;
    const std::string cls = kClass;
    struct Case {
        const char* which;
        Req req;
        OM_uint32 argument;
        OM_sint32 primitive;
        std::vector<std::string> async;  // none where the order of arrival decides
        std::vector<std::string> sync;
    } cases[] = {
        {"get-list-error",
         mp_get_req,
         XMP_CMIS_CMIS_GET_ARGUMENT,
         MP_GET_CNF,
         {"partial linked get-result 11", "partial error linked get-list-error get-list-error status 5 of " + cls + ".1",
          "completed none"},
         {"linked get-result 11", "linked get-list-error get-list-error status 5 of " + cls + ".1"}},
        {"processing-failure",
         mp_get_req,
         XMP_CMIS_CMIS_GET_ARGUMENT,
         MP_GET_CNF,
         {"partial linked get-result 11",
          "partial error linked processing-failure processing-failure " + cls + ".7 7", "completed none"},
         {"linked get-result 11", "linked processing-failure processing-failure " + cls + ".7 7"}},
        {"delete-error",
         mp_delete_req,
         XMP_CMIS_CMIS_DELETE_ARGUMENT,
         MP_DELETE_CNF,
         {"partial linked delete-result delete-error", "partial error linked delete-error delete-error 2",
          "completed none"},
         {"linked delete-result delete-error", "linked delete-error delete-error 2"}},
        {"processing-failure",
         mp_delete_req,
         XMP_CMIS_CMIS_DELETE_ARGUMENT,
         MP_DELETE_CNF,
         {"completed error service-error 10 of processing-failure"},
         {"error service-error 10 of processing-failure"}},
        {"get-list-unlinked",
         mp_get_req,
         XMP_CMIS_CMIS_GET_ARGUMENT,
         MP_GET_CNF,
         {"completed error service-error 7 of get-list-unlinked"},
         {"error service-error 7 of get-list-unlinked"}},
        {"no-such-instance",
         mp_get_req,
         XMP_CMIS_CMIS_GET_ARGUMENT,
         MP_GET_CNF,
         {},
         {"error service-error 1 of no-such-instance"}},
    };
    for (const Case& c : cases) {
        const std::string op = c.req == mp_get_req ? "get " : "delete ";
        SCOPED_TRACE(op + c.which);
        OM_private_object result = nullptr;
        OM_sint32 invoke = -1;
        if (!c.async.empty()) {
            ASSERT_EQ(c.req(session_, context(true), argument(c.argument, c.which), &result, &invoke), MP_SUCCESS)
                << pmdtest::pmdLog();
            EXPECT_EQ(lines(1), std::vector<std::string>{op + c.which});
            EXPECT_EQ(confirmations(c.primitive, invoke), c.async);
        }
        MP_status st = c.req(session_, context(false), argument(c.argument, c.which), &result, &invoke);
        EXPECT_EQ(lines(1), std::vector<std::string>{op + c.which});
        if (st != MP_SUCCESS) {
            EXPECT_EQ(result, nullptr);
            EXPECT_EQ((std::vector<std::string>{"error " + describe(st)}), c.sync);
            om_delete(st);
        } else {
            EXPECT_EQ(replies(result), c.sync);
            om_delete(result);
        }
    }
}

// The XMP agent's error replies as the libqzc manager decodes them: the
// linked get-list, processing and delete errors among linked results, and
// CMIS service errors whose parameter carries the error's own record.
TEST_F(QzcPeers, TheXmpAgentsErrorRepliesReachTheLibqzcManagerAsItsErrors) {
    startManager(errorsManagerBody);
    if (HasFatalFailure()) return;
    const std::string cls = kClass;
    auto named = [&](OM_uint32 c, const std::string& which, std::initializer_list<OM_descriptor> more) {
        OM_private_object o = with(c, {objDesc(MP_MANAGED_OBJECT_CLASS, formOf(XMP_CMIS_OBJECT_CLASS, kClass)),
                                       objDesc(MP_MANAGED_OBJECT_INSTANCE, instance(which.c_str()))});
        if (more.size()) putAll(o, more);
        return o;
    };
    auto getListError = [&](const std::string& which) {
        OM_private_object aie = with(XMP_CMIS_ATTRIBUTE_ID_ERROR,
                                     {intDesc(MP_ERROR_STATUS, 5, OM_S_ENUMERATION),
                                      objDesc(MP_ATTRIBUTE_ID, formOf(XMP_CMIS_ATTRIBUTE_ID, kAttribute))});
        return named(XMP_CMIS_CMIS_GET_LIST_ERROR, which,
                     {objDesc(MP_GET_INFO_LIST, with(XMP_CMIS_GET_INFO_STATUS, {objDesc(MP_ATTRIBUTE_ID_ERROR, aie)}))});
    };
    auto processingFailure = [&](const std::string& which) {
        OM_object_identifier id{0, nullptr};
        EXPECT_EQ(at_str_to_oid("1.3.6.1.4.1.59413.9.7", &id), OM_SUCCESS);
        std::string octets(static_cast<const char*>(id.elements), id.length);
        at_free(id.elements);
        OM_private_object info = with(XMP_CMIS_SPECIFIC_ERROR_INFO,
                                      {lenDesc(MP_ERROR_ID, octets, OM_S_OBJECT_IDENTIFIER_STRING),
                                       intDesc(MP_ERROR_INFO, 7)});
        return named(XMP_CMIS_PROCESSING_FAILURE, which, {objDesc(MP_SPECIFIC_ERROR_INFO, info)});
    };
    auto serviceError = [&](OM_sint32 problem, OM_private_object parameter) {
        return with(XMP_CMIS_CMIS_SERVICE_ERROR,
                    {intDesc(MP_PROBLEM, problem, OM_S_ENUMERATION), objDesc(MP_PARAMETER, parameter)});
    };
    auto linkedReply = [&](OM_type t, OM_private_object sub) { return with(XMP_CMIS_CMIS_LINKED_REPLY_ARGUMENT, {objDesc(t, sub)}); };
    auto getResult = [&] {
        OM_private_object a = with(XMP_CMIS_ATTRIBUTE, {objDesc(MP_ATTRIBUTE_ID, formOf(XMP_CMIS_ATTRIBUTE_ID, kAttribute)),
                                                       intDesc(MP_ATTRIBUTE_VALUE, 11)});
        return with(XMP_CMIS_CMIS_GET_RESULT, {objDesc(MP_ATTRIBUTE_LIST, a)});
    };
    for (int row = 0; row < 6; row++) {
        Got g = next();
        if (HasFailure()) break;
        ASSERT_EQ(g.completion, MP_T_INCOMING);
        ASSERT_EQ(g.mode, MP_T_CONFIRMED);
        const std::string what = describe(g.aext);
        const std::string which = what.substr(what.rfind(' ') + 1);
        if (g.aext) om_delete(g.aext);
        SCOPED_TRACE(what);
        // Each reply list ends with the final, empty reply of a linked series.
        std::vector<OM_private_object> rsps;
        if (g.primitive == MP_GET_IND && which == "get-list-error") {
            rsps = {linkedReply(MP_GET_RESULT, getResult()), linkedReply(MP_GET_LIST_ERROR, getListError(which)), nullptr};
        } else if (g.primitive == MP_GET_IND && which == "processing-failure") {
            rsps = {linkedReply(MP_GET_RESULT, getResult()), linkedReply(MP_PROCESSING_FAILURE, processingFailure(which)),
                    nullptr};
        } else if (g.primitive == MP_DELETE_IND && which == "delete-error") {
            rsps = {linkedReply(MP_DELETE_RESULT, named(XMP_CMIS_CMIS_DELETE_RESULT, which, {})),
                    linkedReply(MP_DELETE_ERROR,
                                named(XMP_CMIS_DELETE_ERROR, which, {intDesc(MP_DELETE_ERROR_INFO, 2, OM_S_ENUMERATION)})),
                    nullptr};
        } else if (g.primitive == MP_DELETE_IND && which == "processing-failure") {
            rsps = {serviceError(10, processingFailure(which))};
        } else if (g.primitive == MP_GET_IND && which == "get-list-unlinked") {
            rsps = {serviceError(7, getListError(which))};
        } else if (g.primitive == MP_GET_IND && which == "no-such-instance") {
            rsps = {serviceError(1, instance(which.c_str()))};
        } else {
            ADD_FAILURE() << "unexpected " << g.primitive;
            break;
        }
        for (OM_private_object r : rsps)
            EXPECT_EQ(g.primitive == MP_GET_IND ? mp_get_rsp(session_, nullptr, r, g.id)
                                                : mp_delete_rsp(session_, nullptr, r, g.id),
                      MP_SUCCESS);
    }
    EXPECT_EQ(lines(13), (std::vector<std::string>{
                             "get linked " + cls + ".1=02010b",
                             "get linked error 7 of get-list-error status 5 of " + cls + ".1",
                             "get",
                             "get linked " + cls + ".1=02010b",
                             "get linked error 10 of processing-failure " + cls + ".7 020107",
                             "get",
                             "delete linked " + cls + " delete-error",
                             "delete linked error 101 of delete-error info 2",
                             "delete",
                             "delete error 10 of processing-failure " + cls + ".7 020107",
                             "get error 7 of get-list-unlinked status 5 of " + cls + ".1",
                             "get error 1 of no-such-instance",
                             "done",
                         }))
        << pmdtest::pmdLog();
    EXPECT_EQ(peer_->status(), 0) << pmdtest::pmdLog();
}

// The limit on outstanding confirmed requests counts the gets the libqzc
// agent holds: a confirmed request beyond it is refused unsent, an
// unconfirmed one still goes; abandoning a get frees its place and its
// late reply is dropped; unbinding discards the results queued unreceived.
TEST_F(QzcPeers, RequestsToTheLibqzcAgentAreLimitedAbandonedAndDiscardedAtUnbind) {
    startAgent();
    if (HasFatalFailure()) return;
    const std::string cls = kClass;
    OutstandingLimit limit(2);
    OM_private_object result = nullptr;
    OM_sint32 a = -1, b = -1, invoke = -1;
    ASSERT_EQ(mp_get_req(session_, context(true), argument(XMP_CMIS_CMIS_GET_ARGUMENT, "slow"), &result, &a), MP_SUCCESS);
    ASSERT_EQ(mp_get_req(session_, context(true), argument(XMP_CMIS_CMIS_GET_ARGUMENT, "slow"), &result, &b), MP_SUCCESS);
    EXPECT_EQ(lines(2), (std::vector<std::string>{"get slow", "get slow"}));
    for (bool async : {true, false}) {
        SCOPED_TRACE(async ? "asynchronous" : "synchronous");
        MP_status st = mp_get_req(session_, context(async), argument(XMP_CMIS_CMIS_GET_ARGUMENT, "box-1"), &result, &invoke);
        ASSERT_NE(st, MP_SUCCESS);
        EXPECT_EQ(describe(st), "problem 1019 parameter -1");
        EXPECT_EQ(result, nullptr);
        om_delete(st);
    }
    ASSERT_EQ(mp_set_req(session_, context(true, MP_T_NON_CONFIRMED),
                         argument(XMP_CMIS_CMIS_SET_ARGUMENT, "box-2", {objDesc(MP_MODIFICATION_LIST, modification(0, 7))}),
                         &result, &invoke),
              MP_SUCCESS);
    // The agent's next indication is the set: the refused gets never left.
    EXPECT_EQ(lines(1), std::vector<std::string>{"set unconfirmed " + cls + " box-2 op=0 " + cls + ".1=020107"});

    // Abandoned, a's place is free for the cancel-get that makes the agent
    // answer it; its answer, which comes before the next get's, is dropped.
    EXPECT_EQ(mp_abandon(session_, a), MP_SUCCESS);
    OM_private_object cancelA = with(XMP_CMIS_CMIS_CANCEL_GET_ARGUMENT, {intDesc(MP_GET_INVOKE_ID, a)});
    OM_sint32 cancel = -1;
    ASSERT_EQ(mp_cancel_get_req(session_, context(true), cancelA, &cancel), MP_SUCCESS);
    EXPECT_EQ(lines(1), std::vector<std::string>{"cancel-get of the slow get"});
    EXPECT_EQ(confirmations(MP_CANCEL_GET_CNF, cancel), std::vector<std::string>{"completed none"});
    ASSERT_EQ(mp_get_req(session_, context(false), argument(XMP_CMIS_CMIS_GET_ARGUMENT, "box-1"), &result, &invoke),
              MP_SUCCESS);
    EXPECT_EQ(lines(1), std::vector<std::string>{"get box-1"});
    EXPECT_EQ(replies(result), std::vector<std::string>{"get-result 43"});
    om_delete(result);
    MP_status st = MP_SUCCESS;
    Got left = receiveOnce(&st);
    ASSERT_EQ(st, MP_SUCCESS);
    EXPECT_EQ(left.completion, MP_T_OUTSTANDING);  // b alone
    EXPECT_EQ(left.rext, MP_SUCCESS);
    EXPECT_EQ(left.aext, nullptr);

    // b's cancelled error and the cancel-get's result read and queued, then
    // unbound: the queued error object goes with the session.
    OM_private_object cancelB = with(XMP_CMIS_CMIS_CANCEL_GET_ARGUMENT, {intDesc(MP_GET_INVOKE_ID, b)});
    ASSERT_EQ(mp_cancel_get_req(session_, context(true), cancelB, &cancel), MP_SUCCESS);
    EXPECT_EQ(lines(1), std::vector<std::string>{"cancel-get of the slow get"});
    auto complete = [&](OM_sint32 id) {
        IMP_SAF_QUEUE* e = _mp_confirm_locate(rec(session_), id);
        return e && e->complete;
    };
    readUntil([&] { return complete(b) && complete(cancel); });
    if (HasFatalFailure()) return;
    IMP_SAF_QUEUE* entry = _mp_confirm_locate(rec(session_), b);
    ASSERT_EQ(_mp_link_get_count(entry->presult_head), 1u);
    IMP_RESULT_QUEUE* queued = reinterpret_cast<IMP_RESULT_QUEUE*>(entry->presult_head->next);
    ASSERT_TRUE(queued->error_obj);
    OM_object error = &queued->presult_obj->ext_desc;
    EXPECT_EQ(describe(error), "service-error 23");
    EXPECT_EQ(mp_unbind(session_), MP_SUCCESS);
    EXPECT_EQ(_mp_handle_obj(error), nullptr);
    receiveOnce(&st);
    EXPECT_EQ(st, MP_INVALID_SESSION);
}

// pmd stopped while the XMP manager waits on the libqzc agent's held gets,
// one asynchronous, one synchronous: the synchronous request returns a
// communications error, the other completes with one, and then the session
// is terminated.
TEST_F(QzcPeers, PmdStoppedMidExchangeWithTheLibqzcAgentFailsTheManagersRequests) {
    startAgent();
    if (HasFatalFailure()) return;
    OM_private_object result = nullptr;
    OM_sint32 held = -1, invoke = -1;
    ASSERT_EQ(mp_get_req(session_, context(true), argument(XMP_CMIS_CMIS_GET_ARGUMENT, "slow"), &result, &held),
              MP_SUCCESS);
    EXPECT_EQ(lines(1), std::vector<std::string>{"get slow"});
    OM_private_object sync = context(false), arg = argument(XMP_CMIS_CMIS_GET_ARGUMENT, "slow");
    expectConnectionLost(stopPmdWhenTold("get slow", [&] { return mp_get_req(session_, sync, arg, &result, &invoke); }));
    EXPECT_EQ(result, nullptr);
    expectTerminatedAfter(held);
    EXPECT_EQ(peer_->status(), 0);
}

// The same at the XMP agent, whose confirmed event reports the libqzc
// manager leaves unanswered: its synchronous report returns a
// communications error, the asynchronous one completes with one, and the
// manager's get can no longer be answered.
TEST_F(QzcPeers, PmdStoppedMidExchangeWithTheLibqzcManagerFailsTheAgentsReports) {
    startManager(holdingManagerBody);
    if (HasFatalFailure()) return;
    Got get = next();
    ASSERT_EQ(get.completion, MP_T_INCOMING);
    ASSERT_EQ(get.primitive, MP_GET_IND);
    if (get.aext) om_delete(get.aext);
    OM_private_object ev = reportArgument();
    OM_private_object result = nullptr;
    OM_sint32 held = -1, invoke = -1;
    ASSERT_EQ(mp_event_report_req(session_, context(true), ev, &result, &held), MP_SUCCESS) << pmdtest::pmdLog();
    EXPECT_EQ(lines(1), std::vector<std::string>{"event confirmed report"});
    OM_private_object sync = context(false);
    expectConnectionLost(stopPmdWhenTold("event confirmed report",
                                         [&] { return mp_event_report_req(session_, sync, ev, &result, &invoke); }));
    EXPECT_EQ(result, nullptr);
    expectTerminatedAfter(held);
    EXPECT_EQ(lines(1), std::vector<std::string>{"gone"});
    EXPECT_EQ(peer_->status(), 0);
}

// The XMP agent's confirmed event reports, which the libqzc manager leaves
// unanswered, are held to MAX_OUTSTANDING_OPERATIONS, unconfirmed ones
// still go, abandoning one frees its place; the manager's gets, read and
// queued unreceived, go with the agent's unbinding.
TEST_F(QzcPeers, TheXmpAgentsReportsAreLimitedAbandonedAndItsQueuedIndicationsDiscardedAtUnbind) {
    startManager(twoGetsHoldingManagerBody);
    if (HasFatalFailure()) return;
    OutstandingLimit limit(2);
    OM_private_object ev = reportArgument(), result = nullptr;
    OM_sint32 first = -1, invoke = -1;
    ASSERT_EQ(mp_event_report_req(session_, context(true), ev, &result, &first), MP_SUCCESS) << pmdtest::pmdLog();
    ASSERT_EQ(mp_event_report_req(session_, context(true), ev, &result, &invoke), MP_SUCCESS);
    EXPECT_EQ(lines(2), (std::vector<std::string>{"event confirmed report", "event confirmed report"}));
    for (bool async : {true, false}) {
        SCOPED_TRACE(async ? "asynchronous" : "synchronous");
        MP_status st = mp_event_report_req(session_, context(async), ev, &result, &invoke);
        ASSERT_NE(st, MP_SUCCESS);
        EXPECT_EQ(describe(st), "problem 1019 parameter -1");
        om_delete(st);
    }
    ASSERT_EQ(mp_event_report_req(session_, context(true, MP_T_NON_CONFIRMED), ev, &result, &invoke), MP_SUCCESS);
    // The manager's next report is the unconfirmed one: the refused ones never left.
    EXPECT_EQ(lines(1), std::vector<std::string>{"event unconfirmed report"});
    EXPECT_EQ(mp_abandon(session_, first), MP_SUCCESS);
    EXPECT_EQ(_mp_confirm_locate(rec(session_), first), nullptr);
    ASSERT_EQ(mp_event_report_req(session_, context(true), ev, &result, &invoke), MP_SUCCESS);
    EXPECT_EQ(lines(1), std::vector<std::string>{"event confirmed report"});

    readUntil([&] { return indicationsQueued() >= 2; });
    if (HasFatalFailure()) return;
    std::vector<OM_object> queued;
    std::vector<std::string> what;
    for (OM_uint32 i = 0; i < indicationsQueued(); i++) {
        auto* entry = reinterpret_cast<IMP_SAF_QUEUE*>(_mp_link_get_at_pos(indications(), i));
        auto* r = reinterpret_cast<IMP_RESULT_QUEUE*>(_mp_link_get_at_pos(entry->presult_head, 0));
        queued.push_back(&r->presult_obj->ext_desc);
        what.push_back(describe(queued.back()));
    }
    const std::string cls = kClass;
    EXPECT_EQ(what, (std::vector<std::string>{"get " + cls + " hold", "get " + cls + " hold-2"}));
    EXPECT_EQ(mp_unbind(session_), MP_SUCCESS);
    for (OM_object o : queued) EXPECT_EQ(_mp_handle_obj(o), nullptr);
    MP_status st = MP_SUCCESS;
    receiveOnce(&st);
    EXPECT_EQ(st, MP_INVALID_SESSION);
}

// pmd's own error report for a get ends it: the agent the object's
// registration names is not open (reason -6, object manager not found), or
// the agent dies holding the get (reason -1, which a synchronous request
// takes as its time limit).
TEST_F(QzcPeers, PmdsErrorReportForAMissingOrDyingLibqzcAgentEndsTheRequest) {
    struct Case {
        const char* name;
        bool agent, async;
        std::string outcome;
    } cases[] = {
        {"the registered agent is not open, asynchronous", false, true, "completed error problem 1012 parameter 6"},
        {"the registered agent is not open, synchronous", false, false, "error problem 1012 parameter 6"},
        {"the agent dies holding the get, asynchronous", true, true, "completed error problem 1012 parameter 1"},
        {"the agent dies holding the get, synchronous", true, false, "error problem 1018 parameter -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.agent) startAgent();
        if (HasFatalFailure()) return;
        OM_private_object result = nullptr;
        OM_sint32 invoke = -1;
        MP_status st = mp_get_req(session_, context(c.async), argument(XMP_CMIS_CMIS_GET_ARGUMENT, "die"), &result, &invoke);
        EXPECT_EQ(outcomeOf(c.async, st, result, invoke), c.outcome) << pmdtest::pmdLog();
        if (c.agent) {
            EXPECT_EQ(lines(1), std::vector<std::string>{"get die"});
            EXPECT_EQ(peer_->status(), 0);
        }
    }
}

// The same for the XMP agent's confirmed event report to a libqzc manager
// that dies holding it.
TEST_F(QzcPeers, PmdsErrorReportForADyingLibqzcManagerEndsTheXmpAgentsReport) {
    struct Case {
        bool async;
        std::string outcome;
    } cases[] = {
        {true, "completed error problem 1012 parameter 1"},
        {false, "error problem 1018 parameter -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.async ? "asynchronous" : "synchronous");
        startManager(dyingManagerBody);
        if (HasFatalFailure()) return;
        OM_private_object result = nullptr;
        OM_sint32 invoke = -1;
        MP_status st = mp_event_report_req(session_, context(c.async), reportArgument(), &result, &invoke);
        EXPECT_EQ(outcomeOf(c.async, st, result, invoke), c.outcome) << pmdtest::pmdLog();
        EXPECT_EQ(lines(1), std::vector<std::string>{"event confirmed report"});
        EXPECT_EQ(peer_->status(), 0);
    }
}

// A service error of the libqzc agent for every other confirmed operation
// completes it under the operation's own primitive, with the error's
// parameter; pmd's own answer to a cancel-get completes it as a
// communications error.
TEST_F(QzcPeers, TheLibqzcAgentsServiceErrorsCompleteEachOperation) {
    startAgent();
    if (HasFatalFailure()) return;
    const std::string cls = kClass;
    struct Case {
        const char* name;
        std::function<MP_status(OM_private_object ctx, OM_sint32* invoke)> req;
        std::string atAgent;
        OM_sint32 primitive;
        std::string outcome;
    } cases[] = {
        {"a set, access denied",
         [&](OM_private_object ctx, OM_sint32* invoke) {
             OM_private_object result = nullptr;
             return mp_set_req(session_, ctx,
                               argument(XMP_CMIS_CMIS_SET_ARGUMENT, "refuse",
                                        {objDesc(MP_MODIFICATION_LIST, modification(0, 7))}),
                               &result, invoke);
         },
         "set confirmed " + cls + " refuse op=0 " + cls + ".1=020107", MP_SET_CNF, "service-error 2"},
        {"an action, no such action",
         [&](OM_private_object ctx, OM_sint32* invoke) {
             OM_private_object result = nullptr;
             return mp_action_req(session_, ctx,
                                  argument(XMP_CMIS_CMIS_ACTION_ARGUMENT, "refuse", {objDesc(MP_ACTION_INFO, actionInfo(5))}),
                                  &result, invoke);
         },
         "action confirmed refuse " + cls + ".2 020105", MP_ACTION_CNF, "service-error 9 of object"},
        {"a create, duplicate instance",
         [&](OM_private_object ctx, OM_sint32* invoke) {
             OM_private_object result = nullptr;
             OM_private_object a = with(XMP_CMIS_CMIS_CREATE_ARGUMENT,
                                        {objDesc(MP_MANAGED_OBJECT_CLASS, formOf(XMP_CMIS_OBJECT_CLASS, kClass)),
                                         objDesc(MP_CREATE_OBJECT_INSTANCE,
                                                 with(XMP_CMIS_CREATE_OBJECT_INSTANCE,
                                                      {objDesc(MP_MANAGED_OBJECT_INSTANCE, instance("refuse"))}))});
             return mp_create_req(session_, ctx, a, &result, invoke);
         },
         "create refuse", MP_CREATE_CNF, "service-error 11 of refuse"},
        // pmd routes a cancel-get by the get it names: of a get it does not
        // know, it answers itself (local destination not found), before any
        // primitive has arrived.
        {"a cancel-get of a get nobody holds",
         [&](OM_private_object ctx, OM_sint32* invoke) {
             return mp_cancel_get_req(session_, ctx,
                                      with(XMP_CMIS_CMIS_CANCEL_GET_ARGUMENT, {intDesc(MP_GET_INVOKE_ID, 4321)}), invoke);
         },
         "", 0, "problem 1012 parameter 2"},
    };
    for (const Case& c : cases) {
        for (bool async : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (async ? ", asynchronous" : ", synchronous"));
            OM_sint32 invoke = -1;
            MP_status st = c.req(context(async), &invoke);
            if (!c.atAgent.empty()) {
                EXPECT_EQ(lines(1), std::vector<std::string>{c.atAgent});
            }
            if (async) {
                ASSERT_EQ(st, MP_SUCCESS) << describe(st);
                EXPECT_EQ(confirmations(c.primitive, invoke), std::vector<std::string>{"completed error " + c.outcome});
            } else {
                ASSERT_NE(st, MP_SUCCESS);
                EXPECT_EQ(describe(st), c.outcome);
                om_delete(st);
            }
        }
    }
}

// The XMP agent's service errors for a libqzc manager's set, action, create
// and cancel-get, each with its parameter, decoded by libqzc as its errors.
TEST_F(QzcPeers, TheXmpAgentsServiceErrorsReachTheLibqzcManagerForEachOperation) {
    startManager(refusedManagerBody);
    if (HasFatalFailure()) return;
    const std::string cls = kClass;
    auto serviceError = [&](OM_sint32 problem, std::initializer_list<OM_descriptor> parameter) {
        OM_private_object e = with(XMP_CMIS_CMIS_SERVICE_ERROR, {intDesc(MP_PROBLEM, problem, OM_S_ENUMERATION)});
        if (parameter.size()) putAll(e, parameter);
        return e;
    };
    OM_sint32 slowGet = -1;
    for (int i = 0; i < 5; i++) {
        Got g = next();
        if (HasFailure()) break;
        ASSERT_EQ(g.completion, MP_T_INCOMING);
        OM_sint32 named = g.primitive == MP_CANCEL_GET_IND ? svctest::intOf(g.aext, MP_GET_INVOKE_ID) : -1;
        if (g.aext) om_delete(g.aext);
        switch (g.primitive) {
            case MP_SET_IND: EXPECT_EQ(mp_set_rsp(session_, nullptr, serviceError(2, {}), g.id), MP_SUCCESS); break;
            case MP_ACTION_IND: {
                OM_private_object nsa = with(XMP_CMIS_NO_SUCH_ACTION,
                                             {objDesc(MP_MANAGED_OBJECT_CLASS, formOf(XMP_CMIS_OBJECT_CLASS, kClass)),
                                              objDesc(MP_ACTION_TYPE, formOf(XMP_CMIS_ACTION_TYPE_ID, kReplyType))});
                EXPECT_EQ(mp_action_rsp(session_, nullptr, serviceError(9, {objDesc(MP_PARAMETER, nsa)}), g.id),
                          MP_SUCCESS);
                break;
            }
            case MP_CREATE_IND:
                EXPECT_EQ(mp_create_rsp(session_, nullptr, serviceError(11, {objDesc(MP_PARAMETER, instance("refuse"))}),
                                        g.id),
                          MP_SUCCESS);
                break;
            case MP_GET_IND: slowGet = g.id; break;
            case MP_CANCEL_GET_IND:
                // Answered as if the get were unknown, and the get then cancelled.
                EXPECT_EQ(named, slowGet);
                EXPECT_EQ(mp_cancel_get_rsp(session_, nullptr, serviceError(22, {intDesc(MP_PARAMETER, named)}), g.id),
                          MP_SUCCESS);
                EXPECT_EQ(mp_get_rsp(session_, nullptr, serviceError(23, {}), slowGet), MP_SUCCESS);
                break;
            default: ADD_FAILURE() << "unexpected " << g.primitive;
        }
    }
    std::vector<std::string> told = lines(6);
    // The cancel-get's and the get's confirmations may come in either order.
    if (told.size() > 4) std::sort(told.begin() + 3, told.begin() + 5);
    EXPECT_EQ(told, (std::vector<std::string>{
                        "set error 2",
                        "action error 9 of " + cls + " " + kReplyType,
                        "create error 11 of refuse",
                        "cancel-get error 22 of " + std::to_string(slowGet),
                        "get error 106",
                        "done",
                    }))
        << pmdtest::pmdLog();
    EXPECT_EQ(peer_->status(), 0) << pmdtest::pmdLog();
}

// A confirmed event report refused with a service error, both ways: the
// XMP manager's error for the libqzc agent's report, and the libqzc
// manager's for the XMP agent's, synchronous and asynchronous.
TEST_F(QzcPeers, AnEventReportRefusedWithAServiceErrorReachesItsSender) {
    const std::string cls = kClass;
    startAgent();
    if (HasFatalFailure()) return;
    OM_private_object result = nullptr;
    OM_sint32 get = -1;
    Got ev = agentsReport(&get);
    ASSERT_EQ(ev.completion, MP_T_INCOMING) << pmdtest::pmdLog();
    ASSERT_EQ(ev.mode, MP_T_CONFIRMED);
    if (ev.aext) om_delete(ev.aext);
    OM_private_object nset = with(XMP_CMIS_NO_SUCH_EVENT_TYPE,
                                  {objDesc(MP_MANAGED_OBJECT_CLASS, formOf(XMP_CMIS_OBJECT_CLASS, kClass)),
                                   objDesc(MP_EVENT_TYPE, formOf(XMP_CMIS_EVENT_TYPE_ID, "1.3.6.1.4.1.59413.9.3"))});
    OM_private_object refusal = with(XMP_CMIS_CMIS_SERVICE_ERROR,
                                     {intDesc(MP_PROBLEM, 13, OM_S_ENUMERATION), objDesc(MP_PARAMETER, nset)});
    EXPECT_EQ(mp_event_report_rsp(session_, nullptr, refusal, ev.id), MP_SUCCESS);
    EXPECT_EQ(lines(1), std::vector<std::string>{"event confirmed error 13 of " + cls + ".3"});
    // The agent goes on: its unconfirmed report and the get's result.
    for (int i = 0; i < 2; i++) {
        Got g = next();
        EXPECT_TRUE(g.completion == MP_T_INCOMING || g.completion == MP_T_COMPLETED) << g.completion;
        if (g.aext) om_delete(g.aext);
    }
    peer_.reset();

    // The other way: the XMP agent's reports to a libqzc manager refusing them.
    startManager(listeningManagerBody);
    if (HasFatalFailure()) return;
    for (bool async : {true, false}) {
        SCOPED_TRACE(async ? "asynchronous" : "synchronous");
        OM_sint32 invoke = -1;
        MP_status st = mp_event_report_req(session_, context(async), reportArgument("refuse"), &result, &invoke);
        EXPECT_EQ(outcomeOf(async, st, result, invoke),
                  (async ? "completed error " : "error ") + std::string("service-error 13 of object"))
            << pmdtest::pmdLog();
        EXPECT_EQ(lines(1), std::vector<std::string>{"event confirmed refuse"});
    }
}

// Indications read before pmd stops are still handed out, oldest first;
// only then is the session reported terminated.
TEST_F(QzcPeers, TheLibqzcManagersRequestsQueuedBeforePmdStopsAreStillHandedOut) {
    startManager(twoGetsHoldingManagerBody);
    if (HasFatalFailure()) return;
    readUntil([&] { return indicationsQueued() >= 2; });
    if (HasFatalFailure()) return;
    qztest::stopProgram(pid_);
    pid_ = -1;
    EXPECT_EQ(lines(1), std::vector<std::string>{"gone"});
    const std::string cls = kClass;
    std::vector<std::string> got;
    for (int i = 0; i < 3; i++) {
        MP_status st = MP_SUCCESS;
        Got g = receiveOnce(&st);
        if (st != MP_SUCCESS) {
            got.push_back("status " + describe(st));
            om_delete(st);
            break;
        }
        got.push_back(std::to_string(g.completion) + " " + describe(g.aext));
        if (g.aext) om_delete(g.aext);
    }
    EXPECT_EQ(got, (std::vector<std::string>{std::to_string(MP_T_INCOMING) + " get " + cls + " hold",
                                             std::to_string(MP_T_INCOMING) + " get " + cls + " hold-2",
                                             "status problem 1016 parameter -1"}));
}

// A get held at the libqzc agent while its session is unbound and bound
// again: the agent's late answer reaches no request of the new binding,
// whose own get completes alone.
TEST_F(QzcPeers, TheAnswerToAnUnboundSessionsGetReachesNoLaterBinding) {
    startAgent();
    if (HasFatalFailure()) return;
    OM_private_object result = nullptr;
    OM_sint32 held = -1, invoke = -1;
    ASSERT_EQ(mp_get_req(session_, context(true), argument(XMP_CMIS_CMIS_GET_ARGUMENT, "slow"), &result, &held),
              MP_SUCCESS);
    EXPECT_EQ(lines(1), std::vector<std::string>{"get slow"});
    ASSERT_EQ(mp_unbind(session_), MP_SUCCESS);
    OM_private_object again = nullptr;
    ASSERT_EQ(mp_bind(session_, ws, &again), MP_SUCCESS) << pmdtest::pmdLog();
    EXPECT_EQ(again, session_);
    ASSERT_EQ(mp_get_req(session_, context(false), argument(XMP_CMIS_CMIS_GET_ARGUMENT, "release"), &result, &invoke),
              MP_SUCCESS)
        << pmdtest::pmdLog();
    EXPECT_EQ(lines(1), std::vector<std::string>{"get release"});
    EXPECT_EQ(replies(result), std::vector<std::string>{"get-result 43"});
    om_delete(result);
    MP_status st = MP_SUCCESS;
    EXPECT_EQ(receiveOnce(&st).completion, MP_T_NOTHING);
    EXPECT_EQ(st, MP_SUCCESS);
}

// Results far longer than any before them, and a short one after each, come
// back whole: the one receive buffer grows to each longer message and serves
// the shorter ones after it; a long request goes out whole.
TEST_F(QzcPeers, ResultsOfEveryLengthFromTheLibqzcAgentComeBackWhole) {
    startAgent();
    if (HasFatalFailure()) return;
    // Every octet in the copies read, however long.
    struct Threshold {
        OM_uint32 saved = mpP_long_string_threshold;
        Threshold() { mpP_long_string_threshold = 0; }
        ~Threshold() { mpP_long_string_threshold = saved; }
    } threshold;
    for (size_t n : {1000u, 70000u, 400000u}) {
        for (const std::string& which : {"big-" + std::to_string(n), std::string("box-1")}) {
            SCOPED_TRACE(which);
            OM_private_object result = nullptr;
            OM_sint32 invoke = -1;
            ASSERT_EQ(mp_get_req(session_, context(false), argument(XMP_CMIS_CMIS_GET_ARGUMENT, which.c_str()), &result,
                                 &invoke),
                      MP_SUCCESS)
                << pmdtest::pmdLog();
            EXPECT_EQ(lines(1), std::vector<std::string>{"get " + which});
            std::string got = replies(result).at(0);
            om_delete(result);
            EXPECT_EQ(got, which == "box-1" ? "get-result 43" : "get-result " + std::string(n, 'x'));
        }
    }
    // And the other way: a set of a value of 400000 octets, the longest
    // request the manager has sent, arrives whole.
    OM_private_object m = with(XMP_CMIS_MODIFICATION,
                               {objDesc(MP_ATTRIBUTE_ID, formOf(XMP_CMIS_ATTRIBUTE_ID, kAttribute)),
                                lenDesc(MP_ATTRIBUTE_VALUE, std::string(400000, 'x'), OM_S_OCTET_STRING)});
    OM_private_object result = nullptr;
    OM_sint32 invoke = -1;
    ASSERT_EQ(mp_set_req(session_, context(false), argument(XMP_CMIS_CMIS_SET_ARGUMENT, "box-1", {objDesc(MP_MODIFICATION_LIST, m)}),
                         &result, &invoke),
              MP_SUCCESS)
        << pmdtest::pmdLog();
    const std::string cls = kClass;
    EXPECT_EQ(lines(1), std::vector<std::string>{"set confirmed " + cls + " box-1 op=- " + cls + ".1=0483061a80 and 400000 x"});
    EXPECT_EQ(replies(result), std::vector<std::string>{"set-result 43"});
    om_delete(result);
}

// A response sent after pmd has gone, before anything was read of its
// going, fails with a communications error (at the latest the second: the
// first write to a closed connection may still be taken). The postmaster
// client has then closed the connection, so the session is terminated at
// once: the outstanding report completes with a communications error, and
// then receiving, waiting, requests and responses find it terminated.
TEST_F(QzcPeers, TheXmpAgentsResponseAfterPmdHasGoneTerminatesTheSession) {
    startManager(holdingManagerBody);
    if (HasFatalFailure()) return;
    Got get = next();
    ASSERT_EQ(get.primitive, MP_GET_IND);
    if (get.aext) om_delete(get.aext);
    OM_private_object result = nullptr;
    OM_sint32 held = -1;
    ASSERT_EQ(mp_event_report_req(session_, context(true), reportArgument(), &result, &held), MP_SUCCESS);
    EXPECT_EQ(lines(1), std::vector<std::string>{"event confirmed report"});
    qztest::stopProgram(pid_);
    pid_ = -1;
    EXPECT_EQ(lines(1), std::vector<std::string>{"gone"});
    MP_status st = MP_SUCCESS;
    for (int i = 0; i < 2 && st == MP_SUCCESS; i++) st = mp_get_rsp(session_, nullptr, nullptr, get.id);
    expectConnectionLost(st);
    expectTerminatedAfter(held);
}

}  // namespace
