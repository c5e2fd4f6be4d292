// A map application of the end-to-end tests that places symbols of OSI
// managed objects by their full distinguished name. The map program starts
// it from its registration file; it joins the session and runs the steps of
// its command line (separated by "+"), reporting each result to its report
// file as one line, then "ready", and stays until the session ends:
//
//   symbol LABEL X Y   QZwCreateSymbolByFDN of the router named LABEL on the
//                      root submap at X,Y of a 1000 by 1000 frame; then the
//                      object the name finds and every symbol of that
//                      object on the map (id/submap/label/type/variety)
//   object LABEL       QZwDbCreateObjectByFDN of the router named LABEL
//   local              QZwCreateSymbolByFDN of a name that is not a
//                      distinguished name
//
//   qzc_test_fdnapp NAME STEP [ARG...] [+ STEP ...]
//
// The report is /tmp/mapapp/NAME.log. It links with libqzc, whose names by
// FDN rest on libqzw.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "qzwapi.h"
#include "qzwfdn.h"

namespace {

int reportFd = -1;
QZwMapInfo* map = nullptr;

void say(const std::string& line) {
    const std::string text = line + "\n";
    for (size_t done = 0; reportFd >= 0 && done < text.size();) {
        const ssize_t n = write(reportFd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// The router LABEL: class 1.3.6.1.4.1.9.1, one RDN of its name and a number.
struct Router {
    QZcOIdType classArcs[8] = {1, 3, 6, 1, 4, 1, 9, 1};
    QZcOIdType nameType[4] = {2, 5, 4, 3};
    QZcOIdType numberType[4] = {2, 5, 4, 11};
    std::string label;
    QZcRelativeDistinguishedName rdn{};
    QZcObjectClass oc{};
    QZcObjectInstance oi{};
    QZcObject object{};

    explicit Router(const std::string& l) : label(l) {
        oc.t = QZC_GLOBAL_FORM;
        oc.u.globalForm = {8, classArcs};
        rdn.n = 2;
        rdn.ava[0].attributeType = {4, nameType};
        QZcAttributeValue& name = rdn.ava[0].attributeValue;
        name.t = QZC_VAL_UNIV;
        name.u.univ.t = QZC_UNIV_PRINTABLE;
        name.u.univ.u.string.length = static_cast<int32_t>(label.size());
        name.u.univ.u.string.value = reinterpret_cast<uint8_t*>(&label[0]);
        rdn.ava[1].attributeType = {4, numberType};
        rdn.ava[1].attributeValue.t = QZC_VAL_OS;
        rdn.ava[1].attributeValue.u.os.t = QZC_OS_NUMBER;
        rdn.ava[1].attributeValue.u.os.u.number = 7;
        oi.t = QZC_OI_DN;
        oi.u.dn.n = 1;
        oi.u.dn.v[0] = &rdn;
        object.oc = &oc;
        object.oi = &oi;
    }
};

std::string symbolsOf(QZwObjectId object) {
    std::ostringstream out;
    QZwSymbolList* l = QZwGetSymbolsByObject(map, object);
    for (int i = 0; l != nullptr && i < l->count; ++i) {
        const QZwSymbolInfo& s = l->symbols[i];
        out << (i ? "," : "") << s.symbol_id << "/" << s.submap_id << "/" << (s.symbol_label ? s.symbol_label : "")
            << "/" << (s.symbol_type ? s.symbol_type : "") << "/" << s.symbol_variety;
    }
    if (l != nullptr) QZwFreeSymbolList(l);
    return out.str();
}

void run(const std::string& line) {
    std::istringstream in(line);
    std::string step, label;
    in >> step >> label;
    if (step == "symbol") {
        int x = 0, y = 0;
        in >> x >> y;
        Router r(label);
        QZwSymbolPosition pos{};
        pos.placement = 1;
        pos.un.coords.x = x;
        pos.un.coords.y = y;
        // Coordinates are given within a frame of this size.
        pos.un.coords.width = 1000;
        pos.un.coords.height = 1000;
        const QZwSymbolId id = QZwCreateSymbolByFDN(map, map->root_submap_id, &r.object, "Computer:Generic",
                                                    label.c_str(), 2, 3, &pos, 0);
        const int err = QZwError();
        const QZwObjectId object = QZwDbFDNToObjectId(&r.object);
        say("symbol id=" + std::to_string(id) + " err=" + std::to_string(err) + " last=" +
            std::to_string(QZwFDNLastSymbolId) + " object=" + std::to_string(object) + " symbols=" +
            symbolsOf(object));
    } else if (step == "object") {
        Router r(label);
        const QZwObjectId id = QZwDbCreateObjectByFDN(&r.object);
        say("object id=" + std::to_string(id) + " err=" + std::to_string(QZwError()));
    } else if (step == "local") {
        Router r("local");
        r.oi.t = QZC_OI_NONSPECIFIC;
        const QZwSymbolId id = QZwCreateSymbolByFDN(map, map->root_submap_id, &r.object, "Computer:Generic",
                                                    "local", 2, 3, nullptr, 0);
        say("local id=" + std::to_string(id) + " last=" + std::to_string(QZwFDNLastSymbolId));
    } else {
        say("unknown step " + step);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || strchr(argv[1], '/') != nullptr || argv[1][0] == '\0') {
        fprintf(stderr, "usage: %s NAME STEP [ARG...] [+ STEP ...]\n", argv[0]);
        return 2;
    }
    const std::string dir = "/tmp/mapapp";
    mkdir(dir.c_str(), 0755);
    const std::string base = dir + "/" + argv[1];
    reportFd = open((base + ".log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (reportFd < 0) {
        perror(base.c_str());
        return 1;
    }
    const int rc = QZwInit();
    say("init pid=" + std::to_string(getpid()) + " rc=" + std::to_string(rc) + " err=" + std::to_string(QZwError()));
    if (rc != 0) return 1;
    map = QZwGetMapInfo();
    if (map == nullptr) {
        say("no map");
        return 1;
    }
    std::string script;
    for (int i = 2; i < argc; ++i) script += std::string(i > 2 ? " " : "") + argv[i];
    std::istringstream steps(script);
    for (std::string step; std::getline(steps, step, '+');) run(step);
    say("ready");
    while (QZwProcessEvent() >= 0) {
    }
    say("session over");
    QZwFreeMapInfo(map);
    QZwDone();
    return 0;
}
