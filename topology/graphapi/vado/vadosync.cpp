// Synchronous creation: the creating calls wait until the map's object
// database holds the new object, found by the naming field that its
// protocol's name gives, and return its object id.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qzlookup.h"
#include <cstdio>
#include "vadodebug.h"
#include "qzwdb.h"
#include "qzwoidfile.h"
#include "vadodbwatch.h"
#include "vadoint.h"

unsigned int _syncCreation = 0;
unsigned int _timeOut = 30;
unsigned int _qzwDbSleepTime = 10;
OidNode _oidnode = nullptr;
QZwEnumConstants* _protocolNames = nullptr;
const char* _vadoNameString = "Name";
const char* _vadoAddressString = "Address";
const char* _vadoArcString = "Arc";

namespace {

enum { MAX_IF_TYPES = 256 };

// The names under the identifier registered as "SNMP ifType", each at the
// slot of its last component; slot 0 is "Unset".
void collectIfTypes(OidNode level, const Objid_t* oid, int len, int depth, const char** slots, int& count) {
    for (OidNode n = level; n != nullptr; n = n->sib) {
        if (depth == len) {
            if (n->data != nullptr && n->val >= MAX_IF_TYPES) {
                // The table holds 256 types; a larger number cannot be named.
                char line[128];
                snprintf(line, sizeof line, "interface type %u of oid_to_protocol is beyond 255 and is dropped",
                         static_cast<unsigned>(n->val));
                Dbg(__FILE__, __LINE__, "getProtocolEnums()", line, 4);
            } else if (n->data != nullptr) {
                slots[n->val] = static_cast<const char*>(n->data);
                count = static_cast<int>(n->val);
            }
            continue;
        }
        if (n->val == oid[depth]) collectIfTypes(n->child, oid, len, depth + 1, slots, count);
    }
}

}  // namespace

QZwEnumConstants* vadoProtocolEnums(OidNode tree) {
    if (tree == nullptr) return nullptr;
    const char* slots[MAX_IF_TYPES] = {"Unset"};
    int count = 0;
    const char* ifType = findEntOidstring("SNMP ifType");
    if (ifType != nullptr) {
        Objid_t oid[QZW_OID_MAX_COMPONENTS];
        int len = buildEntOid(ifType, oid, QZW_OID_MAX_COMPONENTS);
        if (len > 0) collectIfTypes(tree, oid, len, 0, slots, count);
    }
    QZwEnumConstants* table = static_cast<QZwEnumConstants*>(calloc(1, sizeof(QZwEnumConstants)));
    if (table == nullptr) return nullptr;
    table->names = static_cast<char**>(calloc(static_cast<size_t>(count) + 1, sizeof(char*)));
    if (table->names == nullptr) {
        free(table);
        return nullptr;
    }
    table->count = count;
    for (int i = 0; i <= count; i++) table->names[i] = const_cast<char*>(slots[i]);
    return table;
}

void vadoFreeProtocols() {
    if (_protocolNames != nullptr) {
        free(_protocolNames->names);
        free(_protocolNames);
        _protocolNames = nullptr;
    }
    if (_oidnode != nullptr) {
        oidFreeTree(_oidnode);
        _oidnode = nullptr;
    }
}

void vadoLoadProtocols() {
    vadoFreeProtocols();
    char path[4096];
    // A client station keeps its server's mapping under the server's name.
    char* server = ZRisClient() ? QZDefaultServerName() : nullptr;
    if (server != nullptr && (strchr(server, '/') != nullptr || strcmp(server, "..") == 0)) {
        // Not a host name: it would lead out of the servers' directory.
        free(server);
        server = nullptr;
        _protocolNames = nullptr;
        return;
    }
    if (server != nullptr) {
        snprintf(path, sizeof path, "/usr/QZ/servers/%s/conf", server);
        free(server);
    } else {
        snprintf(path, sizeof path, "%s", _QZconfDirName());
    }
    _QZConcatPath(path, "oid_to_protocol");
    parseOidFile(path, &_oidnode);
    _protocolNames = vadoProtocolEnums(_oidnode);
}

vadoReturnCode vadoSetSynchronousCreation(unsigned int synchronous) {
    vadoErrno = 0;
    if (synchronous != 0) {
        _timeOut = synchronous > 2147483646u ? 30 : synchronous;
        _syncCreation = synchronous;
    }
    return 0;
}

vadoReturnCode vadoSetQZwDbSleepTime(unsigned int sleeptime) {
    vadoErrno = 0;
    if (sleeptime <= 2147483646u) _qzwDbSleepTime = sleeptime;
    return 0;
}

char* GetVertexProtocolName(vadoVertexProtocolType vProtocol) {
    const char* name = nullptr;
    if (_protocolNames != nullptr && vProtocol >= 0 && vProtocol <= _protocolNames->count)
        name = _protocolNames->names[vProtocol];
    return strdup(name != nullptr ? name : "");
}

const char* GetGraphProtocolName(const char* gProtocol) {
    if (gProtocol == nullptr || _oidnode == nullptr) return nullptr;
    Objid_t oid[QZW_OID_MAX_COMPONENTS];
    int len = buildEntOid(gProtocol, oid, QZW_OID_MAX_COMPONENTS);
    if (len <= 0) return nullptr;
    return TreeLookupOid(_oidnode, oid, len);
}

char* GetArcFieldName(vadoProtocolType aProtocol, vadoProtocolType zProtocol, vadoNameBindingType nameBinding) {
    if (nameBinding < ARC_GRAPH_GRAPH_NAME_BINDING || nameBinding > ARC_VERTEX_VERTEX_NAME_BINDING) {
        vadoErrno = VADO_BAD_NAME_BINDING;
        return nullptr;
    }
    char* aOwn = nullptr;
    char* zOwn = nullptr;
    const char* a = vadoAIsGraph(nameBinding) ? GetGraphProtocolName(aProtocol.graphProtocol)
                                              : (aOwn = GetVertexProtocolName(aProtocol.vertexProtocol));
    const char* z = vadoZIsGraph(nameBinding) ? GetGraphProtocolName(zProtocol.graphProtocol)
                                              : (zOwn = GetVertexProtocolName(zProtocol.vertexProtocol));
    char* out = a != nullptr && z != nullptr ? vadoFormat("%s %s %s", a, z, _vadoArcString) : nullptr;
    free(aOwn);
    free(zOwn);
    return out;
}

vadoReturnCode GetFieldNameAndValue(vadoProtocolType aprotocol, const char* aName, vadoProtocolType zprotocol,
                                    const char* zName, int indexId, vadoNameBindingType nameBinding,
                                    char*& fieldName, char*& fieldValue) {
    fieldName = fieldValue = nullptr;
    if (nameBinding == GRAPH_NAME_BINDING) {
        const char* n = GetGraphProtocolName(aprotocol.graphProtocol);
        if (n != nullptr) {
            fieldName = vadoFormat("%s %s", n, _vadoNameString);
            fieldValue = strdup(aName != nullptr ? aName : "");
        }
    } else if (nameBinding == VERTEX_NAME_BINDING) {
        char* n = GetVertexProtocolName(aprotocol.vertexProtocol);
        fieldName = vadoFormat("%s %s", n != nullptr ? n : "", _vadoAddressString);
        fieldValue = strdup(aName != nullptr ? aName : "");
        free(n);
    } else {
        fieldName = GetArcFieldName(aprotocol, zprotocol, nameBinding);
        if (fieldName != nullptr)
            fieldValue = vadoFormat("%s %s %d", aName != nullptr ? aName : "", zName != nullptr ? zName : "", indexId);
    }
    return vadoErrno;
}

namespace {

// The database's changes, watched while a wait lasts.
VadoDbChanges dbChanges;

// Watched from before the first look to the end of the wait.
class Watching {
public:
    Watching() {
        const char* dir = _QZwDbBuildDbPath(nullptr, nullptr);
        std::string own = dir != nullptr ? dir : "";
        if (!own.empty()) dbChanges.watch(own.c_str());
    }
    ~Watching() { dbChanges.unwatch(); }
};

uint64_t nowUs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Polls until ask gives non-zero or more than the time-out has been slept;
// the interval grows tenfold after nine tries. A sleep ends early when the
// object database is written, and counts for the time it lasted.
template <typename F>
unsigned int poll(F ask) {
    Watching watching;
    uint64_t interval = _qzwDbSleepTime;
    uint64_t sleptUs = 0;
    // Computed in 64 bits: a large time-out times 1000 does not wrap.
    const uint64_t limitUs = static_cast<uint64_t>(_timeOut) * 1000000u;
    unsigned int found = 0;
    int attempts = 0;
    while (found == 0 && sleptUs <= limitUs) {
        if (++attempts == 10) interval *= 10;
        // What was written before this look, the look sees.
        dbChanges.drain();
        found = ask();
        if (found == 0) {
            uint64_t ms = interval;
            uint64_t t0 = nowUs();
            bool changed = dbChanges.wait(static_cast<unsigned int>(std::min<uint64_t>(ms, 2147483647u)));
            uint64_t took = nowUs() - t0;
            // A sleep cut short by a signal still counts whole, as it did.
            sleptUs += changed ? took : std::max<uint64_t>(took, ms * 1000);
        }
    }
    if (found == 0 && sleptUs > limitUs) vadoErrno = VADO_QZW_TIMEOUT;
    return found;
}

}  // namespace

void vadoForgetDbChanges() {
    dbChanges.close();
}

QZwFieldId WaitingForFieldId(const char* name) {
    return poll([name]() { return QZwDbFieldNameToFieldId(name); });
}

QZwObjectId WaitingForQZwObjectId(const char* fieldName, const char* fieldValue) {
    QZwFieldId field = WaitingForFieldId(fieldName);
    if (field == 0) return 0;
    return poll([field, fieldValue]() { return QZwDbNameToObjectId(field, fieldValue); });
}

QZwObjectId GetQZwObjectId(vadoProtocolType aprotocol, const char* aname, vadoNameBindingType nameBinding,
                           vadoProtocolType zprotocol, const char* zname, int indexId) {
    char* fieldName = nullptr;
    char* fieldValue = nullptr;
    QZwObjectId id = 0;
    if (GetFieldNameAndValue(aprotocol, aname, zprotocol, zname, indexId, nameBinding, fieldName, fieldValue) == 0 &&
        fieldName != nullptr) {
        id = WaitingForQZwObjectId(fieldName, fieldValue);
    }
    free(fieldName);
    free(fieldValue);
    return id;
}
