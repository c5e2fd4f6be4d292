// The registration tools' requests to the master through the postmaster:
// confirmed actions on the master's object, each with the client's
// identification as its access control and a SEQUENCE of Texts.
#pragma once

#include <string>

#include "qzors.h"

// Registers with the postmaster: 0; -1 for a client name over 20
// characters, -3 when no session opens (and every later request gives -3).
int ORSInit(const std::string& clientName);
// Removes the entries of the agent registered for host: 0; -6 refused for
// rights, -7 not encodable, -9 another error, -3 no answer.
int ORSMgrDelete(const std::string& agent, const std::string& host);
// Creates an entry: 0; -1 illegal data, -5 a conflict with an entry there,
// -6 refused for rights, -7 not encodable, -8 an answer not decodable, -9 no
// answer or another error, -3 no session.
int ORSAdd(const QZsOrsEntry& e);
// The client identification the requests carry.
const std::string& ORSClientId();
