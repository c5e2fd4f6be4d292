// Splitting command texts into argument vectors and joining them back: quoting,
// copies, the size of the joined text (terminator included) and round trips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qzstr.h"

namespace {

using Args = std::vector<std::string>;

struct Vector {
    int argc = -1;
    char** argv = reinterpret_cast<char**>(1);  // must be overwritten
    Args args() const
    {
        Args out;
        for (int i = 0; i < argc; ++i)
            out.push_back(argv[i]);
        return out;
    }
};

// The argument pointers of a vector, for the joiners.
std::vector<const char*> pointers(const Args& args)
{
    std::vector<const char*> out;
    for (const auto& a : args)
        out.push_back(a.c_str());
    return out;
}

// A heap buffer of exactly n bytes, so that a write past its end is caught by
// the address sanitizer.
std::unique_ptr<char[]> exactBuffer(size_t n)
{
    return std::unique_ptr<char[]>(new char[n]);
}

bool pointsInto(const char* p, const std::vector<char>& buf)
{
    return p >= buf.data() && p < buf.data() + buf.size();
}

TEST(ArgvSplit, QuotingAndSeparators)
{
    struct Case {
        const char* text;
        const char* seps;
        const char* delims;
        int flags;
        Args want;
    } cases[] = {
        {"a \"b c\" d", " ", "\"", QZSTR_SKIPSEP, {"a", "b c", "d"}},
        {"a \"b c\" d", " ", "\"", 0, {"a", "b c", "", "d"}},
        {"\"abc", " ", "\"", QZSTR_SKIPSEP, {"abc"}},
        {"prog \"file name\"", " ", "\"", QZSTR_SKIPSEP, {"prog", "file name"}},
        // Without skipping, what follows a closing quote starts the next field.
        {"prog \"file name\"", " ", "\"", 0, {"prog", "file name", ""}},
        {"a\t b  c ", " \t", "\"", QZSTR_SKIPSEP, {"a", "b", "c"}},
        {"a::b", ":", nullptr, 0, {"a", "", "b"}},
        {"   ", " ", "\"", QZSTR_SKIPSEP, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<char> buf(c.text, c.text + std::strlen(c.text) + 1);
        Vector v;
        ASSERT_EQ(_QZstrToArgv(buf.data(), &v.argc, &v.argv, c.seps, c.delims, c.flags), 0);
        EXPECT_EQ(v.args(), c.want);
        for (int i = 0; i < v.argc; ++i)
            EXPECT_TRUE(pointsInto(v.argv[i], buf)) << "without copies the arguments live in the text";
        if (v.argc == 0) {
            EXPECT_EQ(v.argv, nullptr);
        }
        std::free(v.argv);
    }
}

TEST(ArgvSplit, CopiesOutliveTheTextWhichIsStillCut)
{
    std::vector<char> buf;
    const std::string text = "a \"b c\" d";
    buf.assign(text.begin(), text.end());
    buf.push_back('\0');

    Vector v;
    ASSERT_EQ(_QZstrToArgv(buf.data(), &v.argc, &v.argv, " ", "\"",
                           QZSTR_SKIPSEP | QZSTR_COPYARGS),
              0);
    EXPECT_EQ(buf[1], '\0') << "the text is cut up in copy mode too";
    for (int i = 0; i < v.argc; ++i)
        EXPECT_FALSE(pointsInto(v.argv[i], buf));
    std::fill(buf.begin(), buf.end(), 'z');
    EXPECT_EQ(v.args(), (Args{"a", "b c", "d"}));
    _QZfreeArgv(v.argc, v.argv);  // the leak checker would notice anything left
}

TEST(ArgvSplit, MultiCharacterSeparators)
{
    const char* seps[] = {"::", "->"};
    char text[] = "::a::b->c::";
    Vector v;
    ASSERT_EQ(_QZstrToArgvS(text, &v.argc, &v.argv, seps, 2, QZSTR_SKIPSEP | QZSTR_COPYARGS), 0);
    EXPECT_EQ(v.args(), (Args{"a", "b", "c"}));
    _QZfreeArgv(v.argc, v.argv);

    char text2[] = "a::::b";
    ASSERT_EQ(_QZstrToArgvS(text2, &v.argc, &v.argv, seps, 2, 0), 0);
    EXPECT_EQ(v.args(), (Args{"a", "", "b"}));
    std::free(v.argv);
}

TEST(ArgvSplit, EmptyAndNullInputs)
{
    Vector v;
    char empty[] = "";
    EXPECT_EQ(_QZstrToArgv(empty, &v.argc, &v.argv, " ", "\"", 0), 0);
    EXPECT_EQ(v.argc, 0);
    EXPECT_EQ(v.argv, nullptr);

    Vector w;
    EXPECT_EQ(_QZstrToArgv(nullptr, &w.argc, &w.argv, " ", "\"", 0), 0);
    EXPECT_EQ(w.argc, 0);
    EXPECT_EQ(w.argv, nullptr);

    const char* seps[] = {","};
    Vector s;
    EXPECT_EQ(_QZstrToArgvS(empty, &s.argc, &s.argv, seps, 1, 0), 0);
    EXPECT_EQ(s.argc, 0);
    EXPECT_EQ(s.argv, nullptr);

    char text[] = "a b";
    char** argv = nullptr;
    int argc = 0;
    EXPECT_EQ(_QZstrToArgv(text, nullptr, &argv, " ", "\"", 0), -1);
    EXPECT_EQ(_QZstrToArgv(text, &argc, nullptr, " ", "\"", 0), -1);

    _QZfreeArgv(0, nullptr);
    _QZfreeArgv(-1, nullptr);
}

// The size counts the terminating NUL, also for an empty separator, and the
// writers never go past the size they are given.
TEST(ArgvJoin, SizedWritersFitExactly)
{
    struct Case {
        Args args;
        const char* sep;
        const char* want;
    } cases[] = {
        {{"ls", "-l", "/tmp"}, " ", "ls -l /tmp"},
        {{"ab", "cd"}, "", "abcd"},
        {{"a", "b"}, ", ", "a, b"},
        {{"only"}, nullptr, "only"},
        {{}, " ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        auto argv = pointers(c.args);
        int argc = static_cast<int>(argv.size());
        size_t size = _QZsizeofArgv(argc, argv.data(), c.sep);
        EXPECT_EQ(size, std::strlen(c.want) + 1);

        auto buf = exactBuffer(size);
        EXPECT_EQ(_QZargvToStr(argc, argv.data(), buf.get(), size, c.sep),
                  static_cast<int>(std::strlen(c.want)));
        EXPECT_STREQ(buf.get(), c.want);

        if (size > 1) {
            auto small = exactBuffer(size - 1);
            EXPECT_EQ(_QZargvToStr(argc, argv.data(), small.get(), size - 1, c.sep), -1);
            EXPECT_STREQ(small.get(), "") << "a text that does not fit is not cut short";
        }

        char* alloc = _QZargvToAllocStr(argc, argv.data(), c.sep);
        ASSERT_NE(alloc, nullptr);
        EXPECT_STREQ(alloc, c.want);
        std::free(alloc);
    }

    const char* withNull[] = {"a", nullptr, "b"};
    char out[8];
    EXPECT_EQ(_QZargvToStr(3, withNull, out, sizeof out, "-"), 4);
    EXPECT_STREQ(out, "a--b");
    EXPECT_EQ(_QZargvToStr(3, withNull, nullptr, 8, "-"), -1);
    EXPECT_EQ(_QZargvToStr(3, withNull, out, 0, "-"), -1);
}

TEST(ArgvJoin, DelimitedArguments)
{
    struct Case {
        Args args;
        const char* sepset;
        const char* delimiter;
        const char* want;
    } cases[] = {
        {{"x", "y z"}, " ", "'", "x 'y z'"},
        {{"x", "y z"}, " ", nullptr, "x y z"},
        {{"x", "y z"}, " ", "", "x y z"},
        {{"a\tb", "c"}, " \t", "\"'", "\"a\tb\" c"},
        {{"a", "b"}, nullptr, "'", "ab"},
        {{"it's", "a b"}, " ", "\"", "it's \"a b\""},
        {{}, " ", "'", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        auto argv = pointers(c.args);
        int argc = static_cast<int>(argv.size());
        size_t size = _QZsizeofArgvDelim(argc, argv.data(), c.sepset, c.delimiter);
        EXPECT_EQ(size, std::strlen(c.want) + 1);

        auto buf = exactBuffer(size);
        EXPECT_EQ(_QZargvDelimToStr(argc, argv.data(), buf.get(), size, c.sepset, c.delimiter),
                  static_cast<int>(std::strlen(c.want)));
        EXPECT_STREQ(buf.get(), c.want);

        if (size > 1) {
            auto small = exactBuffer(size - 1);
            EXPECT_EQ(_QZargvDelimToStr(argc, argv.data(), small.get(), size - 1, c.sepset,
                                        c.delimiter),
                      -1);
        }

        char* alloc = _QZargvDelimToAllocStr(argc, argv.data(), c.sepset, c.delimiter);
        ASSERT_NE(alloc, nullptr);
        EXPECT_STREQ(alloc, c.want);
        std::free(alloc);
    }
}

// Joining with quotes and splitting again, skipping separators, gives the
// same vector. (Arguments that hold the quote character itself cannot
// round-trip: there is no escape. Without skipping, the separator behind a
// closing quote opens an empty field.)
TEST(ArgvJoin, QuotingRoundTrips)
{
    const Args cases[] = {
        {"a", "b c", "d"},
        {"one"},
        {"tab\there", "x"},
        {"path with  two spaces", "--opt=v", "last arg"},
        {"'single'", "mixed 'q'"},
    };
    for (const auto& args : cases) {
        auto argv = pointers(args);
        char* joined =
            _QZargvDelimToAllocStr(static_cast<int>(argv.size()), argv.data(), " \t", "\"");
        ASSERT_NE(joined, nullptr);
        SCOPED_TRACE(joined);
        Vector v;
        ASSERT_EQ(_QZstrToArgv(joined, &v.argc, &v.argv, " \t", "\"",
                               QZSTR_SKIPSEP | QZSTR_COPYARGS),
                  0);
        EXPECT_EQ(v.args(), args);
        _QZfreeArgv(v.argc, v.argv);
        std::free(joined);
    }

    // Empty arguments survive unquoted, when the splitter keeps empty fields.
    Args withEmpty = {"a", "", "b", ""};
    auto argv = pointers(withEmpty);
    char* joined = _QZargvDelimToAllocStr(4, argv.data(), " ", "\"");
    ASSERT_NE(joined, nullptr);
    Vector v;
    ASSERT_EQ(_QZstrToArgv(joined, &v.argc, &v.argv, " ", "\"", QZSTR_COPYARGS), 0);
    EXPECT_EQ(v.args(), withEmpty);
    _QZfreeArgv(v.argc, v.argv);
    std::free(joined);
}

}  // namespace
