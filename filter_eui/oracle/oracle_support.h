/* What the leg oracle's grammars call, and their entry points: 1 when the
   whole text is a simple (content) or a compound (valid_content) filter. */
#ifndef FILTER_ORACLE_SUPPORT_H
#define FILTER_ORACLE_SUPPORT_H
#ifdef __cplusplus
extern "C" {
#endif
int oracle_at_most(const char* digits, const char* limit);
int oracle_wildcard_ip(const char* run);
int oracle_wildcard_string(const char* run);
int oracle_simple(const char* text);
int oracle_compound(const char* text);
#ifdef __cplusplus
}
#endif
#endif
