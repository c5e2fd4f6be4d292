// The correlation definition: a rule set and its file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <set>
#include <sstream>
#include <string>

#include "aotlog.h"
#include "qzwholefile.h"
#include "corrdef.h"
#include "corrstore.h"
#include "zrtoken.h"

namespace {
const char kRuleSetDir[] = "/usr/QZ/conf/rulesets/";
}

CorrelationDef::CorrelationDef() = default;

CorrelationDef::CorrelationDef(const char* name) : CorrelationDef() { load(name); }

CorrelationDef::CorrelationDef(const CorrelationDef&) : CorrelationDef() {
    AOT_ERROR << "function not implemented" << std::endl;
}

CorrelationDef::~CorrelationDef() {
    AOT_TRACE(AOT_LIFECYCLE) << "deleting correlationDefinition " << static_cast<const void*>(this) << std::endl;
    root_.Remove_all_dnodes();
    dropStore();
    for (Dnode* whole : heldWholes_) ZR_UNREF(whole, "~CorrelationDef()");
}

void CorrelationDef::holdWholesOfSecondInputs() {
    // A second input holds no reference on its whole node (the whole holds
    // the part), so a whole no parent reaches through its first input would
    // go with the store and leave its part without the node it belongs to.
    // A parent holding the whole is no proof it stays: that parent may be a
    // record nothing reaches, which goes with the store too. So every whole
    // whose part has a parent is held.
    _ListIter it(store_);
    for (void* p = it(); p; ++it, p = it()) {
        Dnode* node = static_cast<DnodeStore*>(p)->dnode();
        if (node == nullptr || node->numSlots() < 2 || !node->isBaseSlot()) continue;
        Dnode* part = node->getBySlot(2);
        if (part == nullptr || part->refcount() < 2) continue;
        ZR_REF(node, "CorrelationDef::holdWholesOfSecondInputs()");
        heldWholes_.push_back(node);
    }
}

void CorrelationDef::dropStore() {
    delete store_;
    store_ = nullptr;
}

int CorrelationDef::convertName(const char* name, char* buffer, int size) {
    if (name == nullptr) return -1;
    if (int(std::strlen(name) + std::strlen(kRuleSetDir)) >= size) return -1;
    std::snprintf(buffer, size_t(size), "%s%s", kRuleSetDir, name);
    return 0;
}

int CorrelationDef::pathOf(const char* name, char* path, const char* noName) {
    fileName_ = name ? name : "";
    loaded_ = false;
    if (name == nullptr) {
        AOT_ERROR << noName << std::endl;
        return -3;
    }
    // An absolute name must fit the buffer as a relative one must.
    int rc = name[0] == '/' ? (std::strlen(name) < size_t(kPathBuffer) ? (std::strcpy(path, name), 0) : -1)
                            : convertName(name, path, kPathBuffer);
    if (rc != 0) {
        AOT_ERROR << "Unable to convert ruleset name: " << name << std::endl;
        return -2;
    }
    return 0;
}

int CorrelationDef::load(const char* name) {
    char path[kPathBuffer];
    if (int rc = pathOf(name, path, "No filename provided for ruleset load")) return rc;
    int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    std::string text;
    if (fd >= 0) {
        char buf[65536];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, size_t(n));
        ::close(fd);
        if (n < 0) fd = -1;
    }
    if (fd < 0) {
        AOT_ERROR << "Open error for ruleset load:" << path << std::endl;
        return -1;
    }
    std::istringstream in(text);
    int rc = load(in);
    loaded_ = rc == 0;
    if (rc != 0) AOT_ERROR << "Unable to load ruleset name: " << path << " rc = " << rc << std::endl;
    return rc;
}

int CorrelationDef::load(std::istream& in) {
    dropStore();
    AOT_TRACE(AOT_STORE) << "entry trace" << std::endl;
    store_ = new (std::nothrow) CorrelationStore;
    if (store_ == nullptr) {
        AOT_ERROR << "new failed" << std::endl;
        AOT_TRACE(AOT_STORE) << "exit trace" << std::endl;
        return 0;
    }
    store_->read(in);

    Dnode* top = nullptr;
    int count = 0;
    _ListIter it(store_);
    for (void* p = it(); p; ++it, p = it()) {
        auto* record = static_cast<DnodeStore*>(p);
        ++count;
        Dnode* node = record->createDnode();
        if (node && count == 1) {
            if (node->asRuleSet() == nullptr) AOT_ERROR << "first node is not a ruleset" << std::endl;
            addDnode(node);
            top = node;
        }
        if (node == nullptr) {
            AOT_ERROR << "dnode create failed for" << record->tag() << "entry number " << count << std::endl;
            AotLog.current() << *record << std::endl;
        }
    }
    for (it.reset(); void* p = it(); ++it) {
        auto* record = static_cast<DnodeStore*>(p);
        if (record->dnode() == nullptr) {
            AOT_ERROR << "dnode is NULL for " << std::endl;
            AotLog.current() << *record << std::endl;
            continue;
        }
        if (int rc = addLinks(record)) {
            AOT_ERROR << "addLinks failed with rc=" << rc << " for " << *record << std::endl;
            // The links made before the missing one stay, unless they already
            // closed a cycle: such a tree could be neither run nor stored.
            if (hasCycle())
                dropLoadedCycle(top);
            else
                holdWholesOfSecondInputs();
            loaded_ = false;
            dropStore();
            return -1;
        }
    }
    if (hasCycle()) {
        dropLoadedCycle(top);
        loaded_ = false;
        dropStore();
        return -1;
    }
    holdWholesOfSecondInputs();
    loaded_ = true;
    dropStore();
    AOT_TRACE(AOT_STORE) << "exit trace" << std::endl;
    return 0;
}

void CorrelationDef::dropLoadedCycle(Dnode* top) {
    AOT_ERROR << "rule set links form a cycle; the rule set is not loaded" << std::endl;
    // Cut every link the file made, so the nodes of the cycle, which hold
    // each other, go with the store.
    _ListIter it(store_);
    for (void* p = it(); p; ++it, p = it())
        if (Dnode* node = static_cast<DnodeStore*>(p)->dnode()) node->Remove_all_dnodes();
    if (top) removeDnode(top);
}

bool CorrelationDef::hasCycle() {
    // Depth-first over the store's nodes: a node met again while it is on
    // the path is its own descendant.
    std::set<Dnode*> done, onPath;
    struct Walk {
        std::set<Dnode*>& done;
        std::set<Dnode*>& onPath;
        bool visit(Dnode* n) {
            n = n->baseSlotDnode();
            if (done.count(n)) return false;
            if (!onPath.insert(n).second) return true;
            for (DnodeIterator c = n->children(); c(); ++c)
                if (visit(c())) return true;
            onPath.erase(n);
            done.insert(n);
            return false;
        }
    } walk{done, onPath};
    _ListIter it(store_);
    for (void* p = it(); p; ++it, p = it())
        if (Dnode* node = static_cast<DnodeStore*>(p)->dnode())
            if (walk.visit(node)) return true;
    return false;
}

int CorrelationDef::addLinks(DnodeStore* record) {
    Dnode* parent = record->dnode();
    if (parent == nullptr) {
        AOT_ERROR << "dnode not created for " << std::endl;
        AotLog.current() << *record << std::endl;
        return 0;
    }
    _ListIter it(record);
    for (void* p = it(); p; ++it, p = it()) {
        auto* link = static_cast<DnodeLink*>(p);
        DnodeStore* target = store_->findByTag(*link);
        if (target == nullptr) {
            AOT_ERROR << "DnodeStore not found for " << link->text() << std::endl;
            return -1;
        }
        Dnode* node = target->dnode();
        if (node == nullptr) {
            AOT_ERROR << "Dnode pointer is null for DnodeStore" << std::endl;
            AotLog.current() << *record << std::endl;
            continue;
        }
        if (link->slot() > 1) {
            Dnode* part = node->getBySlot(link->slot());
            if (part == nullptr) {
                AOT_ERROR << "ERROR: slotnum is " << link->slot() << "and getBySlot returned NULL" << std::endl;
                parent->printAddress();
                continue;
            }
            parent->Append_dnode(part);
        } else {
            parent->Append_dnode(node);
        }
    }
    return 0;
}

int CorrelationDef::store(const char* name) {
    char path[kPathBuffer];
    if (int rc = pathOf(name, path, "No filename provided for ruleset store")) return rc;
    std::ostringstream out;
    if (store(out) < 0) {
        AOT_ERROR << "Unable to store ruleset name: " << path << std::endl;
        return -1;
    }
    const std::string text = out.str();

    // Written aside and put in place whole: a reader sees the old rule set
    // or the new one, never a part, after a crash too. A file replaced keeps
    // the mode its owner gave it; a new one is made as open(2) would make it.
    QZwholeMode how(0664);
    how.lessUmask = true;
    how.keepReplaced = true;
    if (!QZreplaceWholeText(AT_FDCWD, path, text, how)) {
        int saved = errno;
        AOT_ERROR << "Open error for ruleset store:" << path << " (" << std::strerror(saved) << ")" << std::endl;
        return -1;
    }
    loaded_ = true;
    return 0;
}

int CorrelationDef::store(std::ostream& out) {
    dropStore();
    store_ = new (std::nothrow) CorrelationStore;
    if (store_ == nullptr) {
        AOT_ERROR << "new failed" << std::endl;
        return 0;
    }
    std::set<Dnode*> walked;
    collectDnodes(getRuleSet(), walked);
    // A file of a cycle would never load again (the reader refuses it), and
    // replacing a good file by it loses the rule set: nothing is written.
    if (hasCycle()) {
        AOT_ERROR << "rule set links form a cycle; the rule set is not stored" << std::endl;
        dropStore();
        return -1;
    }
    int failed = 0;
    _ListIter it(store_);
    for (void* p = it(); p; ++it, p = it()) {
        auto* record = static_cast<DnodeStore*>(p);
        for (DnodeIterator c = record->dnode()->children(); c(); ++c) {
            Dnode* child = c();
            AOT_TRACE(AOT_STORE) << "finding link to (" << static_cast<const void*>(child) << ") " << child->typeName()
                                 << "isBaseSlot() =" << child->isBaseSlot() << std::endl;
            if (child->isBaseSlot()) {
                if (DnodeStore* target = store_->findByDnode(child)) record->addLink(target->tag(), 1);
                continue;
            }
            Dnode* base = child->baseSlotDnode();
            if (base == nullptr) {
                AOT_ERROR << "baseSlotDnode for " << child->typeName() << " is NULL" << std::endl;
                ++failed;
                continue;
            }
            DnodeStore* target = store_->findByDnode(base);
            if (target == nullptr) {
                AOT_ERROR << "baseSlotStore for " << child->typeName() << " is NULL" << std::endl;
                ++failed;
                continue;
            }
            record->addLink(target->tag(), child->slotNum());
        }
        // A second input whose whole node is gone is written as a plain
        // node, a kind the reader refuses.
        if (!knownDnodeKind(zrString(record->className().c_str()))) {
            AOT_ERROR << "no reader knows the kind " << record->className() << std::endl;
            ++failed;
        }
    }
    // A file without a link or a node of the tree would load as another rule
    // set, or not at all, and replace the good one: nothing is written.
    if (failed != 0) {
        AOT_ERROR << "rule set cannot be written as it is; the rule set is not stored" << std::endl;
        dropStore();
        return -1;
    }
    store_->write(out);
    dropStore();
    return 0;
}

void CorrelationDef::collectDnodes(Dnode* node, std::set<Dnode*>& walked) {
    if (node == nullptr) {
        AOT_ERROR << "dn is NULL" << std::endl;
        return;
    }
    // A node met again (shared, or on a cycle) keeps the record and the
    // place its first meeting gave it; walking it again would write the same
    // and, on a cycle, never end.
    if (!walked.insert(node).second) return;
    // A root node's type name is "RootDnode" but the reader knows its kind
    // as "Root": written under its type name, a root inside a rule set made
    // a file that no load takes again.
    zrcString kind = node->asRuleSet() == nullptr && node->asRootDnode() != nullptr ? zrcString("Root")
                                                                                    : node->typeName();
    DnodeStore* record = store_->findOrCreate(kind, node);
    if (record == nullptr) return;
    record->setClassName(kind);
    zrTokenString data;
    node->store(data);
    record->setStoreData(data);
    // A two-input node fed only through its second input is met as that
    // input's part; its record (and what hangs below it) belongs to the
    // whole node, so the walk goes on from the node the part is of.
    for (DnodeIterator c = node->children(); c(); ++c) {
        Dnode* child = c()->isBaseSlot() ? c() : c()->baseSlotDnode();
        if (child) collectDnodes(child, walked);
    }
}

int CorrelationDef::reload() {
    dropStore();
    zrcString name(fileName_);
    return load(name.c_str());
}

RuleSet* CorrelationDef::getRuleSet() {
    DnodeIterator it = root_.children();
    if (it() == nullptr) {
        AOT_TRACE(AOT_RESOLVE) << "Correlation definition is empty - returning NULL" << std::endl;
        return nullptr;
    }
    RuleSet* rs = it()->asRuleSet();
    if (rs == nullptr) AOT_TRACE(AOT_RESOLVE) << "First dnode in Correlation definition is not a RuleSet" << std::endl;
    return rs;
}

Dnode* CorrelationDef::addDnode(Dnode* node) { return node ? root_.Append_dnode(node) : nullptr; }

void CorrelationDef::removeDnode(Dnode* node) { root_.Remove_dnode(node); }

void CorrelationDef::addDnodes(CorrelationDef& other) {
    for (DnodeIterator it = other.root_.children(); it(); ++it) {
        AOT_TRACE(AOT_RESOLVE) << "Adding dnode to CorrelationDefinition" << it()->typeName() << std::endl;
        addDnode(it());
    }
}

void CorrelationDef::removeDnodes(CorrelationDef& other) {
    for (DnodeIterator it = other.root_.children(); it(); ++it) {
        AOT_TRACE(AOT_RESOLVE) << "Removing dnode to CorrelationDefinition" << it()->typeName() << std::endl;
        removeDnode(it());
    }
}

std::ostream& operator<<(std::ostream& os, const CorrelationDef& def) {
    return os << "CorrelationDefinition(" << static_cast<const void*>(&def) << ", file=" << def.fileName()
              << ", loaded=" << def.loaded() << ", cs=" << static_cast<const void*>(def.currentStore()) << ")";
}

void CorrelationDef::printFileName() { AotLog.stream("") << "CorrelationDef Filename=" << fileName_ << std::endl; }

void CorrelationDef::printStatus(int depth) {
    AOT_ERROR << "Current running correlation:" << std::endl;
    AOT_ERROR << "CorrelationDefinition(" << static_cast<const void*>(this) << ") " << std::endl;
    Dnode::printTree(&root_, depth);
}

void CorrelationDef::debugPrint() { AOT_ERROR << *this << std::endl; }
