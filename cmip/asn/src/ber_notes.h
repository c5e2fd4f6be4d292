// The decoder's notes of deep nesting (qzc_ber.h, aanotesbound).
#pragma once

// Appends the note of a level opened at QZC_NOTED_LEVEL or deeper.
void aanotedeeplevel(int level);
