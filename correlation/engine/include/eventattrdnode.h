// EventAttrDnode: compares one attribute of the event with a rule value by
// one of six comparisons (the event's value on the left, so the attribute's
// own type decides how), and passes the event on when it holds.
//
// "Origin" is compared as the agent's host name (its dotted address when
// the reverse lookup knows none); a word index picks one blank-separated
// word of the attribute's text.
#pragma once

#include <iosfwd>

#include "dnode.h"
#include "zrstring.h"

class AttrValue;

class EventAttrDnode : public Dnode {
public:
    enum { EQ = 0, NE = 1, GT = 2, LT = 3, GE = 4, LE = 5 };

    EventAttrDnode() = default;
    EventAttrDnode(const char* name, const char* value);
    zrcString typeName() const override { return zrcString("EventAttr"); }
    const char* typeLabel() const override { return "Attribute"; }
    zrcString argumentText() const override;
    bool resolve(EventData* event) override;
    int SetSig(ObjectSig& sig) override;
    void printAddress() override;
    int store(zrTokenString& out) override;
    int load(const zrString& data) override;
    EventAttrDnode* asEventAttrDnode() override { return this; }

    const char* getAttributeName() const { return attributeName_.text(); }
    void setAttributeName(const char* v) { attributeName_ = v; }
    const char* getValue() const { return value_.text(); }
    void setValue(const char* v) { value_ = v; }
    int getCompareOp() const { return compareOp_; }
    void setCompareOp(int v) { compareOp_ = v; }
    int getWordIndex() const { return wordIndex_; }
    void setWordIndex(int v) { wordIndex_ = v; }
    // A name as the editor's dialog takes it: "name.number" is split at the
    // first dot into the name and the word index; a name without a dot
    // keeps the index 0.
    void setNameAndIndex(const char* typed);

    // " eq ", " ne ", ... or " INVALID COMPARE ".
    static const char* compareWord(int op);
    // The "Origin" attribute as the node compares it: a plain number is the
    // address in its raw form (network-order bytes read as one integer), a
    // dotted text the address it writes; the name the name cache knows,
    // else the dotted address (never a wait for the resolver). Other texts
    // unchanged.
    static zrcString originName(const zrString& text);

private:
    AttrValue eventValue(EventData* event) const;

    zrcString attributeName_;
    zrcString value_;
    int compareOp_ = EQ;
    int wordIndex_ = 0;
};

std::ostream& operator<<(std::ostream& os, const EventAttrDnode& n);
