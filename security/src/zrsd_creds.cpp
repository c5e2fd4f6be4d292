// The daemon's credentials: its service key (derived from the
// installation's seed), acquiring and releasing its credential, and the
// deletion of a client's security context.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "qzlookup.h"
#include "zrsdaemon.h"

// Keeps the daemon's single GSS-API credential in one process-wide handle, and prepares, acquires
// and releases it. Start-up has a fixed order: the authentication protocol is settled first, under
// TWOPP a key computed from the seed file is then installed for the service principal, and only
// after that is the credential acquired. The distribution code borrows the same handle when the
// daemon acts as a client of another server. Deleting a client's security context works on the
// caller's handle and leaves the credential alone.
gss_cred_id_t server_cred_handle = GSS_C_NO_CREDENTIAL;

// ---- protocol and credentials -------------------------------------------------------------

int zrs_acquireCredentials() {
    const char* principal = ZRisClient() ? "zrsecltd" : "zrsecd";
    OM_uint32 minor = 0;
    gss_name_t name = nullptr;
    gss_buffer_desc text = {static_cast<OM_uint32>(strlen(principal)), const_cast<char*>(principal)};
    OM_uint32 major = gss_import_name(&minor, &text, GSS_C_NO_OID, &name);
    // A name that cannot be imported ends the call before the present credential is touched, so a
    // reload that fails here leaves the old one in place.
    if (major) {
        secLogMsg(4, 1, 0, "gss_import_name error major status: %lu minor status: %lu \n",
                  static_cast<unsigned long>(major), static_cast<unsigned long>(minor));
        zrs_showStatuses(major, minor);
        return 25;
    }
    // A credential acquired before (a reload) is given up for the new one.
    if (server_cred_handle != GSS_C_NO_CREDENTIAL) gss_release_cred(&minor, &server_cred_handle);
    gss_OID_set actual = GSS_C_NO_OID_SET;
    // The zero lifetime and the empty mechanism set ask for the library's defaults. GSS_C_BOTH is
    // needed because the credential both accepts clients and initiates contexts towards other
    // servers.
    major = gss_acquire_cred(&minor, name, 0, GSS_C_NO_OID_SET, GSS_C_BOTH, &server_cred_handle, &actual,
                             nullptr);
    // The clean-up calls report into their own variable, so that minor still holds the acquire
    // call's status for the messages below.
    OM_uint32 ignored = 0;
    if (actual) gss_release_oid_set(&ignored, &actual);
    gss_release_name(&ignored, &name);
    if (major) {
        secLogMsg(4, 1, 0, "gss_acquire_cred error major status: %lu minor status: %lu \n",
                  static_cast<unsigned long>(major), static_cast<unsigned long>(minor));
        zrs_showStatuses(major, minor);
        if (server_cred_handle) gss_release_cred(&ignored, &server_cred_handle);
        server_cred_handle = GSS_C_NO_CREDENTIAL;
        return 25;
    }
    return 0;
}

int zrs_releaseCredentials() {
    // Having nothing to release counts as success, so a repeated call does no harm.
    if (server_cred_handle == GSS_C_NO_CREDENTIAL) return 0;
    OM_uint32 minor = 0;
    OM_uint32 major = gss_release_cred(&minor, &server_cred_handle);
    if (major) {
        secLogMsg(4, 1, 0, "gss_release_cred error major status: %lu minor status: %lu \n",
                  static_cast<unsigned long>(major), static_cast<unsigned long>(minor));
        zrs_showStatuses(major, minor);
        return -1;
    }
    server_cred_handle = GSS_C_NO_CREDENTIAL;
    return 0;
}

// ---- keys ---------------------------------------------------------------------------------------

int zrs_deriveSeedKey(const char* seedFile, unsigned char key[8]) {
    // O_NOFOLLOW refuses a link as the last part of the path, and the checks below look at the
    // open descriptor, so the file examined is the file read.
    int fd = open(seedFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    std::string seed;
    // No permission bit of group or others may be set: mode 0600 passes, while 0640 leaves 040
    // after the mask and fails.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
              (st.st_mode & (S_IRWXG | S_IRWXO)) == 0 && st.st_size > 0 && st.st_size <= 65536;
    if (ok) {
        seed.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        // A read may return fewer bytes than asked for. A file that ends early leaves got below
        // the size and is refused.
        while (got < seed.size()) {
            ssize_t n = read(fd, &seed[got], seed.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        ok = got == seed.size();
    }
    close(fd);
    if (!ok) {
        secLogMsg(4, 1, 0, "Key seed %s is missing, empty or open to others\n", seedFile);
        return -1;
    }
    unsigned char digest[16];
    zrs_secmd5_digest(reinterpret_cast<const unsigned char*>(seed.data()), static_cast<unsigned>(seed.size()),
                      digest);
    // The key is the first half of the 16-byte digest; the digest and the seed are wiped once it
    // is copied.
    memcpy(key, digest, 8);
    explicit_bzero(digest, sizeof digest);
    explicit_bzero(&seed[0], seed.size());
    return 0;
}

int zrs_installDaemonCredentials() {
    authproto = zrs_retrieveAuthProtocol();
    if (authproto == NOPP) {
        secLogMsg(4, 1, 0,
                  "zrsecd:\n the The Authentication protocol mechanism could not be determined.\nTerminated.\n");
        return 41;
    }
    if (authproto == TWOPP) {
        unsigned char key[8];
        int rc = zrs_deriveSeedKey(ZRS_SERVICE_SEED_FILE, key);
        if (rc == 0) rc = install_key_credential("zrsecd", key, 1, 2);
        // Wiped before rc is examined, so the key is cleared on success and failure alike.
        explicit_bzero(key, sizeof key);
        if (rc != 0) {
            secLogMsg(4, 1, 0, "zrsecd: The server key could not be installed.\nTerminated\n");
            return 40;
        }
    }
    if (zrs_acquireCredentials() != 0) {
        secLogMsg(4, 1, 0, "zrsecd: Could not acquire server security credentials");
        return 25;
    }
    secTraceMsg(1, 0, "zrsecd: Security is ON and Credentials acquired\n");
    return 0;
}

// ---- deleting contexts ------------------------------------------------------------------------

int zrs_delete_Client_Context(gss_ctx_id_t* context) {
    // A null pointer or an empty handle gives 32, the same result as a failed deletion.
    if (!context || *context == GSS_C_NO_CONTEXT) return 32;
    OM_uint32 minor = 0;
    gss_buffer_desc token = {0, nullptr};
    OM_uint32 major = gss_delete_sec_context(&minor, context, &token);
    *context = GSS_C_NO_CONTEXT;
    OM_uint32 ignored = 0;
    gss_release_buffer(&ignored, &token);
    if (major) {
        secTraceMsg(1, 0, "Delete Context failure\n");
        zrs_showStatuses(major, minor);
        return 32;
    }
    secTraceMsg(1, 0, "Security Context deleted.\n");
    return 0;
}
