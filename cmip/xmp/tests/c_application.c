/* An application written in C against both management libraries: the
 * headers of libqzc and libmpapi compiled by the C compiler, their calls
 * linked by their plain names. Records are built here and read by the
 * libraries, or filled by the libraries and read here, so the two sides
 * agree on every layout the program touches. No postmaster is needed: the
 * session call is expected to find none.
 *
 * Prints one line per failed check and a closing count; exits 0 when every
 * check holds. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "qzc_pmclient.h"
#include "qzcaddr.h"
#include "qzcnames.h"
#include "qzcoidstr.h"
#include "qzcops.h"
#include "qzcsession.h"
#include "qzcsnmp.h"
#include "xmp.h"
#include "xmp_at.h"
#include "xom.h"

static int passed, failed;

#define CHECK(cond)                                                     \
    do {                                                                \
        if (cond) {                                                     \
            passed++;                                                   \
        } else {                                                        \
            failed++;                                                   \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
        }                                                               \
    } while (0)

static void identifiers(void) {
    QZcOIdType arcs[17];
    QZcObjectId oid = {0, arcs};
    char text[QZcOidTextRoom(16)];
    CHECK(QZcStr2Oid("1.3.6.1.4.1.59413", &oid) == 0);
    CHECK(oid.length == 7 && arcs[6] == 59413);
    QZcObjIdToString(&oid, text);
    CHECK(strcmp(text, "1.3.6.1.4.1.59413") == 0);
    CHECK(QZcStr2Oid("1.3.x", &oid) == QZC_OID_BAD_CHAR);
}

static void addresses(void) {
    PSERVERPresentationAddress p;
    char ps[80], ss[80], ts[80], ns[128];
    memset(&p, 0, sizeof p);
    CHECK(string2compP("0x01", "session09", "0xFF", "T192.168.1.20+65535@5", &p) == 0);
    /* Filled by the library, read here: the four bounded fields in place. */
    CHECK(p.m == 0 && p.psuf.length == 32 && p.nsuf.length == 32);
    CHECK(compP2string(&p, ps, sizeof ps, ss, sizeof ss, ts, sizeof ts, ns, sizeof ns) == 0);
    CHECK(strcmp(ps, "0x01") == 0 && strcmp(ss, "session09") == 0 && strcmp(ts, "0xFF") == 0);
    CHECK(strcmp(ns, "T192.168.1.20+65535@5") == 0);
}

static void names(void) {
    /* Built here, written out by the library. */
    PSERVERAETitle title;
    char buf[64];
    memset(&title, 0, sizeof title);
    title.t = 0x4002;
    title.v.form2.apTitle.length = 5;
    title.v.form2.apTitle.id[0] = 1;
    title.v.form2.apTitle.id[1] = 3;
    title.v.form2.apTitle.id[2] = 6;
    title.v.form2.apTitle.id[3] = 1;
    title.v.form2.apTitle.id[4] = 4;
    title.v.form2.m = 0x2;
    title.v.form2.aeQualifier = 12;
    CHECK(title2str(&title, buf, sizeof buf) == 0);
    CHECK(strcmp(buf, "1.3.6.1.4/12") == 0);
    CHECK(title2str(NULL, buf, sizeof buf) == QZC_NAME_FAILED);
}

static void session(void) {
    /* No postmaster at the socket named: the open fails with the client's
     * code shifted into the API's range, and leaves no handle. */
    QZcRcvHandle sd = -1;
    int32_t rc;
    setenv("PSOCKPATH", "/tmp/qzc-c-application-no-such-dir/QZcPMDSocket", 1);
    rc = QZcOpen(NULL, "c-application", NULL, NULL, &sd);
    CHECK(rc <= -1101 && rc >= -1136);
    CHECK(QZc_translate_pserver_error(PM_CONNECT) == -1115);
    {
        /* A control block that names no sender of this station. */
        QZcPDUCntl cntl;
        uint32_t uid = 7;
        memset(&cntl, 0, sizeof cntl);
        CHECK(!QZcSenderUid(&cntl, &uid));
    }
}

static void workspace(void) {
    OM_workspace ws = mp_initialize();
    OM_private_object context = NULL;
    OM_public_object copy = NULL;
    OM_value_position total = 0;
    OM_object_identifier cls;
    CHECK(ws != NULL);
    if (ws == NULL) return;
    cls.length = 10;
    cls.elements = (void*)IMP_D_MP_C_CONTEXT;
    CHECK(om_create(cls, OM_TRUE, ws, &context) == OM_SUCCESS);
    if (context != NULL) {
        CHECK(om_get(context, OM_NO_EXCLUSIONS, NULL, OM_FALSE, 0, 0, &copy, &total) == OM_SUCCESS);
        CHECK(total > 0);
        if (copy != NULL) om_delete(copy);
        CHECK(om_delete(context) == OM_SUCCESS);
    }
    /* The conversions for applications: dotted text both ways, a label of
     * the package tables. */
    {
        OM_object_identifier oid = {0, NULL}, labelled = {0, NULL};
        char* text = NULL;
        CHECK(at_str_to_oid("1.3.6.1.4.1.59413", &oid) == OM_SUCCESS);
        CHECK(at_oid_to_str(oid, &text) == OM_SUCCESS);
        CHECK(text != NULL && strcmp(text, "1.3.6.1.4.1.59413") == 0);
        CHECK(at_label_to_oid(ws, "LQN", "OMP_O_C_LQN_COMMAND_OUTPUT", 3, &labelled) == OM_SUCCESS);
        CHECK(labelled.length > 0 && at_get_om_class_desc(ws, &labelled) != NULL);
        at_free(text);
        at_free(oid.elements);
        at_free(labelled.elements);
    }
    CHECK(mp_shutdown(ws) == MP_SUCCESS);
}

int main(void) {
    identifiers();
    addresses();
    names();
    session();
    workspace();
    printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
