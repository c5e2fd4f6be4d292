// The station's line logs on a disk that fills: a line is in the file whole
// or not at all, and what the disk cannot take is held in memory, in order,
// up to a bound, and written once there is room, followed by one line that
// says the disk was full, how many lines were held and how many were lost
// past the bound. The owner calls flush() from a timer of its loop while
// holding() is true; add() never waits for the disk.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <deque>
#include <functional>
#include <string>

// Appends bytes that end in a newline to the file as one piece: a write the
// disk takes only part of is cut off again (ftruncate through the
// descriptor) to where the file ended before (for a descriptor without
// O_APPEND, its offset, which goes back there too), so no line is left torn;
// only while that part still ends the file, so that nothing another writer
// of the file appended meanwhile is cut. False with errno when it could not
// all be written (ENOSPC for a short write).
bool QZappendLines(int fd, const char* data, size_t n);

class QZlineLog {
public:
    // Writes one whole line or none of it; false with errno.
    using Put = std::function<bool(const std::string&)>;
    // The line said once the held lines are written: why the first write
    // failed (an errno), when the spell began and ended, the lines held
    // (and written since) and those lost past the bound. Newline included.
    using Notice = std::function<std::string(int why, time_t from, time_t to, unsigned long long held,
                                              unsigned long long lost)>;

    static constexpr size_t kHeldBytes = size_t(8) << 20;
    static constexpr size_t kHeldLines = 100000;

    explicit QZlineLog(Put put, size_t maxBytes = kHeldBytes, size_t maxLines = kHeldLines);

    enum class Took { Written, Held, Lost };
    // Written now, held to be written later, or lost: past the bound, the
    // newest go, so that what is held stays in order with what was written.
    Took add(const std::string& line);
    // Writes what is held, oldest first, as far as the disk takes it, then
    // the notice; true once nothing is held any more.
    bool flush();
    bool holding() const { return spell_; }
    size_t heldLines() const { return held_.size(); }
    size_t heldBytes() const { return heldBytes_; }

    void setBound(size_t maxBytes, size_t maxLines);
    void setNotice(Notice notice);
    // The plain notice: "the disk was full from ... to ...: N lines were
    // held and written late, M were lost".
    static std::string plainNotice(int why, time_t from, time_t to, unsigned long long held,
                                   unsigned long long lost);

private:
    Put put_;
    Notice notice_;
    size_t maxBytes_;
    size_t maxLines_;
    std::deque<std::string> held_;
    size_t heldBytes_ = 0;
    bool spell_ = false;
    int why_ = 0;
    time_t from_ = 0;
    unsigned long long heldCount_ = 0;
    unsigned long long lost_ = 0;
};
