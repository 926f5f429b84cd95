/*
 * Tests the general page: widgets and captions, the server type rule, the master volume slider and
 * box, and session fields. It also covers the DJ trip view, the genre picker, the on-air lock and
 * program presets in preset.ini. Each test points ProgramFolder at a temporary directory, so the
 * Genre.ini and preset.ini written there are the files the page reads. A scoped service config
 * sets the standard directory server. Dialogs are never shown: runner lambdas installed on the
 * page fill in and close the genre and preset dialogs, and the fixture records what the preset
 * dialog offered.
 */
#include "ui/pages/FormGeneral.h"
#include "core/IniFile.h"
#include "core/ProgramFolder.h"
#include "core/ServiceConfig.h"
#include "core/TextCodec.h"
#include "core/Trip.h"
#include "net/SourceRequest.h"
#include "support/Controls.h"
#include "support/ScopedServices.h"
#include "ui/dialogs/DialogGenre.h"
#include "ui/dialogs/DialogProgramPresetAdd.h"
#include "ui/widgets/PropertyList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>

#include <memory>

using namespace velmaru;
using velmaru::test::control;

namespace {

// The directory server the scoped config sets; the page fills it in when TypeIcecast is picked
// with Auto down.
const QString StandardServer = QStringLiteral("std.directory.example");

class FormGeneralTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The program folder is set to the temporary directory, and its write test must pass there
        // before any page is made.
        ASSERT_TRUE(dir.isValid());
        writeFile(QStringLiteral("Empty.ini"), {});
        ProgramFolder::setPath(dir.path());
        ASSERT_TRUE(ProgramFolder::runWriteTest());
    }

    // Overwrites a file in the program folder; an ASSERT inside this void helper returns only from
    // the helper, not from the test.
    void writeFile(const QString& name, const QByteArray& bytes) const {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Replaces any previous page, destroying it, and hands the listed servers to the new one.
    TFormGeneral& makePage(const QList<TServerAndPort>& servers = {}) {
        page = std::make_unique<TFormGeneral>(controls, servers);
        return *page;
    }

    IniFile presetFile() const {
        IniFile ini;
        ini.load(dir.filePath(QStringLiteral("preset.ini")));
        return ini;
    }

    // Answers the preset dialog: checks the named groups, gives the name and presses OK.
    void answerPresetDialog(const QString& name, const PresetGroups& groups) {
        // Records the name and groups the dialog offered before overwriting them, so tests can
        // check what a new or existing preset prefills. The page gets true only when accept() left
        // the dialog Accepted.
        page->setPresetDialogRunner([this, name, groups](TDialogProgramPresetAdd& dialog) {
            offeredName = dialog.EditName->text();
            offeredGroups = dialog.groups();
            dialog.setNotice([this](const QString& text) { notices << text; });
            dialog.EditName->setText(name);
            dialog.setGroups(groups);
            dialog.accept();
            return dialog.result() == QDialog::Accepted;
        });
    }

    template <class W> W* ui(const char* name) const { return control<W>(page.get(), name); }
    TPropertyList* programList() const { return ui<TPropertyList>("PropGrid1"); }
    TPropertyList* directoryList() const { return ui<TPropertyList>("PropGrid2"); }
    QComboBox* serverBox() const { return ui<QComboBox>("EditServer"); }
    QSpinBox* portBox() const { return ui<QSpinBox>("SpinPort"); }
    QSlider* volumeSlider() const { return ui<QSlider>("MasterVolumeTrack"); }
    QLineEdit* volumeBox() const { return ui<QLineEdit>("MasterVolumeValue"); }

    // Types character by character through key events, so the slider follows each keystroke as it
    // would for a user.
    void typeVolume(const QString& text) {
        volumeBox()->clear();
        QTest::keyClicks(volumeBox(), text);
    }

    QTemporaryDir dir;
    MixerControls controls;
    // The lambda is called at once to build the config, which stays in force for the fixture's
    // lifetime.
    const test::ScopedServiceConfig services{[] {
        ServiceConfig config;
        config.DirectoryStandardServer = StandardServer;
        return config;
    }()};
    // Declared after controls, so the page is destroyed before the controls it writes.
    std::unique_ptr<TFormGeneral> page;
    QString offeredName;
    PresetGroups offeredGroups;
    QStringList notices;
};

} // namespace

TEST_F(FormGeneralTest, FreshPageCarriesItsNamesCaptionsAndValues) {
    TFormGeneral& p = makePage();
    EXPECT_EQ(p.objectName(), QStringLiteral("FormGeneral"));
    EXPECT_EQ(p.windowTitle(), QStringLiteral("ジェネラル"));
    EXPECT_EQ(p.size(), QSize(524, 377));

    // Each button's caption and checkability are checked, and its bottom-right corner must lie
    // inside the page, so no control is laid out past the 524 x 377 edge.
    const struct {
        const char* name;
        QString caption;
        bool checkable;
    } buttons[] = {
        {"ToggleTypeChange", QStringLiteral("Auto"), true},
        {"SpeedOfflineMode", QStringLiteral("オフラインモード"), true},
        {"ButtonDetectJam", QStringLiteral("トンラ混雑状況"), false},
        {"MasterVolumeN", QStringLiteral("ニュートラル"), false},
        {"SpeedMasterMute", QStringLiteral("ミュート"), true},
        {"CheckPublicServer", QStringLiteral("公開サーバー"), true},
        {"BitLoad", QStringLiteral("呼び出し"), false},
        {"BitRegister", QStringLiteral("追加・置換"), false},
        {"BitDelete", QStringLiteral("削除"), false},
        {"BitWizard", QStringLiteral("カンタン設定ウィザード"), false},
        {"TwitterBtn", QStringLiteral("ツイートする"), false},
        {"RadioTypeIcecast", QStringLiteral("Icecast 2 (トンラ)"), true},
        {"RadioTypeShoutcast", QStringLiteral("SHOUTcast"), true},
    };
    for (const auto& b : buttons) {
        const QAbstractButton* button = ui<QAbstractButton>(b.name);
        EXPECT_EQ(button->text(), b.caption) << b.name;
        EXPECT_EQ(button->isCheckable(), b.checkable) << b.name;
        EXPECT_TRUE(p.rect().contains(button->mapTo(&p, button->rect().bottomRight()))) << b.name;
    }
    EXPECT_EQ(ui<QPushButton>("ButtonDetectJam")->toolTip(), QStringLiteral("サーバーとポートを調べる"));
    EXPECT_EQ(ui<QGroupBox>("GroupRadioType")->title(), QStringLiteral("種別"));
    EXPECT_EQ(ui<QGroupBox>("GroupMasterVolume")->title(), QStringLiteral("マスタ音量"));

    EXPECT_TRUE(ui<QPushButton>("ToggleTypeChange")->isChecked());
    EXPECT_FALSE(ui<QPushButton>("SpeedOfflineMode")->isChecked());
    EXPECT_TRUE(ui<QCheckBox>("CheckPublicServer")->isChecked());
    // A fresh page starts with TypeIcecast chosen and port 8000 stepping by 10.
    EXPECT_EQ(p.serverType(), TFormGeneral::TypeIcecast);
    EXPECT_EQ(portBox()->value(), 8000);
    EXPECT_EQ(portBox()->singleStep(), 10);
    EXPECT_EQ(ui<QLineEdit>("EditPassword")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(serverBox()->isEditable());

    // Positions are hundredths of a dB with the sign flipped, so 9000 is -90 dB at the bottom.
    EXPECT_EQ(volumeSlider()->minimum(), -3000);
    EXPECT_EQ(volumeSlider()->maximum(), 9000);
    EXPECT_EQ(volumeSlider()->tickInterval(), 500);
    EXPECT_EQ(volumeSlider()->orientation(), Qt::Vertical);
    EXPECT_TRUE(volumeSlider()->invertedAppearance()); // +30 dB at the top
    EXPECT_EQ(volumeBox()->text(), QStringLiteral("0"));
    EXPECT_EQ(controls.masterVolume.load(), 0);

    // DJView mirrors DJ and cannot be edited.
    EXPECT_EQ(directoryList()->value(u"DJ"), QStringLiteral("ベルマルユーザー"));
    EXPECT_EQ(directoryList()->value(u"DJView"), QStringLiteral("ベルマルユーザー"));
    EXPECT_TRUE(directoryList()->isReadOnly(u"DJView"));
    EXPECT_EQ(directoryList()->value(u"Charset"), QStringLiteral("Shift-JIS"));
    for (const char* name : {"Title", "Genre", "Explain", "URL", "Mount"})
        EXPECT_TRUE(programList()->hasItem(QString::fromLatin1(name))) << name;
    for (const char* name : {"ICQ", "AIM", "IRC"})
        EXPECT_TRUE(directoryList()->hasItem(QString::fromLatin1(name))) << name;
    EXPECT_NE(programList()->ellipsisButton(u"Genre"), nullptr);
    EXPECT_EQ(ui<QComboBox>("ComboPreset")->count(), 0);
}

TEST_F(FormGeneralTest, PropertyListsFollowTheFontTheyAreGiven) {
    // A font set on the page must reach the property-list editors and the bold section headings.
    TFormGeneral& p = makePage();
    QFont font = p.font();
    font.setPixelSize(17);
    p.setFont(font);
    EXPECT_EQ(directoryList()->editor(u"DJ")->font().pixelSize(), 17);
    EXPECT_EQ(directoryList()->editor(u"Charset")->font().pixelSize(), 17);
    const QList<QLabel*> headings = programList()->findChildren<QLabel*>();
    const auto section = std::find_if(headings.cbegin(), headings.cend(),
                                      [](const QLabel* label) { return label->text() == u"基本情報"; });
    ASSERT_NE(section, headings.cend());
    EXPECT_EQ((*section)->font().pixelSize(), 17);
    EXPECT_TRUE((*section)->font().bold());
}

TEST_F(FormGeneralTest, PickingAListedServerBringsItsPort) {
    makePage({{QStringLiteral("a.example"), 8010}, {QStringLiteral("b.example"), 8020}});
    ASSERT_EQ(serverBox()->count(), 2);
    serverBox()->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, so the signal is sent by hand as a user's
    // pick would send it; the port then comes from the chosen entry (8020).
    Q_EMIT serverBox()->activated(1);
    EXPECT_EQ(serverBox()->currentText(), QStringLiteral("b.example"));
    EXPECT_EQ(portBox()->value(), 8020);
}

TEST_F(FormGeneralTest, TypeChangeFillsInTheDefaultServerWhenAutoIsDown) {
    const QList<TServerAndPort> withLocal{{QStringLiteral("127.0.0.1"), 8010}};
    const struct {
        const char* what;
        QList<TServerAndPort> servers;
        bool autoDown;
        int from, pick;
        QString server;
        int port;
    } cases[] = {
        {"SHOUTcast",
         {},
         true,
         TFormGeneral::TypeIcecast,
         TFormGeneral::TypeShoutcast,
         QStringLiteral("127.0.0.1"),
         8000},
        {"SHOUTcast listed", withLocal, true, TFormGeneral::TypeIcecast, TFormGeneral::TypeShoutcast,
         QStringLiteral("127.0.0.1"), 8010},
        {"Icecast", withLocal, true, TFormGeneral::TypeShoutcast, TFormGeneral::TypeIcecast, StandardServer,
         8000},
        {"Auto up", withLocal, false, TFormGeneral::TypeIcecast, TFormGeneral::TypeShoutcast,
         QStringLiteral("mine.example"), 1234},
        // Clicking the type that is already chosen changes nothing.
        {"the chosen type again", withLocal, true, TFormGeneral::TypeShoutcast, TFormGeneral::TypeShoutcast,
         QStringLiteral("mine.example"), 1234},
        {"Icecast again", withLocal, true, TFormGeneral::TypeIcecast, TFormGeneral::TypeIcecast,
         QStringLiteral("mine.example"), 1234},
    };
    for (const auto& c : cases) {
        TFormGeneral& p = makePage(c.servers);
        p.setServerType(c.from);
        serverBox()->setCurrentText(QStringLiteral("mine.example"));
        portBox()->setValue(1234);
        ui<QPushButton>("ToggleTypeChange")->setChecked(c.autoDown);
        (c.pick == TFormGeneral::TypeShoutcast ? ui<QRadioButton>("RadioTypeShoutcast")
                                               : ui<QRadioButton>("RadioTypeIcecast"))
            ->click();
        EXPECT_EQ(p.serverType(), c.pick) << c.what;
        EXPECT_EQ(serverBox()->currentText(), c.server) << c.what;
        EXPECT_EQ(portBox()->value(), c.port) << c.what;
    }

    // The settings file sets the type without the rule.
    TFormGeneral& p = makePage(withLocal);
    serverBox()->setCurrentText(QStringLiteral("mine.example"));
    p.setServerType(TFormGeneral::TypeShoutcast);
    EXPECT_EQ(p.serverType(), TFormGeneral::TypeShoutcast);
    EXPECT_EQ(serverBox()->currentText(), QStringLiteral("mine.example"));
}

TEST_F(FormGeneralTest, MasterVolumeSliderAndBoxFollowEachOther) {
    TFormGeneral& p = makePage();
    QSignalSpy moved(&p, &TFormGeneral::masterVolumeChanged);

    // Typed text in dB against slider position, which is dB times -100: 5 gives -500; -12.5 gives
    // 1250; 30 and 100 both give the -3000 limit; -90 gives 9000; text that is not a number gives
    // 0. Halves go to the even neighbour: 0.125 is -12.5, giving -12, and 0.375 is -37.5, giving
    // -38. 0.004 is -0.4, giving 0.
    const struct {
        QString typed;
        int position;
    } typing[] = {
        {QStringLiteral("5"), -500},   {QStringLiteral("-12.5"), 1250}, {QStringLiteral("abc"), 0},
        {QStringLiteral("30"), -3000}, {QStringLiteral("100"), -3000},  {QStringLiteral("0.004"), 0},
        {QStringLiteral("-90"), 9000}, {QStringLiteral("0.125"), -12},  {QStringLiteral("0.375"), -38},
    };
    for (const auto& t : typing) {
        typeVolume(t.typed);
        EXPECT_EQ(volumeSlider()->value(), t.position) << t.typed.toStdString();
        EXPECT_EQ(controls.masterVolume.load(), t.position) << t.typed.toStdString();
        EXPECT_EQ(volumeBox()->text(), t.typed); // what is being typed stays
    }

    const struct {
        int position;
        QString shown;
    } sliding[] = {
        {-3000, QStringLiteral("30")}, {1250, QStringLiteral("-12.5")}, {-500, QStringLiteral("5")}};
    // In the other direction, a slider move rewrites the box with the dB value and emits
    // masterVolumeChanged with the position.
    for (const auto& s : sliding) {
        volumeSlider()->setValue(s.position);
        EXPECT_EQ(volumeBox()->text(), s.shown);
        EXPECT_EQ(moved.last().at(0).toInt(), s.position);
    }

    // Neutral returns to position 0, shown as 0.
    ui<QPushButton>("MasterVolumeN")->click();
    EXPECT_EQ(volumeSlider()->value(), 0);
    EXPECT_EQ(volumeBox()->text(), QStringLiteral("0"));
}

TEST_F(FormGeneralTest, HandControllerMirrorsWithoutEchoes) {
    TFormGeneral& p = makePage();
    QSignalSpy moved(&p, &TFormGeneral::masterVolumeChanged);
    QSignalSpy muted(&p, &TFormGeneral::masterMuteChanged);

    // Only a change of position emits masterVolumeChanged, so the second identical call below must
    // not emit.
    p.setMasterVolumePosition(-3000);
    EXPECT_EQ(volumeBox()->text(), QStringLiteral("30"));
    p.setMasterVolumePosition(-3000); // the echo of the controller's own change
    EXPECT_EQ(moved.count(), 1);

    ui<QPushButton>("SpeedMasterMute")->click();
    EXPECT_TRUE(controls.masterMute.load());
    ASSERT_EQ(muted.count(), 1);
    EXPECT_TRUE(muted.last().at(0).toBool());
    // Setting the mute state it already has emits nothing; false clears both the button and the
    // masterMute atomic.
    p.setMasterMute(true);
    EXPECT_EQ(muted.count(), 1);
    p.setMasterMute(false);
    EXPECT_FALSE(controls.masterMute.load());
    EXPECT_FALSE(ui<QPushButton>("SpeedMasterMute")->isChecked());
}

TEST_F(FormGeneralTest, SessionFieldsAreWhatThePageShows) {
    TFormGeneral& p = makePage();
    serverBox()->setCurrentText(QStringLiteral("cast.example"));
    portBox()->setValue(8010);
    ui<QLineEdit>("EditPassword")->setText(QStringLiteral("secret"));
    p.setServerType(TFormGeneral::TypeShoutcast);
    ui<QCheckBox>("CheckPublicServer")->setChecked(false);
    // Pointers to SessionFields members let one table set each list item and check where it lands.
    const struct {
        TPropertyList* list;
        const char16_t* item;
        QString SessionFields::*field;
    } items[] = {
        {programList(), u"Title", &SessionFields::DTitle},
        {programList(), u"Genre", &SessionFields::DGenre},
        {programList(), u"Explain", &SessionFields::DExplain},
        {programList(), u"URL", &SessionFields::DURL},
        {programList(), u"Mount", &SessionFields::DMount},
        {directoryList(), u"DJ", &SessionFields::DDJ},
        {directoryList(), u"ICQ", &SessionFields::DICQ},
        {directoryList(), u"AIM", &SessionFields::DAIM},
        {directoryList(), u"IRC", &SessionFields::DIRC},
    };
    for (const auto& i : items)
        i.list->setValue(i.item, QStringLiteral("value of ") + QString::fromUtf16(i.item));
    // A lowercase charset is normalised to UTF-8 on entry, and sessionFields derives Utf8Mode from
    // it.
    directoryList()->setValue(u"Charset", QStringLiteral("utf-8")); // as a hand-edited file may hold it
    EXPECT_EQ(directoryList()->value(u"Charset"), QStringLiteral("UTF-8"));

    SessionFields fields = p.sessionFields();
    for (const auto& i : items)
        EXPECT_EQ(fields.*i.field, QStringLiteral("value of ") + QString::fromUtf16(i.item));
    EXPECT_EQ(fields.DServer, QStringLiteral("cast.example"));
    EXPECT_EQ(fields.DPort, 8010);
    EXPECT_EQ(fields.DPassword, QStringLiteral("secret"));
    EXPECT_EQ(fields.DType, TFormGeneral::TypeShoutcast);
    EXPECT_FALSE(fields.PublicServer);
    EXPECT_TRUE(fields.Utf8Mode);

    directoryList()->setValue(u"Charset", QStringLiteral("Shift-JIS"));
    // setMount writes through to the Mount item, and sessionFields reads it back.
    p.setMount(QStringLiteral("/late"));
    fields = p.sessionFields();
    EXPECT_FALSE(fields.Utf8Mode);
    EXPECT_EQ(fields.DMount, QStringLiteral("/late"));
    EXPECT_EQ(programList()->value(u"Mount"), QStringLiteral("/late"));

    // masterVolumePosition and masterMute read the widgets directly.
    volumeSlider()->setValue(600);
    ui<QPushButton>("SpeedMasterMute")->setChecked(true);
    EXPECT_EQ(p.masterVolumePosition(), 600);
    EXPECT_TRUE(p.masterMute());
}

TEST_F(FormGeneralTest, DjViewShowsTheTrip) {
    makePage();
    // A DJ name with a # key is shown with a trip: the name, the ◆ mark, then a computed part, 13
    // characters in all here. The expected value is recomputed with applyTrip rather than written
    // out.
    directoryList()->setValue(u"DJ", QStringLiteral("dj#key"));
    const QString view = directoryList()->value(u"DJView");
    EXPECT_TRUE(view.startsWith(QStringLiteral("dj◆"))) << view.toStdString();
    EXPECT_EQ(view.size(), 13);
    EXPECT_EQ(view, applyTrip(QStringLiteral("dj#key")));

    // Editing the item recomputes it too.
    auto* dj = qobject_cast<QLineEdit*>(directoryList()->editor(u"DJ"));
    ASSERT_NE(dj, nullptr);
    dj->clear();
    // A ◆ typed into the name itself is shown as ◇, so only a computed trip carries the ◆ mark.
    dj->insert(QStringLiteral("a◆b"));
    EXPECT_EQ(directoryList()->value(u"DJView"), QStringLiteral("a◇b"));
}

TEST_F(FormGeneralTest, GenrePickerJoinsTheCheckedGenres) {
    // The blank second line becomes an empty entry, so the check boxes keep the file's line
    // positions.
    writeFile(QStringLiteral("Genre.ini"), "Rock\r\n\r\nPop\r\nR&B\r\n");
    TFormGeneral& p = makePage();
    programList()->setValue(u"Genre", QStringLiteral("old"));

    QList<QStringList> seen; // genres of each opened dialog, with their check state
    QList<int> toCheck;
    bool pressOk = true;
    // The runner stands in for the dialog. It records each box's tooltip and checks that every box
    // starts unchecked with a 100-pixel-wide parent. It then checks the boxes listed in toCheck
    // and returns pressOk as the OK or Cancel answer.
    p.setGenreDialogRunner([&](TDialogGenre& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ジャンル"));
        QStringList shown;
        for (QCheckBox* box : dialog.checkBoxes()) {
            shown << box->toolTip();
            EXPECT_FALSE(box->isChecked());
            EXPECT_EQ(box->parentWidget()->width(), 100);
        }
        seen << shown;
        for (int i : toCheck)
            dialog.checkBoxes().at(i)->setChecked(true);
        return pressOk;
    });

    toCheck = {0, 2};
    programList()->ellipsisButton(u"Genre")->click();
    // Checked genres are joined with 、 in file order: boxes 0 and 2 give Rock and Pop.
    EXPECT_EQ(programList()->value(u"Genre"), QStringLiteral("Rock、Pop"));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.at(0),
              (QStringList{QStringLiteral("Rock"), QString(), QStringLiteral("Pop"), QStringLiteral("R&B")}));

    toCheck = {3};
    pressOk = false;
    p.chooseGenres();
    EXPECT_EQ(programList()->value(u"Genre"), QStringLiteral("Rock、Pop")); // Cancel changes nothing

    writeFile(QStringLiteral("Genre.ini"), "Jazz\n");
    toCheck = {};
    pressOk = true;
    p.chooseGenres();
    EXPECT_EQ(seen.last(), QStringList{QStringLiteral("Jazz")}); // read afresh, all unchecked
    EXPECT_EQ(programList()->value(u"Genre"), QString());        // none checked

    p.setOnAir(true);
    p.chooseGenres();
    EXPECT_EQ(seen.size(), 3); // read-only: no dialog
}

TEST_F(FormGeneralTest, GenreFileEncodings) {
    const QString genres = QStringLiteral("トーク\r\n\r\nJ-POP");
    // One genre list in the three encodings the labels name; the dialog must read each one to the
    // same three lines, with the blank line kept as an empty entry.
    const struct {
        const char* what;
        QByteArray bytes;
    } files[] = {
        {"CP932", cp932::encode(genres)},
        {"UTF-8", "\xEF\xBB\xBF" + genres.toUtf8()},
        {"UTF-16LE", QByteArray("\xFF\xFE") +
                         QByteArray(reinterpret_cast<const char*>(genres.utf16()), genres.size() * 2)},
    };
    for (const auto& f : files) {
        writeFile(QStringLiteral("Genre.ini"), f.bytes);
        const TDialogGenre dialog(dir.filePath(QStringLiteral("Genre.ini")));
        QStringList shown;
        for (QCheckBox* box : dialog.checkBoxes())
            shown << box->text();
        EXPECT_EQ(shown, (QStringList{QStringLiteral("トーク"), QString(), QStringLiteral("J-POP")}))
            << f.what;
    }
    // A missing file gives no check boxes.
    EXPECT_TRUE(TDialogGenre(dir.filePath(QStringLiteral("missing.ini"))).checkBoxes().isEmpty());
}

TEST_F(FormGeneralTest, OnAirLocksTheConnectionValues) {
    TFormGeneral& p = makePage();
    const QList<QWidget*> locked{serverBox(),
                                 portBox(),
                                 ui<QLineEdit>("EditPassword"),
                                 ui<QPushButton>("SpeedOfflineMode"),
                                 ui<QGroupBox>("GroupRadioType"),
                                 ui<QPushButton>("ToggleTypeChange"),
                                 ui<QPushButton>("BitWizard"),
                                 ui<QPushButton>("ButtonDetectJam"),
                                 ui<QCheckBox>("CheckPublicServer"),
                                 ui<QComboBox>("ComboPreset"),
                                 ui<QPushButton>("BitLoad"),
                                 ui<QPushButton>("BitRegister"),
                                 ui<QPushButton>("BitDelete")};
    const QStringList readOnly1{QStringLiteral("Title"), QStringLiteral("Genre"), QStringLiteral("Explain"),
                                QStringLiteral("URL"), QStringLiteral("Mount")};
    const QStringList readOnly2{QStringLiteral("DJ"), QStringLiteral("ICQ"), QStringLiteral("AIM"),
                                QStringLiteral("IRC")};
    // Too short for their rows, the lists were scrolled down to their last rows before the lock.
    p.show();
    // Each list, shown at 60 pixels high, gets a scroll range and is scrolled to the bottom; going
    // on air must scroll both back to the top.
    for (TPropertyList* list : {programList(), directoryList()}) {
        list->resize(list->width(), 60);
        QCoreApplication::processEvents();
        ASSERT_GT(list->verticalScrollBar()->maximum(), 0) << list->objectName().toStdString();
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    }
    // The lock is applied and then lifted. Connection widgets, the Charset item and the Genre
    // button are disabled, and program and directory items are read-only, only while on air.
    // DJView stays read-only, and the volume slider and tweet button stay usable either way.
    for (const bool onAir : {true, false}) {
        p.setOnAir(onAir);
        if (onAir) {
            for (TPropertyList* list : {programList(), directoryList()})
                EXPECT_EQ(list->verticalScrollBar()->value(), 0) << list->objectName().toStdString();
        }
        for (QWidget* w : locked)
            EXPECT_EQ(w->isEnabled(), !onAir) << w->objectName().toStdString();
        for (const QString& name : readOnly1)
            EXPECT_EQ(programList()->isReadOnly(name), onAir) << name.toStdString();
        for (const QString& name : readOnly2)
            EXPECT_EQ(directoryList()->isReadOnly(name), onAir) << name.toStdString();
        EXPECT_EQ(directoryList()->isItemEnabled(u"Charset"), !onAir);
        EXPECT_EQ(directoryList()->editor(u"Charset")->isEnabled(), !onAir);
        EXPECT_EQ(programList()->ellipsisButton(u"Genre")->isEnabled(), !onAir);
        EXPECT_TRUE(directoryList()->isReadOnly(u"DJView"));
        EXPECT_TRUE(volumeSlider()->isEnabled());
        EXPECT_TRUE(ui<QPushButton>("TwitterBtn")->isEnabled());
    }
}

TEST_F(FormGeneralTest, VolumeOnlyPresetRestoresTheGain) {
    TFormGeneral& p = makePage();
    typeVolume(QStringLiteral("5"));
    programList()->setValue(u"Title", QStringLiteral("not kept"));
    // With the second group flag alone set, the preset keeps only the volume group.
    answerPresetDialog(QStringLiteral("音量"), {false, true, false, false, false, false});
    p.BitRegisterClick();

    // A new name starts with the missing-key flags.
    EXPECT_EQ(offeredName, QString());
    EXPECT_EQ(offeredGroups, PresetGroups{});
    const IniFile ini = presetFile();
    const QString s = QStringLiteral("音量");
    // Every group flag is written, the volume group's as 1 and the others as 0, with the volume
    // stored as the box text and no program keys such as Title.
    EXPECT_EQ(ini.value(s, QStringLiteral("UseVolume")), QStringLiteral("1"));
    EXPECT_EQ(ini.value(s, QStringLiteral("Volume")), QStringLiteral("5"));
    EXPECT_EQ(ini.value(s, QStringLiteral("Mute")), QStringLiteral("0"));
    for (const char* flag : {"UseServer", "UseProgram", "UseTonra", "UseShout", "UseTwitter"})
        EXPECT_EQ(ini.value(s, QLatin1String(flag)), QStringLiteral("0")) << flag;
    EXPECT_FALSE(ini.value(s, QStringLiteral("Title")).has_value());
    ASSERT_EQ(ui<QComboBox>("ComboPreset")->count(), 1);

    ui<QPushButton>("MasterVolumeN")->click();
    ui<QPushButton>("SpeedMasterMute")->setChecked(true);
    programList()->setValue(u"Title", QStringLiteral("now"));
    ui<QComboBox>("ComboPreset")->setCurrentIndex(0);
    // Loading restores the stored volume (5 dB, position -500) and unmutes, but leaves Title alone
    // because that group was off.
    p.BitLoadClick();
    EXPECT_EQ(volumeSlider()->value(), -500);
    EXPECT_EQ(volumeBox()->text(), QStringLiteral("5"));
    EXPECT_FALSE(ui<QPushButton>("SpeedMasterMute")->isChecked());
    EXPECT_EQ(programList()->value(u"Title"), QStringLiteral("now"));

    // Re-registering offers the stored flags and keeps the selection.
    answerPresetDialog(QStringLiteral("音量"), {false, true, false, false, false, false});
    // Registering under the stored name offers that name with its stored flags, and keeps the
    // preset selected.
    p.BitRegisterClick();
    EXPECT_EQ(offeredName, QStringLiteral("音量"));
    EXPECT_EQ(offeredGroups, (PresetGroups{false, true, false, false, false, false}));
    EXPECT_EQ(ui<QComboBox>("ComboPreset")->currentText(), QStringLiteral("音量"));
}

TEST_F(FormGeneralTest, PresetWithoutFlagsAppliesItsProgramValues) {
    // A CP932 preset with no Use flags, whose DJ value is stored Base64-encoded.
    writeFile(QStringLiteral("preset.ini"),
              cp932::encode(QStringLiteral("[古い]\r\nTitle=古い番組\r\nDJ=") +
                            QString::fromLatin1(QStringLiteral("dj#key").toUtf8().toBase64()) +
                            QStringLiteral("\r\nServer=old.example\r\nPort=9000\r\n")));
    TFormGeneral& p = makePage();
    ASSERT_EQ(ui<QComboBox>("ComboPreset")->count(), 1);
    // Presets are listed at construction without one being selected.
    EXPECT_EQ(ui<QComboBox>("ComboPreset")->currentIndex(), -1);
    p.BitLoadClick(); // nothing selected: nothing happens
    EXPECT_EQ(programList()->value(u"Title"), QString());

    ui<QComboBox>("ComboPreset")->setCurrentIndex(0);
    ui<QPushButton>("BitLoad")->click();
    // With no Use flags the program values still apply: the DJ is decoded and DJView is recomputed
    // from it.
    EXPECT_EQ(programList()->value(u"Title"), QStringLiteral("古い番組"));
    EXPECT_EQ(directoryList()->value(u"DJ"), QStringLiteral("dj#key"));
    EXPECT_EQ(directoryList()->value(u"DJView"), applyTrip(QStringLiteral("dj#key")));
    EXPECT_EQ(portBox()->value(), 8000); // the server group's flag is off when missing
}

TEST_F(FormGeneralTest, ServerPresetKeepsItsServerAndPort) {
    TFormGeneral& p = makePage({{QStringLiteral("127.0.0.1"), 8010}});
    serverBox()->setCurrentText(QStringLiteral("cast.example"));
    portBox()->setValue(9000);
    p.setServerType(TFormGeneral::TypeShoutcast);
    answerPresetDialog(QStringLiteral("S"), {true, false, false, false, false, false});
    p.BitRegisterClick();

    // Switching to TypeIcecast with Auto down replaces the server, so the load must put back the
    // stored type, server and port.
    ui<QRadioButton>("RadioTypeIcecast")->click();
    ASSERT_EQ(serverBox()->currentText(), StandardServer);
    ui<QComboBox>("ComboPreset")->setCurrentIndex(0);
    p.BitLoadClick();
    EXPECT_EQ(p.serverType(), TFormGeneral::TypeShoutcast);
    EXPECT_EQ(serverBox()->currentText(), QStringLiteral("cast.example"));
    EXPECT_EQ(portBox()->value(), 9000);
}

TEST_F(FormGeneralTest, EmptyPresetNameIsRefused) {
    TFormGeneral& p = makePage();
    bool accepted = true;
    // Pressing OK with a blank name must leave the dialog unaccepted and show exactly one notice.
    p.setPresetDialogRunner([&](TDialogProgramPresetAdd& dialog) {
        dialog.setNotice([this](const QString& text) { notices << text; });
        dialog.EditName->setText(QStringLiteral("  "));
        dialog.ButtonOK->click();
        accepted = dialog.result() == QDialog::Accepted;
        return false; // the user gives up with Cancel
    });
    p.BitRegisterClick();
    EXPECT_FALSE(accepted);
    EXPECT_EQ(notices.size(), 1);
    // A refused name writes no preset.ini and adds nothing to the list.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("preset.ini"))));
    EXPECT_EQ(ui<QComboBox>("ComboPreset")->count(), 0);
}

TEST_F(FormGeneralTest, DeleteRemovesThePresetFromTheFileAtOnce) {
    writeFile(QStringLiteral("preset.ini"), "[A]\r\nTitle=a\r\n\r\n[B]\r\nTitle=b\r\nExtra=kept\r\n");
    TFormGeneral& p = makePage();
    // Without a selection, delete leaves both sections in place.
    p.BitDeleteClick(); // nothing selected
    EXPECT_EQ(presetFile().sections(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));

    ui<QComboBox>("ComboPreset")->setCurrentIndex(0);
    ui<QPushButton>("BitDelete")->click();
    // The chosen section leaves the file at once. The other sections keep all their keys, and the
    // list loses the entry along with its selection.
    EXPECT_EQ(presetFile().sections(), QStringList{QStringLiteral("B")});
    EXPECT_EQ(presetFile().value(QStringLiteral("B"), QStringLiteral("Extra")), QStringLiteral("kept"));
    ASSERT_EQ(ui<QComboBox>("ComboPreset")->count(), 1);
    EXPECT_EQ(ui<QComboBox>("ComboPreset")->itemText(0), QStringLiteral("B"));
    EXPECT_EQ(ui<QComboBox>("ComboPreset")->currentIndex(), -1);
}
