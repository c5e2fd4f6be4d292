// One fuzz input through the scanner and grammar: as an application file
// (every byte, NUL included) and as each kind of registration text.
#include "parse_one.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "../RegDriver.h"
#include "qzguitest_fakes.h"
#include "registration/Parser.h"

int registrationParseOne(const uint8_t* data, size_t size) {
    static bool ready = false;
    static int parses = 0;
    if (!ready) {
        regtest::installWorld();
        regtest::addField(1, "isNode", 2, 4);
        regtest::addField(4, "vendor", 4, 4);
        regtest::addField(5, "selName", 3, 2);
        regtest::addField(9, "count", 1, 0);
        ready = true;
    }
    // The tables of every parse stay for the process, and the fakes record
    // every call: start both again now and then so they do not grow without
    // end (a long run ended out of memory). Forgetting the log forgets the
    // fakes' answers too, so the world is set up again.
    if (++parses % 64 == 0) {
        regtest::forgetRegistry();
        qzfake::clear();
        regtest::installWorld();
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
