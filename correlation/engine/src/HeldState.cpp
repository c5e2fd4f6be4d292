// Held events handed from one instance of a rule set to another.
#include "heldstate.h"

#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "corrdef.h"
#include "delaydnodes.h"
#include "dnode.h"
#include "eventpducodec.h"
#include "joindnodes.h"
#include "threshdnode.h"
#include "zrevent.h"

namespace {

// Moves the events that delay, join and threshold nodes hold from one rule-set instance to
// another, either directly or by way of text lines. heldNodes() walks a definition and gives each
// such node an identity of kind, label and ordinal. handOverHeldState() and restoreHeldState()
// look up the target node by that identity and put events in through keepHeldEvent().
// heldStateText() writes one line per event and restoreHeldState() reads it field by field, so the
// two must change together.
bool holdsEvents(Dnode* n) {
    return n->asAttrDelayDnode() || n->asAgentJoinDnode() || n->asAttrJoinDnode() || n->asEventThreshDnode();
}

// Goes depth first and folds a slot part into its base node before the seen test, so a node
// reached by several links or parts is listed once and a cycle ends.
void walk(Dnode* n, std::set<Dnode*>& seen, std::map<std::pair<std::string, std::string>, int>& count,
          std::vector<HeldNode>& out) {
    n = n->baseSlotDnode();
    if (!seen.insert(n).second) return;
    if (holdsEvents(n)) {
        HeldNode h;
        h.kind = n->typeName().c_str();
        h.label = n->getLabel();
        // Nodes alike in kind and label are numbered in walk order, the first 0 and the second 1.
        // Two definitions therefore pair such nodes correctly only if both are walked in the same
        // order.
        h.ordinal = count[{h.kind, h.label}]++;
        h.node = n;
        out.push_back(h);
    }
    for (DnodeIterator c = n->children(); c(); ++c) walk(c(), seen, count, out);
}

// Input 2 is the part in slot 2; any other number means the node itself. Null says there is no
// join half there, and callers pass over it.
HalfJoinDnode* joinHalf(Dnode* n, int input) {
    Dnode* part = input == 2 ? n->getBySlot(2) : n;
    if (part == nullptr) return nullptr;
    if (PriHalfJoinDnode* p = part->asPriHalfJoinDnode()) return p;
    if (SecHalfJoinDnode* s = part->asSecHalfJoinDnode()) return s;
    return nullptr;
}

const char kHex[] = "0123456789abcdef";

std::string hex(const void* data, size_t n) {
    std::string s;
    s.reserve(n * 2 + 1);
    const auto* b = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
        s += kHex[b[i] >> 4];
        s += kHex[b[i] & 15];
    }
    // An empty text still makes a field.
    return s.empty() ? "-" : s;
}

// Takes lower-case digits only, as hex() writes them: "4a" gives 4 * 16 + 10 = 74. On false, out
// may hold the bytes decoded so far.
bool unhex(const std::string& s, std::string* out) {
    out->clear();
    if (s == "-") return true;
    if (s.size() % 2) return false;
    for (size_t i = 0; i < s.size(); i += 2) {
        auto v = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
        int hi = v(s[i]), lo = v(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out->push_back(char(hi * 16 + lo));
    }
    return true;
}

// Shifts by the difference: a time at 100 that should be 40 gets -60 added.
void setSeconds(AotTimeInfo& t, long when) { t += when - long(t.seconds()); }

// One instance, as it was: its id, its time and its trap.
EventInst* instFrom(unsigned long cid, long when, const std::string& bytes) {
    QZsnmpPdu* pdu = newEventPdu(reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()));
    if (pdu == nullptr) return nullptr;
    const uint32_t next = CorrelationEventID::nextCorrelationID;
    // The shared counter holds the saved id only while the instance is constructed, then gets its
    // old value back, so restoring does not disturb the numbering of new events. A PDU that cannot
    // be built returns before the counter is touched.
    CorrelationEventID::nextCorrelationID = uint32_t(cid);
    auto* inst = new EventInst(pdu);
    CorrelationEventID::nextCorrelationID = next;
    setSeconds(inst->time(), when);
    return inst;
}

}  // namespace

std::string HeldNode::describe() const { return kind + " '" + label + "'"; }

std::vector<HeldNode> heldNodes(CorrelationDef& def) {
    std::vector<HeldNode> out;
    std::set<Dnode*> seen;
    std::map<std::pair<std::string, std::string>, int> count;
    for (DnodeIterator c = def.root().children(); c(); ++c) walk(c(), seen, count, out);
    return out;
}

// Delays and thresholds report all their events as input 1; joins list input 1 before input 2,
// each from its oldest entry, so events are added again in that order.
std::vector<HeldEvent> heldEventsOf(Dnode* node) {
    std::vector<HeldEvent> out;
    if (AttrDelayDnode* d = node->asAttrDelayDnode()) {
        for (SavedEvents::Entry* e = d->saved().oldest(); e; e = e->next) out.push_back({1, e->event});
    } else if (EventThreshDnode* t = node->asEventThreshDnode()) {
        std::vector<EventData*> events;
        t->heldEvents(events);
        for (EventData* e : events) out.push_back({1, e});
    } else {
        for (int input : {1, 2})
            if (HalfJoinDnode* h = joinHalf(node, input))
                for (SavedEvents::Entry* e = h->saved().oldest(); e; e = e->next) out.push_back({input, e->event});
    }
    return out;
}

bool keepHeldEvent(Dnode* node, int input, EventData* e) {
    if (AttrDelayDnode* d = node->asAttrDelayDnode()) return input == 1 && d->keepHeld(e);
    if (EventThreshDnode* t = node->asEventThreshDnode()) {
        if (input != 1) return false;
        t->keepHeld(e);
        return true;
    }
    HalfJoinDnode* h = joinHalf(node, input);
    return h && h->keepHeld(e);
}

namespace {
void emptyNode(Dnode* node) {
    if (AttrDelayDnode* d = node->asAttrDelayDnode()) d->saved().clear();
    // A threshold has no saved list to clear, so its collections are expired with a time far in
    // the future. Half the maximum leaves room for sums with it.
    if (EventThreshDnode* t = node->asEventThreshDnode()) t->expireCollections(std::numeric_limits<time_t>::max() / 2);
    for (int input : {1, 2})
        if (HalfJoinDnode* h = joinHalf(node, input)) h->saved().clear();
}
}  // namespace

// Each event of a source node is either kept or lost. If a node holds 5 and the target takes 3,
// kept grows by 3, dropped by 2, and one droppedFrom entry names the node with "2 events". Without
// a matching target all 5 are lost.
HandOverResult handOverHeldState(CorrelationDef& from, CorrelationDef& to) {
    HandOverResult r;
    std::map<std::tuple<std::string, std::string, int>, Dnode*> target;
    for (const HeldNode& h : heldNodes(to)) target[{h.kind, h.label, h.ordinal}] = h.node;
    for (const HeldNode& h : heldNodes(from)) {
        const std::vector<HeldEvent> events = heldEventsOf(h.node);
        if (events.empty()) continue;
        auto found = target.find({h.kind, h.label, h.ordinal});
        long lost = 0;
        for (const HeldEvent& e : events) {
            if (found != target.end() && keepHeldEvent(found->second, e.input, e.event))
                ++r.kept;
            else
                ++lost;
        }
        if (lost) r.droppedFrom.push_back(h.describe() + ": " + std::to_string(lost) + " events");
        r.dropped += lost;
        // Comes after the events were offered to the target, since clearing a saved list gives up
        // its references. Events that were not kept go here too.
        emptyNode(h.node);
    }
    return r;
}

std::string heldStateText(const std::string& ruleSet, CorrelationDef& def, QZsnmpSession* session) {
    std::string out;
    for (const HeldNode& h : heldNodes(def))
        for (const HeldEvent& e : heldEventsOf(h.node)) {
            std::ostringstream line;
            // The rule-set name and label are in hex because the reader splits at white space; the
            // kind is written as it is and so must hold none.
            line << "event " << hex(ruleSet.data(), ruleSet.size()) << " " << h.kind << " "
                 << hex(h.label.data(), h.label.size()) << " " << h.ordinal << " " << e.input << " "
                 << long(e.event->time().seconds()) << " " << e.event->instanceCount();
            // One instance that cannot be encoded leaves the whole event out, so a line never
            // carries fewer instances than its count says.
            bool whole = true;
            EventInstCollection insts = e.event->instances();
            for (int i = 0; i < e.event->instanceCount() && whole; ++i) {
                EventInst* inst = insts[i];
                uint8_t buf[4500];
                int len = int(sizeof buf);
                whole = inst && inst->pdu() && encodeEventPdu(session, inst->pdu(), buf, &len) == 0 && len > 0;
                if (whole)
                    line << " " << inst->cid() << " " << long(inst->time().seconds()) << " " << hex(buf, size_t(len));
            }
            if (whole) out += line.str() + "\n";
        }
    return out;
}

// Returns the number of events kept. Refused lines are added to dropped, which is not reset here
// and may be null.
long restoreHeldState(const std::string& ruleSet, CorrelationDef& def, const std::string& text, long* dropped) {
    std::map<std::tuple<std::string, std::string, int>, Dnode*> target;
    for (const HeldNode& h : heldNodes(def)) target[{h.kind, h.label, h.ordinal}] = h.node;
    const std::string name = hex(ruleSet.data(), ruleSet.size());
    // The lines of other rule sets are passed over by their first words.
    const std::string mine = "event " + name + " ";
    long kept = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // The prefix ends in a space, so rule set "a" (61) does not match a line of "ab" (6162).
        // Lines passed over count neither as kept nor as dropped.
        if (line.compare(0, mine.size(), mine) != 0) continue;
        std::istringstream f(line);
        std::string word, rs, kind, labelHex, label;
        int ordinal = 0, input = 0, count = 0;
        long when = 0;
        if (!(f >> word >> rs) || word != "event" || rs != name) continue;
        // The count is checked against the capacity before any instance is read, so a damaged line
        // cannot overfill the event.
        bool good = bool(f >> kind >> labelHex >> ordinal >> input >> when >> count) && unhex(labelHex, &label) &&
                    count > 0 && count <= EventInstVector::kCapacity;
        auto node = target.find({kind, label, ordinal});
        good = good && node != target.end();
        EventData* e = good ? new EventData : nullptr;
        // This reference spans the filling and the offer to the node; giving it up at the end
        // leaves the event to the node, if it was taken.
        if (e) ZR_REF(e, "restoreHeldState()");
        for (int i = 0; good && i < count; ++i) {
            unsigned long cid = 0;
            long at = 0;
            std::string pduHex, bytes;
            EventInst* inst = nullptr;
            // The order matters: the instance is built only once its three fields were read and
            // the hex decoded.
            good = bool(f >> cid >> at >> pduHex) && unhex(pduHex, &bytes) && (inst = instFrom(cid, at, bytes));
            if (good) *e += inst;
        }
        if (good) {
            setSeconds(e->time(), when);
            good = keepHeldEvent(node->second, input, e);
        }
        if (good)
            ++kept;
        else if (dropped)
            ++*dropped;
        if (e) ZR_UNREF(e, "restoreHeldState()");
    }
    return kept;
}
