// Uses up the System V message queues of this test's IPC namespace, so that
// the next queue creation fails with ENOSPC: the namespace's limit lowered to
// none, or, where the limit cannot be written, the namespace filled.
// Everything is given back when the object goes.
#pragma once

#include <errno.h>
#include <sys/ipc.h>
#include <sys/msg.h>

#include <fstream>
#include <string>
#include <vector>

class QueueExhaustion {
public:
    QueueExhaustion() {
        {
            std::ifstream in(kLimit);
            std::getline(in, limit_);
        }
        {
            std::ofstream out(kLimit);
            out << 0 << std::endl;
            lowered_ = out.good();
        }
        if (lowered_) return;
        for (key_t k = 0x51000000; filler_.size() < 200000; ++k) {
            int id = msgget(k, IPC_CREAT | IPC_EXCL | 0600);
            if (id < 0 && errno == ENOSPC) break;
            if (id >= 0) filler_.push_back(id);
        }
    }
    ~QueueExhaustion() {
        if (lowered_) {
            std::ofstream out(kLimit);
            out << limit_ << std::endl;
        }
        for (int id : filler_) msgctl(id, IPC_RMID, nullptr);
    }
    QueueExhaustion(const QueueExhaustion&) = delete;
    QueueExhaustion& operator=(const QueueExhaustion&) = delete;

private:
    static constexpr const char* kLimit = "/proc/sys/kernel/msgmni";
    std::string limit_;
    bool lowered_ = false;
    std::vector<int> filler_;
};
