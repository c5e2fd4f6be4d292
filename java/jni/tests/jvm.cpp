/*
 * Starts Java programs for the tests and reads what they print. javaCommand and javaEnvironment
 * build the command line and environment that runJava and startJava share, so both kinds of run
 * use the same VM settings. runJava hands back the finished run's result, whose output linesOf
 * splits; startJava leaves the program running with its output in files, which lineEventually can
 * watch.
 */
#include "jvm.h"

#include <sstream>

namespace jnitest {

std::vector<std::string> javaCommand(const std::string& mainClass, const std::vector<std::string>& args,
                                     const std::string& classPath) {
    std::vector<std::string> argv = {QZJNI_JAVA,
                                     // Small and quick to start on a shared machine.
                                     "-Xshare:auto", "-XX:+UseSerialGC", "-Xmx256m", "-XX:TieredStopAtLevel=1",
                                     "-XX:-UsePerfData", "-XX:ErrorFile=/tmp/hs_err_pid%p.log",
                                     "-Djava.library.path=" QZJNI_LIBDIR, "-cp", classPath, mainClass};
    // The program's arguments must follow the main class, or java would take them for its own
    // options.
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

std::vector<std::string> javaEnvironment(const std::vector<std::string>& extraEnv) {
    std::vector<std::string> env;
    const std::string preload = QZJNI_PRELOAD;
    // The sanitizer settings are needed only when a library is preloaded into the VM.
    if (!preload.empty()) {
        env.push_back("LD_PRELOAD=" + preload);
        // The VM handles its own faults (it uses them for null checks and
        // safepoints); leaks cannot be told from the VM's own allocations.
        env.push_back("ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1:detect_leaks=0:"
                      "handle_sigbus=0:handle_sigfpe=0:use_sigaltstack=0");
        env.push_back("UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1");
    }
    env.push_back("HOME=/tmp");
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    return env;
}

qztest::RunResult runJava(const std::string& mainClass, const std::vector<std::string>& args,
                          const std::string& input, const std::vector<std::string>& extraEnv, int timeoutMs,
                          const std::string& classPath) {
    return qztest::runProgram(javaCommand(mainClass, args, classPath), input, javaEnvironment(extraEnv), timeoutMs);
}

pid_t startJava(const std::string& mainClass, const std::vector<std::string>& args, const std::string& outFile,
                const std::string& errFile, const std::vector<std::string>& extraEnv, const std::string& classPath) {
    // With exec the shell is replaced by the VM, so the returned pid is the VM's own and a signal
    // or wait reaches it directly.
    std::string command = "exec";
    // The quotes keep an argument with blanks, such as "sniffer open", in one piece.
    for (const std::string& a : javaCommand(mainClass, args, classPath)) command += " '" + a + "'";
    // Appending keeps the output of an earlier run when the same files are used again.
    command += " >>'" + outFile + "' 2>>'" + errFile + "'";
    return qztest::startProgram({"/bin/sh", "-c", command}, javaEnvironment(extraEnv));
}

// A newline at the end adds no empty line: "a\nb\n" gives two lines, while "a\n\nb" gives three.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

bool lineEventually(const std::string& file, const std::string& line, int timeoutMs) {
    // The newline put in front lets the first line match as well. The one required behind keeps a
    // half-written line from matching: in "ab\ncd" the line "ab" is found, "cd" only once its
    // newline arrives.
    return qztest::eventually(
        [&] { return ("\n" + qztest::readFile(file)).find("\n" + line + "\n") != std::string::npos; }, timeoutMs);
}

}  // namespace jnitest
