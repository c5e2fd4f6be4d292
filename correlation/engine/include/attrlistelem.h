// Attribute pairs of the joins and the delay: an attribute of the first
// input's event, one of the second input's, and the comparison between them.
// An attribute written "name.N" stands for the N-th blank-separated word of
// its value.
//
// Pair texts ("ref1 ref2 cmp~" per pair) and attribute references come from rule-set
// files: they are read without fixed buffers, and a reference or a piece past the
// limits the file format has always had is refused with a log line rather
// than cut.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "attrvalue.h"
#include "qzlist.h"
#include "zrstring.h"

class AttrPiece;
class EventData;
class EventInst;

// A typed list of pointers over _List; it never deletes what it points to.
template <typename T>
class TList : public _List {
public:
    TList() = default;
    ~TList() override = default;
    int insert(T* item) { return _List::insert(item); }
    void remove(T* item) { _List::remove(item); }
    T* at(int i) {
        if (i < 0 || i >= size()) return nullptr;
        _ListIter it(this);
        for (int k = 0; k < i; ++k) ++it;
        return static_cast<T*>(it());
    }
};

template <typename T>
class TListIter {
public:
    explicit TListIter(TList<T>& list) : it_(list) {}
    T* operator()() { return static_cast<T*>(it_()); }
    void operator++() { ++it_; }

private:
    _ListIter it_;
};

class AttrListElem {
public:
    enum { EQ = 0, NE = 1, GT = 2, LT = 3, GE = 4, LE = 5 };
    // The longest attribute reference a pair text may hold, and the longest name before
    // the dot and index text after it.
    static constexpr int kSpecMax = 79;
    static constexpr int kNameMax = 111;
    static constexpr int kIndexMax = 123;

    AttrListElem() = default;
    AttrListElem(const zrString& spec1, int cmp, const zrString& spec2);
    void swap(AttrListElem& other);

    // Name and word of an attribute reference: before the first dot, the run of dots
    // skipped, then a decimal word number (0 when none). False, with the
    // name and word left empty and 0, for a name or index text past the
    // limits or a reference that begins with a dot.
    static bool splitSpec(const zrString& ref, zrcString& name, int& word);
    // a <cmp> b with the engine's string comparisons: eq needs both whole
    // and equal, the other five compare as many characters as a holds.
    static bool holds(int cmp, const zrString& a, const zrString& b);
    // " eq ", " ne ", ..., or " <code> " for another code.
    static zrcString cmpWord(int cmp);
    // " ==", " !=", ..., or " Cmp=<code>".
    static zrcString cmpSymbol(int cmp);

    zrcString attr1Spec;
    zrcString attr2Spec;
    zrcString attr1Name;
    zrcString attr2Name;
    int cmp = 0;
    int attr1Word = 0;
    int attr2Word = 0;
};

// The pairs a node owns, in order.
class AttrPairs {
public:
    AttrPairs() = default;
    ~AttrPairs() { clear(); }
    AttrPairs(const AttrPairs&) = delete;
    AttrPairs& operator=(const AttrPairs&) = delete;

    void add(AttrListElem* pair);
    void clear();
    int count() const { return list_.size(); }
    AttrListElem* at(int i) { return list_.at(i); }
    TList<AttrListElem>& list() { return list_; }
    // True when every pair compares for equality (joins then find their
    // saved events by the pairs' values).
    bool allEqual();
    // Which pairs these are: a number no other list of pairs had, new at
    // each change (events held under a key of the old pairs are then no
    // longer found by the new ones' key). touch() is for a change made to a
    // pair in place.
    long form() const { return form_; }
    void touch();

    // The second input's side of every pair, read once for a walk over
    // held events; `second` holds one piece a pair.
    void readSecond(EventData* s, std::vector<AttrPiece>& second);
    // Whether every pair holds between held event p's first side and the
    // second side read by readSecond, pair by pair while they hold; each
    // compared pair " (text1 cmp text2)" to trace when it is not null.
    bool holdAll(EventData* p, const std::vector<AttrPiece>& second, std::ostream* trace);

    // "spec1 spec2 cmp~" per pair; empty without pairs.
    zrcString text();
    // Appends the pairs of a pair text; "" and "0" hold none. Empty pieces
    // are skipped; a piece without three fields or with a ref past the
    // limit is refused and logged under `who`. Returns the pairs added.
    int addFromText(const zrString& text, const char* who);
    // Appends one pair when both specs can stand in a pair text (no white
    // space or "~", within the limits); otherwise refused and logged.
    bool addChecked(const zrString& spec1, int cmp, const zrString& spec2, const char* who);

private:
    TList<AttrListElem> list_;
    long form_ = 0;
};

// What inst->getAttribute(name) gives, but the agent's address ("Origin")
// of an instance not yet parsed is read from its PDU: the rules that key or
// join by agent never turn the whole trap into attributes (the trap
// configuration's lookup among them) nor keep them with a saved event.
AttrValue eventAttribute(EventInst* inst, const zrString& name);

// The text of attribute `name` of e's instance 0 (empty when missing),
// or its word-th word when word is not 0.
zrcString attrText(EventData* e, const zrString& name, int word);

// What attrText gives, read where it stands: a record's own characters, a
// number written into the piece's own room, a word as a view into either;
// only a value the instance does not hold yet (read from its trap) is
// copied. A compare or a key then builds no text. The view lives as long as
// the piece and the event.
class AttrPiece {
public:
    AttrPiece() = default;
    AttrPiece(const AttrPiece&) = delete;
    AttrPiece& operator=(const AttrPiece&) = delete;
    // False when the text is empty (the attribute counts as missing).
    bool read(EventData* e, const zrString& name, int word);
    zrString view() const { return zrString(data_, length_); }

private:
    const char* data_ = "";
    int length_ = 0;
    char room_[24];
    AttrValue copy_;
};

// A key's part: the text's length, ":" and the text, so that no two lists
// of texts make one key.
void appendKeyPart(std::string& key, const zrString& text);
