// Principal names, data lists, password input, string checks and the small
// helpers of the engine (flat principals, nonces, hexadecimal input).
#pragma once

#include "zrgss/zelta_types.h"

// ---- principals and data lists ---------------------------------------------------

zelta_error_code zelta_parse_name(const char* name, zelta_principal* principal);
zelta_error_code zelta_unparse_name(zelta_principal principal, char** text);
zelta_error_code zelta_unparse_name_ext(zelta_principal principal, char** text, int* size);
zelta_error_code datalist2string(zelta_data** list, zelta_data* out);
zelta_error_code string2datalist(const zelta_data* in, zelta_data*** list);
zelta_error_code setup_mkey_name(const char* name, const char* realm, char** text,
                                 zelta_principal* principal);
zelta_error_code get_AS_name(zelta_principal* principal);
zelta_error_code get_AS_old_name(zelta_principal* principal);

// Flat form: all elements, realm first, without separators.
zelta_error_code princ2string(zelta_principal principal, zelta_data* out);

// Release calls of the records made here. Key contents are cleared first.
void xfree_princ(zelta_principal principal);
void xfree_datalist(zelta_data** list);
void xfree_keyblock_contents(zelta_keyblock* key);

// ---- nonces and hexadecimal input ---------------------------------------------------

zelta_error_code get_nonce(zelta_data* nonce, const zelta_keyblock* seed);
zelta_error_code gethex(unsigned char** bytes, int count);
void gxqcleanline(void);

// ---- passwords and string checks ------------------------------------------------------

enum {
    GXQ_CHK_MAX8 = 0x01,
    GXQ_CHK_STANDARD = 0x02,
    GXQ_CHK_EXTENDED = 0x04,
    GXQ_CHK_ONE_COMMA = 0x08,
    GXQ_CHK_HEX = 0x10,
};

zelta_error_code check_valid_string(char* text, int options);
zelta_error_code read_password(const char* prompt, const char* confirm, zelta_data* password);
zelta_error_code read_password1(const char* prompt, const char* confirm, zelta_data* password,
                                int options);
zelta_error_code get_password(zelta_data* password);
zelta_error_code get_login_password(zelta_data* password, zelta_data* login);
zelta_error_code parse_SDI_password(const char* input, char pin[9], char passcode[9]);
char* getpassword(const char* prompt);
zelta_error_code get_key(zelta_keyblock* key);
zelta_error_code check_prompt(const char* input, uint32_t number);
zelta_error_code check_slash(const char* text);
void to_upper(char* text);
void to_lower(char* text);
void to_upper_len(char* bytes, int count);

// Clears and frees a password handed out by the calls above.
void xfree_password(zelta_data* password);
