/*
 * Drives the general settings page TFormGeneral through its own widgets and checks the results in
 * three places: the widget state, the shared MixerControls and the preset file on disk. Each test
 * builds a page with makePage after SetUp has pointed ProgramFolder at a fresh temporary folder
 * and installed a ServiceConfig that carries StandardServer. Dialogs never open on screen. Runners
 * installed on the page fill in the preset and genre dialogs directly and report whether they were
 * accepted. TearDown destroys the page before it puts back the default ServiceConfig, so no test
 * leaks its config into the next one.
 */
#include "ui/FormGeneral.h"
#include "core/IniFile.h"
#include "core/ProgramFolder.h"
#include "core/ServiceConfig.h"
#include "core/TextCodec.h"
#include "core/Trip.h"
#include "ui/DialogGenre.h"
#include "ui/DialogProgramPresetAdd.h"
#include "ui/PropertyList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

using namespace velmaru;

namespace {

// Standard directory server placed in the current ServiceConfig. With Auto down, choosing Icecast
// switches the server box to this value, and the tests compare against it.
const QString StandardServer = QStringLiteral("std.directory.example");

class FormGeneralTest : public ::testing::Test {
protected:
    // Every ASSERT here stops the test before a page is built. The config has to be current before
    // makePage, because the page reads the standard server from it when the type changes.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        writeFile(QStringLiteral("Empty.ini"), {});
        ProgramFolder::setPath(dir.path());
        ASSERT_TRUE(ProgramFolder::runWriteTest());
        ServiceConfig config;
        config.DirectoryStandardServer = StandardServer;
        ServiceConfig::setCurrent(config);
    }

    // The page is destroyed first, while this test's config is still current. The default
    // ServiceConfig is restored only after that.
    void TearDown() override {
        page.reset();
        ServiceConfig::setCurrent(ServiceConfig{});
    }

    // Replaces any earlier content of the file. A failed ASSERT only returns from this helper, so
    // the calling test keeps running with the file missing or stale.
    void writeFile(const QString& name, const QByteArray& bytes) const {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Destroys any earlier page, so a loop can build a fresh page for each case. Every page writes
    // into the fixture's controls, and the servers fill the EditServer list.
    TFormGeneral& makePage(const QList<TServerAndPort>& servers = {}) {
        page = std::make_unique<TFormGeneral>(controls, servers);
        return *page;
    }

    // Loads preset.ini from disk again on every call, so the result shows what the page last wrote
    // and not a cached copy.
    IniFile presetFile() const {
        IniFile ini;
        ini.load(dir.filePath(QStringLiteral("preset.ini")));
        return ini;
    }

    // Answers the preset dialog: checks the named groups, gives the name and presses OK.
    void answerPresetDialog(const QString& name, const PresetGroups& groups) {
        // Records the name and group flags the dialog offered before overwriting them, so a test
        // can check what a second registration fills in. The return value tells the page whether
        // the dialog ended in Accepted.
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

    // Clearing first and then typing key by key makes the page react to each edit, just as it does
    // for a user. The box ends up holding exactly the given text.
    void typeVolume(const QString& text) {
        page->MasterVolumeValue->clear();
        QTest::keyClicks(page->MasterVolumeValue, text);
    }

    // Temporary folder that serves as the program folder. It holds Empty.ini, Genre.ini and
    // preset.ini, and it disappears with the fixture.
    QTemporaryDir dir;
    // Mixer state the page writes into. Tests read masterVolume and masterMute through load().
    MixerControls controls;
    std::unique_ptr<TFormGeneral> page;
    // Name and groups the preset dialog offered on its last run, captured by answerPresetDialog.
    QString offeredName;
    PresetGroups offeredGroups;
    // Collects every notice text the preset dialog reports.
    QStringList notices;
};

} // namespace

// Checks the designed defaults of a page built with no servers. The preset combo starts empty
// because the program folder holds no preset.ini.
TEST_F(FormGeneralTest, FreshPageCarriesItsNamesCaptionsAndValues) {
    TFormGeneral& p = makePage();
    EXPECT_EQ(p.objectName(), QStringLiteral("FormGeneral"));
    EXPECT_EQ(p.windowTitle(), QStringLiteral("ジェネラル"));
    EXPECT_EQ(p.size(), QSize(524, 377));

    const struct {
        QAbstractButton* button;
        const char* name;
        QString caption;
        bool checkable;
    } buttons[] = {
        {p.ToggleTypeChange, "ToggleTypeChange", QStringLiteral("Auto"), true},
        {p.SpeedOfflineMode, "SpeedOfflineMode", QStringLiteral("オフラインモード"), true},
        {p.ButtonDetectJam, "ButtonDetectJam", QStringLiteral("トンラ混雑状況"), false},
        {p.MasterVolumeN, "MasterVolumeN", QStringLiteral("ニュートラル"), false},
        {p.SpeedMasterMute, "SpeedMasterMute", QStringLiteral("ミュート"), true},
        {p.CheckPublicServer, "CheckPublicServer", QStringLiteral("公開サーバー"), true},
        {p.BitLoad, "BitLoad", QStringLiteral("呼び出し"), false},
        {p.BitRegister, "BitRegister", QStringLiteral("追加・置換"), false},
        {p.BitDelete, "BitDelete", QStringLiteral("削除"), false},
        {p.BitWizard, "BitWizard", QStringLiteral("カンタン設定ウィザード"), false},
        {p.TwitterBtn, "TwitterBtn", QStringLiteral("ツイートする"), false},
        {p.RadioTypeIcecast, "RadioTypeIcecast", QStringLiteral("Icecast 2 (トンラ)"), true},
        {p.RadioTypeShoutcast, "RadioTypeShoutcast", QStringLiteral("SHOUTcast"), true},
    };
    for (const auto& b : buttons) {
        EXPECT_EQ(b.button->objectName(), QLatin1String(b.name));
        EXPECT_EQ(b.button->text(), b.caption) << b.name;
        EXPECT_EQ(b.button->isCheckable(), b.checkable) << b.name;
        // mapTo turns each button's bottom-right corner into page coordinates. The check fails for
        // any button laid out beyond the page's 524x377 rect.
        EXPECT_TRUE(p.rect().contains(b.button->mapTo(&p, b.button->rect().bottomRight()))) << b.name;
    }
    EXPECT_EQ(p.ButtonDetectJam->toolTip(), QStringLiteral("サーバーとポートを調べる"));
    EXPECT_EQ(p.GroupRadioType->title(), QStringLiteral("種別"));
    EXPECT_EQ(p.GroupMasterVolume->title(), QStringLiteral("マスタ音量"));

    EXPECT_TRUE(p.ToggleTypeChange->isChecked());
    EXPECT_FALSE(p.SpeedOfflineMode->isChecked());
    EXPECT_TRUE(p.CheckPublicServer->isChecked());
    EXPECT_EQ(p.serverType(), TFormGeneral::TypeIcecast);
    EXPECT_EQ(p.SpinPort->value(), 8000);
    EXPECT_EQ(p.SpinPort->singleStep(), 10);
    EXPECT_EQ(p.EditPassword->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(p.EditServer->isEditable());

    // The slider position is minus the volume in hundredths of a dB. For example, position -500
    // shows "5". The range -3000..9000 therefore covers +30 down to -90.
    EXPECT_EQ(p.MasterVolumeTrack->minimum(), -3000);
    EXPECT_EQ(p.MasterVolumeTrack->maximum(), 9000);
    EXPECT_EQ(p.MasterVolumeTrack->tickInterval(), 500);
    EXPECT_EQ(p.MasterVolumeTrack->orientation(), Qt::Vertical);
    EXPECT_TRUE(p.MasterVolumeTrack->invertedAppearance()); // +30 dB at the top
    EXPECT_EQ(p.MasterVolumeValue->text(), QStringLiteral("0"));
    EXPECT_EQ(controls.masterVolume.load(), 0);

    // DJView mirrors DJ and stays read-only. The Charset item starts on Shift-JIS.
    EXPECT_EQ(p.PropGrid2->value(u"DJ"), QStringLiteral("ベルマルユーザー"));
    EXPECT_EQ(p.PropGrid2->value(u"DJView"), QStringLiteral("ベルマルユーザー"));
    EXPECT_TRUE(p.PropGrid2->isReadOnly(u"DJView"));
    EXPECT_EQ(p.PropGrid2->value(u"Charset"), QStringLiteral("Shift-JIS"));
    for (const char* name : {"Title", "Genre", "Explain", "URL", "Mount"})
        EXPECT_TRUE(p.PropGrid1->hasItem(QString::fromLatin1(name))) << name;
    for (const char* name : {"ICQ", "AIM", "IRC"})
        EXPECT_TRUE(p.PropGrid2->hasItem(QString::fromLatin1(name))) << name;
    // The Genre item carries an ellipsis button that opens the genre dialog.
    EXPECT_NE(p.PropGrid1->ellipsisButton(u"Genre"), nullptr);
    EXPECT_EQ(p.ComboPreset->count(), 0);
}

// A font set on the page must reach the property list editors and item text. The first PropGrid1
// item keeps its bold weight at the new size.
TEST_F(FormGeneralTest, PropertyListsFollowTheFontTheyAreGiven) {
    TFormGeneral& p = makePage();
    QFont font = p.font();
    font.setPixelSize(17);
    p.setFont(font);
    EXPECT_EQ(p.PropGrid2->editor(u"DJ")->font().pixelSize(), 17);
    EXPECT_EQ(p.PropGrid2->editor(u"Charset")->font().pixelSize(), 17);
    EXPECT_EQ(p.PropGrid1->topLevelItem(0)->font(0).pixelSize(), 17);
    EXPECT_TRUE(p.PropGrid1->topLevelItem(0)->font(0).bold());
}

// Choosing an entry copies that entry's port into SpinPort. Index 1 gives b.example with 8020.
TEST_F(FormGeneralTest, PickingAListedServerBringsItsPort) {
    TFormGeneral& p = makePage({{QStringLiteral("a.example"), 8010}, {QStringLiteral("b.example"), 8020}});
    ASSERT_EQ(p.EditServer->count(), 2);
    p.EditServer->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, since Qt emits it only on user choice. The signal
    // is emitted by hand to run the page's handler.
    Q_EMIT p.EditServer->activated(1);
    EXPECT_EQ(p.EditServer->currentText(), QStringLiteral("b.example"));
    EXPECT_EQ(p.SpinPort->value(), 8020);
}

TEST_F(FormGeneralTest, TypeChangeFillsInTheDefaultServerWhenAutoIsDown) {
    const QList<TServerAndPort> withLocal{{QStringLiteral("127.0.0.1"), 8010}};
    const struct {
        const char* what;
        QList<TServerAndPort> servers;
        bool autoDown;
        int pick;
        QString server;
        int port;
    } cases[] = {
        {"SHOUTcast", {}, true, TFormGeneral::TypeShoutcast, QStringLiteral("127.0.0.1"), 8000},
        {"SHOUTcast listed", withLocal, true, TFormGeneral::TypeShoutcast, QStringLiteral("127.0.0.1"), 8010},
        {"Icecast", withLocal, true, TFormGeneral::TypeIcecast, StandardServer, 8000},
        {"Auto up", withLocal, false, TFormGeneral::TypeShoutcast, QStringLiteral("mine.example"), 1234},
    };
    for (const auto& c : cases) {
        TFormGeneral& p = makePage(c.servers);
        p.EditServer->setCurrentText(QStringLiteral("mine.example"));
        p.SpinPort->setValue(1234);
        p.ToggleTypeChange->setChecked(c.autoDown);
        (c.pick == TFormGeneral::TypeShoutcast ? p.RadioTypeShoutcast : p.RadioTypeIcecast)->click();
        EXPECT_EQ(p.serverType(), c.pick) << c.what;
        EXPECT_EQ(p.EditServer->currentText(), c.server) << c.what;
        EXPECT_EQ(p.SpinPort->value(), c.port) << c.what;
    }

    // The settings file sets the type without the rule.
    TFormGeneral& p = makePage(withLocal);
    p.EditServer->setCurrentText(QStringLiteral("mine.example"));
    // Passing false sets the type without the fill-in, which is how loaded settings are applied.
    // The typed server survives.
    p.setServerType(TFormGeneral::TypeShoutcast, false);
    EXPECT_EQ(p.serverType(), TFormGeneral::TypeShoutcast);
    EXPECT_EQ(p.EditServer->currentText(), QStringLiteral("mine.example"));
}

// The typed text is converted as position = -100 × dB. "5" gives -500 and "-12.5" gives 1250.
// "100" clamps to the slider minimum -3000 and "-90" reaches the maximum 9000. "abc" and "0.004"
// give 0. The box keeps the raw typed text and is never rewritten during typing.
TEST_F(FormGeneralTest, MasterVolumeSliderAndBoxFollowEachOther) {
    TFormGeneral& p = makePage();
    QSignalSpy moved(&p, &TFormGeneral::masterVolumeChanged);

    const struct {
        QString typed;
        int position;
    } typing[] = {
        {QStringLiteral("5"), -500},   {QStringLiteral("-12.5"), 1250}, {QStringLiteral("abc"), 0},
        {QStringLiteral("30"), -3000}, {QStringLiteral("100"), -3000},  {QStringLiteral("0.004"), 0},
        {QStringLiteral("-90"), 9000},
    };
    for (const auto& t : typing) {
        typeVolume(t.typed);
        EXPECT_EQ(p.MasterVolumeTrack->value(), t.position) << t.typed.toStdString();
        EXPECT_EQ(controls.masterVolume.load(), t.position) << t.typed.toStdString();
        EXPECT_EQ(p.MasterVolumeValue->text(), t.typed); // what is being typed stays
    }

    const struct {
        int position;
        QString shown;
    } sliding[] = {
        {-3000, QStringLiteral("30")}, {1250, QStringLiteral("-12.5")}, {-500, QStringLiteral("5")}};
    // The reverse direction: a slider position is formatted back into the box, so 1250 shows
    // "-12.5". The position is also emitted through masterVolumeChanged.
    for (const auto& s : sliding) {
        p.MasterVolumeTrack->setValue(s.position);
        EXPECT_EQ(p.MasterVolumeValue->text(), s.shown);
        // last() is the latest emission. Its first argument carries the slider position.
        EXPECT_EQ(moved.last().at(0).toInt(), s.position);
    }

    // The neutral button sets position 0, and through it the box text "0".
    p.MasterVolumeN->click();
    EXPECT_EQ(p.MasterVolumeTrack->value(), 0);
    EXPECT_EQ(p.MasterVolumeValue->text(), QStringLiteral("0"));
}

// Calls from the hand controller must not be signalled back to it. Setting the same position twice
// emits masterVolumeChanged once. Setting mute to its current state emits nothing, while clicking
// the button emits once and updates controls.
TEST_F(FormGeneralTest, HandControllerMirrorsWithoutEchoes) {
    TFormGeneral& p = makePage();
    QSignalSpy moved(&p, &TFormGeneral::masterVolumeChanged);
    QSignalSpy muted(&p, &TFormGeneral::masterMuteChanged);

    p.setMasterVolumePosition(-3000);
    EXPECT_EQ(p.MasterVolumeValue->text(), QStringLiteral("30"));
    p.setMasterVolumePosition(-3000); // the echo of the controller's own change
    EXPECT_EQ(moved.count(), 1);

    p.SpeedMasterMute->click();
    EXPECT_TRUE(controls.masterMute.load());
    ASSERT_EQ(muted.count(), 1);
    EXPECT_TRUE(muted.last().at(0).toBool());
    p.setMasterMute(true);
    EXPECT_EQ(muted.count(), 1);
    // Unmuting from outside clears both the shared mixer flag and the mute button.
    p.setMasterMute(false);
    EXPECT_FALSE(controls.masterMute.load());
    EXPECT_FALSE(p.SpeedMasterMute->isChecked());
}

// A DJ value containing '#' is shown in DJView through applyTrip. The view begins with "dj◆" and
// is 13 characters long.
TEST_F(FormGeneralTest, DjViewShowsTheTrip) {
    TFormGeneral& p = makePage();
    p.PropGrid2->setValue(u"DJ", QStringLiteral("dj#key"));
    const QString view = p.PropGrid2->value(u"DJView");
    EXPECT_TRUE(view.startsWith(QStringLiteral("dj◆"))) << view.toStdString();
    EXPECT_EQ(view.size(), 13);
    EXPECT_EQ(view, applyTrip(QStringLiteral("dj#key")));

    // Editing the item recomputes it too.
    auto* dj = qobject_cast<QLineEdit*>(p.PropGrid2->editor(u"DJ"));
    ASSERT_NE(dj, nullptr);
    dj->clear();
    dj->insert(QStringLiteral("a◆b"));
    EXPECT_EQ(p.PropGrid2->value(u"DJView"), QStringLiteral("a◇b"));
}

// Each line of Genre.ini becomes one checkbox, including the empty line, whose tooltip is a null
// QString. The checked genres are joined with "、" in file order, and the result replaces the old
// value.
TEST_F(FormGeneralTest, GenrePickerJoinsTheCheckedGenres) {
    writeFile(QStringLiteral("Genre.ini"), "Rock\r\n\r\nPop\r\nR&B\r\n");
    TFormGeneral& p = makePage();
    p.PropGrid1->setValue(u"Genre", QStringLiteral("old"));

    QList<QStringList> seen; // genres of each opened dialog, with their check state
    QList<int> toCheck;
    bool pressOk = true;
    // Stands in for running the dialog. It records each box's tooltip, checks that every box
    // starts unchecked in a 100-wide parent, ticks the toCheck indices and returns pressOk as the
    // dialog result.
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

    // Indices 0 and 2 pick Rock and Pop, so the value becomes "Rock、Pop". The old value "old" is
    // replaced, not merged.
    toCheck = {0, 2};
    p.PropGrid1->ellipsisButton(u"Genre")->click();
    EXPECT_EQ(p.PropGrid1->value(u"Genre"), QStringLiteral("Rock、Pop"));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.at(0),
              (QStringList{QStringLiteral("Rock"), QString(), QStringLiteral("Pop"), QStringLiteral("R&B")}));

    // Ticks R&B but cancels, so the joined value from the first run stays.
    toCheck = {3};
    pressOk = false;
    p.PropGrid1GenreNeedValue();
    EXPECT_EQ(p.PropGrid1->value(u"Genre"), QStringLiteral("Rock、Pop")); // Cancel changes nothing

    // The file changes between openings. The next dialog reads it again instead of reusing the
    // earlier list, and OK with no box ticked empties the value.
    writeFile(QStringLiteral("Genre.ini"), "Jazz\n");
    toCheck = {};
    pressOk = true;
    p.PropGrid1GenreNeedValue();
    EXPECT_EQ(seen.last(), QStringList{QStringLiteral("Jazz")}); // read afresh, all unchecked
    EXPECT_EQ(p.PropGrid1->value(u"Genre"), QString());          // none checked

    // On air makes Genre read-only, so the request opens no dialog and seen keeps its three
    // entries.
    p.setOnAir(true);
    p.PropGrid1GenreNeedValue();
    EXPECT_EQ(seen.size(), 3); // read-only: no dialog
}

// The same three lines, empty middle line included, written in three encodings: CP932 without a
// marker, UTF-8 after its BOM and UTF-16 after an FF FE mark. Each must decode to the same boxes,
// and a missing file gives no boxes at all.
TEST_F(FormGeneralTest, GenreFileEncodings) {
    const QString genres = QStringLiteral("トーク\r\n\r\nJ-POP");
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
    EXPECT_TRUE(TDialogGenre(dir.filePath(QStringLiteral("missing.ini"))).checkBoxes().isEmpty());
}

// Looping through true then false checks both that going on air locks the connection values and
// that going off air gives them back. The master volume and the tweet button stay usable, and
// DJView stays read-only either way.
TEST_F(FormGeneralTest, OnAirLocksTheConnectionValues) {
    TFormGeneral& p = makePage();
    const QList<QWidget*> locked{p.EditServer,        p.SpinPort,         p.EditPassword, p.SpeedOfflineMode,
                                 p.GroupRadioType,    p.ToggleTypeChange, p.BitWizard,    p.ButtonDetectJam,
                                 p.CheckPublicServer, p.ComboPreset,      p.BitLoad,      p.BitRegister,
                                 p.BitDelete};
    const QStringList readOnly1{QStringLiteral("Title"), QStringLiteral("Genre"), QStringLiteral("Explain"),
                                QStringLiteral("URL"), QStringLiteral("Mount")};
    const QStringList readOnly2{QStringLiteral("DJ"), QStringLiteral("ICQ"), QStringLiteral("AIM"),
                                QStringLiteral("IRC")};
    for (const bool onAir : {true, false}) {
        p.setOnAir(onAir);
        for (QWidget* w : locked)
            EXPECT_EQ(w->isEnabled(), !onAir) << w->objectName().toStdString();
        for (const QString& name : readOnly1)
            EXPECT_EQ(p.PropGrid1->isReadOnly(name), onAir) << name.toStdString();
        for (const QString& name : readOnly2)
            EXPECT_EQ(p.PropGrid2->isReadOnly(name), onAir) << name.toStdString();
        EXPECT_EQ(p.PropGrid2->isItemEnabled(u"Charset"), !onAir);
        EXPECT_EQ(p.PropGrid2->editor(u"Charset")->isEnabled(), !onAir);
        EXPECT_EQ(p.PropGrid1->ellipsisButton(u"Genre")->isEnabled(), !onAir);
        EXPECT_TRUE(p.PropGrid2->isReadOnly(u"DJView"));
        EXPECT_TRUE(p.MasterVolumeTrack->isEnabled());
        EXPECT_TRUE(p.TwitterBtn->isEnabled());
    }
}

// Registers with only the second group ticked, which these checks tie to UseVolume. The file gets
// UseVolume=1, Volume=5, Mute=0, every other Use flag 0 and no Title. Loading restores the gain
// and unmutes, but leaves the title alone.
TEST_F(FormGeneralTest, VolumeOnlyPresetRestoresTheGain) {
    TFormGeneral& p = makePage();
    typeVolume(QStringLiteral("5"));
    p.PropGrid1->setValue(u"Title", QStringLiteral("not kept"));
    answerPresetDialog(QStringLiteral("音量"), {false, true, false, false, false, false});
    p.BitRegisterClick();

    // A new name starts with the missing-key flags.
    EXPECT_EQ(offeredName, QString());
    // A name with no section yet offers default-constructed groups.
    EXPECT_EQ(offeredGroups, PresetGroups{});
    const IniFile ini = presetFile();
    const QString s = QStringLiteral("音量");
    EXPECT_EQ(ini.value(s, QStringLiteral("UseVolume")), QStringLiteral("1"));
    EXPECT_EQ(ini.value(s, QStringLiteral("Volume")), QStringLiteral("5"));
    EXPECT_EQ(ini.value(s, QStringLiteral("Mute")), QStringLiteral("0"));
    for (const char* flag : {"UseServer", "UseProgram", "UseTonra", "UseShout", "UseTwitter"})
        EXPECT_EQ(ini.value(s, QLatin1String(flag)), QStringLiteral("0")) << flag;
    EXPECT_FALSE(ini.value(s, QStringLiteral("Title")).has_value());
    ASSERT_EQ(p.ComboPreset->count(), 1);

    p.MasterVolumeN->click();
    p.SpeedMasterMute->setChecked(true);
    p.PropGrid1->setValue(u"Title", QStringLiteral("now"));
    // Loading acts on the combo's current selection, so it has to be set first.
    p.ComboPreset->setCurrentIndex(0);
    p.BitLoadClick();
    EXPECT_EQ(p.MasterVolumeTrack->value(), -500);
    EXPECT_EQ(p.MasterVolumeValue->text(), QStringLiteral("5"));
    EXPECT_FALSE(p.SpeedMasterMute->isChecked());
    EXPECT_EQ(p.PropGrid1->value(u"Title"), QStringLiteral("now"));

    // Re-registering offers the stored flags and keeps the selection.
    answerPresetDialog(QStringLiteral("音量"), {false, true, false, false, false, false});
    // Registering the same name again offers the stored flags, and the combo stays on that preset.
    p.BitRegisterClick();
    EXPECT_EQ(offeredName, QStringLiteral("音量"));
    EXPECT_EQ(offeredGroups, (PresetGroups{false, true, false, false, false, false}));
    EXPECT_EQ(p.ComboPreset->currentText(), QStringLiteral("音量"));
}

// A CP932 preset with no Use flags. DJ is stored as base64 of the UTF-8 text, and loading decodes
// it back to "dj#key". The combo lists the section but selects nothing, so the first load does
// nothing.
TEST_F(FormGeneralTest, PresetWithoutFlagsAppliesItsProgramValues) {
    writeFile(QStringLiteral("preset.ini"),
              cp932::encode(QStringLiteral("[古い]\r\nTitle=古い番組\r\nDJ=") +
                            QString::fromLatin1(QStringLiteral("dj#key").toUtf8().toBase64()) +
                            QStringLiteral("\r\nServer=old.example\r\nPort=9000\r\n")));
    TFormGeneral& p = makePage();
    ASSERT_EQ(p.ComboPreset->count(), 1);
    EXPECT_EQ(p.ComboPreset->currentIndex(), -1);
    p.BitLoadClick(); // nothing selected: nothing happens
    EXPECT_EQ(p.PropGrid1->value(u"Title"), QString());

    p.ComboPreset->setCurrentIndex(0);
    p.BitLoad->click();
    EXPECT_EQ(p.PropGrid1->value(u"Title"), QStringLiteral("古い番組"));
    EXPECT_EQ(p.PropGrid2->value(u"DJ"), QStringLiteral("dj#key"));
    EXPECT_EQ(p.PropGrid2->value(u"DJView"), applyTrip(QStringLiteral("dj#key")));
    // With the flags missing, the program values are applied but the server group is not, so
    // Port=9000 is ignored.
    EXPECT_EQ(p.SpinPort->value(), 8000); // the server group's flag is off when missing
}

// A server-group preset stores type, server and port. After switching to Icecast with the fill-in,
// which puts StandardServer in the box, loading brings back SHOUTcast, cast.example and 9000
// unchanged.
TEST_F(FormGeneralTest, ServerPresetKeepsItsServerAndPort) {
    TFormGeneral& p = makePage({{QStringLiteral("127.0.0.1"), 8010}});
    p.EditServer->setCurrentText(QStringLiteral("cast.example"));
    p.SpinPort->setValue(9000);
    p.setServerType(TFormGeneral::TypeShoutcast, false);
    answerPresetDialog(QStringLiteral("S"), {true, false, false, false, false, false});
    p.BitRegisterClick();

    p.setServerType(TFormGeneral::TypeIcecast, true);
    ASSERT_EQ(p.EditServer->currentText(), StandardServer);
    p.ComboPreset->setCurrentIndex(0);
    p.BitLoadClick();
    EXPECT_EQ(p.serverType(), TFormGeneral::TypeShoutcast);
    EXPECT_EQ(p.EditServer->currentText(), QStringLiteral("cast.example"));
    EXPECT_EQ(p.SpinPort->value(), 9000);
}

// A name of only spaces keeps OK from accepting and raises one notice. The runner then returns
// false as Cancel, so no file is written and the combo stays empty.
TEST_F(FormGeneralTest, EmptyPresetNameIsRefused) {
    TFormGeneral& p = makePage();
    bool accepted = true;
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
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("preset.ini"))));
    EXPECT_EQ(p.ComboPreset->count(), 0);
}

// With nothing selected, delete leaves the file alone. Deleting A rewrites preset.ini at once and
// keeps B with its extra key. The combo drops A and selects nothing.
TEST_F(FormGeneralTest, DeleteRemovesThePresetFromTheFileAtOnce) {
    writeFile(QStringLiteral("preset.ini"), "[A]\r\nTitle=a\r\n\r\n[B]\r\nTitle=b\r\nExtra=kept\r\n");
    TFormGeneral& p = makePage();
    p.BitDeleteClick(); // nothing selected
    EXPECT_EQ(presetFile().sections(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));

    p.ComboPreset->setCurrentIndex(0);
    p.BitDelete->click();
    EXPECT_EQ(presetFile().sections(), QStringList{QStringLiteral("B")});
    EXPECT_EQ(presetFile().value(QStringLiteral("B"), QStringLiteral("Extra")), QStringLiteral("kept"));
    ASSERT_EQ(p.ComboPreset->count(), 1);
    EXPECT_EQ(p.ComboPreset->itemText(0), QStringLiteral("B"));
    EXPECT_EQ(p.ComboPreset->currentIndex(), -1);
}
