// The hand-over of the master role, asked by the administration tool on
// this node. The order keeps every step undoable until the answer: the
// upload file is written whole first (aside, synced, renamed), then the
// master entry and this node's own slave entry are rewritten, then the
// answer goes. A failure on the way puts the database back as it was,
// removes the upload file and answers 104; the node stays master.
//
// When the new master is one of this master's slaves, this node keeps
// serving gets, downloads and updates until the new master has removed its
// slave entry here, or QZORS_HANDOVER_WAIT seconds (300) pass; changes are
// refused with 104 meanwhile, but a slave may remove its own entry.
#include "handover.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "eventbuf.h"
#include "master.h"
#include "master_requests.h"
#include "ors_settings.h"
#include "orslog.h"
#include "peers.h"
#include "qzdaemon.h"
#include "regsvcd.h"

namespace {

std::function<void()> gEnd;
bool gHandingOver = false;
std::string gNewMaster;
QZdTimerId gWait = 0;

std::string stampNow() {
    char b[16];
    std::snprintf(b, sizeof b, "%08lx", static_cast<unsigned long>(std::time(nullptr)) & 0xffffffffUL);
    return b;
}

QZsOrsEntry ownSlaveEntry() {
    QZsOrsEntry e = masterEntry(G_MyHostName);
    e.objectClass = ORS_SLAVE_CLASS;
    e.objectInstance = std::string("1.3.6.1.4.1.59413.2.2.3.35=") + G_MyHostName;
    return e;
}

std::string readAll(const std::string& path, bool* ok) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    *ok = in.good() || in.eof();
    return s.str();
}

// The upload file: every entry that is not a master entry, this node's own
// slave entry among them, in the database's format.
bool writeUpload(ORSfrw& db, const std::string& stamp) {
    const std::string path = uploadPath(db.Filename());
    const std::string work = path + ".work";
    unlink(work.c_str());
    bool ok = true;
    {
        ORSfrw up(work.c_str());
        ok = up.IsOpen() && up.SetOwner(G_MyHostName) == 0;
        ORSf reader(db.Filename());
        QZsOrsEntry e;
        ok = ok && reader.IsOpen() && reader.Top() == 0;
        while (ok && reader.Get(&e) == 0) {
            if (e.objectClass == ORS_MASTER_CLASS) continue;
            char t[16];
            std::snprintf(t, sizeof t, "%08lx", static_cast<unsigned long>(e.time));
            ok = up.AddEntry(t, e) == 0;
        }
        reader.EndPass();
        ok = ok && up.AddEntry(stamp, ownSlaveEntry()) == 0;
    }
    bool read = false;
    std::string bytes = ok ? readAll(work, &read) : std::string();
    unlink(work.c_str());
    unlink(ORSf::LockPath(work).c_str());
    return ok && read && ORSfrw::WriteWhole(path, bytes) == 0;
}

void leave() {
    gHandingOver = false;
    if (gWait) qzdCancelTimer(gWait);
    gWait = 0;
    if (gEnd) qzdAfter(0, gEnd);
}


int waitSeconds() { return static_cast<int>(orsSetting(OrsSetting::HandOverWait)); }

}  // namespace

std::string uploadPath(const std::string& database) { return database + ".ul"; }

void onMasterModeEnd(std::function<void()> f) { gEnd = std::move(f); }

bool handingOver() { return gHandingOver; }

void slaveEntryRemoved(const std::string& host) {
    if (gHandingOver && host == gNewMaster) leave();
}

void do_new_master(const OrsIndication& ind, ORSfrw& db) {
    ORS_PROC("do_new_master");
    if (check_oc_scope(ind)) return;
    QZcExternal* ac = nullptr;
    QZcValue* v = nullptr;
    if (parse_action_vvector(ind, &ac, true, nullptr, &v)) return;
    std::string target;
    if (!isText(v, &target) || target.empty()) {
        refuseValue(ind, true);
        ORSTrace(ORSTERROR, __FILE__, __LINE__, 46, "do_new_master");
        return;
    }
    if (check_ac_format(ind, ac)) return;
    const std::string identity(reinterpret_cast<const char*>(ac->data));
    if (identity != std::string("QZORSUTIL") + G_MyHostName || !senderIs(ind.cntl, G_MyHostName)) {
        refuseAccess(ind);
        ORSTrace(ORSTERROR, __FILE__, __LINE__, 47, "do_new_master");
        return;
    }
    auto answerEmpty = [&] {
        if (!ind.confirmed) return;
        QZcOpParmsPair vv[1] = {{0, nullptr}};
        send_action_response(ind.cntl, vv);
    };
    if (target == G_MyHostName) return answerEmpty();
    // A field that could not be written is refused before anything is done.
    std::string probe;
    int err = 0;
    if (!ORSfrw::FormatLine('0', "00000000", masterEntry(target), &probe, &err)) {
        refuseValue(ind, true);
        return;
    }
    ORS_LOG(INFO, 25, target.c_str());
    const std::string stamp = stampNow();
    bool saved = false;
    const std::string before = readAll(db.Filename(), &saved);
    auto undo = [&](const char* where) {
        ORS_LOG(WARNING, 9, where);
        if (saved) ORSfrw::WriteWhole(db.Filename(), before);
        unlink(uploadPath(db.Filename()).c_str());
        G_cache.Flush();
        refuseResource(ind);
    };
    if (!saved || !writeUpload(db, stamp)) return undo("do_new_master");
    // The first master entry goes, the new master's and this node's own
    // slave entry come.
    QZsOrsEntry e;
    int rc = db.Top();
    while (rc == 0 && (rc = db.Get(&e)) == 0 && e.objectClass != ORS_MASTER_CLASS) {
    }
    if (rc == 0) {
        rc = db.DeleteCurrent(stamp, nullptr);
        db.EndPass();
    } else if (rc == ORS_NOT_FOUND) {
        rc = 0;
    }
    if (rc != 0 || db.AddEntry(stamp, masterEntry(target)) != 0 || db.AddEntry(stamp, ownSlaveEntry()) != 0)
        return undo("do_new_master");
    G_cache.Flush();
    if (G_eb) G_eb->sendNMevent(target);
    answerEmpty();
    if (!hasSlaveEntry(db, target)) return leave();
    gHandingOver = true;
    gNewMaster = target;
    gWait = qzdAfter(waitSeconds() * 1000, [] {
        gWait = 0;
        leave();
    });
}

void endHandOver() {
    gHandingOver = false;
    if (gWait) qzdCancelTimer(gWait);
    gWait = 0;
}
