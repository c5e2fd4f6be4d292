// The security settings (2339 read, 2340 write): sec.conf is root's file of
// group qz, and the administration changes it only through these requests,
// served to a session whose group grants "zrsec_admin" "x", or to root on
// the local socket while security is off. The daemon checks a new text
// whole, writes it in its own layout and leaves a configuration record of
// each setting changed and of each refusal.
#include <fcntl.h>
#include <grp.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "zrsd_adminrequest.h"
#include "zrsprofiles.h"

namespace {

const char* kInvalid = "Invalid APiMsg from process id %d, channel shutdown\n";

// The requester's text goes into the trail only as its printable part.
std::string printable(std::string s, size_t max) {
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) c = '?';
    if (s.size() > max) s.resize(max);
    return s;
}

void audit(const ZRSAdminRequester& who, const std::string& text) {
    const ZRSLogInfo rec = zrsd_adminRecord(who);
    zrs_iAudit(&rec, ZRS_AUDIT_CONFIG, text.c_str(), static_cast<const char*>(nullptr));
}

// The "KEY = value" lines of a text in the daemon's layout, without the time
// of the update, which every write sets.
std::vector<std::string> settingLines(const std::string& text) {
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty() || line[0] == '#' || line.find(" = ") == std::string::npos ||
            line.compare(0, 17, "LAST_TIME_UPDATED") == 0)
            continue;
        out.push_back(line);
    }
    return out;
}

int readSettings(std::string& payload) {
    const int read = zrsd_readRootFile(ZRS_SEC_CONF, 0, ZRS_PROFILE_TEXT_MAX, payload);
    if (read == 1) return 11;
    return read ? 8 : 0;
}

// Root's, group qz, 0640, whatever the file was before.
bool protect() {
    const int fd = open(ZRS_SEC_CONF, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct group gr;
    struct group* found = nullptr;
    char buf[4096];
    const gid_t gid = getgrnam_r(ZRS_SECURITY_GROUP, &gr, buf, sizeof buf, &found) == 0 && found
                          ? found->gr_gid
                          : static_cast<gid_t>(-1);
    const bool ok = fchown(fd, 0, gid) == 0 && fchmod(fd, 0640) == 0;
    close(fd);
    return ok;
}

int writeSettings(const ZRSAdminRequester& who, const std::string& text, std::string& payload) {
    if (text.size() >= ZRS_PROFILE_TEXT_MAX) return 8;
    ZRSContext settings(text);
    if (!settings.RefusedKeys().empty()) {
        for (const std::string& k : settings.RefusedKeys()) payload.append(k).push_back('\0');
        return ZRS_STATUS_SETTING_RANGE;
    }
    std::string before;
    readSettings(before);
    const std::vector<std::string> old = settingLines(ZRSContext(before).SaveText());
    const std::string out = settings.SaveText();
    std::string dir = ZRS_SEC_CONF;
    dir.resize(dir.rfind('/'));
    if (!zrs_makeProfileDir(dir.c_str()) || !zrs_rewriteFile(ZRS_SEC_CONF, out, 0640) || !protect())
        return ZRS_STATUS_PROFILE_WRITE;
    for (const std::string& line : settingLines(out)) {
        bool kept = false;
        for (const std::string& o : old) kept = kept || o == line;
        if (!kept) audit(who, "Setting " + printable(line, 300) + ".");
    }
    return 0;
}

int serve(_MsgChannel* ch, _APiMsg* msg) {
    const int type = msg->id();
    const ZRSAdminRequester who = zrsd_adminRequester(ch);
    if (who.tcpStranger) return zrsd_adminRefuseStranger(ch, msg, who);
    std::string bytes;
    if (!zrsd_adminReceive(ch, msg, who, bytes)) return -1;
    const bool write = type == ZRS_MSG_SEC_WRITE_SETTINGS;
    std::string payload;
    int status = 0;
    if (!who.allowed)
        status = 36;
    else if (write)
        status = writeSettings(who, bytes, payload);
    else
        status = readSettings(payload);
    // A granted look is not a change; every refusal is recorded (those of a
    // peer without a context as a count).
    if (status && zrsd_auditRefusal(ch, ZRS_AUDIT_CONFIG)) {
        std::string refused;
        for (size_t at = 0; status == ZRS_STATUS_SETTING_RANGE && at < payload.size(); at = payload.find('\0', at) + 1)
            refused += std::string(refused.empty() ? " " : ", ") + (payload.c_str() + at);
        audit(who, std::string("Settings ") + (write ? "write" : "read") + refused + ": status " +
                       std::to_string(status) + ".");
    }
    if (status && status != ZRS_STATUS_SETTING_RANGE) payload.clear();
    return zrsd_adminAnswer(ch, type, who, status, payload);
}

int CB_settingsRequest(_MsgChannel* ch, _APiMsg* msg) {
    if (!ch || !msg) return zrsd_invalidRequest(ch, msg, kInvalid);
    if (msg->id() != ZRS_MSG_SEC_READ_SETTINGS && msg->id() != ZRS_MSG_SEC_WRITE_SETTINGS)
        return zrsd_invalidRequest(ch, msg, kInvalid);
    return serve(ch, msg);
}

}  // namespace

void zrsd_registerSettingsHandlers() {
    zrsd_registerHandler(ZRS_MSG_SEC_READ_SETTINGS, CB_settingsRequest);
    zrsd_registerHandler(ZRS_MSG_SEC_WRITE_SETTINGS, CB_settingsRequest);
}
