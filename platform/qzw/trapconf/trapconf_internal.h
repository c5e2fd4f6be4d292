// Helpers shared by the parts of the trap-configuration library.
#pragma once

#include <string>

#include "qzwtrapconf.h"

namespace qztc {

// "{1.3.6...}" and "1.3.6..." (a leading dot allowed) into sub-identifiers;
// false unless every part is a number and there are 2 to QZE_MAX_OID of them.
bool parseBracedOid(const std::string& text, ObjectID* oid, int* len);
bool parseDottedOid(const std::string& text, ObjectID* oid, int* len);

}  // namespace qztc

namespace qztc {

// The alert file's records, attached to the formats just loaded; a missing
// file means no alerts.
void loadAlerts();
void freeAlerts();

}  // namespace qztc
