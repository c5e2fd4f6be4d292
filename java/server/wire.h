// The bytes that cross a Java client's connection: the application name,
// length-prefixed request texts, ten-character integer replies and text
// replies, and the token readers that take request texts apart.
//
// Every reader works on a text of known length and gives strings of their
// own length: nothing a client sends is copied into a buffer of fixed size.
#pragma once

#include <cstddef>
#include <string>

namespace jqzw {

// A request text is at most this long; a longer one closes the connection.
constexpr size_t kMaxRequestText = 25000;
// The application name is at most this many bytes (a NUL ends it early).
constexpr size_t kMaxAppName = 255;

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
    // The next whole unit. A name is whole at its NUL (a NUL first: the
    // empty name, at once) or at kMaxAppName bytes; a request at the end of
    // the text its length word announces. A length word is refused as soon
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

// A name that may be looked up as a registration file: not empty, no "/",
// not "." or "..".
bool plainAppName(const std::string& name);

// The request text split as "%d %d %[^\n]": the ignored number, the code
// (0 when it cannot be read) and the argument text.
struct RequestText {
    int code = 0;
    std::string args;
};
RequestText splitRequest(const std::string& text);

// "%10d".
std::string intReply(long value);
// The length as an integer reply, then the bytes.
std::string textReply(const std::string& text);

// The number a token stands for: "true" 1, "false" 0, else a decimal
// number (leading blanks and a sign, up to the first non-digit; 0 without
// digits; clamped to the int range).
int tokenNumber(const std::string& token);

// A position in a request text; "nothing" once the last separator is passed.
class Tokens {
public:
    explicit Tokens(const std::string& text, size_t from = 0) : text_(text), pos_(from) {}
    // The characters up to the next separator (or the end); after the last
    // one, empty.
    std::string readString(char sep);
    int readInt(char sep) { return tokenNumber(readString(sep)); }
    bool nothing() const { return pos_ == std::string::npos; }
    // Bytes not yet read (0 once nothing is left).
    size_t remaining() const { return nothing() || pos_ >= text_.size() ? 0 : text_.size() - pos_; }
    size_t position() const { return pos_; }
    // What is not read yet, as it stands ("" once nothing is left).
    std::string rest() const { return nothing() || pos_ > text_.size() ? std::string() : text_.substr(pos_); }

private:
    const std::string& text_;
    size_t pos_;
};

// The standard scanning patterns the requests are read with ("%d", "%s",
// "%[^|]", "%[^\n]", a literal, a blank). Once a conversion fails the
// following ones give 0 and empty strings, as scanning stops there.
class Scan {
public:
    explicit Scan(const std::string& text) : t_(text) {}
    int dec();                      // %d
    std::string word();             // %s
    std::string upTo(char stop);    // %[^stop]: at least one character
    std::string line() { return upTo('\n'); }   // %[^\n]
    void blank();                   // a blank of the pattern: any white space, or none
    bool lit(char c);               // a literal character of the pattern
    bool ok() const { return ok_; }

private:
    // At least one character, up to the first that stops it.
    std::string take(bool (*stops)(char, char), char stop);
    const std::string& t_;
    size_t p_ = 0;
    bool ok_ = true;
};

// Cuts at the separator with runs of it counting as one, as the standard
// tokeniser does (no empty fields).
std::string nextField(const std::string& text, size_t* pos, char sep);

}  // namespace jqzw
