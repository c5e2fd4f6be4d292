/*
 * Runs test bodies in forked children and lays out the private files the engine reads. A child
 * hands its results back only through files in a temporary directory: the parent creates them
 * empty, the child fills them, and the parent reads them after the wait. The installation helper
 * replaces /etc/gxqcfg, so it belongs before the engine calls that depend on that configuration.
 */
#include "enginetest.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "qztest.h"

namespace enginetest {

ChildResult inChild(const std::function<std::string()>& body, const std::string& stdinText) {
    std::string dir = qztest::makeTempDir("child");
    std::string inPath = dir + "/in", outPath = dir + "/out", errPath = dir + "/err",
                valPath = dir + "/value";
    qztest::writeFile(inPath, stdinText, 0644);
    // The body may drop its privileges; it must still be able to report.
    chmod(dir.c_str(), 0777);
    for (const auto& p : {outPath, errPath, valPath}) qztest::writeFile(p, "", 0666);
    // Text still buffered here would be copied by the fork and written a second time by the child.
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        freopen(inPath.c_str(), "r", stdin);
        freopen(outPath.c_str(), "w", stdout);
        freopen(errPath.c_str(), "w", stderr);
        std::string value = body();
        qztest::writeFile(valPath, value);
        fflush(stdout);
        fflush(stderr);
        // _exit skips the exit handlers inherited from the parent, and with them the stdio flush,
        // which is why both streams are flushed by hand.
        _exit(0);
    }
    ChildResult r;
    waitpid(pid, &r.status, 0);
    // The file was created empty, so a body that dies early gives an empty value and only the
    // status tells why.
    r.value = qztest::readFile(valPath);
    r.out = qztest::readFile(outPath);
    r.err = qztest::readFile(errPath);
    return r;
}

std::string shippedMessages() { return qztest::readFile(ZRGSS_DATA_DIR "/qxsmsg.txt"); }

std::string installEngineFiles(const std::string& extraConfig, const std::string& messageText) {
    std::string dir = qztest::makeTempDir("engine");
    std::string msg = dir + "/qxsmsg.txt";
    qztest::writeFile(msg, messageText.empty() ? shippedMessages() : messageText);
    // The qxsmsg line is appended directly, so a non-empty extraConfig has to end with a newline.
    std::string cfg = extraConfig + "qxsmsg " + msg + "\n";
    if (!qztest::overlayFile("/etc/gxqcfg", cfg)) {
        // /etc/gxqcfg must exist to be overlaid; make it in the private /etc layer.
        qztest::writeFile("/etc/gxqcfg", "");
        if (!qztest::overlayFile("/etc/gxqcfg", cfg))
            throw std::runtime_error("cannot overlay /etc/gxqcfg");
    }
    return msg;
}

std::string hex(const unsigned char* bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}

std::string hex(const zelta_data& d) {
    return hex(reinterpret_cast<const unsigned char*>(d.data), d.length);
}

std::vector<unsigned char> unhex(const std::string& text) {
    std::vector<unsigned char> out;
    // An odd last digit is dropped: "0a1" gives the single byte 0x0a.
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return out;
}

}  // namespace enginetest
