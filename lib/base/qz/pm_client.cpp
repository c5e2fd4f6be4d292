// The daemon's side of the process-manager link: connect, report, receive.
#include "qzbytes.h"
#include "qzs.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qzfdio.h"

namespace {

// Layout of a status report: length, code, pid, text.
constexpr int kReportHeader = 12;
constexpr int kMaxReportText = QZS_MAX_MESSAGE - kReportHeader;  // 1012
// Layout of a command: length, code, text.
constexpr int kCommandHeader = 8;

int link_fd = -1;

// One byte more than the largest message, always zero, so that a command that
// fills the whole 1024 bytes without a NUL still hands back a terminated text.
char message_buffer[QZS_MAX_MESSAGE + 1];

void dropLink() {
    if (link_fd >= 0) close(link_fd);
    link_fd = -1;
}

// One read, retried when a signal interrupts it (a daemon's SIGCHLD must not
// cost it the link). Returns what read returns otherwise.
ssize_t readOnce(void* to, size_t count) {
    ssize_t got;
    do {
        got = read(link_fd, to, count);
    } while (got < 0 && errno == EINTR);
    return got;
}

// Reads and drops count bytes: the tail of a command too long for the buffer,
// which would otherwise be taken for the start of the next command.
bool discard(size_t count) {
    char scratch[512];
    while (count > 0) {
        size_t chunk = count < sizeof scratch ? count : sizeof scratch;
        ssize_t got = readOnce(scratch, chunk);
        if (got <= 0) return false;
        count -= static_cast<size_t>(got);
    }
    return true;
}

}  // namespace

int QZsInit(int* sp) {
    if (link_fd >= 0) {
        if (sp) *sp = link_fd;
        return 0;
    }

    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, QZS_PMD_MGMT_SOCKET, sizeof addr.sun_path - 1);

    // Close-on-exec: a command the daemon starts must not hold the link open, or
    // the manager would not see the daemon's end while that command lives on.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sp) *sp = fd;
    if (fd < 0) return -1;

    int rc;
    do {
        rc = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        close(fd);
        if (sp) *sp = -1;
        return -1;
    }
    link_fd = fd;
    return 0;
}

int QZsInitComplete(QZsCodeType code, const char* message) {
    size_t textLen = message ? std::strlen(message) : 0;
    int n = textLen + 1 >= static_cast<size_t>(kMaxReportText)
                ? kMaxReportText
                : static_cast<int>(textLen + 1);
    int total = kReportHeader + n;

    if (link_fd < 0) return -1;

    std::memset(message_buffer, 0, sizeof message_buffer);
    QZputHost32(message_buffer, total);
    QZputHost32(message_buffer + 4, code);
    QZputHost32(message_buffer + 8, static_cast<int32_t>(getpid()));
    // The buffer is zero behind the copy, so a text that fits goes with its NUL;
    // one cut to 1012 bytes goes without.
    if (textLen > 0) {
        size_t copy = textLen < static_cast<size_t>(n) ? textLen : static_cast<size_t>(n);
        std::memcpy(message_buffer + kReportHeader, message, copy);
    }

    // MSG_NOSIGNAL: a manager that has gone away must cost the daemon its link,
    // not its life by SIGPIPE.
    ssize_t sent;
    do {
        sent = send(link_fd, message_buffer, static_cast<size_t>(total), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent != total) {
        dropLink();
        return -1;
    }
    return total;
}

int QZsReceive(QZsPMDCommand* command) {
    std::memset(message_buffer, 0, sizeof message_buffer);
    // Without a record to fill, leave the command in the stream for a proper call.
    if (link_fd < 0 || command == nullptr) return -1;

    // The length field; a stream that ends before it is complete is a broken link.
    if (!QZreadFull(link_fd, message_buffer, 4)) {
        dropLink();
        return -1;
    }

    int32_t announced = QZgetHostInt32(message_buffer);
    // Fewer than 4 bytes cannot even hold the length field: the manager never
    // sends that, so the stream is out of step and cannot be trusted further.
    if (announced < 4) {
        dropLink();
        return -1;
    }
    int32_t length = announced > QZS_MAX_MESSAGE ? QZS_MAX_MESSAGE : announced;

    if (!QZreadFull(link_fd, message_buffer + 4, static_cast<size_t>(length - 4)) ||
        !discard(static_cast<size_t>(announced - length))) {
        dropLink();
        return -1;
    }

    command->code = QZgetHostInt32(message_buffer + 4);
    // A command of length 4 to 8 has no text: byte 8 is still zero.
    command->message = message_buffer + kCommandHeader;
    return length;
}

int QZsDone(const char* message) {
    if (link_fd < 0) return -1;
    return QZsInitComplete(DONE, message);
}
