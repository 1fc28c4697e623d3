// The settings dialog: language, time zone, database folder, export file and
// import file. Every change is written through the store at once and told in
// a snack bar; the dialog stays open until its Close button.
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <date/tz.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dropdown.h"
#include "global_config.h"
#include "main_view.h"
#include "page.h"
#include "scroll_column.h"
#include "style.h"
#include "text_field.h"

namespace {

QString tr(const char* key) { return QString::fromStdString(Config::tr(key)); }

// What one opening of the dialog shares between its handlers: the values as
// stored (compared with every new choice, taken over after a successful
// write) and the controls that show them.
struct SettingsState {
    std::string current_lang, current_tz, current_db_file, current_export_file, current_import_file;
    QPointer<Dropdown> lang_box, tz_box;
    QPointer<TextField> db_box, export_box, import_box;
};

std::string setting(const SysConfigMap& settings, const char* name, const char* fallback) {
    const auto it = settings.find(name);
    return it != settings.end() ? it->second : fallback;
}

// The zone drop-down's names: every zone and link of the time zone database
// that has a "/" and is not under "Etc/", in code-point order (byte order of
// the UTF-8 text). Read once; an unreadable database gives no names.
const std::vector<QString>& zone_names() {
    static std::optional<std::vector<QString>> names;
    if (names) return *names;
    std::vector<std::string> kept;
    try {
        const date::tzdb& db = date::get_tzdb();
        auto keep = [&kept](const std::string& name) {
            if (name.find('/') != std::string::npos && name.rfind("Etc/", 0) != 0) kept.push_back(name);
        };
        for (const auto& zone : db.zones) keep(zone.name());
#if !USE_OS_TZDB  // the system's database lists links among its zones
        for (const auto& link : db.links) keep(link.name());
#endif
    } catch (const std::exception&) {
        static const std::vector<QString> none;
        return none;
    }
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    std::vector<QString> out;
    out.reserve(kept.size());
    for (const std::string& name : kept) out.push_back(QString::fromStdString(name));
    names = std::move(out);
    return *names;
}

// The chosen folder joined with the database file's name, as UTF-8 text.
std::string db_file_in(const QString& folder) {
    const std::filesystem::path joined =
        std::filesystem::path(QDir::toNativeSeparators(folder).toStdU16String()) / "Lockfolio.db";
    return QString::fromStdU16String(joined.u16string()).toStdString();
}

// One setting's row: the desktop's label text, the control, and the picker
// button of a path. The control keeps its own width where the row has room
// for all three; in a narrower row it narrows, and where it would be too
// narrow to show a path the button moves below it, at its right end. A row
// without a button narrows as the rows with one do (`align_with`), so that
// the controls keep one width.
class SettingRow : public QWidget {
public:
    static constexpr int kSpacing = 10;
    static constexpr int kLabelWidth = 120;
    static constexpr int kNarrowest = 160;  // a narrower path field shows too little of its path

    SettingRow(QWidget* parent, QLabel* label, QWidget* control, int control_width, QWidget* button,
               QWidget* align_with = nullptr)
        : QWidget(parent),
          label_(label),
          control_(control),
          button_(button),
          align_with_(align_with),
          control_width_(control_width) {
        for (QWidget* w : {static_cast<QWidget*>(label_), control_, button_})
            if (w) w->setParent(this);
        if (label_) label_->setFixedWidth(kLabelWidth);
        control_->setMinimumWidth(0);
        control_->setMaximumWidth(QWIDGETSIZE_MAX);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QSize sizeHint() const override {
        const int w = lead() + control_width_ + button_room();
        return {w, heightForWidth(w)};
    }
    QSize minimumSizeHint() const override {
        return {lead() + std::max(std::min(control_width_, kNarrowest), button_ ? natural(button_).width() : 0),
                heightForWidth(lead() + kNarrowest)};
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const Placing p = place(width);
        return p.height;
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        const Placing p = place(width());
        if (label_) label_->setGeometry(p.label);
        control_->setGeometry(p.control);
        if (button_) button_->setGeometry(p.button);
    }

private:
    struct Placing {
        QRect label, control, button;
        int height = 0;
    };
    int lead() const { return label_ ? kLabelWidth + kSpacing : 0; }
    static QSize natural(const QWidget* w) { return w->sizeHint().expandedTo(w->minimumSize()).boundedTo(w->maximumSize()); }
    int button_room() const {
        const QWidget* b = button_ ? button_ : align_with_;
        return b ? kSpacing + natural(b).width() : 0;
    }

    Placing place(int width) const {
        Placing p;
        const int ch = natural(control_).height();
        const QSize bs = button_ ? natural(button_) : QSize();
        const int label_h = label_ ? std::max(0, label_->heightForWidth(kLabelWidth)) : 0;
        const int room = std::max(0, width - lead());
        const int inline_w = std::min(control_width_, room - button_room());
        const bool stacked = (button_ || align_with_) && inline_w < std::min(control_width_, kNarrowest);
        const int cw = stacked ? std::min(control_width_, room) : std::max(0, inline_w);
        const int line_h = std::max({ch, label_h, stacked ? 0 : bs.height()});
        p.control = QRect(lead(), (line_h - ch) / 2, cw, ch);
        if (label_) p.label = QRect(0, (line_h - label_h) / 2, kLabelWidth, label_h);
        if (!button_) {
            p.height = line_h;
        } else if (stacked) {
            p.button = QRect(lead() + cw - bs.width(), line_h + kSpacing / 2, bs.width(), bs.height());
            p.height = p.button.bottom() + 1;
        } else {
            p.button = QRect(lead() + cw + kSpacing, (line_h - bs.height()) / 2, bs.width(), bs.height());
            p.height = line_h;
        }
        return p;
    }

    QLabel* label_;
    QWidget* control_;
    QWidget* button_;
    QWidget* align_with_;
    int control_width_;
};

QString q(const std::string& text) { return QString::fromStdString(text); }

// Whether two texts name the same file. Where both exist, by the file they
// name (a link, another spelling of the same folder); otherwise as paths
// written alike: "." and ".." resolved, repeated separators dropped, and under
// Windows rules "\" taken as "/" and letter case ignored, as Windows does. A
// stored Windows path can mix both separators while a folder picker answers
// with "\" only.
bool same_file(const std::string& a, const std::string& b, bool windows_rules) {
    if (a == b) return true;
    const std::filesystem::path pa(QString::fromStdString(a).toStdU16String());
    const std::filesystem::path pb(QString::fromStdString(b).toStdU16String());
    std::error_code ec;
    if (std::filesystem::exists(pa, ec) && std::filesystem::exists(pb, ec)) {
        const bool same = std::filesystem::equivalent(pa, pb, ec);
        if (!ec) return same;
    }
    auto written = [windows_rules](const std::string& path) {
        QString p = QString::fromStdString(path);
        if (windows_rules) p.replace(QLatin1Char('\\'), QLatin1Char('/'));
        p = QDir::cleanPath(p);
        return windows_rules ? p.toCaseFolded() : p;
    };
    return written(a) == written(b);
}

}  // namespace

void MainView::_open_settings() {
    auto st = std::make_shared<SettingsState>();
    try {
        const SysConfigMap settings = db.get_sys_config();
        st->current_lang = setting(settings, "LANG", "en");
        st->current_tz = time_zone;
        st->current_db_file = db.get_db_file();
        st->current_export_file = setting(settings, "EXPORT_FILE", "");
        st->current_import_file = setting(settings, "IMPORT_FILE", "");
    } catch (const std::exception& e) {
        _show_msg(e.what());
        return;
    }

    // Desktop form: a 120-wide label before each 300-wide control. Phone
    // form: the label inside each 200-wide control.
    const bool phone = page.platform() == "android";
    auto* dlg = new Dialog();
    dlg->setObjectName("settings_dialog");
    // 520 wide where the window has room; narrower, and scrolling, where it has not.
    auto* scroll_column = new ScrollColumn(520, dlg);
    scroll_column->setObjectName("settings_content");
    QWidget* content = scroll_column->body();
    QVBoxLayout* column = scroll_column->column();

    // Each control is named for assistive technology by its label, inside it
    // on a phone or beside it on the desktop.
    auto dropdown = [&](const char* name, const char* label_key) {
        auto* box = new Dropdown(phone ? tr(label_key) : QString(), content);
        box->setObjectName(name);
        box->setAccessibleName(tr(label_key));
        box->set_label_size(12);
        box->set_text_size(12);
        box->set_width(phone ? 200 : 300);
        box->setFixedHeight(40);  // as tall as the path fields below
        return box;
    };
    auto path_field = [&](const char* name, const char* label_key) {
        auto* box = new TextField(phone ? tr(label_key) : QString(), content);
        box->setObjectName(name);
        box->setAccessibleName(tr(label_key));
        box->set_label_size(12);
        box->set_text_size(12);
        box->set_dense(true);
        box->set_height(40);
        box->set_width(phone ? 200 : 300);
        return box;
    };
    Dropdown* lang_box = st->lang_box = dropdown("lang_box", "MainView.open_settings.label_lang");
    Dropdown* tz_box = st->tz_box = dropdown("tz_box", "MainView.open_settings.label_tz");
    TextField* db_box = st->db_box = path_field("db_box", "MainView.open_settings.label_db_file");
    TextField* export_box = st->export_box = path_field("export_box", "MainView.open_settings.label_export_file");
    TextField* import_box = st->import_box = path_field("import_box", "MainView.open_settings.label_import_file");

    // One write through the store. A failure answer, or an error the store
    // lets through (which must not end the program from inside a handler),
    // is shown alone; the caller keeps its stored value then.
    auto write_setting = [this](const char* name, const std::string& new_value,
                                const std::optional<std::string>& old_value = std::nullopt) {
        try {
            const OpResult r = db.update_sys_config(name, old_value, new_value);
            if (r.success) return true;
            _show_msg(r.message);
        } catch (const std::exception& e) {
            _show_msg(e.what());
        }
        return false;
    };
    // A picked path that differs from the stored one is written and told.
    auto store_path = [this, write_setting](const char* name, const std::optional<std::string>& old_value,
                                            const std::string& new_value, const char* msg_key) {
        if (!write_setting(name, new_value, old_value)) return false;
        _show_msg(Config::tr(msg_key) + " " + new_value);
        return true;
    };

    // The two drop-downs store their setting as soon as the user picks a
    // value other than the stored one.
    lang_box->set_options(std::vector<Dropdown::Option>{{"en", "English"}, {"zh", "中文"}, {"fr", "Français"}});
    QObject::connect(lang_box, &Dropdown::value_changed, lang_box, [this, st, write_setting](const QString& key) {
        const std::string value = key.toStdString();
        if (value == st->current_lang) return;
        if (!write_setting("LANG", value)) return;
        st->current_lang = value;
        _show_msg(Config::tr("MainView.open_settings.msg1") + " " + value);
    });

    {
        const std::vector<QString>& zones = zone_names();
        tz_box->set_options(QStringList(zones.begin(), zones.end()));
    }
    QObject::connect(tz_box, &Dropdown::value_changed, tz_box, [this, st, write_setting](const QString& key) {
        const std::string value = key.toStdString();
        if (value == st->current_tz) return;
        if (!write_setting("TZ", value)) return;
        time_zone = value;
        st->current_tz = value;
        _show_msg(Config::tr("MainView.open_settings.msg5") + " " + value);
    });

    // The pickers of this opening; they stay in the page's overlay.
    auto* db_picker = new FilePicker();
    auto* export_picker = new FilePicker();
    auto* import_picker = new FilePicker();
    page.overlay().append(db_picker);
    page.overlay().append(export_picker);
    page.overlay().append(import_picker);
    page.update();

    const bool windows_paths = page.platform() == "windows";
    db_picker->on_result = [this, st, store_path, windows_paths](const FilePickerResultEvent& ev) {
        if (!ev.path || ev.path->isEmpty()) {
            if (st->db_box) st->db_box->set_text(q(st->current_db_file));
        } else {
            if (st->db_box) st->db_box->set_text(*ev.path);
            const std::string new_value = db_file_in(*ev.path);
            if (same_file(new_value, st->current_db_file, windows_paths)) {
                if (st->db_box) st->db_box->set_text(q(st->current_db_file));
            } else if (store_path("DB_FILE", st->current_db_file, new_value, "MainView.open_settings.msg2")) {
                st->current_db_file = new_value;
            }
        }
        page.update();
    };
    auto file_result = [this, st, store_path](QPointer<TextField> SettingsState::*box,
                                              std::string SettingsState::*current, const char* name,
                                              const char* msg_key) {
        return [this, st, store_path, box, current, name, msg_key](const std::optional<QString>& picked) {
            TextField* field = (*st).*box;
            if (!picked || picked->isEmpty()) {
                if (field) field->set_text(q((*st).*current));
            } else {
                if (field) field->set_text(*picked);
                const std::string new_value = picked->toStdString();
                if (new_value != (*st).*current && store_path(name, std::nullopt, new_value, msg_key))
                    (*st).*current = new_value;
            }
            page.update();
        };
    };
    export_picker->on_result = [handle = file_result(&SettingsState::export_box, &SettingsState::current_export_file,
                                                     "EXPORT_FILE", "MainView.open_settings.msg3")](
                                   const FilePickerResultEvent& ev) { handle(ev.path); };
    import_picker->on_result = [handle = file_result(&SettingsState::import_box, &SettingsState::current_import_file,
                                                     "IMPORT_FILE", "MainView.open_settings.msg4")](
                                   const FilePickerResultEvent& ev) {
        std::optional<QString> picked;
        if (ev.files && !ev.files->empty()) picked = ev.files->front().path;
        handle(picked);
    };

    // One row per setting: the desktop's label text, the control, the picker button.
    auto add_row = [&](const char* name, const char* label_key, QWidget* control, QPushButton* button,
                       QWidget* align_with = nullptr) {
        QLabel* label = nullptr;
        if (!phone) {
            label = new QLabel(tr(label_key));
            label->setObjectName(QString(name).replace("_row", "_label"));
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);  // a longer label takes a second line rather than losing its start
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        if (button) button->setAccessibleName(tr(label_key));  // it shows only its icon: the row's label names it
        auto* row_widget = new SettingRow(content, label, control, phone ? 200 : 300, button, align_with);
        row_widget->setObjectName(name);
        column->addWidget(row_widget);
    };
    auto picker_button = [&](const char* name, const char* icon, auto on_click) {
        auto* button = new style::ElevatedButton(" ", icon, {}, content);
        button->setObjectName(name);
        QObject::connect(button, &QPushButton::clicked, button, on_click);
        return button;
    };
    QPointer<FilePicker> db_p = db_picker, export_p = export_picker, import_p = import_picker;
    // Each picker opens in the folder of the path its field shows.
    auto shown_path = [](const QPointer<TextField>& box) { return box ? box->text() : QString(); };
    QPushButton* db_button = picker_button("db_picker_click", "folder_open", [db_p, st, shown_path] {
        if (db_p) db_p->get_directory_path(tr("MainView.open_settings.picker_db_title"), shown_path(st->db_box));
    });
    QPushButton* export_button = picker_button("export_picker_click", "file_open", [export_p, st, shown_path] {
        if (export_p)
            export_p->save_file(tr("MainView.open_settings.picker_export_title"), "Lockfolio.csv",
                                shown_path(st->export_box));
    });
    QPushButton* import_button = picker_button("import_picker_click", "file_open", [import_p, st, shown_path] {
        if (import_p)
            import_p->pick_files(tr("MainView.open_settings.picker_import_title"), {"csv"}, shown_path(st->import_box));
    });
    add_row("lang_row", "MainView.open_settings.label_lang", lang_box, nullptr, db_button);
    add_row("tz_row", "MainView.open_settings.label_tz", tz_box, nullptr, db_button);
    add_row("db_row", "MainView.open_settings.label_db_file", db_box, db_button);
    add_row("export_row", "MainView.open_settings.label_export_file", export_box, export_button);
    add_row("import_row", "MainView.open_settings.label_import_file", import_box, import_button);
    // Tab goes along the rows: each path field, then its picker button.
    {
        QWidget* const chain[] = {lang_box,           tz_box,        db_box->editor(), db_button,
                                  export_box->editor(), export_button, import_box->editor(), import_button};
        for (size_t i = 1; i < std::size(chain); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
    }

    dlg->set_modal(true);
    dlg->set_title(tr("MainView.open_settings.title"));
    dlg->set_content(scroll_column);
    auto* close_btn = style::text_button(tr("MainView.open_settings.close_btn"));
    close_btn->setObjectName("close_dlg");
    QPointer<Dialog> self = dlg;
    QObject::connect(close_btn, &QPushButton::clicked, close_btn, [this, self] {
        page.close(self);
        page.update();
    });
    dlg->add_action(close_btn);
    QWidget::setTabOrder(import_button, close_btn);  // the action after the rows

    lang_box->set_value(q(st->current_lang));
    tz_box->set_value(q(st->current_tz));
    db_box->set_text(q(st->current_db_file));
    export_box->set_text(q(st->current_export_file));
    import_box->set_text(q(st->current_import_file));

    page.set_dialog(dlg);
    page.open(dlg);
    page.update();
}
