// The framework's exceptions: C++ classes whose record points into the
// object's own strings, so a copy must point again.
#include <cstring>
#include <ctime>

#include "qdl.h"

namespace wqx {

// Builds the exceptions the library raises and the plain record that C callers read from them. The
// base constructor moves the texts into the object, fills the record and ends with point(), which
// aims the record's text pointers at those strings; both copy operations end the same way.
// typeName is kept as a bare pointer, so it must outlive the exception and its copies. The
// subclasses add a type name, a key and whichever texts apply, and QDL_sqlstate_code supplies a
// numeric form of an SQLSTATE.
Exception::Exception(const char* typeName, int32_t key, std::string message, std::string detail, long retcode,
                     std::string sqlText, std::string offset, const char* sqlState)
    : message_(std::move(message)),
      detail_(std::move(detail)),
      sqlText_(std::move(sqlText)),
      offset_(std::move(offset)),
      record_{} {
    record_.name = typeName;
    record_.catalog = "qdl";
    record_.key = key;
    record_.timeStamp = static_cast<int64_t>(std::time(nullptr));
    record_.retcode = retcode;
    std::strncpy(record_.sqlState, sqlState ? sqlState : "", sizeof record_.sqlState - 1);
    what_ = std::string(typeName) + ": " + message_;
    point();
}

Exception::Exception(const Exception& other)
    : std::exception(other),
      message_(other.message_),
      detail_(other.detail_),
      sqlText_(other.sqlText_),
      offset_(other.offset_),
      what_(other.what_),
      record_(other.record_) {
    // The copied record still holds the other object's pointers, which would dangle once that
    // object is destroyed.
    point();
}

Exception& Exception::operator=(const Exception& other) {
    if (this != &other) {
        message_ = other.message_;
        detail_ = other.detail_;
        sqlText_ = other.sqlText_;
        offset_ = other.offset_;
        what_ = other.what_;
        record_ = other.record_;
        point();
    }
    return *this;
}

Exception::~Exception() = default;

// Must run again after a change to one of the four strings, as c_str() may move. An empty text
// becomes null.
void Exception::point() {
    record_.defaultMessage = message_.empty() ? nullptr : message_.c_str();
    record_.detail = detail_.empty() ? nullptr : detail_.c_str();
    record_.sqlText = sqlText_.empty() ? nullptr : sqlText_.c_str();
    record_.offset = offset_.empty() ? nullptr : offset_.c_str();
}

// Matches the full type name or a leading part that ends just before a colon: for a record named
// "A::B", both "A" and "A::B" match, "A::" does not. Equal first n characters also guarantee that
// mine[n] is within the string.
bool Exception::isA(const char* type) const {
    if (!type) return false;
    size_t n = std::strlen(type);
    const char* mine = record_.name;
    return std::strncmp(mine, type, n) == 0 && (mine[n] == '\0' || mine[n] == ':');
}

const char* Exception::what() const noexcept { return what_.c_str(); }

// The operation is fixed because readDirectory and findEntry, which throw this, run under
// dir_lookup_instance.
OBJ_ADAPTER::OBJ_ADAPTER(std::string message)
    : SystemException(QDL_EX_OBJ_ADAPTER, 6, std::move(message), "dir_lookup_instance", 0) {}

}  // namespace wqx

namespace QDL {

ExQDLConnectFail::ExQDLConnectFail(std::string message, std::string database, long retcode, const char* sqlState)
    : ExQDLError(QDL_EX_CONNECT_FAIL, 1, std::move(message), std::move(database), retcode, "", "", sqlState) {}

ExQDLRDBMSCallFailed::ExQDLRDBMSCallFailed(std::string message, std::string operation, long retcode,
                                           std::string sqlText, const char* sqlState)
    : ExQDLError(QDL_EX_RDBMS_CALL_FAILED, 2, std::move(message), std::move(operation), retcode, std::move(sqlText), "",
                 sqlState) {}

// Offset 0 is a real position, the statement's first character, and becomes "0"; a negative one
// means unknown and becomes an empty text.
ExQDLSQLParseFailed::ExQDLSQLParseFailed(std::string message, std::string operation, long retcode,
                                         std::string sqlText, long offset, const char* sqlState)
    : ExQDLRDBMSCallFailed(QDL_EX_SQL_PARSE_FAILED, 3, std::move(message), std::move(operation), retcode,
                           std::move(sqlText), offset >= 0 ? std::to_string(offset) : std::string(), sqlState) {}

ExQDLCLIFail::ExQDLCLIFail(std::string message, long errnoDetail)
    : ExQDLError(QDL_EX_CLI_FAIL, 4, std::move(message), "", 0) {
    setErrnoDetail(errnoDetail);
}

ExQDLCLIUsage::ExQDLCLIUsage(std::string message, std::string operation)
    : ExQDLError(QDL_EX_CLI_USAGE, 5, std::move(message), std::move(operation), 0) {}

}  // namespace QDL

// Reads the five characters as base-36 digits, A being 10: "42601" runs through 4, 146, 5262,
// 189432 to 6819553. Null, another length or a lower-case letter gives 0, as does "00000". The
// largest result, 60466175, fits a 32-bit long.
extern "C" long QDL_sqlstate_code(const char* sqlstate) {
    if (!sqlstate || std::strlen(sqlstate) != 5) return 0;
    long code = 0;
    for (int i = 0; i < 5; ++i) {
        char c = sqlstate[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'A' && c <= 'Z') digit = c - 'A' + 10;
        else return 0;
        code = code * 36 + digit;
    }
    return code;
}
