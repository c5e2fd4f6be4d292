// A rule node's signature: pieces, each followed by a tab, in a buffer that
// grows as pieces come (not NUL-terminated).
#pragma once

#include <iosfwd>

class zrString;

class ObjectSig {
public:
    explicit ObjectSig(int capacity);
    ~ObjectSig();
    ObjectSig(const ObjectSig&) = delete;
    ObjectSig& operator=(const ObjectSig&) = delete;

    // 1 when the piece went in, 0 when nothing was added (no buffer, no
    // bytes, or the buffer could not grow, which leaves it with none).
    int add(const char* bytes, int length);
    int add(const char* text);
    int add(int number);  // " %d "
    int add(const zrString& s);
    // Equal used counts and bytes; two empty signatures never match.
    bool operator==(const ObjectSig& other) const;

    int capacity() const { return capacity_; }
    int used() const { return used_; }
    const char* buffer() const { return buffer_; }

private:
    int capacity_;
    int used_ = 0;
    char* buffer_;
};

std::ostream& operator<<(std::ostream& os, const ObjectSig& sig);
