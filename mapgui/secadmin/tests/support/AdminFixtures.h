// The security files the administration program's tests start from.
#pragma once

#include <string>
#include <vector>

namespace zrsadmin_test {

// A registration file as c_reg2sec writes one: valid permissions rx, each
// element ungranted with the tag "<label>-tag".
void writeRegistration(const std::string& name, const std::vector<std::string>& labels);

// The daemon's files with security off (root on the local socket is
// served), the user alice in the group ops, which holds the domain app.
void prepareSecurityOff();

}  // namespace zrsadmin_test
