// Text copy and text hash used by the name-keyed tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qztext.h"

namespace {

TEST(QZstrdup, CopiesIntoOwnStorage)
{
    char text[] = "menu name";
    char* copy = _QZstrdup(text);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, text);
    text[0] = 'X';
    EXPECT_STREQ(copy, "menu name");
    std::free(copy);

    char* empty = _QZstrdup("");
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    std::free(empty);

    EXPECT_EQ(_QZstrdup(nullptr), nullptr);
}

// Names as the tables hold them (a common stem, a differing tail) must spread
// over the buckets of the usual small table sizes.
TEST(QZhash, SpreadsSimilarNamesOverBuckets)
{
    EXPECT_EQ(_QZhash("Edit"), _QZhash(std::string("Edit").c_str()));
    EXPECT_NE(_QZhash("Edit"), _QZhash("Edit "));
    EXPECT_NE(_QZhash("ab"), _QZhash("ba"));
    EXPECT_EQ(_QZhash(nullptr), 0u);

    for (unsigned buckets : {5u, 10u, 50u}) {
        std::vector<int> count(buckets);
        const int names = 100 * static_cast<int>(buckets);
        for (int i = 0; i < names; ++i)
            ++count[_QZhash(("Menu:Item " + std::to_string(i)).c_str()) % buckets];
        for (unsigned b = 0; b < buckets; ++b) {
            SCOPED_TRACE("buckets " + std::to_string(buckets) + ", bucket " + std::to_string(b));
            EXPECT_GT(count[b], 50) << "a bucket got half its share or less";
            EXPECT_LT(count[b], 150);
        }
    }
}

}  // namespace
