// One fuzz input through the scanner and grammar: as an application file
// (every byte, NUL included) and as each kind of registration text.
#include "parse_one.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "../RegDriver.h"
#include "appmgr/AppManager.h"
#include "appmgr/Command.h"
#include "appmgr/Rules.h"
#include "qzguitest_fakes.h"
#include "registration/Parser.h"

namespace {

// The world of the map program as far as a parse reaches: the records and
// tables of the registration code are real, and the manager holds the rule
// table every parse interns its rules in (without one, the rules a parse
// made belonged to nobody).
void installParseWorld() {
    regtest::installWorld();
    static RuleTab* rules = new RuleTab;
    qzfake::onCall<RuleTab*>("AppManager::ruleTable", [](const void*) { return rules; });
    if (appmgr == nullptr) appmgr = new AppManager;
    // The command tables are the manager's fakes: they hold what they are
    // given, as the real ones do, for the life of the process.
    static std::vector<Command*>& commands = *new std::vector<Command*>;
    qzfake::onCall<void, Command*>("CommandList::add", [](const void*, Command* c) { commands.push_back(c); });
    // The command records are the manager's fakes too: their end frees the
    // texts the parse gave them, as the real one does.
    qzfake::onCall<void>("Command::~Command", [](const void* c) {
        free(static_cast<const Command*>(c)->commandLine);
        free(static_cast<const Command*>(c)->appName);
    });
}

}  // namespace

int registrationParseOne(const uint8_t* data, size_t size) {
    static bool ready = false;
    static int parses = 0;
    if (!ready) {
        installParseWorld();
        regtest::addField(1, "isNode", 2, 4);
        regtest::addField(4, "vendor", 4, 4);
        regtest::addField(5, "selName", 3, 2);
        regtest::addField(9, "count", 1, 0);
        ready = true;
    }
    // The fakes record every call: their log starts again now and then so it
    // does not grow without end (a long run ended out of memory). Forgetting
    // the log forgets the fakes' answers too, so the world is set up again.
    // The registry's tables stay, as in the map program: what a parse handed
    // them is theirs, and the leak checker finds it reachable there.
    if (++parses % 64 == 0) {
        qzfake::clear();
        installParseWorld();
    }
    std::string path = "/tmp/fuzz-input.reg";
    if (FILE* f = fopen(path.c_str(), "wb")) {
        fwrite(data, 1, size, f);
        fclose(f);
        delete new Parser(path.c_str(), parseAppFile, 0, 0, 0);
        delete new Parser(path.c_str(), parseSymbolFile, 0, 0, 0);
    }
    std::string text(reinterpret_cast<const char*>(data), size);
    delete new Parser(text.c_str(), parseAppText, 0, 0, 0);
    delete new Parser(text.c_str(), parseStringExpression, 0, 0, 0);
    regtest::takeMessages();
    return 0;
}
