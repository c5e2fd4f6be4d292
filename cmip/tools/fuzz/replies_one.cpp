// Input: one byte of flags (bit 0: the logged times printed too, bit 1: the
// reply announced as one of more linked replies), then a get confirmation
// as the postmaster passes it, handled as evlogreport handles each reply:
// printed, every event converted and written into "ascii.log" (of a
// directory of its own, emptied after each input).
#include "replies_one.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qzeclient.h"
#include "qzereplies.h"
#include "qzevlog.h"

int qzeRepliesOne(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 1;
    static const bool ready = [] {
        char dir[] = "/tmp/qzerepliesXXXXXX";
        if (!mkdtemp(dir) || chdir(dir) != 0) return false;
        load_report_labels();
        return true;
    }();
    if (!ready) return 1;
    ems_state = 50;
    logged_time_option = data[0] & 1;
    std::vector<unsigned char> msg(data + 1, data + size);
    msg.resize(msg.size() + 8);
    QZcPDUCntl c{};
    c.u.msg.len_read = static_cast<int32_t>(size - 1);
    c.u.msg.fu_type = QZC_FU_GET;
    c.u.msg.primitive = QZC_PRIM_CONFIRMATION;
    c.u.msg.linked = (data[0] & 2) ? 1 : 0;
    c.u.msg.addr.t = QZC_ADDR_LOCAL;
    c.u.msg.log_instance = -1;
    // The printout is not what is tried here: it goes nowhere meanwhile.
    std::fflush(stdout);
    int saved = dup(1), null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) dup2(null, 1);
    int r = handle_get_reply(msg.data(), &c);
    std::fflush(stdout);
    if (saved >= 0) dup2(saved, 1);
    if (saved >= 0) close(saved);
    if (null >= 0) close(null);
    unlink("ascii.log");
    return r < 0 ? 1 : 0;
}
