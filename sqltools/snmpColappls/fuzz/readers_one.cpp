/*
 * Feeds raw fuzz bytes to the three readers through an in-memory stream and aborts when a result
 * breaks a rule the database side relies on: widths, termination, line counts. Malformed input is
 * no failure; it only makes the function return 1 instead of 0, so a caller can tell inputs that
 * reached real data from the rest. Nothing is kept between calls.
 */
#include "readers_one.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "colreaders.h"

namespace {

template <size_t N>
void terminated(const char (&field)[N]) {
    // strnlen returns N when none of the N bytes is null, so a field filled to its last byte
    // without a terminator aborts.
    if (strnlen(field, N) >= N) abort();
}

}  // namespace

// Every line in the three modes; a data line must leave every field of the
// record terminated within its width.
int dumpLinesOne(const uint8_t* data, size_t size) {
    if (size == 0) return 1;
    FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!in) return 1;
    char line[COL_LINE_MAX + 1];
    int usable = 0;
    while (std::fgets(line, sizeof line, in)) {
        if (std::strlen(line) > COL_LINE_MAX) abort();
        for (int m = 0; m < 3; ++m) {
            DumpLineMode mode;
            mode.ipAddress = m == 1;
            mode.general = m == 2;
            ColDataRec r{};
            if (!parseDumpLine(line, mode, &r)) continue;
            ++usable;
            terminated(r.collectTime);
            terminated(r.hostName);
            terminated(r.ipAddr);
            terminated(r.stringValue);
            // The text value belongs to IPADDRESS variables alone; in the other two modes the
            // reader must leave it empty.
            if (!mode.ipAddress && r.stringValue[0]) abort();
        }
    }
    fclose(in);
    return usable > 0 ? 0 : 1;
}

int bangFileOne(const uint8_t* data, size_t size) {
    if (size == 0) return 1;
    FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!in) return 1;
    BangFile b;
    readBangFile(in, &b);
    fclose(in);
    if (b.lines < 0 || b.lines > 4) abort();
    for (int i = 0; i < b.lines; ++i)
        if (b.line[i].size() > COL_LINE_MAX || b.line[i].find('\n') != std::string::npos) abort();
    return b.lines == 4 ? 0 : 1;
}

int mibExprOne(const uint8_t* data, size_t size) {
    if (size == 0) return 1;
    std::string text(reinterpret_cast<const char*>(data), size);
    // The lookup name is cut from the input itself, so a mutated text can still match its own
    // entry: "load \x" looks up "load". Without a delimiter the whole text is taken, then cut to
    // 64 characters.
    std::string name = text.substr(0, text.find_first_of(" \\\r\n"));
    name = name.substr(0, 64);
    FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!in) return 1;
    MibExpression e;
    readMibExpression(in, name.c_str(), &e);
    fclose(in);
    if (!e.found && (!e.description.empty() || !e.expression.empty())) abort();
    if (e.expression.size() > 4096 || e.description.size() > 4096) abort();
    // The record keeps what fits.
    ExpInfoRec r{};
    zrColSet(r.expDesc, e.description.c_str());
    zrColSet(r.expression, e.expression.c_str());
    terminated(r.expDesc);
    terminated(r.expression);
    return e.found ? 0 : 1;
}
