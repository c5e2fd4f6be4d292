// Checks of configuration entries before they enter the database. Each
// predicate returns 1 (valid) or 0 and leaves the reason in QZsnmpErrno.
#include <cstdlib>
#include <cstring>

#include "qzsnmp_conf.h"
#include "qzsnmp_hostaddr.h"
#include "qzsnmp_util.h"

namespace {

const size_t kMaxName = 256;
const size_t kMaxCommunity = 255;

// Colons separate the fields of the text file, so no stored text may hold
// one; the second byte of a double-byte character is not a colon.
int hasColon(const char* text) {
    if (!text) return 0;
    while (*text) {
        if (mblen(text, 2) == 2) {
            text += 2;
            continue;
        }
        if (*text == ':') return 1;
        ++text;
    }
    return 0;
}

int isValidDfltName(char* name) {
    QZsnmpErrno = 0;
    _QZstrip_whitespace(name, stripBoth);
    if (name && strcmp(name, QZSNMP_DEFAULT_NAME) == 0) return 1;
    QZsnmpErrno = QZSNMPERR_BAD_WILDCARD;
    return 0;
}

// An optional text field, stripped first: none at all is fine, too long a
// one is refused with tooLong, and colons separate the fields of the file.
int isStorableText(char* text, size_t maxLength, int tooLong) {
    QZsnmpErrno = 0;
    if (!text) return 1;
    _QZstrip_whitespace(text, stripBoth);
    if (strlen(text) > maxLength) {
        QZsnmpErrno = tooLong;
        return 0;
    }
    if (hasColon(text)) {
        QZsnmpErrno = QZSNMPERR_BAD_COLON;
        return 0;
    }
    return 1;
}

// A node or wildcard name is such a text that must be there.
int isStorableName(char* name) {
    if (!isStorableText(name, kMaxName, QZSNMPERR_BAD_TARGET)) return 0;
    if (name && *name) return 1;
    QZsnmpErrno = QZSNMPERR_BAD_TARGET;
    return 0;
}

int isValidConfName(char* name) {
    if (!isStorableName(name)) return 0;
    if ((_QZsnmpIsIPaddr(name) && !_okIPAddr(name)) || QZsnmpIsWild(name)) {
        QZsnmpErrno = QZSNMPERR_BAD_TARGET;
        return 0;
    }
    return 1;
}

int isValidWcName(char* name) {
    if (!isStorableName(name)) return 0;
    if (!QZsnmpIsWild(name) || !QZsnmpIsValidWild(name)) {
        QZsnmpErrno = QZSNMPERR_BAD_WILDCARD;
        return 0;
    }
    if (strcmp(name, QZSNMP_DEFAULT_NAME) == 0) {
        QZsnmpErrno = QZSNMPERR_BAD_TARGET;
        return 0;
    }
    return 1;
}

int isValidColName(char* name) {
    QZsnmpErrno = 0;
    _QZstrip_whitespace(name, stripBoth);
    if (!name || !*name || strlen(name) > kMaxName || !QZsnmpIsValidCol(name)) {
        QZsnmpErrno = QZSNMPERR_BAD_TARGET;
        return 0;
    }
    return 1;
}

int isValidConfCommunity(char* text) { return isStorableText(text, kMaxCommunity, QZSNMPERR_COMMUNITY_TOO_LONG); }

// A proxy names a target host: too long a name is a bad target.
int isValidConfProxy(char* text) { return isStorableText(text, kMaxName, QZSNMPERR_BAD_TARGET); }

int isValidNumber(int value, int code) {
    QZsnmpErrno = 0;
    if (value < 0 && value != QZSNMP_UNSET) {
        QZsnmpErrno = code;
        return 0;
    }
    return 1;
}

int isValidConfRemotePort(unsigned value) {
    QZsnmpErrno = 0;
    if (value > 65535) {
        QZsnmpErrno = QZSNMPERR_BAD_REMOTE_PORT;
        return 0;
    }
    return 1;
}

int areValidConfParameters(QZsnmpConfEntry* e) {
    return isValidConfCommunity(e->community) && isValidConfProxy(e->proxy) &&
           isValidConfCommunity(e->setCommunity) && isValidNumber(e->retry, QZSNMPERR_BAD_RETRY) &&
           isValidNumber(e->timeout, QZSNMPERR_BAD_TIMEOUT) &&
           isValidNumber(e->pollInterval, QZSNMPERR_BAD_POLL_INTERVAL) && isValidConfRemotePort(e->remotePort);
}

int isValidDestination(QZsnmpConfEntry* e, uint32_t addr) {
    if (!e->proxy || !*e->proxy) return 1;
    bool proxyInUse = strcmp(e->proxy, QZSNMP_NO_PROXY) != 0;
    if (proxyInUse || addr == QZSNMP_NO_ADDR) {
        char key[QZSNMP_KEY_SIZE];
        uint32_t a = QZSNMP_NO_ADDR;
        _QZsnmpConfGetKey(proxyInUse ? e->proxy : e->name, key, &a, 0);
        if (a == QZSNMP_NO_ADDR) {
            QZsnmpErrno = QZSNMPERR_NOT_IN_HOSTS;
            return 0;
        }
    }
    return 1;
}

}  // namespace

int _QZsnmpConfIsValidNodeEntry(QZsnmpConfEntry* entry, uint32_t addr) {
    if (!entry) return 0;
    return isValidConfName(entry->name) && areValidConfParameters(entry) && isValidDestination(entry, addr);
}

int _QZsnmpConfIsValidWcEntry(QZsnmpConfWcList* node) {
    if (!node || !node->confEntry) return 0;
    return isValidWcName(node->confEntry->name) && areValidConfParameters(node->confEntry);
}

int _QZsnmpConfIsValidColEntry(QZsnmpConfColList* node) {
    if (!node || !node->confEntry) return 0;
    return isValidColName(node->confEntry->name) && areValidConfParameters(node->confEntry);
}

int _QZsnmpConfIsValidDfltEntry(QZsnmpConfEntry* entry) {
    if (!entry) return 0;
    return isValidDfltName(entry->name) && areValidConfParameters(entry);
}

int _QZsnmpConfIsValidEntry(QZsnmpConfEntry* entry) {
    if (!entry) return 0;
    if (!areValidConfParameters(entry)) return 0;
    return isValidDfltName(entry->name) || isValidConfName(entry->name) || isValidWcName(entry->name) ||
           isValidColName(entry->name);
}
