// The scoped search of get requests: a request that gives only the leading
// parts of a row's index (or none) is turned into the complete index of
// every matching row with its model instance, depth first in the name
// tree's order below the point the given parts reach.
//
// The index entry handed out is the search's own: it holds the tree's
// strings, stays valid until the next call (or the search's end) and is
// never deleted by the caller. Replies built from it hold the tree's
// strings, not the entry's, so they may outlive it while the model stands.
#pragma once

#include "gtmnametree.h"
#include "zrotentry.h"

class GetScoped {
public:
    explicit GetScoped(AvaComponent* root);
    ~GetScoped();
    GetScoped(const GetScoped&) = delete;
    GetScoped& operator=(const GetScoped&) = delete;

    // The first match of the request; both null when nothing matches.
    void first(Entry& request, Entry*& index, Top*& instance);
    void next(Entry*& index, Top*& instance);

    enum { STACK_ROOM = 13, SLOTS = 5, MAX_LEVELS = 5 };

private:
    struct Frame {
        nameBinding7603Type binding;
        ObjectListElement* current;  // a value node of one child list
        int level;
        rdnAttr7603Type kind;
    };

    AvaComponent* findScope(Entry& request);
    AvaComponent* endpointStep(AvaComponent* node, attributeBitmap mask, attributeBitmap protocolBit,
                               attributeBitmap nameBit, bool graph, const rowType& row, int protocolSlot,
                               int nameSlot, int& status, const char* place);
    AvaComponent* child(AvaComponent* node, rdnAttr7603Type kind, const gtmSlot& value);
    nameBinding7603Type computeNameBinding(rdnAttr7603Type kind, nameBinding7603Type b) const;
    int slotOf(int level) const;
    void store(const Frame& f);
    bool descend(AvaComponent* node, int level, nameBinding7603Type binding);
    bool advance();
    Entry* build(nameBinding7603Type binding);
    // Takes the tree's strings out of the entry handed out last.
    void release();
    void pop();

    AvaComponent* root;
    tableIds tableId = unknownId;
    int level = 0;
    int levels = 0;
    const rdnAttr7603Type (*scheme)[2] = nullptr;
    nameBinding7603Type binding = INVALID_NAME_BINDING;
    gtmSlot slots[SLOTS];
    Frame stack[STACK_ROOM];
    int top = -1;
    Entry current;
};
