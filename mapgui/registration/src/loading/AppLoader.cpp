// Loading the application and field registrations: every file of the
// directory is parsed in collation order; the program's own application is
// made sure of (from a default text when no file gives it); every
// application that a file defined, and whose parent a file defined, enters
// the registry; then the two built-in applications follow.
#include <stdio.h>
#include <stdlib.h>

#include <new>
#include <string>
#include <vector>

#include "appmgr/AppManager.h"
#include "appmgr/PathManager.h"
#include "model/Exit.h"
#include "registration/App.h"
#include "registration/Parser.h"
#include "registration/Symtab.h"
#include "src/loading/RegFileList.h"
#include "src/loading/RegWriterParts.h"

namespace {

// What the program registers for itself when no file names it: a File menu
// holding Exit.
const char kOwnAppText[] =
    "Application \"%s\" {\n"
    "    MenuBar <100> \"File\" _F {\n"
    "        <0> \"Exit\" _E Ctrl<Key>E f.exit;\n"
    "    }\n"
    "}\n";

bool isDefinedApp(const char* name) {
    if (name == nullptr || Parser::Gsyms == nullptr)
        return false;
    SymtabEntry* entry = Parser::Gsyms->lookup(name, symApplication);
    return entry != nullptr && (entry->flags & symDefined) != 0;
}

App* findParsedApp(const char* name) {
    if (Parser::apps == nullptr || !isDefinedApp(name))
        return nullptr;
    return Parser::apps->find(name);
}

// The records of own applications that a file gave with errors: never
// registered, still named by whatever the parse linked to them.
std::vector<App*>& setAside() {
    static std::vector<App*>* records = new std::vector<App*>;
    return *records;
}

// A file that gave the program's own application with an error leaves its
// name defined but the application unregistered; the default text would
// then be read and dropped as a second definition, and the program would
// end for a typing error. The name is made free again, with a fresh record,
// so that the default application takes its place.
void freeOwnName(const char* name) {
    if (name == nullptr || Parser::Gsyms == nullptr)
        return;
    SymtabEntry* entry = Parser::Gsyms->lookup(name, symApplication);
    if (entry == nullptr || (entry->flags & symDefined) == 0)
        return;
    if (Parser::apps != nullptr && Parser::apps->find(name) != nullptr)
        return;
    App* fresh = new (std::nothrow) App;
    if (fresh == nullptr)
        return;
    setAside().push_back(static_cast<App*>(entry->object));
    entry->object = fresh;
    entry->flags &= ~symDefined;
}

void parseDirectory(AppManager* manager, int pathKind, const char* kindName, int parseKind, int verbose,
                    int checkOnly) {
    const char* directory = pathmgr != nullptr ? pathmgr->directory(pathKind) : nullptr;
    if (directory != nullptr)
        manager->collectRegFiles(directory, kindName);
    for (int i = 0; i < regFileCount(); ++i) {
        { Parser parse(regFiles()[i], parseKind, verbose, checkOnly, 0); }
        if (verbose)
            manager->printRegErrors();
    }
    manager->clearRegFiles();
}

}  // namespace

int AppManager::loadApplications(int verbose, int checkOnly) {
    parseDirectory(this, registrationPath, "Application", parseAppFile, verbose, checkOnly);

    const char* ownName = getAppName();
    App* own = findParsedApp(ownName);
    if (own == nullptr) {
        freeOwnName(ownName);
        // The name goes in as a quoted string: whatever it holds cannot
        // change the text around it.
        std::string quoted = escapeRegString(ownName);
        int size = snprintf(nullptr, 0, kOwnAppText, quoted.c_str());
        std::string text(static_cast<size_t>(size > 0 ? size : 0) + 1, '\0');
        snprintf(&text[0], text.size(), kOwnAppText, quoted.c_str());
        { Parser parse(text.c_str(), parseAppText, verbose, checkOnly, 0); }
        own = findParsedApp(ownName);
    }
    if (own == nullptr) {
        std::string message = std::string("Cannot find application \"") + (ownName != nullptr ? ownName : "") + "\"!";
        fatalError(nullptr, message.c_str());
    }
    own->setFlags(own->flags() | appOwn);

    AppList* registry = appList();
    if (registry == nullptr)
        return -1;
    if (Parser::apps != nullptr) {
        AppListIter it(Parser::apps);
        for (App* app = it++; app != nullptr; app = it++) {
            if (!isDefinedApp(app->name())) {
                parserReport(parserErrorType, nullptr, 0, "Application \"%s\" undefined\n", app->name());
                continue;
            }
            if (app->parentName() != nullptr && !isDefinedApp(app->parentName())) {
                parserReport(parserErrorType, nullptr, 0, "Application \"%s\": parent \"%s\" undefined\n",
                             app->name(), app->parentName());
                continue;
            }
            if (registry->find(app->name()) == app)
                continue;
            if (registry->add(app) == nullptr)
                return -1;
        }
    }
    addGeneralAttributesApp();
    addCapabilitiesApp();
    if (!verbose)
        printRegErrors();
    return 0;
}

int AppManager::loadFields(int verbose, int checkOnly) {
    parseDirectory(this, fieldPath, "Fields", parseFieldFile, verbose, checkOnly);
    if (!verbose && !checkOnly)
        printRegErrors();
    return 0;
}
