// iftypemigrate: replaces the object database's "SNMP ifType" enumeration
// field by one with the newer list of interface types and puts every
// object's value back. The values are saved to a file beside the upgrade log
// before the old field is deleted, so a failure part way loses none of them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "iftypes.h"
#include "qzusage.h"
#include "qzutil.h"
#include "qzwdb.h"
#include "qzsafefile.h"

namespace {

const char* const UpgradeLog = "/tmp/update.log";
const char* const LogDir = "/tmp/";
const char* const FieldName = "SNMP ifType";

std::string SavedValues;  // the file the values went to, once written
QZwObjectIdList* Objects = nullptr;
QZwObjectFieldList* Values = nullptr;

// Appends to the upgrade log in the shared temporary directory: never
// through a link, only to the tool's own regular file (a FIFO in its place
// must not hold the tool), taken back from what another user put there.
void upgradeLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void upgradeLog(const char* fmt, ...) {
    std::string found;
    int fd = QZopenNoFollow(UpgradeLog, QZ_SAFE_APPEND, 0644, static_cast<uid_t>(-1), &found);
    if (!found.empty()) fprintf(stderr, "%s\n", found.c_str());
    if (fd < 0) return;
    FILE* f = fdopen(fd, "a");
    if (!f) {
        close(fd);
        return;
    }
    va_list ap;
    va_start(ap, fmt);
    vfprintf(f, fmt, ap);
    va_end(ap);
    fclose(f);
}

[[noreturn]] void fail(const char* message) {
    upgradeLog(message, QZwErrorMsg(QZwError()));
    upgradeLog("\nError: Database migration failed\n");
    if (!SavedValues.empty()) upgradeLog("\nThe former values of '%s' are saved in %s\n", FieldName, SavedValues.c_str());
    exit(1);
}

// One "object value" line per object that has a value.
bool saveValues(const QZwObjectFieldList* values) {
    // The temporary directory is everyone's: a name made of the time and
    // the pid could be taken beforehand, so the random letters are the
    // kernel's choice, made exclusively.
    char name[128];
    snprintf(name, sizeof name, "%siftypemigrate.%ld.XXXXXX.values", LogDir, static_cast<long>(time(nullptr)));
    int fd = mkostemps(name, 7, O_CLOEXEC);
    if (fd < 0) return false;
    (void)!fchmod(fd, 0640);
    FILE* f = fdopen(fd, "w");
    if (!f) {
        close(fd);
        unlink(name);
        return false;
    }
    for (int i = 0; i < values->count; ++i) {
        const QZwFieldValue* v = values->objects[i].field_value;
        if (v) fprintf(f, "%u %d\n", values->objects[i].object_id, v->un.enum_val);
    }
    bool ok = fflush(f) == 0 && fsync(fileno(f)) == 0;
    if (fclose(f) != 0) ok = false;
    if (!ok) {
        unlink(name);
        return false;
    }
    SavedValues = name;
    return true;
}

}  // namespace

int main(int argc, char**) {
    // The migration takes nothing: a word given to it is a mistake and must
    // not run it.
    if (argc > 1) qzUsageExit(1, "usage: iftypemigrate\n");
    if (_QZwDbInit() < 0) {
        upgradeLog("\nError: Could not connect to database for iftype migration.\n");
        return 1;
    }
    QZwFieldId field = QZwDbFieldNameToFieldId(FieldName);
    if (QZwError() != 0 || field == 0)
        fail("\nError: Could not get field id of 'SNMP ifType' during iftype migration, %s\n");

    char* name150 = QZwDbGetEnumName(field, 150);
    if (QZwError() != 0 && QZwError() != QZW_ERR_NO_SUCH_ENUM)
        fail("\nError: Could not get name of iftype 150 during iftype migration, %s\n");
    bool migrated = strcmp_new(name150, "MPLS Tunnel Virtual Interface") == 0;
    free(name150);
    if (migrated) {
        fputs("Iftype migration has already been run\n", stderr);
        return 0;
    }

    QZwObjectIdList*& objects = Objects;
    QZwObjectFieldList*& values = Values;
    objects = QZwDbListObjectsByFieldValues(nullptr);
    if (!objects || QZwError() != 0) fail("\nError: Could not get all objects during iftype migration, %s\n");
    values = QZwDbGetFieldValuesByObjects(objects, field);
    if (!values || QZwError() != 0) fail("\nError: Could not get all objects fields during iftype migration, %s\n");
    int kept = 0;
    for (int i = 0; i < values->count && i < objects->count; ++i) {
        if (!values->objects[i].field_value) continue;
        fprintf(stderr, "%d  %d\n", i, static_cast<int>(objects->object_ids[i]));
        objects->object_ids[kept++] = objects->object_ids[i];
    }
    objects->count = kept;
    QZwDbFreeObjectFieldList(values);
    values = QZwDbGetFieldValuesByObjects(objects, field);
    if (!values || QZwError() != 0) fail("\nError: Could not get new list during iftype migration, %s\n");
    if (!saveValues(values)) {
        upgradeLog("\nError: Could not save the values of 'SNMP ifType' in %s during iftype migration\n", LogDir);
        upgradeLog("\nError: Database migration failed\n");
        return 1;
    }

    if (QZwDbDeleteField(field) != 0) fail("\nError: Could not delete field during iftype migration, %s\n");
    QZwFieldId newField = QZwDbCreateField(FieldName, qzwEnumField, 8);
    fprintf(stderr, "newFieldId=%d, err=%d\n", static_cast<int>(newField), QZwError());
    if (newField == 0 || QZwError() != 0) fail("\nError: Could not create field during iftype migration, %s\n");

    QZwEnumConstants names;
    names.count = IfTypeCount;
    names.names = static_cast<char**>(calloc(IfTypeCount, sizeof(char*)));
    for (int i = 0; names.names && i < IfTypeCount; ++i) names.names[i] = strdup_new(IfTypeNames[i]);
    int set = names.names ? QZwDbSetEnumConstants(newField, &names) : -1;
    int err = QZwError();
    for (int i = 0; names.names && i < IfTypeCount; ++i) free(names.names[i]);
    free(names.names);
    fprintf(stderr, "mig_iftype got %d %d %d\n", static_cast<int>(newField), set, err);
    if (set != 0 || err != 0) fail("\nError: Could not set enum constants during iftype migration, %s\n");

    for (int i = values->count - 1; i >= 0; --i) {
        if (!values->objects[i].field_value) continue;
        if (QZwDbSetFieldValue(values->objects[i].object_id, newField, values->objects[i].field_value) != 0)
            fail("\nError: Could not set field value during iftype migration, %s\n");
    }
    QZwDbFreeObjectFieldList(values);
    QZwDbFreeObjectIdList(objects);
    unlink(SavedValues.c_str());
    QZwDone();
    return 0;
}
