/*
 * Decodes the bytes into a message, finds the row for its type in a table and calls that row's
 * function once. Bytes that don't decode, and types without a row, return before a registry is
 * built. Otherwise a new world is filled, the lock is taken, the function runs and the world is
 * torn down, all within one call, so registry records changed by one input are not met by the
 * next.
 */
#include "reg_request_one.h"

#include <string.h>

#include "../RegWorld.h"
#include "MessageFunctions.h"
#include "appmgr/Requests.h"
#include "qzwmsgchannel.h"

namespace {

struct Served {
    int type;
    void (*function)(_MsgChannel*, _APiMsg*, AppInfo*);
};

// Searched from the front by regRequestOne. A message type is served only if it has a row here, so
// a new request function stays out of the fuzzer's reach until it is added.
const Served kServed[] = {
    {10, apiMsg10},     {360, apiMsg360},   {615, apiMsg615},   {620, apiMsg620},   {1000, apiMsg1000},
    {1010, apiMsg1010}, {1020, apiMsg1020}, {1030, apiMsg1030}, {1040, apiMsg1040}, {1050, apiMsg1050},
    {1060, apiMsg1060}, {1070, apiMsg1070}, {1080, apiMsg1080}, {1090, apiMsg1090}, {1100, apiMsg1100},
    {1110, apiMsg1110}, {1120, apiMsg1120}, {1130, apiMsg1130}, {1140, apiMsg1140}, {1150, apiMsg1150},
    {1160, apiMsg1160}, {1170, apiMsg1170}, {1180, apiMsg1180}, {1190, apiMsg1190}, {1200, apiMsg1200},
    {1210, apiMsg1210}, {1220, apiMsg1220}, {1230, apiMsg1230}, {1240, apiMsg1240}, {1250, apiMsg1250},
    {1260, apiMsg1260}, {1270, apiMsg1270}, {1280, apiMsg1280}, {1290, apiMsg1290}, {1300, apiMsg1300},
    {1310, apiMsg1310}, {1320, apiMsg1320}, {1330, apiMsg1330}, {1340, apiMsg1340}, {1350, apiMsg1350},
    {1360, apiMsg1360}, {1370, apiMsg1370}, {1420, apiMsg1420}, {1430, apiMsg1430}, {1440, apiMsg1440},
    {1450, apiMsg1450}, {1460, apiMsg1460}, {1470, apiMsg1470}, {1480, apiMsg1480}, {1490, apiMsg1490},
    {1500, apiMsg1500}, {1510, apiMsg1510}, {1520, apiMsg1520}, {1530, apiMsg1530},
};

// The registry of every input: an application with a parent, actions, a
// menu with an item placed in it, a menu-bar item, an object-menu item and
// a tool; the sender holds the lock and uses "/" as its separator.
class FuzzWorld : public RegWorld {
public:
    // The test base class leaves this pure virtual; the empty body lets the world be created as a
    // plain object.
    void TestBody() override {}
    // No test runner drives this object, so serve calls SetUp and TearDown itself. The message
    // stays the caller's.
    void serve(_APiMsg* msg, void (*function)(_MsgChannel*, _APiMsg*, AppInfo*)) {
        SetUp();
        App* base = addApp("Base", nullptr, "base -s");
        addAction(base, "Inherited");
        App* own = addApp("Owner", "Base", "owner -d");
        addAction(own, "Probe", "owner -p")->selectionRule = knownRule("isNode");
        Menu* file = addMenu(own, "File");
        MenuItem* print = addItem(own, "print", "Print");
        placeItem(file, print);
        // The stored path joins its labels with "->", while the sender's separator is set to "/"
        // below; the seed of type 1240 writes its path as File/Print.
        print->itemIdList()->add(strdup("File->Print"));
        addItem(own, "fileTop", "File", itemInMenuBar)->itemIdList()->add(strdup("File"));
        addItem(own, "popupOpen", "Open", itemObjectMenu)->itemIdList()->add(strdup("Open"));
        addTool(own, "Existing");
        AppInfo* info = connect(own);
        info->setMenuPathSeparator("/");
        // Without the lock a changing request stops early: qzwSetAction, for one, answers error 17
        // to a connection that doesn't hold it.
        lock(info);
        _MsgChannel unconnected;
        function(&unconnected, msg, info);
        TearDown();
    }
};

}  // namespace

int regRequestOne(const uint8_t* data, size_t size) {
    _APiMsg msg;
    if (msg.decodeWire(reinterpret_cast<const char*>(data), size) < 0)
        return 0;
    for (const Served& s : kServed) {
        if (s.type != msg.id())
            continue;
        FuzzWorld world;
        world.serve(&msg, s.function);
        break;
    }
    return 0;
}
