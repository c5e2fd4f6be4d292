// Token lines: the data strings that hold every rule node's settings.
//
// With the default special characters: tokens are separated by one blank; a
// token holding a blank is enclosed in double quotes; inside every token "%"
// and the double quote are written after a "%"; the empty token is two
// double quotes. Other white space is not special. The format is a file
// format: what zrTokenString writes, zrTokenizer reads back unchanged.
#pragma once

#include "zrstring.h"

class zrTokenString : public zrcString {
public:
    zrTokenString();
    zrTokenString(const char* text);
    zrTokenString(const zrString& text);
    // Takes the text only; the special characters are the defaults.
    zrTokenString(const zrTokenString& other);
    ~zrTokenString() override = default;

    void setSpecialChars(char separator, char escape, char quote);
    zrString& operator=(const zrString& text) override;
    zrString& operator=(const char* text) override;
    zrTokenString& operator=(const zrTokenString& other);

    int addToken(const zrString& token);
    int addToken(const char* token) { return addToken(zrString(token)); }
    int addToken(int number);
    int addToken(long number);

private:
    char separator_ = ' ';
    char escape_ = '%';
    char quote_ = '"';
    zrcString separatorText_{" "};
    zrcString quoteText_{"\""};
    zrcString escapeText_{"%"};
};

// Reads a token line it does not own (the line must outlive it): each read
// gives the token at the position without moving; skipToken moves past it.
class zrTokenizer {
public:
    explicit zrTokenizer(const zrString& line);
    void setSpecialChars(char separator, char escape, char quote);
    void reset() { position_ = 0; }

    // The token, quotes and escapes removed; empty when none is left. 0.
    int nextToken(zrString& out);
    // The token read with strtol base 0 (0x hexadecimal, leading 0 octal);
    // out is always written: 0 for a missing or non-numeric token, which
    // also gives false.
    bool nextToken(int& out);
    int skipToken();
    zrcString tokenAt(int n);
    int position() const { return position_; }

private:
    // The token at the position: [start, end) of the raw text, and whether
    // it was quoted. False when no token is left.
    bool locate(int& start, int& end, bool& quoted);

    const zrString& line_;
    int position_ = 0;
    char separator_ = ' ';
    char escape_ = '%';
    char quote_ = '"';
};

// The read, skip, read, skip of every node's load: each call gives the next
// token (the empty text, or 0, once the line has no more).
class zrTokenReader {
public:
    explicit zrTokenReader(const zrString& line) : t_(line) {}
    zrcString text() {
        zrcString s;
        t_.nextToken(s);
        t_.skipToken();
        return s;
    }
    int number() {
        int v = 0;
        t_.nextToken(v);
        t_.skipToken();
        return v;
    }

private:
    zrTokenizer t_;
};
