/*
 * Plays the input to send_block and then to do_logon as if a carrier had sent it down the modem
 * line. The first byte picks the protocol and the rest becomes the line's contents. Each step gets
 * a fresh pseudo-terminal with the same bytes, and modem_close must come between them because a
 * process has only one open modem device.
 */
#include "answers.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "nl_modem.h"
#include "pager_daemon.h"

namespace {

// Fields not set here stay zero through the value initialisation, such as dtmfPhone and
// maxBlocksPerTransaction.
PagingCarrier carrier(const char* protocol) {
    PagingCarrier c{};
    strcpy(c.name, "Fuzz");
    strcpy(c.modemPhone, "5550100");
    c.maxMessageLength = 80;
    c.maxTransactionsPerCall = 1;
    c.maxAlphaPagerDigits = 10;
    strcpy(c.baudRate, "9600");
    c.parity = 'N';
    c.dataBits = 8;
    c.stopBits = 1;
    strcpy(c.password, "pw");
    snprintf(c.protocol, sizeof c.protocol, "%s", protocol);
    return c;
}

// The line: the master end holds the bytes and is closed, so every read
// past them ends at once.
bool line(const uint8_t* data, size_t size) {
    int master, slave;
    char name[64];
    if (openpty(&master, &slave, name, nullptr, nullptr) < 0) return false;
    close(slave);
    // The offset of 5 skips "/dev/", so "/dev/pts/3" is opened as "pts/3".
    const bool ok = modem_open(name + 5, "9600") == 0;  // under /dev
    if (ok) {
        // Nothing reads the line while this loop writes, so an input larger than the terminal's
        // buffer could block it for good; the limit prevents that.
        size_t n = size < 2048 ? size : 2048;
        for (size_t at = 0; at < n;) {
            const ssize_t w = write(master, data + at, n - at);
            if (w <= 0) break;
            at += static_cast<size_t>(w);
        }
    }
    close(master);
    return ok;
}

// The protocol records of a private file, so that do_logon never reads the
// station's.
PagingProtocol protocolOf(const char* name) {
    // The file is written on the first call and reused for the life of the process. mkstemp fills
    // in the name within t, so path can be taken only afterwards.
    static std::string path;
    if (path.empty()) {
        char t[] = "/tmp/pagerproto.XXXXXX";
        const int fd = mkstemp(t);
        const char text[] =
            "Protocol: TAP\nLogin prompt: ID=\nLogin response: PG1\n"
            "Protocol: DIRECT_INPUT\nLogin prompt: ID?\nLogin response: ID#\nLogin accepted: Go\n";
        if (fd >= 0) {
            (void)!write(fd, text, sizeof text - 1);
            close(fd);
        }
        path = t;
    }
    return PagingProtocol(name, path.c_str());
}

}  // namespace

int pagerAnswersDecodeOne(const uint8_t* data, size_t size) {
    // The waits of a real line would make every input last seconds.
    setenv("ZRPAGER_TIME_SCALE", "1", 0);
    // The static initialiser redirects standard output once, on the first call, and it stays
    // redirected.
    static bool quiet = freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    if (size == 0) return 1;
    // Only the lowest bit counts: a first byte of 3 gives TAP, 4 gives DIRECT_INPUT.
    const char* protocol = (data[0] & 1) != 0 ? "TAP" : "DIRECT_INPUT";
    const PagingCarrier c = carrier(protocol);
    int result = 0;
    if (line(data + 1, size - 1)) {
        std::string text;
        const std::vector<std::string> blocks = make_tap_block(&c, "1234", "fuzz");
        result = send_block(&c, blocks[0], &text);
        // An answer text longer than 256 characters counts as a broken limit, and abort makes the
        // fuzzer report it.
        if (text.size() > 256) abort();
        modem_close(HERE);
    }
    if (line(data + 1, size - 1)) {
        PagingProtocol proto = protocolOf(protocol);
        result += do_logon(&c, "1234", proto);
        modem_close(HERE);
    }
    return result;
}
