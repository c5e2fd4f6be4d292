// The help menu: each entry asks the applications that show help for one
// topic of the program's own help, and tells the operator when nobody can.
#include <string>

#include "appmgr/Requests.h"
#include "dialogs/MessageBoxes.h"
#include "qzcat.h"
#include "qzwdb.h"
#include "registration/MapCommands.h"

namespace {

// The library's code for "nobody serves help requests".
const int noHelpHandler = 1;

}  // namespace

void ShowHelp(int kind, const char* topic) {
    if (qzwSendHelpRequest(nullptr, static_cast<unsigned long>(kind), topic) == 0) return;
    const int error = QZwError();
    if (error == noHelpHandler) {
        showErrorDialog(_qzwMsg(5, 60, "The help system is currently unavailable."), nullptr);
        return;
    }
    std::string text = _qzwMsg(5, 61, "Unable to display help information");
    if (error != 0) {
        const char* reason = QZwErrorMsg(error);
        text += ":\n";
        if (reason != nullptr) text += reason;
    }
    showErrorDialog(text.c_str(), nullptr);
}

void FunctionIndex(Widget, int, XtPointer) { ShowHelp(helpKindIndex, _qzwMsg(5, 62, "Functions/INDEX")); }
void TaskIndex(Widget, int, XtPointer) { ShowHelp(helpKindIndex, _qzwMsg(5, 63, "Tasks/INDEX")); }
void Glossary(Widget, int, XtPointer) { ShowHelp(helpKindIndex, _qzwMsg(5, 64, "Glossary/INDEX")); }
void ProductHelp(Widget, int, XtPointer) { ShowHelp(helpKindFile, _qzwMsg(5, 65, "Dialogs/prodhelp.dbx")); }
void HelpOnHelp(Widget, int, XtPointer) { ShowHelp(helpKindFile, _qzwMsg(5, 66, "Dialogs/hlponhelp.dbx")); }
void HelpOnKeys(Widget, int, XtPointer) { ShowHelp(helpKindFile, _qzwMsg(5, 67, "Dialogs/hlponkeys.dbx")); }
