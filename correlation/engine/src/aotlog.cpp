// The engine log: standard output, or two files that take turns.
#include "aotlog.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <streambuf>

#include "qzlinelog.h"
#include "qzsafefile.h"

// Constructed in this order before the program's own work starts.
AotLogger AotLog;
AotDebugMask AotDebug("AOTDEBUG");
AotTimeInfo AotCurrentTimeInfo;

namespace {

// A line goes to the disk as soon as it ends, even if the program dies
// right after, and whole: a disk that is full holds it (bounded) and writes
// it once there is room, in order, with a line that says so.
class FdBuf : public std::streambuf {
public:
    explicit FdBuf(int fd)
        : fd_(fd), log_([this](const std::string& line) { return QZappendLines(fd_, line.data(), line.size()); }) {}
    ~FdBuf() override {
        if (!pending_.empty()) log_.add(pending_ + "\n");
        log_.flush();
        if (fd_ >= 0) close(fd_);
    }
    bool flushHeld() { return log_.flush(); }

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        char ch = traits_type::to_char_type(c);
        put(&ch, 1);
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        put(s, size_t(n));
        return n;
    }

private:
    // A line that would never end is cut into pieces of this size.
    static constexpr size_t kLongest = 65536;
    void put(const char* s, size_t n) {
        pending_.append(s, n);
        size_t end = pending_.rfind('\n');
        if (end == std::string::npos && pending_.size() < kLongest) return;
        if (end == std::string::npos) {
            pending_ += '\n';
            end = pending_.size() - 1;
        }
        log_.add(pending_.substr(0, end + 1));
        pending_.erase(0, end + 1);
    }
    int fd_;
    QZlineLog log_;
    std::string pending_;
};

std::unique_ptr<char[]> copyName(const char* name) {
    if (name == nullptr || *name == '\0') return nullptr;
    size_t n = std::strlen(name) + 1;
    std::unique_ptr<char[]> c(new char[n]);
    std::memcpy(c.get(), name, n);
    return c;
}

// The previous run's primary file becomes the alternate, but only a regular
// file of our own: a link or someone else's file planted in its place is
// left where it is.
void keepPreviousRun(const char* primary, const char* alternate) {
    unlink(alternate);  // removes a link itself, never what it points to
    struct stat st {};
    if (lstat(primary, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != geteuid())
        return;
    rename(primary, alternate);
}

}  // namespace

struct AotLogger::File {
    explicit File(int fd) : buf(fd), os(&buf) {}
    FdBuf buf;
    std::ostream os;
};

AotLogger::AotLogger() = default;
AotLogger::~AotLogger() = default;

bool AotLogger::openFile(const char* path) {
    closeFile();
    int fd = QZopenNoFollow(path, QZ_SAFE_TRUNCATE, 0640);
    if (fd < 0) return false;
    // Group qz reads the engine's logs; nobody else does.
    if (struct group* g = getgrnam("qz")) (void)!fchown(fd, static_cast<uid_t>(-1), g->gr_gid);
    (void)!fchmod(fd, 0640);
    file_.reset(new File(fd));
    return true;
}

void AotLogger::closeFile() { file_.reset(); }

bool AotLogger::flushHeld() { return !file_ || file_->buf.flushHeld(); }

void AotLogger::open(const char* primary, const char* alternate, int limit) {
    closeFile();
    count_ = 0;
    limit_ = limit;
    primary_ = copyName(primary);
    alternate_ = copyName(alternate);
    if (primary_ && alternate_) keepPreviousRun(primary_.get(), alternate_.get());
    if (primary_) {
        if (openFile(primary_.get())) {
            output_ = 1;
        } else {
            output_ = 0;
            std::cerr << "cannot open logfile " << primary_.get() << std::endl;
        }
    } else {
        std::cout.setf(std::ios::unitbuf);
        output_ = 1;
    }
    if (AotDebug.isSet(AOT_LOGINIT))
        std::cout << "log initialized fn=" << (primary_ ? primary_.get() : "") << " bfn="
                  << (alternate_ ? alternate_.get() : "") << std::endl;
}

std::ostream& AotLogger::stream(const char* prefix) {
    const char* p = prefix ? prefix : "";
    if (!file_ && output_ != 0) return std::cout << p;
    if (output_ == 1 || output_ == 2) {
        bool counts = output_ == 2 || alternate_ != nullptr;
        if (counts && ++count_ > limit_) {
            count_ = 0;
            const char* next = output_ == 1 ? alternate_.get() : primary_.get();
            if (openFile(next)) {
                output_ = output_ == 1 ? 2 : 1;
            } else {
                std::cerr << "cannot open logfile" << std::endl;
                output_ = 0;
            }
        }
    }
    switch (output_) {
    case 0:
        return std::cerr << p;
    case 1:
    case 2:
        if (file_) return file_->os << p;
        return std::cout << p;
    default:
        return std::cout << p;
    }
}

std::ostream& AotLogger::line(const char* file, int line) {
    AotCurrentTimeInfo.refresh();
    char name[64];
    char iso[32] = "";
    if (isoStamps_) strftime(iso, sizeof iso, "%Y-%m-%d", &AotCurrentTimeInfo.broken());
    std::ostream& os = stream(isoStamps_ ? iso : AotCurrentTimeInfo.dateString());
    os << ' ' << AotCurrentTimeInfo.timeString(true) << ' ' << std::setw(18)
       << aotSourceName(file, name, sizeof name) << std::setw(0) << '[' << line << "] " << ":\t";
    return os;
}

std::ostream& AotLogger::current() {
    if (file_ && (output_ == 1 || output_ == 2)) return file_->os;
    if (output_ == 0) return std::cerr;
    return std::cout;
}

AotLogger& AotLogger::operator<<(std::ostream& (*manip)(std::ostream&)) {
    manip(current());
    return *this;
}

int AotLogger::setOutput(int n) {
    if (n < 0 || n > 3) return -1;
    output_ = n;
    return n;
}

const char* aotSourceName(const char* file, char* buf, size_t size) {
    const char* base = file ? std::strrchr(file, '/') : nullptr;
    base = base ? base + 1 : (file ? file : "");
    size_t n = std::strcspn(base, ".");
    if (n >= size) n = size - 1;
    std::memcpy(buf, base, n);
    buf[n] = '\0';
    return buf;
}

AotDebugMask::AotDebugMask(const char* variable) : mask_(-1) {
    if (variable) reread(variable);
}

void AotDebugMask::reread(const char* variable) {
    const char* v = std::getenv(variable);
    mask_ = v ? int32_t(std::strtoul(v, nullptr, 16)) : 0;
}
