// The writers of files the station must find whole after a crash replace
// them through the one shared call (qzwholefile.h), which syncs the new
// file and its directory: none of them makes a file aside and renames it by
// itself. Read from their sources.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// The part of a line before a // comment, line by line.
std::string codeOf(const std::string& path) {
    std::ifstream in(std::string(QZ_SOURCE_DIR) + "/" + path);
    std::string out, line;
    while (std::getline(in, line)) out += line.substr(0, line.find("//")) + "\n";
    return out;
}

TEST(WholeWriters, EachReplacesItsFileThroughTheSharedCall) {
    const char* const writers[] = {
        "admin/qzspmd/qzsufreg.cpp",          "admin/trapcmds/trapconfmerge.cpp",
        "admin/trapcmds/trapFileMigrate.cpp", "admin/ulvo/buildstore.cpp",
        "platform/qzw/ors/orsstamp.cpp",      "platform/qzw/trapconf/alerts.cpp",
        "platform/qzw/trapconf/trapconf.cpp", "security/src/zrsd_distrib.cpp",
        "security/src/zrsutil.cpp",           "security/src/zrsengine.cpp",
        "security/src/zrsaudit.cpp",          "security/zrauthd/zrauthd.cpp",
        "monitors/extmonconf/app_setup.cpp",  "monitors/omcore/om_config.cpp",
        "snmplib/libmib/mibload.cpp",         "correlation/engine/src/CorrelationDef.cpp",
        "security/engine/src/cfgtool.cpp",    "admin/utils/xrldelete.cpp",
    };
    // Pieces, so that this file does not name what it looks for.
    const std::string shared[] = {std::string("QZreplace") + "Whole", std::string("QZwhole") + "File"};
    // A lock file made exclusively is no file aside; a temporary name is.
    const std::string own[] = {std::string("mkstemp") + "(", std::string("mkostemp") + "("};
    for (const char* w : writers) {
        SCOPED_TRACE(w);
        // The ULVO builder keeps its new store in a member its header declares.
        const std::string code =
            codeOf(w) + (std::string(w) == "admin/ulvo/buildstore.cpp" ? codeOf("admin/ulvo/masterstore.h") : "");
        ASSERT_FALSE(code.empty()) << "no such source";
        EXPECT_TRUE(code.find(shared[0]) != std::string::npos || code.find(shared[1]) != std::string::npos);
        for (const std::string& o : own) EXPECT_EQ(std::string::npos, code.find(o)) << o;
        // A rename of its own is left only where a file is kept aside
        // (a backup), never to put the new file in place.
        size_t renames = 0;
        for (size_t at = code.find("rename("); at != std::string::npos; at = code.find("rename(", at + 1)) ++renames;
        EXPECT_LE(renames, std::string(w) == "security/src/zrsd_distrib.cpp" ? 2u : 0u);
    }
}

}  // namespace
