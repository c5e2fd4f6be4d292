// The String-to-Pixel converter of the map program's application context: a
// colour that a full colormap cannot give is approximated by one already
// there, and Motif's derived select and shadow colours never come out black
// for a background asked alone.
#include "widgets/ColorConverter.h"

#include <X11/IntrinsicP.h>
#include <X11/Xmu/CharSet.h>

#include <cstdlib>
#include <vector>

// The toolkit exports a table of this name too: ours is the converter's own.
namespace zr {
// Turns colour names into pixels for Xt resources and gives back the cells it allocated.
// zrInitColorConverter must run first: it registers the converter pair and hooks the colour
// calculation. A conversion tries the two default names, then a real allocation, then a search in
// colorCache, which is filled on first need; each result leaves through store. The closure carries
// ownership from the converter to zrCvtFreePixel, so that only allocated cells are freed. The
// entries below become args[0] and args[1], and both functions read them by position.
XtConvertArgRec colorConvertArgs[] = {
    {XtWidgetBaseOffset, reinterpret_cast<XtPointer>(XtOffsetOf(WidgetRec, core.screen)), sizeof(Screen*)},
    {XtWidgetBaseOffset, reinterpret_cast<XtPointer>(XtOffsetOf(WidgetRec, core.colormap)), sizeof(Colormap)},
};
}  // namespace zr

namespace {

// Counts conversions that ended with a substitute pixel. Default names and real allocations leave
// it alone.
int approxColorCount = 0;
XmColorProc previousColorProc = nullptr;

struct CachedColor {
    unsigned long pixel;
    unsigned short red, green, blue;
};
std::vector<CachedColor> colorCache;
bool colorCacheFilled = false;

// The flag is set before the query so that a visual without map entries is not asked again; the
// cache then stays empty and closestColor returns false. Otherwise the cache is one snapshot of
// the default screen's colormap, not refreshed later.
void fillColorCache(Display* dpy) {
    colorCacheFilled = true;
    int screen = DefaultScreen(dpy);
    int cells = DefaultVisual(dpy, screen)->map_entries;
    if (cells <= 0) return;
    std::vector<XColor> colors(static_cast<size_t>(cells));
    for (int i = 0; i < cells; ++i) colors[i].pixel = static_cast<unsigned long>(i);
    XQueryColors(dpy, DefaultColormap(dpy, screen), colors.data(), cells);
    colorCache.reserve(colors.size());
    for (const XColor& c : colors) colorCache.push_back({c.pixel, c.red, c.green, c.blue});
}

// Compares only the bits the mask keeps. Under 0xFF00, 0x12FF and 0x1200 both become 0x1200 and
// match, while 0x1300 is 256 away and does not.
bool near(unsigned short a, unsigned short b, unsigned mask) {
    int d = static_cast<int>(a & mask) - static_cast<int>(b & mask);
    return d >= -9 && d <= 9;
}

// The closest colour of the default colormap; false only when there is no
// cache to search. Any pixel, 0 included, is a valid answer.
bool closestColor(Display* dpy, const XColor& target, unsigned long* pixel) {
    if (!colorCacheFilled) fillColorCache(dpy);
    static const unsigned masks[12] = {0xFF00, 0xFE00, 0xFC00, 0xF800, 0xF000, 0xE000,
                                       0xFF00, 0x7F00, 0x3F00, 0x1F00, 0x0F00, 0x0700};
    // Three matching channels under a coarse mask beat two under a fine one, so all masks are
    // tried for 3 before 2 is accepted. For a given mask the first cell in pixel order wins.
    for (int required = 3; required >= 2; --required) {
        for (unsigned mask : masks) {
            for (const CachedColor& c : colorCache) {
                int matches = near(c.red, target.red, mask) + near(c.green, target.green, mask) +
                              near(c.blue, target.blue, mask);
                // Equality is enough: a cell with three matches under one of the masks would
                // already have ended the first round.
                if (matches == required) {
                    *pixel = c.pixel;
                    return true;
                }
            }
        }
    }
    if (colorCache.empty()) return false;
    int screen = DefaultScreen(dpy);
    // Last resort when no cell shares two channels under any mask. Three channels of 0x2000 add up
    // to 24576 and give black; three of 0x3000 add up to 36864 and give white.
    long sum = static_cast<long>(target.red) + target.green + target.blue;
    *pixel = sum < 32769 ? BlackPixel(dpy, screen) : WhitePixel(dpy, screen);
    return true;
}

void warn(Display* dpy, const char* name, const char* format, const char* colorName) {
    String params[1] = {const_cast<String>(colorName)};
    Cardinal n = 1;
    XtAppWarningMsg(XtDisplayToApplicationContext(dpy), const_cast<String>(name),
                    const_cast<String>("cvtStringToPixel"), const_cast<String>("XtToolkitError"),
                    const_cast<String>(format), params, &n);
}

// Follows the Xt rule for converter results: a caller's buffer that is too small gets the needed
// size and False, and a caller without a buffer gets the address of a static, which the next such
// call overwrites.
Boolean store(XrmValuePtr to, Pixel pixel) {
    static Pixel result;
    if (to->addr) {
        if (to->size < sizeof(Pixel)) {
            to->size = sizeof(Pixel);
            return False;
        }
        *reinterpret_cast<Pixel*>(to->addr) = pixel;
    } else {
        result = pixel;
        to->addr = reinterpret_cast<XPointer>(&result);
    }
    to->size = sizeof(Pixel);
    return True;
}

}  // namespace

void zrInitColorConverter(XtAppContext appContext) {
    XtAppSetTypeConverter(appContext, XtRString, XtRPixel, zrCvtStringToPixel, zr::colorConvertArgs,
                          XtNumber(zr::colorConvertArgs), XtCacheByDisplay, zrCvtFreePixel);
    // The displaced procedure is kept because zrColorCalculationProc runs it first and only
    // adjusts its results.
    XmColorProc previous = XmSetColorCalculation(zrColorCalculationProc);
    // Installing twice must not make the procedure call itself.
    if (previous != zrColorCalculationProc) previousColorProc = previous;
}

Boolean zrCvtStringToPixel(Display* display, XrmValuePtr args, Cardinal* numArgs, XrmValuePtr from, XrmValuePtr to,
                           XtPointer* closure) {
    if (!numArgs || *numArgs != 2 || !from || !from->addr) return False;
    Screen* screen = *reinterpret_cast<Screen**>(args[0].addr);
    Colormap colormap = *reinterpret_cast<Colormap*>(args[1].addr);
    const char* name = reinterpret_cast<const char*>(from->addr);
    // Stays False until a cell is really allocated; default and approximated pixels are not ours
    // to free.
    if (closure) *closure = reinterpret_cast<XtPointer>(False);

    if (XmuCompareISOLatin1(name, XtDefaultBackground) == 0) return store(to, WhitePixelOfScreen(screen));
    if (XmuCompareISOLatin1(name, XtDefaultForeground) == 0) return store(to, BlackPixelOfScreen(screen));

    XColor screenColor, exactColor;
    if (XAllocNamedColor(display, colormap, name, &screenColor, &exactColor)) {
        if (!store(to, screenColor.pixel)) {
            // Nobody keeps the cell: give it back.
            XFreeColors(display, colormap, &screenColor.pixel, 1, 0);
            return False;
        }
        if (closure) *closure = reinterpret_cast<XtPointer>(True);
        return True;
    }
    // The colour results come back in the opposite order to XAllocNamedColor: exact colour first,
    // then the one the screen can show.
    if (!XLookupColor(display, colormap, name, &exactColor, &screenColor)) {
        warn(display, "badValue", "Color name \"%s\" is not defined", name);
        return False;
    }
    unsigned long pixel = 0;
    if (!closestColor(display, screenColor, &pixel)) {
        warn(display, "noColormap", "Cannot allocate colormap entry for \"%s\"", name);
        return False;
    }
    if (!store(to, pixel)) return False;
    // Counted after store, so a call refused for a short buffer adds nothing.
    ++approxColorCount;
    return True;
}

void zrCvtFreePixel(XtAppContext, XrmValuePtr to, XtPointer closure, XrmValuePtr args, Cardinal* numArgs) {
    if (!numArgs || *numArgs != 2) return;
    if (!closure || !to || !to->addr) return;
    Screen* screen = *reinterpret_cast<Screen**>(args[0].addr);
    Colormap colormap = *reinterpret_cast<Colormap*>(args[1].addr);
    XFreeColors(DisplayOfScreen(screen), colormap, reinterpret_cast<unsigned long*>(to->addr), 1, 0);
}

void zrColorCalculationProc(XColor* background, XColor* foreground, XColor* select, XColor* topShadow,
                            XColor* bottomShadow) {
    if (previousColorProc) previousColorProc(background, foreground, select, topShadow, bottomShadow);
    if (foreground || !background) return;
    for (XColor* c : {select, topShadow, bottomShadow}) {
        // The whole XColor is copied, so the pixel goes along with the three channels.
        if (c && c->red == 0 && c->green == 0 && c->blue == 0) *c = *background;
    }
}

int zrGetApproxColorCount() { return approxColorCount; }
