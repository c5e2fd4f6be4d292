// The rule node base, its child list and its signature buffer; the root and
// rule-set nodes at the top of every tree.
#include <cstdio>
#include <cstring>
#include <new>
#include <ostream>

#include "actionprocessor.h"
#include "aotlog.h"
#include "corraction.h"
#include "corrdnode.h"
#include "dnode.h"
#include "nodework.h"
#include "rulesetdnode.h"
#include "zrevent.h"
#include "zrtoken.h"

int32_t LabeledObject::globalDnodeID = 0;

LabeledObject::LabeledObject(const char* label) : id_(++globalDnodeID), label_(label) {}

std::ostream& operator<<(std::ostream& os, const LabeledObject& o) {
    return os << "(Label=" << o.argumentText() << ", Desc=" << o.label() << ")";
}

// ---- DnodeCollection -------------------------------------------------------

void DnodeCollection::add(Dnode* node) {
    if (insert(node) == 0) ZR_REF(node, "DnodeCollection::add()");
}

void DnodeCollection::remove(Dnode* node) {
    if (!isIn(node)) return;
    _List::remove(node);
    ZR_UNREF(node, "DnodeCollection::remove()");
}

void DnodeCollection::releaseAll() {
    // The list is emptied first: a node deleted here may reach back into it.
    _List held(*this);
    clear();
    _ListIter it(held);
    for (void* p = it(); p; ++it, p = it()) ZR_UNREF(static_cast<Dnode*>(p), "DnodeCollection::releaseAll()");
}

// ---- Dnode -----------------------------------------------------------------

Dnode::Dnode() : LabeledObject(nullptr) {
    AOT_TRACE(AOT_LIFECYCLE) << "CONSTRUCTING Dnode     " << static_cast<const void*>(this) << std::endl;
}

Dnode::~Dnode() { children_.releaseAll(); }

Dnode* Dnode::Append_dnode(Dnode* child) {
    if (!isBaseSlot()) return baseSlotDnode()->Append_dnode(child);
    if (child == nullptr) {
        AOT_ERROR << "Null pointer parameter to Dnode::Append_dnode\n" << std::flush;
        return nullptr;
    }
    children_.add(child);
    return child;
}

bool Dnode::resolve(EventData*) {
    AOT_ERROR << "Virtual function Dnode::resolve should never be called\n" << std::flush;
    return false;
}

int Dnode::processHeartbeat(const char* ruleSetName) { return heartbeatChildren(ruleSetName); }

void Dnode::enableEventExpiry() { enableEventExpiryChildren(); }

void Dnode::setup(DnodeSetup* setup) { setupChildren(setup); }

int Dnode::SetSig(ObjectSig&) {
    AOT_ERROR << "SetSig is unimplemented for a subclass of Dnode" << std::endl;
    return 0;
}

void Dnode::printAddress() { AotLog.current() << "DNODE:" << static_cast<const void*>(this) << std::endl; }

void Dnode::printStatus(const char*) {}

int Dnode::store(zrTokenString& out) {
    AOT_ERROR << "No store function implemented for dnode " << static_cast<const void*>(this) << std::endl;
    out.addToken("Dnode data");
    return -1;
}

int Dnode::load(const zrString& data) {
    AOT_ERROR << "No load function implemented for data:" << data << std::endl;
    return 1;
}

bool Dnode::resolveChildren(EventData* event) {
    if (!isBaseSlot()) return baseSlotDnode()->resolveChildren(event);
    bool taken = false;
    for (DnodeIterator it(children_); it(); ++it)
        if (it()->resolve(event)) taken = true;
    return taken;
}

int Dnode::heartbeatChildren(const char* ruleSetName) {
    if (!isBaseSlot()) return baseSlotDnode()->heartbeatChildren(ruleSetName);
    int sum = 0;
    for (DnodeIterator it(children_); it(); ++it) sum += it()->processHeartbeat(ruleSetName);
    return sum;
}

void Dnode::setupChildren(DnodeSetup* setup) {
    if (!isBaseSlot()) {
        baseSlotDnode()->setupChildren(setup);
        return;
    }
    for (DnodeIterator it(children_); it(); ++it) it()->setup(setup);
}

void Dnode::enableEventExpiryChildren() {
    for (DnodeIterator it(children_); it(); ++it) it()->enableEventExpiry();
}

int Dnode::Remove_dnode(Dnode* child) {
    children_.remove(child);
    return 1;
}

void Dnode::Remove_all_dnodes() { children_.releaseAll(); }

bool Dnode::sameSignature(Dnode* other) {
    ObjectSig mine(200), theirs(200);
    SetSig(mine);
    if (other) other->SetSig(theirs);
    return mine == theirs;
}

void Dnode::printTree(Dnode* node, int depth) {
    if (node == nullptr) return;
    std::ostream& os = AotLog.current();
    for (int i = 0; i < depth; ++i) os << "+  ";
    node->printAddress();
    zrcString prefix;
    for (int i = 0; i < depth; ++i) prefix.append("|  ");
    prefix.append("    ");
    node->printStatus(prefix.c_str());
    for (DnodeIterator it(node->children_); it(); ++it) printTree(it(), depth + 1);
}

// ---- ObjectSig -------------------------------------------------------------

ObjectSig::ObjectSig(int capacity)
    : capacity_(capacity > 0 ? capacity : 0), buffer_(capacity > 0 ? new (std::nothrow) char[size_t(capacity)] : nullptr) {
    if (buffer_ == nullptr) capacity_ = 0;
}

ObjectSig::~ObjectSig() { delete[] buffer_; }

int ObjectSig::add(const char* bytes, int length) {
    if (buffer_ == nullptr || bytes == nullptr || length <= 0) return 0;
    if (capacity_ <= used_ + length + 1) {
        int size = used_ + length + 101;
        char* grown = new (std::nothrow) char[size_t(size)];
        if (grown == nullptr) {
            delete[] buffer_;
            buffer_ = nullptr;
            capacity_ = 0;
            return 0;
        }
        std::memcpy(grown, buffer_, size_t(used_));
        delete[] buffer_;
        buffer_ = grown;
        capacity_ = size;
    }
    std::memcpy(buffer_ + used_, bytes, size_t(length));
    used_ += length;
    buffer_[used_++] = '\t';
    return 1;
}

int ObjectSig::add(const char* text) { return text ? add(text, int(std::strlen(text))) : 0; }

int ObjectSig::add(int number) {
    char b[32];
    int n = std::snprintf(b, sizeof b, " %d ", number);
    return add(b, n);
}

int ObjectSig::add(const zrString& s) { return add(s.c_str(), s.c_str() ? s.length() : 0); }

bool ObjectSig::operator==(const ObjectSig& other) const {
    if (used_ == 0 && other.used_ == 0) {
        AOT_ERROR << "invalid sig in ObjectSig::==" << std::endl;
        return false;
    }
    return used_ == other.used_ && buffer_ && other.buffer_ && std::memcmp(buffer_, other.buffer_, size_t(used_)) == 0;
}

std::ostream& operator<<(std::ostream& os, const ObjectSig& sig) {
    for (int i = 0; i < sig.used(); ++i) os << sig.buffer()[i];
    return os;
}

// ---- RootDnode, RuleSet ----------------------------------------------------

const char* DebugRulesetName = "zrcdebug.rs";

bool RootDnode::resolve(EventData* event) {
    AOT_TRACE(AOT_RESOLVE) << "RootDnode::resolve" << "RootDnode()" << " = TRUE " << std::endl;
    return resolveChildren(event);
}

int RootDnode::SetSig(ObjectSig& sig) {
    sig.add("RootDnode");
    return 1;
}

void RootDnode::printAddress() { AotLog.current() << "RootDnode" << std::endl; }

int RootDnode::store(zrTokenString& out) {
    out.addToken(getLabel());
    return 0;
}

int RootDnode::load(const zrString& data) {
    zrTokenReader r(data);
    setLabel(r.text());
    return 0;
}

RuleSet::RuleSet(const char* label) : forwardNode_(new ForwardCorrDnode) {
    if (label) setLabel(zrString(label));
    ZR_REF(forwardNode_, "RuleSet::RuleSet()");
}

RuleSet::~RuleSet() { ZR_UNREF(forwardNode_, "RuleSet::~RuleSet()"); }

namespace {
// The debug rule set traces everything for the length of one call.
class FullTrace {
public:
    explicit FullTrace(bool on) : on_(on), saved_(AotDebug.value()) {
        if (on_) AotDebug = AOT_NAMES;
    }
    ~FullTrace() {
        if (on_) AotDebug = saved_;
    }
    FullTrace(const FullTrace&) = delete;
    FullTrace& operator=(const FullTrace&) = delete;

private:
    bool on_;
    int32_t saved_;
};
}  // namespace

bool RuleSet::resolve(EventData* event) {
    EventInst* inst = event ? event->eventInst(0) : nullptr;
    if (debugRuleSet_ == 1) {
        AOT_ERROR << "RESOLVE ------------ ZRCDEBUG.RS ---------------" << std::endl;
        AOT_ERROR << "EVENT: ";
        if (inst) AotLog.current() << *inst;
        AotLog.current() << std::endl;
    }
    FullTrace full(debugRuleSet_ == 1);
    AOT_TRACE(AOT_RESOLVE) << "RuleSet::resolve()   RuleSetName =" << ruleSetName_ << std::endl;
    if (spareVerdict_ && spareVerdict_.use_count() == 1)
        *spareVerdict_ = nodework::Verdict{};
    else
        spareVerdict_ = std::make_shared<nodework::Verdict>();
    const std::shared_ptr<nodework::Verdict> verdict = spareVerdict_;
    bool result;
    {
        nodework::VerdictScope scope(verdict);
        result = resolveChildren(event);
    }
    if (inst && inst->isHandled() == 0 && passEvents_ != 0) {
        // Work beside the loop may still handle the event: the default
        // forward waits for it, and goes only when none did.
        if (verdict->handedIn == 0 || !nodework::afterWork(this, event, [this, verdict, inst] {
                if (!verdict->handled) forwardByDefault(inst);
            }))
            forwardByDefault(inst);
    }
    // The next rule set that sees the same event starts clean.
    if (inst) inst->setHandled(0);
    return result;
}

void RuleSet::forwardByDefault(EventInst* inst) {
    auto* action = new (std::nothrow) ForwardCorrAction(inst);
    if (action == nullptr) {
        AOT_ERROR << "new failed for rootdnode forwardaction" << std::endl;
        return;
    }
    ZR_REF(action, "RuleSet::resolve()");
    AOT_TRACE(AOT_RESOLVE) << "RuleSet::resolve()  FORWARDING event because ruleset default is 'pass' events"
                           << std::endl;
    AOT_TRACE(AOT_RESOLVE) << "RuleSet::resolve()  queueing event for forwarding:" << *inst << std::endl;
    forwardNode_->queueAction(action);
    ZR_UNREF(action, "RuleSet::resolve()");
}

int RuleSet::processHeartbeat(const char*) {
    if (debugRuleSet_ == 1) AOT_ERROR << "HEARTBEAT ---------- ZRCDEBUG.RS ---------------" << std::endl;
    FullTrace full(debugRuleSet_ == 1);
    return heartbeatChildren(ruleSetName_.c_str() ? ruleSetName_.c_str() : "");
}

void RuleSet::setup(DnodeSetup* setup) {
    forwardNode_->setup(setup);
    if (CorrDnodeSetup* c = setup ? setup->asCorrDnodeSetup() : nullptr) {
        if (ActionProcessor* p = c->actionProcessor()) {
            ruleSetName_ = p->correlationDefName();
            debugRuleSet_ = ruleSetName_ == DebugRulesetName ? 1 : 0;
        } else {
            AOT_ERROR << "tried to put rule set name into Dnode but actionProcessor is NULL" << std::endl;
        }
    }
    setupChildren(setup);
}

void RuleSet::printAddress() { AotLog.current() << "RuleSet " << ruleSetName_ << std::endl; }

int RuleSet::store(zrTokenString& out) {
    out.addToken(getLabel());
    out.addToken(passEvents_);
    return 0;
}

int RuleSet::load(const zrString& data) {
    zrTokenReader r(data);
    setLabel(r.text());
    passEvents_ = r.number();
    return 0;
}

std::ostream& operator<<(std::ostream& os, const RuleSet& rs) {
    return os << "RuleSet(" << rs.argumentText() << "," << rs.label() << ")";
}
