// Double-byte-aware searches and tokenisers. The same tables run in the POSIX
// locale and in a Big5 locale built in the test's private /tmp: Big5 second
// bytes include '\\', '|' and '@', so a search that steps by bytes instead of
// characters finds separators inside characters.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "qzstr.h"
#include "qztest.h"
#include "require.h"

namespace {

// Big5 characters whose second byte is an ASCII separator.
#define BS "\xb3\x5c"   // second byte '\\'
// Keep these characters as separate literals. A hex escape takes as many hex digits as follow, and
// adjacent literals are joined only after escapes are converted, so BAR "b" is three bytes, while
// "\x7cb" would be read as one oversized escape.
#define BAR "\xa5\x7c"  // second byte '|'
#define AT "\xa4\x40"   // second byte '@'

// Offset of a search result in its text, -1 for null.
long at(const char* text, const char* found)
{
    // The result must point into the same text that was searched; the difference is in bytes, not
    // characters, in both locales.
    return found == nullptr ? -1 : static_cast<long>(found - text);
}

// Runs one scan: the first call with the buffer, then with null until null.
std::vector<std::string> scan(std::string text, const std::function<char*(char*)>& next)
{
    // The tokenisers write NULs into the text, so they get a private writable copy. It has to
    // outlive the loop, because the later calls with null continue inside it.
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    std::vector<std::string> out;
    // The limit of 20 tokens ends the loop if a tokeniser never answers null. Each token is copied
    // into a string before the next call. An empty result therefore means that the first call
    // already answered null.
    for (char* t = next(buf.data()); t != nullptr && out.size() < 20; t = next(nullptr))
        out.push_back(t);
    return out;
}

using Tokens = std::vector<std::string>;

// Switches the whole process to Big5 for one test. The locale is global state, so it has to be put
// back to "C" afterwards, or the POSIX tests in the same process would see double-byte characters.
class Big5Locale : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string dir = "/tmp/qzlocale";
        ::mkdir(dir.c_str(), 0755);
        // The exit code is not checked: whether setlocale accepts the result is what decides, and
        // localedef's error text goes into the message. LOCPATH has to be set before setlocale,
        // which looks there for the new locale.
        auto r = qztest::runProgram(
            {"/usr/bin/localedef", "-i", "zh_TW", "-f", "BIG5", dir + "/zh_TW.BIG5"});
        ::setenv("LOCPATH", dir.c_str(), 1);
        QZTEST_REQUIRE(std::setlocale(LC_CTYPE, "zh_TW.BIG5") != nullptr, "a Big5 locale",
                       "localedef could not build one: " + r.err);
        // With a maximum of two bytes per character, the expected offsets in the Big5 columns
        // hold.
        ASSERT_EQ(MB_CUR_MAX, 2u);
    }
    void TearDown() override { std::setlocale(LC_CTYPE, "C"); }
};

// ---- searches: one table, two locales ----------------------------------------

struct SearchCase {
    const char* what;
    const char* text;
    std::function<long(const char*)> search;
    // Both results are byte offsets or counts; -1 stands for a null pointer from a search.
    long inC;
    long inBig5;
};

std::vector<SearchCase> searchCases()
{
    // Static, so that the lambdas can use it without a capture and it outlives the returned
    // vector.
    static const char* barBar[] = {"||"};
    // In the first row the bytes are b3 5c 5c. Stepping by bytes finds the backslash at 1; in Big5
    // the first two bytes are one character, so the match is at 2. The strstr row has the same
    // bytes and looks for two backslashes: bytewise they start at 1, but Big5 characters start
    // only at 0 and 2, so there is no match. A double-byte search value has its first byte in the
    // high half: 0xB35C is b3 5c.
    return {
        {"strchr skips a second byte", BS "\\", [](const char* s) { return at(s, _QZstrchr(s, '\\')); }, 1, 2},
        {"strchr of a double-byte value", "a" BS, [](const char* s) { return at(s, _QZstrchr(s, 0xB35Cu)); }, -1, 1},
        {"strrchr skips a second byte", "\\" BS, [](const char* s) { return at(s, _QZstrrchr(s, '\\')); }, 2, 0},
        {"strlchr: last byte is not the last character", "a" BAR, [](const char* s) { return at(s, _QZstrlchr(s, '|')); }, 2, -1},
        {"strlchr of a double-byte value", "a" BAR, [](const char* s) { return at(s, _QZstrlchr(s, 0xA57Cu)); }, -1, 1},
        {"strnumc counts characters", BS BS "a", [](const char* s) { return static_cast<long>(_QZstrnumc(s)); }, 5, 3},
        {"strpbrk skips second bytes", BS BAR "|", [](const char* s) { return at(s, _QZstrpbrk(s, "|@")); }, 3, 4},
        {"strspn with a double-byte set", AT AT "@x", [](const char* s) { return static_cast<long>(_QZstrspn(s, AT)); }, 5, 4},
        {"strcspn skips a second byte", BS "a\\", [](const char* s) { return static_cast<long>(_QZstrcspn(s, "\\")); }, 1, 3},
        {"strstr tries character starts only", BS "\\", [](const char* s) { return at(s, _QZstrstr(s, "\\\\")); }, 1, -1},
        {"strSstr tries character starts only", BAR "||", [](const char* s) { int n; return at(s, _QZstrSstr(s, barBar, 1, &n)); }, 1, 2},
    };
}

// Only selects the column to compare with; the caller must already have set the matching locale.
void runSearches(bool big5)
{
    for (const auto& c : searchCases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.search(c.text), big5 ? c.inBig5 : c.inC);
    }
}

// Sets no locale itself: a program starts in "C", and the tests here that change LC_CTYPE return
// to "C".
TEST(DbcsSearch, PosixLocaleStepsByBytes) { runSearches(false); }

TEST_F(Big5Locale, SearchesStepOverDoubleByteCharacters) { runSearches(true); }

// ---- tokenisers: one table, two locales -------------------------------------------

struct TokenCase {
    const char* what;
    const char* text;
    // Called first with the buffer and then with null, as scan does, so the tokeniser must carry
    // its position from call to call.
    std::function<char*(char*)> next;
    Tokens inC;
    Tokens inBig5;
};

std::vector<TokenCase> tokenCases()
{
    static const char* barBar[] = {"||"};
    // The first text is a a5 7c 7c b. Bytewise both 7c bytes separate, giving "a\xa5", an empty
    // field and "b"; in Big5 the first 7c belongs to a character and only the second cuts. In the
    // strarg row the C locale takes b3 and 5c as two separate quote characters: b3 opens and
    // closes the first token, then the left-over 5c opens a quote that never closes, so the rest,
    // " c", is the second token.
    return {
        {"strtok does not cut at a second byte", "a" BAR "|b",
         [](char* s) { return _QZstrtok(s, "|", 0); }, {"a\xa5", "", "b"}, {"a" BAR, "b"}},
        {"strtok with a double-byte separator", "a" BS "b",
         [](char* s) { return _QZstrtok(s, BS, 0); }, {"a", "", "b"}, {"a", "b"}},
        {"nl_strtok_mod keeps a character at the cut whole", "a" BAR "|b",
         [](char* s) { return nl_strtok_mod(s, "|"); }, {"a\xa5", "", "b"}, {"a" BAR, "b"}},
        {"nl_strtok", BAR "|" BAR,
         [](char* s) { return nl_strtok(s, "|"); }, {"\xa5", "\xa5"}, {BAR, BAR}},
        {"strarg with a double-byte quote", BS "a b" BS " c",
         [](char* s) { return _QZstrarg(s, " ", BS, QZSTR_SKIPSEP); },
         {"\\a b", " c"}, {"a b", "c"}},
        {"strStok at character starts", BAR "||x",
         [](char* s) { return _QZstrStok(s, barBar, 1, 0); }, {"\xa5", "|x"}, {BAR, "x"}},
    };
}

// Like runSearches, this expects the caller to have set the locale that goes with the flag.
void runTokenisers(bool big5)
{
    for (const auto& c : tokenCases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(scan(c.text, c.next), big5 ? c.inBig5 : c.inC);
    }
}

TEST(DbcsTokens, PosixLocaleCutsBytes) { runTokenisers(false); }

TEST_F(Big5Locale, TokenisersCutWholeCharacters)
{
    runTokenisers(true);

    // Both bytes of a double-byte separator become NUL.
    char buf[] = "a" BS "b";
    // The buffer holds a b3 5c b, so the separator is at offsets 1 and 2 and the next token starts
    // at 3. Clearing only offset 1 would leave the 5c byte in place.
    ASSERT_STREQ(_QZstrtok(buf, BS, 0), "a");
    EXPECT_EQ(buf[1], '\0');
    EXPECT_EQ(buf[2], '\0');
    EXPECT_STREQ(_QZstrtok(nullptr, BS, 0), "b");
}

// Separators and quotes that are double-byte characters are written whole by
// the joiner and recognised whole by the splitter.
TEST_F(Big5Locale, ArgumentVectorsKeepCharactersWhole)
{
    // The second argument contains the delimiter, so it has to be quoted; the others are written
    // as they are. AT checks that an unquoted double-byte argument also survives the round trip.
    const char* args[] = {"x", "y" BAR "z", AT};
    size_t size = _QZsizeofArgvDelim(3, args, BAR, BS);
    std::vector<char> joined(size);
    // The size includes the terminating NUL and the returned length does not, hence size - 1. The
    // joined text is 15 bytes: x, a delimiter, a quote, y, BAR, z, a quote, a delimiter and AT.
    ASSERT_EQ(_QZargvDelimToStr(3, args, joined.data(), size, BAR, BS),
              static_cast<int>(size - 1));
    EXPECT_STREQ(joined.data(), "x" BAR BS "y" BAR "z" BS BAR AT);

    int argc = 0;
    char** argv = nullptr;
    ASSERT_EQ(_QZstrToArgv(joined.data(), &argc, &argv, BAR, BS,
                           QZSTR_SKIPSEP | QZSTR_COPYARGS),
              0);
    // The BAR between y and z stands inside quotes and must not split; otherwise there would be
    // more than three arguments.
    ASSERT_EQ(argc, 3);
    EXPECT_STREQ(argv[0], "x");
    EXPECT_STREQ(argv[1], "y" BAR "z");
    EXPECT_STREQ(argv[2], AT);
    _QZfreeArgv(argc, argv);
}

// In a UTF-8 locale two-byte sequences are the double-byte characters; longer
// ones are taken byte by byte.
TEST(DbcsUtf8, TwoByteSequencesAreOneCharacter)
{
    QZTEST_REQUIRE(std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr, "the C.UTF-8 locale", "setlocale refused it");
    EXPECT_EQ(_QZstrnumc("\xc3\xa9t\xc3\xa9"), 3u);                // é t é
    EXPECT_EQ(_QZstrnumc("\xe2\x82\xac"), 3u);                     // € counts bytewise
    // The search value is the two UTF-8 bytes with the first one high, c3 a9 as 0xC3A9, not the
    // code point U+00E9.
    EXPECT_EQ(at("x\xc3\xa9", _QZstrchr("x\xc3\xa9", 0xC3A9u)), 1);
    // Later tests in this process rely on the "C" locale. A failed EXPECT does not leave the
    // function, so this line is still reached.
    std::setlocale(LC_CTYPE, "C");
}

// ---- searches and tokenisers in the POSIX locale ---------------------------------

TEST(DbcsSearch, SingleByteBehaviour)
{
    static const char* semiColons[] = {";", "::"};
    // The same two separators in both orders, here and in doubleFirst, show that list order
    // decides when both match at one position: "a::b" gives length 1 here and length 2 there.
    static const char* colonFirst[] = {":", "::"};
    static const char* doubleFirst[] = {"::", ":"};
    static const char* withNull[] = {nullptr, "b"};
    struct Case {
        const char* what;
        const char* text;
        std::function<long(const char*)> search;
        // An offset, count or separator length. The strSstr rows that also check the length answer
        // -100 when it is wrong, a value that cannot be mistaken for the -1 of "not found". In
        // "a::b;c" the "::" at 1 wins over the ";" at 4 although ";" is listed first. In "::;:x"
        // the span is 2 + 1 = 3, since the lone ":" is no whole separator. The sign-extended row
        // passes '\xe9' through unsigned, which gives 0xFFFFFFE9 where char is signed, and it must
        // still match the byte.
        long want;
    } cases[] = {
        {"strlchr: last character", "a/b/", [](const char* s) { return at(s, _QZstrlchr(s, '/')); }, 3},
        {"strlchr: not last", "a/b/c", [](const char* s) { return at(s, _QZstrlchr(s, '/')); }, -1},
        {"strlchr of 0", "abc", [](const char* s) { return at(s, _QZstrlchr(s, 0)); }, -1},
        {"strchr of 0 finds the end", "abc", [](const char* s) { return at(s, _QZstrchr(s, 0)); }, 3},
        {"strrchr of 0 finds the end", "abc", [](const char* s) { return at(s, _QZstrrchr(s, 0)); }, 3},
        {"strchr of a sign-extended char", "a\xe9", [](const char* s) { return at(s, _QZstrchr(s, static_cast<unsigned>('\xe9'))); }, 1},
        {"strrchr last of several", "a.b.c", [](const char* s) { return at(s, _QZstrrchr(s, '.')); }, 3},
        {"strcspn", "abc,def", [](const char* s) { return static_cast<long>(_QZstrcspn(s, ",;")); }, 3},
        {"strcspn without a hit", "abc", [](const char* s) { return static_cast<long>(_QZstrcspn(s, ",")); }, 3},
        {"strspn", "  x", [](const char* s) { return static_cast<long>(_QZstrspn(s, " ")); }, 2},
        {"strpbrk", "ab;c,", [](const char* s) { return at(s, _QZstrpbrk(s, ",;")); }, 2},
        {"strstr", "abcbc", [](const char* s) { return at(s, _QZstrstr(s, "bc")); }, 1},
        {"strstr empty pattern", "abc", [](const char* s) { return at(s, _QZstrstr(s, "")); }, 0},
        {"strstr null pattern", "abc", [](const char* s) { return at(s, _QZstrstr(s, nullptr)); }, 0},
        {"strstr absent", "abc", [](const char* s) { return at(s, _QZstrstr(s, "cd")); }, -1},
        {"strSstr earliest wins", "a::b;c", [](const char* s) { int n; const char* p = _QZstrSstr(s, semiColons, 2, &n); return n == 2 ? at(s, p) : -100; }, 1},
        {"strSstr tie: earlier in list", "a::b", [](const char* s) { int n; _QZstrSstr(s, colonFirst, 2, &n); return static_cast<long>(n); }, 1},
        {"strSstr tie: earlier in list (2)", "a::b", [](const char* s) { int n; _QZstrSstr(s, doubleFirst, 2, &n); return static_cast<long>(n); }, 2},
        {"strSstr none", "abc", [](const char* s) { int n = 7; const char* p = _QZstrSstr(s, semiColons, 2, &n); return n == 0 ? at(s, p) : -100; }, -1},
        {"strSstr skips null entries", "abc", [](const char* s) { int n; return at(s, _QZstrSstr(s, withNull, 2, &n)); }, 1},
        {"strSspn whole separators", "::;:x", [](const char* s) { return static_cast<long>(_QZstrSspn(s, semiColons, 2)); }, 3},
        {"strSspn none at start", "x::", [](const char* s) { return static_cast<long>(_QZstrSspn(s, semiColons, 2)); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.search(c.text), c.want);
    }
}

TEST(DbcsSearch, NullArgumentsGiveNullOrZero)
{
    const char* list[] = {","};
    // Starts at a value other than 0, so the check after the first _QZstrSstr call proves that the
    // length is written even when the text is null.
    int len = 5;
    EXPECT_EQ(_QZstrchr(static_cast<const char*>(nullptr), 'a'), nullptr);
    EXPECT_EQ(_QZstrrchr(static_cast<const char*>(nullptr), 0), nullptr);
    EXPECT_EQ(_QZstrlchr(static_cast<const char*>(nullptr), 'a'), nullptr);
    EXPECT_EQ(_QZstrnumc(nullptr), 0u);
    EXPECT_EQ(_QZstrpbrk(static_cast<const char*>(nullptr), ","), nullptr);
    EXPECT_EQ(_QZstrpbrk("a,b", nullptr), nullptr);
    EXPECT_EQ(_QZstrspn(nullptr, ","), 0u);
    EXPECT_EQ(_QZstrspn(",", nullptr), 0u);
    EXPECT_EQ(_QZstrcspn(nullptr, ","), 0u);
    EXPECT_EQ(_QZstrcspn("a", nullptr), 0u);
    EXPECT_EQ(_QZstrstr(static_cast<const char*>(nullptr), "a"), nullptr);
    EXPECT_EQ(_QZstrSstr(static_cast<const char*>(nullptr), list, 1, &len), nullptr);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(_QZstrSstr("a,b", nullptr, 1, &len), nullptr);
    EXPECT_EQ(_QZstrSstr("a,b", list, 0, &len), nullptr);
    EXPECT_NE(_QZstrSstr("a,b", list, 1, nullptr), nullptr) << "the length is optional";
    EXPECT_EQ(_QZstrSspn(nullptr, list, 1), 0u);
    EXPECT_EQ(_QZstrSspn(",", nullptr, 1), 0u);

    // A tokeniser with no text and no scan under way.
    EXPECT_EQ(_QZstrtok(nullptr, ",", 0), nullptr);
    // A null text means "continue", so these calls answer null only if no earlier scan in this
    // process still has text left.
    EXPECT_EQ(_QZstrarg(nullptr, ",", "\"", 0), nullptr);
    EXPECT_EQ(_QZstrStok(nullptr, list, 1, 0), nullptr);
    EXPECT_EQ(nl_strtok(nullptr, ","), nullptr);
    EXPECT_EQ(nl_strtok_mod(nullptr, ","), nullptr);
}

TEST(DbcsTokens, SeparatorRules)
{
    static const char* seps[] = {"::", ";"};
    // An empty separator matches anywhere without using up text, so it could never move a scan
    // forward; the row using it expects the whole text as one token.
    static const char* withEmpty[] = {"", "::"};
    struct Case {
        const char* what;
        const char* text;
        std::function<char*(char*)> next;
        // The tokenisers differ in their empty fields. With flag 0, _QZstrtok reports them
        // everywhere, so ",a," gives three tokens; nl_strtok_mod keeps a leading or inner one but
        // drops the last; nl_strtok and QZSTR_SKIPSEP drop them all. In _QZstrarg the closing
        // quote itself ends the token, so without skipping, the blank after "b c" yields one more,
        // empty, field. Empty quotes still count as a token when separators are skipped.
        Tokens want;
    } cases[] = {
        {"strtok keeps empty fields", "a,,b", [](char* s) { return _QZstrtok(s, ",", 0); }, {"a", "", "b"}},
        {"strtok skips", "a,,b", [](char* s) { return _QZstrtok(s, ",", QZSTR_SKIPSEP); }, {"a", "b"}},
        {"strtok edge separators", ",a,", [](char* s) { return _QZstrtok(s, ",", 0); }, {"", "a", ""}},
        {"strtok edge separators skipped", ",a,", [](char* s) { return _QZstrtok(s, ",", QZSTR_SKIPSEP); }, {"a"}},
        {"strtok only separators skipped", ",,,", [](char* s) { return _QZstrtok(s, ",", QZSTR_SKIPSEP); }, {}},
        {"strtok null set", "a b", [](char* s) { return _QZstrtok(s, nullptr, QZSTR_SKIPSEP); }, {"a b"}},
        {"nl_strtok", "a,,b", [](char* s) { return nl_strtok(s, ","); }, {"a", "b"}},
        {"nl_strtok_mod", "a,,b", [](char* s) { return nl_strtok_mod(s, ","); }, {"a", "", "b"}},
        {"nl_strtok_mod no empty last field", "a,b,", [](char* s) { return nl_strtok_mod(s, ","); }, {"a", "b"}},
        {"nl_strtok_mod empty first field", ",a", [](char* s) { return nl_strtok_mod(s, ","); }, {"", "a"}},
        {"strarg quotes", "a \"b c\" d", [](char* s) { return _QZstrarg(s, " ", "\"", QZSTR_SKIPSEP); }, {"a", "b c", "d"}},
        {"strarg quotes, no skip", "a \"b c\" d", [](char* s) { return _QZstrarg(s, " ", "\"", 0); }, {"a", "b c", "", "d"}},
        {"strarg unclosed quote", "\"abc", [](char* s) { return _QZstrarg(s, " ", "\"", 0); }, {"abc"}},
        {"strarg trailing separator", "a ", [](char* s) { return _QZstrarg(s, " ", "\"", 0); }, {"a", ""}},
        {"strarg the closing quote is the opening one", "'x\"y' z", [](char* s) { return _QZstrarg(s, " ", "'\"", QZSTR_SKIPSEP); }, {"x\"y", "z"}},
        {"strarg quote inside a token is ordinary", "a\"b c", [](char* s) { return _QZstrarg(s, " ", "\"", QZSTR_SKIPSEP); }, {"a\"b", "c"}},
        {"strarg empty quotes", "\"\" x", [](char* s) { return _QZstrarg(s, " ", "\"", QZSTR_SKIPSEP); }, {"", "x"}},
        {"strStok", "a::b;;c", [](char* s) { return _QZstrStok(s, seps, 2, 0); }, {"a", "b", "", "c"}},
        {"strStok skips", "::a::b;;c;", [](char* s) { return _QZstrStok(s, seps, 2, QZSTR_SKIPSEP); }, {"a", "b", "c"}},
        {"strStok empty separator ends the scan", "a::b", [](char* s) { return _QZstrStok(s, withEmpty, 2, 0); }, {"a::b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Comparing whole vectors also checks the end of the scan: a surplus empty token fails
        // just as a missing one does.
        EXPECT_EQ(scan(c.text, c.next), c.want);
    }
}

// Each tokeniser keeps its own position, and the argument splitter keeps none
// of theirs, so interleaved scans do not disturb one another.
TEST(DbcsTokens, ScansOfDifferentTokenisersInterleave)
{
    // Arrays, not pointers to literals, because the tokenisers cut the text in place.
    char t1[] = "a b c";
    char t2[] = "x,y,z";
    char t3[] = "p q";
    char t4[] = "m n";
    EXPECT_STREQ(_QZstrtok(t1, " ", 0), "a");
    EXPECT_STREQ(nl_strtok(t2, ","), "x");
    EXPECT_STREQ(_QZstrarg(t3, " ", "\"", 0), "p");

    int argc = 0;
    char** argv = nullptr;
    // Runs while three scans are half done. If it used the stored position of one of them, that
    // scan could not go on with its own second token below.
    ASSERT_EQ(_QZstrToArgv(t4, &argc, &argv, " ", "\"", 0), 0);
    EXPECT_EQ(argc, 2);
    // Without QZSTR_COPYARGS only the array is released, with plain free; the test that asks for
    // copies uses _QZfreeArgv instead.
    std::free(argv);

    EXPECT_STREQ(_QZstrtok(nullptr, " ", 0), "b");
    EXPECT_STREQ(nl_strtok(nullptr, ","), "y");
    EXPECT_STREQ(_QZstrarg(nullptr, " ", "\"", 0), "q");
    EXPECT_STREQ(_QZstrtok(nullptr, " ", 0), "c");
    EXPECT_STREQ(nl_strtok(nullptr, ","), "z");
    // The scan of "p q" ends here while the one over "a b c" has just given its last token, so
    // reaching the end is tracked separately too.
    EXPECT_EQ(_QZstrarg(nullptr, " ", "\"", 0), nullptr);
    EXPECT_EQ(_QZstrtok(nullptr, " ", 0), nullptr);
}

}  // namespace
