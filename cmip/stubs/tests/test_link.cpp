// This program links xtistub.o and dsastub.o beside libqzc, as programs built
// against an XTI transport or a directory do: each object defines _nostart
// too, and the link holds only because theirs are weak.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "qzcstubs.h"

namespace {

TEST(StubObjects, LinkTogetherWithTheLibrary) {
    char text[] = "X1234";
    char nbuf[32] = {};
    EXPECT_EQ(gxti_string2nbuf(text, nbuf), -1);
    EXPECT_EQ(gxti_nbufclassify(nbuf), -1);
    EXPECT_EQ(gxti_nbufmatch(nbuf, nbuf), 0);
    EXPECT_EQ(dn_free(), 0);
    EXPECT_EQ(dn_free(text), 0);
    _nostart();
    // The stubs the library carries are there too, under their own names.
    EXPECT_EQ(gtli_string2nbuf(text, nbuf), -1);
}

// The program's own _nostart is the weak one of an object; the library's
// strong one is still there for whoever looks it up in the library.
TEST(StubObjects, TheLibraryKeepsItsOwnNostart) {
    void* lib = dlopen("libqzc.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr) << dlerror();
    EXPECT_NE(dlsym(lib, "_nostart"), nullptr);
    dlclose(lib);
}

}  // namespace
