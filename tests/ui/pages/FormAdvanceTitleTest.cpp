// The Advance page's song title as the title follower drives it: the box follows the chosen source
// once a second, asks for a send while "自動" is down, leaves the manual source's box to the user, and
// empties a custom title while the custom metadata dialog is open.
#include "audio/relay/MixerControls.h"
#include "core/Settings.h"
#include "services/titles/TitleFollower.h"
#include "support/Controls.h"
#include "support/WaitUntil.h"
#include "ui/dialogs/DialogCustomMetadata.h"
#include "ui/pages/FormAdvance.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace velmaru;
using namespace std::chrono_literals;
using velmaru::test::control;
using velmaru::test::runEventsFor;
using velmaru::test::waitUntil;

namespace {

// One tick and a little: the box has followed its source by then.
constexpr auto kTick = 1500ms;

class FormAdvanceTitleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QFile file(titleFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("a\r\nb");
        file.close();
        Settings settings;
        settings.meta.source = static_cast<int>(MetaSource::Custom);
        settings.meta.autoSendEnabled = true;
        settings.meta.customUseFile = true;
        settings.meta.file = titleFile();
        page.apply(settings);
        titles.start();
    }

    QString titleFile() const { return dir.filePath(QStringLiteral("title.txt")); }
    QLineEdit* box() const { return control<QLineEdit>(&page, "EditMetaData"); }

    QTemporaryDir dir;
    MixerControls controls;
    TitleFollower titles;
    TFormAdvance page{controls, titles};
    QSignalSpy sends{&titles, &TitleFollower::sendRequested};
    QSignalSpy manualSends{&page, &TFormAdvance::sendMetaRequested};
};

} // namespace

TEST_F(FormAdvanceTitleTest, TheBoxFollowsItsSourceAndSendsWhileAutoIsDown) {
    const QString fileTitle = QStringLiteral("a\r\nb\r\n");
    ASSERT_TRUE(waitUntil([&] { return box()->text() == fileTitle; }, kTick));
    EXPECT_EQ(titles.title(), fileTitle);
    EXPECT_EQ(sends.size(), 1);
    runEventsFor(kTick); // unchanged: nothing more is sent
    EXPECT_EQ(sends.size(), 1);

    // Without "自動" the box still follows, and nothing is sent.
    control<QToolButton>(&page, "ButtonSendMetaAuto")->setChecked(false);
    page.setMetaSourceIndex(static_cast<int>(MetaSource::ITunes));
    EXPECT_TRUE(waitUntil([&] { return box()->text().isEmpty(); }, kTick));
    EXPECT_EQ(sends.size(), 1);
}

TEST_F(FormAdvanceTitleTest, TheManualSourceNeverChangesTheBoxByItself) {
    page.setMetaSourceIndex(static_cast<int>(MetaSource::Manual));
    box()->setText(QStringLiteral("typed by the DJ"));
    runEventsFor(kTick);
    EXPECT_EQ(box()->text(), QStringLiteral("typed by the DJ"));
    EXPECT_EQ(titles.title(), QStringLiteral("typed by the DJ")); // what a send takes
    EXPECT_EQ(sends.size(), 0);
    // "手動更新" asks for a send of whatever the box holds.
    control<QPushButton>(&page, "Button2")->click();
    EXPECT_EQ(manualSends.size(), 1);
}

TEST_F(FormAdvanceTitleTest, OpeningTheCustomDialogEmptiesTheTitleWithinASecond) {
    ASSERT_TRUE(waitUntil([&] { return !box()->text().isEmpty(); }, kTick));
    control<QPushButton>(&page, "Button1")->click();
    auto* dialog = page.findChild<TDialogCustomMetadata*>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isModal());
    EXPECT_TRUE(waitUntil([&] { return box()->text().isEmpty(); }, kTick));
    EXPECT_EQ(sends.size(), 2); // the file's title, then the empty one

    // Closing it brings the custom title back at the next tick.
    control<QPushButton>(dialog, "ButtonOK")->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(waitUntil([&] { return box()->text() == QStringLiteral("a\r\nb\r\n"); }, kTick));
}

TEST(DialogCustomMetadata, ShowsAndKeepsTheCustomKeys) {
    TDialogCustomMetadata dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("カスタムメタデータ"));
    EXPECT_TRUE(control<QRadioButton>(&dialog, "RadioDisabled")->isChecked());
    const struct {
        const char* radio;
        const char* caption;
    } choices[] = {{"RadioURL", "URL"},
                   {"RadioFile", "ファイル"},
                   {"RadioWindowClass", "ウインドウクラス"},
                   {"RadioDisabled", "無効"}};
    for (const auto& choice : choices)
        EXPECT_EQ(control<QRadioButton>(&dialog, choice.radio)->text(), QString::fromUtf8(choice.caption));

    // "..." puts the chosen file into the box, offering every file.
    QString filterAsked;
    dialog.setChooseFile([&](QWidget*, const QString& filter) {
        filterAsked = filter;
        return QStringLiteral("/music/now.txt");
    });
    control<QPushButton>(&dialog, "ButtonSelectFile")->click();
    EXPECT_EQ(control<QLineEdit>(&dialog, "EditFile")->text(), QStringLiteral("/music/now.txt"));
    EXPECT_EQ(filterAsked, QStringLiteral("All Files(*)"));

    // Of two stored choices the later one counts; every key goes back as shown.
    MetaSettings stored;
    stored.customUseURL = true;
    stored.customUseWindowClass = true;
    stored.url = QStringLiteral("http://title.example/now");
    stored.windowClass = QStringLiteral("Winamp v1.x");
    dialog.apply(stored);
    EXPECT_EQ(dialog.source(), (CustomMetaSource{CustomMetaSource::Kind::WindowClass, stored.url, QString(),
                                                 stored.windowClass}));
    MetaSettings collected;
    dialog.collect(collected);
    EXPECT_FALSE(collected.customUseURL);
    EXPECT_TRUE(collected.customUseWindowClass);
    EXPECT_FALSE(collected.customDisable);
    EXPECT_EQ(collected.url, stored.url);
}
