// The credential engine as the security library uses it: which protocol the
// engine speaks, the default credential, installing a principal's key (and,
// for the security daemon, the passkey files of the daemons), and a client
// process's end of its security context with the daemon.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "qzwholefile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qzfdio.h"
#include "zrgss/zelta_nsm.h"
#include "zrsdaemon.h"
#include "zrstransport.h"

authproto_t authproto = NOPP;
// Which mechanism the engine named (sec_mech_t).
int sec_mechtype = ZORVANE_MECH;

namespace {

// The DCE mechanism's identifier prefix. The engine defines no DCE
// mechanism; this is the OSF arc under which DCE's identifiers lie.
const unsigned char kDceMechPrefix[4] = {0x2B, 0x16, 0x01, 0x04};

// Longest principal name (with its realm) that zrs_inquireCredentials
// copies; callers pass a buffer of at least this many bytes.
const size_t kPrincipalNameMax = 256;

void displayStatuses(OM_uint32 major, OM_uint32 minor) {
    if (major) do_gss_display_status(major, 1);
    if (minor) do_gss_display_status(minor, 2);
}

// Writes "PASSKEY=", the 8 key bytes and a line feed into a new file beside
// the path and renames it into place: the file is never seen half written,
// a link planted at the path is replaced rather than followed, and the new
// file is the caller's, mode 0600.
bool writePasskeyFile(const std::string& path, const unsigned char key[8]) {
    unsigned char line[17];
    memcpy(line, "PASSKEY=", 8);
    memcpy(line + 8, key, 8);
    line[16] = '\n';
    const bool ok = QZreplaceWholeText(path, std::string(reinterpret_cast<const char*>(line), sizeof line), 0600);
    explicit_bzero(line, sizeof line);
    return ok;
}

// The daemons' directory, made root-only when missing; an existing one must
// be a real directory (not a link).
bool daemonDirReady() {
    std::string dir(ZRS_DAEMON_PASSKEY_DIR);
    dir.pop_back();
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Installs the security daemon's own key into both daemon passkey files.
int writeDaemonPasskeys(const unsigned char key[8]) {
    int result = 0;
    const std::string server = std::string(ZRS_DAEMON_PASSKEY_DIR) + "zrsecd";
    const std::string client = std::string(ZRS_DAEMON_PASSKEY_DIR) + "zrsecltd";
    const bool dirOk = daemonDirReady();
    if (!dirOk || !writePasskeyFile(server, key)) {
        secLogMsg(4, 1, 0, "Server profile %s could not be opened\n", server.c_str());
        result = -1;
    }
    unsigned char clientKey[8];
    // The client daemons derive their key from the same seed of the installation.
    if (!dirOk || zrs_deriveSeedKey(ZRS_CLIENT_SEED_FILE, clientKey) != 0 ||
        !writePasskeyFile(client, clientKey)) {
        secLogMsg(4, 1, 0, "install_key_credential(): Client profile %s could not be opened\n",
                  client.c_str());
        result = -1;
    }
    explicit_bzero(clientKey, sizeof clientKey);
    return result;
}

// A failed deletion leaves no connection or settings behind, so that the
// process can start over cleanly.
void forgetConnection() {
    if (_sec) {
        _sec->ch.shutdown();
        delete _sec;
        _sec = nullptr;
    }
    delete sec_context;
    sec_context = nullptr;
}

}  // namespace

authproto_t zrs_retrieveAuthProtocol() {
    OM_uint32 minor = 0;
    gss_OID_set mechs = GSS_C_NO_OID_SET;
    const OM_uint32 major = gss_indicate_mechs(&minor, &mechs);
    if (major || !mechs || mechs->count < 1 || !mechs->elements ||
        mechs->elements[0].length < 6 || !mechs->elements[0].elements) {
        secLogMsg(4, 1, 0, "gss_indicate_mechs has an error. Major = %lu,  Minor %lu.\n",
                  static_cast<unsigned long>(major), static_cast<unsigned long>(minor));
        displayStatuses(major, minor);
        return NOPP;
    }
    const unsigned char* id = static_cast<const unsigned char*>(mechs->elements[0].elements);
    if (security_verbose) {
        fprintf(stderr, "security mechanism type in hex from gss_indicate_mechs(): ");
        for (int i = 0; i < 6; ++i) fprintf(stderr, "[%02x] ", id[i]);
        fprintf(stderr, "\n");
    }
    const authproto_t proto = memcmp(id, ZorvaneMech, 6) == 0 ? TWOPP : THREEPP;
    if (memcmp(id, ZeltaMech, 6) == 0)
        sec_mechtype = ZELTA_MECH;
    else if (memcmp(id, kDceMechPrefix, 4) == 0)
        sec_mechtype = DCE_MECH;
    return proto;
}

int zrs_inquireCredentials(char* principal_name) {
    OM_uint32 minor = 0;
    gss_name_t name = nullptr;
    OM_uint32 lifetime = 0;
    int usage = GSS_C_BOTH;
    OM_uint32 major =
        gss_inquire_cred(&minor, GSS_C_NO_CREDENTIAL, &name, &lifetime, &usage, nullptr);
    gss_buffer_desc text = {0, nullptr};
    if (!major && name) {
        gss_OID type = nullptr;
        major = gss_display_name(&minor, name, &text, &type);
    } else if (!major) {
        major = GSS_S_NO_CRED;
    }
    // A name that does not fit the caller's buffer is no usable credential.
    if (!major && (!principal_name || text.length >= kPrincipalNameMax)) major = GSS_S_FAILURE;
    if (major) {
        secLogMsg(4, 1, 0, "gss_inquire_cred has an error. Major = %lu, Minor = %lu.\n",
                  static_cast<unsigned long>(major), static_cast<unsigned long>(minor));
        displayStatuses(major, minor);
        OM_uint32 ignored = 0;
        gss_release_buffer(&ignored, &text);
        if (name) gss_release_name(&ignored, &name);
        return 20;
    }
    memcpy(principal_name, text.value, text.length);
    principal_name[text.length] = '\0';
    OM_uint32 ignored = 0;
    gss_release_buffer(&ignored, &text);
    minor = 0;
    major = gss_release_name(&minor, &name);
    if (major) {
        secLogMsg(4, 1, 0, "gss_release_name has an error.  Major = %lu Minor = %lu.\n",
                  static_cast<unsigned long>(major), static_cast<unsigned long>(minor));
        return 21;
    }
    return 0;
}

int install_key_credential(const char* name, const unsigned char* key, int name_type,
                           int key_type) {
    if (!name || !*name || !key) return -1;
    // A user's credential is made under the user's own id, not the
    // privileged one the program may run with.
    const uid_t privileged = geteuid();
    const bool switchUser = name_type == 2 && privileged != getuid();
    if (switchUser && seteuid(getuid()) != 0) {
        secLogMsg(4, 1, 0, "install_key_credential(): cannot take the real user id (errno %d)\n",
                  errno);
        return -1;
    }
    unsigned char secret[8];
    uint32_t length = 8;
    if (key_type == 1) length = static_cast<uint32_t>(strnlen(reinterpret_cast<const char*>(key), 8));
    memcpy(secret, key, length);
    NSM_DATA data = {length, secret};
    uint32_t minor = 0;
    const nsm_error_code major = nsm_install_key(&minor, static_cast<uint32_t>(name_type), name,
                                                 static_cast<uint32_t>(key_type), &data, nullptr);
    explicit_bzero(secret, sizeof secret);
    int result = 0;
    if (switchUser && seteuid(privileged) != 0) {
        secLogMsg(4, 1, 0, "install_key_credential(): cannot return to user id %d (errno %d)\n",
                  static_cast<int>(privileged), errno);
        result = -1;
    }
    if (major) {
        secLogMsg(4, 1, 0, "nsm_install_key has an error. Major = %lu, Minor %lu.\n",
                  static_cast<unsigned long>(major), static_cast<unsigned long>(minor));
        displayStatuses(0, minor);
        result = -1;
    }
    // The daemon's own key goes into the passkey files only when the engine
    // took it: files and credential must never disagree.
    if (!major && !strcmp(name, "zrsecd") && authproto == TWOPP && key_type == 2 &&
        writeDaemonPasskeys(key) != 0)
        result = -1;
    return result;
}

int zrs_deleteSecContext() {
    if (zrs_isSecOn() == ZRS_SEC_OFF) return 0;
    if (!_sec) return 5;
    if (!_sec->isConnected) return 6;
    // Without a context there is nothing to end.
    if (client_context_handle == GSS_C_NO_CONTEXT) return 0;

    OM_uint32 minor = 0;
    gss_buffer_desc token = {0, nullptr};
    const OM_uint32 major = gss_delete_sec_context(&minor, &client_context_handle, &token);
    if (major) {
        secTraceMsg(1, 0, "Delete Context failure\n");
        displayStatuses(major, minor);
        OM_uint32 ignored = 0;
        gss_release_buffer(&ignored, &token);
        forgetConnection();
        return 32;
    }
    client_context_handle = GSS_C_NO_CONTEXT;
    if (!token.length) return 0;

    char kind[4] = {0, 0, 0, 0};
    snprintf(kind, sizeof kind, "%d", static_cast<int>(PROCESS_t));
    ZRSNetMsg net;
    memset(&net, 0, sizeof net);
    net.type = message_kind;
    net.sec_data.message.token_length = token.length;
    net.sec_data.message.token_value = token.value;
    net.sec_data.message.message_length = sizeof kind;
    net.sec_data.message.message_value = kind;
    _APiMsg msg(ZRS_MSG_SEC_DELETE_CONTEXT);
    int rc = 0;
    if (msg.setParameter(net, StaticParm) < 0) {
        rc = 3;
    } else if (msg.send(&_sec->ch) < 0) {
        msg.deleteParameters();
        forgetConnection();
        rc = 6;
    } else {
        msg.deleteParameters();
        secTraceMsg(1, 0,
                    "<--------- Local Security Context Deleted and _MSG_SEC_DELETE_CONTEXT "
                    "request sent to server: %s \n",
                    defhost ? defhost : "");
    }
    gss_release_buffer(&minor, &token);
    return rc;
}
