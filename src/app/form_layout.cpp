/*
 * Scales design measures in integer arithmetic, with one rounding helper for the font height and
 * each side of a rectangle.
 */
#include "app/form_layout.h"

namespace tolvek {
namespace {

// value * numerator / denominator, rounded to the nearest integer (halves away from zero).
int mulDiv(int value, int numerator, int denominator) {
    // Widened first, so the product cannot overflow int. At 120 pixels per inch: 11 * 120 = 1320,
    // plus half of 96 is 1368, and 1368 / 96 gives 14.
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

}  // namespace

int fontPixelHeight(int pixelsPerInch) {
    return mulDiv(kDesignFontPixelHeight, pixelsPerInch, kDesignPixelsPerInch);
}

Bounds scaledBounds(const Bounds& design, int textHeight, int designTextHeight) {
    // Keeps a zero height from becoming the divisor.
    if (designTextHeight <= 0 || textHeight == designTextHeight) {
        return design;
    }
    return Bounds{mulDiv(design.left, textHeight, designTextHeight),
                  mulDiv(design.top, textHeight, designTextHeight),
                  mulDiv(design.width, textHeight, designTextHeight),
                  mulDiv(design.height, textHeight, designTextHeight)};
}

}  // namespace tolvek
