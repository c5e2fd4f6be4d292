// A real Java VM for the JNI libraries' tests: the test's Java classes on its
// class path, the built libraries on its library path, run inside the test's
// isolated namespaces. Under the sanitizer build the VM preloads the
// sanitizer runtimes and keeps its own signal handling; leak checking, which
// cannot run inside a VM, is left to the plain tests of the libraries' logic.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "qztest.h"

// The jar of the test's own Java classes (qz_jni_gtest defines it for each
// test program).
#ifndef QZJNI_CLASSPATH
#define QZJNI_CLASSPATH ""
#endif

namespace jnitest {

// The command line of a VM that runs mainClass with args.
std::vector<std::string> javaCommand(const std::string& mainClass, const std::vector<std::string>& args,
                                     const std::string& classPath = QZJNI_CLASSPATH);

// The environment entries the VM runs with (the preload and sanitizer
// options), before extraEnv's.
std::vector<std::string> javaEnvironment(const std::vector<std::string>& extraEnv = {});

// Runs mainClass to its end and gives what it wrote.
qztest::RunResult runJava(const std::string& mainClass, const std::vector<std::string>& args,
                          const std::string& input = "", const std::vector<std::string>& extraEnv = {},
                          int timeoutMs = 180000, const std::string& classPath = QZJNI_CLASSPATH);

// Starts mainClass without waiting; its standard output and error go to the
// files given (appended as they come).
pid_t startJava(const std::string& mainClass, const std::vector<std::string>& args, const std::string& outFile,
                const std::string& errFile, const std::vector<std::string>& extraEnv = {},
                const std::string& classPath = QZJNI_CLASSPATH);

// The lines of a text, without their line ends.
std::vector<std::string> linesOf(const std::string& text);

// Waits until the file holds the line (a whole line).
bool lineEventually(const std::string& file, const std::string& line, int timeoutMs = 120000);

}  // namespace jnitest
