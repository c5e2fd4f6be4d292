// The ordered list of output elements of one parsed outstring: a BB list
// collection over the linked-list engine, holding element pointers (never
// the elements' contents), and the visitors that walk it.
#pragma once

#include "bbbase.h"
#include "bblldl.h"

class VOutput;

// One walk over a VOutputList; Visit returns false to stop the walk.
class VOutputListIterator {
public:
    virtual ~VOutputListIterator() {}
    virtual bool Visit(VOutput* element) = 0;
};

// Node operations of the list: a node carries one element pointer, and
// pointers are compared as addresses.
class BBLisOps_VOutputList : public BBlLdlOps {
public:
    BBLisOps_VOutputList() {}
    ~BBLisOps_VOutputList() {}

    BBlLdlElm* NewNode(const void* data) override;
    void DeleteNode(BBlLdlElm* node) override;
    void* GetDataPtr(BBlLdlElm* node) override;
    const void* GetCDataPtr(const BBlLdlElm* node) const override;
    void CopyTo(const BBlLdlElm* node, void* out) const override;
    void SwapData(BBlLdlElm* node, void* data) override;
    void SwapNodeData(BBlLdlElm* a, BBlLdlElm* b) override;
    BB_BOOL IsEqualToData(const BBlLdlElm* node, const void* data) const override;
    BB_BOOL IsLessThanData(const BBlLdlElm* node, const void* data) const override;
    BB_BOOL IsEqualToNode(const BBlLdlElm* a, const BBlLdlElm* b) const override;
    BB_BOOL IsLessThanNode(const BBlLdlElm* a, const BBlLdlElm* b) const override;

private:
    BBLisOps_VOutputList(const BBLisOps_VOutputList&);
    BBLisOps_VOutputList& operator=(const BBLisOps_VOutputList&);
};

class VOutputList : public BB_Collection {
public:
    VOutputList() : BB_Collection(ivLib), ivOps(), ivLib(ivOps) {}
    ~VOutputList() override {}

    // Appends the element pointer; false when no node could be made.
    BB_BOOL AddAsLast(VOutput* element) { return ivLib.AddAsLast(&element); }
    // Visits every element first to last until a visit returns false; true
    // when every visit returned true.
    BB_BOOL AllElementsDo(VOutputListIterator& iterator) { return ivLib.AllElementsDo(IteratorIterator, &iterator); }
    BB_ULONG NumberOfElements() const { return ivLib.NumberOfElements(); }

    static BB_BOOL IteratorIterator(void* element, void* iterator);

private:
    VOutputList(const VOutputList&);
    VOutputList& operator=(const VOutputList&);

    BBLisOps_VOutputList ivOps;
    BBlLdl ivLib;
};
