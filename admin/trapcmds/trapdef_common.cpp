#include "trapdef_common.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "qzmib.h"
#include "qzwevent.h"

namespace {

TrapdConfLock* heldLock = nullptr;

// Every way out of a tool, its error exits included, lets go of the lock and
// the loaded configuration.
void release()
{
    unlockTrapdConfFile(heldLock);
    heldLock = nullptr;
    QZtrapconfFree();
}

}  // namespace

TrapdConfLock* trapdefStart(bool lock)
{
    if (getuid() != 0) {
        std::fputs("Permission denied, only root user can perform this operation...\n", stderr);
        std::exit(1);
    }
    std::atexit(release);
    char* why = nullptr;
    if (read_trapspec_file(&why) < 0) {
        std::fprintf(stderr, "%s\n", why ? why : "");
        std::exit(1);
    }
    if (!lock)
        return nullptr;
    heldLock = lockTrapdConfFile(&why);
    if (!heldLock) {
        std::fprintf(stderr, "%s\n", why ? why : "");
        std::exit(1);
    }
    return heldLock;
}

SpecificNumber readSpecificNumber(const char* text, uint32_t* value)
{
    if (!*text)
        return SpecificNumber::NotANumber;
    for (const char* p = text; *p; ++p) {
        if (!isdigit(static_cast<unsigned char>(*p)))
            return SpecificNumber::NotANumber;
    }
    errno = 0;
    unsigned long long v = std::strtoull(text, nullptr, 10);
    if (errno == ERANGE || v > UINT32_MAX)
        return SpecificNumber::OutOfRange;
    *value = static_cast<uint32_t>(v);
    return SpecificNumber::Ok;
}

uint32_t specificOrExit(const char* text, bool namedInText)
{
    uint32_t v = 0;
    switch (readSpecificNumber(text, &v)) {
    case SpecificNumber::Ok:
        return v;
    case SpecificNumber::OutOfRange:
        if (namedInText)
            std::fprintf(stderr, "ERROR: Specific Trap (%s) is out of range.\n", text);
        else
            std::fputs("ERROR: Specific Trap is out of range.\n", stderr);
        break;
    case SpecificNumber::NotANumber:
        std::fputs("ERROR: Specific Trap must be a number.\n", stderr);
        break;
    }
    std::exit(1);
}

bool readNumber(const char* text, int* value)
{
    const char* p = text;
    if (*p == '-' || *p == '+')
        ++p;
    if (!*p)
        return false;
    for (; *p; ++p) {
        if (!isdigit(static_cast<unsigned char>(*p)))
            return false;
    }
    errno = 0;
    long long v = std::strtoll(text, nullptr, 10);
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return false;
    *value = static_cast<int>(v);
    return true;
}

void writeTrapdConfOrExit(TrapdConfLock* lock)
{
    switch (write_trapspec_file(lock)) {
    case 0:
        return;
    case -2:
        std::fputs("trapd.conf lock error.\n", stderr);
        break;
    case -3:
        std::fprintf(stderr, "trapd.conf not changed: %s.\n", QZtrapconfLastError());
        break;
    default:
        std::fputs("trapd.conf access error.\n", stderr);
        break;
    }
    std::exit(1);
}

bool readEnterpriseId(const char* text, ObjectID* oid, int* len)
{
    std::string dotted = text[0] == '.' ? text : std::string(".") + text;
    *len = QZE_MAX_OID;
    return QZmib_read_numeric_objid(dotted.c_str(), oid, len) == 0 && *len > 0;
}

void notifyTrapd(const char* notice, const char* cannotConnect, const char* cannotSend)
{
    event_infoEMS ei{};
    if (open_event(&ei, 11, "/usr/QZ/sockets/trapd.socket", 2) < 0) {
        std::fputs(cannotConnect, stderr);
        return;
    }
    if (send_event(&ei, QZTC_EVENT_CONF_CHANGED, nullptr, notice, nullptr, nullptr) != 0 ||
        QZeWaitHandled(&ei) != 0)
        std::fputs(cannotSend, stderr);
    close_event(&ei);
}
