// The start-up file /usr/QZ/conf/qzsuf as the manager reads it: one line per
// registration, "state:name:path:flag:F2:F3:F4:F5:F6:F7:". Lines whose state is
// not 0 are deleted registrations; a later live line of a name replaces an
// earlier one. Of the fields F2 to F7 the manager uses two:
//   F2  the object managers this one depends on (blank- or comma-separated);
//       they are started before it and stopped after it
//   F5  the start-up time-out in seconds (default kDefaultStartTimeout)
//   F6  the sockets the manager binds and holds for the object manager,
//       blank- or comma-separated, each "udp/port", "udp/address/port",
//       "tcp/port" or "tcp/address/port" (a colon would end the field; a TCP
//       one listens): they stay open across the object manager's restarts,
//       so what comes for them meanwhile waits in the kernel for the next
//       process, and no other program can take their ports meanwhile
#pragma once

#include <netinet/in.h>

#include <string>
#include <vector>

struct StartupEntry {
    std::string name;
    std::string path;
    std::string flag;                 // QZs_YES_START, QZs_NO_START or QZs_NO_STOP
    std::string fields[6];            // F2 to F7 as written
    std::vector<std::string> depends; // from F2
    int startTimeout = 0;             // seconds, from F5
    std::vector<std::string> sockets; // from F6, each as written

    bool startsByDefault() const { return flag == "QZs_YES_START"; }
    bool stopsByDefault() const { return flag != "QZs_NO_STOP"; }
};

constexpr int kDefaultStartTimeout = 30;

// One socket of F6: UDP, or a TCP listener, on an address and port (the
// address any when absent).
struct HeldSocket {
    bool stream = false;    // TCP
    in_addr_t address = 0;  // network order
    uint16_t port = 0;      // host order
};
bool parseHeldSocket(const std::string& text, HeldSocket* out);

// The live entries in the order of their last live line. A file that cannot be
// read gives no entries and sets *readable to false (when given). Each line
// that is skipped as malformed, and each live line whose flag or time-out is
// not understood, adds "path:line: why" to *notes (when given); blank lines,
// lines beginning with "#" and deleted registrations are no news.
std::vector<StartupEntry> readStartupFile(const std::string& path, bool* readable = nullptr,
                                          std::vector<std::string>* notes = nullptr);

// The fields of a line without its line end: a colon closes every field,
// and text after the last colon is one more field.
std::vector<std::string> splitStartupFields(const std::string& line);

// One line parsed; false for deleted or malformed lines.
bool parseStartupLine(const std::string& line, StartupEntry* out);

// Why the manager would skip a line, or read it with a default flag or
// time-out; null when it takes the line as written (or it is blank, a remark
// or a deleted registration).
const char* startupLineProblem(const std::string& line);
