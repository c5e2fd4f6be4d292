// The collection membership node ("Query Collection"): passes the event on
// when the object its attribute names is in the collection (or, with
// contains 0, when it is not), as the collection daemon answers.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "dnode.h"

class ZRCollCmpDnode : public Dnode {
public:
    ZRCollCmpDnode(const char* objectAttribute = "", const char* collectionName = "", int32_t contains = 1);
    zrcString typeName() const override { return zrcString("ZRQryColl"); }
    zrcString argumentText() const override { return collection_; }
    bool resolve(EventData* event) override;
    int SetSig(ObjectSig& sig) override;
    void printAddress() override;
    const char* typeLabel() const override { return "QueryZRCollection"; }
    int store(zrTokenString& out) override;
    int load(const zrString& data) override;
    ZRCollCmpDnode* asZRCollCmpDnode() override { return this; }

    const zrcString& collectionName() const { return collection_; }
    const zrcString& setCollectionName(const char* t) { return collection_ = t ? t : "", collection_; }
    const zrcString& objectAttribute() const { return attribute_; }
    const zrcString& setObjectAttribute(const char* t) { return attribute_ = t ? t : "", attribute_; }
    int32_t contains() const { return contains_; }
    void setContains(int32_t c) { contains_ = c; }

private:
    zrcString collection_;
    zrcString attribute_;
    int32_t contains_;
};

// ZRCollCmpDnode(Attr: <attribute> contained in <collection>).
std::ostream& operator<<(std::ostream& os, const ZRCollCmpDnode& node);
