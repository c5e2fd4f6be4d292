// xmpcfg.dat: every setting with its refused values, PACKAGE lines with and
// without PRELOAD, the line forms (comments, headers, colons, tabs, CR LF,
// long lines), the files searched, and a whole process reading its file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "qztest.h"
#include "xmp_at.h"
#include "xmp_config.h"
#include "xmpu_child.h"

namespace {

// Checks the configuration reader at two levels. In the test's own process, readText turns a
// string into a stream, and collect gathers the PACKAGE lines beside the settings for comparison
// with tables of cases. The XmpConfigProcess tests put real files on disk and compare the text
// that describeProcess writes in a child process, because the settings and the package list are
// process-wide and are loaded by the first mp_initialize. These tests share
// /usr/QZ/conf/xmpcfg.dat, so they need write access to it and must not run side by side.
struct PackageLine {
    std::string oid;
    std::string module;
    bool preload;
    bool operator==(const PackageLine& o) const { return oid == o.oid && module == o.module && preload == o.preload; }
};

// A fresh settings object holds the defaults, so a field that no accepted line touched shows its
// default.
struct Read {
    MpConfigSettings settings;
    std::vector<PackageLine> packages;
};

// Called by the reader for each accepted PACKAGE line, with the Read to fill as its context. It
// takes over the identifier's elements and frees them, but only after at_oid_to_str has read them.
void collect(void* context, OM_object_identifier* poid, const char* module, bool preload) {
    char* text = nullptr;
    // The text is copied into a string before it is freed. An identifier that cannot be converted
    // becomes "?", so the line still shows up in the comparison and does not vanish.
    std::string oid = at_oid_to_str(*poid, &text) == OM_SUCCESS ? text : "?";
    at_free(text);
    at_free(poid->elements);
    static_cast<Read*>(context)->packages.push_back({oid, module, preload});
}

// Reads the text as if it were a whole file. The length is passed explicitly, so a NUL inside the
// text reaches the reader.
Read readText(const std::string& text) {
    Read r;
    // fmemopen takes a pointer to non-const memory, so the stream gets a copy that lives until
    // fclose.
    std::string copy = text;
    FILE* f = fmemopen(copy.empty() ? nullptr : &copy[0], copy.size(), "r");
    // fmemopen may refuse a buffer of size 0; an empty temporary file then stands for the empty
    // text.
    if (f == nullptr) f = std::tmpfile();
    _mp_config_read(f, &r.settings, collect, &r);
    std::fclose(f);
    return r;
}

using Field = OM_sint32 MpConfigSettings::*;

// Every case starts from new defaults. A refused value keeps what was set before and does not
// bring the default back: MAX_OBJECTS 5 followed by 0 leaves 5. Where the wanted value equals the
// default, an earlier line first sets another one, as with ANY followed by REQUESTOR, so that the
// second line is seen to work.
TEST(XmpConfig, EverySettingAndItsRefusedValues) {
    struct Case {
        const char* lines;  // after [CONFIG]
        Field field;
        OM_sint32 want;
    };
    // Pointers to members let one table cover seven settings of the same type.
    const Field confirm = &MpConfigSettings::confirm_requestor_thread;
    const Field threshold = &MpConfigSettings::long_string_threshold;
    const Field objects = &MpConfigSettings::max_objects;
    const Field outstanding = &MpConfigSettings::max_outstanding_operations;
    const Field wait = &MpConfigSettings::mp_wait_indefinite_timeout;
    const Field atomic = &MpConfigSettings::om_put_atomic;
    const Field response = &MpConfigSettings::response_timeout;
    // Keys and words must match in case, and spaces and colons separate them. A number ends at its
    // first other character, so 2048kB gives 2048, and one too large for an int becomes INT_MAX.
    // Several limits are tested on both sides: 1023 is refused and 1024 taken, 999999 is taken and
    // 1000000 refused. UNLIMITED is stored as 0, yet a written 0 is refused, so
    // MP_WAIT_INDEFINITE_TIMEOUT 0 leaves 60.
    const Case cases[] = {
        {"CONFIRM_RESPONSE_THREAD ANY", confirm, 0},
        {"CONFIRM_RESPONSE_THREAD ANY\nCONFIRM_RESPONSE_THREAD REQUESTOR", confirm, 1},
        {"CONFIRM_RESPONSE_THREAD any", confirm, 1},
        {"confirm_response_thread ANY", confirm, 1},
        {"CONFIRM_RESPONSE_THREAD: ANY", confirm, 0},
        {"CONFIRM_RESPONSE_THREAD:ANY", confirm, 0},
        {"CONFIRM_RESPONSE_THREAD :: ANY trailing words", confirm, 0},
        {"LONG_STRING_THRESHOLD 1023", threshold, 4096},
        {"LONG_STRING_THRESHOLD 1024", threshold, 1024},
        {"LONG_STRING_THRESHOLD UNLIMITED", threshold, 0},
        {"LONG_STRING_THRESHOLD 2048kB", threshold, 2048},
        {"LONG_STRING_THRESHOLD +2000", threshold, 2000},
        {"LONG_STRING_THRESHOLD -2000", threshold, 4096},
        {"LONG_STRING_THRESHOLD big", threshold, 4096},
        {"LONG_STRING_THRESHOLD unlimited", threshold, 4096},
        {"LONG_STRING_THRESHOLD\t2048", threshold, 4096},  // a tab separates nothing
        {"LONG_STRING_THRESHOLD", threshold, 4096},
        {"LONG_STRING_THRESHOLD 99999999999", threshold, INT_MAX},
        {"MAX_OBJECTS 5", objects, 5},
        {"MAX_OBJECTS 5\nMAX_OBJECTS 0", objects, 5},
        {"MAX_OBJECTS 5\nMAX_OBJECTS -1", objects, 5},
        {"MAX_OBJECTS 5\nMAX_OBJECTS UNLIMITED", objects, 0},
        {"MAX_OUTSTANDING_OPERATIONS 1", outstanding, 1},
        {"MAX_OUTSTANDING_OPERATIONS 0", outstanding, 2000},
        {"MAX_OUTSTANDING_OPERATIONS UNLIMITED", outstanding, 0},
        {"MP_WAIT_INDEFINITE_TIMEOUT 1", wait, 1},
        {"MP_WAIT_INDEFINITE_TIMEOUT 999999", wait, 999999},
        {"MP_WAIT_INDEFINITE_TIMEOUT 0", wait, 60},
        {"MP_WAIT_INDEFINITE_TIMEOUT 1000000", wait, 60},
        {"MP_WAIT_INDEFINITE_TIMEOUT UNLIMITED", wait, 0},
        {"OM_PUT_PROCESSING BEST_EFFORT", atomic, 0},
        {"OM_PUT_PROCESSING BEST_EFFORT\nOM_PUT_PROCESSING ATOMIC", atomic, 1},
        {"OM_PUT_PROCESSING best_effort", atomic, 1},
        {"RESPONSE_TIMEOUT UNLIMITED", response, 0},
        {"RESPONSE_TIMEOUT 30", response, 30},
        {"RESPONSE_TIMEOUT 0", response, 600},
        {"; RESPONSE_TIMEOUT 30", response, 600},
        {";RESPONSE_TIMEOUT 30", response, 600},
        {"UNKNOWN_KEY 30\nRESPONSE_TIMEOUT 31", response, 31},
    };
    for (const Case& c : cases) {
        Read r = readText(std::string("[CONFIG]\n") + c.lines + "\n");
        EXPECT_EQ(r.settings.*c.field, c.want) << c.lines;
        // Lines of the CONFIG section must not reach the package callback, whatever they hold.
        EXPECT_TRUE(r.packages.empty()) << c.lines;
    }
}

// The text a bind sends the postmaster: empty unless the file gives one.
TEST(XmpConfig, PostmasterPasswordIsATextSetting) {
    // A key without a value clears the password set before it. The numeric settings differ:
    // LONG_STRING_THRESHOLD alone is refused.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"POSTMASTER_PASSWORD abc", "abc"},
        {"POSTMASTER_PASSWORD: s3cr3t", "s3cr3t"},
        {"POSTMASTER_PASSWORD abc\nPOSTMASTER_PASSWORD", ""},
        {"; POSTMASTER_PASSWORD abc", ""},
    };
    for (const auto& [lines, want] : cases) {
        Read r = readText(std::string("[CONFIG]\n") + lines + "\n");
        EXPECT_EQ(r.settings.postmaster_password, want) << lines;
    }
}

// RESPONSE_TIMEOUT serves as the probe: 30 means that its line was read inside the CONFIG section,
// and the default 600 that the line or its header did not count.
TEST(XmpConfig, SectionsAndLineForms) {
    struct Case {
        const char* what;
        // A std::string and not a char pointer, so that the case with a NUL keeps all its 31
        // characters.
        std::string text;
        OM_sint32 response;  // RESPONSE_TIMEOUT afterwards
    };
    // In the second long line the setting and 4076 spaces fill the first 4095 characters; the
    // remaining 14 spaces and the x form a line with an unknown key, which changes nothing. In the
    // NUL case the reader sees "RESPONSE_TIMEOUT 3" and gives 3. A CR is dropped only at the end
    // of a line; elsewhere it joins the key and the number into one unknown word.
    const Case cases[] = {
        {"no file content", "", 600},
        {"before any header", "RESPONSE_TIMEOUT 30\n[CONFIG]\n", 600},
        {"header with more on its line", "[CONFIG] RESPONSE_TIMEOUT 30\n", 600},
        {"header followed by a colon", "[CONFIG]:\nRESPONSE_TIMEOUT 30\n", 30},
        {"no line end at the end", "[CONFIG]\nRESPONSE_TIMEOUT 30", 30},
        {"CR LF line ends", "[CONFIG]\r\nRESPONSE_TIMEOUT 30\r\n", 30},
        {"CR LF, last line without LF", "[CONFIG]\r\nRESPONSE_TIMEOUT 30\r", 30},
        {"a CR inside a line is a character", "[CONFIG]\nRESPONSE_TIMEOUT\r30\n", 600},
        {"lower-case header", "[config]\nRESPONSE_TIMEOUT 30\n", 600},
        {"settings in the package section", "[PACKAGE]\nRESPONSE_TIMEOUT 30\n", 600},
        {"back to config", "[PACKAGE]\n[CONFIG]\nRESPONSE_TIMEOUT 30\n", 30},
        {"blank and colon-only lines", "[CONFIG]\n\n   \n:::\nRESPONSE_TIMEOUT 30\n", 30},
        // 4095 characters are read at a time: the rest is a line of its own.
        {"a line longer than 4095", "[CONFIG]\n" + std::string(4095, ' ') + "RESPONSE_TIMEOUT 30\n", 30},
        {"the first 4095 characters of a long line", "[CONFIG]\nRESPONSE_TIMEOUT 30" + std::string(4090, ' ') + "x\n", 30},
        {"a NUL ends what a line holds", std::string("[CONFIG]\nRESPONSE_TIMEOUT 3\0 0\n", 31), 3},
    };
    for (const Case& c : cases) EXPECT_EQ(readText(c.text).settings.response_timeout, c.response) << c.what;
}

// A line needs an identifier, a module name and the word DLL, in that order; PRELOAD counts only
// as the fourth word. An empty want means that the line was dropped.
TEST(XmpConfig, PackageLines) {
    struct Case {
        const char* what;
        const char* lines;  // after [PACKAGE]
        std::vector<PackageLine> want;
    };
    // A bad line does not stop the ones after it, and a repeated identifier is reported twice, in
    // file order. One arc is too few because the encoding joins the first two arcs in one
    // subidentifier, as 1.3 becomes 43. The module name is passed on as written.
    const Case cases[] = {
        {"without PRELOAD", "1.3.6.1.4.1.99999.1 xmpsnmppkg DLL", {{"1.3.6.1.4.1.99999.1", "xmpsnmppkg", false}}},
        {"with PRELOAD", "1.3.6.1.4.1.99999.1 xmpsnmppkg DLL PRELOAD",
         {{"1.3.6.1.4.1.99999.1", "xmpsnmppkg", true}}},
        {"colons and extra tokens", "1.3.6.1.4.1.99999.1:xmpsnmppkg:DLL:PRELOAD more words",
         {{"1.3.6.1.4.1.99999.1", "xmpsnmppkg", true}}},
        {"PRELOAD in lower case", "1.3.6.1 m DLL preload", {{"1.3.6.1", "m", false}}},
        {"a letter in the identifier, then a good line", "1.3.6.1.4.1.99a99.1 bad DLL\n1.3.6.2 good DLL",
         {{"1.3.6.2", "good", false}}},
        {"an identifier of one arc", "1 m DLL", {}},
        {"no DLL word", "1.3.6.1 m", {}},
        {"dll in lower case", "1.3.6.1 m dll", {}},
        {"identifier alone", "1.3.6.1", {}},
        {"a comment", "; 1.3.6.1 m DLL", {}},
        {"the same identifier twice", "1.3.6.1 first DLL\n1.3.6.1 second DLL",
         {{"1.3.6.1", "first", false}, {"1.3.6.1", "second", false}}},
        {"a module name with a slash is still a line", "1.3.6.1 ../evil DLL", {{"1.3.6.1", "../evil", false}}},
    };
    for (const Case& c : cases) {
        Read r = readText(std::string("[PACKAGE]\n") + c.lines + "\n");
        EXPECT_EQ(r.packages, c.want) << c.what;
    }
    // PRELOAD is the last word here, so a CR left on it would turn the flag off.
    Read crlf = readText("[PACKAGE]\r\n1.3.6.1 m DLL PRELOAD\r\n");
    EXPECT_EQ(crlf.packages, (std::vector<PackageLine>{{"1.3.6.1", "m", true}})) << "CR LF";
}

// The directories keep the order of the list, and the installed file comes last in every case,
// even when the list is empty or unset.
TEST(XmpConfig, FilesSearched) {
    struct Case {
        const char* what;
        std::string list;
        bool set;
        std::vector<std::string> want;
    };
    const std::string installed = "/usr/QZ/conf/xmpcfg.dat";
    // "/xmpcfg.dat" adds 11 characters: 4083 give a path of 4094, which is kept, and 4084 give
    // 4095, which is dropped without affecting the elements after it.
    const std::string longest(4083, 'd'), tooLong(4084, 'd');
    const Case cases[] = {
        {"unset", "", false, {installed}},
        {"one directory", "/opt/cfg", true, {"/opt/cfg/xmpcfg.dat", installed}},
        {"ending in a separator", "/opt/cfg/", true, {"/opt/cfg/xmpcfg.dat", installed}},
        {"several, empty ones dropped", ";/a;;/b;", true, {"/a/xmpcfg.dat", "/b/xmpcfg.dat", installed}},
        {"only separators", ";;", true, {installed}},
        {"the current directory only when named", ".", true, {"./xmpcfg.dat", installed}},
        {"an element of 4083 characters", longest, true, {longest + "/xmpcfg.dat", installed}},
        {"an element of 4084 characters", tooLong + ";/b", true, {"/b/xmpcfg.dat", installed}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_mp_config_candidates(c.set ? c.list.c_str() : nullptr), c.want) << c.what;
}

// ---- a process reading its file ------------------------------------------------

// The settings and the process-wide package list after the first
// mp_initialize of a process, and what its workspace knows.
void describeProcess(std::ostream& out) {
    // The globals printed below have the file's values only after this call.
    OM_workspace ws = mp_initialize();
    if (ws == nullptr) {
        out << "no workspace\n";
        return;
    }
    out << "confirm " << mpP_confirm_requestor_thread << " threshold " << mpP_long_string_threshold << " objects "
        << mpP_max_objects << " outstanding " << mpP_max_outstanding_operations << " wait "
        << mpP_mp_wait_indefinite_timeout << " atomic " << mpP_om_put_atomic << " response "
        << mpP_response_timeout << "\n";
    // The walk starts after ppackages itself, which is only the head of the list. The cast relies
    // on the link being at the start of IMP_PACKAGE_FEATURE.
    for (LINK_element* e = ppackages->next; e; e = e->next) {
        auto* f = reinterpret_cast<IMP_PACKAGE_FEATURE*>(e);
        char* text = nullptr;
        // "table" means that the feature already points to its package table; a package known only
        // from its configuration line prints "no-table".
        out << "feature " << (at_oid_to_str(f->oid, &text) == OM_SUCCESS ? text : "?") << " " << f->pdll
            << (f->ppt ? " table" : " no-table") << "\n";
        at_free(text);
    }
    // Counted separately from the features above, because a configured package is listed there
    // even when the workspace did not get it.
    out << "workspace packages " << _mp_link_get_count(reinterpret_cast<IMP_WS_TABLE*>(ws)->ppackage_ll) << "\n";
    mp_shutdown(ws);
}

// Compared as a whole line, so a changed default or a change in describeProcess's wording has to
// be made here too.
const char kDefaults[] = "confirm 1 threshold 4096 objects 0 outstanding 2000 wait 60 atomic 1 response 600\n";
// The order is that of the process-wide list, and the tests depend on it.
const char kBuiltIn[] =
    "feature 1.2.826.0.1050.1.1 XMP table\n"
    "feature 2.6.6.1.2.4 XOM table\n"
    "feature 1.3.18.0.0.3315.68 LQN table\n";

// Every test begins without an installed file, whatever an earlier one left. SetUp deletes the one
// on the machine, so run these tests only where it can be lost.
class XmpConfigProcess : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = qztest::makeTempDir("xmpcfg");
        // The result is not looked at, as the directory may already be there. mkdir makes only the
        // last level, so /usr/QZ has to exist.
        mkdir("/usr/QZ/conf", 0755);
        unlink("/usr/QZ/conf/xmpcfg.dat");
    }
    std::string dir_;
};

TEST_F(XmpConfigProcess, NoFileKeepsDefaultsAndTheBuiltInPackages) {
    // A file in the current directory is not a configuration file.
    qztest::writeFile(dir_ + "/xmpcfg.dat", "[CONFIG]\nRESPONSE_TIMEOUT 33\n");
    // The changes of environment and directory stay in the child, so the test process and the
    // later tests keep theirs.
    std::string got = xmpu::reportFromChild([&](std::ostream& out) {
        unsetenv("LAN_ZORVANE_PATH");
        if (chdir(dir_.c_str()) != 0) out << "chdir failed\n";
        describeProcess(out);
    });
    // Had the file in the current directory been read, the line would say "response 33".
    EXPECT_EQ(got, std::string(kDefaults) + kBuiltIn + "workspace packages 3\n");
}

// Directory a exists but holds no file, b gives 11 and the installed file gives 22, so the
// response printed tells which file was read.
TEST_F(XmpConfigProcess, SearchOrderFirstFileThatOpensWins) {
    std::string a = dir_ + "/a", b = dir_ + "/b";
    mkdir(a.c_str(), 0755);
    mkdir(b.c_str(), 0755);
    qztest::writeFile(b + "/xmpcfg.dat", "[CONFIG]\nRESPONSE_TIMEOUT 11\n");
    qztest::writeFile("/usr/QZ/conf/xmpcfg.dat", "[CONFIG]\nRESPONSE_TIMEOUT 22\nMAX_OBJECTS 7\n");
    struct Case {
        const char* what;
        std::string path;
        bool set;
        const char* response;
    };
    const Case cases[] = {
        {"the first element without a file is passed over", a + ";" + b, true, "response 11"},
        {"none on the list has one", a, true, "response 22"},
        {"unset", "", false, "response 22"},
    };
    for (const Case& c : cases) {
        // Each case needs a new process, as the file is read by the first mp_initialize.
        std::string got = xmpu::reportFromChild([&](std::ostream& out) {
            if (c.set)
                setenv("LAN_ZORVANE_PATH", c.path.c_str(), 1);
            else
                unsetenv("LAN_ZORVANE_PATH");
            describeProcess(out);
        });
        EXPECT_NE(got.find(c.response), std::string::npos) << c.what << ": " << got;
        // Only the one file is read: MAX_OBJECTS 7 comes with 22 alone.
        EXPECT_EQ(got.find("objects 7") != std::string::npos, std::string(c.response) == "response 22") << c.what;
    }
}

// The later PACKAGE line is listed first, and both stand before the built-in packages. Neither
// module exists, so they have no table and the workspace still has 3 packages; even the failed
// PRELOAD does not keep mp_initialize from giving a workspace.
TEST_F(XmpConfigProcess, ConfiguredPackagesComeFirstInReverseOrder) {
    qztest::writeFile("/usr/QZ/conf/xmpcfg.dat",
                      "[CONFIG]\r\nOM_PUT_PROCESSING: BEST_EFFORT\r\n[PACKAGE]\r\n"
                      "1.3.6.1.4.1.99999.1 nosuchmodule DLL\r\n1.3.6.1.4.1.99999.2 other DLL PRELOAD\r\n");
    std::string got = xmpu::reportFromChild([&](std::ostream& out) {
        unsetenv("LAN_ZORVANE_PATH");
        describeProcess(out);
    });
    EXPECT_EQ(got,
              "confirm 1 threshold 4096 objects 0 outstanding 2000 wait 60 atomic 0 response 600\n"
              "feature 1.3.6.1.4.1.99999.2 other no-table\n"
              "feature 1.3.6.1.4.1.99999.1 nosuchmodule no-table\n" +
                  std::string(kBuiltIn) + "workspace packages 3\n");
}

}  // namespace

namespace {

// The install step's file: read by the library, it gives exactly the
// defaults and no package; run again, it leaves an operator's file alone.
TEST_F(XmpConfigProcess, InstalledFileHoldsTheDefaults) {
    // The path starts from the source directory, so the test needs the source tree when it runs.
    std::string script = std::string(XMPU_SOURCE_DIR) + "/../../tools/install.d/75-xmp.sh";
    qztest::RunResult r = qztest::runScript(script, {}, {"PREFIX=/usr/QZ"});
    // The checks below read the file this run made; SetUp removed any older one.
    ASSERT_EQ(r.exitCode(), 0) << r.out;
    std::string text = qztest::readFile("/usr/QZ/conf/xmpcfg.dat");
    ASSERT_NE(text.find("[PACKAGE]"), std::string::npos);
    EXPECT_NE(text.find("/usr/QZ/lib/<module name>.so"), std::string::npos);
    Read installed = readText(text);
    // The expected values come from the settings type itself, so this part follows a changed
    // default, while the comparison with kDefaults further down has to be edited.
    MpConfigSettings defaults;
    EXPECT_EQ(installed.settings.confirm_requestor_thread, defaults.confirm_requestor_thread);
    EXPECT_EQ(installed.settings.long_string_threshold, defaults.long_string_threshold);
    EXPECT_EQ(installed.settings.max_objects, defaults.max_objects);
    EXPECT_EQ(installed.settings.max_outstanding_operations, defaults.max_outstanding_operations);
    EXPECT_EQ(installed.settings.mp_wait_indefinite_timeout, defaults.mp_wait_indefinite_timeout);
    EXPECT_EQ(installed.settings.om_put_atomic, defaults.om_put_atomic);
    EXPECT_EQ(installed.settings.response_timeout, defaults.response_timeout);
    EXPECT_TRUE(installed.packages.empty());
    // Every setting is written out: changing one value changes the setting.
    for (const char* key : {"CONFIRM_RESPONSE_THREAD", "LONG_STRING_THRESHOLD", "MAX_OBJECTS",
                            "MAX_OUTSTANDING_OPERATIONS", "MP_WAIT_INDEFINITE_TIMEOUT", "OM_PUT_PROCESSING",
                            "RESPONSE_TIMEOUT"})
        EXPECT_NE(text.find(std::string("\n") + key + ": "), std::string::npos) << key;
    struct stat st {};
    ASSERT_EQ(stat("/usr/QZ/conf/xmpcfg.dat", &st), 0);
    // The mask also covers the set-id and sticky bits, so none of them may be set either.
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    std::string got = xmpu::reportFromChild([&](std::ostream& out) {
        unsetenv("LAN_ZORVANE_PATH");
        describeProcess(out);
    });
    EXPECT_EQ(got, std::string(kDefaults) + kBuiltIn + "workspace packages 3\n");

    // 5 differs from the default 600, so a second run that wrote its own file again would be
    // noticed.
    qztest::writeFile("/usr/QZ/conf/xmpcfg.dat", "[CONFIG]\nRESPONSE_TIMEOUT 5\n");
    ASSERT_EQ(qztest::runScript(script, {}, {"PREFIX=/usr/QZ"}).exitCode(), 0);
    EXPECT_EQ(qztest::readFile("/usr/QZ/conf/xmpcfg.dat"), "[CONFIG]\nRESPONSE_TIMEOUT 5\n");
}

}  // namespace
