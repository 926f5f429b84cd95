#include "ui/pages/FormSound.h"
#include "audio/pads/PadPlayer.h"
#include "core/IniFile.h"
#include "core/ProgramFolder.h"
#include "core/SoundBoardFile.h"
#include "support/Controls.h"
#include "ui/widgets/HotKeyEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <map>

using namespace velmaru;
using velmaru::test::control;

namespace {

// Remembers what the page asked of each pad.
class RecordingPads : public PadPlayer {
public:
    bool load(int pad, const QString& path) override {
        files[pad] = path;
        return !path.isEmpty();
    }
    void play(int pad) override { plays.append(pad); }
    void stop(int pad) override { stops.append(pad); }
    void setVolume(int pad, double volume) override { volumes[pad] = volume; }

    std::map<int, QString> files;
    std::map<int, double> volumes;
    QList<int> plays;
    QList<int> stops;
};

const QString kLongName = QString(61, u'x') + QStringLiteral(".wav"); // 65 code units

class FormSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sound/sub")));
        for (const QString& name :
             {QStringLiteral("Empty.ini"), QStringLiteral("sound/a.wav"), QStringLiteral("sound/b.mp3"),
              QStringLiteral("sound/sub/c.ogg"), QStringLiteral("sound/") + kLongName}) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        ProgramFolder::setPath(dir.path());
        ASSERT_TRUE(ProgramFolder::runWriteTest());
        makePage();
    }

    void makePage() {
        page = std::make_unique<TFormSound>(pads);
        page->setNotice([this](const QString& text) { notices << text; });
    }

    template <class W> W* padControl(const char* kind, int number) {
        return control<W>(page.get(),
                          QStringLiteral("%1%2").arg(QLatin1String(kind)).arg(number).toUtf8().constData());
    }
    QString soundFile(const QString& name) const { return dir.filePath(QStringLiteral("sound/") + name); }
    QString boardPath() const { return dir.filePath(QStringLiteral("sound.ini")); }

    void writeBoard(const QString& text) {
        QFile file(boardPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toLatin1());
    }
    static QString padLine(int pad, const SoundPadRecord& record) {
        return QStringLiteral("%1=%2\r\n")
            .arg(pad)
            .arg(SoundBoardFile::toHex(SoundBoardFile::encode(record)));
    }

    QTemporaryDir dir;
    RecordingPads pads;
    std::unique_ptr<TFormSound> page;
    QStringList notices;
};

} // namespace

TEST_F(FormSoundTest, TenPadsWithTheirDesignedDefaults) {
    EXPECT_EQ(page->objectName(), QStringLiteral("FormSound"));
    EXPECT_EQ(page->windowTitle(), QStringLiteral("サウンド"));
    EXPECT_EQ(page->size(), QSize(524, 377));
    EXPECT_EQ(control<QCheckBox>(page.get(), "HotEnable")->text(), QStringLiteral("ホットキー"));
    EXPECT_FALSE(control<QCheckBox>(page.get(), "HotEnable")->isChecked());
    const QString keys = QStringLiteral("QWERTYUIOP");
    for (int pad = 1; pad <= TFormSound::PadCount; ++pad) {
        EXPECT_EQ(padControl<THotKeyEdit>("HotKey", pad)->hotKey(), keys.at(pad - 1).unicode());
        EXPECT_FALSE(padControl<QComboBox>("ComboBox", pad)->isEditable());
        const auto* bar = padControl<QSlider>("TrackBar", pad);
        EXPECT_EQ(std::tuple(bar->minimum(), bar->maximum(), bar->value()), std::tuple(0, 100, 50));
        EXPECT_DOUBLE_EQ(pads.volumes[pad], 0.5);
        padControl<QToolButton>("SpeedButton", 2 * pad - 1);
        padControl<QToolButton>("SpeedButton", 2 * pad);
    }
    EXPECT_TRUE(pads.files.empty()); // nothing is read before the page shows
}

TEST_F(FormSoundTest, FirstShowingListsTheFolderAndAppliesTheStoredBoard) {
    writeBoard(QStringLiteral("[Sound]\r\n") + padLine(1, {0x4045, QStringLiteral("sub/c.ogg"), 80}) +
               padLine(2, {0x0051, QStringLiteral("gone.wav"), 20}) + QStringLiteral("3=garbage\r\n") +
               QStringLiteral("[Other]\r\nUseHotKey=1\r\n"));
    page->show();

    const QStringList listed{QStringLiteral("a.wav"), QStringLiteral("b.mp3"), QStringLiteral("sub/c.ogg"),
                             kLongName};
    auto* first = padControl<QComboBox>("ComboBox", 1);
    QStringList items;
    for (int i = 0; i < first->count(); ++i)
        items << first->itemText(i);
    EXPECT_EQ(items, listed);
    EXPECT_EQ(first->currentText(), QStringLiteral("sub/c.ogg"));
    EXPECT_EQ(pads.files[1], soundFile(QStringLiteral("sub/c.ogg")));
    EXPECT_EQ(padControl<THotKeyEdit>("HotKey", 1)->hotKey(), 0x4045);
    EXPECT_DOUBLE_EQ(pads.volumes[1], 0.8);

    // A name no longer in the folder leaves the pad empty; its key and volume still apply.
    EXPECT_EQ(padControl<QComboBox>("ComboBox", 2)->currentIndex(), -1);
    EXPECT_EQ(pads.files[2], QString());
    EXPECT_EQ(padControl<QSlider>("TrackBar", 2)->value(), 20);
    // An unreadable record keeps the defaults.
    EXPECT_EQ(padControl<QComboBox>("ComboBox", 3)->currentIndex(), -1);
    EXPECT_EQ(padControl<THotKeyEdit>("HotKey", 3)->hotKey(), u'E');
    EXPECT_EQ(pads.files.count(3), 0u);
    EXPECT_TRUE(control<QCheckBox>(page.get(), "HotEnable")->isChecked());

    // Later showings read nothing again.
    page->hide();
    pads.files.clear();
    page->show();
    EXPECT_TRUE(pads.files.empty());
    EXPECT_EQ(first->count(), listed.size());
}

TEST_F(FormSoundTest, ChoosingAFileLoadsThatPadOnlyAndTheButtonsPlayAndStopIt) {
    page->show();
    padControl<QComboBox>("ComboBox", 1)->setCurrentIndex(0);
    pads.files.clear();
    padControl<QComboBox>("ComboBox", 5)->setCurrentIndex(1);
    EXPECT_EQ(pads.files, (std::map<int, QString>{{5, soundFile(QStringLiteral("b.mp3"))}}));
    EXPECT_EQ(padControl<QComboBox>("ComboBox", 1)->currentText(), QStringLiteral("a.wav"));

    padControl<QToolButton>("SpeedButton", 9)->click();
    padControl<QToolButton>("SpeedButton", 9)->click(); // again while it plays: the pad restarts
    padControl<QToolButton>("SpeedButton", 10)->click();
    EXPECT_EQ(pads.plays, (QList<int>{5, 5}));
    EXPECT_EQ(pads.stops, QList<int>{5});

    padControl<QSlider>("TrackBar", 5)->setValue(25);
    EXPECT_DOUBLE_EQ(pads.volumes[5], 0.25);
    EXPECT_DOUBLE_EQ(pads.volumes[1], 0.5);
}

TEST_F(FormSoundTest, HotKeysPressThePlayButtonsOnlyWhileEnabled) {
    page->show();
    padControl<THotKeyEdit>("HotKey", 4)->setHotKey(0x4045); // Ctrl+E
    auto* enable = control<QCheckBox>(page.get(), "HotEnable");

    enable->setChecked(false);
    page->keyReleased(Qt::Key_Q, Qt::NoModifier);
    EXPECT_TRUE(pads.plays.isEmpty());

    enable->setChecked(true);
    page->keyReleased(Qt::Key_Q, Qt::NoModifier);
    page->keyReleased(Qt::Key_E, Qt::NoModifier);            // pad 3's E
    page->keyReleased(Qt::Key_E, Qt::ControlModifier);       // pad 4's Ctrl+E
    page->keyReleased(Qt::Key_Q, Qt::ShiftModifier);         // no pad
    page->keyReleased(Qt::Key_Control, Qt::ControlModifier); // a modifier alone
    EXPECT_EQ(pads.plays, (QList<int>{1, 3, 4}));
}

TEST_F(FormSoundTest, TheHotKeyBoxTakesOneKeyWithItsModifiers) {
    auto* box = padControl<THotKeyEdit>("HotKey", 2);
    QTest::keyClick(box, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(box->hotKey(), 0x4045);
    EXPECT_FALSE(box->text().isEmpty());
    QTest::keyClick(box, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(box->hotKey(), 0x4045);
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->hotKey(), hotkey::None);
    EXPECT_TRUE(box->text().isEmpty());
}

TEST_F(FormSoundTest, ThePageWritesTheBoardWhenItGoesAndTheFolderIsWritable) {
    page->show();
    padControl<THotKeyEdit>("HotKey", 1)->setHotKey(0x4045);
    padControl<QComboBox>("ComboBox", 1)->setCurrentText(QStringLiteral("sub/c.ogg"));
    padControl<QSlider>("TrackBar", 1)->setValue(70);
    control<QCheckBox>(page.get(), "HotEnable")->setChecked(true);
    page.reset();

    IniFile ini;
    ASSERT_TRUE(ini.load(boardPath()));
    const SoundBoardFile board = SoundBoardFile::read(ini);
    EXPECT_EQ(board.pads[0], (SoundPadRecord{0x4045, QStringLiteral("sub/c.ogg"), 70}));
    EXPECT_EQ(board.pads[9], (SoundPadRecord{u'P', QString(), 50}));
    EXPECT_TRUE(board.useHotKey);

    // What was saved comes back at the next start.
    makePage();
    page->show();
    EXPECT_EQ(pads.files[1], soundFile(QStringLiteral("sub/c.ogg")));
    EXPECT_EQ(padControl<QSlider>("TrackBar", 1)->value(), 70);
}

TEST_F(FormSoundTest, NothingIsWrittenIntoAReadOnlyFolderOrForABoardNeverShown) {
    page.reset(); // never shown
    EXPECT_FALSE(QFile::exists(boardPath()));

    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("Empty.ini"))));
    ASSERT_FALSE(ProgramFolder::runWriteTest());
    makePage();
    page->show();
    padControl<QSlider>("TrackBar", 1)->setValue(10);
    page.reset();
    EXPECT_FALSE(QFile::exists(boardPath()));
}

TEST_F(FormSoundTest, ANameTooLongForTheRecordPlaysIsToldOnceAndIsSavedEmpty) {
    page->show();
    padControl<QComboBox>("ComboBox", 3)->setCurrentText(kLongName);
    padControl<QComboBox>("ComboBox", 4)->setCurrentText(kLongName);
    EXPECT_EQ(pads.files[3], soundFile(kLongName));
    EXPECT_EQ(notices.size(), 1);
    page.reset();

    IniFile ini;
    ASSERT_TRUE(ini.load(boardPath()));
    EXPECT_EQ(SoundBoardFile::read(ini).pads[2], (SoundPadRecord{u'E', QString(), 50}));
}
