// The XPM data of the node pictures (kinds 0 to 21, any other the
// "Unknown" picture) and of the editing modes' cursors (modes 1 to 4).
#pragma once

const char* const* nodePictureData(int kind);
const char* const* cursorShapeData(int mode);
const char* const* cursorMaskData(int mode);
