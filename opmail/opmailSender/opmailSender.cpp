// opmailSender ID ENCODED COUNT RECIPIENTS
//
// Mails piece k of COUNT (the file ENCODED followed by "aa", "ab", ...) to the
// recipients with the subject "ZRI k of COUNT, ID" through the mail command
// "Mail" found on the path, then removes the pieces and ENCODED. The
// recipients are one argument, split at blanks; a word beginning with "-" is
// refused, and the words follow "--" so none is taken as an option.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int usage(const char* why) {
    fprintf(stderr, "opmailSender: %s\nusage: opmailSender ID ENCODED COUNT RECIPIENTS\n", why);
    return 2;
}

bool plainWord(const std::string& id) {
    if (id.empty() || id == "." || id == "..") return false;
    for (char c : id)
        if (!isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') return false;
    return true;
}

int mailPiece(const std::string& piece, const std::string& subject, const std::vector<std::string>& to) {
    int fd = open(piece.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    std::vector<std::string> args = {"Mail", "-s", subject, "--"};
    args.insert(args.end(), to.begin(), to.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fd, 0);
        execvp("Mail", argv.data());
        _exit(127);
    }
    close(fd);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) return usage("four arguments are needed");
    std::string id = argv[1], encoded = argv[2];
    char* end = nullptr;
    long count = strtol(argv[3], &end, 10);
    if (!plainWord(id)) return usage("the image identifier must be letters, digits, '.', '_' or '-'");
    if (*argv[3] == '\0' || *end != '\0' || count < 1 || count > 676) return usage("COUNT must be 1 to 676");
    std::vector<std::string> to;
    std::string list = argv[4];
    for (size_t p = 0; (p = list.find_first_not_of(" \t", p)) != std::string::npos;) {
        size_t e = list.find_first_of(" \t", p);
        to.push_back(list.substr(p, e == std::string::npos ? std::string::npos : e - p));
        if (to.back()[0] == '-') return usage(("refused recipient " + to.back()).c_str());
        p = e;
    }
    if (to.empty()) return usage("no recipients");
    int failed = 0;
    for (long k = 0; k < count; ++k) {
        std::string piece = encoded + static_cast<char>('a' + k / 26) + static_cast<char>('a' + k % 26);
        std::string subject = "ZRI " + std::to_string(k + 1) + " of " + std::to_string(count) + ", " + id;
        int rc = mailPiece(piece, subject, to);
        if (rc != 0) {
            fprintf(stderr, "opmailSender: piece %ld of %ld (%s) was not mailed\n", k + 1, count, piece.c_str());
            ++failed;
            continue;
        }
        unlink(piece.c_str());
    }
    if (failed) return 1;
    unlink(encoded.c_str());
    return 0;
}
