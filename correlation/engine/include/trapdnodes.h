// The nodes that test the fixed fields of the trap behind an event: its
// enterprise, agent address, generic and specific numbers, and all of them
// at once (the trap settings node). Each passes the event to its children
// when its test holds and answers false otherwise.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "agentaddr.h"
#include "dnode.h"
#include "zrstring.h"

class EnterpriseDnode : public Dnode {
public:
    explicit EnterpriseDnode(const char* enterpriseID = nullptr);
    zrcString typeName() const override { return zrcString("Enterprise"); }
    zrcString argumentText() const override { return enterpriseName_; }
    bool resolve(EventData* event) override;
    int SetSig(ObjectSig& sig) override;
    void printAddress() override;
    int store(zrTokenString& out) override;
    int load(const zrString& data) override;
    EnterpriseDnode* asEnterpriseDnode() override { return this; }

    const char* getEnterpriseName() const { return enterpriseName_.text(); }
    void setEnterpriseName(const char* name) { enterpriseName_ = name; }
    const char* getEnterpriseID() const { return enterpriseID_.text(); }
    void setEnterpriseID(const char* id) { enterpriseID_ = id; }
    // Held in memory for the editor only; the data string does not carry it.
    int getExtra() const { return extra_; }
    void setExtra(int v) { extra_ = v; }

private:
    zrcString enterpriseName_;
    zrcString enterpriseID_;
    int extra_ = 0;
};

class AgentAddrDnode : public Dnode {
public:
    enum { INVALID = 0, ADDRESS = 1, PATTERN = 2 };
    // Texts this long or longer make the node invalid.
    static constexpr int kTextMax = AgentAddressPattern::kTextMax;

    AgentAddrDnode() = default;
    zrcString typeName() const override { return zrcString("AgentAddr"); }
    zrcString argumentText() const override { return addressText_; }
    bool resolve(EventData* event) override;
    int SetSig(ObjectSig& sig) override;
    void printAddress() override;
    int store(zrTokenString& out) override;
    int load(const zrString& data) override;
    AgentAddrDnode* asAgentAddrDnode() override { return this; }

    // Only digits and dots: one address; digits, dots and "*": a pattern of
    // exactly four components; anything else (or a text of kTextMax
    // characters or more): invalid, matching nothing. The text is kept as
    // given either way.
    void setAddress(const char* text);
    const char* getAddress() const { return addressText_.text(); }
    int addressType() const { return addressType_; }
    const AgentAddress& address() const { return address_; }
    const AgentAddressPattern& pattern() const { return pattern_; }

private:
    int addressType_ = INVALID;
    AgentAddress address_;
    AgentAddressPattern pattern_;
    zrcString addressText_;
};

// The generic and the specific number nodes: one trap number compared with
// the event's attribute of that name. Only a base; it answers no kind query.
class TrapNumberDnode : public Dnode {
public:
    zrcString argumentText() const override { return zrcString(number_); }
    bool resolve(EventData* event) override;
    int SetSig(ObjectSig& sig) override;
    void printAddress() override;
    int store(zrTokenString& out) override;
    int load(const zrString& data) override;

protected:
    // attribute: the event's attribute; word: the class name the prints and
    // the signature carry.
    TrapNumberDnode(int number, const char* attribute, const char* word)
        : number_(number), attribute_(attribute), word_(word) {}
    int number_;

private:
    friend std::ostream& operator<<(std::ostream& os, const TrapNumberDnode& n);
    const char* attribute_;
    const char* word_;
};

class GenericIDDnode : public TrapNumberDnode {
public:
    explicit GenericIDDnode(int id = 0);
    zrcString typeName() const override { return zrcString("GenericID"); }
    GenericIDDnode* asGenericIDDnode() override { return this; }
    int getGenericID() const { return number_; }
    void setGenericID(int id) { number_ = id; }
};

class SpecificIDDnode : public TrapNumberDnode {
public:
    explicit SpecificIDDnode(int id = 0);
    zrcString typeName() const override { return zrcString("SpecificID"); }
    SpecificIDDnode* asSpecificIDDnode() override { return this; }
    int getSpecificID() const { return number_; }
    void setSpecificID(int id) { number_ = id; }
};

class TrapIDDnode : public Dnode {
public:
    enum { EQUAL = 0, NOT_EQUAL = 1 };

    TrapIDDnode() = default;
    zrcString typeName() const override { return zrcString("TrapID"); }
    const char* typeLabel() const override { return "Trap"; }
    zrcString argumentText() const override;
    bool resolve(EventData* event) override;
    int SetSig(ObjectSig& sig) override;
    void printAddress() override;
    int store(zrTokenString& out) override;
    int load(const zrString& data) override;
    TrapIDDnode* asTrapIDDnode() override { return this; }

    const char* getEnterpriseName() const { return enterpriseName_.text(); }
    void setEnterpriseName(const char* v) { enterpriseName_ = v; }
    const char* getEnterpriseID() const { return enterpriseID_.text(); }
    void setEnterpriseID(const char* v) {
        enterpriseID_ = v;
        partsRead_ = false;
    }
    const char* getSpecificList() const { return specificList_.text(); }
    void setSpecificList(const char* v) {
        specificList_ = v;
        listsRead_ = false;
    }
    const char* getGenericList() const { return genericList_.text(); }
    void setGenericList(const char* v) {
        genericList_ = v;
        listsRead_ = false;
    }
    int getCompareMode() const { return compareMode_; }
    void setCompareMode(int v) { compareMode_ = v; }
    int getAllTraps() const { return allTraps_; }
    void setAllTraps(int v) { allTraps_ = v; }
    const char* getEnterpriseEntry() const { return enterpriseEntry_.text(); }
    void setEnterpriseEntry(const char* v) { enterpriseEntry_ = v; }
    const char* getTrapEntries() const { return trapEntries_.text(); }
    void setTrapEntries(const char* v) { trapEntries_ = v; }

private:
    friend std::ostream& operator<<(std::ostream& os, const TrapIDDnode& n);
    zrcString enterpriseName_;
    zrcString enterpriseID_;
    zrcString specificList_;
    zrcString genericList_;
    int compareMode_ = EQUAL;
    int allTraps_ = 0;
    zrcString enterpriseEntry_;
    zrcString trapEntries_;

    // The lists' words, read once per change of a list rather than for
    // every event: a specific word also as its number. `plain` is the
    // number a word is the decimal text of, as an unsigned value prints it
    // (no sign, no leading zero), and -1 for any other word: such a value
    // then matches the word exactly when it is that number.
    struct GenericWord {
        std::string text;
        int64_t plain;
    };
    struct SpecificWord {
        std::string text;
        int64_t number;
        int64_t plain;
    };
    void readLists();
    bool listsRead_ = false;
    // The enterprise pattern's parts as numbers, when it is written as an
    // OID's text is (each part as its 32-bit signed number prints it, none
    // empty): an OID's text then has it as its dotted prefix exactly when
    // the OID begins with these parts. Read once per change of the pattern.
    void readParts();
    bool partsRead_ = false;
    bool partsPlain_ = false;
    std::vector<uint32_t> parts_;
    std::vector<GenericWord> genericWords_;
    std::vector<SpecificWord> specificWords_;
};

// The prints of the resolve traces.
std::ostream& operator<<(std::ostream& os, const EnterpriseDnode& n);
std::ostream& operator<<(std::ostream& os, const AgentAddrDnode& n);
// "GenericIDDnode(n)", "SpecificIDDnode(n)".
std::ostream& operator<<(std::ostream& os, const TrapNumberDnode& n);
std::ostream& operator<<(std::ostream& os, const TrapIDDnode& n);
