/*
 * Bodies of the senders' shared helpers for catalogue lookup, bounded formatting and dotted
 * addresses.
 */
#include "send_common.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include "topo_format.h"

namespace topmev {

const char* catalogueText(int number, const char* fallback) {
    return number == 0 ? fallback : _qz_ipMsg(1, number, fallback);
}

void fmt(char* buf, size_t size, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    vsnprintf(buf, size, format, ap);
    va_end(ap);
}

Dotted::Dotted(ipAddr_t addr) {
    in_addr a;
    a.s_addr = addr;
    // A failed conversion leaves an empty string, so text is terminated either way.
    if (!inet_ntop(AF_INET, &a, text, sizeof text)) text[0] = '\0';
}

}  // namespace topmev
