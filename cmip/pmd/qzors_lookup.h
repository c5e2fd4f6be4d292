// Which object manager serves an object: the first live entry of
// /usr/QZ/conf/qzors whose object class is the class and whose instance is
// the instance or "*".
#pragma once

#include <string>

namespace pmd {

// The entry's agent name and target host, or false when no live entry holds
// the object.
bool lookupObjectManager(const std::string& objectClass, const std::string& objectInstance, std::string* agent,
                         std::string* targetHost = nullptr);

}  // namespace pmd
