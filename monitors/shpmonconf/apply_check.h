// What Apply takes from the three fields of the configuration window: the
// two thresholds (1 to 100) and the polling interval with its time unit,
// converted to seconds, or the message of the first field that fails.
#pragma once

#include <string>

struct ApplyValues {
    int fsThreshold = 0;
    int pagingThreshold = 0;
    int pollingRate = 0;  // seconds
};

// true with the values (and in *messages the conversion line when the
// interval had a unit other than seconds); false with the failure's message.
bool checkApplyInput(const std::string& fsText, const std::string& pagingText, const std::string& pollingText,
                     ApplyValues* out, std::string* messages);
