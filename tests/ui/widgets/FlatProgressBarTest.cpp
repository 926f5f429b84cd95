/*
 * Checks FlatProgressBar's fill arithmetic and its colours. fillWidth(inner) gives the value's
 * share of the range in pixels, and a painted bar shows Highlight over the fill and Base beyond
 * it.
 */
#include "ui/widgets/FlatProgressBar.h"

#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

using namespace velmaru;

TEST(FlatProgressBar, FillFollowsTheValueWithinItsRange) {
    FlatProgressBar bar;
    struct Case {
        int minimum, maximum, value, inner, width;
    };
    // Fractions are dropped: 16000 of 20000 in 127 pixels is 101.6, giving 101, and 50 of 100
    // gives 63; an empty 0..0 range gives 0.
    for (const Case& c :
         {Case{0, 100, 0, 127, 0}, Case{0, 100, 50, 127, 63}, Case{0, 100, 100, 127, 127},
          Case{0, 20000, 16000, 127, 101}, Case{10, 20, 15, 100, 50}, Case{0, 0, 0, 127, 0}}) {
        bar.setRange(c.minimum, c.maximum);
        bar.setValue(c.value);
        EXPECT_EQ(bar.fillWidth(c.inner), c.width) << c.minimum << ".." << c.maximum << " at " << c.value;
    }
}

TEST(FlatProgressBar, DrawsTheFillInTheHighlightAndTheRestInTheBase) {
    FlatProgressBar bar;
    bar.setRange(0, 100);
    bar.setValue(50);
    bar.resize(129, 17);
    const QImage image = bar.grab().toImage();
    EXPECT_EQ(image.pixelColor(10, 8), bar.palette().color(QPalette::Highlight));
    EXPECT_EQ(image.pixelColor(120, 8), bar.palette().color(QPalette::Base));
}
