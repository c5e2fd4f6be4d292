#include "qzors_lookup.h"

namespace pmd {

// Until the registration file's reader is in libqzw, no entry is known:
// operations find their managers by address and by name.
bool lookupObjectManager(const std::string&, const std::string&, std::string*) {
    return false;
}

}  // namespace pmd
