// The names of the newer "SNMP ifType" enumeration.
#pragma once

constexpr int IfTypeCount = 154;
extern const char* const IfTypeNames[IfTypeCount];
