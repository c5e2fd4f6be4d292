// The engine's configuration table: 35 parameters named by the numbers of
// their keyword messages. Which keywords exist and their defaults come from
// the message file (messages 785 to 819, platform token in 873); the values
// from the configuration file.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zrgss/zelta_config.h"
#include "zrgss/zelta_trace.h"

// Kept for the configuration tool's reference; nothing in the engine reads it.
// Defaults that would live in the world-writable /tmp name private
// directories of the installation instead.
const char* non_nls_token_string[36] = {
    "comdname -:kelvo:=/usr/QZ/security/engine/agent/.zelta_as_req",
    "realm -:kelvo:=Sekvo, :tarn:=Sekvo, :dos:=Sekvo",
    "pdbprefix -:kelvo:=/etc/security/princ, :tarn:=c:\\zelta\\princdb",
    "hostas -:kelvo:=/etc/hosts.as,:tarn:=c:\\zelta\\hosts.as,:dos:=c:\\zelta\\hosts.as",
    "pdbpw -:kelvo:=/etc/security/.mkey, :tarn:=c:\\zelta\\princkey",
    "cacheroot -:kelvo:=/usr/QZ/security/engine/tkt/, :tarn:=c:\\zelta\\, :dos:=c:\\zelta\\",
    "tcpport -:kelvo:=2000, :tarn:=2000",
    "tightskew -:tarn:=80, :kelvo:=20, :dos:=80",
    "looseskew -:tarn:=30, :kelvo:=30, :dos:=30",
    "defkeylife -:tarn:=8, :kelvo:=8, :dos:=8",
    "pdbmastertimeserver -:tarn:=0, :kelvo:=0",
    "asnamequalifier -:tarn:=, :kelvo:=",
    "maxkeylife -:tarn:=24, :kelvo:=24, :dos:=24",
    "maxrenewtktPDBlife -:kelvo:=7, :tarn:=7",
    "asfirst -:tarn:=0, :kelvo:=0, :dos:=0",
    "conntoas -:tarn:=1, :kelvo:=1, :dos:=1",
    "qxsmsg -:tarn:=c:\\zelta\\qxsmsg.msg, :kelvo:=/usr/lib/nls/msg/En_US/qxsmsg.txt, :dos:c:\\zelta\\qxsmsg.txt",
    "Unused",
    "nbasname -:tarn:=GXQAS, :kelvo:=GXQAS",
    "auditlevel -:tarn:=0, :kelvo:=0",
    "auditsize -:tarn:=65535, :kelvo:=65535",
    "applsupport -:tarn:=, :kelvo:=, :dos:=",
    "clientsupport -:tarn:=, :kelvo:=, :dos:=",
    "assupport -:tarn:=, :kelvo:=,",
    "nbadaptor -:kelvo:=0, :tarn:=0, :dos:=0",
    "comdpipe -:tarn:=\\PIPE\\GXQPIPE",
    "defpwdlife -:tarn:=0, :kelvo:=0",
    "maxinvtries -:tarn:=6, :kelvo:=6",
    "maxexppwdlife -:tarn:=0, :kelvo:=0",
    "",
    "",
    "",
    "lsfroot -:kelvo:=/usr/QZ/security/engine/lsf/, :tarn:=c:\\zelta\\lsf\\, :dos:=c:\\zelta\\lsf\\",
    "usroot -:kelvo:=/usr/QZ/security/engine/us/, :tarn:=c:\\zelta\\us\\, :dos:=c:\\zelta\\us\\",
    "",
    "",
};

namespace {

const char* kModule = "gxqcfg";
const char* kDefaultPath = "/etc/gxqcfg";
// A line may hold 119 characters besides its newline, a keyword 20, and a default taken from a
// message 119. Longer lines are refused, longer keywords are cut, and longer defaults are ignored.
enum { kLineMax = 119, kKeywordMax = 20, kDefaultMax = 119 };

// Slot i belongs to message GXQ_CFG_FIRST + i, so message 785 is slot 0 and message 819 is slot
// 34. The strings are heap copies owned by the table; a null slot means the parameter has no
// value.
char* cfg_table[36];
// Set once the whole table is filled, so a failed load is tried again at the next request.
int init_cfg_flag = 0;
// Stays open from one scan to the next, so that filling the table need not reopen the file for
// each keyword. Whoever starts a scan has to call closeStream afterwards.
FILE* cfgStream = nullptr;
char cfgStreamPath[4096];
char* qxsmsgPath = nullptr;
// Tells a cached null path (the file was read but gives no qxsmsg value) from a path that has not
// been looked up yet.
int qxsmsgKnown = 0;
bool daemonMode = false;

// The environment may name another file, except in daemons and in
// set-user-id processes (secure_getenv), whose callers do not choose it.
const char* configPath() {
    if (!daemonMode) {
        const char* p = secure_getenv("ZELTA");
        if (p && *p) return p;
    }
    return kDefaultPath;
}

// Resetting the pointer lets a second call do nothing and makes the next scan open the file again.
void closeStream() {
    if (cfgStream) fclose(cfgStream);
    cfgStream = nullptr;
}

void printCode(int code, const char* text) {
    printf("QXS%04d: %s\n", code, text);
    fflush(stdout);
}

}  // namespace

// Call this before the first configuration request: a stream already open or a table already
// filled keeps what came from the file chosen earlier.
void zelta_set_daemon(int on) { daemonMode = on != 0; }

// Every line is read; a line longer than the limit is a format error (403)
// wherever it stands, rather than being split into pieces that could be
// taken for keyword lines of their own.
zelta_error_code scan_cfg_string(char** value, const char* keyword) {
    *value = nullptr;
    if (!cfgStream) {
        const char* path = configPath();
        cfgStream = fopen(path, "r");
        if (!cfgStream) {
            int err = errno;
            TraceUtil(5, __LINE__, kModule, err, GXQ_E_CFG_OPEN,
                      "couldn't open %s parameter file.\n sys err : %s", path, strerror(err));
            return GXQ_E_CFG_OPEN;
        }
        // The name is copied because it may point into the environment, and later scans on the
        // open stream still need it for their messages.
        snprintf(cfgStreamPath, sizeof cfgStreamPath, "%s", path);
    }
    // The previous scan has read to the end of the file, so each one starts again from the top.
    rewind(cfgStream);
    // Room for 119 characters, a newline and the closing zero. A 119-character line arrives
    // together with its newline, while a 120-character line fills the buffer without one and is
    // refused.
    char line[kLineMax + 2];
    int number = 0;
    bool found = false;
    char* result = nullptr;
    while (fgets(line, sizeof line, cfgStream)) {
        ++number;
        size_t n = strlen(line);
        // The last line may lack its newline; reaching the end of the file then marks it as
        // complete.
        bool complete = (n > 0 && line[n - 1] == '\n') || feof(cfgStream);
        if (!complete) {
            TraceUtil(5, __LINE__, kModule, 0, GXQ_E_CFG_FORMAT,
                      "line %d of %s is longer than %d characters.\n", number, cfgStreamPath,
                      kLineMax);
            fprintf(stderr, "QXS%04d: %s line %d: longer than %d characters\n", GXQ_E_CFG_FORMAT,
                    cfgStreamPath, number, kLineMax);
            free(result);
            return GXQ_E_CFG_FORMAT;
        }
        // The first line with the keyword wins; later lines are read for the length check alone.
        if (found) continue;
        char* save = nullptr;
        char* first = strtok_r(line, " =\t", &save);
        if (!first || strcmp(first, keyword) != 0) continue;
        found = true;
        // The value ends at the next blank, equals sign or newline, so "realm = Sekvo East" gives
        // "Sekvo". A keyword with an equals sign but no value counts as found and leaves the
        // result null, which sends init_cfg_table to the default.
        char* v = strtok_r(nullptr, " =\t\n", &save);
        if (v) {
            result = strdup(v);
            if (!result) return GXQ_E_NOMEM;
        }
    }
    // fgets returns null at the end of the file and on a read error alike, so the two are told
    // apart here. A value found before the error is dropped.
    if (ferror(cfgStream)) {
        int err = errno;
        free(result);
        TraceUtil(5, __LINE__, kModule, err, GXQ_E_CFG_FORMAT,
                  "couldn't read parameter file %s while searching token %s.\nsys err : %s",
                  cfgStreamPath, keyword, strerror(err));
        return GXQ_E_CFG_FORMAT;
    }
    *value = result;
    return 0;
}

// The returned path belongs to this cache, so callers must not free it. Failures are not cached,
// and the next call reads the file again.
char* get_qxsmsg_file(void) {
    if (qxsmsgKnown) return qxsmsgPath;
    char* value = nullptr;
    zelta_error_code rc = scan_cfg_string(&value, "qxsmsg");
    closeStream();
    if (rc == GXQ_E_CFG_OPEN) {
        printf("QXS%04d: Cannot open configuration file for Sekvo Program.\n", GXQ_E_CFG_MISSING);
        fflush(stdout);
        return nullptr;
    }
    if (rc) {
        printf("QXS%04d: \n", rc);
        fflush(stdout);
        return nullptr;
    }
    qxsmsgPath = value;
    qxsmsgKnown = 1;
    return qxsmsgPath;
}

// An empty token is skipped because strstr would find it in any text and so accept every message.
int token_string_version(const char* text, const char* token) {
    if (!text) return 0;
    if (token && *token && strstr(text, token)) return 1;
    return strstr(text, ":sun:") ? 1 : 0;
}

int token_version(const char* text) {
    if (!text) return 0;
    return strstr(text, ":sun:") ? 1 : 0;
}

zelta_error_code init_cfg_table(void) {
    if (init_cfg_flag) return 0;

    char* msgPath = nullptr;
    zelta_error_code rc = scan_cfg_string(&msgPath, "qxsmsg");
    if (rc == GXQ_E_CFG_OPEN) {
        printCode(GXQ_E_CFG_MISSING, "Cannot open configuration file for Sekvo Program.");
        return GXQ_E_CFG_MISSING;
    }
    closeStream();
    if (rc == GXQ_E_NOMEM) {
        printCode(GXQ_E_NOMEM, "A memory allocation error occurred.");
        return GXQ_E_NOMEM;
    }
    if (rc || !msgPath) {
        free(msgPath);
        printCode(GXQ_E_CFG_FORMAT, "The format of the Sekvo Program configuration file is invalid.");
        return GXQ_E_CFG_FORMAT;
    }
    // Opening the file once here gives an unreadable message file its own error code before
    // gxqmsgstr is asked for any text.
    FILE* probe = fopen(msgPath, "r");
    free(msgPath);
    if (!probe) {
        printCode(GXQ_E_MSG_OPEN, "Could not open message file");
        return GXQ_E_MSG_OPEN;
    }
    fclose(probe);

    const char* platform = gxqmsgstr(GXQ_MSG_PLATFORM);
    if (!platform || !*platform) {
        printCode(GXQ_E_MSG_FORMAT, "Format error in message text.");
        return GXQ_E_MSG_FORMAT;
    }
    // The token is needed throughout the loop, while further gxqmsgstr calls reuse the buffer it
    // came from.
    char* token = strdup(platform);
    if (!token) {
        printCode(GXQ_E_NOMEM, "A memory allocation error occurred.");
        return GXQ_E_NOMEM;
    }

    for (int i = 0; i < GXQ_CFG_COUNT && rc == 0; ++i) {
        // An earlier attempt may have failed half way and left a value in this slot.
        free(cfg_table[i]);
        cfg_table[i] = nullptr;
        const char* message = gxqmsgstr(static_cast<uint32_t>(GXQ_CFG_FIRST + i));
        if (!message || !*message) {
            TraceUtil(5, __LINE__, kModule, 0, GXQ_E_MSG_FORMAT, "gxqmsgstr return NULL string.\n");
            rc = GXQ_E_MSG_FORMAT;
            break;
        }
        // A parameter not meant for this platform keeps a null slot, so scan_parm returns null and
        // scan_long returns 0 for it.
        if (!token_string_version(message, token)) continue;
        // The next message call reuses the text's buffer.
        char* text = strdup(message);
        if (!text) {
            rc = GXQ_E_NOMEM;
            break;
        }
        char keyword[kKeywordMax + 1];
        // The keyword runs up to the first blank or hyphen: "tcpport -:kelvo:=2000, :tarn:=2000"
        // gives "tcpport".
        size_t k = strcspn(text, " -");
        if (k > kKeywordMax) k = kKeywordMax;
        memcpy(keyword, text, k);
        keyword[k] = '\0';
        rc = scan_cfg_string(&cfg_table[i], keyword);
        // The configuration file takes precedence over the default. A message accepted only for
        // its ":sun:" mark does not contain the token and so yields no default.
        if (rc == 0 && !cfg_table[i]) {
            const char* at = strstr(text, token);
            if (at) {
                // The default starts right behind the token and ends before the next comma: with
                // the token ":kelvo:=" the text "tcpport -:kelvo:=2000, :tarn:=2000" gives "2000".
                // An empty default has length 0 and leaves the slot null.
                const char* start = at + strlen(token);
                size_t length = strcspn(start, ",");
                if (length >= 1 && length <= kDefaultMax) {
                    cfg_table[i] = strndup(start, length);
                    if (!cfg_table[i]) {
                        rc = GXQ_E_NOMEM;
                    } else {
                        TraceUtil(5, __LINE__, kModule, 0, 0,
                                  "Parameter %s is not set, default value %s is used.\n", keyword,
                                  cfg_table[i]);
                    }
                }
            }
        }
        free(text);
    }
    free(token);
    if (rc == GXQ_E_CFG_FORMAT)
        printCode(GXQ_E_CFG_FORMAT, "The format of the Sekvo Program configuration file is invalid.");
    if (rc == 0) init_cfg_flag = 1;
    closeStream();
    return rc;
}

zelta_error_code CheckZeltaSetup(void) {
    // Stops getopt from printing its own messages about bad options.
    opterr = 0;
    return init_cfg_table();
}

// Pointers handed out by scan_parm are invalid after this call, and the next request loads the
// table again. The cached message file path is kept.
zelta_error_code free_cfg_table(void) {
    for (auto& v : cfg_table) {
        free(v);
        v = nullptr;
    }
    init_cfg_flag = 0;
    return 0;
}

// Loads the table on first use. The result points into the table and must not be freed; it is null
// for a number out of range, a failed load or a parameter without a value.
char* scan_parm(int number) {
    if (number < GXQ_CFG_FIRST || number >= GXQ_CFG_FIRST + GXQ_CFG_COUNT) return nullptr;
    if (!init_cfg_flag && init_cfg_table() != 0) return nullptr;
    return cfg_table[number - GXQ_CFG_FIRST];
}

long scan_long(int number) {
    const char* v = scan_parm(number);
    if (!v) return 0;
    // strtol takes the leading digits and ignores the rest, so "24h" gives 24. Text without digits
    // gives 0, the same as a missing parameter.
    return strtol(v, nullptr, 10);
}

// The variable counts only when its value repeats its own name; daemons and set-user-id processes
// get 0 whatever it holds.
int scan_passwd_from_stdin(void) {
    if (daemonMode) return 0;
    const char* v = secure_getenv("VEJLZOQM");
    return v && strcmp(v, "VEJLZOQM") == 0 ? 1 : 0;
}

zelta_error_code query_disk_space(int, void*) { return 0; }

zelta_error_code get_default_realm(int size, char* buffer) {
    if (!init_cfg_flag) {
        zelta_error_code rc = init_cfg_table();
        if (rc) return rc;
    }
    const char* realm = cfg_table[GXQ_CFG_REALM - GXQ_CFG_FIRST];
    if (!realm) realm = "";
    // The size has to include the closing zero: "Sekvo" needs 6 bytes and a missing realm needs 1.
    // When the space is too small the buffer is left untouched.
    if (size < static_cast<int>(strlen(realm)) + 1) {
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_REALM_SPACE, "not enough space to copy realm name.\n");
        return GXQ_E_REALM_SPACE;
    }
    memcpy(buffer, realm, strlen(realm) + 1);
    return 0;
}
