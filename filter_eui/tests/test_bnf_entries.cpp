// The definitions a check enters, as the matcher counts them against its
// bound: a definition or alternative passed over because it cannot start
// at the text counts what it would have entered, so the fast check and the
// traced one (which takes every definition the long way) enter the same
// number for every text, and a text sized to end right at the bound is
// refused or taken alike by both.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../src/bnf_internal.h"
#include "filter_lang.h"

namespace {

struct Outcome {
    int ok;
    size_t entered;
    bool aborted;  // past the bound
};

Outcome check(const std::string& text, bool simple, FILE* trace) {
    par_set_debug_stream(trace);
    ParsedFilter f{};
    const int ok =
        simple ? filter_from_text("n", "d", text.c_str(), &f) : filter_check_text("n", "d", text.c_str(), &f);
    par_set_debug_stream(nullptr);
    filter_free_fields(&f);
    return {ok, bnf::state().entered, bnf::state().entered > bnf::state().enterLimit};
}

// Nested negations around a term, `depth` groups deep.
std::string nested(int depth, const std::string& inner) {
    std::string t;
    for (int i = 0; i < depth; ++i) t += std::string(40, '!') + "(CLASS = 1.2 && (SNMP_TRAP=4)) || (";
    return t + inner + std::string(size_t(depth), ')');
}

TEST(ParserEntries, FastAndTracedChecksEnterAlike) {
    const std::vector<std::string> texts = {
        "PRESENT=SNMP_TRAP",
        "  PRESENT = SNMP_TRAP",
        " \t(CLASS = 1.3.6.1.4.1.2 && (SNMP_TRAP=6 || SNMP_TRAP=1))",
        "!(IP_ADDR = 10.0.0.1 || IP_ADDR = host1 || IP_ADDR = 1.2.3.*)",
        "SNMP_TRAP = 3 || LOGGED_TIME >= 1:2:97:10:5:0 && EVENT_TYPE = 1.2",
        "CLASS = 1.3.6 && FOO",
        " FDN = /1 = FOO",
        "(THRESHOLD >= 3",
        nested(2, "PRESENT = SNMP_TRAP"),
        nested(3, "!!!IFI"),
    };
    FILE* trace = std::fopen("/dev/null", "w");
    ASSERT_NE(trace, nullptr);
    for (const std::string& text : texts)
        for (bool simple : {false, true}) {
            SCOPED_TRACE(text + (simple ? " (simple)" : " (compound)"));
            const Outcome fast = check(text, simple, nullptr), traced = check(text, simple, trace);
            EXPECT_EQ(fast.ok, traced.ok);
            EXPECT_EQ(fast.entered, traced.entered);
            EXPECT_EQ(fast.aborted, traced.aborted);
        }
    std::fclose(trace);
}

// A text sized to end right at the bound: the bound grows by the same
// step with each byte of the text, and blanks in front enter nothing, so a
// text that nests deep enough, with the right number of blanks in front,
// enters exactly as many definitions as its bound allows, and one blank
// fewer makes it one step too many. The fast check and the traced one must
// take the first and refuse the second alike: a miscount, or a bound taken
// as reached one entry early, by the fast check shows here. (Only the
// compound grammar nests negations this deep.)
TEST(ParserEntries, ATextAtTheBoundIsTakenOrRefusedByBothChecks) {
    constexpr size_t kBase = 100000, kPerByte = 64;
    FILE* trace = std::fopen("/dev/null", "w");
    ASSERT_NE(trace, nullptr);
    {
        const bool simple = false;
        // A variant whose count of entries is whole steps above the base.
        std::string text;
        size_t blanks = 0;
        for (int variant = 0; variant < 8 * 64 && text.empty(); ++variant) {
            const size_t outer = 30 + size_t(variant % 64), inner = 1 + size_t(variant / 64);
            std::string t = std::string(outer, '!') + "(CLASS = 1.2 && (SNMP_TRAP=4)) || (" + std::string(40, '!') +
                            "(CLASS = 1.2 && (SNMP_TRAP=4)) || (" + std::string(inner, '!') + "IFI))";
            const size_t entered = check(std::string(20000, ' ') + t, simple, nullptr).entered;
            if (entered < kBase + kPerByte * (t.size() + 1) || (entered - kBase) % kPerByte != 0) continue;
            text = t;
            blanks = (entered - kBase) / kPerByte - t.size();
        }
        ASSERT_FALSE(text.empty()) << "no text of the family ends right at the bound";
        for (size_t b : {blanks, blanks - 1}) {
            const std::string padded = std::string(b, ' ') + text;
            const Outcome fast = check(padded, simple, nullptr), traced = check(padded, simple, trace);
            EXPECT_EQ(traced.aborted, b != blanks) << b << " blanks";
            EXPECT_EQ(fast.aborted, traced.aborted) << b << " blanks";
            EXPECT_EQ(fast.ok, traced.ok) << b << " blanks";
            if (b == blanks) {
                EXPECT_EQ(traced.entered, kBase + kPerByte * padded.size());
                EXPECT_EQ(fast.entered, traced.entered);
            }
        }
    }
    std::fclose(trace);
}

}  // namespace
