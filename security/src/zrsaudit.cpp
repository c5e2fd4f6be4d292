// The audit trail's bookkeeping file, which carries the current audit file
// and its archives across a reload of the daemon's settings, and the call
// with which any process sends an audit record to the security daemon.
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "qzwholefile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qzfdio.h"
#include "qzhost.h"
#include "zrstransport.h"

namespace {

struct Entry {
    std::string path;
    int size;
};

// A decimal number that fills a fixed-width field, blanks in front
// allowed ("%3i", "%2i"): -1 when the field holds anything else.
int fixedNumber(const char* field, size_t width) {
    // Blanks count only in front: "  5" gives 5, while "5  " and a field of blanks alone give -1.
    size_t i = 0;
    while (i < width && field[i] == ' ') ++i;
    if (i == width) return -1;
    int value = 0;
    for (; i < width; ++i) {
        if (field[i] < '0' || field[i] > '9') return -1;
        value = value * 10 + (field[i] - '0');
    }
    return value;
}

// A size written with "%i": digits only, and no more than an int holds.
bool sizeNumber(const std::string& text, int* value) {
    // Ten digits at most keep strtoll far from overflow, so the comparison below decides:
    // 2147483647 passes, 2147483648 does not.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long long v = strtoll(text.c_str(), nullptr, 10);
    if (v > 0x7fffffff) return false;
    *value = static_cast<int>(v);
    return true;
}

// Sets the name, number and size only; the list of archives is not touched.
void resetToDefaults(ZRSContext* settings) {
    settings->set_audit_logname(ZRS_AUDIT_DEFAULT_LOGNAME);
    settings->set_audit_numlog(0);
    settings->init_audit_cursize(0);
}

bool securityGroup(gid_t* gid) {
    struct group gr;
    struct group* found = nullptr;
    char buf[4096];
    if (getgrnam_r(ZRS_SECURITY_GROUP, &gr, buf, sizeof buf, &found) != 0 || !found) return false;
    *gid = found->gr_gid;
    return true;
}

// The head holds the whole length, itself included, in three places and the number of entries in
// two. One entry "/a" of size 7 has a body of 5 bytes ("/a", NUL, "7", NUL), so the head is " 10
// 1". The result keeps its full size even when the length no longer fits the head, which lets
// zrs_saveAuditInfoX measure with it before writing.
std::string bookkeeping(const std::vector<Entry>& entries) {
    std::string body;
    for (const Entry& e : entries) {
        body += e.path;
        body += '\0';
        body += std::to_string(e.size);
        body += '\0';
    }
    char head[6];
    snprintf(head, sizeof head, "%3i%2i", static_cast<int>(body.size() + 5),
             static_cast<int>(entries.size()));
    return std::string(head, 5) + body;
}

// 0, 51 (cannot be made) or 53 (cannot be written).
int writeBookkeeping(const std::string& bytes) {
    // An unknown group is no error: the file is then made without naming one. The second attempt
    // is made only when the first had named a group.
    gid_t gid = 0;
    const bool grouped = securityGroup(&gid);
    QZwholeFile whole;
    bool made = whole.begin(ZRS_AUDIT_INFO, 0640, static_cast<uid_t>(-1), grouped ? gid : static_cast<gid_t>(-1));
    if (!made && grouped) {
        secLogMsg(2, 1, 0, "Cannot give %s to the group %s.\n", ZRS_AUDIT_INFO, ZRS_SECURITY_GROUP);
        made = whole.begin(ZRS_AUDIT_INFO, 0640);
    }
    if (!made) {
        secLogMsg(4, 1, 0, "Cannot open audit log archive %s ! \n", ZRS_AUDIT_INFO);
        return 51;
    }
    if (!QZwriteFull(whole.fd(), bytes.data(), bytes.size()) || !whole.commit()) {
        secLogMsg(4, 1, 0, "Cannot write audit log archive %s ! \n", ZRS_AUDIT_INFO);
        return 53;
    }
    return 0;
}

}  // namespace

// Answers 1 only for a regular file of exactly the recorded size, otherwise 2 with a log message.
// lstat does not follow a link, so a link to a fitting file fails too.
int vfy_file(const char* path, int size) {
    struct stat st;
    if (path && lstat(path, &st) == 0 && S_ISREG(st.st_mode) && size >= 0 &&
        st.st_size == static_cast<off_t>(size))
        return 1;
    secLogMsg(2, 1, 0, "Discrepency found in logfile: %s.\n", path ? path : "");
    return 2;
}

int zrs_readAuditInfoX(ZRSContext* settings) {
    if (!settings) return 33;
    // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps it from waiting on a FIFO
    // until the type is checked below. Only a file that does not exist counts as "nothing saved"
    // (1); other failures end as 55.
    const int fd = open(ZRS_AUDIT_INFO, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        resetToDefaults(settings);
        return 1;
    }
    char data[ZRS_AUDIT_INFO_MAX + 2];
    size_t length = 0;
    struct stat st;
    bool ok = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // A link or anything but a plain file was not written here.
    if (!ok) secLogMsg(4, 1, 0, "%s is a link, not a regular file or unreadable: not read.\n", ZRS_AUDIT_INFO);
    // A read may bring less than asked for, so it goes on until the end of the file or a full
    // buffer. The buffer is larger than the longest record, so an overlong file shows as a length
    // other than the announced one.
    while (ok && length < sizeof data) {
        const ssize_t n = read(fd, data + length, sizeof data - length);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        length += static_cast<size_t>(n);
    }
    if (fd >= 0) close(fd);

    // Past this check the announced length lies within the bytes read, which the searches below
    // rely on. A file cut short ends here with 55.
    const int announced = ok && length >= 3 ? fixedNumber(data, 3) : -1;
    if (!ok || announced <= 2 || length < static_cast<size_t>(announced)) {
        resetToDefaults(settings);
        return 55;
    }
    // Entries come only from within the announced length; a file that goes
    // on beyond it is not the file that was written.
    std::vector<Entry> verified;
    int entriesRead = 0;
    bool consistent = length == static_cast<size_t>(announced) && announced >= 5;
    // An unreadable count gives -1, which no number of entries read can equal, so the file is
    // refused below.
    const int expected = consistent ? fixedNumber(data + 3, 2) : -1;
    size_t pos = 5;
    const size_t end = static_cast<size_t>(announced);
    while (consistent && pos < end) {
        // The search stops at the announced end. When a NUL is missing, the loop breaks with pos
        // short of end, and the check after the loop refuses the file.
        const char* nul = static_cast<const char*>(memchr(data + pos, '\0', end - pos));
        if (!nul) break;
        const std::string path(data + pos, static_cast<size_t>(nul - (data + pos)));
        const size_t sizeAt = static_cast<size_t>(nul - data) + 1;
        const char* nul2 =
            sizeAt < end ? static_cast<const char*>(memchr(data + sizeAt, '\0', end - sizeAt)) : nullptr;
        if (!nul2) break;
        int size = 0;
        if (path.empty() || path[0] != '/' ||
            !sizeNumber(std::string(data + sizeAt, static_cast<size_t>(nul2 - (data + sizeAt))), &size)) {
            consistent = false;
            break;
        }
        pos = static_cast<size_t>(nul2 - data) + 1;
        // Each well-formed entry is counted, but only one whose file still matches is kept. An
        // archive deleted or changed since the saving is thus left out without making the whole
        // record count as corrupt.
        ++entriesRead;
        if (vfy_file(path.c_str(), size) == 1) verified.push_back(Entry{path, size});
    }
    // The current file must be one that the settings can hold.
    if (consistent && !verified.empty() && verified[0].path.size() > 50) consistent = false;
    // The settings have not been touched up to here, so a damaged record leaves them with the
    // defaults and not half filled.
    if (!consistent || entriesRead != expected || pos != end) {
        secLogMsg(4, 1, 0, "Settings for audit log maybe corrupted ! \n");
        secLogMsg(4, 1, 0, "Default values will be used. \n");
        resetToDefaults(settings);
        return 55;
    }
    // A sound record none of whose files match any more is no error: defaults, but 0 and not 55.
    if (verified.empty()) {
        resetToDefaults(settings);
        return 0;
    }
    settings->set_audit_logname(verified[0].path.c_str());
    settings->init_audit_cursize(verified[0].size);
    GList<Auditlog>* archives = settings->get_auditlogListX();
    for (size_t i = 1; i < verified.size(); ++i) {
        Auditlog* a = new Auditlog;
        // The name is allocated with strdup because zrs_saveAuditInfoX releases it with free.
        a->logname = strdup(verified[i].path.c_str());
        a->fsize = verified[i].size;
        if (!a->logname) {
            delete a;
            continue;
        }
        archives->insert(a);
    }
    settings->set_audit_numlog(static_cast<int>(verified.size()));
    return 0;
}

// Writes the record that zrs_readAuditInfoX takes up again, and moves the archives out of the list
// once they are in it. Returns 0 also when no file passes the check and nothing is written, 56
// when there is no audit file to record, or the error of writeBookkeeping.
int zrs_saveAuditInfoX(ZRSContext* settings) {
    if (!settings) return 33;
    // The old record goes first, so that on each later return without a new one the next reading
    // does not find outdated entries.
    if (unlink(ZRS_AUDIT_INFO) != 0 && errno != ENOENT)
        secLogMsg(4, 1, 0, "Cannot remove %s.\n", ZRS_AUDIT_INFO);
    if (settings->retrieve_audit_numlog() == 0 || settings->retrieve_audit_cursize() == 0) return 56;

    std::vector<Entry> entries;
    // Runs in step with entries: the same archives in the same order, while entries may have the
    // current file in front. The loop that shortens the record depends on this.
    std::vector<Auditlog*> taken;
    if (vfy_file(settings->retrieve_audit_logname(), settings->retrieve_audit_cursize()) == 1)
        entries.push_back(Entry{settings->retrieve_audit_logname(), settings->retrieve_audit_cursize()});
    GList<Auditlog>* archives = settings->get_auditlogListX();
    for (int i = 0; i < archives->size(); ++i) {
        Auditlog* a = (*archives)[i];
        // The reader refuses the whole record for one path that does not start with "/", so such
        // an archive is not written.
        if (a && a->logname && a->logname[0] == '/' && vfy_file(a->logname, a->fsize) == 1) {
            entries.push_back(Entry{a->logname, a->fsize});
            taken.push_back(a);
        }
    }
    if (entries.empty()) return 0;
    // The file holds at most 999 bytes and 99 entries: the oldest archives,
    // the next to be trimmed anyway, are the ones left out.
    const size_t first = entries.size() > taken.size() ? 1 : 0;   // the current file stays
    // The record is built anew in each round to measure it, and the loop ends at the latest when
    // only the current file is left.
    while (entries.size() > first &&
           (bookkeeping(entries).size() > ZRS_AUDIT_INFO_MAX || entries.size() > 99)) {
        secLogMsg(2, 1, 0, "Audit logfile %s left out of %s.\n", entries[first].path.c_str(),
                  ZRS_AUDIT_INFO);
        entries.erase(entries.begin() + static_cast<long>(first));
        // An archive left out of the record must also leave this list, or it would be deleted
        // below without having been saved.
        taken.erase(taken.begin());
    }
    if (entries.empty()) return 0;
    const int rc = writeBookkeeping(bookkeeping(entries));
    // After a failed write the archives stay in the settings' list, since nothing else holds them.
    if (rc) return rc;
    for (Auditlog* a : taken) {
        archives->remove(a);
        free(a->logname);
        delete a;
    }
    return 0;
}

// ---- the client's audit request ------------------------------------------------------------

int setup_kelvoid(char* buffer, size_t size) {
    struct passwd pw;
    struct passwd* found = nullptr;
    char pwbuf[4096];
    if (getpwuid_r(getuid(), &pw, pwbuf, sizeof pwbuf, &found) != 0 || !found || !found->pw_name) {
        secLogMsg(4, 1, 0, "Cannot read login name from password file.\n");
        return 33;
    }
    const size_t nameLength = strlen(found->pw_name);
    if (nameLength == 0 || nameLength > 8) {
        secLogMsg(4, 1, 0, "User name length invalid\n");
        return 33;
    }
    // The station's official name, or the name itself when the host
    // database does not know it: the same name that a login records.
    char host[256] = {};
    // The last byte is kept out of the call and stays zero, so the name is terminated even if it
    // was cut.
    if (gethostname(host, sizeof host - 1) != 0 || !host[0]) {
        secLogMsg(4, 1, 0, "Cannot get hostname.\n");
        return 33;
    }
    const char* official = qzgethost(host);
    if (!official || !*official) official = host;
    if (strlen(official) > 255) {
        secLogMsg(4, 1, 0, "Cannot retrieve client hostname.\n");
        return 33;
    }
    // snprintf returns the length it needed without the NUL, so a result equal to size already
    // means a cut text. The buffer is then emptied so that no partial identity remains.
    if (!buffer || snprintf(buffer, size, "%s@%s", found->pw_name, official) >= static_cast<int>(size)) {
        if (buffer && size) buffer[0] = '\0';
        secLogMsg(4, 1, 0, "User name length invalid\n");
        return 33;
    }
    return 0;
}

// Sends one record made of the texts that are not null and waits for the reply. The checks come
// before any work, and the result may be a security level (no context, or security off), an error
// number, or 0.
int zrs_Audit(int type, int count, const char* const* texts) {
    const int level = zrs_isSecOn();
    if (!sec_context) return level;   // the daemon could not be asked
    if (level == ZRS_SEC_OFF) return ZRS_SEC_OFF;
    if (!(sec_context->retrieve_audit_mask() & (AUDIT_CONFIG | AUDIT_AGENTSET))) return 50;
    if (type != ZRS_AUDIT_CONFIG && type != ZRS_AUDIT_AGENTSET) return 54;
    if (count < 0 || (count > 0 && !texts)) return 33;

    char identity[ZRS_IDENTITY_MAX + 1];
    int rc = setup_kelvoid(identity, sizeof identity);
    if (rc) return rc;

    // Size first: the request is refused whole rather than cut, since a cut
    // record would claim something that was not said.
    size_t total = 34 + strlen(identity) + 1 + 4;
    int present = 0;
    for (int i = 0; i < count; ++i) {
        if (!texts[i]) continue;
        const size_t n = strlen(texts[i]);
        // 9999 is the most that the four-digit length field holds. Testing n first also keeps the
        // sum small, and the total set here makes the check after the loop refuse the request.
        if (n > 9999 || total + 5 + n + 1 > ZRS_AUDIT_REQUEST_MAX) {
            total = ZRS_AUDIT_REQUEST_MAX + 1;
            break;
        }
        total += 5 + n + 1;
        ++present;
    }
    // 999 is the most that the three-digit count holds.
    if (total > ZRS_AUDIT_REQUEST_MAX || present > 999) {
        secLogMsg(4, 1, 0, "Audit request longer than %d bytes refused.\n", ZRS_AUDIT_REQUEST_MAX);
        return 33;
    }
    char* request = static_cast<char*>(malloc(total));
    if (!request) return 3;
    // The zeros end the fields that are copied without a NUL, such as the time stamp, whose 24
    // bytes from 9 on leave byte 33 as its end.
    memset(request, 0, total);
    // The fixed part takes 34 bytes: length 0 to 5, type 6 to 8, time 9 to 33, each with its NUL.
    // After it come the identity, the count in 4 bytes, and for each text 5 bytes of length and
    // the text with its NUL. With the identity "alice@st1" and the one text "abc" that is 34 + 10
    // + 4 + 9 = 57.
    snprintf(request + 6, 3, "%2d", type);
    const time_t now = time(nullptr);
    struct tm local;
    char stamp[64] = "";
    // The copy below takes exactly 24 characters, as in "Thu Jan 01 00:00:00 1970". A stamp of
    // another length, which a locale's day or month names can cause, is replaced by 24 blanks.
    if (!localtime_r(&now, &local) || strftime(stamp, sizeof stamp, "%a %b %d %T %Y", &local) != 24)
        snprintf(stamp, sizeof stamp, "%-24.24s", "");
    memcpy(request + 9, stamp, 24);
    size_t at = 34;
    memcpy(request + at, identity, strlen(identity) + 1);
    at += strlen(identity) + 1;
    char field[16];
    snprintf(field, sizeof field, "%3i", present);
    memcpy(request + at, field, 4);
    at += 4;
    for (int i = 0; i < count; ++i) {
        // Null texts must be skipped just as in the measuring loop, or the writing would not match
        // the allocated size and the count.
        if (!texts[i]) continue;
        const size_t n = strlen(texts[i]);
        snprintf(field, sizeof field, "%4d", static_cast<int>(n));
        memcpy(request + at, field, 5);
        at += 5;
        memcpy(request + at, texts[i], n + 1);
        at += n + 1;
    }
    snprintf(request, 6, "%5d", static_cast<int>(total));

    rc = zrs_secSendMsg(request, static_cast<int>(total), ZRS_MSG_SEC_XAUDIT, 1);
    // Released before the result is looked at, so both ways out are covered.
    free(request);
    if (rc) {
        secLogMsg(4, 1, 0, "Error %d sending audit request.\n", rc);
        return rc;
    }
    secTraceMsg(1, 0, "<-------- Audit request sent.\n");
    char reply[20];
    int length = 0;
    // The reply's content is not evaluated: 0 tells that an answer arrived, not what it says.
    rc = zrs_secRecvMsg(reply, sizeof reply, length, ZRS_MSG_SEC_XAUDIT);
    if (rc) {
        secLogMsg(4, 1, 0, "Error %d receiving audit request response.\n", rc);
        return rc;
    }
    secTraceMsg(1, 0, "<-------- Audit request response received.\n");
    return 0;
}
