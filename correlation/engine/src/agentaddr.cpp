// Agent-address values and patterns.
#include "agentaddr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zrtoken.h"

namespace {

const unsigned char* bytes(const uint32_t& a) { return reinterpret_cast<const unsigned char*>(&a); }

}  // namespace

AgentAddress& AgentAddress::operator=(const AgentAddress& other) {
    address_ = other.address_;
    return *this;
}

AgentAddress::~AgentAddress() { delete[] text_; }

void AgentAddress::set(const char* text) {
    zrcString line(text);
    zrTokenizer t(line);
    t.setSpecialChars('.', '%', '"');
    unsigned char b[4];
    for (int i = 0; i < 4; ++i) {
        int v = 0;
        t.nextToken(v);
        t.skipToken();
        b[i] = static_cast<unsigned char>(v);
    }
    std::memcpy(&address_, b, 4);
}

int AgentAddress::octet(int i) const { return i >= 0 && i < 4 ? bytes(address_)[i] : 0; }

const char* AgentAddress::asText() const {
    if (text_ == nullptr) text_ = new char[20];
    std::snprintf(text_, 20, "%d.%d.%d.%d", octet(0), octet(1), octet(2), octet(3));
    return text_;
}

AgentAddressPattern::AgentAddressPattern() {
    for (int& f : fields_) f = -1;
}

AgentAddressPattern::~AgentAddressPattern() { delete[] text_; }

AgentAddressPattern::AgentAddressPattern(const AgentAddressPattern& other) : valid_(other.valid_) {
    std::memcpy(fields_, other.fields_, sizeof fields_);
}

AgentAddressPattern& AgentAddressPattern::operator=(const AgentAddressPattern& other) {
    std::memcpy(fields_, other.fields_, sizeof fields_);
    valid_ = other.valid_;
    return *this;
}

bool AgentAddressPattern::set(const char* text) {
    for (int& f : fields_) f = -1;
    valid_ = false;
    if (text == nullptr || std::strlen(text) >= size_t(kTextMax)) return false;
    char buf[kTextMax];
    std::strcpy(buf, text);
    int n = 0;
    char* save = nullptr;
    for (char* part = strtok_r(buf, ".", &save); part && n < 4; part = strtok_r(nullptr, ".", &save))
        fields_[n++] = std::strcmp(part, "*") == 0 ? -1 : std::atoi(part);
    valid_ = n == 4;
    return valid_;
}

void AgentAddressPattern::setField(int i, int value) {
    if (i >= 0 && i < 4) fields_[i] = value;
}

bool AgentAddressPattern::admits(uint32_t networkOrder) const {
    if (!valid_) return false;
    for (int i = 0; i < 4; ++i)
        if (fields_[i] != -1 && fields_[i] != bytes(networkOrder)[i]) return false;
    return true;
}

const char* AgentAddressPattern::asText() const {
    if (text_ == nullptr) text_ = new char[20];
    char* p = text_;
    size_t left = 20;
    for (int i = 0; i < 4; ++i) {
        int w = fields_[i] == -1 ? std::snprintf(p, left, "%s*", i ? "." : "")
                                 : std::snprintf(p, left, "%s%d", i ? "." : "", fields_[i]);
        if (w < 0 || size_t(w) >= left) break;
        p += w;
        left -= size_t(w);
    }
    return text_;
}
