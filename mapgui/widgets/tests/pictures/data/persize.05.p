#define p5_width 5
#define p5_height 5
static unsigned char p5_bits[] = {
0x05, 0x2a, 0x4f, 0x74, 0x99
};
