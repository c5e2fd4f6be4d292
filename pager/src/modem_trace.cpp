#include "modem_trace.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "mystrings.h"
#include "nl_modem.h"

namespace {

struct Flag {
    tcflag_t bit;
    const char* name;
};

std::string names(tcflag_t word, const Flag* flags, size_t count) {
    std::string s;
    for (size_t i = 0; i < count; ++i)
        if ((word & flags[i].bit) == flags[i].bit && flags[i].bit != 0) s += std::string(flags[i].name) + " ";
    return s;
}

std::string inputNames(tcflag_t f) {
    static const Flag kFlags[] = {{IGNBRK, "IGNBRK"}, {BRKINT, "BRKINT"}, {IGNPAR, "IGNPAR"}, {PARMRK, "PARMRK"},
                                  {INPCK, "INPCK"},   {ISTRIP, "ISTRIP"}, {INLCR, "INLCR"},   {IGNCR, "IGNCR"},
                                  {ICRNL, "ICRNL"},   {IXON, "IXON"},     {IXOFF, "IXOFF"}};
    return names(f, kFlags, sizeof kFlags / sizeof kFlags[0]);
}

std::string outputNames(tcflag_t f) {
    static const Flag kFlags[] = {{OPOST, "OPOST"}, {OLCUC, "OLCUC"},   {ONLCR, "ONLCR"}, {ONOCR, "ONOCR"},
                                  {ONLRET, "ONLRET"}, {OFILL, "OFILL"}, {OFDEL, "OFDEL"}};
    std::string s = names(f, kFlags, sizeof kFlags / sizeof kFlags[0]);
    switch (f & CRDLY) {
        case CR1: s += "CR1 "; break;
        case CR2: s += "CR2 "; break;
        case CR3: s += "CR3 "; break;
        default: break;
    }
    switch (f & TABDLY) {
        case TAB1: s += "TAB1 "; break;
        case TAB2: s += "TAB2 "; break;
        case TAB3: s += "TAB3 "; break;
        default: break;
    }
    if (f & BSDLY) s += "BSDLY ";
    if (f & FFDLY) s += "FFDLY ";
    if (f & NLDLY) s += "NLDLY ";
    if (f & VTDLY) s += "VTDLY ";
    return s;
}

std::string controlNames(tcflag_t f) {
    // By speed code; code 10 (1800) has no name of its own here.
    static const char* const kSpeeds[] = {"B0",   "B50",   "B75",   "B110",  "134B",   "B150",   "B200",  "B300",
                                          "B600", "B1200", nullptr, "B2400", "B4800", "B9600", "B19200", "B38400"};
    const unsigned code = static_cast<unsigned>(f & CBAUD);
    char baud[32];
    snprintf(baud, sizeof baud, "BAUD=0x%x ", code);
    std::string s = baud;
    if (code < 16 && kSpeeds[code] != nullptr) s += std::string(kSpeeds[code]) + " ";
    switch (f & CSIZE) {
        case CS5: s += "CS5 "; break;
        case CS6: s += "CS6 "; break;
        case CS7: s += "CS7 "; break;
        default: s += "CS8 "; break;
    }
    static const Flag kFlags[] = {{CSTOPB, "CSTOPB"}, {CREAD, "CREAD"}, {PARENB, "PARENB"},
                                  {PARODD, "PARODD"}, {HUPCL, "HUPCL"}, {CLOCAL, "CLOCAL"}};
    return s + names(f, kFlags, sizeof kFlags / sizeof kFlags[0]);
}

std::string localNames(tcflag_t f) {
    static const Flag kFlags[] = {{ISIG, "ISIG"},   {ICANON, "ICANON"}, {ECHO, "ECHO"},     {ECHOE, "ECHOE"},
                                  {ECHOK, "ECHOK"}, {ECHONL, "ECHONL"}, {NOFLSH, "NOFLSH"}, {TOSTOP, "TOSTOP"}};
    return names(f, kFlags, sizeof kFlags / sizeof kFlags[0]);
}

void flagLine(const char* label, tcflag_t word, const std::string& set) {
    printf(" %s=0x%8.8x (0%12.12o) (%s)\n", label, static_cast<unsigned>(word), static_cast<unsigned>(word),
           set.c_str());
}

}  // namespace

void modemTracePoint(int line, const char* op, const char* text) {
    if (!modem_debug) return;
    printf("   modem[%4.4d] %s : ", line, op);
    if (text != nullptr) printf("%s\n", text);
    else printf(" trace point\n");
    fflush(stdout);
}

void modemTraceError(int line, const char* op, const char* text) {
    if (!modem_debug) return;
    const int e = errno;
    printf("   modem[%4.4d] %s : ", line, op);
    if (text != nullptr) printf("%s : errno=%d (%s) \n", text, e, strerror(e));
    else printf(" - error=%d\n", e);
    fflush(stdout);
    errno = 0;
}

void modemTrace(const char* format, ...) {
    if (!modem_debug) return;
    va_list ap;
    va_start(ap, format);
    vprintf(format, ap);
    va_end(ap);
    fflush(stdout);
}

void modemTraceBytes(const char* bytes, size_t n) {
    if (!modem_debug) return;
    for (size_t i = 0; i < n; ++i) fputs(ctrl_name(static_cast<unsigned char>(bytes[i])), stdout);
    fflush(stdout);
}

void modemTraceTermios(int line, bool set, const termios* t) {
    if (!modem_debug) return;
    if (t == nullptr) {
        printf("  termio structure is NULL\n");
        fflush(stdout);
        return;
    }
    printf("------------    MODEM[%4.4d] %s termio data -------------------------------------\n", line,
           set ? "SET" : "GET");
    flagLine("c_iflag", t->c_iflag, inputNames(t->c_iflag));
    flagLine("c_oflag", t->c_oflag, outputNames(t->c_oflag));
    flagLine("c_cflag", t->c_cflag, controlNames(t->c_cflag));
    flagLine("c_lflag", t->c_lflag, localNames(t->c_lflag));
    const cc_t* c = t->c_cc;
    printf(" c_cc[]=%x %x %x %x -  %x %x %x %x -  %x %x %x %x -  %x %x %x %x\n", c[0], c[1], c[2], c[3], c[4], c[5],
           c[6], c[7], c[8], c[9], c[10], c[11], c[12], c[13], c[14], c[15]);
    if (set) printf("----------------------------------------------------------------------------\n\n");
    fflush(stdout);
}
