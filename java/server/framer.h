// A Java client's connection as the server reads it: the application name
// first, then requests, each a length word and its text.
#pragma once

#include <cstddef>
#include <string>

#include "wire.h"

namespace jqzw {

// The framing of one connection's input, which only the connection's own
// history can tell: its first message is the application name, every later
// one a request. The bytes alone cannot (a lone NUL is an empty name before
// the name, the first byte of a length word after it), so each connection
// keeps one of these.
class InputFramer {
public:
    enum class Kind {
        None,     // nothing whole yet
        Name,     // the application name (up to its NUL), in text
        Request,  // a request's text (without its length word)
        Refused,  // a length word no request has: the connection is done
    };
    struct Unit {
        Kind kind = Kind::None;
        std::string text;
    };

    // Bytes as read. Nothing more is taken once a length word was refused.
    void add(const char* bytes, size_t n);
    // The next whole unit. The name is what the first read brought: a
    // client sends it in one send, with its NUL or without, so it ends at a
    // NUL (a NUL first: the empty name), at kMaxAppName bytes or at the end
    // of that read, whichever comes first; a request at the end of the text
    // its length word announces. A length word is refused as soon
    // as its first bytes show it above kMaxRequestText, or when it is 0.
    Unit next();
    // Part of a unit is held.
    bool partial() const { return held_.size() > start_; }
    // The name has been handed out.
    bool named() const { return named_; }

private:
    std::string held_;
    size_t start_ = 0;
    bool named_ = false;
    bool refused_ = false;
};

// The length word's verdict on the bytes of it that have come (up to 4):
// > 0 the text's length, 0 not yet told, -1 no request has it.
long requestLength(const unsigned char* word, size_t have);

}  // namespace jqzw
