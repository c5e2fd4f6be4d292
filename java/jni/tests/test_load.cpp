// Each of the eight JNI libraries loads into a real Java VM: its dependencies
// resolve and, under the sanitizer build, the VM runs with the preloaded
// runtimes.
#include <gtest/gtest.h>

#include "jvm.h"

namespace {

TEST(JniLibraries, EveryLibraryLoadsIntoAJavaVm) {
    const std::vector<std::string> names = {"jnicollector", "jniutil",   "jniservmon", "jnisets",
                                            "jniobjdb",     "jniobjprops", "jniimpact", "jniwarehouse"};
    qztest::RunResult r = jnitest::runJava("LoadLibraries", names);
    ASSERT_EQ(0, r.exitCode()) << r.out << r.err;
    std::vector<std::string> want;
    for (const std::string& n : names) want.push_back("loaded " + n);
    EXPECT_EQ(want, jnitest::linesOf(r.out)) << r.err;
}

}  // namespace
