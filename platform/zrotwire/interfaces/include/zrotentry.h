// One row of a graph-topology table with its header, and a list of rows.
//
// A row's attributes are walked by the table's mask: a string attribute is
// owned by the entry when its bit is set; an endpoint protocol is a string or
// a number as the name binding in force at its position says.
#pragma once

#include <cstdint>

#include "qzobjectlst.h"
#include "zrotgtm.h"
#include "zrottypes.h"

enum dataType : int32_t {
    SHORT_FIXED_DATA = 1, OCTET_STRING = 2, DISPLAY_STRING = 3, OID_STRING = 4,
    CLASS_SEMANTIC_1 = 5, CLASS_SEMANTIC_2 = 6, CLASS_TYPE = 7, LONG_FIXED_DATA = 8,
};

gtmReturnCode getMask(tableIds tableId, unsigned int& numberElements, unsigned int& numberIndex,
                      const dataType*& mask);
gtmReturnCode getIndexMask(tableIds tableId, unsigned int& numberElements, const dataType*& mask);

// The validAttributes bit that guards the attribute at a position. It is
// 1 << position except in the member-arc table, whose Z protocol and A name
// carry each other's bit on the wire; the walks use the wire's bits so that
// what the codec stores is what the walks release. Inline: the codec and
// the walks ask it of every attribute of every row.
inline attributeBitmap gtmAttributeBit(tableIds tableId, unsigned int position) {
    if (tableId == maGraphTableId && (position == 6 || position == 7)) return position == 6 ? 0x80u : 0x40u;
    return position < 32 ? (1u << position) : 0u;
}

// What each slot of a row holds under a table, a bitmap and a name binding:
// SHORT_FIXED_DATA, CLASS_TYPE or OID_STRING/OCTET_STRING/DISPLAY_STRING (a
// string slot); endpoint protocols resolved. Returns the attribute count, or
// -1 when the table has no mask.
int gtmResolveSlots(tableIds tableId, long nameBinding, const rowType& row, dataType kinds[ROW_SLOTS]);

inline bool gtmIsStringKind(dataType t) { return t == OCTET_STRING || t == DISPLAY_STRING || t == OID_STRING; }

class Entry {
public:
    Entry();
    Entry(tableIds inID, rowType& inRow, int& rc, nameBinding7603Type inNameBinding, gtmNotification inNotifId,
          unsigned int inVAttribute, unsigned long inApplVarId = 0);
    Entry(const Entry& data);
    explicit Entry(const Entry* data);
    ~Entry();
    Entry& operator=(const Entry& input);

    tableIds getTableId() const { return tableId; }
    void setTableId(tableIds v) { tableId = v; }
    attributeBitmap getValidAttributes() const { return validAttributes; }
    void setValidAttributes(attributeBitmap v) { validAttributes = v; }
    gtmNotification getNotifId() const { return notifId; }
    void setNotifId(gtmNotification v) { notifId = v; }
    uint32_t getApplVarId() const { return applVarId; }
    void setApplVarId(uint32_t v) { applVarId = v; }
    int32_t getTimestamp() const { return timestamp; }
    void setTimestamp(int32_t v) { timestamp = v; }
    nameBinding7603Type getNameBinding() const { return nameBinding; }
    void setNameBinding(nameBinding7603Type v) { nameBinding = v; }

    rowType& getRow() { return row; }
    rowType* getRowAddr() { return &row; }
    // Deep copy of row under the current table, bits and binding.
    gtmReturnCode setRow(const rowType& in);
    // A deep copy of the row that the caller owns with its strings; null
    // when a string cannot be copied.
    rowType* getRowCopy();
    // A plain copy of the row's leading words, which hold the index. Its
    // strings stay the entry's: release the block only, and drop it before
    // the entry.
    indexType* getIndex();
    // Whether the entry can be sent: a valid name binding where endpoints
    // depend on it, and every string attribute that its bit calls valid
    // present.
    gtmReturnCode checkUp();
    // Forgets the row without releasing its strings.
    void restart();
    // Releases the row's strings and empties it.
    void freeRow();
    gtmReturnCode logToTracectl(const char*) { return 0; }

    char* maLabel;
    char* maIcon;
    char* memberLabel;
    char* memberIcon;

private:
    void initMemoryHackFix() { maLabel = maIcon = memberLabel = memberIcon = nullptr; }
    // Deletes the strings the valid bits say the row holds; the row's words
    // stay as they are.
    void releaseStrings();
    gtmReturnCode rowCopy(rowType& dRow, const rowType& sRow);

    tableIds tableId;
    attributeBitmap validAttributes;
    gtmNotification notifId;
    uint32_t applVarId;
    int32_t timestamp;
    nameBinding7603Type nameBinding;
    rowType row;
};

class EntryLst : public ObjectLst {
public:
    EntryLst() : pont(nullptr) {}
    EntryLst(const EntryLst&) = delete;
    EntryLst& operator=(const EntryLst&) = delete;
    ~EntryLst();

    // An empty entry (as Entry() makes it) appended at the tail, taken with
    // its cell from the list's spares when it has some; null, the list
    // unchanged, without memory.
    Entry* appendNew();
    // Up to `most` of the entries restart() empties are kept, each in its
    // cell, for appendNew to hand out again: a list filled and emptied over
    // and over then allocates nothing once it has been as long as it gets.
    // 0 (the default) keeps none; spares past a new bound are freed.
    void keepSpares(unsigned int most);
    unsigned int spareCount() const { return spares; }

    void freeUp();
    gtmReturnCode appendLst(EntryLst& p);
    void reset() { pont = head; }
    Entry* operator++();
    Entry* operator++(int) { return ++(*this); }
    Entry* operator()() const { return pont != nullptr ? static_cast<Entry*>(pont->elementPtr) : nullptr; }
    Entry* getLast() const { return tail != nullptr ? static_cast<Entry*>(tail->elementPtr) : nullptr; }
    tableIds tableId() const { Entry* e = (*this)(); return e != nullptr ? e->getTableId() : unknownId; }
    // Entry::restart on every entry, then deletes them (not their strings),
    // or keeps them as spares (see keepSpares).
    void restart();
    // Drops the list's holders; the entries survive.
    void actualRestart();

private:
    void freeSpares(unsigned int keep);

    ObjectListElement* pont;
    // Spare cells chained by next, each holding an empty entry.
    ObjectListElement* spare = nullptr;
    unsigned int spares = 0;
    unsigned int mostSpares = 0;
};
