// qzw_fields: defines object-database fields from field-definition files.
//
//   qzw_fields [-n] [-v] [-c] [-D directory] [file ...]
//
//   -n  verify only: report what would be created, change nothing
//   -v  report every field and enumeration name, not only changes
//   -c  make the database when it does not exist yet
//   -D  the database directory (default: the default database under
//       /usr/QZ/databases)
//   Without files, every *.fields file of /usr/QZ/fields is read, in name order.
//
// File format (blank lines and text after '#' are ignored):
//
//   Field "IP Status" {
//       Id 14;                                   # optional, below 1000
//       Type Enumeration;                        # Integer32, Boolean, String, Enumeration
//       Flags Locate, General;                   # List, Name, Capability, Locate, General
//       Enumeration "Unset", "Unknown", "Normal";
//   }
//
// A field that exists must have the declared type and at least the declared
// flags; its missing enumeration names are appended. Nothing that exists is
// changed otherwise, so running the tool again is harmless.
//
// Exit status: 0 all fields are as declared, 1 a field could not be defined,
// 2 a file or the command line is wrong (nothing of that file is applied).
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fieldfile.h"
#include "qzwdb.h"

namespace {

const char* typeName(int t) {
    switch (t) {
    case qzwIntField: return "Integer32";
    case qzwBooleanField: return "Boolean";
    case qzwStringField: return "String";
    case qzwEnumField: return "Enumeration";
    default: return "Undefined";
    }
}

struct Options {
    bool verifyOnly = false;
    bool verbose = false;
    bool create = false;
    std::string directory;
};

// Brings one declared field into the database. False when it cannot be.
bool apply(const FieldDecl& d, const Options& o, const std::string& file) {
    const char* where = file.c_str();
    QZwFieldId id = QZwDbFieldNameToFieldId(d.name.c_str());
    bool created = false;
    if (id != 0) {
        std::unique_ptr<QZwFieldInfo, void (*)(QZwFieldInfo*)> info(QZwDbGetFieldInfo(id), QZwDbFreeFieldInfo);
        if (!info) {
            fprintf(stderr, "qzw_fields: %s: field \"%s\": %s\n", where, d.name.c_str(), QZwErrorMsg(QZwError()));
            return false;
        }
        if (info->field_type != d.type) {
            fprintf(stderr, "qzw_fields: %s: field \"%s\": type mismatch (%s, declared %s)\n", where, d.name.c_str(),
                    typeName(info->field_type), typeName(d.type));
            return false;
        }
        if ((info->field_flags & d.flags) != d.flags) {
            fprintf(stderr, "qzw_fields: %s: field \"%s\": lacks flags 0x%x of its declaration\n", where,
                    d.name.c_str(), d.flags & ~info->field_flags);
            return false;
        }
        if (d.id != 0 && id != d.id) {
            fprintf(stderr, "qzw_fields: %s: field \"%s\" has id %u, declared %lu\n", where, d.name.c_str(), id, d.id);
            return false;
        }
        if (o.verbose) printf("%s: verified %s field \"%s\" (%u)\n", where, typeName(d.type), d.name.c_str(), id);
    } else if (QZwError() != QZW_ERR_NO_SUCH_FIELD) {
        fprintf(stderr, "qzw_fields: %s: field \"%s\": %s\n", where, d.name.c_str(), QZwErrorMsg(QZwError()));
        return false;
    } else if (o.verifyOnly) {
        printf("%s: would create %s field \"%s\"\n", where, typeName(d.type), d.name.c_str());
        for (const std::string& n : d.enums) printf("   would define enumeration value \"%s\"\n", n.c_str());
        return true;
    } else {
        id = d.id ? QZwDbCreateFieldWithId(static_cast<QZwFieldId>(d.id), d.name.c_str(), d.type, d.flags)
                  : QZwDbCreateField(d.name.c_str(), d.type, d.flags);
        if (id == 0) {
            fprintf(stderr, "qzw_fields: %s: cannot create %s field \"%s\": %s\n", where, typeName(d.type),
                    d.name.c_str(), QZwErrorMsg(QZwError()));
            return false;
        }
        created = true;
        printf("%s: created %s field \"%s\" (%u)\n", where, typeName(d.type), d.name.c_str(), id);
    }

    for (const std::string& n : d.enums) {
        int value = created ? -1 : QZwDbGetEnumValue(id, n.c_str());
        if (value >= 0) {
            if (o.verbose) printf("   verified enumeration value \"%s\" (%d)\n", n.c_str(), value);
            continue;
        }
        if (o.verifyOnly) {
            printf("   would define enumeration value \"%s\"\n", n.c_str());
            continue;
        }
        char* one[] = {const_cast<char*>(n.c_str())};
        QZwEnumConstants add{1, one};
        if (QZwDbAppendEnumConstants(id, &add) != 0 || (value = QZwDbGetEnumValue(id, n.c_str())) < 0) {
            fprintf(stderr, "qzw_fields: %s: enumeration value \"%s\" of field \"%s\": %s\n", where, n.c_str(),
                    d.name.c_str(), QZwErrorMsg(QZwError()));
            return false;
        }
        printf("   defined enumeration value \"%s\" (%d)\n", n.c_str(), value);
    }
    return true;
}

void usage() {
    fprintf(stderr, "usage: qzw_fields [-n] [-v] [-c] [-D directory] [file ...]\n");
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    int opt;
    while ((opt = getopt(argc, argv, "nvcD:h")) != -1) {
        switch (opt) {
        case 'n': o.verifyOnly = true; break;
        case 'v': o.verbose = true; break;
        case 'c': o.create = true; break;
        case 'D': o.directory = optarg; break;
        default: usage(); return 2;
        }
    }
    std::vector<std::string> files(argv + optind, argv + argc);
    if (files.empty()) {
        const char* dir = "/usr/QZ/fields";
        if (DIR* d = opendir(dir)) {
            while (dirent* e = readdir(d)) {
                std::string n = e->d_name;
                if (n.size() > 7 && n.compare(n.size() - 7, 7, ".fields") == 0) files.push_back(std::string(dir) + "/" + n);
            }
            closedir(d);
        }
        std::sort(files.begin(), files.end());
        if (files.empty()) {
            fprintf(stderr, "qzw_fields: no field files in %s\n", dir);
            return 2;
        }
    }

    // Every file is read and checked before the database is touched.
    std::vector<std::pair<std::string, std::vector<FieldDecl>>> decls;
    for (const std::string& f : files) {
        std::ifstream in(f);
        if (!in) {
            fprintf(stderr, "qzw_fields: cannot read %s\n", f.c_str());
            return 2;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        std::string src = ss.str();
        std::vector<FieldDecl> d;
        if (!parseFieldFile(src, f, d)) return 2;
        decls.emplace_back(f, std::move(d));
    }

    int rc;
    if (!o.directory.empty()) {
        if (o.create && QZwDbMakeDbAt(o.directory.c_str()) != 0) {
            fprintf(stderr, "qzw_fields: cannot make the database in %s: %s\n", o.directory.c_str(),
                    QZwErrorMsg(QZwError()));
            return 1;
        }
        rc = QZwDbInitAt(o.directory.c_str());
    } else {
        if (o.create && QZwDbMakeDbDir(nullptr) != 0) {
            fprintf(stderr, "qzw_fields: cannot make the default database: %s\n", QZwErrorMsg(QZwError()));
            return 1;
        }
        rc = QZwDbInit();
    }
    if (rc != 0) {
        fprintf(stderr, "qzw_fields: cannot open the object database: %s\n", QZwErrorMsg(QZwError()));
        return 1;
    }
    bool ok = true;
    for (const auto& fd : decls)
        for (const FieldDecl& d : fd.second) ok = apply(d, o, fd.first) && ok;
    QZwDone();
    return ok ? 0 : 1;
}
