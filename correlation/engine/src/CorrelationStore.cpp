// The correlation store: records of a rule-set file, their reading, writing
// and the making of a node from its kind name.
#include <cstdlib>
#include <cstring>
#include <istream>
#include <memory>
#include <new>
#include <ostream>
#include <string>

#include "actiondnode.h"
#include "aotlog.h"
#include "checkroutednode.h"
#include "comparemibdnode.h"
#include "corrdnode.h"
#include "corrstore.h"
#include "delaydnodes.h"
#include "dnode.h"
#include "eventattrdnode.h"
#include "globaldnodes.h"
#include "joindnodes.h"
#include "pagednode.h"
#include "rulesetdnode.h"
#include "setmibdnode.h"
#include "setstatednode.h"
#include "threshdnode.h"
#include "trapdnodes.h"
#include "userexitdnode.h"
#include "zrcollcmpdnode.h"
#include "zrfielddnodes.h"

// Turns a rule set into text records and back. For loading, CorrelationStore::read fills the list
// with DnodeStore records, createDnode gives each one its node from the kind table, and
// CorrelationDef then resolves the links by tag, which needs the nodes made first. For storing,
// findOrCreate makes one record per node, its class name, data and links are set, and write puts
// out the text. The store owns its records, and a record owns its links and holds one reference on
// its node. The counter is shared by all stores of the process and moves on with each generated
// tag.
int DnodeTag::tagCounter = 1;

// With unique set, the counter's value is appended to the name and the counter steps on: "Join" at
// counter 7 becomes "Join7". Tags read from a file are taken as they stand, because the links in
// that file name them literally.
void DnodeTag::set(const zrString& name, bool unique) {
    if (!unique) {
        text_ = name;
        return;
    }
    std::string s(name.c_str() ? name.c_str() : "", size_t(name.length()));
    s += std::to_string(tagCounter++);
    text_ = s.c_str();
}

std::ostream& operator<<(std::ostream& os, const DnodeTag& tag) { return os << tag.text(); }

// Splits at the first dot: "Join7.2" gives tag "Join7" and slot 2. A token without a dot, or
// starting with one, is the tag as a whole and slot_ keeps its initial value.
DnodeLink::DnodeLink(const zrString& token) {
    std::string t(token.c_str() ? token.c_str() : "", size_t(token.length()));
    size_t dot = t.find('.');
    if (dot != std::string::npos && dot > 0) {
        DnodeTag::set(zrString(t.substr(0, dot).c_str()), false);
        // Base 0 lets the digits choose the radix, so "010" is read as 8; text that is no number
        // gives 0.
        slot_ = int(std::strtol(t.c_str() + dot + 1, nullptr, 0));
    } else {
        DnodeTag::set(token, false);
    }
}

std::ostream& operator<<(std::ostream& os, const DnodeLink& link) {
    os << link.text();
    // Slot 1 is written as the bare tag, which CorrelationDef::addLinks takes as a link to the
    // node itself; only higher slots need the suffix.
    if (link.slot() > 1) os << "." << link.slot();
    return os;
}

// ---- DnodeStore ------------------------------------------------------------

DnodeStore::DnodeStore() {
    AOT_TRACE(AOT_STORE) << "creating a DnodeStore. (" << static_cast<const void*>(this) << ")" << std::endl;
}

// The name serves only as the start of the generated tag; className_ is not set from it. The
// reference taken here is given back in the destructor.
DnodeStore::DnodeStore(const zrString& name, Dnode* node) : tag_(name, true), dnode_(node) {
    AOT_TRACE(AOT_STORE) << "creating a DnodeStore (" << static_cast<const void*>(this) << ") " << name << std::endl;
    ZR_REF(dnode_, "DnodeStore()");
}

DnodeStore::DnodeStore(const zrString& name, Dnode* node, const zrString& className) : DnodeStore(name, node) {
    className_ = className;
}

DnodeStore::~DnodeStore() {
    AOT_TRACE(AOT_STORE) << "destroying a DnodeStore (" << static_cast<const void*>(this) << ")" << std::endl;
    ZR_UNREF(dnode_, "~DnodeStore()");
    _ListIter it(this);
    // The list holds untyped pointers, so the links are deleted here by their real type before
    // clear() drops the entries.
    for (void* p = it(); p; ++it, p = it()) delete static_cast<DnodeLink*>(p);
    clear();
}

namespace {
constexpr int kLineBuffer = 10000;

// A line of at most kLineBuffer - 1 characters and its line feed; the
// last line of a text may lack the feed (an editor that leaves it off must
// not lose the record).
bool readLine(std::istream& in, char* buf) {
    in.getline(buf, kLineBuffer);
    // getline fails at the end of the text and on a line too long for the buffer. A last line
    // without its feed sets only the end-of-file state, so it still counts as read.
    return !in.fail();
}
}  // namespace

// A record is two lines: a header of tag, class name and links, such as "Join7 AgentJoin Trap3
// Trap4.2", then the node's data. Returns -1 if either line can't be read; links already inserted
// then go with the record, which the caller deletes.
int DnodeStore::read(std::istream& in) {
    std::unique_ptr<char[]> buf(new (std::nothrow) char[kLineBuffer]);
    if (!buf || !readLine(in, buf.get())) return -1;
    zrcString header(buf.get());
    zrTokenizer t(header);
    zrcString tok;
    t.nextToken(tok);
    tag_.set(tok, false);
    dnode_ = nullptr;
    t.skipToken();
    t.nextToken(className_);
    t.skipToken();
    for (;;) {
        t.nextToken(tok);
        // An empty token marks the end of the header, so a record without links ends the loop on
        // its first pass.
        if (tok.length() == 0) break;
        auto* link = new (std::nothrow) DnodeLink(tok);
        if (link == nullptr || insert(link) != 0) {
            delete link;
            AOT_ERROR << "new failed" << std::endl;
        }
        t.skipToken();
    }
    if (!readLine(in, buf.get())) return -1;
    data_ = zrString(buf.get());
    return 0;
}

namespace {
// Pairs the kind name used in rule set files with a function making an empty node. The constructor
// arguments in the table are placeholders, as createDnode loads the real values from the data
// line. Changing a name makes files that use it unreadable.
struct Kind {
    const char* name;
    Dnode* (*make)();
};
// The reader's table, in its order; kinds this engine has not got yet are
// missing and read as unknown.
const Kind kinds[] = {
    {"GenericID", [] { return static_cast<Dnode*>(new GenericIDDnode(0)); }},
    {"SpecificID", [] { return static_cast<Dnode*>(new SpecificIDDnode(0)); }},
    {"AgentAddr", [] { return static_cast<Dnode*>(new AgentAddrDnode); }},
    {"Enterprise", [] { return static_cast<Dnode*>(new EnterpriseDnode(nullptr)); }},
    {"TrapID", [] { return static_cast<Dnode*>(new TrapIDDnode); }},
    {"EventAttr", [] { return static_cast<Dnode*>(new EventAttrDnode); }},
    {"Action", [] { return static_cast<Dnode*>(new ActionDnode); }},
    {"Root", [] { return static_cast<Dnode*>(new RootDnode); }},
    {"RuleSet", [] { return static_cast<Dnode*>(new RuleSet(nullptr)); }},
    {"ForwardCorr", [] { return static_cast<Dnode*>(new ForwardCorrDnode); }},
    {"BlockCorr", [] { return static_cast<Dnode*>(new BlockCorrDnode); }},
    {"ResolvedCorr", [] { return static_cast<Dnode*>(new ResolvedCorrDnode); }},
    {"OverrideCorr", [] { return static_cast<Dnode*>(new OverrideCorrDnode); }},
    {"CauseCorr", [] { return static_cast<Dnode*>(new CauseCorrDnode); }},
    {"UserExit", [] { return static_cast<Dnode*>(new UserExitDnode); }},
    {"SetMIBDnode", [] { return static_cast<Dnode*>(new SetMIBDnode); }},
    {"SetState", [] { return static_cast<Dnode*>(new SetStateDnode); }},
    {"Page", [] { return static_cast<Dnode*>(new PageDnode); }},
    {"CompareMIBDnode", [] { return static_cast<Dnode*>(new CompareMIBDnode); }},
    {"SetZRField", [] { return static_cast<Dnode*>(new SetZRFieldDnode); }},
    {"ZRFldCmp", [] { return static_cast<Dnode*>(new ZRFldCmpDnode); }},
    {"ZRQryColl", [] { return static_cast<Dnode*>(new ZRCollCmpDnode(nullptr, nullptr, 0)); }},
    {"CheckRoute", [] { return static_cast<Dnode*>(new CheckRouteDnode); }},
    {"AgentJoin", [] { return static_cast<Dnode*>(new AgentJoinDnode); }},
    {"AttrJoin", [] { return static_cast<Dnode*>(new AttrJoinDnode); }},
    {"SetGlobal", [] { return static_cast<Dnode*>(new SetGlobalDnode); }},
    {"GVCompare", [] { return static_cast<Dnode*>(new GVCompareDnode); }},
    {"EventThresh", [] { return static_cast<Dnode*>(new EventThreshDnode); }},
    {"AttrDelay", [] { return static_cast<Dnode*>(new AttrDelayDnode); }},
};

const Kind* kindNamed(const zrString& kind) {
    for (const Kind& k : kinds)
        if (kind == k.name) return &k;
    return nullptr;
}
}  // namespace

Dnode* createDnodeOfKind(const zrString& kind) {
    const Kind* k = kindNamed(kind);
    return k ? k->make() : nullptr;
}

// Lets CorrelationDef::store check a kind without making a node, so that a record the reader would
// refuse is found before anything is written.
bool knownDnodeKind(const zrString& kind) { return kindNamed(kind) != nullptr; }

// An unknown kind also gives 1, so the result doesn't show that the kind exists.
int dnodeKindParts(const zrString& kind) {
    // The joins and the delay are two nodes, the second fed as part 2.
    return kind == "AgentJoin" || kind == "AttrJoin" || kind == "AttrDelay" ? 2 : 1;
}

// Expects a record without a node, as read leaves it: setDnode keeps a node already there, and the
// new one would then not be held by the record.
Dnode* DnodeStore::createDnode() {
    Dnode* node = createDnodeOfKind(className_);
    if (node == nullptr) {
        AOT_ERROR << "unknown class name: '" << className_ << "'" << std::endl;
        return nullptr;
    }
    // A failed load is logged but the node is kept, so links to this record still find a target.
    // Only an unknown kind gives null.
    if (node->load(data_) != 0) {
        AOT_ERROR << "load failed for " << className_ << std::endl;
        AOT_ERROR << "data =" << data_ << std::endl;
    }
    setDnode(node);
    return node;
}

void DnodeStore::setDnode(Dnode* node) {
    // The first node stays; replacing it would leave its reference unreleased.
    if (dnode_ != nullptr) return;
    AOT_TRACE(AOT_STORE) << "setting dnode for a DnodeStore. (" << static_cast<const void*>(this) << ")"
                         << "dn=" << static_cast<const void*>(node) << std::endl;
    dnode_ = node;
    ZR_REF(dnode_, "DnodeStore::setDnode()");
}

int DnodeStore::setClassName(const zrString& name) {
    AOT_TRACE(AOT_STORE) << "classname= " << name << " for (" << static_cast<const void*>(this) << ")" << std::endl;
    className_ = name;
    return 0;
}

int DnodeStore::setStoreData(const zrTokenString& data) {
    data_ = data;
    return 0;
}

void DnodeStore::addLink(const DnodeTag& tag, int slot) {
    auto* link = new (std::nothrow) DnodeLink(tag, slot);
    if (link == nullptr || insert(link) != 0) {
        delete link;
        AOT_ERROR << "new failed" << std::endl;
    }
}

// Must mirror read: tag, class name and links on one line, the data on the next. The data must
// hold no line feed, or the reader would take its rest as the next header.
void DnodeStore::write(std::ostream& out) const {
    out << tag_ << " " << className_;
    _ListIter it(const_cast<DnodeStore*>(this));
    for (void* p = it(); p; ++it, p = it()) out << " " << *static_cast<DnodeLink*>(p);
    out << "\n" << std::flush;
    out << data_ << "\n" << std::flush;
}

std::ostream& operator<<(std::ostream& os, const DnodeStore& record) {
    os << "DnodeStore(";
    record.write(os);
    return os << ")";
}

// ---- CorrelationStore ------------------------------------------------------

CorrelationStore::CorrelationStore() {
    AOT_TRACE(AOT_LIFECYCLE) << "creating CorrelationStore " << static_cast<const void*>(this) << std::endl;
}

// Deleting a record gives up its node reference, so nodes that must outlive the store need another
// holder by then.
CorrelationStore::~CorrelationStore() {
    _ListIter it(this);
    for (void* p = it(); p; ++it, p = it()) delete static_cast<DnodeStore*>(p);
    clear();
}

int CorrelationStore::read(std::istream& in) {
    AOT_TRACE(AOT_STORE) << "entry trace" << std::endl;
    int rc = 0;
    // A text ending in a line feed is not yet at end of file after its last record, so one more
    // read is tried and fails; that is the normal end. Records read before a failure stay in the
    // store, and the result is 0 either way.
    while (rc == 0 && !in.eof()) {
        auto* record = new (std::nothrow) DnodeStore;
        if (record == nullptr) break;
        rc = record->read(in);
        if (rc == 0) {
            AOT_TRACE(AOT_STORE) << "return from read for ds=" << *record << std::endl;
            add(record);
        } else {
            delete record;
        }
    }
    AOT_TRACE(AOT_STORE) << "exit trace" << std::endl;
    return 0;
}

void CorrelationStore::write(std::ostream& out) const {
    _ListIter it(const_cast<CorrelationStore*>(this));
    for (void* p = it(); p; ++it, p = it()) static_cast<DnodeStore*>(p)->write(out);
}

std::ostream& operator<<(std::ostream& os, const CorrelationStore& store) {
    store.write(os);
    return os;
}

// Searches the list from the start, so the cost grows with the number of records. Null finds
// nothing, even if a record has no node yet.
DnodeStore* CorrelationStore::findByDnode(Dnode* node) const {
    if (node == nullptr) return nullptr;
    CorrelationStoreIter it(*const_cast<CorrelationStore*>(this));
    for (DnodeStore* record = it.current(); record != nullptr; it.advance(), record = it.current())
        if (record->holdsDnode(node)) return record;
    return nullptr;
}

// The first record with the tag wins. A link may be passed as the tag: "Join7.2" finds record
// "Join7", and the caller picks the part by slot.
DnodeStore* CorrelationStore::findByTag(const DnodeTag& tag) const {
    CorrelationStoreIter it(*const_cast<CorrelationStore*>(this));
    for (DnodeStore* record = it.current(); record != nullptr; it.advance(), record = it.current())
        if (record->hasTag(tag)) return record;
    return nullptr;
}

DnodeStore* CorrelationStore::first() const {
    _ListIter it(const_cast<CorrelationStore*>(this));
    return static_cast<DnodeStore*>(it());
}

// A node already recorded keeps its record and tag, and the name is ignored. A new record has no
// class name or data yet; the caller sets them, as CorrelationDef::collectDnodes does.
DnodeStore* CorrelationStore::findOrCreate(const zrString& name, Dnode* node) {
    if (DnodeStore* found = findByDnode(node)) return found;
    auto* record = new (std::nothrow) DnodeStore(name, node);
    if (record == nullptr || insert(record) != 0) {
        // Deleting the record also gives back the node reference its constructor took.
        delete record;
        AOT_ERROR << "new failed for DnodeStore " << name << std::endl;
        return nullptr;
    }
    return record;
}

DnodeStore* CorrelationStore::setClassName(Dnode* node, const zrString& name) {
    DnodeStore* record = findByDnode(node);
    if (record == nullptr) {
        AOT_ERROR << "Dnode " << static_cast<const void*>(node) << " not in the correlation store" << std::endl;
        return nullptr;
    }
    record->setClassName(name);
    return record;
}

DnodeStore* CorrelationStore::setStoreData(Dnode* node, const zrTokenString& data) {
    DnodeStore* record = findByDnode(node);
    if (record == nullptr) {
        AOT_ERROR << "Dnode " << static_cast<const void*>(node) << " not in the correlation store" << std::endl;
        return nullptr;
    }
    record->setStoreData(data);
    return record;
}

// The source must already have a record, and this is checked first so that a failed call adds no
// target. A target met for the first time gets a record whose class name and data must be set
// before write.
void CorrelationStore::addLink(Dnode* source, Dnode* target, int slot) {
    DnodeStore* from = findByDnode(source);
    if (from == nullptr) {
        AOT_ERROR << "Cannot find source dnode " << static_cast<const void*>(source) << std::endl;
        return;
    }
    DnodeStore* to = findOrCreate(zrString(""), target);
    if (to == nullptr) {
        AOT_ERROR << "Cannot add target dnode " << static_cast<const void*>(target) << std::endl;
        return;
    }
    from->addLink(to->tag(), slot);
}
