// The nodes of global variables: SetGlobalDnode writes one from the event
// (a literal, an attribute or a word of it, the agent's host name for
// "Origin", a trap field, or the variable's own value plus or minus one) and
// passes the event on; GVCompareDnode compares one, as text, with a literal,
// an attribute or the agent's host name, and passes the event on when the
// comparison holds. A variable never set makes every comparison fail.
#pragma once

#include <iosfwd>

#include "dnode.h"
#include "zrstring.h"

class SetGlobalDnode : public Dnode {
public:
    SetGlobalDnode() : SetGlobalDnode(nullptr, nullptr) {}
    SetGlobalDnode(const char* name, const char* literal);

    zrcString typeName() const override { return zrcString("SetGlobal"); }
    zrcString argumentText() const override { return variableName; }
    bool resolve(EventData* e) override;
    int SetSig(ObjectSig& sig) override;
    void printAddress() override;
    const char* typeLabel() const override { return "SetGlobal"; }
    int store(zrTokenString& out) override;
    int load(const zrString& data) override;
    SetGlobalDnode* asSetGlobalDnode() override { return this; }

    void clearValueSource();
    const char* getVariableName() const { return variableName.text(); }
    void setVariableName(const char* v) { clearValueSource(), variableName = v; }
    const char* getLiteralValue() const { return literalValue.text(); }
    void setLiteralValue(const char* v) { clearValueSource(), literalValue = v; }
    const char* getAttributeName() const { return attributeName.text(); }
    void setAttributeName(const char* v) { clearValueSource(), attributeName = v; }
    bool getFromEnterprise() const { return fromEnterprise; }
    void setFromEnterprise(bool v) { clearValueSource(), fromEnterprise = v; }
    bool getFromGeneric() const { return fromGeneric; }
    void setFromGeneric(bool v) { clearValueSource(), fromGeneric = v; }
    bool getFromSpecific() const { return fromSpecific; }
    void setFromSpecific(bool v) { clearValueSource(), fromSpecific = v; }
    bool getIncrement() const { return increment; }
    void setIncrement(bool v) { clearValueSource(), increment = v; }
    bool getDecrement() const { return decrement; }
    void setDecrement(bool v) { clearValueSource(), decrement = v; }
    int getWordIndex() const { return wordIndex; }
    void setWordIndex(int v) { wordIndex = v; }

    // "Origin" as both nodes read it: the agent's host name, else its
    // dotted address, at most 255 characters.
    static zrcString originHost(EventData* e);

private:
    zrcString variableName;
    zrcString literalValue;
    zrcString attributeName;
    bool fromEnterprise = false;
    bool fromGeneric = false;
    bool fromSpecific = false;
    bool increment = false;
    bool decrement = false;
    int wordIndex = 0;
};

std::ostream& operator<<(std::ostream& os, const SetGlobalDnode& n);

class GVCompareDnode : public Dnode {
public:
    enum { EQ = 0, NE = 1, GT = 2, LT = 3, GE = 4, LE = 5 };
    // What the compared value is, for the constructors that take a number.
    enum Field { GENERIC, SPECIFIC };
    enum TextKind { LITERAL, ATTRIBUTE, ENTERPRISE };

    GVCompareDnode() : GVCompareDnode(nullptr, nullptr, LITERAL, NE) {}
    GVCompareDnode(const char* name, const char* text, TextKind kind, int op);
    GVCompareDnode(const char* name, int number, Field field, int op);

    zrcString typeName() const override { return zrcString("GVCompare"); }
    zrcString argumentText() const override { return variableName; }
    bool resolve(EventData* e) override;
    int SetSig(ObjectSig& sig) override;
    void printAddress() override;
    const char* typeLabel() const override { return "CompareGlobal"; }
    int store(zrTokenString& out) override;
    int load(const zrString& data) override;
    GVCompareDnode* asGVCompareDnode() override { return this; }

    const char* getVariableName() const { return variableName.text(); }
    void setVariableName(const char* v) { variableName = v; }
    const char* getLiteralValue() const { return literalValue.text(); }
    void setLiteralValue(const char* v) { literalValue = v; }
    const char* getAttributeName() const { return attributeName.text(); }
    void setAttributeName(const char* v) { attributeName = v; }
    int getCompareOp() const { return compareOp; }
    void setCompareOp(int v) { compareOp = v; }
    int getGenericValue() const { return genericValue; }
    void setGenericValue(int v) { genericValue = v; }
    int getSpecificValue() const { return specificValue; }
    void setSpecificValue(int v) { specificValue = v; }
    const char* getEnterpriseValue() const { return enterpriseValue.text(); }
    void setEnterpriseValue(const char* v) { enterpriseValue = v; }
    int getWordIndex() const { return wordIndex; }
    void setWordIndex(int v) { wordIndex = v; }

    // " eq ", ..., or " INVALID COMPARE ".
    static const char* compareWord(int op);
    static bool holds(int op, int comparison);

private:
    zrcString variableName;
    zrcString literalValue;
    zrcString attributeName;
    int compareOp = NE;
    int genericValue = 0;
    int specificValue = 0;
    zrcString enterpriseValue;
    int wordIndex = 0;
};

std::ostream& operator<<(std::ostream& os, const GVCompareDnode& n);
