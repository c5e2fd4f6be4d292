// Apply's checks of the three fields, with the inputs an operator types.
#include <gtest/gtest.h>

#include <string>

#include "apply_check.h"

namespace {

// Runs checkApplyInput over a table of typed inputs, one test per row, and compares the verdict,
// the exact message text and, for accepted input, the interval in seconds. Each refused row has a
// single bad field, so its expected message belongs to that field alone.
struct ApplyCase {
    const char* name;
    std::string fs, paging, polling;
    bool ok;
    int pollingRate;
    std::string messages;
};

class ApplyInput : public ::testing::TestWithParam<ApplyCase> {};

// The accepted thresholds are not compared, only that they pass.
TEST_P(ApplyInput, TakenOrRefused) {
    const ApplyCase& c = GetParam();
    ApplyValues v;
    std::string messages;
    // Stops the test on a wrong verdict, as the later comparisons depend on it.
    ASSERT_EQ(checkApplyInput(c.fs, c.paging, c.polling, &v, &messages), c.ok);
    EXPECT_EQ(messages, c.messages);
    // The 0 in refused rows is a filler and is never compared.
    if (c.ok) {
        EXPECT_EQ(v.pollingRate, c.pollingRate);
    }
}

// "2W" gives 2 * 604800 = 1209600, while "4000 w" would be 2419200000, above the int limit of
// 2147483647, and is refused. "300 s" expects no conversion message, and "abc" is reported as the
// number 0. Row names become part of the test names, so they must be unique and use only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Xrdshpmon, ApplyInput,
    ::testing::Values(
        ApplyCase{"LowestThreshold", "1", "1", "300", true, 300, ""},
        ApplyCase{"HighestThreshold", "100", "100", "300 s", true, 300, ""},
        ApplyCase{"DiskZero", "0", "50", "300", false, 0,
                  "Disk threshold must be between 1 and 100.\n     '0' is not a valid percentage.\n"},
        ApplyCase{"Disk101", "101", "50", "300", false, 0,
                  "Disk threshold must be between 1 and 100.\n     '101' is not a valid percentage.\n"},
        ApplyCase{"DiskNotANumber", "abc", "50", "300", false, 0,
                  "Disk threshold must be between 1 and 100.\n     '0' is not a valid percentage.\n"},
        ApplyCase{"PercentSignIgnored", "50%", "50%", "300", true, 300, ""},
        ApplyCase{"Paging101", "50", "101", "300", false, 0,
                  "Paging threshold must be between 1 and 100.\n     '101' is not a valid percentage.\n"},
        ApplyCase{"Hours", "50", "50", "2 h", true, 7200, "Converted 2 h to 7200 seconds.\n"},
        ApplyCase{"MinutesWord", "50", "50", "5 min", true, 300, "Converted 5 min to 300 seconds.\n"},
        ApplyCase{"UpperCaseWeeks", "50", "50", "2W", true, 1209600, "Converted 2W to 1209600 seconds.\n"},
        ApplyCase{"ZeroMinutes", "50", "50", "0 m", false, 0, "Polling interval must be greater than zero.\n"},
        ApplyCase{"Negative", "50", "50", "-5", false, 0, "Polling interval must be greater than zero.\n"},
        ApplyCase{"NoNumber", "50", "50", "soon", false, 0, "Polling interval must be greater than zero.\n"},
        ApplyCase{"UnknownUnit", "50", "50", "5 x", false, 0, "Unknown time unit 'x'\n"},
        ApplyCase{"BeyondThirtyTwoBits", "50", "50", "4000 w", false, 0,
                  "Polling interval must be greater than zero.\n"}),
    [](const ::testing::TestParamInfo<ApplyCase>& info) { return std::string(info.param.name); });

}  // namespace
