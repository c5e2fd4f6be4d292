// Which object manager serves an object: the first live entry of
// /usr/QZ/conf/qzors whose object class is the class and whose instance is
// the instance or "*".
#pragma once

#include <cstdint>
#include <string>

namespace pmd {

// The entry's agent name and target host, or false when no live entry holds
// the object. A caller that gives an epoch other than 0 says that nothing
// it asks about changed while the epoch stays: the file is then looked at
// only at the first look-up of each epoch.
bool lookupObjectManager(const std::string& objectClass, const std::string& objectInstance, std::string* agent,
                         std::string* targetHost = nullptr, uint64_t epoch = 0);

}  // namespace pmd
