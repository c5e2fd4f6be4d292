// The daemon's side for row tests: the object database with the station's
// fields, the seed protocol mapping, a running zrlockd with the notification
// semaphore open, and entries built from row values.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GTMNotify.h"
#include "Graph.h"
#include "Member.h"
#include "NotifySemaphore.h"
#include "ipmap_fixture.h"
#include "zrlock.h"
#include "zrotphone.h"

namespace ipmaptest {

constexpr const char* kBoxOid = "1.3.6.1.4.1.99.13.5";      // "Box"
constexpr const char* kNodeOid = "1.3.6.1.4.1.99.13.4";     // "IP Node"
constexpr const char* kNetworkOid = "1.3.6.1.4.1.99.13.2";  // "IP Network"
constexpr int kEthernet = 6, kTokenRing = 9, kIp = 56;

class Rows : public Db {
protected:
    void SetUp() override {
        ASSERT_TRUE(qztest::overlayGroup("qz", 4343));
        qztest::writeFile("/usr/QZ/conf/oid_to_protocol", qztest::readFile(SEED_OID_TO_PROTOCOL));
        Db::SetUp();
        if (HasFatalFailure()) return;
        zrlockd_ = qztest::startProgram({qztest::binPath("zrlockd")});
        ASSERT_GT(zrlockd_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(ZRLOCK_SOCKET, 20000));
        TableRow::initStatics();
        _semaphoreAddr = openNotifySemaphore("/usr/QZ/xxmap");
        ASSERT_NE(0, _semaphoreAddr);
        _isGTM = 1;
        takeLog();
    }
    void TearDown() override {
        if (_semaphoreAddr != 0) closeNotifySemaphore(_semaphoreAddr);
        _semaphoreAddr = 0;
        TableRow::doneWithStatics();
        if (zrlockd_ > 0) qztest::stopProgram(zrlockd_);
        Db::TearDown();
    }

    OctetString* text(const std::string& s) {
        strings_.push_back(std::make_unique<OctetString>(s.data(), static_cast<unsigned>(s.size())));
        return strings_.back().get();
    }
    // An entry of the table with the kind, valid bits and row; the entry
    // copies the row's strings.
    std::unique_ptr<Entry> entry(tableIds table, gtmNotification kind, attributeBitmap valid, const rowType& row,
                                 uint32_t applVar = 0) {
        auto e = std::make_unique<Entry>();
        e->setTableId(table);
        e->setNotifId(kind);
        // The index attributes are always given, as dadi gives them.
        attributeBitmap index = table == membersTableId ? 0x63 : 0x3;
        e->setValidAttributes(valid | (withIndex_ ? index : 0));
        e->setNameBinding(_VERTEX_NAME_BINDING);
        e->setRow(row);
        e->setApplVarId(applVar);
        return e;
    }
    rowType graphRow(const char* oid, const std::string& name, graph7603Type type) {
        rowType r{};
        r.graphEntry.graphProtocol = text(oid);
        r.graphEntry.graphName = text(name);
        r.graphEntry.type = type;
        return r;
    }
    rowType vertexRow(int protocol, const std::string& name) {
        rowType r{};
        r.vertexEntry.vertexProtocol = protocol;
        r.vertexEntry.vertexName = text(name);
        return r;
    }
    rowType memberRow(const char* boxOid, const std::string& box, int vertexProtocol, const std::string& vertex) {
        rowType r{};
        r.membersEntry.memberProtocol = text(boxOid);
        r.membersEntry.memberName = text(box);
        r.membersEntry.memberNameBinding = _VERTEX_NAME_BINDING;
        r.membersEntry.memberComponentProtocol.vertex = vertexProtocol;
        r.membersEntry.memberComponentName = text(vertex);
        return r;
    }
    // One notification through the daemon's dispatch; the entry's
    // application variable after it.
    int32_t notify(tableIds table, gtmNotification kind, attributeBitmap valid, const rowType& row,
                   uint32_t applVar = 0) {
        auto e = entry(table, kind, valid, row, applVar);
        GTMNotifyToRow(e.get());
        return static_cast<int32_t>(e->getApplVarId());
    }
    QZwObjectId byName(const char* fieldName, const char* value) {
        return QZwDbNameToObjectId(field(fieldName), value);
    }
    std::string stringOf(QZwObjectId obj, const char* fieldName) {
        char* s = QZwDbGetFieldStringValue(obj, field(fieldName));
        std::string out = s != nullptr ? s : "<unset>";
        free(s);
        return out;
    }
    static int boolOf(QZwObjectId obj, const char* f) { return QZwDbGetFieldBooleanValue(obj, field(f)); }
    static int intOf(QZwObjectId obj, const char* f) { return QZwDbGetFieldIntegerValue(obj, field(f)); }
    static int enumOf(QZwObjectId obj, const char* f) { return QZwDbGetFieldEnumByValue(obj, field(f)); }

    bool withIndex_ = true;
    pid_t zrlockd_ = -1;
    std::vector<std::unique_ptr<OctetString>> strings_;
};

// A child process with a database connection of its own.
inline pid_t forkDo(const std::function<int()>& f) {
    fflush(nullptr);
    pid_t p = fork();
    if (p == 0) {
        QZwDone();
        if (QZwDbInit() != 0) _exit(90);
        Fields::initStatics();
        _exit(f());
    }
    return p;
}

inline int exitOf(pid_t p) {
    int st = qztest::waitExit(p, 60000);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Lock requests waiting at the lock daemon.
inline int waitingRequests() {
    _phone phone;
    _phoneline* line = nullptr;
    int n = zrSemaphoreCommand(nullptr, &phone, &line);
    delete line;
    return n;
}

}  // namespace ipmaptest
