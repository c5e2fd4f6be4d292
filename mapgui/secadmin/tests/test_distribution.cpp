// The distribution's sending and its report, without a display: each
// target's results are its own (one that got nothing shows nothing sent,
// whatever the target before it got), a failure marks the sets the daemon
// handled, and the message names the last failure. And the targets text
// built from the list's selections.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Distribution.h"

char* zrs_SecErrMsg(int status);

namespace {

using zrsadmin::DistribResult;

TEST(Distribution, EachTargetsResultsAreItsOwn) {
    // What the daemon answers per target: status and the sets it handled.
    const std::map<std::string, std::pair<int, int>> answers = {
        {"alpha", {0, 6}}, {"refuses", {47, 0}}, {"fails", {47, 2}}, {"beta", {0, 14}}};
    const zrsadmin::DistribSend send = [&](const std::string& t, int, int* bits) {
        const auto& a = answers.at(t);
        if (a.second) *bits = a.second;
        return a.first;
    };
    struct Case {
        const char* what;
        std::string targets;
        std::vector<std::vector<int>> statuses;
        std::string message;
    } cases[] = {
        {"all sent", "alpha beta", {{1, 1, 0}, {1, 1, 1}}, "All requested filesets were successfully distributed.\n"},
        {"a refusal after a success sends nothing", " alpha  refuses ", {{1, 1, 0}, {0, 0, 0}}, zrs_SecErrMsg(47)},
        {"a failure marks what was handled", "fails beta", {{2, 0, 0}, {1, 1, 1}}, zrs_SecErrMsg(47)},
        {"no target", "   ", {}, zrs_SecErrMsg(-1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string message;
        const std::vector<DistribResult> got = zrsadmin::distribute(c.targets, 14, send, message);
        ASSERT_EQ(got.size(), c.statuses.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(std::vector<int>(got[i].status, got[i].status + 3), c.statuses[i]) << got[i].target;
        EXPECT_EQ(message, c.message);
    }
    DistribResult r;
    r.target = "alpha";
    r.status[0] = 1;
    r.status[2] = 2;
    EXPECT_EQ(zrsadmin::resultLine(r), std::string("alpha") + std::string(35, ' ') + "Sent Ok" + std::string(19, ' ') +
                                           "Not Sent" + std::string(18, ' ') + "Error in Transmission  ");
}

TEST(Distribution, TheTargetsTextFollowsTheListsSelections) {
    struct Case {
        const char* what;
        std::string text, item;
        bool selected;
        std::string after;
    } cases[] = {
        {"the first on an empty text", "", "a", true, " a"},
        {"a second", " a", "b", true, " a b"},
        {"one already typed", "a b", "b", true, "a b"},
        {"the first deselected", " a b", "a", false, "b"},
        {"every copy deselected", "a b a", "a", false, "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(zrsadmin::targetsAfter(c.text, c.item, c.selected), c.after);
    }
}

}  // namespace
