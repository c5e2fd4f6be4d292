// A small map application for the end-to-end tests of the map program's
// application server. The map program starts it from a registration file; it
// joins the session and then runs steps: first those of its command line
// after its name (separated by "+", which no shell takes for its own), then
// whatever the test writes to its command pipe, one step a line. What it
// sees goes as plain lines, in the order it happened, to its report file:
// the events with their payloads, the actions, alerts and help requests it
// is handed, and each step's call results and error codes.
//
//   qzw_test_mapapp NAME [STEP [ARG...] [+ STEP ...]]
//
// The report is /tmp/mapapp/NAME.log, the command pipe /tmp/mapapp/NAME.cmd
// (both under MAPAPP_DIR when that is set). It links with libqzw alone.
// The registration update steps (lock, newitem, additem, save, ...) take
// their texts separated by "|" (labels hold blanks); they come through the
// command pipe only, never through a shell.
//
// As a verifying peer it answers the program's questions of an add (event
// 9), a connection (11) and a description (7) as the step "answer" last set
// them for that question: valid or invalid with a message, with or without
// asking to become one of the new symbol's applications, with a selection
// name of its own among the answered values, or not at all; it reports the
// questions and the confirmations that follow (events 8, 10, 12) with the
// values they carry:
//
//   answer add|connect|describe | valid|invalid|none | claim|- | NAME|- | MESSAGE
//   stray add|connect|describe        (an answer that nobody asked for)
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "qzwapi.h"
#include "step_pipe.h"

namespace {

int reportFd = -1;
int commandFd = -1;
std::string pending;      // a command line not yet ended by its newline
QZwMapInfo* map = nullptr;
long closeAckTime = 0;     // what this application answers to a map close
bool ackOnClose = false;
std::vector<QZwSymbolId> symbols;   // of the create step, by description
std::vector<QZwObjectId> objects;
// How this application answers the program's question before a delete
// (event 13): "yes" keeps every symbol deletable, "no" refuses every one,
// "none" (the start) leaves the question unanswered.
std::string verdict = "none";

// How this application answers one kind of question, as the step "answer"
// sets it: "valid", "invalid" or "none" (no answer at all, the start).
struct Answer {
    std::string verdict = "none";
    bool claim = false;          // asks to become one of the new symbol's applications
    std::string selectionName;   // set among the answered values when not empty
    std::string message;
};
Answer addAnswer, connectAnswer, describeAnswer;

// One line in one write: the test reads the file while it grows.
void say(const std::string& line) {
    std::string text = line + "\n";
    if (reportFd < 0) return;
    for (size_t done = 0; done < text.size();) {
        ssize_t n = write(reportFd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

std::string result(int rc) { return "rc=" + std::to_string(rc) + " err=" + std::to_string(QZwError()); }

std::string text(const char* s) { return s != nullptr ? s : "(null)"; }

// The names of the true Boolean fields among the values, joined by "+".
std::string trueFields(const QZwFieldBindList* values) {
    std::string out;
    for (int i = 0; values != nullptr && i < values->count; ++i) {
        const QZwFieldValue* v = values->fields[i].field_val;
        if (v == nullptr || v->is_list || v->field_type != qzwBooleanField || !v->un.bool_val) continue;
        char* name = QZwDbFieldIdToFieldName(values->fields[i].field_id);
        out += (out.empty() ? "" : "+") + std::string(name != nullptr ? name : "?");
        free(name);
    }
    return out;
}

std::string objectsOf(const QZwObjectList* l) {
    std::ostringstream out;
    for (int i = 0; l != nullptr && i < l->count; ++i) {
        const QZwObjectInfo& o = l->objects[i];
        out << (i ? "," : "") << o.object_id << "/" << o.object_status << "/" << o.compound_status;
        if (o.field_values != nullptr) out << "/" << trueFields(o.field_values);
    }
    return out.str();
}

std::string symbolsOf(const QZwSymbolList* l) {
    std::ostringstream out;
    for (int i = 0; l != nullptr && i < l->count; ++i) {
        const QZwSymbolInfo& s = l->symbols[i];
        out << (i ? "," : "") << s.symbol_id << "/" << s.object.object_id << "/" << s.submap_id << "/"
            << text(s.symbol_label) << "/" << s.symbol_status << "/" << s.symbol_variety;
    }
    return out.str();
}

std::string submapsOf(const QZwSubmapList* l) {
    std::ostringstream out;
    for (int i = 0; l != nullptr && i < l->count; ++i)
        out << (i ? "," : "") << l->submaps[i].submap_id << "/" << l->submaps[i].parent_object_id << "/"
            << text(l->submaps[i].submap_name);
    return out.str();
}

// ---- what the map program hands over --------------------------------------------------

void endSession(void*, int kind, int normalEnd) {
    say("event " + std::to_string(kind) + " normal=" + std::to_string(normalEnd));
}

void mapClose(void*, int kind, QZwMapInfo* closing, long closeTime) {
    say("event " + std::to_string(kind) + " map=" + text(closing ? closing->map_name : nullptr) +
        " time=" + std::to_string(closeTime));
    if (!ackOnClose) return;
    int rc = QZwAckMapClose(closing, closeAckTime);
    say("ackclose time=" + std::to_string(closeAckTime) + " " + result(rc));
}

void objectList(void*, int kind, QZwMapInfo*, QZwObjectList* l) {
    say("event " + std::to_string(kind) + " objects=" + objectsOf(l));
}

void symbolList(void*, int kind, QZwMapInfo*, QZwSymbolList* l) {
    say("event " + std::to_string(kind) + " symbols=" + symbolsOf(l));
}

void submapList(void*, int kind, QZwMapInfo*, QZwSubmapList* l) {
    say("event " + std::to_string(kind) + " submaps=" + submapsOf(l));
}

void submapOne(void*, int kind, QZwMapInfo*, QZwSubmapInfo* s) {
    say("event " + std::to_string(kind) + " submap=" + std::to_string(s ? s->submap_id : 0));
}

void otherKind(void*, int kind, ...) { say("event " + std::to_string(kind)); }

void deleteQuestion(void*, int kind, QZwMapInfo* asked, QZwSymbolVerifyList* l) {
    std::ostringstream line;
    line << "event " << kind << " symbols=";
    for (int i = 0; l != nullptr && i < l->count; ++i) line << (i ? "," : "") << l->symbols[i].symbol_id;
    line << " verdict=" << verdict;
    say(line.str());
    if (verdict == "none" || l == nullptr) return;
    QZwSymbolVerifyList answer{l->count, nullptr};
    std::vector<QZwSymbolVerify> entries(l->symbols, l->symbols + l->count);
    for (QZwSymbolVerify& e : entries) e.verified = verdict == "yes" ? 1 : 0;
    answer.symbols = entries.empty() ? nullptr : entries.data();
    say("verified " + result(QZwVerifyDeleteSymbols(asked != nullptr ? asked : map, &answer)));
}


QZwFieldBinding* selectionName(const char* name);

// A field's name, or its id when it has none.
std::string fieldName(QZwFieldId id) {
    char* name = QZwDbFieldIdToFieldName(id);
    std::string out = name != nullptr ? name : "#" + std::to_string(id);
    free(name);
    return out;
}

std::string scalarText(int type, int intVal, const char* stringVal) {
    switch (type) {
    case qzwBooleanField: return intVal ? "true" : "false";
    case qzwStringField: return "\"" + text(stringVal) + "\"";
    default: return std::to_string(intVal);
    }
}

std::string valueText(const QZwFieldValue* v) {
    if (v == nullptr) return "(none)";
    if (!v->is_list) return scalarText(v->field_type, v->un.int_val, v->field_type == qzwStringField ? v->un.string_val : nullptr);
    std::string out = "[";
    for (int i = 0; v->un.list_val != nullptr && i < v->un.list_val->count; ++i) {
        const QZwListFieldEntry& e = v->un.list_val->list[i];
        out += (i ? "," : "") +
               scalarText(v->field_type, e.un.int_val, v->field_type == qzwStringField ? e.un.string_val : nullptr);
        if (e.selected) out += "*";
    }
    return out + "]";
}

// The values as "name=value" pairs sorted by name, joined by ";": the order
// a list arrives in is the program's and may change.
std::string valuesOf(const QZwFieldBindList* l) {
    std::vector<std::string> pairs;
    for (int i = 0; l != nullptr && i < l->count; ++i)
        pairs.push_back(fieldName(l->fields[i].field_id) + "=" + valueText(l->fields[i].field_val));
    std::sort(pairs.begin(), pairs.end());
    std::string out;
    for (const std::string& p : pairs) out += (out.empty() ? "" : ";") + p;
    return out;
}

std::string objectOf(const QZwObjectInfo* o) { return o != nullptr ? std::to_string(o->object_id) : "none"; }

std::string symbolOf(const QZwSymbolInfo* s) {
    if (s == nullptr) return "none";
    std::string apps;
    for (int i = 0; i < s->apps.count; ++i) apps += (i ? "," : "") + text(s->apps.names[i]);
    return std::to_string(s->symbol_id) + " object=" + std::to_string(s->object.object_id) +
           " type=" + text(s->symbol_type) + " label=" + text(s->symbol_label) + " apps=" + apps;
}

// The answered values: those asked about, with this application's own
// selection name among them (marked changed, so that the program takes it).
QZwFieldBindList* answeredValues(const QZwFieldBindList* asked, const Answer& a) {
    QZwFieldBindList* out = QZwCopyFieldBindList(asked);
    if (out == nullptr) out = static_cast<QZwFieldBindList*>(calloc(1, sizeof(QZwFieldBindList)));
    if (out == nullptr || a.selectionName.empty()) return out;
    const QZwFieldId nameField = QZwDbFieldNameToFieldId("Selection Name");
    for (int i = 0; i < out->count; ++i) {
        QZwFieldValue* v = out->fields[i].field_val;
        if (out->fields[i].field_id != nameField || v == nullptr || v->is_list) continue;
        // The old text lies inside the library's block of the value, which
        // goes with it.
        v->un.string_val = strdup(a.selectionName.c_str());
        v->modified = 1;
        return out;
    }
    auto* grown = static_cast<QZwFieldBinding*>(realloc(out->fields, sizeof(QZwFieldBinding) * (out->count + 1)));
    QZwFieldBinding* named = selectionName(a.selectionName.c_str());
    if (grown == nullptr || named == nullptr) {
        if (grown != nullptr) out->fields = grown;
        QZwFreeFieldBinding(named);
        return out;
    }
    out->fields = grown;
    named->field_val->modified = 1;
    out->fields[out->count++] = *named;
    free(named);
    return out;
}

std::string answerNote(const Answer& a) {
    return " answer=" + a.verdict + (a.claim ? " claim" : "") +
           (a.selectionName.empty() ? "" : " name=" + a.selectionName);
}

void addQuestion(void*, int kind, QZwMapInfo* asked, QZwSubmapInfo* submap, QZwFieldBindList* capabilities,
                 QZwFieldBindList* values) {
    say("event " + std::to_string(kind) + " submap=" + std::to_string(submap ? submap->submap_id : 0) +
        " capabilities=" + valuesOf(capabilities) + " values=" + valuesOf(values) + answerNote(addAnswer));
    if (addAnswer.verdict == "none") return;
    QZwFieldBindList* answer = answeredValues(values, addAnswer);
    const int rc = QZwVerifyAdd(asked != nullptr ? asked : map, answer, addAnswer.verdict == "valid",
                                addAnswer.claim ? 1 : 0, addAnswer.message.c_str());
    say("answered " + std::to_string(kind) + " " + result(rc));
    QZwFreeFieldBindList(answer);
}

void connectQuestion(void*, int kind, QZwMapInfo* asked, QZwSubmapInfo* submap, QZwObjectInfo* from,
                     QZwObjectInfo* to, QZwFieldBindList* capabilities, QZwFieldBindList* values) {
    say("event " + std::to_string(kind) + " submap=" + std::to_string(submap ? submap->submap_id : 0) +
        " from=" + objectOf(from) + " to=" + objectOf(to) + " capabilities=" + valuesOf(capabilities) +
        " values=" + valuesOf(values) + answerNote(connectAnswer));
    if (connectAnswer.verdict == "none") return;
    QZwFieldBindList* answer = answeredValues(values, connectAnswer);
    const int rc = QZwVerifyConnect(asked != nullptr ? asked : map, from, to, answer, connectAnswer.verdict == "valid",
                                    connectAnswer.claim ? 1 : 0, connectAnswer.message.c_str());
    say("answered " + std::to_string(kind) + " " + result(rc));
    QZwFreeFieldBindList(answer);
}

void describeQuestion(void*, int kind, QZwMapInfo* asked, QZwObjectInfo* object, QZwFieldBindList* values) {
    say("event " + std::to_string(kind) + " object=" + objectOf(object) + " values=" + valuesOf(values) +
        answerNote(describeAnswer));
    if (describeAnswer.verdict == "none") return;
    QZwFieldBindList* answer = answeredValues(values, describeAnswer);
    const int rc = QZwVerifyDescribe(asked != nullptr ? asked : map, object, answer,
                                     describeAnswer.verdict == "valid", describeAnswer.message.c_str());
    say("answered " + std::to_string(kind) + " " + result(rc));
    QZwFreeFieldBindList(answer);
}

void describeConfirmed(void*, int kind, QZwMapInfo*, QZwObjectInfo* object, QZwFieldBindList* values) {
    say("event " + std::to_string(kind) + " object=" + objectOf(object) + " values=" + valuesOf(values));
}

void addConfirmed(void*, int kind, QZwMapInfo*, QZwSymbolInfo* symbol, QZwFieldBindList* capabilities,
                  QZwFieldBindList* values) {
    say("event " + std::to_string(kind) + " symbol=" + symbolOf(symbol) + " capabilities=" +
        valuesOf(capabilities) + " values=" + valuesOf(values));
}

void connectConfirmed(void*, int kind, QZwMapInfo*, QZwSymbolInfo* symbol, QZwObjectInfo* from, QZwObjectInfo* to,
                      QZwFieldBindList* capabilities, QZwFieldBindList* values) {
    say("event " + std::to_string(kind) + " symbol=" + symbolOf(symbol) + " from=" + objectOf(from) +
        " to=" + objectOf(to) + " capabilities=" + valuesOf(capabilities) + " values=" + valuesOf(values));
}

QZwCallbackProc procFor(int kind) {
    switch (kind) {
    case 1: return reinterpret_cast<QZwCallbackProc>(endSession);
    case 4: return reinterpret_cast<QZwCallbackProc>(mapClose);
    case 15: case 18: case 21: case 22: case 26: case 27: case 28: case 33: case 34:
        return reinterpret_cast<QZwCallbackProc>(objectList);
    case 14: case 17: case 23: case 24: case 25:
        return reinterpret_cast<QZwCallbackProc>(symbolList);
    case 16: case 19: return reinterpret_cast<QZwCallbackProc>(submapList);
    case 30: case 31: return reinterpret_cast<QZwCallbackProc>(submapOne);
    case 13: return reinterpret_cast<QZwCallbackProc>(deleteQuestion);
    case 7: return reinterpret_cast<QZwCallbackProc>(describeQuestion);
    case 8: return reinterpret_cast<QZwCallbackProc>(describeConfirmed);
    case 9: return reinterpret_cast<QZwCallbackProc>(addQuestion);
    case 10: return reinterpret_cast<QZwCallbackProc>(addConfirmed);
    case 11: return reinterpret_cast<QZwCallbackProc>(connectQuestion);
    case 12: return reinterpret_cast<QZwCallbackProc>(connectConfirmed);
    default: return otherKind;
    }
}

void action(void*, const char* name, const char* item, QZwObjectIdList* selection, int argc, char** argv) {
    std::string line = "action " + text(name) + " item=" + text(item) +
                       " selected=" + std::to_string(selection ? selection->count : 0) + " argc=" +
                       std::to_string(argc);
    for (int i = 0; i < argc; ++i) line += " " + text(argv[i]);
    say(line);
}

void alert(void*, unsigned long number, long, const char* app, const char* message) {
    say("alert " + std::to_string(number) + " from=" + text(app) + " text=" + text(message));
}

void help(void*, unsigned long type, long, const char* app, const char*, const char* topic) {
    say("help " + std::to_string(type) + " from=" + text(app) + " topic=" + text(topic));
}

// ---- steps ------------------------------------------------------------------------------

QZwFieldBinding* selectionName(const char* name) {
    auto* value = static_cast<QZwFieldValue*>(calloc(1, sizeof(QZwFieldValue)));
    auto* binding = static_cast<QZwFieldBinding*>(calloc(1, sizeof(QZwFieldBinding)));
    if (value == nullptr || binding == nullptr) {
        free(value);
        free(binding);
        return nullptr;
    }
    value->field_type = qzwStringField;
    value->un.string_val = strdup(name);
    binding->field_id = QZwDbFieldNameToFieldId("Selection Name");
    binding->field_val = value;
    return binding;
}

QZwSymbolCreateInfo icon(const char* type, const char* label) {
    QZwSymbolCreateInfo d{};
    d.submap_name_style = QZwSubmapById;
    d.submap_un.submap_id = map != nullptr ? map->root_submap_id : 0;
    d.symbol_variety = 1;
    d.symbol_type = const_cast<char*>(type);
    d.label = const_cast<char*>(label);
    d.status = 2;
    d.status_source = 3;
    return d;
}

// One batch: an icon of an object named by its id, one named by a name
// binding, a connection of the two by their places in the batch, and an
// icon on the first object's child submap (made by the batch).
void createBatch() {
    QZwObjectId first = QZwDbCreateObjectBySelectionName("e2e-alpha");
    QZwFieldBinding* beta = selectionName("e2e-beta");
    QZwFieldBinding* link = selectionName("e2e-link");
    QZwFieldBinding* gamma = selectionName("e2e-gamma");
    QZwSymbolCreateInfo d[4];
    // The first takes its status from its child submap and, as the second,
    // gives its object the type's capabilities.
    d[0] = icon("Network:Bus", "alpha");
    d[0].object_name_style = QZwObjectById;
    d[0].obj_un.object_id = first;
    d[0].status = 1;
    d[0].status_source = 2;
    d[0].flags = 2;
    d[1] = icon("Computer:Generic", "beta");
    d[1].object_name_style = QZwObjectByName;
    d[1].obj_un.object_name = beta;
    d[1].flags = 2;
    d[2] = QZwSymbolCreateInfo{};
    d[2].object_name_style = QZwObjectByName;
    d[2].obj_un.object_name = link;
    d[2].symbol_variety = 2;
    d[2].label = const_cast<char*>("link");
    d[2].status = 2;
    d[2].status_source = 3;
    d[2].sc_var_un.endpoints.endpoint1_name_style = QZwEndpointByIndex;
    d[2].sc_var_un.endpoints.un_endpoint1.symbol_index = 0;
    d[2].sc_var_un.endpoints.endpoint2_name_style = QZwEndpointByIndex;
    d[2].sc_var_un.endpoints.un_endpoint2.symbol_index = 1;
    d[3] = icon("Computer:Generic", "gamma");
    d[3].submap_name_style = QZwSubmapByParent;
    d[3].submap_un.parent_id = first;
    d[3].object_name_style = QZwObjectByName;
    d[3].obj_un.object_name = gamma;
    QZwSymbolCreateList list{4, d};
    QZwErrorList* answer = QZwCreateSymbols(map, &list);
    std::ostringstream line;
    line << "create " << result(answer ? answer->result : -1) << " ids=";
    symbols.clear();
    objects.clear();
    for (int i = 0; answer != nullptr && i < answer->count; ++i) {
        line << (i ? "," : "") << answer->errors[i].symbolId << "/" << answer->errors[i].error;
        symbols.push_back(answer->errors[i].symbolId);
    }
    for (QZwSymbolId s : symbols) {
        QZwSymbolInfo* info = QZwGetSymbolInfo(map, s);
        objects.push_back(info ? info->object.object_id : 0);
        QZwFreeSymbolInfo(info);
    }
    line << " objects=";
    for (size_t i = 0; i < objects.size(); ++i) line << (i ? "," : "") << objects[i];
    say(line.str());
    QZwFreeErrorList(answer);
    QZwFreeFieldBinding(beta);
    QZwFreeFieldBinding(link);
    QZwFreeFieldBinding(gamma);
}

QZwSymbolId symbolAt(const std::string& index) {
    size_t i = static_cast<size_t>(atoi(index.c_str()));
    return i < symbols.size() ? symbols[i] : 0;
}

QZwObjectId objectAt(const std::string& index) {
    size_t i = static_cast<size_t>(atoi(index.c_str()));
    return i < objects.size() ? objects[i] : 0;
}

// The rest of the words from the n-th on, joined by blanks.
std::string rest(const std::vector<std::string>& w, size_t n) {
    std::string out;
    for (size_t i = n; i < w.size(); ++i) out += (i > n ? " " : "") + w[i];
    return out;
}

// The rest of a step's line split at "|", each part trimmed: names and
// labels of the registration steps may hold blanks. An empty part or "-"
// stands for a missing text.
std::vector<std::string> parts(const std::string& line) {
    std::vector<std::string> out;
    const size_t blank = line.find(' ');
    if (blank == std::string::npos) return out;
    std::istringstream in(line.substr(blank + 1));
    for (std::string p; std::getline(in, p, '|');) {
        const size_t from = p.find_first_not_of(' ');
        const size_t to = p.find_last_not_of(' ');
        out.push_back(from == std::string::npos ? std::string() : p.substr(from, to - from + 1));
    }
    return out;
}

const char* orNull(const std::vector<std::string>& p, size_t i) {
    return i < p.size() && !p[i].empty() && p[i] != "-" ? p[i].c_str() : nullptr;
}

// A text the program handed over: reported, then released.
std::string taken(char* s) {
    std::string out = s != nullptr ? "\"" + std::string(s) + "\"" : "(null)";
    free(s);
    return out;
}

// The registration update steps; false when the step is not one of them.
bool runRegistrationStep(const std::string& step, const std::string& line, std::string* outcome) {
    const std::vector<std::string> p = parts(line);
    auto num = [&](size_t i, int fallback) { return i < p.size() && !p[i].empty() ? atoi(p[i].c_str()) : fallback; };
    if (step == "lock") {
        *outcome = result(QZwLockRegUpdates(num(0, 0)));
    } else if (step == "unlock") {
        *outcome = result(QZwUnlockRegUpdates());
    } else if (step == "save") {
        *outcome = result(QZwSaveRegUpdates(num(0, 0)));
    } else if (step == "undo") {
        *outcome = result(QZwUndoRegUpdates());
    } else if (step == "context") {                 // context NAME
        *outcome = result(QZwSetRegContext(orNull(p, 0)));
    } else if (step == "newapp") {                  // newapp NAME | COMMAND | REGISTRATION FILE
        QZwAppRegInfo info{};
        info.command = const_cast<char*>(orNull(p, 1));
        info.reg_file = const_cast<char*>(orNull(p, 2));
        *outcome = result(QZwCreateApp(orNull(p, 0), &info));
    } else if (step == "delapp") {                  // delapp NAME
        *outcome = result(QZwDeleteApp(orNull(p, 0)));
    } else if (step == "newaction") {               // newaction NAME | CALLBACK ARGS | COMMAND
        QZwActionRegInfo info{};
        info.min_selected = -1;
        info.max_selected = -1;
        info.callback_args = const_cast<char*>(orNull(p, 1));
        info.command = const_cast<char*>(orNull(p, 2));
        *outcome = result(QZwCreateAction(orNull(p, 0), &info));
    } else if (step == "newmenu") {                 // newmenu NAME
        *outcome = result(QZwCreateMenu(orNull(p, 0)));
    } else if (step == "newitem" || step == "newobjitem") {   // newitem PRECEDENCE | LABEL
        QZwMenuItemRegInfo info{};
        info.precedence = num(0, -1);
        info.label = const_cast<char*>(orNull(p, 1));
        char* id = step == "newitem" ? QZwCreateMenuItem(&info) : QZwCreateObjMenuItem(&info);
        const int err = QZwError();
        *outcome = "id=" + taken(id) + " err=" + std::to_string(err);
    } else if (step == "additem") {                 // additem MENU | ID   (MENU "-": the menu bar)
        *outcome = result(QZwAddMenuItem(orNull(p, 0), orNull(p, 1)));
    } else if (step == "addobjitem") {              // addobjitem MENU | ID
        *outcome = result(QZwAddObjMenuItem(orNull(p, 0), orNull(p, 1)));
    } else if (step == "itemfn" || step == "objitemfn") {     // itemfn ID | TYPE | ARGUMENT
        *outcome = result(step == "itemfn" ? QZwAddMenuItemFunction(orNull(p, 0), num(1, 0), orNull(p, 2))
                                           : QZwAddObjMenuItemFunction(orNull(p, 0), num(1, 0), orNull(p, 2)));
    } else if (step == "removeitem") {              // removeitem MENU | ID
        *outcome = result(QZwRemoveMenuItem(orNull(p, 0), orNull(p, 1)));
    } else if (step == "delitem") {                 // delitem ID
        *outcome = result(QZwDeleteMenuItem(orNull(p, 0)));
    } else if (step == "delmenu") {                 // delmenu NAME
        *outcome = result(QZwDeleteMenu(orNull(p, 0)));
    } else if (step == "rmitemfn") {                // rmitemfn ID | TYPE | ARGUMENT
        *outcome = result(QZwRemoveMenuItemFunction(orNull(p, 0), num(1, 0), orNull(p, 2)));
    } else if (step == "finditem") {                // finditem PATH
        char* id = QZwFindMenuItem(orNull(p, 0));
        const int err = QZwError();
        *outcome = "id=" + taken(id) + " err=" + std::to_string(err);
    } else if (step == "newtool") {                 // newtool PRECEDENCE | LABEL | ACTION | COLOUR
        QZwToolPalRegInfo info{};
        info.precedence = num(0, -1);
        info.label = const_cast<char*>(orNull(p, 1));
        info.actionId = const_cast<char*>(orNull(p, 2));
        info.iconType = QZwToolIconColor;
        info.iconColor = const_cast<char*>(orNull(p, 3));
        info.selMechanism = QZwToolSingleClick | QZwToolDoubleClick;
        *outcome = result(QZwAddToolPalItem(&info));
    } else if (step == "answer") {   // answer add|connect|describe | valid|invalid|none | claim|- | NAME|- | MESSAGE
        Answer* a = p.empty() ? nullptr
                    : p[0] == "add" ? &addAnswer
                    : p[0] == "connect" ? &connectAnswer
                    : p[0] == "describe" ? &describeAnswer : nullptr;
        if (a == nullptr) {
            *outcome = "unknown question";
            return true;
        }
        a->verdict = p.size() > 1 && (p[1] == "valid" || p[1] == "invalid") ? p[1] : "none";
        a->claim = p.size() > 2 && p[2] == "claim";
        a->selectionName = orNull(p, 3) != nullptr ? p[3] : "";
        a->message = orNull(p, 4) != nullptr ? p[4] : "";
        *outcome = "ok";
    } else if (step == "stray") {    // stray add|connect|describe: an answer nobody asked this application for
        QZwFieldBindList none{0, nullptr};
        QZwObjectInfo nothing{};
        const std::string kind = p.empty() ? "" : p[0];
        const int rc = kind == "add"       ? QZwVerifyAdd(map, &none, 1, 1, "stray")
                       : kind == "connect" ? QZwVerifyConnect(map, &nothing, nullptr, &none, 1, 1, "stray")
                                           : QZwVerifyDescribe(map, &nothing, &none, 1, "stray");
        *outcome = result(rc);
    } else if (step == "verdict") {                 // verdict yes|no|none
        verdict = !p.empty() && (p[0] == "yes" || p[0] == "no") ? p[0] : "none";
        *outcome = "ok";
    } else {
        return false;
    }
    return true;
}

void deliverQueued() {
    while (QZwPending()) QZwProcessEvent();
}

void run(const std::string& line) {
    const std::vector<std::string> w = mapapp::stepWords(line);
    if (w.empty()) return;
    const std::string& step = w[0];
    auto arg = [&](size_t i) { return i < w.size() ? w[i] : std::string(); };
    std::string outcome;
    if (step == "listen") {
        std::istringstream kinds(arg(1));
        std::string failed;
        for (std::string k; std::getline(kinds, k, ',');) {
            int kind = atoi(k.c_str());
            if (QZwAddCallback(kind, nullptr, procFor(kind), nullptr) != 0)
                failed += " " + k + ":" + std::to_string(QZwError());
        }
        outcome = failed.empty() ? "ok" : "failed" + failed;
    } else if (step == "actions") {
        outcome = result(QZwAddActionCallback(nullptr, action, nullptr));
    } else if (step == "alerts") {
        outcome = result(QZwRegisterAlertHandler(alert, nullptr));
    } else if (step == "helps") {
        outcome = result(QZwRegisterHelpHandler(help, nullptr));
    } else if (step == "ackclose") {
        ackOnClose = true;
        closeAckTime = atol(arg(1).c_str());
        outcome = "ok";
    } else if (step == "ack") {
        // An answer to a close asked for earlier (the map is the one open
        // since the start).
        outcome = result(QZwAckMapClose(map, atol(arg(1).c_str())));
    } else if (step == "create") {
        createBatch();
        outcome = "ok";
    } else if (step == "label") {
        outcome = result(QZwSetSymbolLabel(map, symbolAt(arg(1)), rest(w, 2).c_str()));
    } else if (step == "status") {
        outcome = result(QZwSetStatusOnSymbol(map, symbolAt(arg(1)), atoi(arg(2).c_str())));
    } else if (step == "objstatus") {
        outcome = result(QZwSetStatusOnObject(map, objectAt(arg(1)), atoi(arg(2).c_str())));
    } else if (step == "symbol") {
        QZwSymbolInfo* info = QZwGetSymbolInfo(map, symbolAt(arg(1)));
        QZwSymbolList one{info ? 1 : 0, info};
        outcome = info ? "symbol=" + symbolsOf(&one) : result(-1);
        QZwFreeSymbolInfo(info);
    } else if (step == "shown") {
        QZwSymbolInfo* info = QZwGetSymbolInfo(map, symbolAt(arg(1)));
        outcome = info ? "submap=" + std::to_string(info->submap_id) +
                             " displayed=" + std::to_string(QZwIsSubmapDisplayed(map, info->submap_id))
                       : result(-1);
        QZwFreeSymbolInfo(info);
    } else if (step == "highlight") {
        outcome = result(QZwHighlightObject(map, objectAt(arg(1)), 1));
    } else if (step == "highlightalso") {
        // Adds to what is highlighted already.
        outcome = result(QZwHighlightObject(map, objectAt(arg(1)), 0));
    } else if (step == "mapinfo") {
        QZwMapInfo* now = QZwGetMapInfo();
        outcome = now ? "name=" + text(now->map_name) + " permissions=" + std::to_string(now->permissions) +
                            " lastclosed=" + std::to_string(now->last_closed_time)
                      : result(-1);
        QZwFreeMapInfo(now);
    } else if (step == "alert") {
        outcome = result(QZwAlertMsg(strtoul(arg(1).c_str(), nullptr, 10), rest(w, 2).c_str()));
    } else if (step == "showhelp") {
        outcome = result(QZwShowHelp(strtoul(arg(1).c_str(), nullptr, 10), rest(w, 2).c_str()));
    } else if (step == "submap") {               // submap NAME: a submap of no object, shown
        const std::string name = rest(w, 1);
        const QZwSubmapId id = QZwCreateSubmap(map, 0, 1, 0, name.c_str(), 2, 0);
        outcome = id == 0 ? result(-1) : result(QZwDisplaySubmap(map, id));
    } else if (step == "do") {
        outcome = result(QZwDoAction(arg(1).c_str(), arg(2).c_str(), nullptr, map, 0));
    } else if (runRegistrationStep(step, line, &outcome)) {
    } else if (step == "quit") {
        say("done quit");
        QZwDone();
        exit(0);
    } else {
        outcome = "unknown step";
    }
    // The events a call brought are delivered before the step reports.
    deliverQueued();
    say("done " + step + " " + outcome);
}

void commandInput(int fd, void*) { mapapp::takeSteps(fd, &pending, run); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || strchr(argv[1], '/') != nullptr || argv[1][0] == '\0') {
        fprintf(stderr, "usage: %s NAME [STEP [ARG...] [+ STEP ...]]\n", argv[0]);
        return 2;
    }
    const char* dirEnv = getenv("MAPAPP_DIR");
    std::string dir = dirEnv != nullptr && *dirEnv ? dirEnv : "/tmp/mapapp";
    mkdir(dir.c_str(), 0755);
    const std::string base = dir + "/" + argv[1];
    reportFd = open((base + ".log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (reportFd < 0) {
        perror(base.c_str());
        return 1;
    }
    // The pipe stays open for writing here too, so that a writer that comes
    // and goes never leaves it at its end.
    const std::string pipePath = base + ".cmd";
    if (mkfifo(pipePath.c_str(), 0600) != 0 && errno != EEXIST) say("pipe errno=" + std::to_string(errno));
    commandFd = open(pipePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int keepOpen = open(pipePath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    (void)keepOpen;

    int rc = QZwInit();
    say("init pid=" + std::to_string(getpid()) + " " + result(rc));
    if (rc != 0) return 1;
    map = QZwGetMapInfo();
    say("map name=" + text(map ? map->map_name : nullptr) + " root=" + std::to_string(map ? map->root_submap_id : 0));

    std::string script;
    for (int i = 2; i < argc; ++i) script += std::string(i > 2 ? " " : "") + argv[i];
    std::istringstream steps(script);
    for (std::string s; std::getline(steps, s, '+');) run(s);
    if (commandFd >= 0) QZwAddInput(commandFd, QZwInputReadable, commandInput, nullptr);
    say("ready");

    while (QZwProcessEvent() >= 0) {
    }
    say("session over");
    QZwFreeMapInfo(map);
    QZwDone();
    return 0;
}
