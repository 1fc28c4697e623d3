// The password generator dialog, driven through its real controls.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>

#include <string>

#include "dropdown.h"
#include "page.h"
#include "text_field.h"
#include "ui_test_support.h"

namespace {

using namespace ui_test;

// Compared whole: NO_CLASS is what the password field holds when the pool is empty, and COPIED is
// the snack bar text after a copy; the language test expects both unchanged under every language.
const QString NO_CLASS = QStringLiteral("请至少选择一种字符类型！");
const QString COPIED = QStringLiteral("密码已复制到剪贴板！");
// The symbols field's text on each opening; with LETTERS and DIGITS it makes up the pools that
// only_from checks passwords against.
const QString DEFAULT_SYMBOLS = QStringLiteral("!?#$%&@*()[]^<->+_=:");
const QString LETTERS = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
const QString DIGITS = QStringLiteral("0123456789");

// Every character of text is one of allowed.
::testing::AssertionResult only_from(const QString& text, const QString& allowed) {
    // Goes by QChar, so each UTF-16 unit must appear in allowed; an empty text passes, and a
    // failure names the first stray character.
    for (QChar c : text)
        if (!allowed.contains(c)) return ::testing::AssertionFailure() << "'" << QString(c).toStdString() << "' in " << text.toStdString();
    return ::testing::AssertionSuccess();
}

// One TempStore serves every test of the suite, while each test gets a fresh "windows" Window with
// the generator already open, so dialog state never carries from one test to the next.
class GenPassDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { store_ = new TempStore; }
    static void TearDownTestSuite() { delete store_; }
    static inline TempStore* store_ = nullptr;

    void SetUp() override {
        w_ = std::make_unique<Window>("windows");
        w_->open(*store_->db);
        // Every test starts with the dialog open; a failed ASSERT inside this helper returns from
        // the helper only.
        open_generator();
    }

    void open_generator() {
        // Opens it as a person would, through the toolbar button; processEvents lets the dialog
        // appear before it is looked for.
        QTest::mouseClick(w_->find<QToolButton>("_gen_pass"), Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_NE(dialog(), nullptr);
    }
    // Null once the dialog is closed, which the tests use to tell that Close worked.
    Dialog* dialog() { return w_->top_dialog(); }
    template <class W>
    W* find(const char* name) { return w_->in_dialog<W>(name); }
    QString password() { return find<TextField>("password_field")->text(); }
    QSlider* slider() { return find<QSlider>("length_slider"); }
    QCheckBox* box(const char* name) { return find<QCheckBox>(name); }
    // For example "11110" means upper, lower, digits and symbols ticked and look-alikes not
    // excluded, the state on opening.
    QString boxes() {  // the five boxes as a person reads them, ticked = 1
        QString s;
        for (const char* name : {"uppercase_cb", "lowercase_cb", "digits_cb", "symbols_cb", "exclude_similar_cb"})
            s += box(name)->isChecked() ? '1' : '0';
        return s;
    }
    void click(const char* name) {
        QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    void generate() { click("generate_btn"); }
    // The click lands on the indicator's centre as the style computes it, not on the label; each
    // call toggles the box, so ticking twice restores it.
    void tick(const char* name) {  // a click on the box itself
        QCheckBox* b = box(name);
        QStyleOptionButton opt;
        opt.initFrom(b);
        const QRect indicator = b->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, b);
        QTest::mouseClick(b, Qt::LeftButton, {}, indicator.center());
    }
    // Opens the drop-down's list and clicks the option.
    void choose_preset(const QString& name) {
        auto* dropdown = find<Dropdown>("preset_dropdown");
        dropdown->showPopup();
        QCoreApplication::processEvents();
        QAbstractItemView* list = dropdown->view();
        // findText gives -1 for an unknown name, so the index is invalid and the assertion below
        // stops the helper before any click.
        const QModelIndex index = list->model()->index(dropdown->findText(name), 0);
        ASSERT_TRUE(index.isValid()) << name.toStdString();
        // Clicks the row in the open list's viewport so the choice goes through the popup like a
        // person's, then checks it took.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        QCoreApplication::processEvents();
        ASSERT_EQ(dropdown->currentText(), name);
    }
    // Edits the inner line edit by keys: select all and Backspace empty it, then the text is
    // typed; an empty text leaves the field empty.
    void set_symbols(const QString& text) {
        auto* edit = find<QLineEdit>("symbols_field_edit");
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    std::unique_ptr<Window> w_;
};

TEST_F(GenPassDialogTest, OpensModalWithFirstPresetAndSixteenCharacterPassword) {
    // The second pass runs the same checks after every setting was changed and the dialog
    // reopened, proving nothing is remembered.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening ? "reopened after changes" : "first opening");
        EXPECT_TRUE(dialog()->modal());
        EXPECT_EQ(find<QLabel>("dialog_title")->text(), "Password Generator");
        EXPECT_EQ(password().size(), 16);
        EXPECT_TRUE(only_from(password(), LETTERS + DIGITS + DEFAULT_SYMBOLS));
        EXPECT_TRUE(find<TextField>("password_field")->read_only());
        EXPECT_EQ(slider()->value(), 16);
        EXPECT_EQ(find<QLabel>("length_value")->text(), "16");
        EXPECT_EQ(find<Dropdown>("preset_dropdown")->currentText(), "Random with symbols");
        EXPECT_EQ(boxes(), "11110");
        EXPECT_EQ(find<QLineEdit>("symbols_field_edit")->text(), DEFAULT_SYMBOLS);

        // Change everything, close, open again: nothing is remembered.
        choose_preset("Numeric PIN");
        tick("exclude_similar_cb");
        set_symbols("xyz");
        // End moves the slider to its maximum, 50.
        QTest::keyClick(slider(), Qt::Key_End);
        click("close_btn");
        EXPECT_EQ(dialog(), nullptr);
        // Reopened for the second pass; after it the reopened dialog is left for the fixture's
        // teardown.
        open_generator();
    }
}

TEST_F(GenPassDialogTest, PresetSetsBoxesAndLengthAndGeneratesAtOnceKeepingSymbols) {
    struct Case {
        const char* preset;
        const char* boxes;
        int length;
        QString allowed;
    };
    const Case cases[] = {
        {"Numeric PIN", "00100", 6, DIGITS},
        {"Random without symbols", "11100", 16, LETTERS + DIGITS},
        {"Random with symbols", "11110", 16, LETTERS + DIGITS + "~"},
    };
    // Set once before the loop: the symbols field keeps "~" through every preset, while the
    // look-alikes box ticked here is cleared by the first preset.
    set_symbols("~");
    tick("exclude_similar_cb");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        // Each round untoggles symbols and drops the length to 4 by Home, so the preset must
        // restore both; the changed password shows it generates at once.
        tick("symbols_cb");  // hand changes that the preset undoes
        QTest::keyClick(slider(), Qt::Key_Home);
        const QString before = password();
        choose_preset(c.preset);
        EXPECT_EQ(boxes(), c.boxes);
        EXPECT_EQ(slider()->value(), c.length);
        EXPECT_EQ(find<QLabel>("length_value")->text(), QString::number(c.length));
        EXPECT_NE(password(), before);
        EXPECT_EQ(password().size(), c.length);
        EXPECT_TRUE(only_from(password(), c.allowed));
        EXPECT_EQ(find<QLineEdit>("symbols_field_edit")->text(), "~");
    }
}

// Excluding look-alikes takes 0 out of the digits, leaving 1 to 9; five 50-character passwords
// then give many chances for a 0 to show.
TEST_F(GenPassDialogTest, PinWithoutLookAlikesHasDigitsOneToNine) {
    choose_preset("Numeric PIN");
    tick("exclude_similar_cb");
    generate();
    EXPECT_EQ(password().size(), 6);
    EXPECT_TRUE(only_from(password(), "123456789"));
    QTest::keyClick(slider(), Qt::Key_End);
    for (int i = 0; i < 5; ++i) {
        generate();
        ASSERT_EQ(password().size(), 50);
        EXPECT_TRUE(only_from(password(), "123456789"));
    }
}

TEST_F(GenPassDialogTest, SymbolsFieldTextAtGenerateTimeIsThePool) {
    // All three start ticked, so this turns them off and leaves symbols alone; the pool "ab|O"
    // loses | and O to the exclusion, leaving only a and b.
    for (const char* name : {"uppercase_cb", "lowercase_cb", "digits_cb"}) tick(name);
    set_symbols("ab|O");
    tick("exclude_similar_cb");
    QTest::keyClick(slider(), Qt::Key_End);
    generate();
    EXPECT_EQ(password().size(), 50);
    EXPECT_TRUE(only_from(password(), "ab"));
}

TEST_F(GenPassDialogTest, SliderMovesWithMouseAndKeysWithoutChangingThePassword) {
    QSlider* s = slider();
    const QString shown = password();
    struct Step {
        const char* what;
        std::function<void()> act;
        int value;
    };
    // Traced: Home gives 4, Right 5, End 50, Left 49, so the range is 4 to 50 by ones; a click
    // near either end jumps straight to that end.
    const Step steps[] = {
        {"Home", [&] { QTest::keyClick(s, Qt::Key_Home); }, 4},
        {"Right", [&] { QTest::keyClick(s, Qt::Key_Right); }, 5},
        {"End", [&] { QTest::keyClick(s, Qt::Key_End); }, 50},
        {"Left", [&] { QTest::keyClick(s, Qt::Key_Left); }, 49},
        {"click at the left end", [&] { QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(1, s->height() / 2)); }, 4},
        {"click at the right end",
         [&] { QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(s->width() - 2, s->height() / 2)); }, 50},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(s->value(), step.value) << step.what;
        EXPECT_EQ(find<QLabel>("length_value")->text(), QString::number(step.value)) << step.what;
        EXPECT_EQ(password(), shown) << step.what;
    }
    // The length takes effect at the next generation.
    for (auto [key, length] : {std::pair{Qt::Key_Home, 4}, std::pair{Qt::Key_End, 50}}) {
        QTest::keyClick(s, key);
        generate();
        EXPECT_EQ(password().size(), length);
        // Seen whole: the field grows to the wrapped lines instead of scrolling.
        QCoreApplication::processEvents();
        QPlainTextEdit* edit = find<TextField>("password_field")->text_edit();
        ASSERT_NE(edit, nullptr) << "a field that wraps";
        EXPECT_EQ(edit->verticalScrollBar()->maximum(), 0);
    }
}

TEST_F(GenPassDialogTest, CopyPutsExactlyThePasswordOnTheClipboardAndStaysOpen) {
    // A value set beforehand, so a copy that did not happen would be seen.
    QGuiApplication::clipboard()->setText("earlier");
    const QString shown = password();
    click("copy_btn");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), shown);
    EXPECT_EQ(w_->page.snack_text(), COPIED);
    ASSERT_NE(w_->page.snack_bar(), nullptr);
    // The snack bar stays 4000 ms.
    EXPECT_EQ(w_->page.snack_bar()->duration(), 4000);
    EXPECT_NE(dialog(), nullptr);
    EXPECT_EQ(password(), shown);
}

TEST_F(GenPassDialogTest, EmptyPoolShowsTheNoClassMessageAndCopyLeavesTheClipboard) {
    struct Case {
        const char* what;
        std::function<void()> empty_the_pool;
    };
    // The cases build on each other in order: the second's preset turns everything back on before
    // leaving symbols only, and the third relies on that symbols-only state.
    const Case cases[] = {
        {"all four classes off",
         [&] { for (const char* b : {"uppercase_cb", "lowercase_cb", "digits_cb", "symbols_cb"}) tick(b); }},
        {"symbols only, field emptied",
         [&] {
             choose_preset("Random with symbols");
             for (const char* b : {"uppercase_cb", "lowercase_cb", "digits_cb"}) tick(b);
             set_symbols("");
         }},
        {"symbols only, all look-alikes excluded",
         [&] {
             set_symbols("O0lI|");
             tick("exclude_similar_cb");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.empty_the_pool();
        generate();
        EXPECT_EQ(password(), NO_CLASS);
        // An empty pool shows its message in the field, not in the snack bar.
        EXPECT_EQ(w_->page.snack_text(), "") << "an empty pool is no error";
        // Copy must leave this value untouched while the field holds the message.
        QGuiApplication::clipboard()->setText("kept");
        click("copy_btn");
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
        EXPECT_EQ(w_->page.snack_text(), "");
        EXPECT_NE(dialog(), nullptr);
    }
    // A password again: Copy works again.
    choose_preset("Numeric PIN");
    click("copy_btn");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), password());
    EXPECT_EQ(w_->page.snack_text(), COPIED);
}

TEST_F(GenPassDialogTest, OnlyCloseEndsIt) {
    auto* scrim = w_->page.findChild<QWidget*>("scrim");
    ASSERT_NE(scrim, nullptr);
    // Clicks near the scrim's corner, outside the dialog; neither that nor Escape in the password
    // or the slider closes it.
    QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::keyClick(find<TextField>("password_field")->editor(), Qt::Key_Escape);
    QTest::keyClick(slider(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_TRUE(dialog()->is_open());
    click("close_btn");
    EXPECT_TRUE(w_->page.open_dialogs().isEmpty());
}

TEST_F(GenPassDialogTest, TextsAreTheSameInEveryLanguage) {
    for (const char* lang : {"zh", "fr"}) {
        SCOPED_TRACE(lang);
        // The Language object lives for one round; the dialog is closed and reopened so it is
        // built under that language, yet its texts and the copy message stay as they are.
        Language language(lang);
        click("close_btn");
        open_generator();
        EXPECT_EQ(find<QLabel>("dialog_title")->text(), "Password Generator");
        EXPECT_EQ(find<QPushButton>("generate_btn")->text(), "Generate");
        EXPECT_EQ(box("exclude_similar_cb")->text(), "Exclude similar looking characters (O, 0, l, I, |)");
        EXPECT_EQ(find<QPushButton>("close_btn")->text(), "Close");
        click("copy_btn");
        EXPECT_EQ(w_->page.snack_text(), COPIED);
    }
}

}  // namespace
