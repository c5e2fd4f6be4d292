// c_reg2sec: turns the application registration file (ARF) of a map
// application into a security registration file (SRF), the seed permission
// domain of the application's menus and tools.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace reg2sec {

// The program's own field widths (with their terminators): longer values are
// refused rather than cut, since a cut name would register another element.
enum {
    kNameWidth = 200,     // menu, item and tool names, submenu targets
    kPathWidth = 200,     // the ARF's and the SRF's paths
    kApplWidth = 100,     // the application's name
    kDescripWidth = 500,  // the description
    kLineWidth = 1024,    // one ARF line with its line end
    kLabelWidth = 255,    // one element label as the domain reader keeps it
};

// One menu bar entry, object-menu entry, menu item or tool.
struct MenuRecord {
    std::string name;
    std::string target;      // the submenu it opens with f.menu, or empty
    bool isMenuBar = false;  // a menu bar entry
    bool hasItems = false;   // a menu bar entry that received items
    std::vector<std::unique_ptr<MenuRecord>> items;
};

// What the ARF registers.
struct Registration {
    std::string appl;
    std::string descrip;
    std::vector<std::unique_ptr<MenuRecord>> menuBar;  // top-level records
    std::vector<std::string> tools;
};

// Reads an ARF. On a malformed file returns false with the reason (which
// names the line) in error; what was read so far stays in reg.
bool readArf(FILE* in, Registration& reg, std::string& error);

// The SRF's contents for the domain srfBase. False with the reason when an
// element cannot be written in the domain format.
bool srfText(const Registration& reg, const std::string& srfBase, std::string& out,
             std::string& error);

struct Paths {
    std::string arf;
    std::string srf;
    std::string srfBase;  // the SRF's last path component: the domain's name
};

// The two paths of one argument for the language of the environment. False
// with the reason when they cannot be made.
bool buildPaths(const std::string& arg, Paths& paths, std::string& error);

// Asks the security service whether the user may administer security.
// authorized is 1 or 0; status 0 or a security status code.
typedef void (*Authorizer)(const char* target, const char* perms, int* authorized, int* status);
// Ends the process's use of the security service.
typedef void (*ContextCloser)();

// The command: argv as given to main. Exit status 0 when every argument that
// was answered "Y" was converted, 2 when one of them could not be, 1 when the
// user is not authorized, 255 for the usage.
int run(int argc, char** argv, Authorizer authorize, ContextCloser closeContext);

}  // namespace reg2sec
