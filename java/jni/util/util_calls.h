// The work of the consoles' small utility natives, without a Java VM: file
// permission changes, service ports, host names, and the polling parameters
// of a node from the SNMP configuration database.
#pragma once

#include <string>

#include "qzsnmp_conf.h"

namespace jniutil {

// Permission selectors, combinable.
enum { FP_USER = 1, FP_GROUP = 2, FP_OTHER = 4 };
// The kind of permission: its bit for the owner (0400, 0200, 0100).
enum class Permission { Read = 0400, Write = 0200, Exec = 0100 };

// The mode with the kind's bits of the selected classes set or cleared;
// the other bits as they were.
unsigned modeWith(unsigned mode, Permission kind, int options, bool set);

// Sets or clears them on the file: 0, or -1 when the file cannot be read or
// its mode not changed.
int changePermission(const char* path, Permission kind, int options, bool set);

// The service's port in host order; 0 (with one line on standard error) when
// unknown or the name is null.
int servicePort(const char* service, const char* protocol);

// A host entry is found for the name.
bool hostnameExists(const char* name);

// The polling parameters of one node, as the console's settings page reads
// them: the entry that applies, held until the next resolution.
class QzSnmpConfInterface {
public:
    QzSnmpConfInterface();
    ~QzSnmpConfInterface();
    QzSnmpConfInterface(const QzSnmpConfInterface&) = delete;
    QzSnmpConfInterface& operator=(const QzSnmpConfInterface&) = delete;

    // Resolves the node and gives its read community (null when there is
    // none). Both arguments null: nothing changes, null. Only an address:
    // the address is resolved.
    const char* commlookupname(const char* nodeName, const char* address);
    void cleanupObject();

    const char* getWrite() const { return writeCommName; }
    const char* getRead() const { return readCommName; }
    int getTimeout() const { return timeout; }
    int getRetry() const { return retry; }
    int getPollInterval() const { return pollInterval; }

private:
    const char* writeCommName = nullptr;
    const char* readCommName = nullptr;
    int timeout = -1;
    int retry = -1;
    int pollInterval = -1;
    QZsnmpConfDest* destEntry = nullptr;
};

}  // namespace jniutil
