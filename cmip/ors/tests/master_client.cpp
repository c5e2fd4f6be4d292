/*
 * Drives a running regsvcd as a management client and reads what it leaves in its database and
 * log. A test puts a Value into a Request; send() encodes and issues it through the registration
 * that startAll() opened, and answer() or getOn() waits for the confirmation and flattens it into
 * an Answer of plain fields. Answers must be taken in the order of the requests, because
 * confirmation() reads whatever message comes next.
 */
#include "master_client.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "orsf.h"
#include "pmd_fixture.h"
#include "qzcmapi.h"
#include "qzcops.h"
#include "qzcsession.h"
#include "qztest.h"

namespace orstest {

namespace {

const char* kLog = "/usr/QZ/log/regsvcd.log";
// isMasterObject() compares an answer's class with all of these arcs. kOtherArcs differs from them
// in the last arc alone (17 for 19), which gives requests a class that is not the master's.
QZcOIdType kMasterArcs[11] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 2, 19};
QZcOIdType kOtherArcs[11] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 2, 17};
QZcOIdType kNameArcs[11] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 3, 36};
QZcOIdType kSlaveArcs[11] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 2, 18};
QZcOIdType kSlaveNameArcs[11] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 3, 35};

// A keyword list closed by a {0, nullptr} pair. add() overwrites the closing pair and appends a
// new one, so the list is ended after each step; push_back may move the array, so p.data() is
// taken after the last add().
struct Pairs {
    std::vector<QZcOpParmsPair> p{QZcOpParmsPair{0, nullptr}};
    void add(int kw, void* v) {
        p.back() = QZcOpParmsPair{kw, static_cast<QZcOpVarType>(v)};
        p.push_back(QZcOpParmsPair{0, nullptr});
    }
    void* at(int kw) const {
        for (const QZcOpParmsPair& x : p)
            if (x.keyword == kw) return x.variable;
        return nullptr;
    }
};

std::string textOf(const QZcValue* v) {
    if (!v) return "?";
    if (v->t == QZC_VAL_OS && v->u.os.t == QZC_OS_STRING) {
        const auto& s = v->u.os.u.string;
        std::string t(reinterpret_cast<const char*>(s.value), static_cast<size_t>(s.length));
        // One closing NUL is taken off. Two letters "ab" followed by a NUL give "ab"; without it
        // they give "<no NUL>ab", so a missing terminator shows in a comparison.
        return !t.empty() && t.back() == '\0' ? t.substr(0, t.size() - 1) : "<no NUL>" + t;
    }
    if (v->t == QZC_VAL_OS && v->u.os.t == QZC_OS_COUNTER) return "#" + std::to_string(v->u.os.u.counter);
    return "?";
}

}  // namespace

// Sets pointers and lengths just before use, since a copied or moved Value would still point at
// the old storage. A sequence does this for its elements first and gathers them in flat; the
// result points into this Value and holds only while it stays unchanged and in place.
const QZcValue* Value::get() {
    if (v.t == QZC_VAL_REC) {
        flat.clear();
        for (Value& e : elems) flat.push_back(*e.get());
        v.u.rec.n = static_cast<int32_t>(flat.size());
        v.u.rec.v = flat.data();
    } else if (v.t == QZC_VAL_OS && v.u.os.t == QZC_OS_STRING) {
        v.u.os.u.string.length = static_cast<int32_t>(bytes.size());
        v.u.os.u.string.value = reinterpret_cast<uint8_t*>(&bytes[0]);
    }
    return &v;
}

Value rawOctets(const std::string& s) {
    Value x;
    x.v.t = QZC_VAL_OS;
    x.v.u.os.t = QZC_OS_STRING;
    x.bytes = s;
    return x;
}

// size() + 1 takes in the NUL that ends c_str(), so "abc" is sent as four bytes.
Value text(const std::string& s) { return rawOctets(std::string(s.c_str(), s.size() + 1)); }

Value counterValue(uint32_t n) {
    Value x;
    x.v.t = QZC_VAL_OS;
    x.v.u.os.t = QZC_OS_COUNTER;
    x.v.u.os.u.counter = n;
    return x;
}

Value sequence(std::vector<Value> elems) {
    Value x;
    x.v.t = QZC_VAL_REC;
    x.v.u.rec.t = 0;
    x.elems = std::move(elems);
    return x;
}

Value nineTexts(const std::vector<std::string>& fields) {
    std::vector<Value> e;
    for (const std::string& f : fields) e.push_back(text(f));
    return sequence(std::move(e));
}

std::string asn1parse(const std::string& der) {
    static int n = 0;
    const std::string path = "/tmp/value" + std::to_string(++n) + ".der";
    qztest::writeFile(path, der);
    auto p = qztest::runProgram({"/usr/bin/openssl", "asn1parse", "-inform", "DER", "-in", path});
    EXPECT_EQ(0, p.exitCode()) << p.out << p.err;
    unlink(path.c_str());
    return p.exitCode() == 0 ? p.out : std::string();
}

std::vector<std::string> entryFields(const std::string& instance, const std::string& host, const std::string& agent,
                                     const std::string& oc) {
    return {oc, instance, "YYYYYYYYYYY", "QZs_ACMOT", "QZs_CMOT_TCP", agent, "", host, host};
}

std::vector<std::pair<std::string, std::string>> entriesOf(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> out;
    ORSf db(path.c_str());
    QZsOrsEntry e;
    db.Top();
    while (db.Get(&e) == 0)
        out.emplace_back(e.objectClass == ORS_MASTER_CLASS  ? "master"
                         : e.objectClass == ORS_SLAVE_CLASS ? "slave"
                                                            : e.objectInstance,
                         e.hostName);
    return out;
}

std::vector<std::string> liveLinesOf(const std::string& text) {
    std::vector<std::string> out;
    // at stays on the newline before the next line. With a one-letter header and the line "ab", at
    // is 1, end is 4, and substr(2, 3) yields "ab" with its newline. A last piece without a
    // newline is dropped.
    size_t at = text.find('\n');  // past the header
    while (at != std::string::npos && at + 1 < text.size()) {
        size_t end = text.find('\n', at + 1);
        if (end == std::string::npos) break;
        std::string line = text.substr(at + 1, end - at);
        QZsOrsEntry e;
        if (QZsOrsParseLine(line, &e) && e.live) out.push_back(line);
        at = end;
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::pair<std::string, std::string>> liveEntries() {
    std::vector<std::pair<std::string, std::string>> out;
    ORSf db("/usr/QZ/conf/qzors");
    QZsOrsEntry e;
    db.Top();
    while (db.Get(&e) == 0)
        if (e.objectClass != ORS_MASTER_CLASS) out.emplace_back(e.objectInstance, e.hostName);
    return out;
}

void MasterTest::SetUp() {
    unsetenv("PSOCKPATH");
    // startAll() waits for a line in this log; a log left by an earlier test would end that wait
    // at once.
    unlink(kLog);
    unlink("/usr/QZ/conf/qzors");
    ASSERT_TRUE(qztest::overlayGroup("qz", pmdtest::kQzGid));
    ASSERT_TRUE(qztest::overlayFile("/etc/services", "pmd 17694/tcp\n"));
}

void MasterTest::TearDown() {
    // Each id is checked because startAll() can stop half way. The client's registration is closed
    // first, then the daemon stopped, and pmd, which carries their messages, last.
    if (bind_ > 0) QZcClose(bind_);
    bind_ = -1;
    if (ors_ > 0) qztest::stopProgram(ors_);
    if (pmd_ > 0) qztest::stopProgram(pmd_);
    ors_ = pmd_ = -1;
}

void MasterTest::startAll(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    pmdtest::startPmd({"-raw-request-port", "17191", "-raw-trap-port", "17192"}, {}, &pmd_);
    // A fatal assertion inside startPmd() leaves only that function, so the failure has to be
    // asked for here.
    if (HasFatalFailure()) return;
    std::vector<std::string> argv = {qztest::binPath("regsvcd")};
    argv.insert(argv.end(), args.begin(), args.end());
    ors_ = qztest::startProgram(argv, env);
    ASSERT_GT(ors_, 0);
    ASSERT_TRUE(qztest::eventually([] { return qztest::readFile(kLog).find("INFO 32:") != std::string::npos; }, 30000))
        << log();
    {
        ORSf db("/usr/QZ/conf/qzors");
        ASSERT_EQ(0, db.GetGlobalInfo(nullptr, nullptr, nullptr, &me_));
    }
    bind_ = QZcOpen(nullptr, "orstester", nullptr, nullptr, &sd_);
    ASSERT_GT(bind_, 0) << pmdtest::pmdLog();
    // The master serves once it has bound: its first answer tells.
    ASSERT_TRUE(qztest::eventually([&] { return get(nullptr).came; }, 30000)) << log() << pmdtest::pmdLog();
}

std::string MasterTest::log() const { return qztest::readFile(kLog); }

void MasterTest::addHosts(const std::string& lines) {
    ASSERT_TRUE(qztest::overlayFile("/etc/hosts", qztest::readFile("/etc/hosts") + "\n" + lines));
}

void MasterTest::createOk(const std::vector<std::string>& fields, const std::string& identity) {
    Value info = nineTexts(fields);
    Request r;
    r.info = &info;
    r.identity = identity;
    ASSERT_EQ(-1, act(r).error) << log();
}

namespace {

// A registration object: its class, and the instance of one name.
struct ObjectParts {
    QZcObjectClass oc{};
    QZcRelativeDistinguishedName rdn{};
    QZcObjectInstance oi{};
    QZcObject o{};
    // Links the members to one another and returns a pointer into this object, so it must stay in
    // place while a request uses it; the callers keep theirs static. The arcs and the name are
    // pointed at, not copied.
    QZcObject* make(QZcOIdType* classArcs, QZcOIdType* nameArcs, uint8_t* name, int32_t length) {
        oc.t = QZC_GLOBAL_FORM;
        oc.u.globalForm = {11, classArcs};
        rdn.n = 1;
        rdn.ava[0].attributeType = {11, nameArcs};
        rdn.ava[0].attributeValue.t = QZC_VAL_UNIV;
        rdn.ava[0].attributeValue.u.univ.t = QZC_UNIV_IA5;
        rdn.ava[0].attributeValue.u.univ.u.string = {length, name};
        oi.t = QZC_OI_DN;
        oi.u.dn.n = 1;
        oi.u.dn.v[0] = &rdn;
        o = {&oc, &oi};
        return &o;
    }
};

QZcObject* objectOf(bool other) {
    // Two sets of parts, so that asking for one class leaves the other's object as it was. The
    // length 7 counts the letters of the name without its NUL.
    static ObjectParts parts[2];
    static uint8_t name[] = "QZORS_M";
    return parts[other ? 1 : 0].make(other ? kOtherArcs : kMasterArcs, kNameArcs, name, 7);
}

// A slave's object: the instance is not looked at.
QZcObject* slaveObject() {
    static ObjectParts parts;
    static uint8_t name[] = "slave";
    return parts.make(kSlaveArcs, kSlaveNameArcs, name, 5);
}

bool isMasterObject(const QZcObject* o) {
    // The length is checked before memcmp() so that a shorter identifier is not read past its end;
    // sizeof gives the size of the whole array here, not of a pointer.
    return o && o->oc && o->oc->t == QZC_GLOBAL_FORM && o->oc->u.globalForm.length == 11 &&
           std::memcmp(o->oc->u.globalForm.id, kMasterArcs, sizeof kMasterArcs) == 0;
}

// The confirmation of request id: the next message, waited for by an event.

bool confirmation(short sd, int id, QZcPDUCntl* cntl, std::vector<unsigned char>* msg, int ms) {
    pollfd p{sd, POLLIN, 0};
    // Zero (time over) and -1 (poll failed, for example by a signal) both count as no answer.
    if (poll(&p, 1, ms) != 1) return false;
    msg->assign(1 << 20, 0);
    int32_t rc = QZcReceive(sd, 0, cntl, static_cast<int32_t>(msg->size()), msg->data());
    EXPECT_EQ(cntl->u.msg.req_id, id);
    // No bytes: pmd's own report that the request reached nobody (the
    // master not bound yet, or gone).
    return rc > 0;
}

}  // namespace

int MasterTest::send(const Request& r) {
    QZcActionType type{};
    static QZcOIdType globalArcs[3] = {1, 2, 0};
    if (r.global) {
        globalArcs[2] = static_cast<QZcOIdType>(r.action);
        type.t = QZC_GLOBAL_FORM;
        type.u.globalForm = {3, globalArcs};
    } else {
        type.t = QZC_LOCAL_FORM;
        type.u.localForm = r.action;
    }
    // vv holds only pointers, so data, ac, info, enc, scope and to are declared at function level:
    // they must live until QZcActionReq() has returned.
    Pairs vv;
    std::string data = r.identity;
    QZcExternal ac{};
    if (!r.identity.empty()) {
        ac.ctxid = 1;
        ac.encoding = 1;
        // With countNul the NUL that ends the string is sent too: "op1" goes as four bytes instead
        // of three.
        ac.length = static_cast<int32_t>(data.size() + (r.countNul ? 1 : 0));
        ac.data = reinterpret_cast<uint8_t*>(&data[0]);
        vv.add(QZC_KW_ACCESS_CONTROL, &ac);
    }
    QZcAnyType info{};
    std::vector<unsigned char> enc(1 << 16);
    if (r.info) {
        // get() writes into the Value and r is const, so a copy is encoded.
        Value copy = *r.info;
        int n = QZcEncode(copy.get(), enc.data(), static_cast<int>(enc.size()));
        EXPECT_GT(n, 0);
        info = {1, n, enc.data()};
        vv.add(QZC_KW_ACTION_INFO, &info);
    } else if (r.encodedInfo) {
        enc.assign(r.encodedInfo->begin(), r.encodedInfo->end());
        info = {1, static_cast<int32_t>(enc.size()), enc.data()};
        vv.add(QZC_KW_ACTION_INFO, &info);
    }
    QZcScope scope{QZC_SCOPE_NAMED, r.scope};
    if (r.scope >= 0) vv.add(QZC_KW_SCOPE, &scope);
    QZcAddress to{};
    if (r.toIp != 0) {
        to.t = QZC_ADDR_NETWORK;
        to.u.network_address.t = QZC_NETADDR_IP;
        // The four bytes go over as they lie in memory, with no change of byte order; 0 leaves the
        // destination out.
        std::memcpy(to.u.network_address.u.ipAddress, &r.toIp, 4);
        vv.add(QZC_KW_DEST_ADDRESS, &to);
    }
    QZcRcvHandle fd = -1;
    int32_t status = 0;
    int id = QZcActionReq(bind_, r.slaveObject ? slaveObject() : objectOf(r.otherClass), r.confirmed ? 1 : 0, &type, vv.p.data(), &fd, &status);
    EXPECT_GE(id, 0);
    return id;
}

Answer MasterTest::answer(int id, int ms) {
    Answer a;
    QZcPDUCntl cntl{};
    std::vector<unsigned char> msg;
    if (!confirmation(sd_, id, &cntl, &msg, ms)) return a;
    a.came = true;
    a.more = cntl.u.msg.linked != 0;
    Pairs got;
    // The keywords to look for, each with a null variable; at() still gives null for a field that
    // the confirmation did not carry.
    for (int kw : {25, 26, 3, 7, 4, 8}) got.add(kw, nullptr);
    std::vector<unsigned char> dec(1 << 20);
    EXPECT_GE(QZcActionCnf(msg.data(), &cntl, dec.data(), static_cast<int32_t>(dec.size()), got.p.data()), 0);
    if (auto* e = static_cast<QZcErrors*>(got.at(8))) a.error = e->t;
    if (auto* t = static_cast<QZcActionType*>(got.at(4))) a.actionType = t->t == QZC_LOCAL_FORM ? t->u.localForm : -2;
    a.object = isMasterObject(static_cast<QZcObject*>(got.at(26)));
    if (auto* any = static_cast<QZcAnyType*>(got.at(3))) {
        a.replyDer.assign(reinterpret_cast<const char*>(any->ptr), static_cast<size_t>(any->len));
        std::vector<unsigned char> vb(1 << 16);
        if (QZcDecode(any->ptr, any->len, vb.data(), static_cast<int>(vb.size())) >= 0) {
            auto* v = reinterpret_cast<QZcValue*>(vb.data());
            // A sequence of two is taken as a line with its live flag. Other values go through
            // textOf(), whose mark tells a counter from a text: "#12" becomes replyCounter 12.
            if (v->t == QZC_VAL_REC && v->u.rec.n == 2) {
                auto* el = static_cast<QZcValue*>(v->u.rec.v);
                a.replyLine = textOf(&el[0]);
                if (el[1].t == QZC_VAL_UNIV && el[1].u.univ.t == QZC_UNIV_BOOLEAN) a.replyLive = el[1].u.univ.u.boolVal;
            } else {
                std::string t = textOf(v);
                if (!t.empty() && t[0] == '#') a.replyCounter = std::stol(t.substr(1));
                else a.replyText = t;
            }
        }
    }
    return a;
}

Answer MasterTest::act(const Request& r) {
    int id = send(r);
    if (id < 0 || !r.confirmed) return Answer{};
    return answer(id);
}

int MasterTest::actAsOperator(const Request& r) {
    const int rc = qztest::asMemberOf(pmdtest::kQzGid, [&] {
        // The child's own registration; the test's is left alone.
        short sd = -1;
        int32_t bind = QZcOpen(nullptr, "op1-tool", nullptr, nullptr, &sd);
        if (bind <= 0) return 3;
        // act() works on the members, so they are set to the child's registration; the parent's
        // copies do not change.
        bind_ = bind;
        sd_ = sd;
        Answer a = act(r);
        return !a.came ? 4 : a.error < 0 ? 5 : 20 + a.error;
    });
    EXPECT_NE(10, rc) << "the operator's identity could not be taken";
    // Undoes the child's coding, which keeps its results above zero: error 2 travels as 22 and
    // comes back as 2, 5 becomes -1 for no error, 4 becomes -2 for no answer. Other results give
    // -3.
    return rc == 3 ? -3 : rc == 4 ? -2 : rc == 5 ? -1 : rc >= 20 ? rc - 20 : -3;
}

std::vector<Answer> MasterTest::actLinked(const Request& r) {
    std::vector<Answer> out;
    int id = send(r);
    if (id < 0) return out;
    for (;;) {
        Answer a = answer(id);
        out.push_back(a);
        // Reading ends with the first answer that announces no further one, or with one that did
        // not come in time, which is then the last element. The size limit ends a chain that never
        // closes.
        if (!a.came || !a.more || out.size() > 100000) break;
    }
    return out;
}

namespace {

// A get on obj, to the station at toIp (0: this one); with slaveNames an id
// of -1 is the slave-name attribute's global id. Attributes come back as
// (local id or -1, text).
Answer getOn(int32_t bind, short sd, QZcObject* obj, const std::vector<int>* ids, int scope, uint32_t toIp,
             bool slaveNames, Pairs* got) {
    Answer a;
    Pairs vv;
    // Sized in full beforehand, because list keeps pointers to its elements and growing it would
    // move them. Null ids send no attribute list at all, while an empty vector sends a list of
    // none.
    std::vector<QZcAttributeId> idv(ids ? ids->size() : 0);
    QZcAttrIdList list{};
    if (ids) {
        for (size_t i = 0; i < ids->size(); i++) {
            if (slaveNames && (*ids)[i] < 0) {
                idv[i].t = QZC_GLOBAL_FORM;
                idv[i].u.globalForm = {11, kSlaveNameArcs};
            } else {
                idv[i].t = QZC_LOCAL_FORM;
                idv[i].u.localForm = (*ids)[i];
            }
            list.v[list.n++] = &idv[i];
        }
        vv.add(QZC_KW_ATTR_ID_LIST, &list);
    }
    QZcScope sc{QZC_SCOPE_NAMED, scope};
    if (scope >= 0) vv.add(QZC_KW_SCOPE, &sc);
    QZcAddress to{};
    if (toIp != 0) {
        to.t = QZC_ADDR_NETWORK;
        to.u.network_address.t = QZC_NETADDR_IP;
        std::memcpy(to.u.network_address.u.ipAddress, &toIp, 4);
        vv.add(QZC_KW_DEST_ADDRESS, &to);
    }
    QZcRcvHandle fd = -1;
    int32_t status = 0;
    int id = QZcGetReq(bind, obj, vv.p.data(), &fd, &status);
    if (id < 0) return a;
    QZcPDUCntl cntl{};
    // Static because got keeps pointers into the decoded message after the return: get() still
    // reads the object and the time from it. The next call overwrites them, so an Answer takes
    // copies.
    static std::vector<unsigned char> msg, dec;
    if (!confirmation(sd, id, &cntl, &msg, 20000)) return a;
    a.came = true;
    for (int kw : {25, 26, 6, 7, 8}) got->add(kw, nullptr);
    dec.assign(1 << 20, 0);
    EXPECT_GE(QZcGetCnf(msg.data(), &cntl, dec.data(), static_cast<int32_t>(dec.size()), got->p.data()), 0);
    auto attr = [](const QZcAttribute* at) {
        int id = at->attributeId.t == QZC_LOCAL_FORM ? at->attributeId.u.localForm : -1;
        const QZcValue& v = at->attributeValue;
        if (v.t == QZC_VAL_UNIV && v.u.univ.t == QZC_UNIV_IA5)
            return std::make_pair(id, std::string(reinterpret_cast<const char*>(v.u.univ.u.string.value),
                                                  static_cast<size_t>(v.u.univ.u.string.length)));
        return std::make_pair(id, textOf(&v));
    };
    if (auto* e = static_cast<QZcErrors*>(got->at(8))) {
        a.error = e->t;
        // This error carries a status for each attribute. All the statuses go to listErrors, but
        // only those of type 1 hold a value, so the two vectors can differ in length.
        if (e->t == 7 && e->u.getListError)
            for (int i = 0; i < e->u.getListError->n; i++) {
                const QZcGetInfoStatus* s = e->u.getListError->v[i];
                a.listErrors.push_back(s->t);
                if (s->t == 1) a.attributes.push_back(attr(s->u.attribute));
            }
    }
    if (auto* l = static_cast<QZcAttrList*>(got->at(6)))
        for (int i = 0; i < l->n; i++) a.attributes.push_back(attr(l->v[i]));
    return a;
}

}  // namespace

Answer MasterTest::get(const std::vector<int>* ids, int scope) {
    Pairs got;
    Answer a = getOn(bind_, sd_, objectOf(false), ids, scope, 0, false, &got);
    a.time = got.at(7) != nullptr;
    a.object = isMasterObject(static_cast<QZcObject*>(got.at(26)));
    return a;
}

Answer MasterTest::getSlave(const std::vector<int>* ids, uint32_t toIp) {
    Pairs got;
    // Scope -1 leaves the scope out, and the true lets an id of -1 in ids ask for the slave-name
    // attribute.
    return getOn(bind_, sd_, slaveObject(), ids, -1, toIp, true, &got);
}

}  // namespace orstest
