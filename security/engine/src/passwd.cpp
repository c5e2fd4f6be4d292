// Password and key input, and the character rules for passwords, user ids
// and principal elements.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zrgss/zelta_config.h"
#include "zrgss/zelta_names.h"
#include "zrgss/zelta_trace.h"

namespace {

const char kHex[] = "0123456789abcdefABCDEF";
const char kExtended[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.;()'/-_&+%=<>*?@";
const char kStandard[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.;()'/-_&+%=<>";

char passwordLine[1024];

bool allIn(const char* text, const char* set) {
    for (const char* p = text; *p; ++p)
        if (!strchr(set, *p)) return false;
    return true;
}

// One entry, from standard input when the environment asks for it, else from
// the terminal without echo. Null at the end of input.
char* readEntry(const char* prompt) {
    if (scan_passwd_from_stdin()) {
        if (feof(stdin)) return nullptr;
        char* line = getpassword(prompt);
        if (!*line && feof(stdin)) return nullptr;
        return line;
    }
    return getpass(prompt ? prompt : "");
}

void clearEntry(char* entry) {
    if (entry) explicit_bzero(entry, strlen(entry));
}

// Reads entries until one passes the check; the entry stays in the reader's
// buffer. Returns the check's code of the last entry when input ends.
zelta_error_code readChecked(const char* prompt, int options, bool sdiRule, char** entry,
                             int* usedOptions) {
    for (;;) {
        char* line = readEntry(prompt);
        if (!line) return GXQ_E_INVALID_STRING;
        int opts = options;
        if (sdiRule && strchr(line, ',') && strlen(line) > 9) opts = GXQ_CHK_ONE_COMMA;
        zelta_error_code rc = check_valid_string(line, opts);
        if (rc == 0) {
            *entry = line;
            if (usedOptions) *usedOptions = opts;
            return 0;
        }
        bool atEnd = scan_passwd_from_stdin() && feof(stdin);
        clearEntry(line);
        gxqmsgf(static_cast<uint32_t>(rc));
        if (atEnd) return rc;
    }
}

}  // namespace

zelta_error_code check_valid_string(char* text, int options) {
    if (!text) return GXQ_E_INVALID_STRING;
    size_t n = strlen(text);
    while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
    if (n == 0) return GXQ_E_INVALID_STRING;
    if ((options & GXQ_CHK_HEX) && !allIn(text, kHex)) return GXQ_E_HEXSET;
    if ((options & GXQ_CHK_MAX8) && n > 8) return GXQ_E_INVALID_STRING;
    if (options & GXQ_CHK_EXTENDED) {
        if (text[0] == '-') return GXQ_E_HEXSET;
        if (!allIn(text, kExtended)) return GXQ_E_HEXSET;
    }
    if (options & (GXQ_CHK_ONE_COMMA | GXQ_CHK_STANDARD)) {
        if (text[0] == '-') return GXQ_E_INVALID_STRING;
        bool commaAllowed = (options & GXQ_CHK_ONE_COMMA) != 0;
        for (const char* p = text; *p; ++p) {
            if (strchr(kStandard, *p)) continue;
            if (*p == ',' && commaAllowed) {
                commaAllowed = false;
                continue;
            }
            return GXQ_E_INVALID_STRING;
        }
    }
    return 0;
}

char* getpassword(const char* prompt) {
    if (isatty(STDOUT_FILENO) && prompt) {
        fputs(prompt, stdout);
        fflush(stdout);
    }
    explicit_bzero(passwordLine, sizeof passwordLine);
    if (!fgets(passwordLine, sizeof passwordLine, stdin)) {
        passwordLine[0] = '\0';
        return passwordLine;
    }
    size_t n = strlen(passwordLine);
    if (n > 0 && passwordLine[n - 1] == '\n') passwordLine[n - 1] = '\0';
    return passwordLine;
}

zelta_error_code read_password1(const char* prompt, const char* confirm, zelta_data* password,
                                int options) {
    password->length = 0;
    password->data = nullptr;
    char* entry = nullptr;
    int used = options;
    zelta_error_code rc = readChecked(prompt, options, true, &entry, &used);
    if (rc) return rc;
    char* copy = strdup(entry);
    clearEntry(entry);
    if (!copy) return GXQ_E_NOMEM;
    if (confirm) {
        char* second = nullptr;
        rc = readChecked(confirm, used, false, &second, nullptr);
        bool same = rc == 0 && strcmp(second, copy) == 0;
        clearEntry(second);
        if (rc || !same) {
            explicit_bzero(copy, strlen(copy));
            free(copy);
            return rc ? rc : GXQ_E_PWD_MISMATCH;
        }
    }
    password->length = static_cast<uint32_t>(strlen(copy));
    password->data = copy;
    return 0;
}

zelta_error_code read_password(const char* prompt, const char* confirm, zelta_data* password) {
    return read_password1(prompt, confirm, password, GXQ_CHK_MAX8 | GXQ_CHK_STANDARD);
}

namespace {

// The prompt text of a message, kept before the next message call reuses its buffer.
char* promptText(uint32_t number) {
    const char* text = gxqmsgstr(number);
    return strdup(text ? text : "");
}

}  // namespace

zelta_error_code get_password(zelta_data* password) {
    char* prompt = promptText(GXQ_M_PWD_PROMPT);
    zelta_error_code rc = read_password(prompt, nullptr, password);
    free(prompt);
    return rc;
}

zelta_error_code parse_SDI_password(const char* input, char pin[9], char passcode[9]) {
    memset(pin, 0, 9);
    memset(passcode, 0, 9);
    const char* comma = strchr(input, ',');
    size_t pinLength = comma ? static_cast<size_t>(comma - input) : strlen(input);
    if (pinLength > 8) return GXQ_E_INVALID_STRING;
    memcpy(pin, input, pinLength);
    if (comma) {
        size_t codeLength = strlen(comma + 1);
        if (codeLength > 8) {
            explicit_bzero(pin, 9);
            return GXQ_E_INVALID_STRING;
        }
        memcpy(passcode, comma + 1, codeLength);
    }
    zelta_error_code rc = check_valid_string(pin, GXQ_CHK_MAX8 | GXQ_CHK_STANDARD);
    if (!rc && passcode[0]) rc = check_valid_string(passcode, GXQ_CHK_MAX8 | GXQ_CHK_STANDARD);
    return rc;
}

zelta_error_code get_login_password(zelta_data* password, zelta_data* login) {
    char* prompt = promptText(GXQ_M_PWD_PROMPT);
    zelta_error_code rc = read_password1(prompt, nullptr, login, GXQ_CHK_MAX8 | GXQ_CHK_STANDARD);
    free(prompt);
    if (rc) return rc;
    char pin[9], passcode[9];
    rc = parse_SDI_password(login->data, pin, passcode);
    if (rc) {
        gxqmsgf(static_cast<uint32_t>(rc));
        xfree_password(login);
        return rc;
    }
    if (password) {
        password->data = strdup(pin);
        if (!password->data) {
            explicit_bzero(pin, sizeof pin);
            explicit_bzero(passcode, sizeof passcode);
            xfree_password(login);
            return GXQ_E_NOMEM;
        }
        password->length = static_cast<uint32_t>(strlen(pin));
    }
    explicit_bzero(pin, sizeof pin);
    explicit_bzero(passcode, sizeof passcode);
    return 0;
}

zelta_error_code get_key(zelta_keyblock* key) {
    key->keytype = ZELTA_KEYTYPE_DES;
    key->length = 8;
    key->contents = nullptr;
    gxqmsgf(GXQ_M_KEY_PROMPT);
    return gethex(&key->contents, 8);
}

zelta_error_code check_prompt(const char* input, uint32_t number) {
    const char* message = gxqmsgstr(number);
    char* text = strdup(message ? message : "");
    if (!text) {
        TraceUtil(5, __LINE__, "gtpass", 0, GXQ_E_NOMEM, "Out of memory allocating a message buffer");
        return GXQ_E_NOMEM;
    }
    char* answer = strdup(input ? input : "");
    if (!answer) {
        free(text);
        TraceUtil(5, __LINE__, "gtpass", 0, GXQ_E_NOMEM, "Out of memory allocating a input buffer");
        return GXQ_E_NOMEM;
    }
    to_upper(text);
    to_upper(answer);
    const char* t = text;
    const char* a = answer;
    while (*t == ' ') ++t;
    while (*a == ' ') ++a;
    zelta_error_code rc = strncmp(t, a, strlen(a)) == 0 && strlen(a) <= strlen(t) ? 0 : GXQ_E_NOT_PREFIX;
    free(text);
    free(answer);
    return rc;
}

zelta_error_code check_slash(const char* text) {
    if (!text) return GXQ_E_NOT_PREFIX;
    size_t n = strlen(text);
    for (size_t i = 1; i + 1 < n; ++i)
        if (text[i] == '/') return 0;
    return GXQ_E_NOT_PREFIX;
}

void to_upper(char* text) {
    if (!text) return;
    for (; *text; ++text) *text = static_cast<char>(toupper(static_cast<unsigned char>(*text)));
}

void to_lower(char* text) {
    if (!text) return;
    for (; *text; ++text) *text = static_cast<char>(tolower(static_cast<unsigned char>(*text)));
}

void to_upper_len(char* bytes, int count) {
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(toupper(static_cast<unsigned char>(bytes[i])));
}

void xfree_password(zelta_data* password) {
    if (!password) return;
    if (password->data) {
        explicit_bzero(password->data, password->length);
        free(password->data);
    }
    password->data = nullptr;
    password->length = 0;
}
