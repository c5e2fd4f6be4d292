// The operator on call that the day's rule set pages: a registered user
// with a numeric pager at the carrier "Metro" of the pager's test carriers.
#pragma once

namespace operatorday {

constexpr const char* kOnCall = "ops";
constexpr const char* kPagerId = "4321";

// The user's profile saved and read back whole.
bool saveOnCall();

}  // namespace operatorday
