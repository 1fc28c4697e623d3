// The export and import dialogs: each warns about what will happen, shows the
// file that the store will use (changed only in the settings), lets the user
// choose the mode and hands the work to the store.
#include "main_view.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QStringList>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>

#include "check_box.h"
#include "global_config.h"
#include "page.h"
#include "scroll_column.h"
#include "style.h"
#include "wrap_label.h"

namespace {

QString tr(const char* key) { return QString::fromStdString(Config::tr(key)); }

// The widest that a warning's lines grow before they wrap.
constexpr int MAX_TEXT_WIDTH = 600;

// A wrapping label that asks for the width of its longest line (up to
// MAX_TEXT_WIDTH), so that a dialog grows to show each line whole where it
// can; QLabel alone asks for a narrow guess and wraps short lines too.
class WarningLabel : public QLabel {
public:
    explicit WarningLabel(const QString& text) : QLabel(text) { setWordWrap(true); }
    QSize sizeHint() const override {
        int natural = 0;
        if (textFormat() == Qt::MarkdownText) {
            QTextDocument doc;
            doc.setDefaultFont(font());
            doc.setDocumentMargin(0);
            doc.setMarkdown(text());
            natural = int(std::ceil(doc.idealWidth()));
        } else {
            natural = fontMetrics().boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft, text()).width();
        }
        const int width = std::min(natural + 1, MAX_TEXT_WIDTH);
        return {width, heightForWidth(width)};
    }
};

QLabel* text_label(const QString& text, const char* name) {
    auto* label = new WarningLabel(text);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The file's location: a path may hold no blank, so it breaks inside its
// names where it is longer than the line, and is always shown whole.
QLabel* location_label(const QString& text, const char* name) {
    auto* label = new WrapLabel(text);
    label->setObjectName(name);
    QFont font = label->font();
    font.setPixelSize(10);
    label->setFont(font);
    return label;
}

// A control indented by 8 on the left, below its radio button.
QWidget* indented(QWidget* control) {
    auto* box = new QWidget();
    auto* margin = new QVBoxLayout(box);
    margin->setContentsMargins(8, 0, 0, 0);
    margin->addWidget(control);
    return box;
}

// Markdown in which every line of the text shows as written: each line break
// becomes a hard line break (Markdown would join two lines into one paragraph
// and turn an empty line into a paragraph gap), so an empty line shows as one.
QString markdown_keeping_lines(QString text) {
    return text.replace(QStringLiteral("\n"), QStringLiteral("\\\n"));
}

// A setting's value, or the empty text when it is absent.
std::string setting(DatabaseService& db, const char* name) {
    const SysConfigMap settings = db.get_sys_config();
    const auto it = settings.find(name);
    return it != settings.end() ? it->second : std::string();
}

Dialog* warning_dialog(const char* name, const char* title_key) {
    auto* dlg = new Dialog();
    dlg->setObjectName(name);
    dlg->set_modal(true);
    dlg->set_title(tr(title_key), 20, true);
    dlg->set_actions_alignment(Qt::AlignRight);
    return dlg;
}

void add_actions(Dialog* dlg, const char* cancel_key, const std::function<void()>& close_dlg,
                 const char* confirm_key, const std::function<void()>& confirm) {
    auto* cancel_btn = style::text_button(tr(cancel_key));
    cancel_btn->setObjectName("cancel_btn");
    QObject::connect(cancel_btn, &QPushButton::clicked, cancel_btn, close_dlg);
    auto* confirm_btn = style::text_button(tr(confirm_key));
    confirm_btn->setObjectName("confirm_btn");
    QObject::connect(confirm_btn, &QPushButton::clicked, confirm_btn, confirm);
    dlg->add_action(cancel_btn);
    dlg->add_action(confirm_btn);
}

}  // namespace

void MainView::_export_data() {
    std::string export_file;
    try {
        export_file = setting(db, "EXPORT_FILE");
    } catch (const std::exception& e) {
        _show_msg(e.what());
        return;
    }

    // The mode: "Encrypt" (the start) or "No Encrypt", each with its warning.
    // It scrolls in a window too low for it.
    auto* encrypt_radio = new ScrollColumn(0);
    encrypt_radio->setObjectName("encrypt_radio");
    QVBoxLayout* column = encrypt_radio->column();
    auto* radio_yes = new QRadioButton(QStringLiteral("Encrypt"));
    radio_yes->setObjectName("radio_encrypt");
    radio_yes->setChecked(true);
    auto* radio_no = new QRadioButton(QStringLiteral("No Encrypt"));
    radio_no->setObjectName("radio_no_encrypt");
    auto* group = new QButtonGroup(encrypt_radio);
    group->addButton(radio_yes);
    group->addButton(radio_no);
    // Each span ends with its own line break, so each stands on a line of its own.
    const QString encrypted_spans =
        tr("MainView.export_data.span1") + tr("MainView.export_data.span2") + tr("MainView.export_data.span3");
    const QString plain_spans =
        tr("MainView.export_data.span5") + tr("MainView.export_data.span6") + tr("MainView.export_data.span7");
    column->addWidget(radio_yes);
    column->addWidget(indented(text_label(encrypted_spans, "encrypted_warning")));
    column->addWidget(radio_no);
    column->addWidget(indented(text_label(plain_spans, "plain_warning")));
    column->addWidget(indented(location_label(
        "(" + tr("MainView.export_data.location") + " " + QString::fromStdString(export_file) + ")",
        "export_location")));

    Dialog* dlg = warning_dialog("export_dialog", "MainView.export_data.title");
    dlg->set_content(encrypt_radio);

    auto close_dlg = [this] {
        page.close(page.dialog());
        page.update();
    };
    auto do_export = [this, radio_yes, close_dlg] {
        const bool enc_flag = radio_yes->isChecked();
        OpResult result;
        try {
            result = db.export_csv(enc_flag);
        } catch (const std::exception& e) {
            // Such as a stored field that does not decrypt in a plain export:
            // told, and the dialog stays open for Cancel.
            _show_msg(e.what());
            return;
        }
        _show_msg(result.message);  // success or failure alike
        close_dlg();
    };
    add_actions(dlg, "MainView.export_data.cancel_btn", close_dlg, "MainView.export_data.confirm_btn", do_export);

    page.open(dlg);
    page.update();
}

void MainView::_import_data() {
    auto close_dlg = [this] {
        page.close(page.dialog());
        page.update();
    };
    std::string source_file;
    try {
        source_file = setting(db, "IMPORT_FILE");
    } catch (const std::exception& e) {
        _show_msg(e.what());
        return;
    }

    // It scrolls in a window too low for it.
    auto* content = new ScrollColumn(0);
    content->setObjectName("import_content");
    QVBoxLayout* column = content->column();
    // Ticked: the file holds encrypted fields. The label stands on three lines.
    QCheckBox* encrypt_checkbox = check_box(tr("MainView.import_data.label"), true);
    encrypt_checkbox->setObjectName("encrypt_checkbox");
    column->addWidget(encrypt_checkbox);
    auto* warning = new WarningLabel(markdown_keeping_lines(tr("MainView.import_data.markdown")));
    warning->setObjectName("import_warning");
    warning->setTextFormat(Qt::MarkdownText);
    column->addWidget(warning);
    column->addWidget(location_label(tr("MainView.import_data.location") + " " + QString::fromStdString(source_file),
                                     "import_location"));

    Dialog* dlg = warning_dialog("import_dialog", "MainView.import_data.title");
    dlg->set_content(content);

    auto do_import = [this, encrypt_checkbox, close_dlg] {
        const bool enc_flag = encrypt_checkbox->isChecked();
        OpResult result;
        try {
            result = db.import_csv(enc_flag);
        } catch (const std::exception& e) {
            _show_msg(e.what());
            return;
        }
        // Whatever the outcome: the filter goes off and the stored accounts
        // show again. A reload that fails has told its error already.
        if (!_reload_all_accounts()) return;
        _show_msg(result.message);
        close_dlg();
    };
    add_actions(dlg, "MainView.import_data.cancel_btn", close_dlg, "MainView.import_data.confirm_btn", do_import);

    page.open(dlg);
    page.update();
}
