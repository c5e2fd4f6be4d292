// The vendor and SNMP agent enumerations of the object database, read once.
#include <cstdio>
#include <cstring>

#include "qzwcat.h"
#include "topm_mirror.h"

namespace {

// One enumeration with its constants cached after the first successful lookup. A failed lookup
// leaves read false, so the next call tries again.
struct Enumeration {
    int number;
    const char* field;
    const char* what;  // in the error texts
    QZwEnumConstants* constants = nullptr;
    bool read = false;
};

Enumeration vendors{105, "vendor", "vendor"};
Enumeration agents{172, "SNMPAgent", "SNMP Agent"};

// Shared by both enumerations: a name or error text is valid only until the next call that returns
// one, so callers must copy what they keep.
char text[512];

bool load(Enumeration& e) {
    if (e.read) return true;
    // Already open counts as open.
    if (QZwDbInit() < 0 && QZwError() != 20) return false;
    QZwFieldId id = QZwDbFieldNameToFieldId(_qzwstringMsg(1, e.number, e.field));
    if (!id) return false;
    e.constants = QZwDbGetEnumConstants(id);
    e.read = e.constants != nullptr;
    return e.read;
}

// Returns the position of the name in the constants. 0 also stands for a null or unknown name and
// a failed load, so it cannot be told from a match at position 0.
int value(Enumeration& e, const char* name) {
    if (!name || !load(e)) return 0;
    for (int i = 0; i < e.constants->count; ++i)
        if (e.constants->names[i] && strcmp(e.constants->names[i], name) == 0) return i;
    return 0;
}

// Failures come back as readable text rather than null, so a caller cannot detect them by a null
// test.
const char* name(Enumeration& e, int v) {
    if (!load(e)) {
        snprintf(text, sizeof text, "Error: Unable to initialize %s enums from qzwdb: %s", e.what,
                 QZwErrorMsg(QZwError()));
        return text;
    }
    if (v < 0 || v >= e.constants->count) {
        snprintf(text, sizeof text, "Error: %s enum [%d] out of range [ 0 to %d ].", e.what, v, e.constants->count);
        return text;
    }
    snprintf(text, sizeof text, "%s", e.constants->names[v] ? e.constants->names[v] : "");
    return text;
}

}  // namespace

int vendorEnumValue(void*, const char* n) { return value(vendors, n); }
int snmpAgentEnumValue(void*, const char* n) { return value(agents, n); }
const char* vendorEnumName(void*, int v) { return name(vendors, v); }
const char* snmpAgentEnumName(void*, int v) { return name(agents, v); }
