// The test-mode id the Global Settings form saves: a user, "@" and a host,
// completed from the local host's official name as an administrator would
// type it short. Names are resolved through the resolver given, so that a
// station's own hosts file decides.
#pragma once

#include <functional>
#include <string>

namespace zrsadmin {

// A host's official name, "" when it does not resolve.
using HostResolver = std::function<std::string(const std::string&)>;

// The resolver of the station (getaddrinfo's canonical name).
std::string officialHostName(const std::string& host);
// The local host's official name, "" when its name does not resolve.
std::string localOfficialName(const HostResolver& resolve);

enum class TestModeId { Completed, Empty, BadHost };

// Completes id in place; at most 255 characters, else BadHost as when the
// local or the named host does not resolve.
TestModeId completeTestModeId(std::string& id, const HostResolver& resolve);

}  // namespace zrsadmin
