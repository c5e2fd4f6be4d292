#include "record_one.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ntl.h"
#include "qztl.h"
#include "record_line.h"

namespace {

// The catalogue texts the fuzzed records meet: conversions of every kind,
// by the records' own values, at set 1 messages 1 to 8.
const char kMessages[] =
    "$set 1\n"
    "1 catalogue %d %s\n"
    "2 %*d|%-*.*s|%.*f\n"
    "3 %2$s %1$*3$d %4$.*5$e\n"
    "4 %c%n%p%%%m\n"
    "5 %lld %hhx %ho %zu %Lf %a\n"
    "6 %999999d%.999999f\n"
    "7 %ls %S %\n"
    "8 %1$*1$d %1$.*1$d\n";

// Once, where the station's catalogues are (a private /usr/QZ, as the
// fuzzers and the replay run): a catalogue of the station's, and beside it
// the things a record's name must never reach, a link, a FIFO, a
// directory, a file others may write. Names the inputs can give.
void placeCatalogues() {
    static bool placed = false;
    if (placed) return;
    placed = true;
    const std::string dir = ntlreader::kCatalogueDir;
    if (mkdir(dir.c_str(), 0755) != 0 && access(dir.c_str(), W_OK) != 0) return;
    const std::string src = dir + "/.fuzz.msg";
    if (FILE* f = fopen(src.c_str(), "w")) {
        fputs(kMessages, f);
        fclose(f);
        const std::string cmd = "/usr/bin/gencat " + dir + "/fuzz.cat " + src + " >/dev/null 2>&1";
        if (system(cmd.c_str()) == 0) chmod((dir + "/fuzz.cat").c_str(), 0644);
        unlink(src.c_str());
    }
    (void)!symlink((dir + "/fuzz.cat").c_str(), (dir + "/link.cat").c_str());
    mkfifo((dir + "/fifo.cat").c_str(), 0644);
    mkdir((dir + "/dir.cat").c_str(), 0755);
    if (FILE* f = fopen((dir + "/open.cat").c_str(), "w")) fclose(f);
    chmod((dir + "/open.cat").c_str(), 0666);
    mkfifo("/tmp/fifo", 0666);
}

}  // namespace

int ntlReaderRecordOne(const uint8_t* data, size_t size) {
    placeCatalogues();
    if (size < NTL_MSG_HDR_SIZE || size > 4 * QZTL_RECORD_SIZE) return 1;
    const char* rec = reinterpret_cast<const char*>(data);
    const std::string line = ntlreader::recordLine(rec, static_cast<int>(size));
    // One record, one line, and no longer than a line: the texts of two
    // records' size and what the header and the record's names add.
    if (line.empty() || line.back() != '\n' || line.find('\n') != line.size() - 1) __builtin_trap();
    if (line.size() > 2 * QZTL_RECORD_SIZE + 3 * QZTL_RECORD_SIZE + 512) __builtin_trap();
    // The formatter alone into a line of any room, the last byte saying how
    // much: what it writes stays inside and ends where it says.
    const char* body = rec + NTL_MSG_HDR_SIZE;
    const size_t blen = size - NTL_MSG_HDR_SIZE;
    char out[300];
    const size_t room = 1 + data[size - 1] % sizeof out;
    memset(out, 'z', sizeof out);
    const int n = QZuTLFormat(body, blen, nullptr, out, room);
    // (A %c of 0 puts a NUL inside the text: the line ends there.)
    if (n >= 0 && (static_cast<size_t>(n) >= room || out[n] != '\0')) __builtin_trap();
    for (size_t i = room; i < sizeof out; ++i)
        if (out[i] != 'z') __builtin_trap();
    return n >= 0 ? 0 : 1;
}
