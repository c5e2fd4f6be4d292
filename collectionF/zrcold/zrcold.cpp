// zrcold: the collection daemon. Keeps the collection definitions as objects
// of the object database, evaluates their rules over the database's objects
// and answers the collection API's requests on the TCP service "zrcold";
// clients that registered callbacks get notifications on their second
// connection when definitions or memberships change.
//
// Single-threaded, on the daemon skeleton (qzdaemon.h): its loop gathers
// each client's input until a message is whole and queues its output, so
// nothing waits on a client; a client that leaves too much unread is dropped
// ("ZRCOLD_OUTPUT_LIMIT" bytes, by default 16 MiB). A connection starts with
// message 2400 (a request channel, which gets a channel number) or 2416 with
// such a number (the notification channel of that client); until then it is
// held only for the skeleton's idle deadline, afterwards for as long as the
// client likes. Each local user (and each station) has a share of the
// connections, so that no one can take them all.
//
// The daemon listens on loopback unless client stations are listed in
// /usr/QZ/conf/zrcold.clients; then it listens on every address and refuses
// unlisted peers at once. Only local root or members of group qz, and listed
// read-write stations, may add, modify or delete definitions.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "qzdaemon.h"
#include "qzpeers.h"
#include "qzwdb.h"
#include "qzwmsgchannel.h"
#include "zrcollection.h"
#include "zrrule.h"

namespace {

const char* const kRuleFields[8] = {"zrCollectionRule",  "zrCollectionRule2", "zrCollectionRule3",
                                    "zrCollectionRule4", "zrCollectionRule5", "zrCollectionRule6",
                                    "zrCollectionRule7", "zrCollectionRule8"};
QZwFieldId fIsColl, fName, fDesc, fRule[8], fSel, fIp;

typedef std::set<QZwObjectId> Members;

struct Defn {
    QZwObjectId oid = 0;
    std::string desc, rule;
    // The rule parsed once, when it was added or read; null when it does not
    // parse, and then the collection has no members. Shared, for a copy of a
    // node compiles its pattern again.
    std::shared_ptr<const RuleTree> tree;
    Members members;
    long stamp = 0;
};
std::map<std::string, Defn> defs;

// How many bytes of replies and notifications may wait for one client before
// the daemon drops it: room for two of the largest messages a channel carries.
size_t outputLimit = 2 * size_t(QZW_MSG_MAX_BODY);

// Connections one local user (or one station) may hold at once.
constexpr int kPerClient = 32;

struct Conn {
    uint64_t id = 0;         // the skeleton's connection
    int kind = 0;            // 0 new, 1 requests, 2 notifications
    bool mayChange = false;  // decided at accept from the verified peer
    int number = 0;          // channel number of a request connection / the one served
    std::map<int, std::set<std::string>> names;   // event -> collections ("" = all)
};
std::vector<std::unique_ptr<Conn>> conns;
int nextChannel = 1;

// ---- fields and definitions ------------------------------------------------------

QZwFieldId ensureField(const char* name, int type, unsigned flags) {
    QZwFieldId id = QZwDbFieldNameToFieldId(name);
    return id ? id : QZwDbCreateField(name, type, flags);
}

bool ensureFields() {
    fIsColl = ensureField("isCollection", qzwBooleanField, QZW_CAPABILITY_FIELD);
    fName = ensureField("zrCollectionName", qzwStringField, QZW_LOCATE_FIELD | QZW_GENERAL_FIELD);
    fDesc = ensureField("zrCollectionDescription", qzwStringField, QZW_GENERAL_FIELD);
    bool ok = fIsColl && fName && fDesc;
    for (int i = 0; i < 8; ++i) ok = (fRule[i] = ensureField(kRuleFields[i], qzwStringField, 0)) && ok;
    fSel = QZwDbFieldNameToFieldId("Selection Name");
    fIp = QZwDbFieldNameToFieldId("IP Address");
    return ok;
}

std::string stringField(QZwObjectId o, QZwFieldId f) {
    char* s = QZwDbGetFieldStringValue(o, f);
    std::string r = s ? s : "";
    free(s);
    return r;
}

// The tree of a rule, or null (and the parse's code in *code) when it does
// not parse.
std::shared_ptr<const RuleTree> parsed(const std::string& rule, int* code = nullptr) {
    auto t = std::make_shared<RuleTree>();
    int c = zrRuleParse(rule.c_str(), *t);
    if (code) *code = c;
    return c == 0 ? t : nullptr;
}

// The definitions as the database holds them now. A rule read before keeps
// its tree; a new or changed one is parsed here, once.
std::map<std::string, Defn> readDefinitions() {
    std::map<std::string, Defn> out;
    QZwFieldValue v{};
    v.field_type = qzwBooleanField;
    v.un.bool_val = 1;
    QZwFieldBinding b{fIsColl, &v};
    QZwObjectIdList* l = QZwDbListObjectsByFieldValue(&b);
    for (int i = 0; l && i < l->count; ++i) {
        QZwObjectId o = l->object_ids[i];
        std::string name = stringField(o, fName);
        if (name.empty() || out.count(name)) continue;
        Defn d;
        d.oid = o;
        d.desc = stringField(o, fDesc);
        for (QZwFieldId f : fRule) d.rule += stringField(o, f);
        auto old = defs.find(name);
        if (old != defs.end()) {
            d.members = old->second.members;
            d.stamp = old->second.stamp;
        }
        if (old != defs.end() && old->second.rule == d.rule) {
            d.tree = old->second.tree;
        } else {
            int code = 0;
            d.tree = parsed(d.rule, &code);
            // Written past this daemon (its own requests are checked first).
            if (!d.tree)
                qzdLog("collection %s: its rule does not parse (code %d)%s%s; it has no members", name.c_str(),
                       code, *zrRulePatternFault() ? ": " : "", zrRulePatternFault());
        }
        out[name] = d;
    }
    QZwDbFreeObjectIdList(l);
    return out;
}

// ---- evaluation ------------------------------------------------------------------

struct Eval {
    std::map<std::string, Members> done;
    std::set<std::string> busy;
    std::vector<QZwObjectId> universe;
};

Members evalRule(Eval& ev, const RuleTree& t, const std::vector<QZwObjectId>& objs);

const Members& collectionMembers(Eval& ev, const std::string& name) {
    static const Members none;
    auto it = ev.done.find(name);
    if (it != ev.done.end()) return it->second;
    auto d = defs.find(name);
    if (d == defs.end() || ev.busy.count(name)) return none;
    ev.busy.insert(name);
    Members m;
    if (d->second.tree) m = evalRule(ev, *d->second.tree, ev.universe);
    ev.busy.erase(name);
    return ev.done[name] = m;
}

bool parseAddress(const char* s, int oct[4]) {
    unsigned a, b, c, d;
    char extra;
    if (!s || sscanf(s, "%u.%u.%u.%u%c", &a, &b, &c, &d, &extra) != 4) return false;
    if (a > 255 || b > 255 || c > 255 || d > 255) return false;
    oct[0] = int(a), oct[1] = int(b), oct[2] = int(c), oct[3] = int(d);
    return true;
}

// The texts of a String field (one for a scalar, each element of a list).
std::vector<std::string> texts(QZwObjectId o, QZwFieldId f) {
    std::vector<std::string> out;
    QZwFieldValue* v = f ? QZwDbGetFieldValue(o, f) : nullptr;
    if (!v) return out;
    if (v->is_list) {
        for (int i = 0; v->un.list_val && i < v->un.list_val->count; ++i)
            if (v->field_type == qzwStringField && v->un.list_val->list[i].un.string_val)
                out.push_back(v->un.list_val->list[i].un.string_val);
    } else if (v->field_type == qzwStringField && v->un.string_val) {
        out.push_back(v->un.string_val);
    }
    QZwDbFreeFieldValue(v);
    return out;
}

bool compare(const RuleNode& n, QZwObjectId o) {
    QZwFieldValue* v = QZwDbGetFieldValue(o, n.attributeId);
    if (!v || v->is_list || !n.value) {
        QZwDbFreeFieldValue(v);
        return false;
    }
    bool numeric = v->field_type != qzwStringField;
    long have = numeric ? v->un.int_val : 0;
    std::string text = numeric ? std::to_string(have) : (v->un.string_val ? v->un.string_val : "");
    QZwDbFreeFieldValue(v);
    const QZwFieldValue& want = *n.value;
    int op = n.compareOp;
    if (op == kohLIKE || op == kohNOTLIKE) {
        bool hit = false;
        if (n.patternText) {
            int oct[4];
            const unsigned char* t = reinterpret_cast<const unsigned char*>(want.un.string_val);
            hit = parseAddress(text.c_str(), oct);
            for (int i = 0; hit && i < 4; ++i) hit = oct[i] >= t[2 * i] && oct[i] <= t[2 * i + 1];
        } else if (n.regex) {
            hit = regexec(n.regex, text.c_str(), 0, nullptr, 0) == 0;
        }
        return op == kohLIKE ? hit : !hit;
    }
    int c;
    if (numeric && want.field_type != qzwStringField) {
        long w = want.un.int_val;
        c = have < w ? -1 : (have > w ? 1 : 0);
    } else {
        std::string w = want.field_type == qzwStringField
                            ? (want.un.string_val ? want.un.string_val : "")
                            : std::to_string(want.un.int_val);
        c = strcmp(text.c_str(), w.c_str());
        c = c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    switch (op) {
    case kohNE: return c != 0;
    case kohEQ: return c == 0;
    case kohLT: return c < 0;
    case kohGT: return c > 0;
    case kohLE: return c <= 0;
    case kohGE: return c >= 0;
    }
    return false;
}

bool inSubnet(const char* padded, QZwObjectId o) {
    std::string parts[4];
    int k = 0;
    for (const char* p = padded; *p && k < 4; ++p) {
        if (*p == '.')
            ++k;
        else
            parts[k] += *p;
    }
    // The collection editor takes a subnet as a whole address whose host
    // octets are zeros (10.77.1.0, as its subnet calculation gives it):
    // trailing zero octets leave their places open, as the parts a shorter
    // subnet (10.77.1) leaves out do.
    for (int i = 3; i > 0 && parts[i] == "0"; --i) parts[i].clear();
    for (const std::string& a : texts(o, fIp)) {
        int oct[4];
        if (!parseAddress(a.c_str(), oct)) continue;
        bool hit = true;
        for (int i = 0; i < 4 && hit; ++i)
            if (!parts[i].empty()) hit = parts[i] == std::to_string(oct[i]);
        if (hit) return true;
    }
    return false;
}

std::set<std::string> nodeList(const char* text) {
    std::set<std::string> out;
    std::string cur;
    for (const char* p = text;; ++p) {
        if (!*p || *p == ',' || *p == ' ' || *p == '\t' || *p == '"' || *p == '\'') {
            if (!cur.empty()) out.insert(cur);
            cur.clear();
            if (!*p) break;
        } else {
            cur += *p;
        }
    }
    return out;
}

bool evalNode(Eval& ev, const RuleTree& t, QZwObjectId o) {
    RuleNode* n = nullptr;
    t.PointToCurrent(n);
    if (!n) return false;
    if (n->nodeType == kohOPERATOR) {
        bool r = false;
        if (t.SetCursorToLeftChild()) {
            r = evalNode(ev, t, o);
            t.SetCursorToParent();
        }
        if (n->operatorType == kohNOT) return !r;
        if (n->operatorType == kohAND && !r) return false;
        if (n->operatorType == kohOR && r) return true;
        bool s = false;
        if (t.SetCursorToRightChild()) {
            s = evalNode(ev, t, o);
            t.SetCursorToParent();
        }
        return s;
    }
    switch (n->operandType) {
    case kohATTRIBUTE: return compare(*n, o);
    case kohSUBNET: return inSubnet(n->text ? n->text : "", o);
    case kohCOLLECTION: return n->text && collectionMembers(ev, n->text).count(o) > 0;
    case kohNODELIST: {
        if (!n->text) return false;
        std::set<std::string> names = nodeList(n->text);
        std::string sel = stringField(o, fSel);
        return names.count(sel) > 0;
    }
    }
    return false;
}

Members evalRule(Eval& ev, const RuleTree& t, const std::vector<QZwObjectId>& objs) {
    Members m;
    for (QZwObjectId o : objs) {
        if (!t.SetCursorToRoot()) break;
        if (evalNode(ev, t, o)) m.insert(o);
    }
    return m;
}

std::vector<QZwObjectId> allObjects() {
    std::vector<QZwObjectId> out;
    QZwObjectIdList* l = QZwDbListObjectsByFieldValues(nullptr);
    for (int i = 0; l && i < l->count; ++i) {
        QZwObjectId o = l->object_ids[i];
        // Definitions are objects too, but never members of a collection.
        if (QZwDbGetFieldBooleanValue(o, fIsColl) != 1) out.push_back(o);
    }
    QZwDbFreeObjectIdList(l);
    return out;
}

// ---- checks ----------------------------------------------------------------------

void dependencies(const RuleTree& t, std::set<std::string>& out) {
    RuleNode* n = nullptr;
    t.PointToCurrent(n);
    if (!n) return;
    if (n->nodeType == kohOPERAND && n->operandType == kohCOLLECTION && n->text) out.insert(n->text);
    if (t.SetCursorToLeftChild()) {
        dependencies(t, out);
        t.SetCursorToParent();
    }
    if (t.SetCursorToRightChild()) {
        dependencies(t, out);
        t.SetCursorToParent();
    }
}

std::set<std::string> dependenciesOf(const Defn& d) {
    std::set<std::string> out;
    if (d.tree && d.tree->SetCursorToRoot()) dependencies(*d.tree, out);
    return out;
}

bool reaches(const std::string& from, const std::string& target, std::set<std::string>& seen) {
    if (from == target) return true;
    if (!seen.insert(from).second) return false;
    auto d = defs.find(from);
    if (d == defs.end()) return false;
    for (const std::string& n : dependenciesOf(d->second))
        if (reaches(n, target, seen)) return true;
    return false;
}

// Checks a rule for a definition named self (empty: a rule to evaluate) and
// gives its tree in t.
int checkRule(const std::string& rule, const std::string& self, std::shared_ptr<const RuleTree>& t) {
    if (rule.empty()) return ZRCOL_BAD_RULE;
    if (rule.size() > ZRCOL_MAX_RULE) return ZRCOL_RULE_TOO_LONG;
    int c = 0;
    if (!(t = parsed(rule, &c))) return c;
    std::set<std::string> deps;
    if (t->SetCursorToRoot()) dependencies(*t, deps);
    for (const std::string& d : deps) {
        if (!defs.count(d) && d != self) return ZRCOL_DEP_MISSING;
        std::set<std::string> seen;
        if (!self.empty() && reaches(d, self, seen)) return ZRCOL_CIRCULAR;
    }
    return 0;
}

// ---- notifications ---------------------------------------------------------------

Conn* notifyConnOf(const Conn& req) {
    for (auto& c : conns)
        if (c->kind == 2 && c->number == req.number) return c.get();
    return nullptr;
}

bool wants(const Conn& c, int event, const std::string& name) {
    auto it = c.names.find(event);
    return it != c.names.end() && (it->second.count("") || it->second.count(name));
}

// Queues a reply or notification; the skeleton writes it as the socket
// takes it and drops a client whose unread output would pass the cap.
void sendTo(Conn* n, _APiMsg& m) {
    QZdConn* qc = n ? qzdFindConn(n->id) : nullptr;
    if (!qc) return;
    size_t unread = qzdPendingOutput(qc);
    if (!qzdSendMsg(qc, m) && !qzdFindConn(n->id))
        qzdLog("dropping channel %d: it has not read %zu bytes of replies and notifications", n->number, unread);
}

void notifyDefs(int event, const std::vector<std::pair<std::string, Defn>>& list) {
    if (list.empty()) return;
    for (auto& c : conns) {
        if (c->kind != 1) continue;
        std::vector<zrCollectionDefn> sel;
        for (auto& p : list)
            if (wants(*c, event, p.first))
                sel.push_back({const_cast<char*>(p.first.c_str()), const_cast<char*>(p.second.desc.c_str()),
                               const_cast<char*>(p.second.rule.c_str())});
        if (sel.empty()) continue;
        zrCollectionList zl{int(sel.size()), sel.data()};
        _APiMsg m(ZRCOL_MSG_NOTIFY_OPEN);
        m.setParameter(0, dynamicParm);
        m.setParameter(event, dynamicParm);
        m.setParameter(&zl, dynamicParm);
        sendTo(notifyConnOf(*c), m);
    }
}

void notifyChange(int event, const std::string& name, const std::vector<QZwObjectId>& ids) {
    if (ids.empty()) return;
    QZwObjectIdList l{int(ids.size()), const_cast<QZwObjectId*>(ids.data())};
    zrCollectionChangeList ch{const_cast<char*>(name.c_str()), &l};
    for (auto& c : conns) {
        if (c->kind != 1 || !wants(*c, event, name)) continue;
        _APiMsg m(ZRCOL_MSG_NOTIFY_OPEN);
        m.setParameter(0, dynamicParm);
        m.setParameter(event, dynamicParm);
        m.setParameter(&ch, dynamicParm);
        sendTo(notifyConnOf(*c), m);
    }
}

// Re-evaluates every definition and tells the membership changes.
void reevaluate() {
    Eval ev;
    ev.universe = allObjects();
    for (auto& d : defs) {
        Members now = collectionMembers(ev, d.first);
        std::vector<QZwObjectId> added, removed;
        std::set_difference(now.begin(), now.end(), d.second.members.begin(), d.second.members.end(),
                            std::back_inserter(added));
        std::set_difference(d.second.members.begin(), d.second.members.end(), now.begin(), now.end(),
                            std::back_inserter(removed));
        if (!added.empty() || !removed.empty()) d.second.stamp = long(time(nullptr));
        d.second.members = now;
        notifyChange(zrCollectionObjAdded, d.first, added);
        notifyChange(zrCollectionObjDeleted, d.first, removed);
    }
}

// Reads the definitions anew (other processes write the database too) and
// tells what changed.
void reread() {
    std::map<std::string, Defn> now = readDefinitions();
    std::vector<std::pair<std::string, Defn>> added, deleted, modified;
    for (auto& p : now) {
        auto o = defs.find(p.first);
        if (o == defs.end())
            added.push_back(p);
        else if (o->second.desc != p.second.desc || o->second.rule != p.second.rule)
            modified.push_back(p);
    }
    for (auto& p : defs)
        if (!now.count(p.first)) deleted.push_back(p);
    defs.swap(now);
    notifyDefs(zrCollectionAdded, added);
    notifyDefs(zrCollectionDeleted, deleted);
    notifyDefs(zrCollectionModified, modified);
    reevaluate();
}

// ---- storage ---------------------------------------------------------------------

bool storeDefinition(Defn& d, const std::string& name) {
    if (!d.oid) {
        d.oid = QZwDbCreateObject(nullptr);
        if (!d.oid) return false;
        if (QZwDbSetFieldBooleanValue(d.oid, fIsColl, 1) < 0 ||
            QZwDbSetFieldStringValue(d.oid, fName, name.c_str()) < 0) {
            QZwDbDeleteObject(d.oid);
            d.oid = 0;
            return false;
        }
    }
    if (d.desc.empty())
        QZwDbUnsetFieldValue(d.oid, fDesc);
    else if (QZwDbSetFieldStringValue(d.oid, fDesc, d.desc.c_str()) < 0)
        return false;
    if (QZwDbSetFieldStringValue(d.oid, fRule[0], d.rule.c_str()) < 0) return false;
    for (int i = 1; i < 8; ++i) QZwDbUnsetFieldValue(d.oid, fRule[i]);
    return true;
}

// ---- requests --------------------------------------------------------------------

QZwObjectIdList* toList(const Members& m) {
    auto* l = static_cast<QZwObjectIdList*>(calloc(1, sizeof(QZwObjectIdList)));
    l->object_ids = static_cast<QZwObjectId*>(calloc(m.size() + 1, sizeof(QZwObjectId)));
    for (QZwObjectId o : m) l->object_ids[l->count++] = o;
    return l;
}

void replyList(_APiMsg& r, const Members& m) {
    QZwObjectIdList* l = toList(m);
    r.setParameter(l, dynamicParm);
    QZwDbFreeObjectIdList(l);
}

// A text parameter; a missing one makes the request malformed.
bool text(_APiMsg& m, std::string& out, bool first = false) {
    char* s = nullptr;
    if ((first ? m.getFirstParameter(s) : m.getNextParameter(s)) < 0) return false;
    out = s ? s : "";
    delete[] s;
    return true;
}

void handleRequest(Conn& c, _APiMsg& in) {
    _APiMsg r(in.id());
    int code = 0;
    std::string name, name2, desc, rule;
    int type = in.id();
    auto bad = [&]() { code = ZRCOL_PARSE_INTERNAL; };
    // The definition of that name; when there is none, the reply says so.
    auto known = [&](const std::string& which) {
        auto d = defs.find(which);
        if (d == defs.end()) code = ZRCOL_NO_SUCH;
        return d;
    };
    // An added or modified definition takes the request's texts and the time,
    // and goes to the database before anyone is told of it.
    std::shared_ptr<const RuleTree> tree;
    auto store = [&](Defn& d) {
        d.desc = desc;
        d.rule = rule;
        d.tree = tree;
        d.stamp = long(time(nullptr));
        return storeDefinition(d, name);
    };
    // A change of the definitions: the requester hears of its success first,
    // then the clients of the change, then of what it did to the members.
    auto changed = [&](int event, const Defn& d) {
        r.setParameter(0, dynamicParm);
        sendTo(&c, r);
        notifyDefs(event, {{name, d}});
        reevaluate();
    };
    Eval ev;
    if ((type == ZRCOL_MSG_ADD || type == ZRCOL_MSG_DELETE || type == ZRCOL_MSG_MODIFY) && !c.mayChange) {
        // Refused as the database itself refuses a writer outside group qz.
        r.setParameter(ZRCOL_QZW_ERROR, dynamicParm);
        sendTo(&c, r);
        return;
    }
    switch (type) {
    case ZRCOL_MSG_ADD: {
        int force = 0;
        if (!text(in, name, true) || !text(in, desc) || !text(in, rule) || in.getNextParameter(force) < 0) {
            bad();
            break;
        }
        if (rule.size() > ZRCOL_MAX_RULE) code = ZRCOL_RULE_TOO_LONG;
        else if (rule.empty()) code = ZRCOL_BAD_RULE;
        else if ((code = _zrCollectionCheckName(name.c_str()))) {
        } else if (desc.size() > ZRCOL_MAX_DESC) code = ZRCOL_DESC_TOO_LONG;
        else if (defs.count(name)) code = ZRCOL_EXISTS;
        else
            code = checkRule(rule, name, tree);
        if (code) break;
        Defn d;
        if (!store(d)) {
            code = ZRCOL_QZW_ERROR;
            break;
        }
        defs[name] = d;
        changed(zrCollectionAdded, d);
        return;
    }
    case ZRCOL_MSG_DELETE: {
        int force = 0;
        if (!text(in, name, true) || in.getNextParameter(force) < 0) {
            bad();
            break;
        }
        auto d = known(name);
        if (d == defs.end()) break;
        if (!force)
            for (auto& o : defs)
                if (o.first != name && dependenciesOf(o.second).count(name)) code = ZRCOL_DEP_EXISTS;
        if (code) break;
        if (QZwDbDeleteObject(d->second.oid) < 0 && QZwDbDoesObjectExist(d->second.oid)) {
            code = ZRCOL_QZW_ERROR;
            break;
        }
        Defn gone = d->second;
        defs.erase(d);
        changed(zrCollectionDeleted, gone);
        return;
    }
    case ZRCOL_MSG_MODIFY: {
        if (!text(in, name, true) || !text(in, desc) || !text(in, rule)) {
            bad();
            break;
        }
        auto d = defs.find(name);
        if (d == defs.end()) code = ZRCOL_NO_SUCH;
        else if (desc.size() > ZRCOL_MAX_DESC) code = ZRCOL_DESC_TOO_LONG;
        else
            code = checkRule(rule, name, tree);
        if (code) break;
        Defn nd = d->second;
        if (!store(nd)) {
            code = ZRCOL_QZW_ERROR;
            break;
        }
        d->second = nd;
        changed(zrCollectionModified, nd);
        return;
    }
    case ZRCOL_MSG_RESOLVE:
    case ZRCOL_MSG_TIMESTAMP:
    case ZRCOL_MSG_GETINFO: {
        if (!text(in, name, true)) {
            bad();
            break;
        }
        auto d = known(name);
        if (d == defs.end()) break;
        r.setParameter(0, dynamicParm);
        if (type == ZRCOL_MSG_RESOLVE) replyList(r, d->second.members);
        if (type == ZRCOL_MSG_TIMESTAMP) r.setParameter(d->second.stamp, dynamicParm);
        if (type == ZRCOL_MSG_GETINFO) {
            r.setParameter(d->second.desc.c_str(), dynamicParm);
            r.setParameter(d->second.rule.c_str(), dynamicParm);
        }
        sendTo(&c, r);
        return;
    }
    case ZRCOL_MSG_LIST:
    case ZRCOL_MSG_GETALLFOROBJECT: {
        unsigned int oid = 0;
        if (type == ZRCOL_MSG_GETALLFOROBJECT && in.getFirstParameter(oid) < 0) {
            bad();
            break;
        }
        std::vector<zrCollectionDefn> sel;
        for (auto& d : defs)
            if (type == ZRCOL_MSG_LIST || d.second.members.count(oid))
                sel.push_back({const_cast<char*>(d.first.c_str()), const_cast<char*>(d.second.desc.c_str()),
                               const_cast<char*>(d.second.rule.c_str())});
        r.setParameter(0, dynamicParm);
        zrCollectionList zl{int(sel.size()), sel.data()};
        if (!sel.empty()) r.setParameter(&zl, dynamicParm);
        sendTo(&c, r);
        return;
    }
    case ZRCOL_MSG_ADDCALLBACK:
    case ZRCOL_MSG_ADDCOLLCALLBACK: {
        int event = 0;
        if (in.getFirstParameter(event) < 0) {
            bad();
            break;
        }
        if (event != 1 && event != 2 && event != 4 && event != 8 && event != 16 && event != 32 && event != 64) {
            code = ZRCOL_BAD_EVENT;
            break;
        }
        if (type == ZRCOL_MSG_ADDCALLBACK) {
            c.names[event].insert("");
        } else {
            zrCollectionNameList* nl = nullptr;
            if (in.getNextParameter(nl) < 0 || !nl) {
                bad();
                break;
            }
            for (int i = 0; i < nl->count; ++i)
                if (nl->names[i] && *nl->names[i]) c.names[event].insert(nl->names[i]);
            zrCollectionFreeNameList(nl);
        }
        r.setParameter(0, dynamicParm);
        sendTo(&c, r);
        return;
    }
    case ZRCOL_MSG_EVALUATE:
    case ZRCOL_MSG_TESTOBJECTS: {
        if (!text(in, rule, true)) {
            bad();
            break;
        }
        std::vector<QZwObjectId> objs;
        if (type == ZRCOL_MSG_TESTOBJECTS) {
            QZwObjectIdList* l = nullptr;
            if (in.getNextParameter(l) < 0 || !l) {
                bad();
                break;
            }
            objs.assign(l->object_ids, l->object_ids + l->count);
            QZwDbFreeObjectIdList(l);
        }
        if ((code = checkRule(rule, "", tree))) break;
        ev.universe = allObjects();
        if (type == ZRCOL_MSG_EVALUATE) objs = ev.universe;
        Members m = evalRule(ev, *tree, objs);
        r.setParameter(0, dynamicParm);
        replyList(r, m);
        sendTo(&c, r);
        return;
    }
    case ZRCOL_MSG_UNION:
    case ZRCOL_MSG_INTERSECT:
    case ZRCOL_MSG_LISTUNION:
    case ZRCOL_MSG_LISTINTERSECT: {
        Members b;
        if (!text(in, name, true)) {
            bad();
            break;
        }
        if (type == ZRCOL_MSG_UNION || type == ZRCOL_MSG_INTERSECT) {
            if (!text(in, name2)) {
                bad();
                break;
            }
            auto d2 = known(name2);
            if (d2 == defs.end()) break;
            b = d2->second.members;
        } else {
            QZwObjectIdList* l = nullptr;
            if (in.getNextParameter(l) < 0 || !l) {
                bad();
                break;
            }
            b.insert(l->object_ids, l->object_ids + l->count);
            QZwDbFreeObjectIdList(l);
        }
        auto d = known(name);
        if (d == defs.end()) break;
        const Members& a = d->second.members;
        Members out;
        if (type == ZRCOL_MSG_UNION || type == ZRCOL_MSG_LISTUNION)
            std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
        else
            std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
        r.setParameter(0, dynamicParm);
        replyList(r, out);
        sendTo(&c, r);
        return;
    }
    default:
        // An unknown request gets an error reply; the connection stays.
        code = ZRCOL_PARSE_INTERNAL;
        break;
    }
    r.deleteParameters();
    r.setParameter(code, dynamicParm);
    sendTo(&c, r);
}

void handleFirst(Conn& c, _APiMsg& in) {
    _APiMsg r(in.id());
    int value = 0;
    if (in.id() == ZRCOL_MSG_OPEN) {
        c.kind = 1;
        c.number = nextChannel++;
        r.setParameter(0, dynamicParm);
        r.setParameter(1, dynamicParm);
        r.setParameter(c.number, dynamicParm);
    } else if (in.id() == ZRCOL_MSG_NOTIFY_OPEN && in.getFirstParameter(value) == 0 && value > 0) {
        bool known = false;
        for (auto& o : conns) known = known || (o->kind == 1 && o->number == value);
        if (known && !notifyConnOf(*std::find_if(conns.begin(), conns.end(), [&](const std::unique_ptr<Conn>& o) {
                return o->kind == 1 && o->number == value;
            })->get())) {
            c.kind = 2;
            c.number = value;
            r.setParameter(0, dynamicParm);
        } else {
            r.setParameter(ZRCOL_CONNECTION_LOST, dynamicParm);
        }
    } else {
        r.setParameter(ZRCOL_NOT_INIT, dynamicParm);
    }
    sendTo(&c, r);
}

// ---- connections -----------------------------------------------------------------

const char* const kClientsFile = "/usr/QZ/conf/zrcold.clients";
QZstationList stations;

Conn* connOf(QZdConn* qc) { return static_cast<Conn*>(qzdUserData(qc)); }

// A peer that is neither this host nor a listed station is closed at once;
// the others learn here, from what the daemon verified, whether they may
// change definitions.
bool onAccept(QZdConn* qc) {
    const QZdPeer& peer = qzdPeer(qc);
    const sockaddr* sa = reinterpret_cast<const sockaddr*>(&peer.address);
    if (!stations.admits(sa)) {
        qzdLog("refused a connection from %s: not a listed station", peer.host.c_str());
        return false;
    }
    auto c = std::make_unique<Conn>();
    c->id = qzdConnId(qc);
    if (peer.loopback) c->mayChange = peer.trusted;
    else c->mayChange = stations.find(sa)->readWrite;
    qzdSetUserData(qc, c.get());
    conns.push_back(std::move(c));
    return true;
}

// A request channel takes its notification channel with it.
void onClose(QZdConn* qc) {
    Conn* c = connOf(qc);
    if (!c) return;
    if (c->kind == 1)
        if (Conn* n = notifyConnOf(*c))
            if (QZdConn* nq = qzdFindConn(n->id)) qzdClose(nq);
    conns.erase(std::remove_if(conns.begin(), conns.end(), [&](const std::unique_ptr<Conn>& o) { return o.get() == c; }),
                conns.end());
}

// One whole message; bytes that are no message end the connection.
void onMessage(QZdConn* qc, const char* msg, size_t len) {
    Conn* c = connOf(qc);
    _APiMsg in;
    if (!c || qzdDecodeMsg(msg, len, in) < 0) {
        qzdClose(qc);
        return;
    }
    if (c->kind == 0) {
        handleFirst(*c, in);
        // An opened channel is a client's for as long as it likes.
        if (c->kind != 0) qzdSetIdleDeadline(qc, 0);
    } else if (c->kind == 1) {
        handleRequest(*c, in);
    }
    // Notification channels carry nothing from the client.
}

void usage() {
    fprintf(stderr, "usage: zrcold [-p port] [-i reread-seconds]\n");
    exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    int plainPort = 0;
    int interval = 60;
    if (const char* e = getenv("ZRCOLD_REREAD_INTERVAL")) interval = atoi(e);
    int opt;
    while ((opt = getopt(argc, argv, "p:i:")) != -1) {
        if (opt == 'p') plainPort = atoi(optarg);
        else if (opt == 'i') interval = atoi(optarg);
        else usage();
    }
    if (interval <= 0) interval = 60;
    if (const char* e = getenv("ZRCOLD_OUTPUT_LIMIT")) {
        long long v = atoll(e);
        if (v > 0) outputLimit = size_t(v);
    }

    QZdDescription d;
    d.name = "zrcold";
    d.pidFile = "zrcold.pid";
    d.logFile = "zrcold.log";
    d.caps.outputCap = outputLimit;
    d.caps.maxConnections = 512;
    // The skeleton counts a local user by its uid, a station by its address.
    d.caps.maxPerPeer = kPerClient;
    if (qzdInit(d) < 0) return 1;

    if (QZwDbInit() < 0)
        return qzdFail(std::string("cannot open the object database: ") + QZwErrorMsg(QZwError()));
    if (!ensureFields())
        return qzdFail(std::string("cannot create the collection fields: ") + QZwErrorMsg(QZwError()));
    defs = readDefinitions();
    {
        Eval ev;
        ev.universe = allObjects();
        for (auto& def : defs) {
            def.second.members = collectionMembers(ev, def.first);
            def.second.stamp = long(time(nullptr));
        }
    }

    std::string why;
    std::vector<std::string> notes;
    if (!stations.load(kClientsFile, true, &why, &notes)) qzdLog("%s", why.c_str());
    for (const std::string& n : notes) qzdLog("%s", n.c_str());
    int port = plainPort > 0 ? QZwGetServicePort(nullptr, plainPort) : QZwGetServicePort("zrcold", 1664);
    QZdListener l;
    l.tcpPort = ntohs(uint16_t(port));
    // Without listed stations nobody but this host has a reason to connect.
    l.bindAddress = stations.empty() ? "127.0.0.1" : "";
    l.zrotFrames = true;
    l.framing = qzdFrameChannelMsg;
    l.onAccept = onAccept;
    l.onMessage = onMessage;
    l.onClose = onClose;
    if (qzdListen(l) < 0) return qzdFail("cannot listen on port " + std::to_string(l.tcpPort) + ": " + strerror(errno));

    qzdEvery(interval * 1000, reread);
    // The connections are the skeleton's to close (their close hooks still
    // run after this); only the database is let go here.
    qzdOnExit([] { QZwDone(); });
    return qzdRun();
}
