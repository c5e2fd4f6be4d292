// The filter grammar against the same grammar written for leg: generated
// simple filters, generated compound filters and their mutations must be
// accepted or refused alike by both, and every generated simple filter comes
// back from filter_from_text with the fields it was made from.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "filter_lang.h"

#ifdef FILTER_NO_ORACLE
// Takes the place of the whole suite when leg is absent at build time. It fails instead of being
// skipped, so a build without the comparison can't pass unnoticed.
TEST(FilterOracle, NeedsLeg) {
    GTEST_FAIL() << "needs leg (Debian's peg) when building: tools/setup-deps.sh installs it";
}
#else
#include "oracle_support.h"

namespace {

// Writes random filters and, for simple ones, the expected fields at the same time. The
// expectation thus comes from the choices made here and not from the parser under test. All
// methods draw from one random engine, so adding, dropping or reordering a draw changes every text
// that follows it for a given seed.
class Generator {
public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    // Gives 0 to n - 1. The range needs n of at least 1; with 0 the bounds would be reversed,
    // which the distribution does not allow.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool coin() { return pick(2) == 0; }

    std::string ws() {
        // The empty string is listed twice, so two draws in seven put no space at all between
        // tokens. The 7 below must follow the length of this list.
        static const char* kinds[] = {"", "", " ", "  ", "\t", "\n", " \n "};
        return kinds[pick(7)];
    }

    // Joins the tokens with random whitespace.
    std::string join(const std::vector<std::string>& tokens) {
        std::string s = ws();
        for (const std::string& t : tokens) s += t + ws();
        return s;
    }

    // Gives 0 to max, both included, and in about one of five cases a leading zero. Callers turn
    // the text back with std::stoi, which reads decimal by default, so 010 is expected as 10 and
    // not as 8.
    std::string number(int max) {
        int v = pick(max + 1);
        std::string s = std::to_string(v);
        if (pick(5) == 0) s = "0" + s;
        return s;
    }

    // An object identifier: its text and its normalised form.
    std::pair<std::string, std::string> oid() {
        // Makes one to eight numbers. The text may have blanks and newlines around the dots, the
        // normalised form has none: "01 . 3" goes with "1.3".
        std::string text, norm;
        int n = 1 + pick(8);
        for (int i = 0; i < n; ++i) {
            // The condition is constant, so the numbers run from 0 to 65535.
            std::string num = number(70000 > 65535 ? 65535 : 0);
            if (i) {
                text += ws() + "." + ws();
                norm += ".";
            }
            text += num;
            norm += std::to_string(std::stoi(num));
        }
        return {text, norm};
    }

    // The filter text of one trap, and the same trap as describe prints it.
    struct Trap {
        std::string text, expect;
    };
    Trap trap() {
        if (coin()) {
            // Generic numbers run from -1 to 7. A 6 without a specific number comes back as -5555,
            // hence the special case in the next line; the others come back unchanged.
            int g = pick(9) - 1;
            std::string e = std::to_string(g == 6 ? -5555 : g);
            return {join({"SNMP_TRAP", "=", std::to_string(g)}), e};
        }
        static const char* specifics[] = {"5", "1.*", "[0-9]+", "12|13", "7*"};
        std::string s = specifics[pick(5)];
        // A pattern's run goes on to the next blank (tabs are part of it), so
        // a blank always follows it.
        return {join({"SNMP_SPECIFIC", "="}) + s + " " + ws(), "6/" + s};
    }

    // A trap list after a class: its text and expected traps.
    std::pair<std::string, std::string> trapList(bool parens_each) {
        // Makes one to four traps, so a list is never empty. The expected part has a blank before
        // each trap, which lets it follow the enterprise name directly.
        std::string text, expect;
        int n = 1 + pick(4);
        for (int i = 0; i < n; ++i) {
            Trap t = trap();
            if (i) text += "||" + ws();
            // The first trap stays bare even when the coin allows parentheses, because an opening
            // "((" could be read as a group of another kind.
            text += parens_each && coin() && i ? "(" + t.text + ")" : t.text;
            expect += " " + t.expect;
        }
        return {text, expect};
    }

    std::pair<std::string, std::string> host() {
        // An address with possible leading zeros, which come off; a wildcard, which must come back
        // as written; or a host name from hostA-0 to hostZ-98.
        switch (pick(3)) {
        case 0: {
            std::string t, e;
            for (int i = 0; i < 4; ++i) {
                std::string b = number(255);
                t += (i ? "." : "") + b;
                e += (i ? "." : "") + std::to_string(std::stoi(b));
            }
            return {t, e};
        }
        case 1:
            return {"10.67.[1-5].*", "10.67.[1-5].*"};
        default: {
            std::string h = std::string("host") + static_cast<char>('A' + pick(26)) + "-" + std::to_string(pick(99));
            return {h, h};
        }
        }
    }

    std::pair<std::string, std::string> time() {
        // Six numbers from 0 to 255 without regard to the calendar: the grammar checks their range
        // only, so 0:200:99:77:5:1 is a time to it.
        std::string t, e;
        for (int i = 0; i < 6; ++i) {
            std::string b = number(255);
            t += (i ? ":" : "") + b;
            e += (i ? ":" : "") + std::to_string(std::stoi(b));
        }
        return {t, e};
    }

    // A simple filter and the fields it must give.
    struct Simple {
        std::string text;
        std::string fields;
    };
    Simple simple() {
        // The terms are collected first and shuffled at the end, while the expected fields keep a
        // fixed order. The test thus also shows that the order of terms has no influence on the
        // result.
        std::vector<std::string> terms;
        // These are the parts as describe prints them for a filter that lacks the term; a term
        // chosen below overwrites its own part.
        std::string classes = "classes=0", addresses = "addresses=0", from, to, threshold = "threshold=0,0",
                    period = "period=0";
        if (coin()) {
            bool neg = coin();
            std::string t = neg ? "!" : "";
            std::string list;
            // Form 0 is a plain trap list, which counts as one class named ALL. Form 1 is a single
            // class or trap list in parentheses, form 2 two or three of them inside an outer pair.
            int form = pick(3);
            if (form == 0) {
                auto [tt, te] = trapList(false);
                t += "(" + tt + ")";
                list = " [ALL" + te + "]";
                classes = "classes=1";
            } else {
                int n = form == 1 ? 1 : 2 + pick(2);
                std::string inner;
                for (int i = 0; i < n; ++i) {
                    std::string one;
                    // A list of several opens with a named class: "((traps) ||"
                    // would read as one class's parenthesised traps.
                    if ((form == 2 && i == 0) || coin()) {
                        auto [ot, on] = oid();
                        one = join({"CLASS", "="}) + ot;
                        list += " [" + on;
                        // A class may stand without traps; its bracket then holds the identifier
                        // alone.
                        if (coin()) {
                            auto [tt, te] = trapList(true);
                            one += "&&" + ws() + "(" + tt + ")";
                            list += te;
                        }
                        list += "]";
                    } else {
                        auto [tt, te] = trapList(true);
                        one = tt;
                        list += " [ALL" + te + "]";
                    }
                    inner += (i ? "||" + ws() : "") + "(" + one + ")";
                }
                t += form == 1 ? inner : "(" + inner + ")";
                classes = "classes=" + std::to_string(n);
            }
            // The exclusion mark goes between the count and the list, as in classes=2! [1.2 3]
            // [ALL 0].
            classes += (neg ? "!" : "") + list;
            terms.push_back(t);
        }
        if (coin()) {
            bool neg = coin();
            int n = 1 + pick(3);
            std::string t = neg ? "!(" : "(", e;
            for (int i = 0; i < n; ++i) {
                auto [ht, he] = host();
                std::string term = join({"IP_ADDR", "="}) + ht + " " + ws();  // a wildcard run ends at a blank
                // As in the trap lists, only the second and later terms may get parentheses of
                // their own.
                if (i && coin()) term = "(" + term + ")";
                t += (i ? "||" + ws() : "") + term;
                e += " " + he;
            }
            t += ")";
            addresses = "addresses=" + std::to_string(n) + (neg ? "!" : "") + e;
            terms.push_back(t);
        }
        // Both start at 1, since 0 would look the same as a filter without the term. They are
        // drawn even when no case uses them.
        int thr = 1 + pick(65535), per = 1 + pick(65535);
        bool ge = coin();
        switch (pick(4)) {
        case 0:
            terms.push_back(join({"THRESHOLD", ge ? ">=" : "<=", std::to_string(thr)}));
            // The bool prints as 1 for >= and 0 for <=, the values describe shows for the
            // comparison.
            threshold = "threshold=" + std::to_string(ge) + "," + std::to_string(thr);
            break;
        case 1:
            terms.push_back(join({"TIME_PERIOD", "=", std::to_string(per)}));
            period = "period=" + std::to_string(per);
            break;
        case 2:
            terms.push_back(join({"(", "TIME_PERIOD", "=", std::to_string(per), "&&", "THRESHOLD", ge ? ">=" : "<=",
                                  std::to_string(thr), ")"}));
            threshold = "threshold=" + std::to_string(ge) + "," + std::to_string(thr);
            period = "period=" + std::to_string(per);
            break;
        default:
            break;
        }
        if (coin()) {
            // The two times are independent, so the stop can lie before the start; the grammar
            // does not compare them.
            auto [ft, fe] = time();
            auto [tt, te] = time();
            int form = pick(3);
            if (form == 0) {
                terms.push_back(join({"LOGGED_TIME", ">="}) + ft);
                from = " from=" + fe;
            } else {
                std::string t = join({"LOGGED_TIME", ">="}) + ft + ws() + "&&" + join({"LOGGED_TIME", "<="}) + tt;
                terms.push_back(form == 1 ? t : "(" + t + ")");
                from = " from=" + fe;
                to = " to=" + te;
            }
        }
        // Guarantees at least one term. PRESENT leaves no trace in the fields, so nothing is added
        // to the expectation.
        if (terms.empty() || coin()) terms.push_back(join({"PRESENT", "=", "SNMP_TRAP"}));
        std::shuffle(terms.begin(), terms.end(), rng_);
        std::string text;
        for (size_t i = 0; i < terms.size(); ++i) text += (i ? "&&" + ws() : ws()) + terms[i] + ws();
        // The order and blanks must match describe exactly. The two time parts bring their own
        // leading blank and are empty when absent.
        return {text, "valid=1 " + classes + " " + addresses + from + to + " " + threshold + " " + period};
    }

    // A compound filter of any terms.
    std::string compound(int depth = 0) {
        std::string s;
        int n = 1 + pick(3);
        for (int i = 0; i < n; ++i) {
            if (i) s += coin() ? " || " : " && ";
            s += vterm(depth);
        }
        return s;
    }

    std::string vterm(int depth) {
        // Beyond depth 3 only the first ten cases remain. Groups and negations, the two that call
        // back into this method or compound, are then out of reach, so nesting ends at depth 4.
        switch (pick(depth > 3 ? 10 : 13)) {
        case 0: return join({"CLASS", "="}) + oid().first;
        case 1: return join({"IP_ADDR", "="}) + host().first;
        case 2: return trap().text;
        // Numbers can pass 65535, so a generated compound filter need not be valid; it is only
        // required that both parsers judge it alike.
        case 3: return join({"THRESHOLD", coin() ? ">=" : "<=", number(70000)});
        case 4: return join({"TIME_PERIOD", "=", number(70000)});
        case 5: return join({"LOGGED_TIME", coin() ? ">=" : "<="}) + time().first;
        case 6: return join({"EVENT_TIME", ">="}) + time().first;
        case 7: return join({"PRESENT", "=", coin() ? "EVENT_TIME" : "SNMP_TRAP"});
        case 8: return join({"FilterName", "=", "rule_" + std::to_string(pick(9))});
        case 9: return join({"FDN", "=", "/"}) + oid().first + join({"=", "STRING", "\"x y\""}) +
                       (coin() ? ";" + oid().first + join({"=", "INT", number(70000)}) : "");
        case 10: return "(" + compound(depth + 1) + ")";
        case 11: return "!" + vterm(depth + 1);
        default: return join({"EVENT_TYPE", "="}) + oid().first;
        }
    }

    std::string mutate(std::string s) {
        static const std::string alphabet = "()|&!=<>.:;/*[]-\"0123456789 \tCLASSIP_ADDR";
        int edits = 1 + pick(3);
        // An erase can use up the last character, and picking a position in an empty string would
        // ask for a number below 0, so the loop stops there.
        for (int e = 0; e < edits && !s.empty(); ++e) {
            size_t at = static_cast<size_t>(pick(static_cast<int>(s.size())));
            switch (pick(4)) {
            case 0: s.erase(at, 1); break;
            case 1: s.insert(at, 1, alphabet[pick(static_cast<int>(alphabet.size()))]); break;
            // Repeats a stretch of one to six characters in place; near the end substr simply
            // gives what is left.
            case 2: s.insert(at, s.substr(at, 1 + pick(6))); break;
            default: s[at] = alphabet[pick(static_cast<int>(alphabet.size()))]; break;
            }
        }
        return s;
    }

private:
    std::mt19937 rng_;
};

// The counterpart of the string built in Generator::simple: a change of layout in one needs the
// same change in the other.
std::string describe(const ParsedFilter& f) {
    std::string s = "valid=" + std::to_string(f.valid);
    s += " classes=" + std::to_string(f.class_count) + (f.class_exclude ? "!" : "");
    for (int i = 0; i < f.class_count; ++i) {
        s += " [" + std::string(f.classes[i].enterprise);
        for (int t = 0; t < f.classes[i].trap_count; ++t) {
            s += " " + std::to_string(f.classes[i].traps[t].generic);
            if (f.classes[i].traps[t].specific) s += "/" + std::string(f.classes[i].traps[t].specific);
        }
        s += "]";
    }
    s += " addresses=" + std::to_string(f.address_count) + (f.address_exclude ? "!" : "");
    for (int i = 0; i < f.address_count; ++i) s += " " + std::string(f.addresses[i]);
    if (f.logged_from) s += " from=" + std::string(f.logged_from);
    if (f.logged_to) s += " to=" + std::string(f.logged_to);
    s += " threshold=" + std::to_string(f.threshold_compare) + "," + std::to_string(f.threshold_count);
    s += " period=" + std::to_string(f.period);
    return s;
}

// Compares acceptance only, for both forms. The simple form is checked by the parser from the root
// "content", without filter_from_text, so the passes that take out fields have no say in the
// result.
void expectAlike(const std::string& text) {
    ParsedFilter f;
    // This path does not enter through filter_from_text, so the parser is set up here before a
    // root is chosen.
    filter_parser_init();
    par_set_root("content");
    int simple = par_check_text(text.c_str());
    // For an empty text both expectations are 0 without asking the oracle, as filter_check_text
    // does not examine one.
    EXPECT_EQ(simple, text.empty() ? 0 : oracle_simple(text.c_str())) << "simple form of [" << text << "]";
    EXPECT_EQ(filter_check_text("n", "d", text.c_str(), &f), text.empty() ? 0 : oracle_compound(text.c_str()))
        << "compound form of [" << text << "]";
}

TEST(FilterOracle, GeneratedSimpleFiltersComeBackWithTheirFields) {
    all_of_them = "ALL";
    Generator g(20261229);
    for (int i = 0; i < 3000; ++i) {
        Generator::Simple s = g.simple();
        ParsedFilter f;
        ASSERT_EQ(filter_from_text("n", "d", s.text.c_str(), &f), 1) << s.text;
        EXPECT_EQ(describe(f), s.fields) << s.text;
        filter_free_fields(&f);
        EXPECT_EQ(oracle_simple(s.text.c_str()), 1) << s.text;
        // Only agreement is asked for here. The result itself may be 0 or 1, because having the
        // simple form does not by itself make a text a compound filter.
        EXPECT_EQ(oracle_compound(s.text.c_str()), filter_check_text("n", "d", s.text.c_str(), nullptr)) << s.text;
        // Stops at the first bad text, so that the log shows one case instead of thousands.
        if (HasFailure()) return;
    }
}

TEST(FilterOracle, BothAcceptOrRefuseAlikeOnFiltersAndMutations) {
    Generator g(4711);
    for (int i = 0; i < 3000; ++i) {
        std::string base = i % 2 ? g.simple().text : g.compound();
        expectAlike(base);
        // Every mutation starts from the unchanged base, not from the one before, which keeps the
        // texts close to valid ones. With the bases that makes 3000 * 6 = 18000 texts, half of
        // them from simple filters.
        for (int m = 0; m < 5; ++m) expectAlike(g.mutate(base));
        if (HasFailure()) return;
    }
}

}  // namespace
#endif
