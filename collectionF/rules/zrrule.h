// Collection rules: the parsed form of a rule text, as a binary tree of
// RuleNode records (operators inside, operands at the leaves), the scanner
// and parser that build it, and the address-pattern reader. Patterns are
// compiled through the check of safe_regex.h.
//
// The generated scanner and parser carry the name prefix "zrrule"
// (zrruleparse, zrrulelex, zrrulerestart ...), so that other generated
// parsers can live in the same process.
#pragma once

#include <regex.h>

#include <cstdio>

#include "bbbin.h"
#include "qzwtypes.h"

enum { kohNULLnode = 0, kohOPERATOR = 1, kohOPERAND = 2 };
enum { kohNULLoperator = 0, kohAND = 1, kohOR = 2, kohNOT = 3 };
enum { kohNULLoperand = 0, kohATTRIBUTE = 1, kohSUBNET = 2, kohCOLLECTION = 3, kohNODELIST = 4 };
enum { kohNE = 1, kohEQ = 2, kohLT = 3, kohGT = 4, kohLE = 5, kohGE = 6, kohNOTLIKE = 7, kohLIKE = 8 };

struct RuleNode {
    RuleNode();
    RuleNode(const RuleNode& o);
    RuleNode& operator=(const RuleNode& o);
    ~RuleNode();
    // Every node built has id 0, so any two nodes compare equal.
    bool operator==(const RuleNode& o) const { return nodeId == o.nodeId; }

    int nodeId;
    int nodeType;
    int operatorType;
    int operandType;
    int compareOp;
    char* text;
    QZwFieldId attributeId;
    QZwFieldValue* value;
    QZwFieldValue fieldValue;
    char* patternText;
    regex_t* regex;

private:
    void clear();
    void copyFrom(const RuleNode& o);
};

class BBBinElm_RuleTree : public BBlBinElm {
public:
    explicit BBBinElm_RuleTree(const RuleNode& n) : data(n) {}
    void CopyTo(void* out) const override { *static_cast<RuleNode*>(out) = data; }
    void SwapData(void* d) override {
        RuleNode tmp(data);
        data = *static_cast<RuleNode*>(d);
        *static_cast<RuleNode*>(d) = tmp;
    }
    BB_BOOL IsEqualTo(const BBlBinElm* o) const override {
        return data == static_cast<const BBBinElm_RuleTree*>(o)->data;
    }
    BB_BOOL IsEqualTo(const void* d) const override { return data == *static_cast<const RuleNode*>(d); }
    void* GetDataPtr() override { return &data; }
    static void* operator new(size_t size) noexcept { return BB_Object::operator new(size); }
    static void operator delete(void* p, size_t size) { BB_Object::operator delete(p, size); }

    RuleNode data;
};

class BBBinOps_RuleTree : public BBlBinOps {
public:
    BBlBinElm* NewNode(const BBlBinElm* n) override {
        return new BBBinElm_RuleTree(static_cast<const BBBinElm_RuleTree*>(n)->data);
    }
    BBlBinElm* NewNode(const void* d) override {
        return new BBBinElm_RuleTree(*static_cast<const RuleNode*>(d));
    }
    void DeleteNode(BBlBinElm* n) override { delete static_cast<BBBinElm_RuleTree*>(n); }
};

class RuleTree : public BB_Collection {
public:
    RuleTree() : BB_Collection(ivLib), ivOps(), ivLib(&ivOps) {}
    RuleTree(const RuleTree& o) : BB_Collection(ivLib, o), ivOps(), ivLib(o.ivLib, &ivOps) {}
    RuleTree& operator=(const RuleTree& o) {
        ivLib = o.ivLib;
        return *this;
    }
    ~RuleTree() override {}

    BBlBin& lib() { return ivLib; }
    const BBlBin& lib() const { return ivLib; }
    BB_BOOL AddAsRoot(const RuleNode* n) { return ivLib.AddAsRoot(n); }
    BB_BOOL AttachAsLeftChild(RuleTree& o) { return ivLib.AttachAsLeftChild(o.ivLib); }
    BB_BOOL AttachAsRightChild(RuleTree& o) { return ivLib.AttachAsRightChild(o.ivLib); }
    BB_BOOL SetCursorToRoot() const { return ivLib.SetCursorToRoot(); }
    BB_BOOL SetCursorToLeftChild() const { return ivLib.SetCursorToLeftChild(); }
    BB_BOOL SetCursorToRightChild() const { return ivLib.SetCursorToRightChild(); }
    BB_BOOL SetCursorToParent() const { return ivLib.SetCursorToParent(); }
    BB_BOOL PointToCurrent(RuleNode*& n) const { return ivLib.PointToCurrent(&n); }
    BB_BOOL IsEmpty() const { return ivLib.IsEmpty(); }
    BB_ULONG NumberOfElements() const { return ivLib.NumberOfElements(); }
    BB_ULONG NumberOfLeaves() const { return ivLib.NumberOfLeaves(); }
    BB_CURSOR Cursor() const { return ivLib.Cursor(); }
    BB_BOOL SetCursorTo(const BB_CURSOR& c) const { return ivLib.SetCursorTo(c); }
    BB_BOOL CurrentIsLeaf() const { return ivLib.CurrentIsLeaf(); }
    BB_BOOL RootTheCurrent() const { return ivLib.RootTheCurrent(); }
    BB_BOOL Reset() { return ivLib.Reset(); }

private:
    BBBinOps_RuleTree ivOps;
    BBlBin ivLib;
};

// Parser state shared with the generated code.
extern char* _string;
extern RuleTree* _ruletree;

extern "C" {
int zrruleparse(void);
int zrrulelex(void);
}
void zrrulerestart(FILE* input);

// 0 when text is an address pattern (table: low and high of each octet),
// else the 1-based position of the offending character.
int zrReadAddressPattern(const char* text, int* position, unsigned char table[8]);

// Parses a rule text into tree. 0 on success; otherwise the code the parse
// recorded: 20 syntax, 24 unknown or list field, 19 bad regular expression,
// 2 memory. The tree holds what was built (empty after a syntax error).
int zrRuleParse(const char* text, RuleTree& tree);

// After a zrRuleParse that gave 19 for a pattern: which pattern and what was
// wrong with it (pattern "a++": a repetition operator applies to another
// one); empty after any other parse.
const char* zrRulePatternFault();
// The parser's: records the first pattern of this parse that did not compile.
void _zrRuleSetPatternFault(const char* pattern, const char* why);
