// Writes the seed corpus of the registration requests: one sound request of
// each served type. Run again when the wire form changes:
//   mapgui_appmgr_make_reg_corpus mapgui/appmgr/tests/requests_reg/fuzz/corpus
#include <cstdio>
#include <string>
#include <vector>

#include "qzwapirecords.h"
#include "qzwmsgchannel.h"

namespace {

// Set once in main, before the first save, and read by save for each path it builds.
std::string dir;

// Encodes the message and writes it as a file of its own. The name comes from the message type
// alone (1210 gives type_1210), so two seeds of one type would end in the same file. fopen creates
// no directories, so dir has to exist; when a file can't be opened, that seed is skipped and the
// run goes on.
void save(_APiMsg& m) {
    std::vector<char> w;
    m.encodeWire(w);
    std::string path = dir + "/type_" + std::to_string(m.id());
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return;
    fwrite(w.data(), 1, w.size(), f);
    fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    dir = argv[1];
    // Writable arrays, because record fields such as selection_rule are plain char*. They live
    // until main returns, so the records pointing into them stay valid at each save.
    char label[] = "Print", mnemonic[] = "P", accel[] = "Ctrl<Key>p", command[] = "owner -x";
    char parent[] = "Base", regFile[] = "owner.reg", version[] = "2", rule[] = "isNode", args[] = "-v";
    char toolLabel[] = "Tool", action[] = "Probe", icon[] = "tool.bm";
    QZwMenuItemRegInfo item{label, mnemonic, accel, 60};
    QZwAppRegInfo app{parent, regFile, command, 2, nullptr, nullptr, version, nullptr, nullptr};
    QZwActionRegInfo act{rule, 1, 3, command, 0, nullptr, args, nullptr};
    QZwToolPalRegInfo tool{40, toolLabel, 2, nullptr, icon, nullptr, nullptr, 1, action};
    QZwObjectId ids[] = {5, 6};
    // The count has to match the length of ids, since the list itself holds only a pointer to
    // them.
    QZwObjectIdList selection{2, ids};
    // Requests that carry nothing but strings, set in the order given; an empty list makes a
    // message without parameters. A nullptr entry, as in 1420, still takes its place as a null
    // first parameter, with "print" second. Names such as Base, Probe, File, print and Existing
    // are those FuzzWorld registers, so a lookup by the seed's name has something to find.
    struct Text {
        int type;
        std::vector<const char*> texts;
    } texts[] = {{10, {"Probe"}},      {360, {"Probe"}},        {1000, {"Base"}},         {1010, {}},
                 {1020, {"Base", "B2"}}, {1030, {"Base"}},       {1040, {}},               {1060, {}},
                 {1090, {}},           {1100, {"Base"}},        {1120, {}},               {1130, {"/"}},
                 {1140, {}},           {1150, {"Edit"}},        {1160, {"File"}},         {1170, {"File", "print"}},
                 {1180, {"File", "print"}}, {1190, {"print"}},  {1220, {"print"}},        {1230, {"print"}},
                 {1240, {"File/Print"}}, {1250, {"print"}},     {1280, {"print"}},        {1290, {}},
                 {1310, {}},           {1340, {"Probe"}},       {1350, {"Probe"}},        {1360, {}},
                 {1370, {}},           {1420, {nullptr, "print"}}, {1440, {nullptr, "print"}}, {1470, {"Existing"}},
                 {1480, {"Open"}},     {1500, {}},              {1510, {"popupOpen"}},    {1520, {}}};
    for (const Text& t : texts) {
        _APiMsg m(t.type);
        for (const char* s : t.texts) m.setParameter(s);
        save(m);
    }
    // These carry a name, a number and a second name, and the order of the setParameter calls is
    // the order in the message.
    for (int type : {1260, 1270, 1430, 1450}) {
        _APiMsg m(type);
        m.setParameter("print");
        m.setParameter(3);
        m.setParameter("Probe");
        save(m);
    }
    for (int type : {1300, 1490}) {
        _APiMsg m(type);
        m.setParameter("File");
        m.setParameter(2);
        m.setParameter("exit");
        save(m);
    }
    for (int type : {1050, 1110}) {
        _APiMsg m(type);
        m.setParameter(1);
        save(m);
    }
    for (int type : {1200, 1530}) {
        _APiMsg m(type);
        m.setParameter(&item);
        save(m);
    }
    // Unlike 1200 and 1530, which send the item record alone, this one puts the item's name ahead
    // of it.
    _APiMsg set(1210);
    set.setParameter("print");
    set.setParameter(&item);
    save(set);
    _APiMsg create(1070);
    create.setParameter("New");
    create.setParameter(&app);
    save(create);
    _APiMsg change(1080);
    change.setParameter(&app);
    save(change);
    for (int type : {1320, 1330}) {
        _APiMsg m(type);
        m.setParameter("Probe");
        m.setParameter(&act);
        save(m);
    }
    _APiMsg addTool(1460);
    addTool.setParameter(&tool);
    save(addTool);
    for (int type : {615, 620}) {
        _APiMsg m(type);
        m.setParameter("Owner");
        m.setParameter("Probe");
        m.setParameter(&selection);
        // The cast gives the null its type, so it is set as a map info and not as a null string;
        // the suffix on 7UL likewise makes the next value an unsigned long instead of an int.
        m.setParameter(static_cast<const QZwMapInfo*>(nullptr));
        m.setParameter(7UL);
        save(m);
    }
    return 0;
}
