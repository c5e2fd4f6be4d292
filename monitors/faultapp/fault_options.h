// The command line of the failing-resources application: the submap's
// title, the status and resource criteria, the update flag and the selection
// name of the object whose child submap is searched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qzcat.h"

QZ_DECLARE_MSG_CATALOG(_filteredMsg);

struct FaultOptions {
    std::string title;
    std::vector<int32_t> statusValues;      // 3 (Marginal) and 4 (Critical) unless -s was given
    std::vector<std::string> resourceFields;   // empty: no resource criteria
    int32_t updateDynamically = 0;
    bool haveSelection = false;
    std::string selectionName;              // the last word that is no option
};

// The usage line, as one line for standard error.
std::string faultUsage(const char* program);

// false on an unknown option or an option without its value (the caller
// prints faultUsage and ends with status 1).
bool readOptions(int argc, char** argv, FaultOptions* out);
