/*
 * Exercises TDialogInstantBBS, the dialog around a board::InstantBoard, mostly through its owner
 * view: a QWebEngineView whose page the tests read and drive with JavaScript. SetUp builds a
 * temporary program folder with two designs, a bbs.ini and a small message catalogue, and points
 * ProgramFolder at it. It then makes the board, with a lambda that always yields an empty
 * optional, and the dialog with recorders for played sounds and asked questions, and waits for the
 * first address search to end. evaluate waits for the asynchronous result of runJavaScript, and
 * listenerPosts sends raw HTTP to the board's own port. TearDown destroys the dialog before the
 * board and then uninstalls the catalogue.
 */
#include "ui/board/DialogInstantBBS.h"
#include "board/InstantBoard.h"
#include "core/MessageCatalogue.h"
#include "core/ProgramFolder.h"
#include "support/Controls.h"
#include "support/SocketClient.h"
#include "support/WaitUntil.h"
#include "support/WriteFile.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace velmaru;
using velmaru::test::control;

namespace {

// Copies the shipped design folder, and a second design "night" whose head says so.
bool copyDesigns(const QString& program) {
    // The source path is joined to the macro at compile time; `program` must end in a slash, since
    // the paths are joined directly.
    const QString from = QStringLiteral(VELMARU_SOURCE_DIR "/data/bbs/template/");
    const QString to = program + QStringLiteral("bbs/template/");
    if (!QDir().mkpath(to + QStringLiteral("standard")) || !QDir().mkpath(to + QStringLiteral("night")))
        return false;
    for (const QString& name : QDir(from + QStringLiteral("standard")).entryList(QDir::Files)) {
        // Every file goes into both designs, with standard.dsn renamed night.dsn in the second.
        const QString night = name == QStringLiteral("standard.dsn") ? QStringLiteral("night.dsn") : name;
        // QFile::copy does not overwrite, so this needs a fresh folder; the first failure returns
        // false.
        if (!QFile::copy(from + QStringLiteral("standard/") + name,
                         to + QStringLiteral("standard/") + name) ||
            !QFile::copy(from + QStringLiteral("standard/") + name, to + QStringLiteral("night/") + night))
            return false;
    }
    QFile head(to + QStringLiteral("night/head.html"));
    if (!head.open(QIODevice::Append))
        return false;
    // The marker appended to the night design's head lets a test tell which design the view shows.
    head.write("<p id=\"night\">night design</p>\n");
    return QFile::copy(from + QStringLiteral("finish.html"), to + QStringLiteral("finish.html"));
}

class DialogInstantBBSTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        // Kept with a trailing slash, since every path below is joined onto it directly.
        const QString program = root.path() + QStringLiteral("/");
        ASSERT_TRUE(copyDesigns(program));
        test::writeFile(program + QStringLiteral("Empty.ini"), "");
        test::writeFile(program + QStringLiteral("bbs.ini"), "[General]\r\nDesign=standard.dsn\r\n");
        ProgramFolder::setPath(program);
        ASSERT_TRUE(ProgramFolder::runWriteTest());
        // Each message key maps to a plain marker, so tests compare `told` against the markers and
        // not the shipped texts.
        catalogue = MessageCatalogue::fromText(QStringLiteral("MSG_BBS_NEED_INIT=NEED_INIT\nMSG_ERROR=ERROR\n"
                                                              "MSG_INVALID_BBS_OWNER_WRITE=OWNER_WRITE\n"));
        // The catalogue is installed by address, so TearDown must uninstall it before the member
        // is destroyed.
        MessageCatalogue::install(&catalogue);

        instant = std::make_unique<board::InstantBoard>(
            program, [](const QByteArray&, const CancelToken&) { return std::optional<QByteArray>(); }, 0);
        dialog =
            std::make_unique<TDialogInstantBBS>(*instant, [this](const QString& path) { sounds << path; });
        dialog->setAsk(
            [this](QMessageBox::Icon, const QString&, const QString& text, QMessageBox::StandardButtons) {
                told << text;
                // Every question returns `answer`, true unless a test sets it to false.
                return answer;
            });
        // ownerView() is null when the plugin that provides the view did not load.
        ASSERT_NE(dialog->ownerView(), nullptr) << "the owner-view plugin did not load";
        view = qobject_cast<QWebEngineView*>(dialog->ownerView()->widget());
        ASSERT_NE(view, nullptr);
        bool searched = false;
        QObject::connect(instant.get(), &board::InstantBoard::addressFound, [&searched] { searched = true; });
        dialog->show();
        // The first showing's address search ends at once here: the maker's service is not reached.
        ASSERT_TRUE(test::waitUntil([&] { return searched && dialog->isEnabled(); }));
    }

    void TearDown() override {
        dialog.reset();
        instant.reset();
        MessageCatalogue::install(nullptr);
    }

    // The value of a script run in the owner view's page.
    QVariant evaluate(const QString& script) {
        std::optional<QVariant> result;
        // The callback fills `result`, and waitUntil runs the event loop until it arrives.
        view->page()->runJavaScript(script, [&result](const QVariant& value) { result = value; });
        EXPECT_TRUE(test::waitUntil([&] { return result.has_value(); })) << script.toStdString();
        // EXPECT, not ASSERT, so that on a timeout the helper still returns, with an invalid
        // QVariant.
        return result.value_or(QVariant());
    }
    QString shownText() {
        // An empty string while the page has no body yet, so polling before the page loads is
        // harmless.
        return evaluate(QStringLiteral("document.body ? document.body.innerText : ''")).toString();
    }
    bool shows(const QString& text) {
        return test::waitUntil([&] { return shownText().contains(text); });
    }

    void listenerPosts(const QByteArray& form) {
        test::SocketClient client("127.0.0.1", instant->port());
        // A bare HTTP/1.1 POST to the board's own port, with Content-Length taken from the form's
        // byte count.
        ASSERT_TRUE(client.send("POST /write.cgi HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                QByteArray::number(form.size()) + "\r\n\r\n" + form));
        // Waits for the board's reply before returning.
        client.readReply();
    }

    // A mouse click on the page's first element matching `selector`, as the DJ would make it.
    void clickOn(const QString& selector) {
        // The script scrolls the element into view and returns its centre in viewport coordinates,
        // or an empty array when nothing matches.
        const QVariantList box =
            evaluate(QStringLiteral("(function(){var e=document.querySelector('%1');if(!e)return [];"
                                    "e.scrollIntoView();var r=e.getBoundingClientRect();"
                                    "return [r.left+r.width/2,r.top+r.height/2];})()")
                         .arg(selector))
                .toList();
        ASSERT_EQ(box.size(), 2) << selector.toStdString();
        const QPoint point(qRound(box.at(0).toDouble()), qRound(box.at(1).toDouble()));
        // Mouse events are sent to the view's focus proxy, the child widget that receives input
        // for a QWebEngineView.
        QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, point);
    }

    QTemporaryDir root;
    MessageCatalogue catalogue;
    std::unique_ptr<board::InstantBoard> instant;
    std::unique_ptr<TDialogInstantBBS> dialog;
    QWebEngineView* view = nullptr;
    QStringList told;
    QStringList sounds;
    bool answer = true;
};

} // namespace

TEST_F(DialogInstantBBSTest, TheDjStartsPostsDeletesAndSeesListenersPosts) {
    control<QPushButton>(dialog.get(), "BitReload")->click();
    // Reload before the board is set up asks only the need-init question.
    EXPECT_EQ(told, QStringList{QStringLiteral("NEED_INIT")});

    control<QLineEdit>(dialog.get(), "EditTitle")->setText(QStringLiteral("今夜の掲示板"));
    control<QPushButton>(dialog.get(), "BitReset")->click();
    ASSERT_TRUE(shows(QStringLiteral("今夜の掲示板")));

    // The DJ's own post, through the owner view's form.
    evaluate(QStringLiteral("document.querySelector('[name=FROM]').value='DJ';"
                            "document.querySelector('[name=MESSAGE]').value='こんばんは';"
                            "document.querySelector('form [type=submit]').click();"));
    // Two lines once the DJ's post is in: the one already there and the post, which is marked
    // MASTER at its end.
    ASSERT_TRUE(test::waitUntil([this] { return instant->board().lines().size() == 2; }));
    EXPECT_TRUE(instant->board().lines().at(1).endsWith(QStringLiteral("\tMASTER")));
    EXPECT_EQ(instant->settings().MasterName, QStringLiteral("DJ"));
    ASSERT_TRUE(shows(QStringLiteral("こんばんは")));
    // The form keeps the DJ's name for the next post.
    EXPECT_TRUE(test::waitUntil([this] {
        return evaluate(QStringLiteral("document.querySelector('[name=FROM]').value")) ==
               QStringLiteral("DJ");
    }));

    // A listener's post appears without a reload, with its markup as text.
    listenerPosts(
        "FROM=%E3%83%AA%E3%82%B9%E3%83%8A%E3%83%BC&MESSAGE=%3Cscript%3Ewindow.pwned%3D1%3C%2Fscript%3Ehi");
    ASSERT_TRUE(shows(QStringLiteral("<script>window.pwned=1</script>hi")));
    // The markup is shown as text and its script never ran.
    EXPECT_EQ(evaluate(QStringLiteral("typeof window.pwned")), QStringLiteral("undefined"));
    // A listener's post plays notify.wav once.
    EXPECT_EQ(sounds, QStringList{ProgramFolder::file(QStringLiteral("notify.wav"))});

    // A delete link acts only when the DJ clicks it, not when a script does.
    evaluate(QStringLiteral("document.querySelector('a[href=\"tavik://delete/2/\"]').click()"));
    // A delete started by script must have no effect; the 300 ms of events give it time to act if
    // it were going to.
    test::runEventsFor(std::chrono::milliseconds(300));
    EXPECT_EQ(instant->board().lines().size(), 3);
    EXPECT_NE(instant->board().lines().at(2), QStringLiteral("2\t"));
    clickOn(QStringLiteral("a[href=\"tavik://delete/2/\"]"));
    // A real mouse click on the same link empties post 2, leaving only its number and a tab.
    ASSERT_TRUE(test::waitUntil([this] { return instant->board().lines().at(2) == QStringLiteral("2\t"); }));
    EXPECT_TRUE(test::waitUntil([this] {
        const QString text = shownText();
        return !text.contains(QStringLiteral("window.pwned")) && text.contains(QStringLiteral("こんばんは"));
    })) << shownText().toStdString();
}

TEST_F(DialogInstantBBSTest, AnOwnerPostThatFailsTheCheckIsAskedAbout) {
    control<QLineEdit>(dialog.get(), "EditTitle")->setText(QStringLiteral("空の投稿"));
    control<QPushButton>(dialog.get(), "BitReset")->click();
    ASSERT_TRUE(shows(QStringLiteral("空の投稿")));
    answer = false;
    evaluate(QStringLiteral("document.querySelector('[name=MESSAGE]').value='';"
                            "document.querySelector('form [type=submit]').click();"));
    // An empty owner post fails the check and asks; answered No, nothing is added.
    ASSERT_TRUE(test::waitUntil([this] { return told.contains(QStringLiteral("OWNER_WRITE")); }));
    EXPECT_EQ(instant->board().lines().size(), 1);
}

TEST_F(DialogInstantBBSTest, TheTitleEditAndTheDesignChangeTheOwnerView) {
    control<QPushButton>(dialog.get(), "BitReset")->click();
    auto* edit = control<QPushButton>(dialog.get(), "ToggleButton1");
    auto* title = control<QLineEdit>(dialog.get(), "EditTitle");
    // The title can be edited only while ToggleButton1 is in edit mode.
    EXPECT_FALSE(title->isEnabled());
    edit->click();
    EXPECT_EQ(edit->text(), QStringLiteral("編集終了"));
    EXPECT_TRUE(title->isEnabled());
    title->setText(QStringLiteral("改題"));
    edit->click();
    EXPECT_EQ(edit->text(), QStringLiteral("編集"));
    EXPECT_FALSE(title->isEnabled());
    // Ending the edit writes the new title to the board and shows it in the view.
    EXPECT_EQ(instant->board().title(), QStringLiteral("改題"));
    ASSERT_TRUE(shows(QStringLiteral("改題")));

    auto* designs = control<QComboBox>(dialog.get(), "ComboDesign");
    const int night = designs->findText(QStringLiteral("night.dsn"));
    ASSERT_GE(night, 0);
    designs->setCurrentIndex(night);
    // Choosing the night design reloads the view with the marker added by copyDesigns.
    ASSERT_TRUE(shows(QStringLiteral("night design")));
    dialog.reset();
    // The chosen design is found in the board's settings once the dialog is destroyed.
    EXPECT_EQ(instant->settings().Design, QStringLiteral("night.dsn"));
}
