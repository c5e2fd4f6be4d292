// What root's trace reader spends formatting one record's text.
//
// An ordinary record ("disk %s at %d%% on %s, %ld blocks, %.1f%%"): the
// station's formatter (QZuTLFormat over the record as the call packs it)
// beside snprintf(3) making the same line from the same values, the anchor,
// in turns; each must make the same text, or the run fails. And a record of
// a member's whose 100 conversions take widths and precisions of 2147483000
// by its own values: what one such record costs the reader, held to a
// bound of its own (a line's worth of work, far under a millisecond).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../figures.h"
#include "qztl.h"

namespace {

enum { NONE = 0, DOUBLE = 2, LONG = 3, INT = 5, INTCONV = 6, STRING = 8 };

// A record as the trace call packs it: maxindex, the table, the fixed
// entries, then one entry per value.
struct Value {
    int type;
    std::string bytes;
};

std::string pad8(const std::string& s) {
    std::string b = s + '\0';
    b.resize((b.size() + 7) / 8 * 8, '\0');
    return b;
}
Value i32(int type, int32_t v) {
    std::string b(8, '\0');
    memcpy(&b[0], &v, 4);
    return {type, b};
}
Value i64(int type, int64_t v) {
    std::string b(8, '\0');
    memcpy(&b[0], &v, 8);
    return {type, b};
}
Value dbl(double d) {
    std::string b(8, '\0');
    memcpy(&b[0], &d, 8);
    return {DOUBLE, b};
}
Value str(const std::string& s) { return {STRING, pad8(s)}; }

std::string record(const std::string& fmt, const std::vector<Value>& args) {
    std::vector<Value> ents = {i32(INT, 84), str("host"), str("prog"), str(""), i32(INT, 0),
                               i32(INT, 0),  i32(INT, 0), str(fmt)};
    ents.insert(ents.end(), args.begin(), args.end());
    const int32_t maxindex = 9 + static_cast<int32_t>(args.size());
    std::string out(8, '\0');
    memcpy(&out[0], &maxindex, 4);
    auto entry = [&](int32_t type, int32_t len) {
        out.append(reinterpret_cast<const char*>(&type), 4);
        out.append(reinterpret_cast<const char*>(&len), 4);
    };
    entry(INT, 8);
    entry(NONE, 8 * (maxindex + 1));
    for (const Value& v : ents) entry(v.type, static_cast<int32_t>(v.bytes.size()));
    for (const Value& v : ents) out += v.bytes;
    return out;
}

constexpr size_t kLine = 2 * QZTL_RECORD_SIZE;  // the reader's text buffer

// Nanoseconds a call of fn, over n calls.
template <class Fn>
double nsPerCall(int n, Fn&& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) fn();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / n;
}

}  // namespace

// The member's record against snprintf(3) making the same line (1.3x as
// the reader is): a third slower fails.
constexpr double kMemberAtMost = 1.7;

int main() {
    const char kFmt[] = "disk %s at %d%% on %s, %ld blocks, %.1f%%";
    const std::string plain = record(kFmt, {str("sda"), i32(INTCONV, 93), str("/usr/QZ"), i64(LONG, 123456789),
                                            dbl(93.4)});
    std::vector<char> ours(kLine), theirs(kLine);
    if (QZuTLFormat(plain.data(), plain.size(), nullptr, ours.data(), kLine) < 0) {
        fprintf(stderr, "bench_ntl_format: the formatter refused the record\n");
        return 1;
    }
    snprintf(theirs.data(), kLine, kFmt, "sda", 93, "/usr/QZ", 123456789L, 93.4);
    if (strcmp(ours.data(), theirs.data()) != 0) {
        fprintf(stderr, "bench_ntl_format: the texts differ: \"%s\" and \"%s\"\n", ours.data(), theirs.data());
        return 1;
    }

    std::string wide;
    for (int i = 0; i < 100; ++i) wide += "%1$*2$.*2$d";
    const std::string member = record(wide, {i32(INTCONV, 7), i32(INT, 2147483000)});

    // The anchor of the member's record: snprintf(3) making the same full
    // line from the same 100 conversions, with widths that fit it.
    const int fitting = static_cast<int>((kLine - 1) / 100);
    if (snprintf(theirs.data(), kLine, wide.c_str(), 7, fitting) < static_cast<int>(kLine - 100)) {
        fprintf(stderr, "bench_ntl_format: the anchor's line is not full\n");
        return 1;
    }

    const int calls = qzbench::quick() ? 2000 : 200000;
    const int memberCalls = qzbench::quick() ? 20 : 2000;
    qzbench::Figure anchor, formatter, ratio, memberUs, fittingUs;
    volatile int sink = 0;
    for (qzbench::Rounds r(9); r.next();) {
        const double a = nsPerCall(calls, [&] {
            sink += snprintf(theirs.data(), kLine, kFmt, "sda", 93, "/usr/QZ", 123456789L, 93.4);
        });
        const double o = nsPerCall(calls, [&] {
            sink += QZuTLFormat(plain.data(), plain.size(), nullptr, ours.data(), kLine);
        });
        anchor.add(a);
        formatter.add(o);
        ratio.add(o / a);
        memberUs.add(nsPerCall(memberCalls, [&] {
                         sink += QZuTLFormat(member.data(), member.size(), nullptr, ours.data(), kLine);
                     }) / 1000);
        fittingUs.add(nsPerCall(memberCalls, [&] {
                          sink += snprintf(theirs.data(), kLine, wide.c_str(), 7, fitting);
                      }) / 1000);
    }
    printf("anchor  snprintf(3):  %s\n", anchor.text("%8.0f", " ns a line").c_str());
    printf("ours    QZuTLFormat:  %s\n", formatter.text("%8.0f", " ns a line").c_str());
    printf("member's record of 100 widths and precisions of 2147483000: %s\n",
           memberUs.text("%.1f", " us").c_str());
    printf("anchor  snprintf(3) of the same full line, widths of %d: %s\n", fitting,
           fittingUs.text("%.1f", " us").c_str());
    // The goals' verdicts are in their lines, as every benchmark's: only a
    // wrong result fails the run.
    qzbench::goalLine({"the reader's text of an ordinary record beside snprintf(3)", " ns", "%.0f", true, 3.0}, anchor,
                      formatter, ratio);
    qzbench::goalLine({"the reader's text of a member's record of 100 huge widths / snprintf(3) of the same line",
                       " us", "%.1f", true, kMemberAtMost},
                      fittingUs, memberUs, memberUs.over(fittingUs));
    // The member's line is a full line of the value's digits.
    if (QZuTLFormat(member.data(), member.size(), nullptr, ours.data(), kLine) != static_cast<int>(kLine - 1)) {
        fprintf(stderr, "bench_ntl_format: the member's record did not fill its line\n");
        return 1;
    }
    return 0;
}
