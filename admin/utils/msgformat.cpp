/*
 * Expands a message in one pass, writing straight to the output, so text before an error is
 * already out when the error is found. A backslash hands the shared position to the escape code,
 * which moves it past what it used; a percent sign picks an argument by order or by number. The
 * two ways of picking cannot be mixed within one message.
 */
#include "msgformat.h"

#include <cstdlib>
#include <cstring>

namespace {

bool isOctal(char c) { return c >= '0' && c <= '7'; }
bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

void MsgFormat::escape(size_t& i, FILE* out) const {
    const std::string& t = text_;
    if (i >= t.size()) return;  // a backslash at the very end is dropped
    char c = t[i];
    // Takes the whole run of octal digits: \101 writes byte 65. If the value passes 255, only the
    // first digit is written and the rest follows as plain text, so \400 gives 400. The flag stays
    // set even if v wraps on a long run.
    if (isOctal(c)) {
        size_t e = i;
        unsigned v = 0;
        bool big = false;
        while (e < t.size() && isOctal(t[e])) {
            v = v * 8 + static_cast<unsigned>(t[e] - '0');
            if (v > 255) big = true;
            ++e;
        }
        if (big) {
            fputc(c, out);
            ++i;
        } else {
            fputc(static_cast<int>(v), out);
            i = e;
        }
        return;
    }
    const char* simple = strchr("bfnrtv", c);
    // strchr also finds the terminating zero, so a zero c must be excluded. The position in the
    // letters selects the code: n is at 2, where codes holds the newline.
    if (c && simple) {
        static const char codes[] = "\b\f\n\r\t\v";
        fputc(codes[simple - "bfnrtv"], out);
        ++i;
        return;
    }
    if (c == 'x') {
        size_t e = i + 1;
        while (e < t.size() && isHex(t[e])) ++e;
        size_t digits = e - i - 1;
        // Only exactly two or four digits form a value, and just its low byte is written: \x0041
        // gives byte 0x41. With three, as in \x414, the x is written and 414 follows as text.
        if (digits == 2 || digits == 4) {
            unsigned v = static_cast<unsigned>(strtoul(t.substr(i + 1, digits).c_str(), nullptr, 16));
            fputc(static_cast<int>(v & 0xff), out);
            i = e;
        } else {
            fputc('x', out);
            ++i;
        }
        return;
    }
    // Any other character stands for itself. Thus \% writes a percent sign that never starts a
    // conversion.
    fputc(c, out);
    ++i;
}

bool MsgFormat::write(const std::vector<std::string>& args, FILE* out, std::string* error) const {
    enum { None, Sequential, Positional } mode = None;
    size_t nextArg = 0;
    const std::string& t = text_;
    size_t i = 0;
    while (i < t.size()) {
        char c = t[i];
        if (c == '\\' && escapes_) {
            ++i;
            escape(i, out);
            continue;
        }
        if (c != '%') {
            // Steps over a whole multibyte character, so a byte inside it that looks like % or a
            // backslash is not acted on. An invalid sequence advances one byte, which keeps the
            // loop moving.
            int len = mblen(t.c_str() + i, t.size() - i);
            if (len <= 0) len = 1;
            fwrite(t.data() + i, 1, static_cast<size_t>(len), out);
            i += static_cast<size_t>(len);
            continue;
        }
        ++i;
        if (i < t.size() && t[i] == '%') {
            fputc('%', out);
            ++i;
            continue;
        }
        size_t index;  // counted from 1
        if (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            size_t n = 0;
            bool huge = false;
            while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
                n = n * 10 + static_cast<size_t>(t[i] - '0');
                if (n > 1000000) huge = true;
                ++i;
            }
            if (i >= t.size() || t[i] != '$') {
                *error = "\nshowmsg: $ missing from %n$ format in message";
                return false;
            }
            ++i;
            if (mode == Sequential) {
                *error = "\nshowmsg: Either none or all arguments in message must use %n$ format";
                return false;
            }
            mode = Positional;
            // Index 0 fails the range check below, so a huge number is refused even if n has
            // wrapped.
            index = huge ? 0 : n;
        } else {
            if (mode == Positional) {
                *error = "\nshowmsg: Either none or all arguments in message must use %n$ format";
                return false;
            }
            mode = Sequential;
            index = ++nextArg;
        }
        if (index < 1 || index > args.size()) {
            *error = "\nshowmsg: Invalid argument index in message.  May need more\narguments on the command line.";
            return false;
        }
        if (i < t.size() && t[i] == 's') {
            ++i;
        } else if (i + 1 < t.size() && t[i] == 'l' && t[i + 1] == 'd') {
            i += 2;
        } else {
            *error = "\nshowmsg: Invalid conversion specifier, must use %s or %ld.";
            return false;
        }
        // The argument is written as it is, never scanned again: a % or backslash in it stays
        // literal, and %ld does not check for a number.
        fputs(args[index - 1].c_str(), out);
    }
    return true;
}
