// qztopoconv: copies the whole topology between the private store and the
// relational store, in the direction the command line names (-R: private to
// relational, -F: relational to private). Every object keeps its id and its
// time stamps; a target that already holds a topology is refused before
// anything is written.
//
// Exit status: 0 when everything was copied (a source that holds no
// topology yet, as on a fresh station, copies as nothing), 1 for a refusal or a failure
// that stops the run (bad command line, a store that does not open, a
// non-empty target, a source list that could not be read), 2 when the run
// went to the end but the target refused one or more objects. A run that
// loses objects must not look like one that copied them all.
#include "qzwdb.h"
#include "topo_events.h"
#include "topo_handle.h"
#include "topo_lists.h"
#include "topo_log.h"
#include "topo_ndbm.h"
#include "xxmd.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <initializer_list>

namespace {

int verbose = 0;
topoDbType src_db_type = TOPO_DB_SQL;
topoDbType dst_db_type = TOPO_DB_SQL;
int option_done = 0;
const char* command = "qztopoconv";
// Both openers get the default: TOPM_DATABASE, else the object database's
// default name (what openTopologyHandle does with a null name).
const char* dbname = nullptr;

// Objects the target refused so far; any refusal makes the exit status 2.
int refused = 0;

enum { EXIT_REFUSED_OBJECTS = 2 };

__attribute__((format(printf, 1, 2))) void trace(const char* format, ...) {
    if (!verbose) return;
    va_list ap;
    va_start(ap, format);
    vfprintf(stdout, format, ap);
    va_end(ap);
    fflush(stdout);
}

__attribute__((format(printf, 1, 2))) void warning(const char* format, ...) {
    fputs("WARNING:  ", stderr);
    va_list ap;
    va_start(ap, format);
    vfprintf(stderr, format, ap);
    va_end(ap);
    fflush(stderr);
}

[[noreturn]] __attribute__((format(printf, 1, 2))) void error(const char* format, ...) {
    fputs("ERROR:  ", stderr);
    va_list ap;
    va_start(ap, format);
    vfprintf(stderr, format, ap);
    va_end(ap);
    fflush(stderr);
    exit(1);
}

[[noreturn]] void usage() {
    const char* base = strrchr(command, '/');
    base = base ? base + 1 : command;
    fprintf(stderr, "Usage: %s {-F | -R} [-v]\n", base);
    fputs("\t-F\tConvert to the flat file from QDL.\n", stderr);
    fputs("\t-R\tConvert to QDL from the flat file.\n", stderr);
    fputs("\t-v\tVerbose mode.\n", stderr);
    fflush(stderr);
    exit(1);
}

// The database both stores open, for the messages.
const char* databaseName() {
    const char* name = getenv("TOPM_DATABASE");
    return name ? name : _QZwDbGetDefDbName();
}

// The name an object is reported by: its own, else its label (a network or
// segment may have none).
const char* reportName(Obj obj) { return obj->obj_name ? obj->obj_name : objectLabel(obj); }

void parse_options(int argc, char** argv) {
    opterr = 0;
    int c;
    while ((c = getopt(argc, argv, "FRv")) != -1) {
        switch (c) {
        case 'F':
        case 'R':
            if (option_done) {
                fputs("ERROR: Options F,R, are mutually exclusive.\n       Specify only one of them.\n", stderr);
                usage();
            }
            option_done = 1;
            src_db_type = c == 'F' ? TOPO_DB_QDL : TOPO_DB_NDBM;
            dst_db_type = c == 'F' ? TOPO_DB_NDBM : TOPO_DB_QDL;
            break;
        case 'v': verbose = 1; break;
        default: usage();
        }
    }
    if (!option_done || argc - optind > 1) usage();
    if (src_db_type == TOPO_DB_NDBM)
        trace("Converting from private datastore to SQL.\n");
    else
        trace("Converting from SQL to private datastore.\n");
}

TopoHandle openConversionStore(topoDbType kind) {
    TopoHandle th = openTopologyDatabase(kind, dbname, nullptr);
    if (!th) {
        if (kind == TOPO_DB_NDBM)
            error("Could not open private topology database %s: %s.\n", databaseName(), topoErrorText(nullptr));
        error("Could not open SQL topology database: %s. Check QZ DB trace and log files.\n",
              topoErrorText(nullptr));
    }
    th->gflags |= TOPO_GF_KEEP_TIMES;
    return th;
}

void clearErrors(TopoHandle th) {
    th->errstat = 0;
    th->errnum = 0;
    topo_errstat = 0;
    topo_errno = 0;
}

// True when the store lists no network, segment or node (a list it could
// not read counts as holding some: never taken for an empty store).
bool holdsNoObjects(TopoHandle th) {
    for (Wrapper (*lister)(TopoHandle) : {listNetworks, listSegments, listNodes}) {
        clearErrors(th);
        Wrapper list = lister(th);
        const int n = list ? wrapperListLength(list) : 0;
        wrapperListFreeAll(list);
        const int code = th->errstat;
        if (n > 0 || (code != 0 && code != TOPO_E_EMPTY && code != TOPO_E_UNKNOWN)) return false;
    }
    clearErrors(th);
    return true;
}

void convertTopoInfo(TopoHandle src, TopoHandle dst) {
    TopoInfo existing = getTopologyInfo(dst);
    if (existing) {
        freeTopoInfo(existing);
        error("Topology data already exists in destination database.\n"
              "Clear it first and then run the conversion program.\n");
    }
    TopoInfo ti = getTopologyInfo(src);
    if (!ti) {
        // A fresh station's store: nothing discovered yet, so nothing to
        // copy, and the empty target stays fit for a later copy. Objects
        // without the summary are a damaged store, not a fresh one.
        if (holdsNoObjects(src)) {
            printf("The source database holds no topology yet; nothing to convert.\n");
            fflush(stdout);
            exit(0);
        }
        warning("No global topology information to convert.\n");
        exit(1);
    }
    ti->topo_obj.obj_mflags |= TOPO_CHG_NEW;
    trace("Converting global topology information.\n");
    if (updateTopoInfo(dst, ti) < 0) error("Could not update the global topology information.\n");
    freeTopoInfo(ti);
}

void convertList(TopoHandle dst, Wrapper list, int n) {
    int i = 0;
    for (Wrapper w = list->next; w != list; w = w->next) {
        Obj obj = static_cast<Obj>(w->first);
        obj->obj_mflags |= TOPO_CHG_NEW;
        trace("%5d/%d\t%s.\n", ++i, n, reportName(obj));
        if (updateObject(dst, obj) < 0) {
            warning("Could not update object %s: %s.\n", reportName(obj), topoErrorText(dst));
            refused++;
        }
    }
}

// One kind of object ("networks", "segments", "nodes"): its list from the
// source, stored object by object. An empty source list is a warning; a list
// the source could not read ends the run, so that a failed read is never
// taken for an empty table.
void convertKind(TopoHandle src, TopoHandle dst, Wrapper (*lister)(TopoHandle), const char* what) {
    clearErrors(src);
    Wrapper list = lister(src);
    int n = list ? wrapperListLength(list) : 0;
    if (n <= 0) {
        int code = src->errstat;
        if (code != 0 && code != TOPO_E_EMPTY && code != TOPO_E_UNKNOWN)
            error("Could not read the %s of the source database: %s.\n", what, topoErrorText(src));
        warning("No %s to convert.\n", what);
        wrapperListFreeAll(list);
        return;
    }
    trace("Converting %d %s.\n", n, what);
    convertList(dst, list, n);
    wrapperListFreeAll(list);
}

void convertAll(TopoHandle src, TopoHandle dst) {
    // A private store on either side is one batch for the whole run: its
    // files are locked, checked and read or written once, and synced at the
    // end rather than after every node (no-op for the relational store).
    ndbmBeginBatch(src);
    ndbmBeginBatch(dst);
    convertTopoInfo(src, dst);
    convertKind(src, dst, listNetworks, "networks");
    convertKind(src, dst, listSegments, "segments");
    trace("Counting Nodes. Please wait : This will take some time ...\n");
    convertKind(src, dst, listNodes, "nodes");
    ndbmEndBatch(dst);
    ndbmEndBatch(src);
}

}  // namespace

int main(int argc, char** argv) {
    command = argv[0] ? argv[0] : "qztopoconv";
    // Installed as a link named xxmd, the tool is the manager's proxy daemon.
    const char* base = strrchr(command, '/');
    if (strcmp(base ? base + 1 : command, "xxmd") == 0) return xxmdMain(argc, argv);
    parse_options(argc, argv);

    trace("Verifying that there is no qztopmd executing.\n");
    if (pingTopologyServer(nullptr))
        error("There is an qztopmd executing for database %s, run qzstop first.\n", databaseName());

    trace("Opening source database\n");
    TopoHandle src = openConversionStore(src_db_type);
    trace("Opening target database\n");
    TopoHandle dst = openConversionStore(dst_db_type);

    convertAll(src, dst);

    trace("Closing databases.\n");
    closeTopologyHandle(src);
    closeTopologyHandle(dst);
    trace("Done.\n");
    if (refused) {
        warning("%d objects could not be converted.\n", refused);
        return EXIT_REFUSED_OBJECTS;
    }
    return 0;
}
