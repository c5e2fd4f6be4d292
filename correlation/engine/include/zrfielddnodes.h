// The object-database field nodes: SetZRFieldDnode ("Set Database Field")
// writes a value into one field of the event's object, ZRFldCmpDnode ("Query
// Database Field") compares one field of it with a value. Both find the
// object and the value by the same settings (ZRFieldSettings).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "dnode.h"
#include "qzwrecords.h"

class EventData;

// The settings both kinds hold, in their order, and the two procedures they
// share. `compare` is true in the compare node, whose variants differ.
struct ZRFieldSettings {
    explicit ZRFieldSettings(bool compare);

    zrcString fieldName;
    zrcString value;
    zrcString attrName;
    zrcString oidAttr;
    bool fromEnterprise = false;
    bool reservedFlag1 = false;
    bool reservedFlag2 = false;
    bool oidFromAgentAddr = false;
    int32_t compareType = 0;  // the compare node's only
    int32_t wordIndex = 0;
    const bool compare;

    enum Failure { None, NoSource, Undetermined, NoObject };
    struct Target {
        std::string name;
        QZwObjectId id = 0;
        Failure failure = None;
    };
    // Names at most 255 characters long; longer ones are cut.
    static constexpr size_t kNameMax = 255;
    Target resolveTargetObject(EventData* event) const;

    enum Source { Literal, Word, Origin, Attribute, Enterprise, Default };
    struct Value {
        std::string text;
        Source source = Default;
        bool lookedUp = false;  // Origin: the name was looked up now
    };
    Value sourceValueText(EventData* event, const Target& target) const;

    // The editor's "name.N": the name and word N.
    void setAttrNameAndWord(const char* typed);
    void clear();
    void store(zrTokenString& out, const char* label, bool withCompare) const;
    // The label read, for the node to take.
    zrcString load(const zrString& data, bool withCompare);
};

class SetZRFieldDnode : public Dnode {
public:
    SetZRFieldDnode(const char* fieldName = nullptr, const char* value = nullptr);
    static const char* className() { return "SetZRFieldDnode"; }
    zrcString typeName() const override { return zrcString("SetZRField"); }
    zrcString argumentText() const override { return s_.fieldName; }
    bool resolve(EventData* event) override;
    int SetSig(ObjectSig& sig) override;
    void printAddress() override;
    const char* typeLabel() const override { return "SetZRField"; }
    int store(zrTokenString& out) override;
    int load(const zrString& data) override;
    SetZRFieldDnode* asSetZRFieldDnode() override { return this; }

    ZRFieldSettings& settings() { return s_; }
    const ZRFieldSettings& settings() const { return s_; }
    void setFieldName(const char* t) { s_.fieldName = t ? t : ""; }
    void setValue(const char* t) { s_.value = t ? t : ""; }
    void setAttrName(const char* t) { s_.setAttrNameAndWord(t); }
    void setOidAttr(const char* t) { s_.oidAttr = t ? t : ""; }
    void setOidFromAgentAddr(bool f) {
        s_.oidFromAgentAddr = f;
        if (f) s_.oidAttr = "";
    }
    void setFromEnterprise(bool f) { s_.fromEnterprise = f; }
    void clearSettings() { s_.clear(); }

private:
    ZRFieldSettings s_;
};

class ZRFldCmpDnode : public Dnode {
public:
    ZRFldCmpDnode(const char* fieldName = nullptr, const char* value = nullptr, int32_t compareType = 0);
    static const char* className() { return "ZRFDnode"; }
    zrcString typeName() const override { return zrcString("ZRFldCmp"); }
    zrcString argumentText() const override { return s_.fieldName; }
    bool resolve(EventData* event) override;
    int SetSig(ObjectSig& sig) override;
    void printAddress() override;
    const char* typeLabel() const override { return "CompareZRField"; }
    int store(zrTokenString& out) override;
    int load(const zrString& data) override;
    ZRFldCmpDnode* asZRFldCmpDnode() override { return this; }

    ZRFieldSettings& settings() { return s_; }
    const ZRFieldSettings& settings() const { return s_; }
    void setFieldName(const char* t) { s_.fieldName = t ? t : ""; }
    void setValue(const char* t) { s_.value = t ? t : ""; }
    void setAttrName(const char* t) { s_.setAttrNameAndWord(t); }
    void setOidAttr(const char* t) {
        s_.oidAttr = t ? t : "";
        if (t == nullptr) s_.oidFromAgentAddr = false;
    }
    void setOidFromAgentAddr(bool f) {
        s_.oidFromAgentAddr = f;
        s_.oidAttr = "";
    }
    void setFromEnterprise(bool f) { s_.fromEnterprise = f; }
    int32_t compareType() const { return s_.compareType; }
    void setCompareType(int32_t code) { s_.compareType = code; }
    void clearSettings() { s_.clear(); }

private:
    ZRFieldSettings s_;
};

std::ostream& operator<<(std::ostream& os, const SetZRFieldDnode& node);
std::ostream& operator<<(std::ostream& os, const ZRFldCmpDnode& node);
