// mocutil: keeps the managed-object-class templates of mib.odi. One run loads
// the table, then lists it, deletes one class, or adds, replaces, deletes or
// only checks the classes of a definition file, and writes the table back
// when it changed something.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "oc_listing.h"
#include "oc_parser.h"
#include "oc_table.h"
#include "qzlookup.h"

namespace {

enum class Mode { None, Add, Replace, DeleteFile, Syntax, DeleteName };

// State of one run, shared by the functions below: main fills in the options, definitionRun the
// logs and parser, and finish_run works from what is left.
struct Run {
    Mode mode = Mode::None;
    bool Lflg = false;
    bool Xflg = false;
    int errflg = 0;
    int debugLevel = 0;
    bool syntax_check_only = false;
    std::string defFile;
    std::string listFile;
    std::string delete_oc_name;
    std::string oidfilename, goodlogfilename, badlogfilename;
    FILE* goodlogfp = nullptr;
    FILE* badlogfp = nullptr;
    OcTable table;
    // The table could not be read whole: writing it would drop the rest.
    bool tableIncomplete = false;
    // Points to a local of definitionRun, which stays alive because finish_run ends the process
    // instead of returning.
    OcParser* parser = nullptr;
    // Set while a record is being parsed or handled. If it is still set once the input has ended,
    // the end of the file interrupted that definition and finishPending has to settle it.
    oc_template* current_object = nullptr;
};

Run run;

const char* const kUsage =
    "usage: mocutil [-X] [-B level] {-a | -R | -D | -s} definition-file [-L list-file]\n"
    "       mocutil [-X] [-B level] -d class-name\n"
    "       mocutil [-X] [-B level] -L list-file\n";

// Every way out of the program goes through here. exit does not destroy locals, but it flushes and
// closes the streams still open.
[[noreturn]] void finishWith(int status) {
    fflush(stdout);
    oc_free_all();
    exit(status);
}

std::string inConfDir(const char* name) {
    std::string dir = _QZDefaultconfDirName();
    // Room for the directory, one separator, the name and a terminator: a directory of 4
    // characters with mib.odi takes 4 + 7 + 2 = 13 bytes. The terminator is copied along because
    // the path is extended as a C string, and the resize at the end drops the unused tail.
    std::string path(dir.size() + strlen(name) + 2, '\0');
    memcpy(&path[0], dir.c_str(), dir.size() + 1);
    _QZConcatPath(&path[0], name);
    path.resize(strlen(path.c_str()));
    return path;
}

// A file of ours to write from its start, never through a link: plain data,
// 0644.
FILE* openForWriting(const std::string& path) {
    // O_NOFOLLOW makes open fail when the last path component is a symbolic link. Old content is
    // removed by the separate ftruncate, whose failure also refuses the file.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    if (ftruncate(fd, 0) != 0) {
        close(fd);
        return nullptr;
    }
    FILE* f = fdopen(fd, "w");
    if (!f) {
        close(fd);
        return nullptr;
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    fcntl(fd, F_SETLK, &lock);
    return f;
}

void logClass(FILE* log) {
    if (log && run.current_object) oc_list_class(log, run.current_object);
}

void writeTable() {
    // A partly read file may still be rewritten if the table reports itself writable, which is
    // asked here, after this run's deletes and replacements, and not at load time.
    if (run.tableIncomplete && !run.table.writable()) {
        if (!run.table.damaged().empty()) {
            const char* name = run.table.damaged().front()->name;
            fprintf(stderr,
                    "Internal MIB file %s not written: its object class %s is damaged; delete it with mocutil -d %s "
                    "and define it again.\n",
                    run.oidfilename.c_str(), name, name);
        } else {
            fprintf(stderr, "Internal MIB file %s not written: it could not be read whole.\n", run.oidfilename.c_str());
        }
        finishWith(1);
    }
    std::string why;
    if (!run.table.oc_write_mib(run.oidfilename, &why)) {
        fprintf(stderr, "Unable to open/create NMS mib file: %s\n", why.c_str());
        finishWith(1);
    }
}

void listTo(const std::string& path, bool withReason) {
    FILE* list = openForWriting(path);
    if (!list) {
        if (withReason) fprintf(stderr, "Unable to open/create list file: %s\n", strerror(errno));
        else fprintf(stderr, "Unable to open/create list file '%s'\n", path.c_str());
        finishWith(1);
    }
    oc_list_all(list, run.table.head());
    // Output is buffered, so a full disk may show only when fclose flushes the rest; without this
    // test a truncated list would pass as success.
    if (fclose(list) != 0) {
        fprintf(stderr, "Unable to write list file '%s': %s\n", path.c_str(), strerror(errno));
        finishWith(1);
    }
}

// The record pending when the file ended: a definition that no blank line
// closed.
void finishPending() {
    oc_template* rec = run.current_object;
    // name points into the record, so rec must stay allocated through the table call and the
    // message after it. The same holds in handleComplete.
    const char* name = rec->name;
    // A definition the file cut off inside its header or a clause is not
    // complete, whatever was read of it.
    if (run.parser->cut_off() || run.parser->check_required() < 0) {
        if (run.parser->cut_off()) run.parser->message("OBJECT CLASS definition cut off by the end of the file");
        logClass(run.badlogfp);
        fprintf(run.badlogfp, "OBJECT CLASS definition has error - %s\n\n ", name);
        return;
    }
    switch (run.mode) {
    case Mode::Add:
        if (run.table.oc_check_duplicate(rec, stdout) > 0) {
            run.table.oc_append(rec);
            printf("Object class has no syntax error.\n\n");
            logClass(run.goodlogfp);
        }
        break;
    case Mode::DeleteFile:
        if (run.table.oc_delete(rec) == 2) printf("Delete object class: %s.\n\n", name);
        else printf("Cannot find matching object class:  %s.\n\n", name);
        break;
    case Mode::Replace:
        // A result of 2 means that a class in the table was replaced; any other result is reported
        // as an addition.
        if (run.table.oc_replace(rec) == 2) printf("Replace object class:  %s.\n\n", name);
        else printf("Cannot find matching object class: %s.  Add object class successfully.\n\n", name);
        logClass(run.goodlogfp);
        break;
    default:
        break;
    }
}

// The order matters: a pending definition can still change the table and write to the logs, so it
// is settled before the table is written and the logs are closed, and the list comes last to show
// the final table. A failed table write exits in writeTable, and then no list is made.
[[noreturn]] void finish_run(FILE* def) {
    if (run.current_object) finishPending();
    fclose(def);
    if (!run.syntax_check_only) writeTable();
    if (run.goodlogfp) fclose(run.goodlogfp);
    if (run.badlogfp) fclose(run.badlogfp);
    run.goodlogfp = run.badlogfp = nullptr;
    if (run.Lflg) listTo(run.listFile, true);
    finishWith(0);
}

void handleComplete() {
    oc_template* rec = run.current_object;
    // The clauses parsed, but REGISTERED AS may still be absent. check_required has then printed
    // the reason, and the record is dropped without touching the table.
    if (run.parser->check_required() < 0) return;
    const char* name = rec->name;
    switch (run.mode) {
    case Mode::Add:
        if (run.table.oc_check_duplicate(rec, stdout) < 0) {
            logClass(run.badlogfp);
            fprintf(run.badlogfp, "Duplicate object class - %s\n\n", name);
        } else {
            run.table.oc_append(rec);
            printf("Object class has no syntax error\n\n");
            logClass(run.goodlogfp);
        }
        break;
    case Mode::DeleteFile:
        if (run.table.oc_delete(rec) == 2) {
            printf("Delete object class:  %s\n\n", name);
            logClass(run.goodlogfp);
        } else {
            printf("Cannot find matching object class:  %s\n\n", name);
        }
        break;
    case Mode::Replace:
        if (run.table.oc_replace(rec) == 2) printf("Replaced object class:  %s\n\n", name);
        else printf("Cannot find matching object class:  %s .  Add Object Class successfully.\n\n", name);
        logClass(run.goodlogfp);
        break;
    default:
        break;
    }
}

// Never returns null: running out of memory ends the run with status 255, so callers use the
// record unchecked.
oc_template* takeRecord() {
    oc_template* rec = oc_new<oc_template>();
    if (!rec) {
        fputs("Insufficient memory.\n ", stderr);
        finishWith(255);
    }
    return rec;
}

// Both logs are opened, and so emptied, before the definition file is tried: a wrong file name
// still clears the logs of the previous run. A syntax check does this too.
[[noreturn]] void definitionRun() {
    run.goodlogfp = openForWriting(run.goodlogfilename);
    if (!run.goodlogfp) {
        perror("Unable to open qzsmib.log file");
        finishWith(1);
    }
    run.badlogfp = openForWriting(run.badlogfilename);
    if (!run.badlogfp) {
        perror("Unable to open qzsmiberr.log file");
        finishWith(1);
    }
    FILE* def = fopen(run.defFile.c_str(), "re");
    if (!def) {
        perror("Unable to open input file");
        finishWith(1);
    }
    OcParser parser(def, stdout);
    run.parser = &parser;
    try {
        run.current_object = nullptr;
        char* pos = nullptr;
        while (parser.get_line(&pos) == 0) {
        }
        while (!parser.end_of_inputfile()) {
            run.current_object = takeRecord();
            char* next = nullptr;
            if (parser.parse_object_class(pos, run.current_object, &next) != 0) {
                logClass(run.badlogfp);
                fprintf(run.badlogfp, "OBJECT CLASS definition has error - %s\n\n ", run.current_object->name);
                // Cleared before skip_definition, which can throw at the end of the file;
                // otherwise finish_run would take this rejected record for a pending one and
                // handle it again.
                run.current_object = nullptr;
                parser.skip_definition(&pos);
                continue;
            }
            handleComplete();
            // Cleared before the blank-line loop, which may throw as well: a record still set here
            // would be added or deleted twice.
            run.current_object = nullptr;
            while (parser.get_line(&pos) == 0) {
            }
        }
    } catch (const OcEndOfInput&) {
    }
    finish_run(def);
}

// Two different action options count as an error, which main reports once all options are read.
// Repeating the same option is accepted, and its last argument wins.
void usageChoice(Mode m, const char* arg) {
    if (run.mode != Mode::None && run.mode != m) {
        ++run.errflg;
        return;
    }
    run.mode = m;
    if (m == Mode::DeleteName) run.delete_oc_name = arg;
    else run.defFile = arg;
}

}  // namespace

int main(int argc, char** argv) {
    run.oidfilename = inConfDir("mib.odi");
    run.goodlogfilename = inConfDir("qzsmib.log");
    run.badlogfilename = inConfDir("qzsmiberr.log");

    int c;
    while ((c = getopt(argc, argv, "B:a:R:s:d:D:L:X")) != -1) {
        switch (c) {
        case 'a':
            usageChoice(Mode::Add, optarg);
            if (run.mode == Mode::Add) run.syntax_check_only = false;
            break;
        case 'R':
            usageChoice(Mode::Replace, optarg);
            break;
        case 'D':
            usageChoice(Mode::DeleteFile, optarg);
            break;
        case 's':
            usageChoice(Mode::Syntax, optarg);
            if (run.mode == Mode::Syntax) run.syntax_check_only = true;
            break;
        case 'd':
            usageChoice(Mode::DeleteName, optarg);
            break;
        case 'L':
            run.Lflg = true;
            run.listFile = optarg;
            run.syntax_check_only = true;
            break;
        case 'X':
            run.Xflg = true;
            break;
        case 'B':
            run.debugLevel = atoi(optarg);
            break;
        default:
            fputs(kUsage, stderr);
            finishWith(1);
        }
    }
    if (optind < argc) {
        fprintf(stderr, "Unexpected argument '%s'.\n%s", argv[optind], kUsage);
        finishWith(1);
    }
    if (run.errflg) {
        fputs("Too many options specified.\n ", stderr);
        finishWith(1);
    }
    if (run.mode == Mode::None && !run.Lflg) {
        fputs("No option specified. \n", stderr);
        finishWith(1);
    }
    // Has to come before the strcpy below, which checks nothing itself. A name of exactly
    // OC_MAX_NAME characters passes and needs one more byte for its terminator.
    if (run.mode == Mode::DeleteName && run.delete_oc_name.size() > static_cast<size_t>(OC_MAX_NAME)) {
        fprintf(stderr, "Object class name longer than %d characters: %s\n", OC_MAX_NAME,
                run.delete_oc_name.c_str());
        finishWith(1);
    }
    // With -X the files are those in the current directory and the superuser test is skipped.
    if (run.Xflg) {
        run.oidfilename = "mib.odi";
        run.goodlogfilename = "qzsmib.log";
        run.badlogfilename = "qzsmiberr.log";
    } else if (getuid() != 0) {
        fputs("This command must be run by the superuser.\n", stderr);
        finishWith(1);
    }

    // A partly read table does not stop the run: a listing goes ahead with what was loaded, and
    // only writeTable may refuse.
    run.tableIncomplete = run.table.oc_load_mib(run.oidfilename) != 0;

    if (run.mode == Mode::None) {
        listTo(run.listFile, false);
        finishWith(0);
    }
    if (run.mode == Mode::DeleteName) {
        // Only the name is filled in for the lookup. A class that is not found ends the run with
        // status 0 and leaves the file unwritten.
        oc_template* rec = takeRecord();
        strcpy(rec->name, run.delete_oc_name.c_str());
        if (run.table.oc_delete(rec) != 2) {
            printf("Cannot find matching object class: %s\n\n", rec->name);
            finishWith(0);
        }
        if (!run.syntax_check_only) writeTable();
        printf("Successfully deleted object class:  %s\n", rec->name);
        finishWith(0);
    }
    definitionRun();
}
