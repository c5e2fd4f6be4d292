/*
 * Loads the trap formats on a separate thread and installs them on the loop. start() launches the
 * thread, which leaves its result in Shared under the mutex and writes to an eventfd; that wakes
 * finished() on the loop, which installs the result and lets waiting traps go on through
 * release(). The flags outside Shared belong to the loop alone and so need no lock.
 */
#include "trapconfreader.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "qzdaemon.h"
#include "qzwtrapconf.h"

// What the reading thread hands the loop. Shared, so that a thread still
// reading when the daemon ends never writes into what is gone.
struct TrapConfReader::Shared {
    int wake = -1;
    std::mutex mutex;
    bool done = false;
    QZtrapconfRead* read = nullptr;
    std::string why;
    ~Shared() {
        // Still set only if finished() never took the result, as it nulls the pointer when it
        // does.
        QZtrapconfDiscard(read);
        if (wake >= 0) close(wake);
    }
};

TrapConfReader::~TrapConfReader() {
    if (!thread_.joinable()) return;
    bool done;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        done = shared_->done;
    }
    // A reading that never ends is left to the end of the process.
    if (done) thread_.join();
    else thread_.detach();
}

bool TrapConfReader::announces(const trap_headerEMS& h, const QZsnmpPdu& pdu) {
    // Generic type 6 is SNMPv1's enterpriseSpecific, where the specific type counts. The
    // enterprise may be longer than ours, as only its beginning is compared.
    return h.pid != 0 && pdu.generic_type == 6 && pdu.specific_type == QZTC_EVENT_CONF_CHANGED && pdu.enterprise &&
           pdu.enterprise_length >= uint32_t(QZ_EVENT_ENTERPRISE_LEN) &&
           std::memcmp(pdu.enterprise, QZ_EVENT_ENTERPRISE, sizeof QZ_EVENT_ENTERPRISE) == 0;
}

void TrapConfReader::reload() {
    if (reading_) {
        again_ = true;
        return;
    }
    start();
}

void TrapConfReader::whenFree(std::function<void()> f) {
    if (!holding()) {
        waiting_ = nullptr;
        f();
        return;
    }
    waiting_ = std::move(f);
}

void TrapConfReader::start() {
    if (!shared_) {
        shared_ = std::make_shared<Shared>();
        shared_->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (shared_->wake < 0) {
            qzdLog("cannot read the trap formats: %s", strerror(errno));
            // With shared_ empty again, the next start() retries the eventfd.
            shared_.reset();
            return;
        }
        qzdWatch(shared_->wake, POLLIN, [this](int, short) { finished(); });
    }
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->done = false;
    }
    const std::string path = QZtrapconfFile();
    // The thread captures this copy and not the object, so it can outlive the reader once
    // detached.
    std::shared_ptr<Shared> shared = shared_;
    try {
        thread_ = std::thread([shared, path] {
            // Signals are the loop's.
            sigset_t all;
            sigfillset(&all);
            pthread_sigmask(SIG_BLOCK, &all, nullptr);
            std::string why;
            QZtrapconfRead* loaded = QZtrapconfReadFile(path.c_str(), &why);
            {
                std::lock_guard<std::mutex> lock(shared->mutex);
                shared->read = loaded;
                shared->why = why;
                shared->done = true;
            }
            const uint64_t one = 1;
            (void)!write(shared->wake, &one, sizeof one);
        });
    } catch (...) {
        qzdLog("cannot read the trap formats: no thread to read them");
        return;
    }
    reading_ = true;
    late_ = false;
    // Tells this reading's timer from older ones: if reading 1 ends early and reading 2 starts,
    // timer 1 finds round_ at 2 and does nothing.
    const unsigned long round = ++round_;
    qzdAfter(waitMs_, [this, round, path] {
        if (!reading_ || round != round_ || late_) return;
        late_ = true;
        qzdLog("%s is still being read after %d ms: traps go on with the trap formats in place", path.c_str(),
               waitMs_);
        release();
    });
}

void TrapConfReader::finished() {
    uint64_t n;
    while (read(shared_->wake, &n, sizeof n) > 0) {
    }
    QZtrapconfRead* loaded = nullptr;
    std::string why;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        if (!shared_->done || !reading_) return;
        loaded = shared_->read;
        shared_->read = nullptr;
        why = shared_->why;
    }
    // Joined before start() can run again, since assigning to a std::thread that is still joinable
    // ends the process.
    thread_.join();
    reading_ = false;
    if (loaded) {
        QZtrapconfInstall(loaded);
        qzdLog("trap formats read from %s", QZtrapconfFile());
    } else {
        qzdLog(first_ ? "no trap formats: %s" : "keeping the trap formats: %s", why.c_str());
    }
    first_ = false;
    // However many reloads came meanwhile, one more reading covers them. If it starts, holding()
    // is true again and release() below leaves waiting_ in place.
    if (again_) {
        again_ = false;
        start();
    }
    release();
}

void TrapConfReader::release() {
    if (holding() || !waiting_) return;
    // Moved out and cleared before the call, so that f may itself call whenFree() without its new
    // callback being lost.
    std::function<void()> f = std::move(waiting_);
    waiting_ = nullptr;
    f();
}
