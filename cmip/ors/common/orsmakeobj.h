// The registration object of one entry, as the registration tool hands it to
// the master in a create request (or writes it itself in direct mode).
#pragma once

#include <string>

#include "qzors.h"

// Builds the entry from its nine texts, in this order: the agent's name, its
// quality of service, the object's class and instance, the operations (eleven
// letters Y or N), the protocol stack, the password, the target host and the
// host name. 0 with *out filled; -3 when a text holds a colon or a line end
// (no database line could hold it) or the operations are not eleven Y or N
// letters, *out then untouched.
int ORSMakeObj(const std::string& name, const std::string& qos, const std::string& objectClass,
               const std::string& instance, const std::string& operations, const std::string& stack,
               const std::string& password, const std::string& targetHost, const std::string& hostName,
               QZsOrsEntry* out);
