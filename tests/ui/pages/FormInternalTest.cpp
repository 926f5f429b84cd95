// The internal page over a real player: its list, tool bars, song box, seek bar and meters.
#include "ui/pages/FormInternal.h"
#include "audio/AudioRuntime.h"
#include "audio/meters/SourceLevels.h"
#include "player/InternalPlayer.h"
#include "support/Controls.h"
#include "support/WaitUntil.h"
#include "support/WaveFile.h"

#include <string>
#include <vector>

#include <QAbstractSlider>
#include <QAccessible>
#include <QDir>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <gtest/gtest.h>

using namespace velmaru;
using velmaru::test::control;
using velmaru::test::waitUntil;

namespace {

class FormInternalTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        page.show();
    }

    template <class W> W* ui(const char* name) const { return control<W>(&page, name); }
    QToolButton* button(const char* name) const { return ui<QToolButton>(name); }

    QString track(const QString& name) const {
        const QString path = QDir(folder.path()).filePath(name + QStringLiteral(".wav"));
        return velmaru::test::writeToneWave(path, 440.0, 1.2, 3000.0) ? path : QString();
    }
    // Drops `paths` on the playlist as a file manager does, and waits for their rows.
    void drop(const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        QWidget* target = ui<QTreeView>("ListView1")->viewport();
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        // The drag comes in first: the list becomes the drop's target.
        QDragEnterEvent enter(QPoint(10, 10), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(10, 10), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
        EXPECT_TRUE(event.isAccepted());
        EXPECT_EQ(event.dropAction(), Qt::CopyAction);
        ASSERT_TRUE(waitUntil([&] { return player.filesPending() == 0; }));
    }
    QString cell(int row, int column) const {
        const QAbstractItemModel* model = ui<QTreeView>("ListView1")->model();
        return model->data(model->index(row, column)).toString();
    }
    void select(int row) const {
        QTreeView* list = ui<QTreeView>("ListView1");
        list->setCurrentIndex(list->model()->index(row, 0));
    }

    QTemporaryDir folder;
    AudioRuntime runtime;
    InternalPlayer player{runtime.playerPath(), runtime.controls().playerPreamp};
    TFormInternal page{runtime.controls(), player};
};

} // namespace

TEST_F(FormInternalTest, TheListShowsDroppedFilesAndTheButtonsDriveThePlayer) {
    const QString a = track(QStringLiteral("a"));
    const QString b = track(QStringLiteral("b"));
    drop({a, b, QDir(folder.path()).filePath(QStringLiteral("notes.txt"))});
    QTreeView* list = ui<QTreeView>("ListView1");
    ASSERT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(list->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Track"));
    EXPECT_EQ(cell(0, 0), QStringLiteral("a"));
    EXPECT_EQ(cell(1, 0), QStringLiteral("b"));
    EXPECT_EQ(cell(1, 1), QString());
    EXPECT_EQ(cell(1, 2), QStringLiteral("0:00:01"));

    // ToolPlay plays the selected row.
    select(1);
    button("ToolPlay")->click();
    EXPECT_EQ(player.PlayIndex(), 1);
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_EQ(ui<QLineEdit>("EditSongData")->text(), QStringLiteral("b ()"));
    EXPECT_TRUE(ui<QLineEdit>("EditSongData")->isReadOnly());

    // The pause button stays down over a track; the play button resumes and releases it.
    button("ToolIntlPause")->click();
    EXPECT_TRUE(player.pauseDown());
    EXPECT_TRUE(button("ToolIntlPause")->isChecked());
    button("ToolIntlPlay")->click();
    EXPECT_FALSE(button("ToolIntlPause")->isChecked());
    EXPECT_EQ(player.PlayStatus(), TPlayStatus::Play);

    // The timer's tick shows the position; the seek bar spans the track's bytes.
    player.tick();
    EXPECT_EQ(ui<QLabel>("TimeLabel")->text(), QStringLiteral("00:00"));
    EXPECT_EQ(ui<QSlider>("YTrackBar1")->maximum(), player.GetMax());

    // Without a track the pause button comes up again.
    button("ToolIntlStop")->click();
    EXPECT_FALSE(player.trackOpen());
    button("ToolIntlPause")->click();
    EXPECT_FALSE(button("ToolIntlPause")->isChecked());

    // Double-clicking a row plays it, and so does Return on it.
    const QRect firstRow = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, firstRow.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, firstRow.center());
    EXPECT_EQ(player.StreamTag().Name, QStringLiteral("a"));
    EXPECT_EQ(player.PlayIndex(), 0);
    select(1);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(player.StreamTag().Name, QStringLiteral("b"));

    // Moving a row takes the selection with it; deleting removes the selected row.
    select(1);
    button("ToolUp")->click();
    EXPECT_EQ(cell(0, 0), QStringLiteral("b"));
    EXPECT_EQ(list->currentIndex().row(), 0);
    button("ToolDown")->click();
    EXPECT_EQ(cell(1, 0), QStringLiteral("b"));
    EXPECT_EQ(list->currentIndex().row(), 1);
    button("ToolDelete")->click();
    ASSERT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(cell(0, 0), QStringLiteral("a"));

    // The open dialog's files are added after the list's.
    page.setChooseFiles([&](QWidget*) { return QStringList{track(QStringLiteral("c"))}; });
    button("ToolOpen")->click();
    ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 2; }));
    EXPECT_EQ(cell(1, 0), QStringLiteral("c"));

    // Continuous play and repeat are the player's; a command's volume moves the preamp.
    button("ToolCont")->click();
    button("ToolRepeat")->click();
    player.SetVolume(12);
    EXPECT_EQ(ui<QSlider>("IntlPreScrollBar")->value(), -12);
    EXPECT_EQ(runtime.controls().playerPreamp.load(), -12);
}

TEST_F(FormInternalTest, ToolBarsInOrderAndEveryOperableControlNamed) {
    const auto order = [&](const char* bar) {
        QStringList names;
        QLayout* row = ui<QWidget>(bar)->layout();
        for (int i = 0; i < row->count(); ++i)
            names << row->itemAt(i)->widget()->objectName();
        return names.join(QLatin1Char(','));
    };
    EXPECT_EQ(order("ToolBar1"),
              QStringLiteral(
                  "ToolIntlPlay,ToolIntlPause,ToolIntlStop,ToolIntlPrev,ToolIntlNext,TooliTunes,TimeLabel"));
    EXPECT_EQ(order("ToolBar2"),
              QStringLiteral("ToolOpen,ToolDelete,ToolPlay,ToolStop,ToolCont,ToolRepeat,ToolUp,ToolDown"));
    EXPECT_EQ(button("ToolIntlPlay")->toolTip(), QStringLiteral("再生"));
    EXPECT_EQ(button("ToolCont")->toolTip(), QStringLiteral("連続再生"));
    EXPECT_TRUE(button("ToolRepeat")->isCheckable());
    EXPECT_TRUE(button("TooliTunes")->isCheckable());

    // Every control the page makes; the parts of a composite control (a list's scroll bars and
    // header) have no names of their own.
    QList<QWidget*> operable;
    for (QWidget* widget : page.findChildren<QWidget*>()) {
        if (widget->objectName().isEmpty())
            continue;
        if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QAbstractSlider*>(widget) ||
            qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractItemView*>(widget))
            operable << widget;
    }
    EXPECT_GE(operable.size(), 25);
    for (QWidget* widget : operable) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).trimmed().isEmpty())
            << widget->objectName().toStdString();
    }
}

TEST_F(FormInternalTest, ALinkSwitchThatDoesNotComeOnIsReleased) {
    std::vector<std::pair<std::string, bool>> asked;
    bool voiceChatComesOn = false;
    page.setLinks({[&](bool on) {
                       asked.emplace_back("voice chat", on);
                       return voiceChatComesOn || !on;
                   },
                   [&](bool on) {
                       asked.emplace_back("jukebox", on);
                       return true;
                   },
                   nullptr});
    // The port is taken, say: the switch goes up again.
    button("SkypeInButton")->click();
    EXPECT_FALSE(button("SkypeInButton")->isChecked());
    voiceChatComesOn = true;
    button("SkypeInButton")->click();
    EXPECT_TRUE(button("SkypeInButton")->isChecked());
    button("SkypeInButton")->click();
    button("TooliTunes")->click();
    EXPECT_TRUE(button("TooliTunes")->isChecked());
    const std::vector<std::pair<std::string, bool>> expected{
        {"voice chat", true}, {"voice chat", true}, {"voice chat", false}, {"jukebox", true}};
    EXPECT_EQ(asked, expected);
    // Without the sound server's loopback there is nothing to capture.
    button("VirtualMixOn")->click();
    EXPECT_FALSE(button("VirtualMixOn")->isChecked());
}

TEST_F(FormInternalTest, SourceMetersShowTheirReadingsWithinTheirScale) {
    page.showSourceLevels(SourceReadings{-200, -140, 50});
    EXPECT_EQ(ui<QProgressBar>("MeterMyself")->value(), -200);
    EXPECT_EQ(ui<QProgressBar>("MeterMyself2")->value(), -200);
    EXPECT_EQ(ui<QProgressBar>("MeterDestination")->value(), -140);
    EXPECT_EQ(ui<QProgressBar>("MeterMix")->value(), 0);
    page.showSourceLevels(SourceReadings{-60000, -400, -401});
    EXPECT_EQ(ui<QProgressBar>("MeterMyself")->value(), -400);
    EXPECT_EQ(ui<QProgressBar>("MeterMix")->value(), -400);
}
