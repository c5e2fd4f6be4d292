#include "nl_modem.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "modem_trace.h"
#include "mystrings.h"
#include "pager_wait.h"

MODEM_CHARACTERISTICS modem_chars;
int modem_debug = 0;

namespace {

int fd = -1;
termios saved{};

bool speedOf(const char* baud, speed_t* out) {
    static const struct {
        const char* text;
        speed_t speed;
    } kSpeeds[] = {{"300", B300},   {"1200", B1200},   {"2400", B2400},  {"4800", B4800},
                   {"9600", B9600}, {"19200", B19200}, {"38400", B38400}};
    if (baud == nullptr) return false;
    for (const auto& s : kSpeeds)
        if (strcmp(baud, s.text) == 0) {
            *out = s.speed;
            return true;
        }
    return false;
}

// The first word after the colon, or "".
std::string wordAfter(const char* colon) {
    const char* v = colon + 1;
    while (*v == ' ' || *v == '\t') ++v;
    return std::string(v, strcspn(v, " \t"));
}

char firstNonBlank(const char* colon) {
    const char* v = colon + 1;
    while (*v == ' ' || *v == '\t') ++v;
    return *v;
}

// Why readByte gave no byte.
enum NoByte { kTimeUp, kNotReady, kEnd, kWaitFailed, kReadFailed };

int readByte(char* c, long deadlineLeftMs, NoByte* why) {
    const int w = pagerWaitReadable(fd, deadlineLeftMs);
    if (w < 0) {
        *why = kWaitFailed;
        return -1;
    }
    if (w == 0) {
        *why = kTimeUp;
        return 0;
    }
    const ssize_t r = read(fd, c, 1);
    if (r == 1) return 1;
    if (r < 0 && (errno == EAGAIN || errno == EINTR)) {
        *why = kNotReady;
        return 0;
    }
    *why = r == 0 ? kEnd : kReadFailed;
    return r == 0 ? 0 : -1;
}

long msNow() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

bool getSettings(int line, termios* t) {
    if (tcgetattr(fd, t) < 0) return false;
    modemTraceTermios(line, false, t);
    return true;
}

bool setSettings(int line, const termios* t) {
    modemTraceTermios(line, true, t);
    return tcsetattr(fd, TCSANOW, t) == 0;
}

// The bytes out, the rest after a partial write; 2 when the device is not
// writable within 10 seconds in all.
int writeAll(const char* func, int callerLine, const char* bytes, size_t n, bool oneChar) {
    if (fd < 0) return 1;
    modemTrace("   modem[%4.4d] %14.14s[%4.4d] calling ", __LINE__, func, callerLine);
    modemTrace(oneChar ? "PUTC(%d)      txd->" : "PUTS(%d)      txd->", fd);
    modemTraceBytes(bytes, n);
    modemTrace("< ");
    const long deadline = msNow() + pagerScaledMs(100);
    while (n > 0) {
        const ssize_t w = write(fd, bytes, n);
        if (w > 0) {
            bytes += w;
            n -= static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EINTR) {
            if (oneChar) {
                modemTrace("\n   modem[%4.4d] write rc==%d\n", __LINE__, static_cast<int>(w));
                modemTraceError(__LINE__, "modem_putc", "write");
            } else {
                modemTrace("   modem[%4.4d] write rc>0 on incomplete write and errno != EAGAIN  rc==%d\n", __LINE__,
                           static_cast<int>(w));
            }
            return 1;
        }
        const long left = deadline - msNow();
        const int r = left <= 0 ? 0 : pagerWaitWritable(fd, left);
        if (r < 0) {
            if (oneChar) {
                modemTrace("\n   modem[%4.4d] select rc==%d and errno != EAGAIN \n", __LINE__, r);
            } else {
                modemTrace("   modem[%4.4d] select or FD_ISSET rc==%d\n", __LINE__, r);
                modemTraceError(__LINE__, "modem_puts", "select or FD_ISSET");
            }
            return 1;
        }
        if (r == 0) {
            if (oneChar) modemTrace("\n   modem[%4.4d] select or FD_ISSET rc==%d\n", __LINE__, r);
            else modemTracePoint(__LINE__, "modem_puts", "select and FD_ISSET returned 0 ");
            return 2;
        }
    }
    modemTrace(oneChar ? "     (sent)\n" : "      (sent)\n");
    return 0;
}

// The answer to a command: 0 when a line begins with the expected text
// (the second line too when the modem echoes), 1 when none did, -1 when a
// line could not be read.
int answer(const char* func, const char* expected, int timeoutSeconds) {
    char buf[134];
    for (int i = 0; i < (modem_chars.echo ? 2 : 1); ++i) {
        const int n = modem_get("nl_modem", __LINE__, func, buf, 133, timeoutSeconds);
        if (n < 0) return -1;
        if (strncmp(buf, expected, strlen(expected)) == 0) return 0;
    }
    return 1;
}

int sendCommand(const char* func, const std::string& text) {
    std::string c = text;
    c += modem_chars.command_terminator;
    return modem_puts("nl_modem", __LINE__, func, c.c_str());
}

// The outcome of a command's answer, traced; 0 when it was accepted.
int answered(int line, const char* op, int a, const char* noAnswer) {
    if (a < 0) modemTracePoint(line, op, noAnswer);
    else if (a > 0) modemTracePoint(line, op, (std::string("fell through and returning from ") + op).c_str());
    return a == 0 ? 0 : 1;
}

std::string dialDigits(const char* number) {
    std::string d;
    for (const char* p = number; *p; ++p) {
        if (*p == 'P' || *p == 'p') d += modem_chars.dial_pause;
        else if (*p == '#') d += modem_chars.dial_hash;
        else if (*p == '*') d += modem_chars.dial_star;
        else d += *p;
    }
    return d;
}

}  // namespace

int modem_fd() { return fd; }

int modem_read(const char* path) {
    memset(&modem_chars, 0, sizeof modem_chars);
    FILE* f = fopen(path, "r");
    if (f == nullptr) {
        modemTraceError(__LINE__, "modem_read", "fopen");
        return -1;
    }
    char buf[133];
    for (int n = 1; n <= 13; ++n) {
        if (fgets(buf, sizeof buf, f) == nullptr) {
            modemTraceError(__LINE__, "modem_read", "fgets");
            fclose(f);
            return n;
        }
        buf[strcspn(buf, "\r\n")] = 0;
        const char* colon = strchr(buf, ':');
        if (colon == nullptr) {
            fclose(f);
            return n;
        }
        std::string w = wordAfter(colon);
        if (w.size() > 131) w.resize(131);
        bool bad = false;
        switch (n) {
            case 1: snprintf(modem_chars.name, sizeof modem_chars.name, "%s", colon + 1); break;
            case 2: strcpy(modem_chars.init, w.c_str()); break;
            case 3:
                bad = w.empty();
                strcpy(modem_chars.command_mode, w.c_str());
                break;
            case 4: {
                char t[132];
                strcpy(t, w.c_str());
                if (parse_esc(t) != 0) bad = true;
                else modem_chars.command_terminator = t[0] != 0 ? t[0] : '\r';
                break;
            }
            case 5:
                bad = w.empty();
                strcpy(modem_chars.dial, w.c_str());
                break;
            case 6: modem_chars.dial_pause = firstNonBlank(colon); break;
            case 7: modem_chars.dial_hash = firstNonBlank(colon); break;
            case 8: modem_chars.dial_star = firstNonBlank(colon); break;
            case 9: modem_chars.dial_command_mode = firstNonBlank(colon); break;
            case 10:
                bad = w.empty();
                strcpy(modem_chars.hangup, w.c_str());
                break;
            case 11: strcpy(modem_chars.valid_response, w.c_str()); break;
            case 12: strcpy(modem_chars.valid_connect, w.c_str()); break;
            case 13: {
                str_upper(buf);
                const char e = firstNonBlank(strchr(buf, ':'));
                if (e == 'Y') modem_chars.echo = 1;
                else if (e == 'N') modem_chars.echo = 0;
                else bad = true;
                break;
            }
        }
        if (bad) {
            fclose(f);
            return n;
        }
    }
    fclose(f);
    modemTrace("Modem Characteristics:\n\tName: %s\n\tInit: %s\n\tCommand mode: %s\tCommand terminator: 0x%2.2X\n"
               "\tDial: %s\tDial pause: %c\tDial #: %c\tDial *: %c\tHangup: %s\n\tValid command response: '%s'"
               "\tValid connect: '%s'\tEcho: %c\n",
               modem_chars.name, modem_chars.init, modem_chars.command_mode,
               static_cast<unsigned char>(modem_chars.command_terminator), modem_chars.dial, modem_chars.dial_pause,
               modem_chars.dial_hash, modem_chars.dial_star, modem_chars.hangup, modem_chars.valid_response,
               modem_chars.valid_connect, modem_chars.echo ? 'Y' : 'N');
    return 0;
}

int modem_open(const char* device, const char* baud) {
    modemTrace("   modem[%4.4d] %14.14s(%s,%s)\n", __LINE__, "modem_open", device != nullptr ? device : "(null)",
               baud != nullptr ? baud : "(null)");
    if (device == nullptr || *device == 0) {
        modemTracePoint(__LINE__, "modem_open", "device name is NULL");
        return 1;
    }
    if (baud == nullptr || *baud == 0) {
        modemTracePoint(__LINE__, "modem_open", "baud is NULL");
        // An empty speed is a bad speed, as any text not in the table.
        if (baud == nullptr) return 1;
    }
    speed_t sp;
    if (!speedOf(baud, &sp)) {
        modemTracePoint(__LINE__, "modem_open", "bad speed");
        return 5;
    }
    // The device is named under /dev; a name that climbs out of it is none.
    if (strstr(device, "..") != nullptr) return 1;
    const std::string path = std::string("/dev/") + device;
    fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        modemTraceError(__LINE__, "modem_open", "tty open error");
        pagerPause(1);
        return 1;
    }
    // Another daemon holds the line for its call: wait for it, but not past
    // a stop request.
    for (;;) {
        if (lockf(fd, F_LOCK, 0) == 0) break;
        if (errno == EINTR) {
            pagerCheckStop();
            continue;
        }
        modemTraceError(__LINE__, "modem_open", "tty lockf error");
        close(fd);
        fd = -1;
        pagerPause(1);
        return 1;
    }
    termios t{};
    const bool gotSaved = getSettings(__LINE__, &saved);
    if (!gotSaved || !getSettings(__LINE__, &t)) {
        modemTraceError(__LINE__, "modem_open", gotSaved ? "tcgetattr error" : "tcgetattr");
        close(fd);
        fd = -1;
        pagerPause(1);
        return 3;
    }
    t.c_iflag = IGNBRK;
    t.c_oflag = 0;
    t.c_cflag = CREAD | HUPCL | CLOCAL | CS5;
    t.c_lflag = 0;
    cfsetispeed(&t, sp);
    cfsetospeed(&t, sp);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (!setSettings(__LINE__, &t)) {
        modemTraceError(__LINE__, "modem_open", "tcsetattr");
        close(fd);
        fd = -1;
        pagerPause(1);
        return 3;
    }
    if (tcflush(fd, TCIOFLUSH) < 0) {
        modemTraceError(__LINE__, "modem_open", "tcflush");
        setSettings(__LINE__, &saved);
        lockf(fd, F_ULOCK, 0);
        close(fd);
        fd = -1;
        pagerPause(1);
        return 4;
    }
    pagerPause(1);
    return 0;
}

int modem_setchars(const char* baud, char parity, int dataBits, int stopBits, int flow) {
    modemTrace("   modem[%4.4d] %14.14s(baud=%s parity=%c data=%d stop=%d flow=%d)\n", __LINE__, "modem_setchars",
               baud != nullptr ? baud : "(null)", parity != 0 ? parity : ' ', dataBits, stopBits, flow);
    if (baud == nullptr) return 5;
    termios t{};
    if (fd < 0 || !getSettings(__LINE__, &t)) {
        modemTraceError(__LINE__, "modem_setchars", "tcgetattr");
        return 1;
    }
    speed_t sp;
    if (!speedOf(baud, &sp)) {
        modemTracePoint(__LINE__, "modem_setchars", "bad speed");
        return 2;
    }
    t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD);
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    t.c_iflag |= IGNPAR | ISTRIP;
    if (flow) t.c_iflag |= IXON | IXOFF;
    switch (dataBits) {
        case 5: t.c_cflag |= CS5; break;
        case 6: t.c_cflag |= CS6; break;
        case 7: t.c_cflag |= CS7; break;
        case 8: t.c_cflag |= CS8; break;
        default: modemTracePoint(__LINE__, "modem_setchars", "bad data bits"); return 4;
    }
    t.c_cflag |= CREAD | CLOCAL;
    if (stopBits != 1) t.c_cflag |= CSTOPB;
    if (parity == 'E') t.c_cflag |= PARENB;
    else if (parity == 'O') t.c_cflag |= PARENB | PARODD;
    else if (parity != 'N') {
        modemTracePoint(__LINE__, "modem_setchars", "bad parity");
        return 5;
    }
    cfsetispeed(&t, sp);
    cfsetospeed(&t, sp);
    if (!setSettings(__LINE__, &t)) {
        modemTraceError(__LINE__, "modem_setchars", "tcsetattr");
        return 3;
    }
    return 0;
}

int modem_timeout(int tenths) {
    modemTrace("   modem[%4.4d] %14.14s(DecaSeconds=%d)\n", __LINE__, "modem_timeout", tenths);
    termios t{};
    if (fd < 0 || !getSettings(__LINE__, &t)) return 1;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = static_cast<cc_t>(tenths & 0xff);
    return setSettings(__LINE__, &t) ? 0 : 1;
}

int modem_init(const char*, int line, const char* func) {
    modemTrace("   modem[%4.4d] %14.14s[%4.4d] calling %s()\n", __LINE__, func, line, "modem_init");
    for (int i = 0; i < 3; ++i) {
        if (sendCommand("modem_init", modem_chars.init) != 0) continue;
        if (answer("modem_init", modem_chars.valid_response, 10) == 0) return 0;
    }
    modemTracePoint(__LINE__, "modem_init", "modem_init maximum retries exceeded");
    return 1;
}

int modem_puts(const char*, int line, const char* func, const char* text) {
    if (text == nullptr) {
        modemTracePoint(__LINE__, "modem_puts", "string parameter is NULL");
        return 1;
    }
    return writeAll(func, line, text, strlen(text), false);
}

int modem_putc(const char*, int line, const char* func, char c) { return writeAll(func, line, &c, 1, true); }

int modem_dial(const char*, int line, const char* func, const char* number) {
    modemTrace("   modem[%4.4d] %14.14s[%4.4d] calling %s(%s)\n", __LINE__, func, line, "modem_dial",
               number != nullptr ? number : "(null)");
    if (number == nullptr) return 1;
    if (sendCommand("modem_dial", std::string(modem_chars.dial) + dialDigits(number)) != 0) {
        modemTracePoint(__LINE__, "modem_dial", "bad rc from modem_put for dial digits");
        return 1;
    }
    return answered(__LINE__, "modem_dial", answer("modem_dial", modem_chars.valid_connect, 40),
                    "bad rc from modem_get()");
}

int modem_dial_cm(const char* number) {
    if (number == nullptr) return 1;
    std::string c = std::string(modem_chars.dial) + dialDigits(number);
    c += modem_chars.dial_command_mode;
    if (sendCommand("modem_dial_cm", c) != 0) {
        modemTracePoint(__LINE__, "modem_dial_cm", "bad rc from modem_put for dial digits");
        return 1;
    }
    return answered(__LINE__, "modem_dial_cm", answer("modem_dial_cm", modem_chars.valid_response, 40),
                    "bad rc from modem_get()");
}

void modem_drop_dtr(const char*, int line, const char* func) {
    modemTrace("   modem[%4.4d] %14.14s[%4.4d] calling %s()\n", __LINE__, func, line, "modem_drop_dtr");
    int bits = TIOCM_DTR;
    if (fd < 0 || ioctl(fd, TIOCMBIC, &bits) < 0) modemTraceError(__LINE__, "modem_drop_dtr", "ioctl to drop dtr");
}

void modem_raise_dtr(const char*, int line, const char* func) {
    modemTrace("   modem[%4.4d] %14.14s[%4.4d] calling %s()\n", __LINE__, func, line, "modem_raise_dtr");
    int bits = TIOCM_DTR;
    if (fd < 0 || ioctl(fd, TIOCMBIS, &bits) < 0) modemTraceError(__LINE__, "modem_raise_dtr", "ioctl to raise dtr");
}

int modem_hangup() {
    if (sendCommand("modem_hangup", modem_chars.hangup) != 0) {
        modemTracePoint(__LINE__, "modem_hangup", "bad rc from modem_put for hangup");
        return 1;
    }
    return answered(__LINE__, "modem_hangup", answer("modem_hangup", modem_chars.valid_response, 8),
                    "bad rc from modem_get");
}

namespace {

enum ReadKind { kGet, kInput };

// Bytes into buf until one ends the read (ends: stored and ends; drop: not
// stored), max bytes, or the time; the count, or -1 when waiting failed.
// Each byte is traced as it arrives.
template <class Ends, class Drop>
int readInto(ReadKind kind, char* buf, int max, int timeoutSeconds, Ends ends, Drop drop) {
    int n = 0;
    buf[0] = 0;
    const long deadline = msNow() + pagerScaledMs(timeoutSeconds * 10L);
    while (n < max) {
        const long left = deadline - msNow();
        if (left <= 0) {
            if (kind == kGet)
                modemTrace("\n   modem[%4.4d] select timeout on modem rc=%d  timeout(seconds)=%d\n", __LINE__, 0,
                           timeoutSeconds);
            break;
        }
        char c;
        NoByte why = kTimeUp;
        const int r = readByte(&c, left, &why);
        if (r < 0) {
            if (why == kWaitFailed && kind == kGet) {
                modemTrace("\n   modem[%4.4d] select rc!= 0 and errno != EAGAIN  rc==%d\n", __LINE__, r);
                modemTraceError(__LINE__, "modem_get", "select()");
            } else if (why == kWaitFailed) {
                modemTrace("\n   modem[%4.4d] select (rc!= 0 and errno != EAGAIN)  rc=%d  dtimeout=%d\n", __LINE__, r,
                           timeoutSeconds);
            } else {
                modemTraceError(__LINE__, kind == kGet ? "modem_get" : "modem_input", "read()");
            }
            buf[n] = 0;
            modemTrace("<     (%d bytes)\n", n);
            return -1;
        }
        if (r == 0) {
            if (why == kNotReady) modemTracePoint(__LINE__, kind == kGet ? "modem_get" : "modem_input", "FD_ISSET returned 0");
            else if (why == kEnd) modemTracePoint(__LINE__, kind == kGet ? "modem_get" : "modem_input", "read count == 0");
            continue;
        }
        modemTraceBytes(&c, 1);
        if (drop(c)) continue;
        buf[n++] = c;
        if (ends(c)) break;
    }
    buf[n] = 0;
    modemTrace("<     (%d bytes)\n", n);
    if (n >= max && kind == kGet) modemTrace("   modem[%4.4d] modem_get receive count >= max. max=%d\n", __LINE__, max);
    return n;
}

}  // namespace

int modem_get(const char*, int line, const char* func, char* buf, int max, int timeoutSeconds) {
    modemTrace("   modem[%4.4d] %14.14s[%4.4d] calling GET          rxd->", __LINE__, func, line);
    return readInto(
        kGet, buf, max, timeoutSeconds, [](char c) { return c == '\n'; }, [](char c) { return c == '\r'; });
}

int modem_input(const char*, int line, const char* func, char* buf, int max, const char* terms, int timeoutSeconds) {
    if (terms == nullptr) {
        modemTracePoint(__LINE__, "modem_input", "terms perameter is NULL");
        return -3;
    }
    char t[132];
    snprintf(t, sizeof t, "%s", terms);
    if (parse_esc(t) != 0) return -2;
    const size_t termCount = strlen(t);
    modemTrace("   modem[%4.4d] %14.14s[%4.4d] calling INPUT(", __LINE__, func, line);
    modemTraceBytes(t, termCount);
    modemTrace(")  rxd->");
    return readInto(
        kInput, buf, max, timeoutSeconds, [&](char c) { return c == 0 || memchr(t, c, termCount) != nullptr; },
        [](char) { return false; });
}

int modem_waitfor(const char*, int line, const char* func, const char* text, int timeoutSeconds) {
    if (text == nullptr) {
        modemTracePoint(__LINE__, "modem_waitfor", "string parameter is NULL");
        return -3;
    }
    char* want = str_dup(text);
    if (want == nullptr) {
        modemTracePoint(__LINE__, "modem_waitfor", "modem_wait_for : malloc failed - could not create lookfor string");
        return -3;
    }
    if (parse_esc(want) != 0) {
        modemTrace("   modem[%4.4d] modem_wait_for('%s'): parse_esc != 0\n", __LINE__, text);
        free(want);
        return -2;
    }
    const std::string expected = want;
    free(want);
    modemTrace("   modem[%4.4d] %14.14s[%4.4d] calling WAITFOR('", __LINE__, func, line);
    modemTraceBytes(expected.data(), expected.size());
    modemTrace("',%d) rxd->", static_cast<int>(expected.size()));
    // The last bytes received, as many as the text has: every occurrence is
    // found, wherever a partial match began.
    std::string window;
    int received = 0;
    const long start = msNow();
    const long deadline = start + pagerScaledMs(timeoutSeconds * 10L);
    for (;;) {
        if (expected.empty()) break;
        const long left = deadline - msNow();
        if (left <= 0) {
            const long secondMs = pagerScaledMs(10) > 0 ? pagerScaledMs(10) : 1;
            modemTrace("   modem[%4.4d] timeout (timeout = %d, dtimeout=%d)", __LINE__, timeoutSeconds,
                       static_cast<int>(timeoutSeconds - (msNow() - start) / secondMs));
            modemTrace("<     (%d bytes)\n", received);
            return 1;
        }
        char c;
        NoByte why = kTimeUp;
        const int r = readByte(&c, left, &why);
        if (r < 0) {
            modemTrace("<\n");
            return -1;
        }
        if (r == 0) continue;
        ++received;
        modemTraceBytes(&c, 1);
        window += c;
        if (window.size() > expected.size()) window.erase(0, window.size() - expected.size());
        if (window == expected) break;
    }
    modemTrace("<     (%d bytes)\n", received);
    return 0;
}

int modem_close(const char*, int line, const char* func) {
    modemTrace("   modem[%4.4d] %14.14s[%4.4d] calling %s()\n", __LINE__, func, line, "modem_close");
    if (fd < 0) return 0;
    int r = 0;
    tcflush(fd, TCIOFLUSH);
    if (!setSettings(__LINE__, &saved)) {
        modemTraceError(__LINE__, "modem_close", "tcsetattr()");
        r += 1;
    }
    if (lockf(fd, F_ULOCK, 0) < 0) {
        modemTraceError(__LINE__, "modem_close", "lockf()");
        r += 2;
    }
    close(fd);
    fd = -1;
    return r;
}
