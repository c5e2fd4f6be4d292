// The sample filter file the station installs: every rule in it is one the
// grammar accepts, and the simple ones come apart into the simple form.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "filter_lang.h"
#include "zrfilterapi.h"

TEST(FilterSamples, EveryRuleIsValidUnderTheGrammar) {
    const std::string path = std::string(FILTER_TESTS_DIR) + "/../conf/filter.samples";
    FilterRuleNode* rules = nullptr;
    ASSERT_EQ(zrFilterListRules(path.c_str(), &rules), ZRFILTER_OK);
    int count = 0, simple = 0;
    for (FilterRuleNode* r = rules; r; r = r->next, ++count) {
        FilterRule rule{r->name, nullptr};
        int size = 0;
        ASSERT_EQ(zrFilterGetRule(&rule, path.c_str(), nullptr, &size, 0), ZRFILTER_SPACE) << r->name;
        std::free(rule.description);
        std::vector<char> buffer(static_cast<size_t>(size));
        rule.description = nullptr;
        ASSERT_EQ(zrFilterGetRule(&rule, path.c_str(), buffer.data(), &size, 0), ZRFILTER_OK) << r->name;
        EXPECT_EQ(filter_check_text(r->name, rule.description, buffer.data(), nullptr), 1) << r->name;
        simple += filter_from_text(r->name, rule.description, buffer.data(), nullptr);
        std::free(rule.description);
    }
    zrFilterFreeRuleList(rules);
    EXPECT_GE(count, 3);
    EXPECT_GE(simple, 3) << "the simple editor has samples to open";
    EXPECT_LT(simple, count) << "and the compound editor one";
}
