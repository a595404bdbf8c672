#pragma once
// The form's designed layout and how it follows the screen's resolution. The window's own
// outer size is stored as such and never scaled; the font's height follows the resolution,
// and when the text height that gives differs from the design's, Label1's and Memo1's places
// and sizes are scaled by the ratio of the two text heights.

namespace tolvek {

inline constexpr int kDesignPixelsPerInch = 96;
inline constexpr int kDesignFontPixelHeight = 11;  // 8 points at 96 pixels per inch

struct Bounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Bounds&) const = default;
};

// The main window's stored place and outer size (frame included), never scaled.
inline constexpr Bounds kWindowBounds{301, 171, 327, 126};
inline constexpr Bounds kLabel1Bounds{8, 8, 32, 13};
inline constexpr Bounds kMemo1Bounds{80, 8, 185, 65};

// The font's character height on a screen of `pixelsPerInch`, rounded to the nearest pixel.
int fontPixelHeight(int pixelsPerInch);

// `design` scaled by textHeight / designTextHeight, each value rounded to the nearest pixel.
Bounds scaledBounds(const Bounds& design, int textHeight, int designTextHeight);

}  // namespace tolvek
