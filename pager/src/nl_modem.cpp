/*
 * Drives one serial modem for the whole process: it reads the modem's command set from a text
 * file, opens and locks the tty, and exchanges commands and answers under deadlines. modem_read
 * fills modem_chars, from which the init, dial and hangup calls build their commands, so it has to
 * succeed before them. modem_open sets the shared descriptor that the other calls use, and
 * modem_setchars then gives the line its framing. Output runs through writeAll and input through
 * readByte, which wait in the pagerWait calls because the descriptor does not block. modem_close
 * puts back the settings that modem_open saved.
 */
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

#include "mystrings.h"
#include "pager_wait.h"

MODEM_CHARACTERISTICS modem_chars;
int modem_debug = 0;

namespace {

// The open line, or -1. The paths that close it set it back to -1, which writeAll, modem_close and
// the setting calls test first.
int fd = -1;
termios saved{};

void trace(int line, const char* op, const char* text) {
    if (!modem_debug) return;
    printf("   modem[%4.4d] %s : %s\n", line, op, text != nullptr ? text : " trace point");
    fflush(stdout);
}

void traceData(const char* dir, const char* bytes, size_t n) {
    if (!modem_debug) return;
    printf("   modem %s ", dir);
    for (size_t i = 0; i < n; ++i) fputs(ctrl_name(static_cast<unsigned char>(bytes[i])), stdout);
    printf("<     (%zu bytes)\n", n);
    fflush(stdout);
}

// The text must match a table entry exactly: "9600" gives B9600, while "09600" or an empty text
// gives false and leaves *out untouched.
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

// One byte if it comes in time: 1 with *c set, 0 for nothing yet, negative on failure. Callers
// loop on 0 until their own deadline.
int readByte(char* c, long deadlineLeftMs) {
    const int w = pagerWaitReadable(fd, deadlineLeftMs);
    if (w <= 0) return w;
    const ssize_t r = read(fd, c, 1);
    if (r == 1) return 1;
    if (r < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    // modem_open sets VMIN and VTIME to 0, and a read that finds no data may then return 0, so 0
    // is not taken for an error.
    return r == 0 ? 0 : -1;
}

long msNow() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// Sends all n bytes before one deadline: 0 when done, 1 on an error or a closed line, 2 when time
// runs out. After 1 or 2 a first part may already have gone out.
int writeAll(const char* bytes, size_t n) {
    if (fd < 0) return 1;
    traceData("txd->", bytes, n);
    // The argument has the scale readInto uses, seconds times ten, so 100 is the same wait as a
    // read timeout of 10 seconds.
    const long deadline = msNow() + pagerScaledMs(100);
    while (n > 0) {
        const ssize_t w = write(fd, bytes, n);
        if (w > 0) {
            bytes += w;
            n -= static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EINTR) return 1;
        const long left = deadline - msNow();
        if (left <= 0) return 2;
        const int r = pagerWaitWritable(fd, left);
        if (r < 0) return 1;
        if (r == 0) return 2;
    }
    return 0;
}

// The answer to a command: accepted when a line begins with the expected
// text (the second line too when the modem echoes).
int answer(const char* expected, int timeoutSeconds) {
    char buf[134];
    // Each line gets the full timeout, so with echo on the wait can last twice timeoutSeconds. A
    // first line that already matches ends it early.
    for (int i = 0; i < (modem_chars.echo ? 2 : 1); ++i) {
        const int n = modem_get("nl_modem", __LINE__, "answer", buf, 133, timeoutSeconds);
        if (n < 0) return 1;
        // Only the start of the line is compared, so the line feed that modem_get keeps does not
        // matter. An empty expected text accepts whatever came, even nothing.
        if (strncmp(buf, expected, strlen(expected)) == 0) return 0;
    }
    return 1;
}

int sendCommand(const std::string& text) {
    std::string c = text;
    c += modem_chars.command_terminator;
    return modem_puts("nl_modem", __LINE__, "command", c.c_str());
}

// Translates the number character by character for this modem: with ',' as dial_pause, "9P555"
// becomes "9,555". Characters other than P, p, # and * pass unchanged.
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

// Reads thirteen lines whose meaning depends on their position; the text before the colon is not
// looked at. Returns 0, -1 when the file cannot be opened, or the number of the line that is
// missing, has no colon or is refused. modem_chars is cleared first and filled line by line, so
// after a failure it holds only part of the settings.
int modem_read(const char* path) {
    memset(&modem_chars, 0, sizeof modem_chars);
    FILE* f = fopen(path, "r");
    if (f == nullptr) {
        trace(__LINE__, "modem_read", "fopen");
        return -1;
    }
    // A line has to fit in 132 characters with its line end, as fgets would return the rest of a
    // longer one as the next setting.
    char buf[133];
    for (int n = 1; n <= 13; ++n) {
        if (fgets(buf, sizeof buf, f) == nullptr) {
            trace(__LINE__, "modem_read", "fgets");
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
                // t is decoded in place and only its first character becomes the terminator; an
                // empty setting means a carriage return.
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
    if (modem_debug) {
        printf("Modem Characteristics:\n\tName: %s\n\tInit: %s\n\tCommand mode: %s\tCommand terminator: 0x%2.2X\n"
               "\tDial: %s\tDial pause: %c\tDial #: %c\tDial *: %c\tHangup: %s\n\tValid command response: '%s'"
               "\tValid connect: '%s'\tEcho: %c\n",
               modem_chars.name, modem_chars.init, modem_chars.command_mode,
               static_cast<unsigned char>(modem_chars.command_terminator), modem_chars.dial, modem_chars.dial_pause,
               modem_chars.dial_hash, modem_chars.dial_star, modem_chars.hangup, modem_chars.valid_response,
               modem_chars.valid_connect, modem_chars.echo ? 'Y' : 'N');
        fflush(stdout);
    }
    return 0;
}

// Returns 0 with the line open and locked, 1 for a missing or refused name or a failed open or
// lock, 5 for a speed not in the table, 3 when the settings cannot be read or written, 4 when the
// flush fails. Each failure after the open closes the descriptor again.
int modem_open(const char* device, const char* baud) {
    if (device == nullptr || *device == 0) {
        trace(__LINE__, "modem_open", "device name is NULL");
        return 1;
    }
    if (baud == nullptr || *baud == 0) {
        trace(__LINE__, "modem_open", "baud is NULL");
        // An empty speed is a bad speed, as any text not in the table.
        if (baud == nullptr) return 1;
    }
    speed_t sp;
    if (!speedOf(baud, &sp)) {
        trace(__LINE__, "modem_open", "bad speed");
        return 5;
    }
    // The device is named under /dev; a name that climbs out of it is none.
    if (strstr(device, "..") != nullptr) return 1;
    const std::string path = std::string("/dev/") + device;
    // O_NONBLOCK keeps the open from waiting for carrier, O_NOCTTY keeps the tty from becoming the
    // controlling terminal, and O_CLOEXEC keeps programs started later from inheriting the line.
    fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        trace(__LINE__, "modem_open", "tty open error");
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
        trace(__LINE__, "modem_open", "tty lockf error");
        close(fd);
        fd = -1;
        pagerPause(1);
        return 1;
    }
    termios t{};
    // Read only once the lock is held: modem_close restores the line before it unlocks, so an
    // earlier look could save the settings of another holder's call.
    if (tcgetattr(fd, &saved) < 0 || tcgetattr(fd, &t) < 0) {
        trace(__LINE__, "modem_open", "tcgetattr");
        close(fd);
        fd = -1;
        pagerPause(1);
        return 3;
    }
    t.c_iflag = IGNBRK;
    t.c_oflag = 0;
    // CLOCAL ignores the carrier line, so the modem can be talked to before a call is up, and
    // HUPCL drops DTR on the last close. modem_setchars replaces the character size set here.
    t.c_cflag = CREAD | HUPCL | CLOCAL | CS5;
    t.c_lflag = 0;
    cfsetispeed(&t, sp);
    cfsetospeed(&t, sp);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &t) < 0) {
        trace(__LINE__, "modem_open", "tcsetattr");
        close(fd);
        fd = -1;
        pagerPause(1);
        return 3;
    }
    // Bytes left over from before the open could otherwise be read as the answer to the first
    // command.
    if (tcflush(fd, TCIOFLUSH) < 0) {
        trace(__LINE__, "modem_open", "tcflush");
        tcsetattr(fd, TCSANOW, &saved);
        lockf(fd, F_ULOCK, 0);
        close(fd);
        fd = -1;
        pagerPause(1);
        return 4;
    }
    pagerPause(1);
    return 0;
}

// Changes framing, flow control and speed of the open line. The values are checked against the
// local copy t, so a refused one (2 for the speed, 4 for data bits, 5 for parity or a null baud)
// leaves the line as it was.
int modem_setchars(const char* baud, char parity, int dataBits, int stopBits, int flow) {
    if (baud == nullptr) return 5;
    termios t{};
    if (fd < 0 || tcgetattr(fd, &t) < 0) return 1;
    speed_t sp;
    if (!speedOf(baud, &sp)) return 2;
    t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD);
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    // ISTRIP clears the top bit of each received byte, so answers compare as 7-bit text even when
    // dataBits is 8.
    t.c_iflag |= IGNPAR | ISTRIP;
    if (flow) t.c_iflag |= IXON | IXOFF;
    switch (dataBits) {
        case 5: t.c_cflag |= CS5; break;
        case 6: t.c_cflag |= CS6; break;
        case 7: t.c_cflag |= CS7; break;
        case 8: t.c_cflag |= CS8; break;
        default: trace(__LINE__, "modem_setchars", "bad data bits"); return 4;
    }
    t.c_cflag |= CREAD | CLOCAL;
    if (stopBits != 1) t.c_cflag |= CSTOPB;
    if (parity == 'E') t.c_cflag |= PARENB;
    else if (parity == 'O') t.c_cflag |= PARENB | PARODD;
    else if (parity != 'N') {
        trace(__LINE__, "modem_setchars", "bad parity");
        return 5;
    }
    cfsetispeed(&t, sp);
    cfsetospeed(&t, sp);
    return tcsetattr(fd, TCSANOW, &t) < 0 ? 3 : 0;
}

// VTIME counts tenths of a second and only eight bits are kept: 50 means 5 seconds, but 300 & 0xff
// is 44, so tenths has to stay within 0 to 255.
int modem_timeout(int tenths) {
    termios t{};
    if (fd < 0 || tcgetattr(fd, &t) < 0) return 1;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = static_cast<cc_t>(tenths & 0xff);
    return tcsetattr(fd, TCSANOW, &t) < 0 ? 1 : 0;
}

// Makes up to three attempts. A failed send uses one up without waiting for an answer.
int modem_init(const char*, int, const char*) {
    for (int i = 0; i < 3; ++i) {
        if (sendCommand(modem_chars.init) != 0) continue;
        if (answer(modem_chars.valid_response, 10) == 0) return 0;
    }
    trace(__LINE__, "modem_init", "modem_init maximum retries exceeded");
    return 1;
}

int modem_puts(const char*, int, const char*, const char* text) {
    if (text == nullptr) {
        trace(__LINE__, "modem_puts", "string parameter is NULL");
        return 1;
    }
    return writeAll(text, strlen(text));
}

int modem_putc(const char*, int, const char*, char c) { return writeAll(&c, 1); }

int modem_dial(const char*, int, const char*, const char* number) {
    if (number == nullptr) return 1;
    if (sendCommand(std::string(modem_chars.dial) + dialDigits(number)) != 0) {
        trace(__LINE__, "modem_dial", "bad rc from modem_put for dial digits");
        return 1;
    }
    return answer(modem_chars.valid_connect, 40);
}

// Adds dial_command_mode behind the digits and waits for valid_response instead of valid_connect,
// so success means that the modem took the command, not that it reported a connection.
int modem_dial_cm(const char* number) {
    if (number == nullptr) return 1;
    std::string c = std::string(modem_chars.dial) + dialDigits(number);
    c += modem_chars.dial_command_mode;
    if (sendCommand(c) != 0) return 1;
    return answer(modem_chars.valid_response, 40);
}

void modem_drop_dtr(const char*, int, const char*) {
    int bits = TIOCM_DTR;
    if (fd < 0 || ioctl(fd, TIOCMBIC, &bits) < 0) trace(__LINE__, "modem_drop_dtr", "ioctl to drop dtr");
}

void modem_raise_dtr(const char*, int, const char*) {
    int bits = TIOCM_DTR;
    if (fd < 0 || ioctl(fd, TIOCMBIS, &bits) < 0) trace(__LINE__, "modem_raise_dtr", "ioctl to raise dtr");
}

int modem_hangup() {
    if (sendCommand(modem_chars.hangup) != 0) return 1;
    return answer(modem_chars.valid_response, 8);
}

namespace {

// Bytes into buf until one ends the read (ends: stored and ends; drop: not
// stored), max bytes, or the time; the count, or -1 when waiting failed.
template <class Ends, class Drop>
int readInto(char* buf, int max, int timeoutSeconds, Ends ends, Drop drop) {
    int n = 0;
    // buf needs max + 1 bytes, as the terminator may land in buf[max].
    buf[0] = 0;
    // One deadline covers the whole read, so a slow trickle of bytes cannot stretch it.
    const long deadline = msNow() + pagerScaledMs(timeoutSeconds * 10L);
    while (n < max) {
        const long left = deadline - msNow();
        if (left <= 0) break;
        char c;
        const int r = readByte(&c, left);
        if (r < 0) {
            buf[n] = 0;
            return -1;
        }
        if (r == 0 || drop(c)) continue;
        buf[n++] = c;
        if (ends(c)) break;
    }
    buf[n] = 0;
    traceData("rxd->", buf, static_cast<size_t>(n));
    return n;
}

}  // namespace

// Reads one line: "OK\r\n" is stored as "OK\n" with count 3. A timeout gives the bytes so far, 0
// if none, so only a stored line feed shows that the line is whole.
int modem_get(const char*, int, const char*, char* buf, int max, int timeoutSeconds) {
    return readInto(
        buf, max, timeoutSeconds, [](char c) { return c == '\n'; }, [](char c) { return c == '\r'; });
}

// Reads up to one of the caller's end characters, which is stored too, and drops nothing. -3 means
// null terms, -2 a bad escape in them, -1 a failed wait.
int modem_input(const char*, int, const char*, char* buf, int max, const char* terms, int timeoutSeconds) {
    if (terms == nullptr) {
        trace(__LINE__, "modem_input", "terms perameter is NULL");
        return -3;
    }
    char t[132];
    snprintf(t, sizeof t, "%s", terms);
    if (parse_esc(t) != 0) return -2;
    const size_t termCount = strlen(t);
    // A zero byte ends the read as well; it needs its own test because termCount leaves out the
    // terminator of t.
    return readInto(
        buf, max, timeoutSeconds, [&](char c) { return c == 0 || memchr(t, c, termCount) != nullptr; },
        [](char) { return false; });
}

// Reads and discards until text has passed by: 0 when seen, 1 on timeout, -1 when waiting fails,
// -2 for a bad escape, -3 for null text or a failed copy.
int modem_waitfor(const char*, int, const char*, const char* text, int timeoutSeconds) {
    if (text == nullptr) {
        trace(__LINE__, "modem_waitfor", "string parameter is NULL");
        return -3;
    }
    char* want = str_dup(text);
    if (want == nullptr) return -3;
    if (parse_esc(want) != 0) {
        if (modem_debug) printf("   modem[%4.4d] modem_wait_for('%s'): parse_esc != 0\n", __LINE__, text);
        free(want);
        return -2;
    }
    const std::string expected = want;
    free(want);
    // The last bytes received, as many as the text has: every occurrence is
    // found, wherever a partial match began.
    std::string window;
    const long deadline = msNow() + pagerScaledMs(timeoutSeconds * 10L);
    for (;;) {
        if (expected.empty()) return 0;
        const long left = deadline - msNow();
        if (left <= 0) return 1;
        char c;
        const int r = readByte(&c, left);
        if (r < 0) return -1;
        if (r == 0) continue;
        window += c;
        // Sliding by one byte finds "aab" in "aaab": the window "aaa" grows to "aaab", loses its
        // first byte and matches.
        if (window.size() > expected.size()) window.erase(0, window.size() - expected.size());
        if (window == expected) {
            traceData("rxd->", window.data(), window.size());
            return 0;
        }
    }
}

// Returns 0 on success or when nothing was open; otherwise 1 for settings not restored plus 2 for
// a failed unlock, so 3 means both. Output not yet sent is thrown away.
int modem_close(const char*, int, const char*) {
    if (fd < 0) return 0;
    int r = 0;
    tcflush(fd, TCIOFLUSH);
    if (tcsetattr(fd, TCSANOW, &saved) < 0) r += 1;
    if (lockf(fd, F_ULOCK, 0) < 0) r += 2;
    close(fd);
    fd = -1;
    return r;
}
