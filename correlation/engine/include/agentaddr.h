// Agent addresses as the rule nodes hold them: an exact IPv4 address and a
// pattern of four octets each of which may be "any" ("*", held as -1).
#pragma once

#include <cstdint>

class AgentAddress {
public:
    AgentAddress() = default;
    explicit AgentAddress(const char* text) { set(text); }
    AgentAddress(const AgentAddress& other) : address_(other.address_) {}
    AgentAddress& operator=(const AgentAddress& other);
    ~AgentAddress();

    // Four numbers separated by "." (base prefixes honoured: 010 is 8); a
    // missing number is 0, numbers after the fourth are ignored.
    void set(const char* text);
    // The address in network order, the first number in the first byte, as
    // the event's "Origin" holds it.
    uint32_t value() const { return address_; }
    void setValue(uint32_t networkOrder) { address_ = networkOrder; }
    int octet(int i) const;
    // "%d.%d.%d.%d"; the text stays valid until the next call.
    const char* asText() const;

private:
    uint32_t address_ = 0;
    mutable char* text_ = nullptr;  // 20 bytes, made on first use
};

class AgentAddressPattern {
public:
    // Texts this long or longer are refused.
    static constexpr int kTextMax = 100;

    AgentAddressPattern();
    ~AgentAddressPattern();
    AgentAddressPattern(const AgentAddressPattern& other);
    AgentAddressPattern& operator=(const AgentAddressPattern& other);

    // Four components, each "*" or a decimal number. A text of kTextMax
    // characters or more, or one with fewer than four components, leaves the
    // pattern invalid: it admits no address. Returns whether it is valid.
    bool set(const char* text);
    bool valid() const { return valid_; }
    int field(int i) const { return i >= 0 && i < 4 ? fields_[i] : -1; }
    void setField(int i, int value);
    // Whether the address (network order) fits every component.
    bool admits(uint32_t networkOrder) const;
    const char* asText() const;

private:
    int fields_[4];
    bool valid_ = true;
    mutable char* text_ = nullptr;  // 20 bytes, made on first use
};
