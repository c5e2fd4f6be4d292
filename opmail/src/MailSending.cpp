/*
 * Prepares a mail for an external command and runs that command, with the text on a pipe and the
 * arguments as a vector, so no shell parses them. An image passes through prepareImage first; its
 * id and piece count go into textWithTrailer, whose result can then be the text for runWithInput.
 * The functions share no variables, and the files prepareImage writes are left for the caller to
 * remove.
 */
#include "MailSending.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "MailFolder.h"
#include "UuCode.h"
#include "qzfdio.h"

bool splitRecipients(const std::string& text, std::vector<std::string>* out, std::string* refused) {
    out->clear();
    size_t p = 0;
    while ((p = text.find_first_not_of(" \t\n", p)) != std::string::npos) {
        size_t e = text.find_first_of(" \t\n", p);
        std::string w = text.substr(p, e == std::string::npos ? std::string::npos : e - p);
        if (w[0] == '-') {
            if (refused) *refused = w;
            out->clear();
            return false;
        }
        out->push_back(w);
        p = e;
    }
    return true;
}

std::vector<std::string> mailArgv(const std::string& subject, const std::vector<std::string>& recipients) {
    std::vector<std::string> argv = {"Mail", "-s", subject, "--"};
    argv.insert(argv.end(), recipients.begin(), recipients.end());
    return argv;
}

std::string makeRunDir(const std::string& base) {
    std::string root = base;
    if (root.empty()) {
        const char* t = getenv("TMPDIR");
        root = t && *t ? t : "/tmp";
    }
    std::string tmpl = root + "/opmailXXXXXX";
    if (!mkdtemp(&tmpl[0])) return "";
    chmod(tmpl.c_str(), 0700);
    return tmpl;
}

namespace {

bool writeNew(const std::string& path, const std::string& bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = QZwriteFull(fd, bytes.data(), bytes.size());
    return close(fd) == 0 && ok;
}

}  // namespace

bool prepareImage(const std::string& dir, const std::vector<uint8_t>& gif, ImageParcel* out) {
    std::string tmpl = dir + "/iXXXXXX";
    int fd = mkstemp(&tmpl[0]);
    if (fd < 0) return false;
    close(fd);
    // Set before the later steps that can fail, so that the caller can find and unlink what was
    // written.
    out->encoded = tmpl;
    out->id = tmpl.substr(tmpl.rfind('/') + 1);
    std::string text = uuencode(gif, out->encoded, 0600);
    int wfd = open(out->encoded.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    bool ok = wfd >= 0 && QZwriteFull(wfd, text.data(), text.size());
    if (wfd >= 0 && close(wfd) != 0) ok = false;
    if (!ok || !isSafeImageId(out->id)) return false;
    std::vector<std::string> parts = splitLines(text);
    out->pieces.clear();
    for (size_t k = 0; k < parts.size(); ++k) {
        std::string piece = out->encoded + pieceSuffix(k);
        // Suffixes repeat after 676 pieces: piece 676 would be "aa" again, and as that file
        // exists, O_EXCL makes writeNew fail and the image is refused. That leaves 676 * 50 - 3 =
        // 33797 data lines of 45 bytes, at most 1520865 bytes of GIF.
        if (!writeNew(piece, parts[k])) return false;
        out->pieces.push_back(piece);
    }
    return true;
}

std::string textWithTrailer(const std::string& text, const ImageParcel& parcel) {
    return text + "\n" + kMailFooter + std::to_string(parcel.pieces.size()) + " " + parcel.id + "\n";
}

int runWithInput(const std::vector<std::string>& argv, const std::string& text, const std::vector<std::string>& env) {
    if (argv.empty()) return -1;
    int in[2];
    // Close-on-exec keeps the child's program from holding the write end, which would stop it from
    // ever seeing the end of its input; the copy that dup2 puts on descriptor 0 stays open.
    if (pipe2(in, O_CLOEXEC) != 0) return -1;
    std::vector<std::string> args = argv;
    std::vector<char*> cargs;
    for (std::string& a : args) cargs.push_back(&a[0]);
    cargs.push_back(nullptr);
    std::vector<std::string> envCopy = env;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        for (std::string& e : envCopy) putenv(&e[0]);
        execvp(cargs[0], cargs.data());
        _exit(127);
    }
    close(in[0]);
    if (pid < 0) {
        close(in[1]);
        return -1;
    }
    // A program that stops reading early must not kill the tool.
    signal(SIGPIPE, SIG_IGN);
    QZwriteFull(in[1], text.data(), text.size());
    // The end of input has to come before the wait: a program that reads to the end would
    // otherwise never exit, and waitpid would block.
    close(in[1]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool tmpSpaceLow(const std::string& dir) {
    struct statvfs fs;
    if (statvfs(dir.c_str(), &fs) != 0) return true;
    unsigned long long freeKiB = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize / 1024;
    // With 4096-byte blocks, 250 free ones make 1000 KiB and count as low; 251 make 1004 and do
    // not.
    return freeKiB <= 1000;
}
