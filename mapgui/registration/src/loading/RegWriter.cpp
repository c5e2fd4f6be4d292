// The text of an application's registration as the registration reader reads
// it back: header, application statements, menus, actions, tools, and the
// statements the registry keeps without acting on them (the bare string and
// the enrolments), so that a saved file holds everything the old one held.
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wchar.h>

#include <set>
#include <string>

#include "appmgr/Command.h"
#include "appmgr/Rules.h"
#include "model/Exit.h"
#include "qzwdb.h"
#include "registration/App.h"
#include "registration/AppInfo.h"
#include "registration/Enrollment.h"
#include "registration/Menu.h"
#include "registration/MenuFunctions.h"
#include "registration/MenuItem.h"
#include "registration/RegFiles.h"
#include "registration/RegWork.h"
#include "registration/ToolItem.h"
#include "src/loading/RegWriterParts.h"

namespace {

// Limit on the escaped text itself; the terminating null comes on top of it. escapeRegString
// checks this bound before each copy, so the null lands at index 8192 at the latest.
constexpr size_t kEscapeBytes = 8192;
// One shared buffer: each escaped text has to be printed before the next one is made. That is why
// no fprintf here takes two escapeRegString results; both arguments would point to the later text.
char escapeBuffer[kEscapeBytes + MB_LEN_MAX + 1];

// The menus already written in this registration: a menu reached by several
// cascades is written once, or each save would double its items.
using WrittenMenus = std::set<std::string>;
// Points at the set owned by the writeRegistration call in progress and is null outside one. With
// no set, a menu writer called on its own writes whatever it is given.
WrittenMenus* writtenMenus = nullptr;

// True means the caller should write the menu now. The name is recorded in the same step, so
// asking is also marking: for a menu "Edit" reached by two cascades the first call returns true
// and the second false. A null name is never recorded and always gets true.
bool markWritten(const char* menuName) {
    if (writtenMenus == nullptr || menuName == nullptr)
        return true;
    return writtenMenus->insert(menuName).second;
}

// Each word carries its own trailing space, so the caller can print the quoted command line
// straight after. Flags 5 (0x1 and 0x4) give "-Initial -Restart ", and flags 0 give nothing.
void writeCommandFlags(FILE* file, const Command* command) {
    fprintf(file, "%s%s%s", (command->flags & 0x1) != 0 ? "-Initial " : "", (command->flags & 0x2) != 0 ? "-Shared " : "",
            (command->flags & 0x4) != 0 ? "-Restart " : "");
}

// The field's name in the object database, a new text; null when the field is
// not known there (such a binding cannot be written back).
char* fieldName(QZwFieldId id) {
    QZwFieldInfo* info = QZwDbGetFieldInfo(id);
    if (info == nullptr)
        return nullptr;
    // Copied because the name belongs to the info record, which is released on the next line. The
    // caller frees the copy.
    char* name = info->field_name != nullptr ? strdup(info->field_name) : nullptr;
    QZwDbFreeFieldInfo(info);
    return name;
}

void writeNameFields(FILE* file, const char* indent, QZwFieldBindList* bindings) {
    if (bindings == nullptr || bindings->count <= 0)
        return;
    // Counts the names written, not the bindings seen, because a field unknown to the database is
    // skipped. With three bindings of which the first is unknown, the second still opens the
    // statement and only the third gets a comma. If none is known, no statement is written at all.
    int written = 0;
    for (int i = 0; i < bindings->count; ++i) {
        char* name = fieldName(bindings->fields[i].field_id);
        if (name == nullptr)
            continue;
        if (written == 0)
            fprintf(file, "%sNameField ", indent);
        fprintf(file, "%s\"%s\"", written == 0 ? "" : ", ", escapeRegString(name));
        free(name);
        ++written;
    }
    if (written > 0)
        fputs(";\n", file);
}

// The array ends at a null pointer. Every line is followed by a comma, the last one too, and an
// array without lines still gives an empty block; only a null array writes nothing.
void writeLines(FILE* file, const char* keyword, char** lines) {
    if (lines == nullptr)
        return;
    fprintf(file, "    %s {\n", keyword);
    for (char** l = lines; *l != nullptr; ++l)
        fprintf(file, "        \"%s\",\n", escapeRegString(*l));
    fputs("    }\n", file);
}

const char* onOff(int on) { return on != 0 ? "On" : "Off"; }

// Returns the first value bound to the field, or null. The pointer leads into the defaults list,
// so the caller must not free it.
QZwFieldValue* defaultValueOf(QZwFieldBindList* defaults, QZwFieldId id) {
    if (defaults == nullptr)
        return nullptr;
    for (int i = 0; i < defaults->count; ++i)
        if (defaults->fields[i].field_id == id)
            return defaults->fields[i].field_val;
    return nullptr;
}

// Only single values of the four types below can be written; a list or another type leaves the
// statement out. Enum values go out by name rather than number, and Booleans are reduced to 0 or
// 1.
void writeDefaultValue(FILE* file, const char* in, QZwFieldId id, const QZwFieldValue* value) {
    if (value == nullptr || value->is_list != 0)
        return;
    switch (value->field_type) {
    case qzwStringField:
        if (value->un.string_val != nullptr)
            fprintf(file, "%sDefaultValue \"%s\";\n", in, escapeRegString(value->un.string_val));
        break;
    case qzwEnumField: {
        char* name = QZwDbGetEnumName(id, value->un.enum_val);
        if (name != nullptr)
            fprintf(file, "%sDefaultValue \"%s\";\n", in, escapeRegString(name));
        // Freeing has to wait until the name is printed; when the lookup gave null, free does
        // nothing.
        free(name);
        break;
    }
    case qzwIntField:
        fprintf(file, "%sDefaultValue %d;\n", in, value->un.int_val);
        break;
    case qzwBooleanField:
        fprintf(file, "%sDefaultValue %d;\n", in, value->un.bool_val != 0 ? 1 : 0);
        break;
    default:
        break;
    }
}

// Writes one field's block, and in it only the settings that differ from a freshly constructed
// EnrolledField. A field whose name the database does not know is left out whole, since the block
// is headed by that name.
void writeEnrolledField(FILE* file, const std::string& indent, EnrolledField* field, QZwFieldBindList* defaults) {
    char* name = fieldName(field->fieldId());
    if (name == nullptr)
        return;
    const char* in = indent.c_str();
    const std::string inner = indent + "    ";
    const char* st = inner.c_str();
    fprintf(file, "%sField \"%s\"\n%s{\n", in, escapeRegString(name), in);
    free(name);
    // Supplies the defaults for the comparisons below, so a changed default in EnrolledField also
    // changes which statements are written.
    const EnrolledField plain;
    if (field->label() != nullptr)
        fprintf(file, "%sLabel \"%s\";\n", st, escapeRegString(field->label()));
    if (field->noDisplay() != plain.noDisplay())
        fprintf(file, "%sNoDisplay %s;\n", st, onOff(field->noDisplay()));
    if (field->immediateVerify() != plain.immediateVerify())
        fprintf(file, "%sImmediateVerify %s;\n", st, onOff(field->immediateVerify()));
    int x, y, w, h;
    field->geometry(&x, &y, &w, &h);
    // Any size brings all four numbers, even when the position is the default one. Without a size
    // only a changed position is written: x 10, y 20, w 0, h 0 gives "Geometry 10, 20;".
    if (w != 0 || h != 0)
        fprintf(file, "%sGeometry %d, %d, %d, %d;\n", st, x, y, w, h);
    else if (x != plain.x_ || y != plain.y_)
        fprintf(file, "%sGeometry %d, %d;\n", st, x, y);
    static const char* const editPolicies[] = {"Edit", "NoEdit", "EditOnCreation"};
    // The range test guards the table lookup. A policy outside 0 to 2 writes no statement; the two
    // policies below follow the same pattern, and a new policy value needs both a new word in its
    // table and a wider limit.
    if (field->editPolicy() != plain.editPolicy() && field->editPolicy() >= 0 && field->editPolicy() <= 2)
        fprintf(file, "%sEditPolicy %s;\n", st, editPolicies[field->editPolicy()]);
    static const char* const selectionPolicies[] = {"None", "Single", "Multiple"};
    if (field->listSelectionPolicy() != plain.listSelectionPolicy() && field->listSelectionPolicy() >= 0 &&
        field->listSelectionPolicy() <= 2)
        fprintf(file, "%sListSelectionPolicy %s;\n", st, selectionPolicies[field->listSelectionPolicy()]);
    static const char* const integerPolicies[] = {"Integer", "Unsigned", "Hex", "Octal", "IPAddr"};
    if (field->integerDisplayPolicy() != plain.integerDisplayPolicy() && field->integerDisplayPolicy() >= 0 &&
        field->integerDisplayPolicy() <= 4)
        fprintf(file, "%sIntegerDisplayPolicy %s;\n", st, integerPolicies[field->integerDisplayPolicy()]);
    if (field->editPosition() != plain.editPosition())
        fprintf(file, "%sEditPosition %d;\n", st, field->editPosition());
    if (defaults != nullptr)
        writeDefaultValue(file, st, field->fieldId(), defaultValueOf(defaults, field->fieldId()));
    fprintf(file, "%s}\n", in);
}

// The statements of one rule's block: the enrolment's own settings, then its
// fields.
void writeEnrollmentBody(FILE* file, const std::string& indent, Enrollment* e, QZwFieldBindList* defaults) {
    const char* in = indent.c_str();
    if (e->scale != 0)
        fprintf(file, "%sScale %d;\n", in, e->scale);
    if (e->initialVerify() != 0)
        fprintf(file, "%sInitialVerify On;\n", in);
    if (e->helpFile() != nullptr)
        fprintf(file, "%sHelpFile \"%s\";\n", in, escapeRegString(e->helpFile()));
    if (e->helpIndex() != nullptr)
        fprintf(file, "%sHelpIndex \"%s\";\n", in, escapeRegString(e->helpIndex()));
    if (e->enrolledFields() == nullptr)
        return;
    EnrolledFieldListIter it(e->enrolledFields());
    for (EnrolledField* f = it++; f != nullptr; f = it++)
        writeEnrolledField(file, indent, f, defaults);
}

// Folds a missing rule and a rule without text into one null, so callers need a single test. The
// result is the rule's own text, not the escape buffer, so two of them can go into one fprintf.
const char* ruleText(const Rule* rule) { return rule != nullptr && rule->text != nullptr ? rule->text : nullptr; }

}  // namespace

// Walks the text by characters of the current locale, not by bytes, so a byte inside a multibyte
// character that happens to equal a quote or backslash is not escaped. The text a"b becomes a\"b,
// four bytes for three. Null gives an empty text.
const char* escapeRegString(const char* text) {
    size_t out = 0;
    if (text != nullptr) {
        mbstate_t state;
        memset(&state, 0, sizeof state);
        size_t left = strlen(text);
        const char* in = text;
        while (left > 0) {
            wchar_t wc;
            size_t n = mbrtowc(&wc, in, left, &state);
            // Invalid and incomplete sequences come back as the two largest size_t values, so they
            // must be caught before n is used as a length. What was copied up to that point is
            // kept.
            if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2) || n == 0)
                break;
            bool quote = n == 1 && (*in == '"' || *in == '\\');
            // Counts the backslash together with its character, so the cut never falls between
            // them. At out 8191 a quote would need 8193 bytes, and the text ends at 8191.
            if (out + n + (quote ? 1 : 0) > kEscapeBytes)
                break;
            if (quote)
                escapeBuffer[out++] = '\\';
            memcpy(escapeBuffer + out, in, n);
            out += n;
            in += n;
            left -= n;
        }
    }
    escapeBuffer[out] = '\0';
    return escapeBuffer;
}

// Writes one line per function, not per item: an item with two functions gives two lines with the
// same label, precedence and mnemonic, and an item without a function list gives none. A submenu
// is only named here; its own block comes from writeMenu.
void writeMenuItems(FILE* file, MenuItemList* items) {
    if (items == nullptr)
        return;
    MenuItemListIter it(items);
    for (MenuItem* item = it++; item != nullptr; item = it++) {
        if (item->functions() == nullptr)
            continue;
        ItemFuncListIter fit(item->functions());
        for (ItemFunction* f = fit++; f != nullptr; f = fit++) {
            // A negative precedence means none was set and is replaced by blanks; 0 is a real
            // value and is written. The width of three turns 50 into "< 50>".
            if (item->precedence() >= 0)
                fprintf(file, "        <%3d> ", item->precedence());
            else
                fputs("              ", file);
            if (item->isBitmapLabel())
                fputc('@', file);
            fprintf(file, "\"%s\" ", escapeRegString(item->label()));
            if (item->mnemonic() != nullptr && item->mnemonic()[0] != '\0')
                fprintf(file, "_%s", item->mnemonic());
            fprintf(file, " %s ", item->accelerator() != nullptr ? item->accelerator() : "");
            // The first target that is set wins, in the order menu, action, command, builtin. A
            // function with none of them becomes f.nothing, so the line started above is always
            // completed.
            if (f->menu() != nullptr)
                fprintf(file, "f.menu \"%s\";\n", escapeRegString(f->menu()->name()));
            else if (f->action() != nullptr)
                fprintf(file, "f.action \"%s\";\n", escapeRegString(f->action()->name()));
            else if (f->command() != nullptr)
                fprintf(file, "! \"%s\";\n", escapeRegString(f->command()));
            else if (f->builtin() != nullptr && f->builtin()->name != nullptr)
                fprintf(file, "f.%s;\n", f->builtin()->name);
            else
                fputs("f.nothing;\n", file);
        }
    }
}

// Puts the items of all menus behind this entry into one MenuBar block, without a Menu heading for
// each. Marking them as written keeps the later pass over the application's menus from repeating
// them; a menu that was already marked adds nothing to the block.
void writeMenuBar(FILE* file, MenuItem* entry) {
    fputs("    MenuBar ", file);
    if (entry->precedence() >= 0)
        fprintf(file, "<%3d> ", entry->precedence());
    fprintf(file, "\"%s\" ", escapeRegString(entry->label()));
    if (entry->mnemonic() != nullptr && entry->mnemonic()[0] != '\0')
        fprintf(file, "_%s", entry->mnemonic());
    fputs("\n    {\n", file);
    if (entry->functions() != nullptr) {
        ItemFuncListIter it(entry->functions());
        for (ItemFunction* f = it++; f != nullptr; f = it++)
            if (f->menu() != nullptr && markWritten(f->menu()->name()))
                writeMenuItems(file, f->menu()->items());
    }
    fputs("    }\n", file);
}

// Accepts null because writeCascadeMenus passes on the menu of every function, including functions
// that have none. A name that was already written is skipped silently.
void writeMenu(FILE* file, Menu* menu) {
    if (menu == nullptr || !markWritten(menu->name()))
        return;
    fprintf(file, "    Menu \"%s\"\n", escapeRegString(menu->name()));
    fputs("    {\n", file);
    writeMenuItems(file, menu->items());
    fputs("    }\n", file);
}

void writeCascadeMenus(FILE* file, MenuItem* item) {
    if (item->functions() == nullptr)
        return;
    ItemFuncListIter it(item->functions());
    for (ItemFunction* f = it++; f != nullptr; f = it++)
        writeMenu(file, f->menu());
}

void writeObjectMenuItem(FILE* file, MenuItem* item) {
    // The item alone, in a list of its own, so it writes exactly as the items
    // of a menu do; the item itself is left as it was.
    MenuItemList one;
    one.add(item);
    writeMenuItems(file, &one);
    // The item still belongs to the caller's list, so it is taken out before the temporary list
    // goes out of scope.
    one.remove(item);
}

// Goes through the items twice: first all object menu items into a single block, which is written
// even when it stays empty, then the menu bar entries and cascades in list order. An item that is
// both an object menu item and a menu bar entry appears in both places.
void writeMenus(FILE* file, MenuItemList* items) {
    fputs("    ObjectMenu\n    {\n", file);
    if (items != nullptr) {
        MenuItemListIter it(items);
        for (MenuItem* item = it++; item != nullptr; item = it++)
            if (item->isObjectMenuItem())
                writeObjectMenuItem(file, item);
    }
    fputs("    }\n", file);
    if (items == nullptr)
        return;
    MenuItemListIter it(items);
    for (MenuItem* item = it++; item != nullptr; item = it++) {
        // The menu bar test comes first, so a menu bar entry that cascades gets a MenuBar block
        // rather than separate Menu blocks.
        if (item->isMenuBarItem())
            writeMenuBar(file, item);
        else if (item->functions() != nullptr && item->functions()->kind() == funcCascade)
            writeCascadeMenus(file, item);
    }
}

void writeActions(FILE* file, ActionList* actions) {
    if (actions == nullptr)
        return;
    ActionListIter it(actions);
    for (Action* a = it++; a != nullptr; a = it++) {
        fprintf(file, "    Action \"%s\"\n", escapeRegString(a->name()));
        fputs("    {\n", file);
        if (ruleText(a->selectionRule) != nullptr)
            fprintf(file, "        SelectionRule %s;\n", ruleText(a->selectionRule));
        // Negative limits are unset and stay out of the file, while 0 is a limit and is written.
        if (a->minSelected >= 0)
            fprintf(file, "        MinSelected %d;\n", a->minSelected);
        if (a->maxSelected >= 0)
            fprintf(file, "        MaxSelected %d;\n", a->maxSelected);
        if (a->security != 0)
            fputs("        Security;\n", file);
        if (a->callbackArgs != nullptr)
            fprintf(file, "        CallbackArgs \"%s\";\n", escapeRegString(a->callbackArgs));
        if (a->command != nullptr && a->command->commandLine != nullptr) {
            fputs("        Command ", file);
            writeCommandFlags(file, a->command);
            fprintf(file, "\"%s\";\n", escapeRegString(a->command->commandLine));
        }
        writeNameFields(file, "        ", a->nameField());
        if (a->helpFile != nullptr)
            fprintf(file, "        HelpFile \"%s\";\n", escapeRegString(a->helpFile));
        fputs("    }\n", file);
    }
}

// Spreads one tool over several Tool blocks: the first holds its look and selection mechanism,
// then one follows for each function that has an action. A tool with two actions gives three
// blocks.
void writeTool(FILE* file, ToolItem* tool) {
    // Every block of the tool repeats this heading, so label and precedence stay the same in all
    // of them.
    auto open = [&]() {
        fputs("    Tool ", file);
        if (tool->precedence() >= 0)
            fprintf(file, "<%3d> ", tool->precedence());
        fprintf(file, "\"%s\" ", escapeRegString(tool->label()));
        fputs("    {\n", file);
    };
    open();
    // The blank after the newline is the first column of the next line's indent; the Icon texts
    // below bring the other seven. Without an icon the default case ends that line.
    fprintf(file, "        LabelColor \"%s\";\n ", escapeRegString(tool->labelColor()));
    switch (tool->iconKind()) {
    case toolIconSolid:
        fputs("       Icon Solid ", file);
        fprintf(file, " \"%s\" ;\n", escapeRegString(tool->iconColor()));
        break;
    case toolIconGif:
        fputs("       Icon Gif ", file);
        fprintf(file, " \"%s\" ;\n", escapeRegString(tool->iconFile()));
        break;
    case toolIconBitmap:
        fputs("       Icon Bitmap ", file);
        fprintf(file, " \"%s\" ;\n", escapeRegString(tool->iconFile()));
        break;
    default:
        fputc('\n', file);
        break;
    }
    if (tool->dragBitmap() != nullptr) {
        fputs("        DragBitmap ", file);
        fprintf(file, " \"%s\" ;\n", escapeRegString(tool->dragBitmap()));
    }
    // The statement needs at least one mechanism: a tool without any would
    // read back as a syntax error and lose its whole application.
    if (tool->isDoubleClick() || tool->acceptsDragDrop() || tool->isSingleClick()) {
        fputs("        SelectionMechanism ", file);
        // Tells whether a mechanism has already been written and a comma is needed. A tool with
        // double and single click gives " double-click ,single-click;".
        bool any = false;
        if (tool->isDoubleClick()) {
            fputs(" double-click ", file);
            any = true;
        }
        if (tool->acceptsDragDrop()) {
            fputs(any ? ",drag-drop " : " drag-drop ", file);
            any = true;
        }
        if (tool->isSingleClick())
            fputs(any ? ",single-click" : " single-click", file);
        fputs(";\n", file);
    }
    fputs("    }\n", file);
    if (tool->functions() == nullptr)
        return;
    ItemFuncListIter it(tool->functions());
    for (ItemFunction* f = it++; f != nullptr; f = it++) {
        if (f->action() == nullptr)
            continue;
        open();
        fprintf(file, "        Action \"%s\";\n", escapeRegString(f->action()->name()));
        fputs("    }\n", file);
    }
}

void writeTools(FILE* file, ToolItemList* tools) {
    if (tools == nullptr)
        return;
    ToolItemListIter it(tools);
    for (ToolItem* t = it++; t != nullptr; t = it++)
        writeTool(file, t);
}

// Each kind has its own block shape: the add and describe kinds need one rule, Connect needs two,
// and Configuration has no If level. An enrolment lacking a rule it needs is left out, as is any
// other kind.
void writeEnrollments(FILE* file, App* app) {
    if (app->enrollments() == nullptr)
        return;
    EnrollmentListIter it(app->enrollments());
    for (Enrollment* e = it++; e != nullptr; e = it++) {
        switch (e->kind()) {
        case EnrollAdd:
        case EnrollDescribe:
        case EnrollAddDescribe: {
            // A rule-less enrolment of these kinds cannot be written as an If.
            if (ruleText(e->rule) == nullptr)
                break;
            // Indexed by the kind itself, so the order here must match the values of EnrollAdd,
            // EnrollDescribe and EnrollAddDescribe.
            static const char* const kinds[] = {"Add", "Describe", "Add, Describe"};
            // Rule texts go out unquoted and unescaped, since they stand in the statement as
            // expressions rather than strings.
            fprintf(file, "    Enroll %s\n    {\n        If %s\n        {\n", kinds[e->kind()], ruleText(e->rule));
            writeEnrollmentBody(file, "            ", e, nullptr);
            fputs("        }\n    }\n", file);
            break;
        }
        case EnrollConnect:
            if (ruleText(e->rule) == nullptr || ruleText(e->secondRule) == nullptr)
                break;
            fprintf(file, "    Enroll Connect\n    {\n        If %s, %s\n        {\n", ruleText(e->rule),
                    ruleText(e->secondRule));
            writeEnrollmentBody(file, "            ", e, nullptr);
            fputs("        }\n    }\n", file);
            break;
        case EnrollConfiguration:
            // The defaults live with the application, not the enrolment.
            fputs("    Enroll Configuration\n    {\n", file);
            // One indent level less than the other kinds because there is no If block, and the
            // only call that passes defaults.
            writeEnrollmentBody(file, "        ", e, app->defaultConfigValues());
            fputs("    }\n", file);
            break;
        default:
            break;
        }
    }
}

// Writes one whole application block. The order matters for menus: writeMenus has to run before
// the pass over app->menus(), because whichever reaches a menu first marks it. The other way
// round, the MenuBar blocks would come out empty.
void writeRegistration(App* app, FILE* file) {
    if (app == nullptr || file == nullptr)
        return;
    WrittenMenus menus;
    // The previous set is remembered and put back at the end, since this one lives on the stack. A
    // return added between here and the end must restore it too, or writtenMenus would point at a
    // dead set.
    WrittenMenus* outer = writtenMenus;
    writtenMenus = &menus;

    // Names the application holding the registration lock, if there is one, and otherwise this
    // program. If neither gives a name, the header shows an empty one.
    const char* savedBy = nullptr;
    if (RegWork::regwork != nullptr && RegWork::regwork->lockHolder() != nullptr &&
        RegWork::regwork->lockHolder()->application != nullptr)
        savedBy = RegWork::regwork->lockHolder()->application->name();
    if (savedBy == nullptr)
        savedBy = getAppName();
    // Starts empty so that the header still prints when the local time cannot be determined.
    char date[256] = "";
    time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local) != nullptr)
        strftime(date, sizeof date, "%c", &local);
    fprintf(file, "/*\n\tSaved by: %s\n\t    Date: %s\n*/\n\n", savedBy != nullptr ? savedBy : "", date);

    fprintf(file, "Application \"%s\"", escapeRegString(app->name()));
    if (app->parentName() != nullptr)
        fprintf(file, " : \"%s\"", escapeRegString(app->parentName()));
    fputs("\n{\n", file);
    if (app->version() != nullptr)
        fprintf(file, "    Version \"%s\";\n", escapeRegString(app->version()));
    writeLines(file, "Description", app->description());
    writeLines(file, "Copyright", app->copyright());
    if (app->helpDirectory() != nullptr)
        fprintf(file, "    HelpDirectory \"%s\";\n", escapeRegString(app->helpDirectory()));
    if (app->verificationKey() != nullptr)
        fprintf(file, "    \"%s\";\n", escapeRegString(app->verificationKey()));
    if (app->command() != nullptr && app->command()->commandLine != nullptr) {
        fputs("    Command ", file);
        writeCommandFlags(file, app->command());
        fprintf(file, "\"%s\";\n", escapeRegString(app->command()->commandLine));
    }
    writeNameFields(file, "    ", app->nameField());
    writeMenus(file, app->menuItems());
    // Menus no item cascades to are still part of the registration.
    if (app->menus() != nullptr) {
        MenuListIter it(app->menus());
        for (Menu* m = it++; m != nullptr; m = it++)
            writeMenu(file, m);
    }
    writeActions(file, app->actions());
    writeTools(file, app->toolItems());
    writeEnrollments(file, app);
    fputs("}\n\n", file);

    writtenMenus = outer;
}

void printAppRegistration(App* app) {
    writeRegistration(app, stdout);
    // Pushes the text out at once instead of leaving it in the stdout buffer.
    fflush(stdout);
}
