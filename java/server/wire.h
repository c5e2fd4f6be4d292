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
// The same of the n characters at token.
int tokenNumber(const char* token, size_t n);

// A position in a request text; "nothing" once the last separator is passed.
class Tokens {
public:
    explicit Tokens(const std::string& text, size_t from = 0) : text_(text), pos_(from) {}
    // The characters up to the next separator (or the end); after the last
    // one, empty.
    std::string readString(char sep);
    // The number the characters up to the next separator stand for, read
    // where they stand (a bulk request is mostly numbers).
    int readInt(char sep);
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
