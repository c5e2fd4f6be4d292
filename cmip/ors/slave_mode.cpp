// The slave loop on the daemon's loop: one message taken in per wake-up, or
// one step of work as the slave's state asks. Events the master sends while
// an exchange is out wait in a queue, so none is applied in the middle of an
// upload or a repair.
#include "slave_mode.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <vector>

#include "eventbuf.h"
#include "gc.h"
#include "master.h"
#include "master_requests.h"
#include "ors_settings.h"
#include "orsfrw.h"
#include "orslog.h"
#include "orstrust.h"
#include "peers.h"
#include "pmlink.h"
#include "qzdaemon.h"
#include "regsvcd.h"
#include "slave_download.h"
#include "slave_events.h"
#include "slave_exchange.h"
#include "slave_file.h"
#include "qzwholefile.h"

std::string G_masterName;

namespace {

QZcOIdType kSlaveClassArcs[11] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 2, 18};
QZcOIdType kSlaveNameArcs[11] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 3, 35};

// What waits: events taken in while the slave was busy. A master that sends
// faster than the slave applies them does not grow it without bound: past
// the cap they are dropped and the copy is repaired by a check instead.
constexpr size_t kQueueCap = 4096;
constexpr size_t kQueueBytesCap = 64u << 20;

struct Slave {
    bool running = false;
    int state = 4;
    bool resyncRequested = false;
    int pmFd = -1;
    QZdTimerId tick = 0;
    QZdTimerId handOver = 0;  // the new-master event sent again
    bool stepQueued = false;
    std::deque<std::pair<QZcPDUCntl, std::vector<unsigned char>>> events;
    size_t eventBytes = 0;
    std::unique_ptr<ORSfrw> db;
    std::unique_ptr<ORStrust> trust;
    std::unique_ptr<SlaveUpload> upload;
    std::unique_ptr<SlaveResync> resync;
    time_t lastVerify = 0;
    // A check that could not be sent is tried again after a second, not
    // in a loop that spins.
    time_t resyncBlockedUntil = 0;
    // Named the new master: the copy is levelled with the old master (a
    // check while that one still serves) before this node takes the role.
    bool takingOver = false;
    bool levelStarted = false;
    time_t takeOverUntil = 0, levelRetryAt = 0;
};
Slave X;

// The loop's longest sleep (60 s) and the own slave entry's check (1800 s).
int wakeSeconds() { return static_cast<int>(orsSetting(OrsSetting::SlaveWake)); }
// How often a hand-over cut by a crash is announced again (60 s).
int handOverSeconds() { return static_cast<int>(orsSetting(OrsSetting::HandOverResend)); }

// A former master that still holds its upload file may have ended before
// its new master heard of the hand-over: the new-master event goes again to
// the new master and to the slaves of the old file until the new master has
// taken this node's slave entry.
void announceHandOver() {
    if (!X.running || !X.upload || X.upload->OwnEntryTaken() || G_masterName.empty()) {
        if (X.handOver) qzdCancelTimer(X.handOver);
        X.handOver = 0;
        return;
    }
    ORSeventbuf eb(G_eventTimeout, G_eventChunkSize);
    eb.addNewTarget(G_masterName);
    QZsOrsEntry e;
    int rc = X.db->Top();
    while (rc == 0 && (rc = X.db->Get(&e)) == 0)
        if (e.objectClass == ORS_SLAVE_CLASS && e.hostName != G_MyHostName && e.hostName != G_masterName)
            eb.addNewTarget(e.hostName);
    eb.sendNMevent(G_masterName);
}
int verifySeconds() { return static_cast<int>(orsSetting(OrsSetting::SlaveVerify)); }
// How long a new master tries to level its copy with the old one (240 s,
// within the 300 s the old master keeps serving for it).
int levelSeconds() { return static_cast<int>(orsSetting(OrsSetting::LevelWait)); }

std::string stamp(time_t t) {
    char b[16];
    std::snprintf(b, sizeof b, "%08lx", static_cast<unsigned long>(t) & 0xffffffffUL);
    return b;
}

void replyEmpty(const OrsIndication& ind) {
    if (!ind.confirmed) return;
    QZcOpParmsPair vv[1] = {{0, nullptr}};
    send_action_response(ind.cntl, vv);
}

void denied(const OrsIndication& ind, const char* who) {
    refuseAccess(ind);
    ORSTrace(ORSTERROR, __FILE__, __LINE__, 47, who);
}

// The host after the prefix, when the identity has it.
bool identity(const QZcExternal* ac, const char* prefix, std::string* host) {
    const char* d = reinterpret_cast<const char*>(ac->data);
    size_t n = std::strlen(prefix);
    if (std::strncmp(d, prefix, n) != 0) return false;
    *host = d + n;
    return true;
}

// The administration tool of this node: "QZORSUTIL" and this node, sent
// from this station.
bool fromOwnTool(const OrsIndication& ind, const QZcExternal* ac) {
    std::string h;
    return identity(ac, "QZORSUTIL", &h) && h == G_MyHostName && senderIs(ind.cntl, h);
}

// The slave class in its global form, without a scope: 0; else 1 after the
// refusal.
int slave_check_oc_scope(const OrsIndication& ind) {
    return check_class_scope(ind, kSlaveClassArcs, "slave_check_oc_scope");
}

// The class and scope, then the access control and the information decoded:
// 0, or 1 after the refusal.
int parseSlaveAction(const OrsIndication& ind, QZcExternal** ac, QZcValue** value) {
    if (slave_check_oc_scope(ind)) return 1;
    if (parse_action_vvector(ind, ac, value != nullptr, nullptr, value)) return 1;
    return check_ac_format(ind, *ac);
}

void slaveEntryVerify(bool force) {
    ORS_PROC("slaveEntryVerify");
    time_t now = std::time(nullptr);
    if (X.lastVerify == 0) X.lastVerify = now;
    if (!force && now - X.lastVerify < verifySeconds()) return;
    X.lastVerify = now;
    if (!X.db || ownSlaveEntryPresent(*X.db)) return;
    X.upload->NeedSlaveEntry();
}

void kick();
void changeMaster(const std::string& name);

// The nine fields, the time aside.
bool sameFields(const QZsOrsEntry& a, const QZsOrsEntry& b) {
    return a.objectClass == b.objectClass && a.objectInstance == b.objectInstance && a.operations == b.operations &&
           a.stack == b.stack && a.qos == b.qos && a.agent == b.agent && a.password == b.password &&
           a.targetHost == b.targetHost && a.hostName == b.hostName;
}

// ---- the handlers ----------------------------------------------------------

void do_the_resync(const OrsIndication& ind) {
    ORS_PROC("do_the_resync");
    QZcExternal* ac = nullptr;
    if (parseSlaveAction(ind, &ac, nullptr)) return;
    if (!fromOwnTool(ind, ac)) return denied(ind, "do_the_resync");
    X.resyncRequested = true;
    replyEmpty(ind);
}

void do_updt_elements(const OrsIndication& ind, int action) {
    ORS_PROC("do_updt_elements");
    QZcExternal* ac = nullptr;
    QZcValue* value = nullptr;
    if (parseSlaveAction(ind, &ac, &value)) return;
    std::string sender;
    // The name after "MASTER" is believed only for the station it resolves
    // to: anybody can write it.
    if (!identity(ac, "MASTER", &sender)) return denied(ind, "do_updt_elements");
    if (!senderIs(ind.cntl, sender)) {
        // An event in the known master's name that cannot be placed (a
        // forgery, or its name not looked up yet) is not applied; the copy
        // is checked with the master itself instead.
        if (sender == G_masterName) X.resyncRequested = true;
        return denied(ind, "do_updt_elements");
    }
    time_t now = std::time(nullptr);
    if (G_masterName.empty()) {
        // A master nobody here named is taken only from the trusted hosts.
        if (X.trust->isTrusted(sender.c_str()) != 0) return denied(ind, "do_updt_elements");
        if (!adoptNewMaster(*X.db, sender, &G_masterName)) {
            refuseAccess(ind);
            ORS_LOG(ERROR, 9, "do_updt_elements");
            return;
        }
        if (X.state == 4) X.state = 0;
        X.resyncRequested = true;
        X.resync->LastUpdateStatus(false, now);
        replyEmpty(ind);
        return;
    }
    if (sender != G_masterName) {
        refuseAccess(ind);
        ORS_LOG(WARNING, 42, sender.c_str(), G_masterName.c_str());
        return;
    }
    OrsEventResult r = applyUpdateEvent(action, value, *X.db, [](const std::string& line, bool deleted) {
        if (deleted) G_cache.DeletedFileEntry(line);
        else G_cache.AddedFileEntry(line);
    });
    if (!r.shapeOk) {
        refuseValue(ind, false);
        ORSTrace(ORSTERROR, __FILE__, __LINE__, 46, "do_updt_elements");
        return;
    }
    for (int i = 0; i < r.failed; i++) ORS_LOG(WARNING, 9, "do_updt_elements");
    X.resync->LastUpdateStatus(r.checksumAgrees, now);
    replyEmpty(ind);
}

// The database rebuilt for the master role: no slave entries, this node its
// owner, collected now. A failure leaves the old file in place.
void rebuildAsMaster(const std::string& when) {
    std::string path = orsDatabasePath();
    std::string work = path + ".gc";
    unlink(work.c_str());
    auto fail = [&](ORSfrw* w, int status) {
        ORS_LOG(DISASTER, 2, "do_the_new_master");
        if (w) w->Abandon();
        fatalCleanup(status);
    };
    std::unique_ptr<ORSfrw> w(new ORSfrw(work.c_str()));
    if (!w->IsOpen()) return fail(nullptr, 83);
    if (w->SetOwner(G_MyHostName) != 0) return fail(w.get(), 83);
    QZsOrsEntry e;
    int rc = X.db->Top();
    while (rc == 0 && (rc = X.db->Get(&e)) == 0) {
        if (e.objectClass == ORS_SLAVE_CLASS) continue;
        if (w->AddEntry(stamp(e.time), e) != 0) {
            X.db->EndPass();
            return fail(w.get(), 83);
        }
    }
    if (rc != ORS_NOT_FOUND) return fail(w.get(), 83);
    if (w->SetGCTime(when) != 0) return fail(w.get(), 83);
    if (!QZputWhole(work, path)) return fail(w.get(), 83);
    G_cache.Flush();
    w.reset();
    X.db.reset(new ORSfrw(path.c_str()));
    if (!X.db->IsOpen()) {
        ORS_LOG(DISASTER, 4, "do_the_new_master");
        fatalCleanup(84);
    }
}

void do_the_new_master(const OrsIndication& ind) {
    ORS_PROC("do_the_new_master");
    QZcExternal* ac = nullptr;
    QZcValue* value = nullptr;
    if (parseSlaveAction(ind, &ac, &value)) return;
    std::string sender;
    if (identity(ac, "QZORSUTIL", &sender)) {
        if (!fromOwnTool(ind, ac)) return denied(ind, "do_the_new_master");
    } else if (identity(ac, "MASTER", &sender)) {
        if (!senderIs(ind.cntl, sender)) return denied(ind, "do_the_new_master");
        if (!G_masterName.empty() && sender != G_masterName) {
            refuseAccess(ind);
            ORS_LOG(WARNING, 42, sender.c_str(), G_masterName.c_str());
            return;
        }
        if (G_masterName.empty() && X.trust->isTrusted(sender.c_str()) != 0) return denied(ind, "do_the_new_master");
    } else {
        return denied(ind, "do_the_new_master");
    }
    std::string name;
    if (!isText(value, &name) || name.empty() || name.size() > 256 || name.find('\0') != std::string::npos ||
        name.find(':') != std::string::npos || name.find('\n') != std::string::npos) {
        refuseValue(ind, false);
        ORSTrace(ORSTERROR, __FILE__, __LINE__, 46, "do_the_new_master");
        return;
    }
    replyEmpty(ind);
    if (name == G_masterName) return;
    if (X.takingOver) {
        // Announced again while the copy is being levelled: the change is
        // under way already.
        if (name == G_MyHostName) return;
        X.takingOver = false;
    }
    ORS_LOG(INFO, 25, name.c_str());
    if (name == G_MyHostName && !G_masterName.empty() && G_masterName != G_MyHostName) {
        // The copy may have missed the old master's last changes (events
        // lost on their way): taken as it is, the role would bring removed
        // entries back on every node. The old master serves until this
        // node's slave entry there goes, so the copy is checked with it
        // first; the change follows once it is level, or the old master
        // does not answer.
        X.takingOver = true;
        X.levelStarted = false;
        X.levelRetryAt = 0;
        X.takeOverUntil = std::time(nullptr) + levelSeconds();
        return;
    }
    changeMaster(name);
}

// Leaves the old master and writes the new master entry; a node that is
// the new master rebuilds its database for the role. The slave loop ends.
void changeMaster(const std::string& name) {
    X.takingOver = false;
    if (!G_masterName.empty()) X.upload->KillSlaveEntry();
    time_t now = std::time(nullptr);
    const std::string when = stamp(now);
    QZsOrsEntry e;
    std::vector<QZsOrsEntry> gone;
    // A master entry for the new master that the copy holds already came
    // from the old master's file (it wrote it when it gave the role away,
    // and the levelling brought it here): it stays as it is, its time
    // included. Written again here, a second later, it would leave the old
    // master's copy and this one equal but for that time.
    bool kept = false;
    int rc = X.db->Top();
    while (rc == 0 && (rc = X.db->Get(&e)) == 0) {
        // (A second line of the same fields cannot be told from it by a
        // deletion; it is left to the master rebuild or to a check.)
        if (e.objectClass == ORS_MASTER_CLASS && sameFields(e, masterEntry(name))) {
            kept = true;
            continue;
        }
        if (e.objectClass == ORS_MASTER_CLASS || (e.objectClass == ORS_SLAVE_CLASS && e.hostName == G_MyHostName))
            gone.push_back(e);
    }
    for (const QZsOrsEntry& g : gone) {
        std::string line, removed;
        int err = 0;
        if (!ORSfrw::FormatLine('0', stamp(g.time), g, &line, &err) ||
            X.db->DeleteLine(line, when.c_str(), &removed) < 0)
            ORS_LOG(WARNING, 9, "do_the_new_master");
        else
            G_cache.DeletedFileEntry(removed.empty() ? line : removed);
    }
    if (kept) {
        G_cache.Flush();
        G_masterName = name;
    } else if (!adoptNewMaster(*X.db, name, &G_masterName)) {
        G_cache.Flush();
        ORS_LOG(DISASTER, 2, "do_the_new_master");
        fatalCleanup(75);
        return;
    }
    if (name == G_MyHostName) {
        rebuildAsMaster(when);
        if (!X.running) return;
    }
    X.state = 5;
}

void handle_get_ind(OrsIndication& ind) {
    ORS_PROC("handle_get_ind");
    if (decode_get_ind(&ind) != 0) return;
    if (slave_check_oc_scope(ind)) return;
    static std::string master, me;
    master = G_masterName;
    me = G_MyHostName;
    static QZcAttribute attrs[2];
    attrs[0] = QZcAttribute{};
    attrs[0].attributeId.t = QZC_LOCAL_FORM;
    attrs[0].attributeId.u.localForm = 5;
    static std::string keep;
    attrs[0].attributeValue = textValue(master, &keep);
    attrs[1] = QZcAttribute{};
    attrs[1].attributeId.t = QZC_GLOBAL_FORM;
    attrs[1].attributeId.u.globalForm = {11, kSlaveNameArcs};
    attrs[1].attributeValue.t = QZC_VAL_UNIV;
    attrs[1].attributeValue.u.univ.t = QZC_UNIV_IA5;
    attrs[1].attributeValue.u.univ.u.string = {static_cast<int32_t>(me.size()), reinterpret_cast<uint8_t*>(&me[0])};
    QZcAttrIdList* ids = static_cast<QZcAttrIdList*>(vvFind(ind.vv, QZC_KW_ATTR_ID_LIST));
    auto which = [](const QZcAttributeId* id) {
        if (!id) return -1;
        if (id->t == QZC_LOCAL_FORM) return id->u.localForm == 5 ? 0 : -1;
        if (id->t == QZC_GLOBAL_FORM && id->u.globalForm.length == 11 && id->u.globalForm.id &&
            std::memcmp(id->u.globalForm.id, kSlaveNameArcs, sizeof kSlaveNameArcs) == 0)
            return 1;
        return -1;
    };
    static QZcAttrList list;
    list.n = 0;
    bool all = true;
    if (!ids) {
        list.v[list.n++] = &attrs[0];
        list.v[list.n++] = &attrs[1];
    } else {
        for (int i = 0; i < ids->n && i < QZC_ATTR_LIST_MAX; i++) {
            int w = which(ids->v[i]);
            if (w < 0) all = false;
            else list.v[list.n++] = &attrs[w];
        }
    }
    if (all) {
        QZcOpParmsPair vv[2] = {{QZC_KW_ATTR_LIST, reinterpret_cast<QZcOpVarType>(&list)}, {0, nullptr}};
        send_get_response(ind.cntl, vv);
        return;
    }
    ORSTrace(ORSTERROR, __FILE__, __LINE__, 46, "handle_get_ind");
    send_get_list_error(
        ind, *ids,
        [&](const QZcAttributeId* id) {
            int w = which(id);
            return w < 0 ? nullptr : &attrs[w];
        },
        ind.object, nullptr);
}

// The message in hand is an action indication (decoded here).
void handle_action_ind(OrsIndication& ind) {
    ORS_PROC("handle_action_ind");
    if (decode_action_ind(&ind) != 0) return;
    const int action = ind.actionType->u.localForm;
    switch (action) {
        case ORS_ACT_RESYNC: do_the_resync(ind); break;
        case ORS_ACT_GARBAGE:
            if (slave_check_oc_scope(ind) == 0) do_the_garbage_collection(ind, *X.db);
            break;
        case ORS_ACT_NE_EVENT:
        case ORS_ACT_DE_EVENT: do_updt_elements(ind, action); break;
        case ORS_ACT_NEW_MASTER: do_the_new_master(ind); break;
        default:
            refuseAction(ind);
            ORSTrace(ORSTERROR, __FILE__, __LINE__, 46, "handle_action_ind");
            break;
    }
}

// ---- the loop ----------------------------------------------------------------

void leaveIfDone() {
    if (!X.running || X.state != 5) return;
    ORS_LOG(INFO, 43);
    X.running = false;
    qzdAfter(0, decideMode);
}

void handleQueuedEvent() {
    auto rec = std::move(X.events.front());
    X.events.pop_front();
    X.eventBytes -= rec.second.size();
    restoreMessage(rec.second);
    OrsIndication ind;
    ind.cntl = rec.first;
    handle_action_ind(ind);
}

void garbageCheck() {
    time_t now = std::time(nullptr);
    if (timeForGarbageCheck(*X.db, 0, now) && tooMuchGarbage(*X.db, 0, now)) collectTheGarbage(*X.db);
}

// The resync object's result, in the slave's state.
void afterResync(int r) {
    switch (r) {
        case SlaveResync::kIdle:
        case SlaveResync::kFailed: X.state = 0; break;
        case SlaveResync::kStreaming: X.state = 3; break;
        case SlaveResync::kReplaced:
            slaveEntryVerify(true);
            X.state = 0;
            break;
        case SlaveResync::kBusyCmis: X.state = 2; break;
        default: break;
    }
}

// One step of the levelling before this node takes the master role: a
// check with the old master, again while it is postponed (the old master
// changed its file for the hand-over a moment ago); then the change.
void levelBeforeTakingOver(time_t now) {
    const bool levelled = X.levelStarted && !X.resync->Postponed();
    if (levelled || now >= X.takeOverUntil) {
        changeMaster(G_MyHostName);
        return;
    }
    if (now < X.levelRetryAt) {
        qzdAfter(1000, kick);
        return;
    }
    if (X.resync->StartResync(now)) {
        X.levelStarted = true;
        X.levelRetryAt = now + 1;
        X.state = 2;
        return;
    }
    // Not sent: the old master is out of reach, and the copy stays as it is.
    changeMaster(G_MyHostName);
}

void step(bool downloadReadable) {
    if (!X.running) return;
    time_t now = std::time(nullptr);
    switch (X.state) {
        case 0:
            if (!X.events.empty()) {
                handleQueuedEvent();
            } else if (X.takingOver) {
                levelBeforeTakingOver(now);
            } else if (!X.resync->NeedToResync(now) && !X.resyncRequested) {
                slaveEntryVerify(false);
                if (X.upload->AnythingToSend(now) && X.upload->SendNextItem(now)) X.state = 1;
                else garbageCheck();
            } else if (X.resync->StartResync(now)) {
                X.state = 2;
                X.resyncRequested = false;
            } else {
                X.resyncBlockedUntil = now + 1;
                qzdAfter(1000, kick);
            }
            break;
        case 1:
            if (X.upload->Expired(now)) X.state = 0;
            break;
        case 2:
            if (X.resync->Expired(now)) X.state = 0;
            break;
        case 3: afterResync(X.resync->HandleDownloadFD(downloadReadable, now)); break;
        case 4:
            if (!X.events.empty()) handleQueuedEvent();
            else garbageCheck();
            break;
        case 5: break;
        default:
            ORS_LOG(DISASTER, 8, "slaveMain");
            fatalCleanup(23);
            return;
    }
    leaveIfDone();
}

bool workWaits() {
    time_t now = std::time(nullptr);
    if (X.takingOver && X.state == 0) return now >= X.levelRetryAt;
    if (!X.events.empty() && (X.state == 0 || X.state == 4)) return true;
    if (X.events.empty() && X.state == 0 && X.upload->AnythingToSend(now)) return true;
    return X.resyncRequested && X.state == 0 && now >= X.resyncBlockedUntil;
}

void kick() {
    if (!X.running || X.stepQueued || !workWaits()) return;
    X.stepQueued = true;
    qzdAfter(0, [] {
        X.stepQueued = false;
        step(false);
        kick();
    });
}

void onConfirm(QZcPDUCntl& cntl) {
    time_t now = std::time(nullptr);
    if (X.state == 1) {
        if (X.upload->HandleConfirm(cntl, *X.db, now)) X.state = 0;
    } else if (X.state == 2) {
        afterResync(X.resync->HandleConfirm(cntl, now));
    } else {
        ORSTrace(ORSTERROR, __FILE__, __LINE__, 46, "slaveMain");
    }
}

void onPostmaster(int, short) {
    ORSTrace(ORSTMINE, __FILE__, __LINE__, 45, "slaveMain");
    OrsIndication ind;
    int rc = do_QZcReceive(&ind.cntl);
    if (rc == 1) {
        postmasterLost("slaveMain");
        return;
    }
    if (rc != 0) return;
    auto& m = ind.cntl.u.msg;
    if (m.primitive == QZC_PRIM_INDICATION && isEventReport(ind)) {
        kick();
        return;
    }
    if (m.primitive == QZC_PRIM_CONFIRMATION) {
        onConfirm(ind.cntl);
    } else if (m.primitive == QZC_PRIM_INDICATION && m.cnfmode == 1) {
        if (m.fu_type == QZC_FU_ACTION) handle_action_ind(ind);
        else if (m.fu_type == QZC_FU_GET) handle_get_ind(ind);
        else {
            ind.confirmed = true;
            refuseOperation(ind);
            ORSTrace(ORSTERROR, __FILE__, __LINE__, 46, "slaveMain");
        }
    } else if (m.primitive == QZC_PRIM_INDICATION && m.fu_type == QZC_FU_ACTION) {
        std::vector<unsigned char> bytes;
        holdMessage(&bytes);
        if (X.events.size() >= kQueueCap || X.eventBytes + bytes.size() > kQueueBytesCap) {
            // The copy misses this change now: a check repairs it.
            ORS_LOG(WARNING, 17, "slaveMain");
            X.resyncRequested = true;
        } else {
            X.eventBytes += bytes.size();
            X.events.emplace_back(ind.cntl, std::move(bytes));
        }
    } else {
        ORSTrace(ORSTERROR, __FILE__, __LINE__, 46, "slaveMain");
    }
    leaveIfDone();
    kick();
}

}  // namespace

int slaveState() { return X.state; }

void slaveRequestResync() { X.resyncRequested = true; }

void slaveLoopStart() {
    ORS_PROC("slaveMain");
    X = Slave();
    G_masterName.clear();
    std::string path = orsDatabasePath();
    X.db = takeFoundDatabase();
    if (!X.db) X.db.reset(new ORSfrw(path.c_str()));
    if (!X.db->IsOpen()) {
        ORS_LOG(DISASTER, 4, "slaveMain");
        fatalCleanup(99);
        return;
    }
    // A writer killed half-way is mended from the lines, as the master does.
    if (X.db->Repair() < 0) {
        ORS_LOG(DISASTER, 2, "slaveMain");
        fatalCleanup(1);
        return;
    }
    bool needSlaveEntry = false;
    if (slaveParseFile(*X.db, &G_masterName, &needSlaveEntry) == 0) {
        X.db.reset();
        qzdAfter(0, decideMode);
        return;
    }
    X.running = true;
    X.resyncRequested = true;
    X.trust.reset(new ORStrust("/usr/QZ/conf/orstrhost", [](const char* file) { ORS_LOG(WARNING, 49, file); }));
    X.upload.reset(new SlaveUpload(path));
    X.resync.reset(new SlaveResync(path, &X.db, G_resyncTimer, [](int fd, bool watch) {
        if (watch) qzdWatch(fd, POLLIN, [](int, short) {
                if (X.state == 3) step(true);
                kick();
            });
        else qzdUnwatch(fd);
    }));
    if (needSlaveEntry) X.upload->NeedSlaveEntry();
    G_cache.Flush();
    X.state = G_masterName.empty() ? 4 : 0;
    if (X.upload->HoldsUploadFile() && !G_masterName.empty()) {
        // From the loop, once bound.
        X.handOver = qzdEvery(handOverSeconds() * 1000, announceHandOver);
    }
    X.tick = qzdEvery(wakeSeconds() * 1000, [] {
        step(false);
        kick();
    });
    bindPostmasterThen(
        [](int fd) {
            X.pmFd = fd;
            qzdWatch(fd, POLLIN, onPostmaster);
            kick();
        },
        "slaveMain");
}

void slaveLoopLeave() {
    if (X.tick) qzdCancelTimer(X.tick);
    if (X.handOver) qzdCancelTimer(X.handOver);
    if (X.pmFd >= 0) qzdUnwatch(X.pmFd);
    X.resync.reset();
    X.upload.reset();
    X.trust.reset();
    X.db.reset();
    X = Slave();
}
