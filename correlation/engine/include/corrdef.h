// A rule set in memory and its rule-set file: a root node whose child is the
// rule set, a name turned into a path in the rule-set directory, and the
// load and store of the file through a correlation store.
//
// A store is written beside the file and renamed over it, so a failed write
// leaves the old rule set in place; the file holds commands root runs, so it
// is made 0644 and no link is followed. Links forming a cycle are refused on
// load and on store: passing an event down would never end.
#pragma once

#include <iosfwd>
#include <set>
#include <vector>

#include "rulesetdnode.h"
#include "zrstring.h"

class CorrelationStore;
class DnodeStore;
class EventData;

class CorrelationDef {
public:
    static constexpr int kPathBuffer = 100;

    CorrelationDef();
    explicit CorrelationDef(const char* name);
    // Not supported: an empty definition, with a line.
    CorrelationDef(const CorrelationDef& other);
    CorrelationDef& operator=(const CorrelationDef&) = delete;
    ~CorrelationDef();

    // 0; -1 open failure, a link naming no record or links forming a cycle;
    // -2 a name that makes no path; -3 no name.
    int load(const char* name);
    // 0, or -1 for a link naming no record or a cycle.
    int load(std::istream& in);
    // 0; -1 the file could not be written whole or the rule set's links form
    // a cycle (the file stays as it was); -2 no path; -3 no name.
    int store(const char* name);
    // The number of links that could not be made; -1, with nothing written,
    // when the links form a cycle.
    int store(std::ostream& out);
    int reload();

    RuleSet* getRuleSet();
    Dnode* addDnode(Dnode* node);
    void removeDnode(Dnode* node);
    void addDnodes(CorrelationDef& other);
    void removeDnodes(CorrelationDef& other);
    bool resolve(EventData* event) { return root_.resolve(event); }
    int processHeartbeat() { return root_.processHeartbeat("none"); }
    void setup(DnodeSetup* setup) { root_.setup(setup); }
    void enableEventExpiry() { root_.enableEventExpiry(); }

    // The rule-set directory and the name; -1 for none or one that does not
    // fit the buffer with its NUL.
    static int convertName(const char* name, char* buffer, int size);

    void printFileName();
    void printStatus(int depth);
    void debugPrint();

    bool loaded() const { return loaded_; }
    const zrcString& fileName() const { return fileName_; }
    RootDnode& root() { return root_; }
    // The child nodes of the definition's root node, in order.
    DnodeIterator rootNodeIterator() { return root_.children(); }
    const CorrelationStore* currentStore() const { return store_; }

private:
    // The path of a name, or the result to give.
    int pathOf(const char* name, char* path, const char* noName);
    int addLinks(DnodeStore* record);
    // The records of the node and every node below it, each node once.
    void collectDnodes(Dnode* node, std::set<Dnode*>& walked);
    // Whether some node of the store reaches itself through its children.
    bool hasCycle();
    // Unlinks what a load made and drops its top node.
    void dropLoadedCycle(Dnode* top);
    void dropStore();
    // Takes a reference on each two-input node the store made that nothing
    // but the store holds: one fed only through its second input, whose
    // part alone is some node's child. Dropped with the definition.
    void holdWholesOfSecondInputs();

    bool loaded_ = false;
    zrcString fileName_;
    RootDnode root_;
    CorrelationStore* store_ = nullptr;
    std::vector<Dnode*> heldWholes_;
};

std::ostream& operator<<(std::ostream& os, const CorrelationDef& def);
