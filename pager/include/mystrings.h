// The small text routines of the paging programs: case-blind comparison of
// tags, carrier names and list keys, escape decoding for the modem file, and
// the pager@carrier address form. A null text counts as an empty one.
#pragma once

void str_upper(char* text);
// 0 when the escapes were decoded in place; 1 for an unknown escape (the
// text unchanged).
int parse_esc(char* text);
char* str_dup(const char* text);
int str_casecmp(const char* a, const char* b);
int str_ncasecmp(const char* a, const char* b, int n);
int is_blank(const char* text);
void join_at(const char* a, const char* b, char* target);
void split_at(char* left, char* right, const char* text);
void show_ctrl(const char* text);
// The visible form of one byte: "<CR>" for 13, "<DEL>" for 127, the byte
// itself otherwise.
const char* ctrl_name(unsigned char c);
