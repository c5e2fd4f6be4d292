// The completion of a client or manager host name with the local domain, as
// the user dialog saves it: "*" stays; a short name takes the domain of its
// own official name; a partly qualified name takes the rest of the local
// station's domain. A name that cannot be looked up stays as entered.
#pragma once

#include <functional>
#include <string>

namespace zrsadmin {

// officialOf gives a host's official name, "" when it cannot be looked up;
// localOfficial is the station's own ("" when it could not be looked up).
std::string completeHostName(const std::string& name, const std::string& localOfficial,
                             const std::function<std::string(const std::string&)>& officialOf);

// The same with the resolver's lookups (the hosts file, DNS).
std::string completeHostName(const std::string& name);

}  // namespace zrsadmin
