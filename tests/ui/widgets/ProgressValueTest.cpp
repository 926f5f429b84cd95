#include "ui/widgets/ProgressValue.h"
#include "support/PaintCounter.h"
#include "support/WaitUntil.h"

#include <QProgressBar>
#include <gtest/gtest.h>

using namespace velmaru;

TEST(ProgressValue, BarPaintsItsNewValueOnTheNextPassOnly) {
    test::PaintCounter counter;
    QProgressBar bar;
    bar.setRange(0, 100);
    bar.show();
    test::runEventsFor(std::chrono::milliseconds(50));
    bar.installEventFilter(&counter);

    showProgressValue(bar, 40);
    EXPECT_EQ(bar.value(), 40);
    EXPECT_EQ(counter.paints, 0); // QProgressBar::setValue alone would have painted here
    test::runEventsFor(std::chrono::milliseconds(50));
    EXPECT_GT(counter.paints, 0);

    counter.paints = 0;
    showProgressValue(bar, 40);
    test::runEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(counter.paints, 0); // the same value: nothing to draw
}
