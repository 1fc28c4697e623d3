// Adding, editing and deleting accounts: the add and edit dialogs (one shape,
// two sets of texts) and the delete command.
#include "main_view.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <date/date.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <string>

#include "focus_scroll_area.h"
#include "global_config.h"
#include "page.h"
#include "style.h"
#include "text_field.h"

namespace {

QString tr(const char* key) { return QString::fromStdString(Config::tr(key)); }

// The translation keys of one dialog.
struct DialogKeys {
    const char* title;
    const char* label_acc_name;
    const char* label_login_name;
    const char* label_password;
    const char* label_comment;
    const char* cancel_btn;
    const char* save_btn;
    const char* acc_name_error;
    const char* login_name_error;
    const char* password_error;
    const char* failed_error;
};

constexpr DialogKeys ADD_KEYS{
    "MainView.add_account.dialog.title",      "MainView.add_account.label_acc_name",
    "MainView.add_account.label_login_name",  "MainView.add_account.label_password",
    "MainView.add_account.label_comment",     "MainView.add_account.dialog.cancel_btn",
    "MainView.add_account.dialog.save_btn",   "MainView.add_account.acc_name.error",
    "MainView.add_account.login_name.error",  "MainView.add_account.password.error",
    "MainView.add_account.failed.error",
};

constexpr DialogKeys EDIT_KEYS{
    "MainView.edit_account.dialog.title",     "MainView.edit_account.label_acc_name",
    "MainView.edit_account.label_login_name", "MainView.edit_account.label_password",
    "MainView.edit_account.label_comment",    "MainView.edit_account.dialog.cancel_btn",
    "MainView.edit_account.dialog.save_btn",  "MainView.edit_account.acc_name.error",
    "MainView.edit_account.login_name.error", "MainView.edit_account.password.error",
    "MainView.edit_account.failed.error",
};

// The dialog's content: `width` wide when the page has room for it, narrower
// only when the page is. Its fields scroll when they are taller than the page
// (a long comment grows its field without limit).
class AccountForm : public QWidget {
public:
    explicit AccountForm(int width) : width_(width) {
        setObjectName("account_form");
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        // A field that takes the keys from the keyboard is scrolled whole into view.
        scroll_ = new FocusScrollArea(this);
        scroll_->setObjectName("account_form_scroll");
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setFocusPolicy(Qt::NoFocus);  // the keys go to the fields
        scroll_->setWidgetResizable(true);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
        fields_ = new QWidget();
        column_ = new QVBoxLayout(fields_);
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(10);
        scroll_->setWidget(fields_);
        outer->addWidget(scroll_);
        // A field that grows asks the dialog to grow with it.
        fields_->installEventFilter(this);
    }

    void add_field(TextField* field, int stretch = 0) { column_->addWidget(field, stretch); }

    // The multi-line field grows with its text as long as the dialog has
    // room on the page; then it shows the whole lines that fit and scrolls
    // inside, its border whole. Where even its first lines do not fit (a small
    // window), the form scrolls and keeps the caret in view.
    void follow_caret(TextField* field) {
        growing_ = field;
        QPlainTextEdit* edit = field->text_edit();
        caret_edit_ = edit;
        QObject::connect(edit, &QPlainTextEdit::cursorPositionChanged, this, [this] {
            QTimer::singleShot(0, this, [this] { show_caret(); });
        });
    }

    QSize sizeHint() const override { return {width_, fields_->sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {0, std::min(fields_->minimumSizeHint().height(), 120)}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        fit_growing();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == fields_ && event->type() == QEvent::LayoutRequest) {
            fit_growing();
            updateGeometry();
        }
        if (watched == fields_ && event->type() == QEvent::Resize)
            QTimer::singleShot(0, this, [this] { show_caret(); });  // once the scroll range follows
        return QWidget::eventFilter(watched, event);
    }

private:
    // Caps the growing field at the whole lines that the page leaves room for.
    void fit_growing() {
        if (!growing_ || !growing_->text_edit()) return;
        Dialog* dlg = nullptr;
        for (QWidget* w = parentWidget(); w && !dlg; w = w->parentWidget()) dlg = qobject_cast<Dialog*>(w);
        Page* page = nullptr;
        for (QWidget* w = dlg; w && !page; w = w->parentWidget()) page = qobject_cast<Page*>(w);
        if (!dlg || !page || !dlg->isVisible()) return;
        // The form's height at most: the dialog's room less what the dialog
        // shows around the form.
        const int around = dlg->height() - height();
        const int form_room = page->dialog_room().height() - around;
        const int others = fields_->sizeHint().height() - growing_->height();
        const int field_chrome = growing_->height() - growing_->text_edit()->height();
        const qreal line = std::max<qreal>(1, growing_->line_height());
        const int lines = std::max(kMinLines, int((form_room - others - field_chrome - 1) / line));
        if (lines == cap_) return;
        cap_ = lines;
        growing_->set_multiline(true, kMinLines, lines);
    }

    void show_caret() {
        if (!caret_edit_ || !caret_edit_->hasFocus()) return;
        const QRect caret = caret_edit_->cursorRect();
        const QPoint top = caret_edit_->viewport()->mapTo(fields_, caret.topLeft());
        int bottom = top.y() + caret.height();
        // On the last line, the field's lower edge comes into view with the
        // caret: the field's border stays whole.
        if (caret.bottom() + caret_edit_->fontMetrics().lineSpacing() > caret_edit_->viewport()->height()) {
            QWidget* field = caret_edit_->parentWidget();
            bottom = field->mapTo(fields_, QPoint(0, field->height())).y();
        }
        const int mid = (top.y() + bottom) / 2;
        scroll_->ensureVisible(top.x(), mid, 0, bottom - mid + 1);
    }

    static constexpr int kMinLines = 5;
    int width_;
    int cap_ = 0;
    QPointer<TextField> growing_;
    QPointer<QPlainTextEdit> caret_edit_;
    QScrollArea* scroll_ = nullptr;
    QWidget* fields_ = nullptr;
    QVBoxLayout* column_ = nullptr;
};

// One opening of the add or edit dialog: the dialog and the controls that its
// handlers share.
struct AccountDialog {
    Dialog* dlg = nullptr;
    TextField* acc_name_field = nullptr;
    TextField* login_name_field = nullptr;
    TextField* password_field = nullptr;
    TextField* comment_field = nullptr;
    QPushButton* cancel_btn = nullptr;
    QPushButton* save_btn = nullptr;
};

// The content width: 80 % of the page's width (800 while the page has none),
// at most 800 and at least 420.
int dialog_width(const Page& page) {
    const int page_w = page.isVisible() && page.width() > 0 ? page.width() : 800;
    return std::max(420, std::min(page_w * 4 / 5, 800));
}

TextField* single_line_field(const QString& label, const char* name) {
    auto* field = new TextField(label);
    field->setObjectName(name);
    field->set_text_size(14);
    field->set_label_size(14);
    field->set_height(40);
    return field;
}

AccountDialog build_dialog(const Page& page, const DialogKeys& keys) {
    AccountDialog d;
    d.acc_name_field = single_line_field(tr(keys.label_acc_name), "acc_name_field");
    d.login_name_field = single_line_field(tr(keys.label_login_name), "login_name_field");
    d.password_field = single_line_field(tr(keys.label_password), "password_field");  // shown as typed
    d.comment_field = new TextField(tr(keys.label_comment));
    d.comment_field->setObjectName("comment_field");
    d.comment_field->set_multiline(true, 5, 0);
    d.comment_field->set_text_size(14);
    d.comment_field->set_alignment(Qt::AlignLeft);

    auto* form = new AccountForm(dialog_width(page));
    form->add_field(d.acc_name_field);
    form->add_field(d.login_name_field);
    form->add_field(d.password_field);
    form->add_field(d.comment_field, 1);
    form->follow_caret(d.comment_field);

    d.dlg = new Dialog();
    d.dlg->setObjectName("account_dialog");
    d.dlg->set_title(tr(keys.title), 14);
    d.dlg->set_content(form);
    d.cancel_btn = style::text_button(tr(keys.cancel_btn));
    d.cancel_btn->setObjectName("cancel_btn");
    d.save_btn = style::text_button(tr(keys.save_btn));
    d.save_btn->setObjectName("save_btn");
    d.dlg->add_action(d.cancel_btn);
    d.dlg->add_action(d.save_btn);
    return d;
}

// The four texts of a dialog without leading and trailing white space.
struct AccountTexts {
    std::string acc_name, login_name, password, comment;
};

AccountTexts trimmed_texts(const AccountDialog& d) {
    auto trimmed = [](const TextField* f) { return f->text().trimmed().toStdString(); };
    return {trimmed(d.acc_name_field), trimmed(d.login_name_field), trimmed(d.password_field),
            trimmed(d.comment_field)};
}

// One value that the edit dialog showed: the stored text and the field's text
// right after it was filled (an editor may write line ends its own way).
struct ShownValue {
    std::string stored;
    QString shown;
};

// Fills a field with a stored value and remembers both forms.
ShownValue show_value(TextField* field, const std::string& stored) {
    field->set_text(QString::fromStdString(stored));
    return {stored, field->text()};
}

// What goes back to the store for a field: the stored value exactly as it
// came while the field still holds what it showed; otherwise the trimmed text
// the user typed.
std::string value_to_save(const TextField* field, const ShownValue& value) {
    const QString text = field->text();
    return text == value.shown ? value.stored : text.trimmed().toStdString();
}

// The key of the first required text that is empty, or none.
const char* missing_text(const AccountTexts& t, const DialogKeys& keys) {
    if (t.acc_name.empty()) return keys.acc_name_error;
    if (t.login_name.empty()) return keys.login_name_error;
    if (t.password.empty()) return keys.password_error;
    return nullptr;
}

// The current UTC time as the store writes its times.
std::string utc_now() {
    return date::format("%Y-%m-%d %H:%M:%S", std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
}

// Runs one store call of a command. True when the store stored the change;
// otherwise the failure has been shown: the translated failure text with the
// store's message, or the error's own text when the call threw instead of
// answering (nothing was stored then either).
template <class Call>
bool store_answered_success(MainView& view, const char* failed_key, Call call) {
    OpResult result;
    try {
        result = call();
    } catch (const std::exception& e) {
        view._show_msg(e.what());
        return false;
    }
    if (!result.success) view._show_msg(Config::tr(failed_key) + " " + result.message);
    return result.success;
}

void open_dialog(Page& page, Dialog* dlg) {
    page.set_dialog(dlg);
    page.open(dlg);
    page.update();
}

}  // namespace

void MainView::add_account() {
    const AccountDialog d = build_dialog(page, ADD_KEYS);

    auto close_dlg = [this] {
        page.close(page.dialog());
        page.update();
    };
    auto on_save = [this, d, close_dlg] {
        const AccountTexts t = trimmed_texts(d);
        if (const char* key = missing_text(t, ADD_KEYS)) {
            _show_msg(Config::tr(key));
            return;
        }
        if (!store_answered_success(*this, ADD_KEYS.failed_error, [&] {
                return db.add_account(t.acc_name, t.login_name, t.password, t.comment);
            })) {
            close_dlg();
            return;
        }
        accounts.push_back({t.acc_name, t.login_name, t.password, t.comment, utc_now(), std::string()});
        const int idx = static_cast<int>(accounts.size()) - 1;
        close_dlg();
        list_rebuild();
        list_select(idx);
    };
    QObject::connect(d.cancel_btn, &QPushButton::clicked, d.cancel_btn, close_dlg);
    QObject::connect(d.save_btn, &QPushButton::clicked, d.save_btn, on_save);
    open_dialog(page, d.dlg);
}

void MainView::edit_account() {
    if (selected_index < 0 || static_cast<size_t>(selected_index) >= accounts.size()) {
        _show_msg(Config::tr("MainView.edit_account.msg"));
        return;
    }
    const int idx = selected_index;
    const AccountRow& row = accounts[static_cast<size_t>(idx)];
    // The row's key exactly as stored: a name with leading or trailing blanks
    // (an import can bring one) is sent as it is, or no row would match it.
    const std::string stored_name = row.acc_name;
    const std::optional<std::string> created_at = row.created_at;

    const AccountDialog d = build_dialog(page, EDIT_KEYS);
    d.acc_name_field->set_text(QString::fromStdString(row.acc_name));
    d.acc_name_field->set_locked(true);  // read-only, and shown so
    // A value that the user leaves alone goes back exactly as stored, as the
    // name does: trimming it, or the editor's own line ends, would change a
    // password or a comment that nobody touched.
    const ShownValue login_name = show_value(d.login_name_field, row.login_name);
    const ShownValue password = show_value(d.password_field, row.password);
    const ShownValue comment = show_value(d.comment_field, row.comment);

    auto close_dlg = [this] {
        page.close(page.dialog());
        page.update();
    };
    auto on_save = [this, d, close_dlg, idx, stored_name, created_at, login_name, password, comment] {
        if (const char* key = missing_text(trimmed_texts(d), EDIT_KEYS)) {
            _show_msg(Config::tr(key));
            return;
        }
        const AccountTexts t{stored_name, value_to_save(d.login_name_field, login_name),
                             value_to_save(d.password_field, password), value_to_save(d.comment_field, comment)};
        if (!store_answered_success(*this, EDIT_KEYS.failed_error, [&] {
                return db.update_account(stored_name, t.login_name, t.password, t.comment);
            })) {
            close_dlg();
            return;
        }
        if (static_cast<size_t>(idx) < accounts.size())
            accounts[static_cast<size_t>(idx)] = {stored_name, t.login_name, t.password, t.comment, created_at,
                                                  utc_now()};
        close_dlg();
        list_rebuild();
        list_select(idx);
    };
    QObject::connect(d.cancel_btn, &QPushButton::clicked, d.cancel_btn, close_dlg);
    QObject::connect(d.save_btn, &QPushButton::clicked, d.save_btn, on_save);
    open_dialog(page, d.dlg);
    // The name cannot be changed: the keys start in the login name.
    d.login_name_field->setFocus(Qt::PopupFocusReason);
}

void MainView::delete_account() {
    if (selected_index < 0 || static_cast<size_t>(selected_index) >= accounts.size()) {
        _show_msg(Config::tr("MainView.delete_account.msg1"));
        return;
    }
    const std::string acc_name = accounts[static_cast<size_t>(selected_index)].acc_name;
    if (!store_answered_success(*this, "MainView.delete_account.msg2", [&] { return db.delete_account(acc_name); }))
        return;
    accounts.erase(accounts.begin() + selected_index);
    list_select(selected_index - 1);
}
