// The map application beside xrdfault in its tests: it builds the fixture
// map, sets statuses, starts xrdfault's actions on the selected object and
// reads back the submaps xrdfault made. Its report DIR/NAME.log gets one
// line an event or result, and each step written to its pipe DIR/NAME.cmd
// ends with "done STEP outcome".
//
// The fixture, three submap levels below the object "Site" of the root:
//   Site:      Campus (a container), hostA, router1 (isRouter), hub1 (isHub),
//              router2 (isRouter, a container), hostE (its symbol showing a
//              status of its own, as the topology map draws its vertices)
//   router2:   hostD
//   Campus:    Building (a container), hostB
//   Building:  hostC, hostB again (its deeper occurrence), and Campus again,
//              whose submap leads back up the path
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "qzwapi.h"
#include "qzwdb.h"
#include "step_pipe.h"

namespace {

int reportFd = -1;
QZwMapInfo* map = nullptr;
std::string pending;
std::map<std::string, QZwObjectId> objects;   // by label
std::map<std::string, QZwSubmapId> submaps;   // the fixture's, by its container's label

void say(const std::string& line) {
    const std::string text = line + "\n";
    if (reportFd >= 0 && write(reportFd, text.data(), text.size()) < 0) return;
}

std::string code() { return "err=" + std::to_string(QZwError()); }

QZwSymbolId place(QZwSubmapId submap, const std::string& label, const char* type, int source) {
    if (objects.count(label) == 0) objects[label] = QZwDbCreateObjectBySelectionName(("fault-" + label).c_str());
    return QZwCreateSymbol(map, submap, objects[label], type, label.c_str(), 2, source, nullptr, 0);
}

bool setTrue(const std::string& label, const char* field) {
    QZwFieldValue v{};
    v.field_type = qzwBooleanField;
    v.un.bool_val = 1;
    return QZwDbSetFieldValue(objects[label], QZwDbFieldNameToFieldId(field), &v) >= 0;
}

QZwSubmapId childOf(const std::string& label) {
    const QZwSubmapId s = QZwCreateSubmap(map, objects[label], 1, 0, label.c_str(), 2, 0);
    submaps[label] = s;
    return s;
}

std::string build() {
    const char* box = "Network:Bus";
    const char* host = "Computer:Generic";
    bool ok = place(map->root_submap_id, "Site", box, 2) != 0;
    const QZwSubmapId site = childOf("Site");
    ok = ok && place(site, "Campus", box, 2) != 0 && place(site, "hostA", host, 1) != 0 &&
         place(site, "router1", host, 1) != 0 && place(site, "hub1", host, 1) != 0;
    ok = ok && place(site, "router2", box, 2) != 0 && place(site, "hostE", host, 3) != 0;
    ok = ok && setTrue("router1", "isRouter") && setTrue("hub1", "isHub") && setTrue("router2", "isRouter");
    const QZwSubmapId router2 = childOf("router2");
    ok = ok && router2 != 0 && place(router2, "hostD", host, 1) != 0;
    const QZwSubmapId campus = childOf("Campus");
    ok = ok && place(campus, "Building", box, 2) != 0 && place(campus, "hostB", host, 1) != 0;
    const QZwSubmapId building = childOf("Building");
    ok = ok && place(building, "hostC", host, 1) != 0 && place(building, "hostB", host, 1) != 0 &&
         place(building, "Campus", box, 2) != 0;
    return ok && site != 0 && campus != 0 && building != 0 ? "ok" : "failed " + code();
}

// The submap of that name, 0 when the map has none.
QZwSubmapId submapNamed(const std::string& name) {
    QZwSubmapList* all = QZwListSubmaps(map, nullptr, 0, nullptr);
    QZwSubmapId found = 0;
    for (int i = 0; all != nullptr && i < all->count; ++i)
        if (all->submaps[i].submap_name != nullptr && name == all->submaps[i].submap_name)
            found = all->submaps[i].submap_id;
    QZwFreeSubmapList(all);
    return found;
}

// The symbols of the submap in the map's order: label/status/status source.
std::string listed(const std::string& name) {
    const QZwSubmapId s = submapNamed(name);
    if (s == 0) return "none";
    QZwSymbolList* l = QZwListSymbols(map, s, 7, nullptr);
    std::string out = "symbols=";
    for (int i = 0; l != nullptr && i < l->count; ++i)
        out += std::string(i ? "," : "") + (l->symbols[i].symbol_label ? l->symbols[i].symbol_label : "") + "/" +
               std::to_string(l->symbols[i].symbol_status) + "/" + std::to_string(l->symbols[i].status_source);
    QZwFreeSymbolList(l);
    return out;
}

// The object of the symbol with that label on the submap of that name.
QZwObjectId objectOn(const std::string& name, const std::string& label, QZwSymbolId* symbol = nullptr) {
    QZwSymbolList* l = QZwListSymbols(map, submapNamed(name), 7, nullptr);
    QZwObjectId found = 0;
    for (int i = 0; l != nullptr && i < l->count; ++i)
        if (l->symbols[i].symbol_label != nullptr && label == l->symbols[i].symbol_label) {
            found = l->symbols[i].object.object_id;
            if (symbol != nullptr) *symbol = l->symbols[i].symbol_id;
        }
    QZwFreeSymbolList(l);
    return found;
}

std::string rest(const std::vector<std::string>& w, size_t from) {
    std::string out;
    for (size_t i = from; i < w.size(); ++i) out += (i > from ? " " : "") + w[i];
    return out;
}

void run(const std::string& line) {
    // Words split at blanks; a submap name is the rest after "|".
    const size_t bar = line.find('|');
    const std::string name = bar == std::string::npos ? "" : line.substr(bar + 1 + (line[bar + 1] == ' '));
    const std::vector<std::string> w = mapapp::stepWords(line.substr(0, bar));
    if (w.empty()) return;
    const std::string& step = w[0];
    auto arg = [&](size_t i) { return i < w.size() ? w[i] : std::string(); };
    std::string outcome;
    if (step == "build") {
        outcome = build();
    } else if (step == "status") {          // status LABEL N: the resource's own status
        outcome = std::to_string(QZwSetStatusOnObject(map, objects[arg(1)], atoi(arg(2).c_str()))) + " " + code();
    } else if (step == "symstatus") {       // symstatus LABEL N | SUBMAP NAME: the symbol's own status
        QZwSymbolId s = 0;
        objectOn(name, arg(1), &s);
        QZwSymbolStatus one{s, atoi(arg(2).c_str()), 0};
        QZwSymbolStatusList l{1, &one};
        QZwErrorList* answer = QZwSetStatusOnSymbols(map, &l);
        outcome = std::string(answer != nullptr && answer->result >= 0 ? "0 " : "-1 ") + code();
        QZwFreeErrorList(answer);
    } else if (step == "statuses") {        // statuses LABEL N LABEL N ...: one request, one event
        std::vector<QZwObjectStatus> all;
        for (size_t i = 1; i + 1 < w.size(); i += 2)
            all.push_back(QZwObjectStatus{objects[w[i]], atoi(w[i + 1].c_str()), 0});
        QZwObjectStatusList l{static_cast<int>(all.size()), all.data()};
        QZwErrorList* answer = QZwSetStatusOnObjects(map, &l);
        outcome = std::string(answer != nullptr ? "0 " : "-1 ") + code();
        QZwFreeErrorList(answer);
    } else if (step == "run") {             // run APPLICATION NAME | ACTION, on Site
        QZwObjectId site = objects["Site"];
        QZwObjectIdList selection{1, &site};
        outcome = std::to_string(QZwDoAction(rest(w, 1).c_str(), name.c_str(), &selection, map, 0)) + " " + code();
    } else if (step == "list") {            // list | SUBMAP NAME
        outcome = listed(name);
    } else if (step == "ackcopy") {         // ackcopy LABEL | SUBMAP NAME: acknowledges the copy
        QZwObjectId copy = objectOn(name, arg(1));
        QZwObjectIdList one{1, &copy};
        outcome = std::to_string(QZwSetObjectAckState(map, &one, 1)) + " " + code();
    } else if (step == "delsymbol") {       // delsymbol LABEL | SUBMAP NAME
        QZwSymbolId s = 0;
        objectOn(name, arg(1), &s);
        outcome = std::to_string(QZwDeleteSymbol(map, s)) + " " + code();
    } else if (step == "delsubmap") {       // delsubmap | SUBMAP NAME
        outcome = std::to_string(QZwDeleteSubmap(map, submapNamed(name))) + " " + code();
    } else if (step == "where") {           // where LABEL | SUBMAP NAME: the symbol's place on its drawing
        QZwSymbolId s = 0;
        objectOn(name, arg(1), &s);
        QZwSymbolInfo* info = QZwGetSymbolInfo(map, s);
        if (info != nullptr)
            outcome = "at=" + std::to_string(info->var_un.position.un.coords.x) + "," +
                      std::to_string(info->var_un.position.un.coords.y);
        else
            outcome = "none " + code();
        QZwFreeSymbolInfo(info);
    } else if (step == "caps") {            // caps LABEL: the object's true capability fields
        QZwFieldBindList* l = QZwDbGetCapabilityFieldValues(objects[arg(1)]);
        outcome = l != nullptr ? "caps=" : "none " + code();
        for (int i = 0; l != nullptr && i < l->count; ++i) {
            char* field = QZwDbFieldIdToFieldName(l->fields[i].field_id);
            if (l->fields[i].field_val != nullptr && l->fields[i].field_val->un.bool_val == 1)
                outcome += std::string(field != nullptr ? field : "?") + ";";
            free(field);
        }
        if (l != nullptr) QZwDbFreeFieldBindList(l);
    } else if (step == "show") {            // show | SUBMAP NAME
        outcome = std::to_string(QZwDisplaySubmap(map, submapNamed(name))) + " " + code();
    } else {
        outcome = "unknown step";
    }
    say("done " + step + " " + outcome);
}

void commandInput(int fd, void*) { mapapp::takeSteps(fd, &pending, run); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || strchr(argv[1], '/') != nullptr || argv[1][0] == '\0') {
        fprintf(stderr, "usage: %s NAME\n", argv[0]);
        return 2;
    }
    const std::string base = std::string("/tmp/mapapp/") + argv[1];
    mkdir("/tmp/mapapp", 0755);
    reportFd = open((base + ".log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const std::string pipePath = base + ".cmd";
    if (mkfifo(pipePath.c_str(), 0600) != 0 && errno != EEXIST) say("pipe errno=" + std::to_string(errno));
    const int commandFd = open(pipePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Held open for writing too, so that a writer that comes and goes never
    // leaves the pipe at its end.
    const int keepOpen = open(pipePath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    (void)keepOpen;
    const int rc = QZwInit();
    say("init rc=" + std::to_string(rc) + " " + code());
    if (rc != 0) return 1;
    map = QZwGetMapInfo();
    if (commandFd >= 0) QZwAddInput(commandFd, QZwInputReadable, commandInput, nullptr);
    say("ready");
    while (QZwProcessEvent() >= 0) {
    }
    say("session over");
    return 0;
}
