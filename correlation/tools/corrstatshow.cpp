// corrstatshow: an object's newest correlation state (CorrStat1, kept by
// StateShift) in the beeping message box. Run from a map menu it takes the
// object from the selection the map program hands its commands.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/program_run.h"
#include "qzwdb.h"

namespace {

// The box shows the message's words; the selection name and the value come
// from outside and go in as arguments, never through a shell.
int showNote(const std::string& message) {
    std::vector<std::string> argv = {"/usr/QZ/bin/xnote", "-bg", "skyblue"};
    for (std::string& w : splitWords(message)) argv.push_back(w);
    return runProgram(argv);
}

}  // namespace

int main(int argc, char** argv) {
    // No selection name begins with "-": such a word is an option, and there
    // are none.
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        std::fputs("usage: corrstatshow [selection_name]\n", stderr);
        return 2;
    }
    if (QZwDbInit() != 0) {
        std::printf("qzwinit failed: %s\n", QZwErrorMsg(QZwError()));
        return 1;
    }
    QZwFieldId field = QZwDbFieldNameToFieldId("CorrStat1");

    std::string name;
    if (argc > 1) {
        name = argv[1];
    } else if (const char* selection = std::getenv("QZwSelection1")) {
        name = selection;
        name = name.substr(0, name.find(':'));
    }
    if (name.empty()) {
        showNote("Object selection name not specified");
        QZwDone();
        return 1;
    }

    // An object the database does not know has no status to show: the
    // operator is told so, and the exit says it.
    QZwObjectId object = QZwDbSelectionNameToObjectId(name.c_str());
    if (object == 0) {
        showNote("Object " + name + " is not in the object database");
        QZwDone();
        return 1;
    }
    char* value = field ? QZwDbGetFieldStringValue(object, field) : nullptr;
    std::string message = !value || std::strcmp(value, " ") == 0
                              ? std::string("No Correlation Status")
                              : "The current correlation status is: " + std::string(value);
    std::free(value);
    showNote(message);
    QZwDone();
    return 0;
}
