// xrladd: appends stanzas to the object classes of the stanza repository
// (XRLDIR). Every class line of the input starts a new stanza of that class.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "qzusage.h"
#include "xrlrepo.h"

namespace {

// The class file being appended to, with the stanza it has open.
class ClassWriter {
public:
    ~ClassWriter() { finish(); }

    // Ends the open stanza (an empty line) and opens the next class. Exits
    // with the error number when the file cannot be had.
    void begin(const std::string& path) {
        finish();
        int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            int e = errno;
            fprintf(stderr, "xrladd: open classname: %s\n", strerror(e));
            exit(e);
        }
        file_ = fdopen(fd, "a");
        if (!file_) {
            int e = errno;
            fprintf(stderr, "xrladd: fdopen classname: %s\n", strerror(e));
            close(fd);
            exit(e);
        }
    }
    bool open() const { return file_ != nullptr; }
    void descriptor(const std::string& name, const std::string& value) {
        fprintf(file_, "\t%s\t=\t%s\n", name.c_str(), value.c_str());
    }
    void finish() {
        if (!file_) return;
        fputs("\n", file_);
        fclose(file_);
        file_ = nullptr;
    }

private:
    FILE* file_ = nullptr;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

void skipped(const char* why, const std::string& line) {
    fprintf(stderr, "xrladd: %s\n%s...skipped\n", why, line.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    FILE* in = stdin;
    // One stanza file, or standard input; an option is none of them.
    if (argc > 2 || (argc > 1 && qzIsOptionWord(argv[1]))) qzUsageExit(1, "usage: xrladd [file]\n");
    if (argc > 1) {
        in = fopen(argv[1], "r");
        if (!in) {
            int e = errno;
            fprintf(stderr, "xrladd: freopen(stdin): %s\n", strerror(e));
            return e;
        }
    }
    std::string dir = xrlRepositoryDir();
    if (dir.empty() || dir.back() != '/') dir += '/';

    ClassWriter out;
    char* buf = nullptr;
    size_t cap = 0;
    ssize_t n;
    while ((n = getline(&buf, &cap, in)) >= 0) {
        std::string line(buf, static_cast<size_t>(n));
        if (line.size() <= 2 || line[0] == '#') continue;
        size_t end = line.back() == '\n' ? line.size() - 1 : line.size();
        if (end > 0 && line[end - 1] == ':') {
            out.begin(dir + line.substr(0, end - 1));
            continue;
        }
        if (!out.open()) {
            skipped("missing class name before input line:", line);
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            skipped("invalid input line:", line);
            continue;
        }
        size_t nb = 0;
        while (nb < line.size() && isBlank(line[nb])) ++nb;
        size_t ne = line.find_first_of("= \t", nb);
        std::string name = line.substr(nb, ne - nb);
        if (name.empty()) {
            skipped("descriptorname missing from:", line);
            continue;
        }
        size_t vb = eq + 1;
        while (vb < end && isBlank(line[vb])) ++vb;
        std::string value = vb < end ? line.substr(vb, end - vb) : std::string();
        if (value.empty()) {
            skipped("descriptorvalue missing from:", line);
            continue;
        }
        out.descriptor(name, value);
    }
    free(buf);
    out.finish();
    if (in != stdin) fclose(in);
    return 0;
}
