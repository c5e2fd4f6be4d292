// Entries, their attribute masks and entry lists.
#include "zrotentry.h"

#include <cstring>
#include <new>

namespace {

const dataType F = SHORT_FIXED_DATA, O = OCTET_STRING, D = DISPLAY_STRING, I = OID_STRING, S1 = CLASS_SEMANTIC_1,
               S2 = CLASS_SEMANTIC_2, T = CLASS_TYPE;

// Each mask gives the kind of every row slot by position, index slots first. S1 and S2 are not
// final kinds: gtmResolveSlots() turns them into an OID string or a number.
const dataType maskVert[] = {F, O, F, D, F, D, I, O, I, F, F, F, F};
const dataType maskSimCon[] = {S1, O, F, F, D, T, S1, O, I, O, I, F, F, F, F};
const dataType maskUlCon[] = {S1, O, F, F, F, F, T, S1, O, F, F, F, S1, O, F, D, I};
const dataType maskArc[] = {S1, S2, O, O, F, F, D, F, F, I, O, I, F, F, F, F};
const dataType maskUlArc[] = {S1, S2, O, O, F, F, T, S1, S2, F, F, O, O, F, F, T, S1, O, S2, O, F, D, I};
const dataType maskGraph[] = {I, O, F, F, D, D, D, I, O, I, F, D};
const dataType maskMemb[] = {I, O, F, F, T, S1, O, O, I};
const dataType maskMaGrap[] = {I, O, F, F, T, S1, S2, O, O, F, O, I};
const dataType maskAaGrap[] = {I, O, F, F, T, S1, S2, O, O, F};
const dataType maskaddG[] = {I, O, F, F, F, D, F, F, I, O, O, I};
const dataType maskAddMemb[] = {I, O, F, F, F, F, F, F, T, S1, O};
const dataType maskSap[] = {F, O, F, F, O, F, F};
const dataType maskTrap[] = {F, F, F, F, F, F, F, F, F, F, F, F, F, F, F};

struct MaskRow {
    const dataType* mask;
    unsigned int count;
    unsigned int index;
};

#define MASK(m, n) {m, sizeof(m) / sizeof(m[0]), n}
// The position is the table id. Tables 0 and 1 have no slots, so getMask() succeeds for them with
// a null mask and zero counts.
const MaskRow kMasks[15] = {
    {nullptr, 0, 0},      {nullptr, 0, 0},       MASK(maskVert, 2),   MASK(maskSimCon, 3),
    MASK(maskUlCon, 4),   MASK(maskArc, 5),      MASK(maskUlArc, 6),  MASK(maskGraph, 2),
    MASK(maskMemb, 3),    MASK(maskMaGrap, 3),   MASK(maskAaGrap, 3), MASK(maskaddG, 3),
    MASK(maskAddMemb, 3), MASK(maskSap, 3),      MASK(maskTrap, 15),
};
#undef MASK

// The binding values for which an S1 slot holds an OID string; graphZ() does the same for S2.
// Binding 4 makes both strings, 0 only the first, 6 only the second, and 1 neither.
bool graphA(long b) { return b == 0 || b == 2 || b == 4 || b == 5; }
bool graphZ(long b) { return b == 4 || b == 6; }

}  // namespace

gtmReturnCode getMask(tableIds tableId, unsigned int& numberElements, unsigned int& numberIndex,
                      const dataType*& mask) {
    // The cast turns a negative id into a large number, so one comparison refuses both ends. The
    // outputs are left untouched on refusal.
    if (static_cast<unsigned>(tableId) > 14) {
        GtmError(gtmCode(GTM_INVALID_TABLE_ID), "  GetMask::getMask() ");
        return gtmCode(GTM_INVALID_TABLE_ID);
    }
    const MaskRow& m = kMasks[tableId];
    numberElements = m.count;
    numberIndex = m.index;
    mask = m.mask;
    return 0;
}

gtmReturnCode getIndexMask(tableIds tableId, unsigned int& numberElements, const dataType*& mask) {
    unsigned int all = 0;
    // The index count lands in the caller's numberElements, the full count in a local that is
    // thrown away.
    return getMask(tableId, all, numberElements, mask);
}

// Works out the real kind of each slot, which decides whether it is copied and deleted as a string
// or treated as a number. Returns the slot count, or -1 for a refused table, with kinds left
// unset. kinds needs room for the longest mask, the 23 slots of maskUlArc.
int gtmResolveSlots(tableIds tableId, long nameBinding, const rowType& row, dataType kinds[ROW_SLOTS]) {
    if (static_cast<unsigned>(tableId) > 14) return -1;
    const MaskRow& m = kMasks[tableId];
    long current = nameBinding;
    for (unsigned int i = 0; i < m.count; i++) {
        // Index slots follow the entry's own binding. After them, each T slot's number governs the
        // S1 and S2 slots up to the next T. In maskSimCon with binding 2, slot 0 is an OID string;
        // if slot 5 holds 1, slot 6 is a number.
        if (i < m.index) current = nameBinding;
        dataType t = m.mask[i];
        if (t == CLASS_SEMANTIC_1) t = graphA(current) ? OID_STRING : SHORT_FIXED_DATA;
        else if (t == CLASS_SEMANTIC_2) t = graphZ(current) ? OID_STRING : SHORT_FIXED_DATA;
        else if (t == CLASS_TYPE) current = row.slot[i].num;
        kinds[i] = t;
    }
    return static_cast<int>(m.count);
}

Entry::Entry()
    : tableId(unknownId), validAttributes(0), notifId(gtmUnknown), applVarId(0), timestamp(0),
      nameBinding(_INVALID_NAME_BINDING) {
    initMemoryHackFix();
    std::memset(&row, 0, sizeof row);
}

// Takes over the row's string pointers instead of copying them: on success the valid strings
// belong to the entry, and the caller must not delete them. With a nonzero rc the entry stays
// empty and the strings remain the caller's.
Entry::Entry(tableIds inID, rowType& inRow, int& rc, nameBinding7603Type inNameBinding, gtmNotification inNotifId,
             unsigned int inVAttribute, unsigned long inApplVarId)
    : Entry() {
    rc = 0;
    if (inID < 1 || inID > 14) {
        rc = gtmCode(GTM_INVALID_TABLE_ID);
        GtmError(rc, " Entry::Entry");
        return;
    }
    bool endpoints = inID == simpleConnTableId || inID == ulConnectionTableId || inID == arcTableId ||
                     inID == ulArcTableId;
    if (inVAttribute != 0 && endpoints && (inNameBinding < 0 || inNameBinding > 11)) {
        rc = gtmCode(GTM_INVALID_TABLE_ID);
        GtmError(rc, " Entry::Entry");
        return;
    }
    tableId = inID;
    notifId = inNotifId;
    applVarId = static_cast<uint32_t>(inApplVarId);
    nameBinding = inNameBinding;
    validAttributes = inVAttribute;
    std::memcpy(&row, &inRow, sizeof row);
}

// The default constructor runs first because the assignment frees the old row, which must be empty
// rather than uninitialised.
Entry::Entry(const Entry& data) : Entry() { *this = data; }

Entry::Entry(const Entry* data) : Entry() {
    if (data != nullptr) *this = *data;
}

// The row goes with the entry: its strings are released, its words are not
// cleared. An entry whose bits call nothing valid owns no string.
Entry::~Entry() {
    if (validAttributes != 0) releaseStrings();
}

Entry& Entry::operator=(const Entry& input) {
    if (this == &input) return *this;
    // Has to come before the fields change: the old table, binding and bits tell which slots hold
    // strings to delete. The new ones must in turn be in place before rowCopy(), which reads them
    // from this entry.
    freeRow();
    tableId = input.tableId;
    validAttributes = input.validAttributes;
    notifId = input.notifId;
    applVarId = input.applVarId;
    timestamp = input.timestamp;
    nameBinding = input.nameBinding;
    rowCopy(row, input.row);
    return *this;
}

void Entry::freeRow() {
    releaseStrings();
    std::memset(&row, 0, sizeof row);
}

// Deletes the slots that are strings and have their valid bit set, but leaves the pointers in the
// row. A row that lives on must be cleared afterwards, as freeRow() does, or the strings would be
// deleted twice.
void Entry::releaseStrings() {
    dataType kinds[ROW_SLOTS];
    int n = gtmResolveSlots(tableId, nameBinding, row, kinds);
    for (int i = 0; i < n; i++) {
        if (gtmIsStringKind(kinds[i]) && (validAttributes & gtmAttributeBit(tableId, i)) != 0) {
            delete row.slot[i].str;
        }
    }
}

// Makes a deep copy, reading sRow by this entry's table, binding and bits. dRow is cleared without
// releasing anything, so strings it owned must be gone already. If memory runs out, the slots not
// reached are null and the row can still be released.
gtmReturnCode Entry::rowCopy(rowType& dRow, const rowType& sRow) {
    std::memset(&dRow, 0, sizeof dRow);
    dataType kinds[ROW_SLOTS];
    int n = gtmResolveSlots(tableId, nameBinding, sRow, kinds);
    if (n < 0) {
        GtmError(gtmCode(GTM_INVALID_TABLE_ID), "  GetMask::getMask() ");
        GtmForwardError(" Entry::rowCopy - Copy a row into another one");
        return gtmCode(GTM_INVALID_TABLE_ID);
    }
    for (int i = 0; i < n; i++) {
        if (!gtmIsStringKind(kinds[i])) {
            // Numbers are copied whether valid or not. A string without its bit stays null, since
            // nobody would delete the copy.
            dRow.slot[i].num = sRow.slot[i].num;
        } else if ((validAttributes & gtmAttributeBit(tableId, i)) != 0 && sRow.slot[i].str != nullptr) {
            dRow.slot[i].str = new (std::nothrow) OctetString(*sRow.slot[i].str);
            if (dRow.slot[i].str == nullptr) {
                GtmError(gtmCode(GTM_MEMORY_ERROR), " Entry::rowCopy - Copy a row into another one");
                return gtmCode(GTM_MEMORY_ERROR);
            }
        }
    }
    return 0;
}

// The row passed in must not be this entry's own, which is cleared before the copy. The present
// bits serve both for releasing the old strings and for choosing the new ones, which stay separate
// from the caller's.
gtmReturnCode Entry::setRow(const rowType& in) {
    freeRow();
    return rowCopy(row, in);
}

rowType* Entry::getRowCopy() {
    rowType* copy = new (std::nothrow) rowType;
    if (copy == nullptr) return nullptr;
    if (rowCopy(*copy, row) != 0) {
        GtmForwardError(" Entry::getRowCopy");
        // What was copied before the failure is the caller's no longer.
        Entry holder;
        // With the same table, binding and bits, the holder's destructor finds the strings already
        // copied and deletes them; delete copy then frees only the row itself.
        holder.tableId = tableId;
        holder.nameBinding = nameBinding;
        holder.validAttributes = validAttributes;
        std::memcpy(&holder.row, copy, sizeof holder.row);
        delete copy;
        return nullptr;
    }
    return copy;
}

indexType* Entry::getIndex() {
    indexType* index = new (std::nothrow) indexType;
    if (index == nullptr) return nullptr;
    // Copies the raw start of the row, so string slots point at the entry's own strings. The
    // caller deletes the index but not those strings, and must not use them once the entry's row
    // is released.
    std::memcpy(index, &row, sizeof *index);
    return index;
}

gtmReturnCode Entry::checkUp() {
    const gtmReturnCode bad = gtmCode(GTM_INVALID_VALUE_TYPE);
    bool endpoints = tableId == arcTableId || tableId == ulArcTableId || tableId == simpleConnTableId ||
                     tableId == ulConnectionTableId;
    if (endpoints && (nameBinding < 0 || nameBinding > 11)) {
        GtmError(bad, " Entry::checkUp ");
        return bad;
    }
    dataType kinds[ROW_SLOTS];
    int n = gtmResolveSlots(tableId, nameBinding, row, kinds);
    if (n < 0) {
        unsigned int count = 0, index = 0;
        const dataType* mask = nullptr;
        getMask(tableId, count, index, mask);  // reports the refused table
        return bad;
    }
    for (int i = 0; i < n; i++) {
        // A valid bit on a string slot promises a string; a slot without the bit may be null.
        if (gtmIsStringKind(kinds[i]) && (validAttributes & gtmAttributeBit(tableId, i)) != 0 &&
            row.slot[i].str == nullptr) {
            GtmMsg(bad, " Entry::checkUp ");
            return bad;
        }
    }
    return 0;
}

// Forgets the strings without deleting them, unlike freeRow(), so they must have another owner.
// With the bits at 0, the destructor releases nothing.
void Entry::restart() {
    std::memset(&row, 0, sizeof row);
    validAttributes = 0;
}

void EntryLst::freeUp() {
    for (ObjectListElement* e = head; e != nullptr; e = e->next) delete static_cast<Entry*>(e->elementPtr);
    clearList();
    pont = nullptr;
}

// Moves the cells over without copying and empties p, so each entry keeps a single owner. p must
// be a different list; its spares stay with it.
gtmReturnCode EntryLst::appendLst(EntryLst& p) {
    if (p.head == nullptr) return 0;
    if (tail == nullptr) {
        head = p.head;
    } else {
        tail->next = p.head;
        p.head->previous = tail;
    }
    tail = p.tail;
    countelem += p.countelem;
    p.head = p.tail = nullptr;
    p.countelem = 0;
    return 0;
}

// Returns the entry at pont and then steps on, so the first call gives the entry pont was set to,
// and null marks the end.
Entry* EntryLst::operator++() {
    if (pont == nullptr) return nullptr;
    Entry* e = static_cast<Entry*>(pont->elementPtr);
    pont = pont->next;
    return e;
}

EntryLst::~EntryLst() {
    freeUp();
    freeSpares(0);
}

Entry* EntryLst::appendNew() {
    // A spare cell comes with an entry already made new by restart(). If a fresh allocation fails,
    // null is returned and the list is unchanged; otherwise the entry returned stays the list's.
    ObjectListElement* cell = spare;
    if (cell != nullptr) {
        spare = cell->next;
        --spares;
    } else {
        cell = new (std::nothrow) ObjectListElement;
        if (cell == nullptr) return nullptr;
        cell->elementPtr = new (std::nothrow) Entry();
        if (cell->elementPtr == nullptr) {
            delete cell;
            return nullptr;
        }
    }
    cell->previous = tail;
    cell->next = nullptr;
    if (tail != nullptr) tail->next = cell;
    else head = cell;
    tail = cell;
    ++countelem;
    return static_cast<Entry*>(cell->elementPtr);
}

void EntryLst::keepSpares(unsigned int most) {
    mostSpares = most;
    // Lowering the limit frees the surplus at once.
    freeSpares(most);
}

void EntryLst::freeSpares(unsigned int keep) {
    while (spares > keep) {
        ObjectListElement* cell = spare;
        spare = cell->next;
        --spares;
        delete static_cast<Entry*>(cell->elementPtr);
        delete cell;
    }
}

void EntryLst::restart() {
    ObjectListElement* e = head;
    while (e != nullptr) {
        // Read first, because the cell is about to be chained among the spares or deleted.
        ObjectListElement* next = e->next;
        auto* entry = static_cast<Entry*>(e->elementPtr);
        // Clears the valid bits before either destructor call below, which would otherwise delete
        // strings that are only to be forgotten.
        if (entry != nullptr) entry->restart();
        // With a limit of 2, no spares yet and three cells, the first two are kept and the third
        // is deleted.
        if (spares < mostSpares && entry != nullptr) {
            // Its strings forgotten, the entry is made new in place.
            entry->~Entry();
            new (entry) Entry();
            e->next = spare;
            spare = e;
            ++spares;
        } else {
            delete entry;
            delete e;
        }
        e = next;
    }
    head = tail = nullptr;
    countelem = 0;
    pont = nullptr;
}

void EntryLst::actualRestart() {
    // Lets go of the entries without restarting or deleting them; whoever still points to them has
    // to delete them.
    for (ObjectListElement* e = head; e != nullptr; e = e->next) e->elementPtr = nullptr;
    clearList();
}
