// The criteria options that sqltrapquery and sqltrapdelete share (-F, -T,
// -G, -H, -D) and the usage lines that describe them.
#pragma once

#include <vector>

#include "zrdbapi.h"

namespace sqltool {

// The criteria as given; each reaches the layer whole, which checks lengths,
// the category's range and the source's letter.
struct TrapCriteria {
    zrTrapFilter filter;
    TrapCriteria() {
        filter = zrTrapFilter{};
        filter.trapCategory = -1;
    }
    // True when the option is one of the five.
    bool take(int option, const char* argument);
};

const std::vector<const char*>& trapSourceLines();
const std::vector<const char*>& trapCategoryLines();  // without the tool's last line

}  // namespace sqltool
