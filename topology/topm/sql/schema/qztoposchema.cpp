// qztoposchema: creates the relational topology store's tables, views and
// class rows in a relational interface instance (SQLite or PostgreSQL).
//
// usage: qztoposchema [instance]     (default: line 4 of dbconf.dat)
//        qztoposchema -p sqlite|postgresql   prints the statements
//
// Running it again on an existing store changes nothing and keeps its rows.
// Exit status 0 when done, 1 on a failure (with its text), 2 on bad usage.
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qdl.h"
#include "qzlookup.h"
#include "topo_schema_text.h"

namespace {

enum class Engine { SQLite, PostgreSQL };

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The statements for one engine: comment lines dropped, each statement
// ending with ";" at the end of a line.
std::vector<std::string> statements(Engine engine) {
    std::string text = kTopoSchemaText;
    text = replaceAll(text, "@ID@", engine == Engine::PostgreSQL ? "VARCHAR(16) COLLATE \"C\"" : "VARCHAR(16)");
    text = replaceAll(text, "@TS@", "TIMESTAMP");
    std::vector<std::string> out;
    std::string current;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line.compare(first, 2, "--") == 0) continue;
        current += line;
        current += '\n';
        if (line.back() == ';') {
            current.erase(current.size() - 2);  // the ";" and the newline
            out.push_back(current);
            current.clear();
        }
    }
    return out;
}

// Line 4 of dbconf.dat, or "" when the file or the line is missing.
std::string configuredInstance() {
    char path[PATH_MAX];
    snprintf(path, sizeof path, "%s", _QZconfDirName());
    _QZConcatPath(path, "dbconf.dat");
    FILE* f = fopen(path, "re");
    if (!f) return "";
    char line[256];
    std::string result;
    for (int n = 1; fgets(line, sizeof line, f); ++n) {
        if (n != 4) continue;
        line[strcspn(line, "\n")] = '\0';
        result = line;
        break;
    }
    fclose(f);
    return result;
}

int usage() {
    fprintf(stderr, "usage: qztoposchema [instance]\n       qztoposchema -p sqlite|postgresql\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && !strcmp(argv[1], "-p")) {
        Engine e;
        if (!strcmp(argv[2], "sqlite")) e = Engine::SQLite;
        else if (!strcmp(argv[2], "postgresql")) e = Engine::PostgreSQL;
        else return usage();
        for (const std::string& s : statements(e)) printf("%s;\n", s.c_str());
        return 0;
    }
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) return usage();
    std::string name = argc == 2 ? argv[1] : configuredInstance();
    if (name.empty()) {
        fprintf(stderr, "qztoposchema: no instance named (dbconf.dat line 4 is missing or empty)\n");
        return 1;
    }
    QDL_Instance inst = 0;
    QDL_Connection conn = 0;
    try {
        inst = dir_lookup_instance("QDL", name.c_str());
        if (!inst) {
            fprintf(stderr, "qztoposchema: no instance %s in qdl.conf\n", name.c_str());
            return 1;
        }
        const char* type = t_SysAdmin_Instance_get_type_name(inst, nullptr, 8);
        Engine engine = strstr(type, "PostgreSQL") ? Engine::PostgreSQL : Engine::SQLite;
        conn = QDL_connect(inst);
        for (const std::string& s : statements(engine)) QDL_execute_sql(inst, conn, s.c_str());
        QDL_commit(inst, conn);
        QDL_release(inst, conn);
    } catch (const wqx::Exception& e) {
        fprintf(stderr, "qztoposchema: %s: %s\n", name.c_str(), e.what());
        if (conn) {
            try {
                QDL_release(inst, conn);
            } catch (const wqx::Exception&) {
            }
        }
        return 1;
    }
    printf("qztoposchema: the topology tables of %s are in place\n", name.c_str());
    return 0;
}
