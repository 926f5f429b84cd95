/*
 * Drives the stream settings page TFormStream, with a fresh page built in SetUp for each test.
 * Covers the encoding type radios, the MP3 engine buttons (Gogo, Lame, ACM) that switch MP3Pages
 * and enable the psy and low-pass checkboxes, and the Ogg and AAC availability panels. Also covers
 * Ogg quality, broadcast locking and the injected folder chooser. Availability arrives as a
 * TEncodeSet built by allBut. The tests show that going off air restores only what availability
 * and the chosen engine allow, and that showing the page reapplies the chosen engine's state.
 */
#include "ui/FormStream.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

using namespace velmaru;

namespace {

// Starts from all five modes and removes the listed ones. allBut({}) means every encoder is
// present.
TEncodeSet allBut(std::initializer_list<TCurrentMode> missing) {
    TEncodeSet found;
    for (TCurrentMode mode : {TCurrentMode::cmMP3, TCurrentMode::cmLame, TCurrentMode::cmACM,
                              TCurrentMode::cmOgg, TCurrentMode::cmAAC})
        found.include(mode);
    for (TCurrentMode mode : missing)
        found.exclude(mode);
    return found;
}

class FormStreamTest : public ::testing::Test {
protected:
    void SetUp() override { page = std::make_unique<TFormStream>(); }

    // Both helpers need both boxes in the same state, so a mixed state fails each of them.
    bool checkBoxesEnabled() const {
        return page->EncodeUsePsyAnalize->isEnabled() && page->EncodeUseLPF->isEnabled();
    }
    bool checkBoxesDisabled() const {
        return !page->EncodeUsePsyAnalize->isEnabled() && !page->EncodeUseLPF->isEnabled();
    }

    std::unique_ptr<TFormStream> page;
};

} // namespace

TEST_F(FormStreamTest, FreshPageHasItsDesignedValues) {
    EXPECT_EQ(page->objectName(), QStringLiteral("FormStream"));
    EXPECT_EQ(page->windowTitle(), QStringLiteral("ストリーム"));
    EXPECT_TRUE(page->EncType1->isChecked());
    EXPECT_EQ(page->EncodeBrate->currentText(), QStringLiteral("56"));
    EXPECT_EQ(page->EncodeBrate->count(), 16);
    EXPECT_EQ(page->EncodeChannel->currentIndex(), 0);
    EXPECT_EQ(page->EncodeSRate->currentText(), QStringLiteral("44100"));
    EXPECT_TRUE(page->EncodeUsePsyAnalize->isChecked());
    EXPECT_TRUE(page->EncodeUseLPF->isChecked());
    EXPECT_EQ(page->TrackQuality->minimum(), -10);
    EXPECT_EQ(page->TrackQuality->maximum(), 100);
    EXPECT_EQ(page->TrackQuality->tickInterval(), 5);
    EXPECT_EQ(page->TrackQuality->value(), 80);
    EXPECT_EQ(page->ComboAACBit->currentText(), QStringLiteral("16"));
    EXPECT_EQ(page->ComboAACBit->count(), 17);
    EXPECT_EQ(page->ComboAACType->currentText(), QStringLiteral("HE"));
    EXPECT_EQ(page->VorbisPanel->text(), QStringLiteral("Not Available"));
    EXPECT_EQ(page->AACPanel->palette().color(QPalette::Window), QColor(Qt::red));
    EXPECT_EQ(page->QueueMon->topLevelItemCount(), 1);
    EXPECT_EQ(page->QueueMon->topLevelItem(0)->text(0), QStringLiteral("メーター"));
    // The queue length appears as text in column 1 of the single meter row.
    page->setMeterQueueLength(7);
    EXPECT_EQ(page->QueueMon->topLevelItem(0)->text(1), QStringLiteral("7"));
}

// Gogo enables the boxes. Lame then shows MP3 page 0 and disables the boxes but keeps their ticks.
// The engine buttons are exclusive, so Gogo becomes unchecked.
TEST_F(FormStreamTest, LameKeepsTheTicksOfGogoButDisablesThem) {
    page->SpeedGogo->click();
    ASSERT_TRUE(checkBoxesEnabled());
    page->SpeedLame->click();
    EXPECT_EQ(page->MP3Pages->currentIndex(), 0);
    EXPECT_TRUE(checkBoxesDisabled());
    EXPECT_TRUE(page->EncodeUsePsyAnalize->isChecked());
    EXPECT_TRUE(page->EncodeUseLPF->isChecked());
    EXPECT_FALSE(page->SpeedGogo->isChecked());
}

// Profiles are given before ACM is chosen, and the second argument selects row 1. ACM shows page 1
// and disables the boxes, and Gogo brings back page 0 with the boxes enabled.
TEST_F(FormStreamTest, AcmShowsItsProfiles) {
    page->setAcmProfiles({QStringLiteral("MPEG Layer-3 32 kbps"), QStringLiteral("MPEG Layer-3 48 kbps")}, 1);
    page->SpeedACM->click();
    EXPECT_EQ(page->MP3Pages->currentIndex(), 1);
    EXPECT_TRUE(checkBoxesDisabled());
    EXPECT_EQ(page->ListACM->count(), 2);
    EXPECT_EQ(page->ListACM->currentRow(), 1);
    page->SpeedGogo->click();
    EXPECT_EQ(page->MP3Pages->currentIndex(), 0);
    EXPECT_TRUE(checkBoxesEnabled());
}

// ACM is chosen and then reported missing. Its button is disabled and unchecked, so showing the
// page lands on page 0, and a broadcast starting and ending does not enable it again.
TEST_F(FormStreamTest, MissingAcmIsDisabledAndItsPageNeverShown) {
    page->SpeedACM->click();
    page->applyEncoderAvailability(allBut({TCurrentMode::cmACM}));
    EXPECT_FALSE(page->SpeedACM->isEnabled());
    EXPECT_FALSE(page->SpeedACM->isChecked());
    page->show();
    EXPECT_EQ(page->MP3Pages->currentIndex(), 0);
    page->setOnAir(true);
    page->setOnAir(false);
    EXPECT_FALSE(page->SpeedACM->isEnabled()) << "the end of a broadcast brings no missing engine back";
}

// The box is enabled by hand behind the page's back. Showing the page applies Lame's state again
// and disables it.
TEST_F(FormStreamTest, ShowingThePageReplaysTheChosenEngine) {
    page->SpeedLame->click();
    page->EncodeUsePsyAnalize->setEnabled(true);
    page->show();
    EXPECT_TRUE(checkBoxesDisabled());
}

// Member pointers let one loop cover Ogg and AAC. A missing encoder disables its radio, moves a
// checked selection back to EncType1 and shows "Not Available". Once present, the radio is enabled
// and the panel reads "Available" on green.
TEST_F(FormStreamTest, OptionalFormatsFollowTheirEncoders) {
    const struct {
        TCurrentMode mode;
        QRadioButton* TFormStream::*radio;
        QLabel* TFormStream::*panel;
    } formats[] = {{TCurrentMode::cmOgg, &TFormStream::EncType2, &TFormStream::VorbisPanel},
                   {TCurrentMode::cmAAC, &TFormStream::EncType3, &TFormStream::AACPanel}};
    for (const auto& f : formats) {
        // Tags each failure with the mode as an integer.
        SCOPED_TRACE(static_cast<int>(f.mode));
        (page.get()->*f.radio)->setChecked(true);
        page->applyEncoderAvailability(allBut({f.mode}));
        EXPECT_FALSE((page.get()->*f.radio)->isEnabled());
        EXPECT_TRUE(page->EncType1->isChecked());
        EXPECT_EQ((page.get()->*f.panel)->text(), QStringLiteral("Not Available"));

        page->applyEncoderAvailability(allBut({}));
        EXPECT_TRUE((page.get()->*f.radio)->isEnabled());
        EXPECT_EQ((page.get()->*f.panel)->text(), QStringLiteral("Available"));
        EXPECT_EQ((page.get()->*f.panel)->palette().color(QPalette::Window), QColor(0x00, 0xff, 0x00));
    }
}

// Quality is the position divided by 100, so -10 gives -0.1 and 80 gives 0.8. Position -20 lies
// below the slider minimum -10 and clamps there, giving -0.1.
TEST_F(FormStreamTest, OggQualityIsPositionInHundredths) {
    const struct {
        int position;
        double quality;
    } cases[] = {{-10, -0.1}, {100, 1.0}, {80, 0.8}, {-20, -0.1}};
    for (const auto& c : cases) {
        page->TrackQuality->setValue(c.position);
        EXPECT_DOUBLE_EQ(page->oggQuality(), c.quality) << c.position;
    }
}

// For each engine, going on air disables every setting and makes the save path read-only. Going
// off air re-enables them, and the psy and low-pass boxes come back only when Gogo is chosen.
TEST_F(FormStreamTest, BroadcastLocksTheSettingsAndGivesThemBack) {
    page->applyEncoderAvailability(allBut({}));
    const struct {
        QToolButton* TFormStream::*engine;
        bool checkBoxesAfter;
    } engines[] = {
        {&TFormStream::SpeedGogo, true}, {&TFormStream::SpeedLame, false}, {&TFormStream::SpeedACM, false}};
    for (const auto& e : engines) {
        (page.get()->*e.engine)->click();
        page->setOnAir(true);
        for (QWidget* locked : std::initializer_list<QWidget*>{
                 page->EncType1, page->EncType2, page->EncType3, page->SpeedACM, page->SpeedLame,
                 page->SpeedGogo, page->EncodeBrate, page->EncodeChannel, page->EncodeSRate,
                 page->EncodeUsePsyAnalize, page->EncodeUseLPF, page->ListACM, page->TrackQuality,
                 page->ComboAACBit, page->ComboAACType, page->CheckSaveStreamWave, page->CheckSaveStreamMP3,
                 page->ButtonSaveDirSel})
            EXPECT_FALSE(locked->isEnabled()) << locked->objectName().toStdString();
        EXPECT_TRUE(page->EditSaveStream->isReadOnly());

        page->setOnAir(false);
        EXPECT_TRUE(page->EncType2->isEnabled());
        EXPECT_TRUE(page->SpeedACM->isEnabled());
        EXPECT_TRUE(page->TrackQuality->isEnabled());
        EXPECT_TRUE(page->ButtonSaveDirSel->isEnabled());
        EXPECT_FALSE(page->EditSaveStream->isReadOnly());
        EXPECT_EQ(page->EncodeUsePsyAnalize->isEnabled(), e.checkBoxesAfter);
        EXPECT_EQ(page->EncodeUseLPF->isEnabled(), e.checkBoxesAfter);
    }
}

// The injected chooser receives the box's current text. An empty answer counts as cancel and
// leaves the box unchanged.
TEST_F(FormStreamTest, FolderButtonPutsTheChosenFolderIntoTheBox) {
    QString offered;
    QString answer = QStringLiteral("/srv/recordings");
    page->setFolderChooser([&](QWidget*, const QString& current) {
        offered = current;
        return answer;
    });
    page->EditSaveStream->setText(QStringLiteral("/old"));
    page->ButtonSaveDirSel->click();
    EXPECT_EQ(offered, QStringLiteral("/old"));
    EXPECT_EQ(page->EditSaveStream->text(), QStringLiteral("/srv/recordings"));

    answer.clear(); // cancelled
    page->ButtonSaveDirSel->click();
    EXPECT_EQ(page->EditSaveStream->text(), QStringLiteral("/srv/recordings"));
}

// Checks the designed size and that the page paints into a non-null image.
TEST_F(FormStreamTest, PageRenders) {
    EXPECT_EQ(page->size(), QSize(524, 377));
    EXPECT_FALSE(page->grab().toImage().isNull());
}
