// The login screen against a real store (real key derivation, so each login
// takes a moment): its look, the window on Windows and Android, failure and
// retry, Enter and click, and dropped double submissions.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QChildEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

#include "db_service.h"
#include "global_config.h"
#include "login_view.h"
#include "page.h"
#include "style.h"
#include "text_field.h"
#include "ui_test_support.h"

namespace {

// Counts the snack bars a page is given.
struct BarCounter : QObject {
    int bars = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::ChildAdded && qobject_cast<SnackBar*>(static_cast<QChildEvent*>(e)->child())) ++bars;
        return false;
    }
};

struct LoginFixture : ::testing::Test {
    QTemporaryDir tmp;
    std::unique_ptr<DatabaseService> db;
    std::unique_ptr<Page> page;

    void SetUp() override { Config::CURRENT_LANG = "en"; }
    void TearDown() override {
        page.reset();  // views first, then the store they use
        db.reset();
        Config::CURRENT_LANG = "en";
    }

    void start(const char* platform) {
        page.reset();
        db = std::make_unique<DatabaseService>(tmp.path().toStdString());
        page = std::make_unique<Page>(platform);
        page->emplace_view<LoginView>(*page, *db);
        page->show();
    }
    QLineEdit* field() { return page->findChild<QLineEdit*>("password"); }
    QPushButton* button() { return page->findChild<QPushButton*>("login_btn"); }
    // The main window has replaced the login card and set its own title.
    bool on_main_view() { return !field() && page->title() == "Lockfolio"; }

    // Makes a store whose master password is `password`.
    void make_store(const std::string& password) {
        DatabaseService first(tmp.path().toStdString());
        ASSERT_TRUE(first.open_or_init(password).success);
    }
};

}  // namespace

TEST_F(LoginFixture, ScreenShowsCardHeadingMaskedFieldAndButton) {
    start("linux");
    EXPECT_EQ(page->title(), "Lockfolio Login");
    EXPECT_EQ(page->bgcolor(), style::color("BLUE_GREY_50"));

    auto* heading = page->findChild<QLabel*>("heading");
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->text(), "Login");
    EXPECT_TRUE(heading->font().bold());
    EXPECT_EQ(heading->font().pixelSize(), 22);

    ASSERT_TRUE(field());
    auto* labelled = page->findChild<TextField*>("password_field");
    ASSERT_TRUE(labelled);
    EXPECT_EQ(labelled->label(), "Master Password");
    EXPECT_EQ(labelled->line_edit(), field());
    EXPECT_EQ(field()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(labelled->width(), 280);
    EXPECT_EQ(page->focusWidget(), field());

    auto* reveal = field()->findChild<QAction*>("reveal");
    ASSERT_TRUE(reveal);
    reveal->trigger();
    EXPECT_EQ(field()->echoMode(), QLineEdit::Normal);
    reveal->trigger();
    EXPECT_EQ(field()->echoMode(), QLineEdit::Password);

    ASSERT_TRUE(button());
    EXPECT_EQ(button()->text(), "Login");
    EXPECT_EQ(button()->size(), QSize(280, 42));

    auto* card = page->findChild<QFrame*>("card");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->width(), 340);
    EXPECT_TRUE(card->isAncestorOf(field()));
    EXPECT_TRUE(card->graphicsEffect());  // the shadow

    // Centred on the page, pushed 20 below the middle by its 40 top margin.
    page->resize(480, 400);
    QCoreApplication::processEvents();
    const QRect on_page(card->mapTo(page.get(), QPoint()), card->size());
    EXPECT_NEAR(on_page.center().x(), page->width() / 2, 1);
    EXPECT_NEAR(on_page.center().y(), page->height() / 2 + 20, 1);
}

// On the narrowest phones the card gives up its side room first, then part of its
// padding; it never runs past the window's edge, its field and button keep their
// width, and where there is room it is as before.
TEST_F(LoginFixture, CardStaysInsideANarrowPhoneWindow) {
    start("android");
    auto* card = page->findChild<QFrame*>("card");
    ASSERT_TRUE(card);
    auto* labelled = page->findChild<TextField*>("password_field");
    ASSERT_TRUE(labelled);
    // The page keeps 10 free on each side.
    for (const auto& [width, card_width] : {std::pair{320, 300}, {360, 340}, {400, 340}, {800, 340}}) {
        SCOPED_TRACE(width);
        page->resize(width, 568);
        QCoreApplication::processEvents();
        ASSERT_EQ(page->width(), width);
        const QRect on_page(card->mapTo(page.get(), QPoint()), card->size());
        EXPECT_TRUE(page->rect().contains(on_page)) << on_page.x() << "," << on_page.width();
        EXPECT_EQ(card->width(), card_width);
        EXPECT_NEAR(on_page.center().x(), page->width() / 2, 1);
        for (QWidget* w : {static_cast<QWidget*>(labelled), static_cast<QWidget*>(button())}) {
            const QRect r(w->mapTo(card, QPoint()), w->size());
            EXPECT_TRUE(card->rect().contains(r)) << w->objectName().toStdString();
            EXPECT_EQ(w->width(), 280) << w->objectName().toStdString();
        }
    }
}

TEST_F(LoginFixture, FirstRunWithEmptyPasswordReachesMainViewAndSizesWindowOnWindowsOnly) {
    struct Case {
        const char* platform;
        bool by_enter;
    };
    for (Case c : {Case{"windows", false}, Case{"android", true}}) {
        SCOPED_TRACE(c.platform);
        QTemporaryDir dir;
        tmp.swap(dir);
        start(c.platform);
        const bool windows = QString(c.platform) == "windows";
        if (windows) {
            EXPECT_EQ(page->size(), QSize(480, 400));
            EXPECT_EQ(page->resizable(), false);
            EXPECT_EQ(page->minimumSize(), page->maximumSize());
            EXPECT_TRUE(QFileInfo(page->icon()).isAbsolute());
            EXPECT_TRUE(page->icon().endsWith("/assets/icon.ico"));
        } else {
            EXPECT_FALSE(page->window_width());
            EXPECT_FALSE(page->window_height());
            EXPECT_FALSE(page->resizable());
            EXPECT_TRUE(page->icon().isEmpty());
        }

        ASSERT_TRUE(field()->text().isEmpty());
        if (c.by_enter)
            QTest::keyClick(field(), Qt::Key_Return);
        else
            QTest::mouseClick(button(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return on_main_view(); }, 15000));
        EXPECT_EQ(page->snack_bar(), nullptr);
        EXPECT_TRUE(QFileInfo::exists(tmp.path() + "/Lockfolio.conf"));

        if (windows) {
            EXPECT_EQ(page->size(), QSize(800, 600));
            EXPECT_EQ(page->resizable(), true);
            EXPECT_LT(page->minimumWidth(), 800);
        } else {
            EXPECT_FALSE(page->window_width());
            EXPECT_FALSE(page->resizable());
        }
        // What the login set on the page stays for the main window.
        EXPECT_EQ(page->bgcolor(), style::color("BLUE_GREY_50"));
        tmp.swap(dir);
        page.reset();
    }
}

TEST_F(LoginFixture, WrongPasswordShowsStoreMessageKeepsTextAndRetrySucceeds) {
    make_store("right");
    const std::string expected = DatabaseService(tmp.path().toStdString()).open_or_init("wrong").message;
    start("windows");

    QTest::keyClicks(field(), "wrong");
    QTest::keyClick(field(), Qt::Key_Enter);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->snack_bar() != nullptr; }, 15000));
    EXPECT_EQ(page->snack_text().toStdString(), expected);
    EXPECT_EQ(page->snack_bar()->duration(), 4000);
    EXPECT_EQ(field()->text(), "wrong");
    EXPECT_EQ(page->size(), QSize(480, 400));  // still the login window

    field()->selectAll();
    QTest::keyClicks(field(), "right");
    QTest::mouseClick(button(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return on_main_view(); }, 15000));
    EXPECT_EQ(page->size(), QSize(800, 600));
}

// After a failed attempt, started with a click that took the focus to the
// button, the next keys reach the field again: the old text is kept, selected,
// and typing replaces it.
TEST_F(LoginFixture, AfterAFailureTheKeysGoToTheFieldAndEnterSubmitsTheNewText) {
    make_store("right");
    start("windows");
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    ASSERT_EQ(QApplication::focusWidget(), field());

    QTest::keyClicks(QApplication::focusWidget(), "wrong");
    QTest::mouseClick(button(), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), button());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->snack_bar() != nullptr; }, 15000));
    EXPECT_EQ(QApplication::focusWidget(), field());
    EXPECT_EQ(field()->text(), "wrong");

    QTest::keyClicks(QApplication::focusWidget(), "right");
    EXPECT_EQ(field()->text(), "right");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    ASSERT_TRUE(QTest::qWaitFor([&] { return on_main_view(); }, 15000));
}

// Tab moves from the field past its show-password control to the button,
// which shows a focus ring and logs in on Enter, Return or Space.
TEST_F(LoginFixture, TabToTheButtonAndItsKeysLogIn) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(ui_test::key_name(key));
        QTemporaryDir dir;
        tmp.swap(dir);
        start("windows");
        page->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
        const QImage unfocused = button()->grab().toImage();

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), page->findChild<QWidget*>("reveal_btn"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), button());
        EXPECT_NE(button()->grab().toImage(), unfocused);  // the ring

        QTest::keyClick(QApplication::focusWidget(), key);
        ASSERT_TRUE(QTest::qWaitFor([&] { return on_main_view(); }, 15000));
        tmp.swap(dir);
        page.reset();
    }
}

TEST_F(LoginFixture, SubmissionsWhileAnAttemptRunsAreDropped) {
    make_store("right");
    start("windows");
    BarCounter counter;
    page->installEventFilter(&counter);

    QTest::keyClicks(field(), "wrong");
    QTest::mouseClick(button(), Qt::LeftButton);
    QTest::keyClick(field(), Qt::Key_Return);  // both arrive while the first attempt derives its key
    QTest::mouseClick(button(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->snack_bar() != nullptr; }, 15000));

    // Store calls run one after another, so had the two extra submissions been
    // taken, their answers would come before this attempt's.
    field()->selectAll();
    QTest::keyClicks(field(), "right");
    QTest::mouseClick(button(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return on_main_view(); }, 15000));
    EXPECT_EQ(counter.bars, 1);
    EXPECT_EQ(page->controls().size(), 1);  // one main window
    page->removeEventFilter(&counter);
}

TEST_F(LoginFixture, ClosingTheWindowWhileAnAttemptRunsWaitsForItAndEndsQuietly) {
    make_store("right");
    start("windows");
    QTest::keyClicks(field(), "right");
    QTest::mouseClick(button(), Qt::LeftButton);
    page.reset();  // the window closes while the key is still being derived
    // Its answer, had it been left queued, would now reach a view that is gone.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The attempt ran to its end before the window went: the store is open.
    EXPECT_EQ(db->get_accounts(true).size(), 3u);
}
