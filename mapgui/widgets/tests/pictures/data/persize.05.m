#define m5_width 5
#define m5_height 5
static unsigned char m5_bits[] = {
0x37, 0x5c, 0x81, 0xa6, 0xcb
};
