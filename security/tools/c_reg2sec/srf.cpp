// Writing the security registration file: a permission domain in the format
// the security daemon reads, whose elements are the paths of the
// application's menus and tools.
#include <stdlib.h>
#include <unistd.h>

#include <set>
#include <string>

#include "reg2sec.h"
#include "zrsec.h"

namespace reg2sec {

namespace {

class Writer {
public:
    Writer(std::string& out, std::string& error) : out_(out), error_(error) {}

    bool element(const std::string& prefix, const std::string& name, const char* tag, bool* isNew) {
        const std::string label = prefix + "->" + name;
        if (label.size() >= kLabelWidth) {
            error_ = "the element \"" + label.substr(0, 60) + "...\" is longer than " +
                     std::to_string(kLabelWidth - 1) + " characters";
            return false;
        }
        const std::string line = "    \"" + label + "\" . FALSE " + tag + "\n";
        *isNew = written_.insert(line).second;
        if (*isNew) out_ += line;
        return true;
    }

    // Each record, then at once its items below it; the items of a line seen
    // before are left out, except under a menu bar entry that has items of
    // its own (a second MenuBar block of the same name adds to the menu).
    bool menus(const std::vector<std::unique_ptr<MenuRecord>>& list, const std::string& prefix) {
        for (const auto& r : list) {
            bool isNew = false;
            if (!element(prefix, r->name, "menustring", &isNew)) return false;
            if ((r->isMenuBar && r->hasItems) || isNew)
                if (!menus(r->items, prefix + "->" + r->name)) return false;
        }
        return true;
    }

private:
    std::string& out_;
    std::string& error_;
    std::set<std::string> written_;
};

}  // namespace

bool srfText(const Registration& reg, const std::string& srfBase, std::string& out,
             std::string& error) {
    out.clear();
    char header[160];
    out += "###########################################################\n";
    out += "#                                                         #\n";
    out += "#      File for Network Manager Security System           #\n";
    snprintf(header, sizeof header, "# %s %s                 #\n", "SRF seed file for", srfBase.c_str());
    out += header;
    snprintf(header, sizeof header, "# %s  #\n", "created by the c_reg2sec utility");
    out += header;
    out += "#                                                         #\n";
    out += "###########################################################\n";
    out += "\n";
    out += "DOMAIN_ID = " + srfBase + "\n";
    out += "DESCRIPTION = \"" + reg.descrip + "\"\n";
    out += "SEPARATORS = ->\n";
    out += "VALID_PERMISSIONS = rx\n";
    out += "ELEMENTS =\n";
    Writer w(out, error);
    if (!w.menus(reg.menuBar, reg.appl)) return false;
    for (const std::string& tool : reg.tools) {
        bool isNew = false;
        if (!w.element(reg.appl, tool, "toolitem", &isNew)) return false;
    }
    return true;
}

bool buildPaths(const std::string& arg, Paths& paths, std::string& error) {
    const char* env = getenv("LANG");
    std::string lang = env && *env ? env : "C";
    // The language is one directory name.
    if (lang.find('/') != std::string::npos || lang == "." || lang == "..") lang = "C";
    const std::string base = arg.substr(arg.rfind('/') + 1);
    if (!zrs_validProfileName(base.c_str(), ZRS_NAME_DOMAIN)) {
        error = "\"" + base + "\" cannot name a permission domain";
        return false;
    }
    std::string arf = "/usr/QZ/registration/" + lang + "/" + arg;
    // Another language counts only where its registration file may be read
    // and searched.
    if (lang != "C" && access(arf.c_str(), R_OK | X_OK) != 0) {
        lang = "C";
        arf = "/usr/QZ/registration/C/" + arg;
    }
    const std::string srf = "/usr/QZ/security/" + lang + "/Domains/registration/" + base;
    if (arf.size() >= kPathWidth || srf.size() >= kPathWidth) {
        error = "the path of \"" + arg + "\" is longer than " + std::to_string(kPathWidth - 1) +
                " characters";
        return false;
    }
    paths.arf = arf;
    paths.srf = srf;
    paths.srfBase = base;
    return true;
}

}  // namespace reg2sec
