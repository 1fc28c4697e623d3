#include "main_view.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <date/date.h>
#include <date/tz.h>

#include <limits>
#include <sstream>
#include <stdexcept>

#include "account_list.h"
#include "global_config.h"
#include "page.h"
#include "style.h"
#include "wrap_label.h"

namespace {

constexpr const char* TIME_FORMAT = "%Y-%m-%d %H:%M:%S";

QString tr(const char* key) { return QString::fromStdString(Config::tr(key)); }

// The stored text "%Y-%m-%d %H:%M:%S", read as UTC, written in the named zone.
// A text that is not such a time, or a zone the time zone database does not
// know, gives the stored text unchanged.
std::string convert_utc_time(const std::string& utc_time_str, const std::string& zone_name) {
    if (utc_time_str.empty()) return "";
    std::istringstream in(utc_time_str);
    date::sys_seconds utc{};
    // date's parser trips a false "may be used uninitialized" in GCC 12.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
    in >> date::parse(TIME_FORMAT, utc);
#pragma GCC diagnostic pop
    if (in.fail() || in.peek() != std::char_traits<char>::eof()) return utc_time_str;
    try {
        const date::zoned_seconds local(zone_name, utc);
        return date::format(TIME_FORMAT, local);
    } catch (const std::exception&) {  // zone not in the database
        return utc_time_str;
    }
}

}  // namespace

std::string MainView::utc_to_local_time(const std::string& utc_time_str) const {
    return convert_utc_time(utc_time_str, time_zone);
}

namespace {

// A label that shows its text as typed: account values are never read as markup.
QLabel* plain_label(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QFont pixel_font(QFont font, int pixel_size) {
    font.setPixelSize(pixel_size);
    return font;
}

// The one control that a layout adds to the page, `layout`, filling it: a
// column with the default spacing of 10.
QWidget* page_layout(QVBoxLayout*& column) {
    auto* layout = new QWidget();
    layout->setObjectName("layout");
    layout->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column = new QVBoxLayout(layout);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    return layout;
}

QFrame* rule(QWidget* parent, const QString& color, const char* name) {
    auto* line = new QFrame(parent);
    line->setObjectName(name);
    line->setFixedHeight(1);
    line->setStyleSheet(QString("QFrame#%1 { background: %2; border: none; }").arg(name, color));
    return line;
}

}  // namespace

MainView::MainView(Page& page_, DatabaseService& db_) : page(page_), db(db_) {
    page.set_title(tr("MainView.title"));
    // Reading the accounts decrypts every stored field: an error there (a
    // field that does not decrypt, a lost connection) is told on the page,
    // which the login has already cleared, instead of leaving it blank.
    try {
        accounts = db.get_accounts(true);
        const SysConfigMap settings = db.get_sys_config();
        const auto tz = settings.find("TZ");
        time_zone = tz != settings.end() ? tz->second : "America/Toronto";
    } catch (const std::exception& e) {
        _show_msg(e.what());
        return;
    }

    spare_ = std::make_unique<QWidget>();
    filter_checkbox = new QCheckBox(spare_.get());
    filter_checkbox->setObjectName("filter_checkbox");
    filter_text_field = new QLineEdit(spare_.get());
    filter_text_field->setObjectName("filter_text_field");
    filter = false;
    filter_text = "";
    selected_index = 0;

    acc_list = new AccountList(spare_.get());
    acc_list->setObjectName("acc_list");
    acc_list->setAccessibleName(tr("MainView.build_ui_android.upper_panel"));  // the phone's heading above it
    // A click on a line and the move keys select alike.
    QObject::connect(acc_list, &AccountList::row_chosen, acc_list, [this](int row) { list_select(row); });
    build_detail_card();

    const QString& platform = page.platform();
    if (platform == "android") {
        build_ui_android();
    } else if (platform == "windows") {
        build_ui_win();
    } else {
        _show_msg("Error: This platform is not supported.");
        return;
    }
    list_rebuild();
    list_select(selected_index);
    page.update();
}

MainView::~MainView() = default;

void MainView::build_detail_card() {
    detail_column = new QWidget(spare_.get());
    detail_column->setObjectName("detail_column");
    auto* column = new QVBoxLayout(detail_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // Every value wraps, inside a word where it must, so that a long name,
    // login name or password is always readable whole.
    auto wrap_label = [&](const char* name, const QFont& font, bool selectable) {
        auto* label = new WrapLabel({}, detail_column);
        label->setObjectName(name);
        label->setFont(font);
        label->set_selectable(selectable);
        return label;
    };

    // Label lines: monospace, so that the padded labels end in one column. The
    // shared list's first family has CJK glyphs two cells wide, which keeps
    // Chinese labels in line; it draws accented Latin letters wider than one
    // cell, though, so the other languages (French "Créé le") take a Latin
    // monospace family first.
    const QString platform_family = page.platform() == "windows" ? "Consolas" : "monospace";
    QStringList families = style::monospace_families(platform_family);
    if (Config::CURRENT_LANG != "zh") {
        families = QStringList{platform_family, QStringLiteral("DejaVu Sans Mono")} + families;
        families.removeDuplicates();
    }
    QFont mono;
    mono.setFamilies(families);
    mono.setStyleHint(QFont::Monospace);
    mono = pixel_font(mono, 15);

    QFont bold = pixel_font(detail_column->font(), 22);
    bold.setBold(true);
    details_.name = wrap_label("detail_name", bold, false);
    column->addWidget(details_.name);
    column->addWidget(rule(detail_column, style::css(style::color("OUTLINE_VARIANT")), "detail_divider"));

    details_.login_name = wrap_label("detail_login_name", mono, true);
    details_.password = wrap_label("detail_password", mono, true);
    details_.password->setStyleSheet("color: " + style::css(style::color("BLUE_700")) + ";");
    details_.created_at = wrap_label("detail_created_at", mono, true);
    details_.updated_at = wrap_label("detail_updated_at", mono, true);
    details_.comment_label = wrap_label("detail_comment_label", mono, false);
    for (QLabel* line : {details_.login_name, details_.password, details_.created_at, details_.updated_at,
                         details_.comment_label})
        column->addWidget(line);

    // The comment in the default font; the area takes the rest of the height
    // and scrolls a long comment.
    auto* area = new QScrollArea(detail_column);
    area->setObjectName("detail_comment_area");
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A Tab stop (the keys scroll it), named by its label, with a focus ring.
    area->setAccessibleName(tr("MainView.list_select.comment").trimmed());
    area->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }" +
                        style::focus_ring_sheet("QScrollArea#detail_comment_area"));
    auto* comment = new WrapLabel;  // its text starts at the top, however tall the area
    comment->setObjectName("detail_comment");
    comment->setFont(pixel_font(comment->font(), 15));
    comment->set_selectable(true);
    details_.comment = comment;
    area->setWidget(comment);
    column->addWidget(area, 1);

    // The white card: padding 20, square corners, a soft shadow below.
    detail_card = new QFrame(spare_.get());
    detail_card->setObjectName("detail_card");
    detail_card->setStyleSheet("QFrame#detail_card { background: #FFFFFF; border: none; border-radius: 0; }");
    auto* padding = new QVBoxLayout(detail_card);
    padding->setContentsMargins(20, 20, 20, 20);
    padding->addWidget(detail_column);
    style::apply_shadow(detail_card, {4, 1, style::with_opacity(0.2, style::color("BLACK")), {0, 2}});
}

void MainView::list_rebuild() {
    acc_list->rows().set_rows(accounts, selected_index);
}

void MainView::list_select(int idx) {
    selected_index = idx;
    // The lines are made anew only when the rows changed; otherwise only the
    // highlight moves, which keeps a large list fast and its scroll position.
    if (acc_list->rows().shows(accounts))
        acc_list->rows().set_highlighted(idx);
    else
        list_rebuild();

    std::string name, login_name, password, created_at, updated_at, comment;
    if (idx >= 0 && static_cast<size_t>(idx) < accounts.size()) {
        const AccountRow& row = accounts[static_cast<size_t>(idx)];
        name = row.acc_name;
        login_name = row.login_name;
        password = row.password;
        comment = row.comment;
        created_at = utc_to_local_time(row.created_at.value_or(""));
        updated_at = utc_to_local_time(row.updated_at.value_or(""));
        acc_list->scrollTo(acc_list->model()->index(idx, 0));
    }
    auto labelled = [](const char* key, const std::string& value) {
        return tr(key) + ": " + QString::fromStdString(value);
    };
    details_.name->set_text(QString::fromStdString(name));
    details_.login_name->set_text(labelled("MainView.list_select.login_name", login_name));
    details_.password->set_text(labelled("MainView.list_select.password", password));
    details_.created_at->set_text(labelled("MainView.list_select.created_at", created_at));
    details_.updated_at->set_text(labelled("MainView.list_select.updated_at", updated_at));
    details_.comment_label->set_text(tr("MainView.list_select.comment") + ": ");
    details_.comment->set_text(QString::fromStdString(comment));
    page.update();
}

void MainView::_show_msg(const std::string& msg) {
    page.open(new SnackBar(QString::fromStdString(msg), 4000));
    page.update();
}

void MainView::setup_filter_controls() {
    filter_checkbox->setChecked(false);
    filter_checkbox->setFixedHeight(24);
    QObject::connect(filter_checkbox, &QCheckBox::clicked, filter_checkbox,
                     [this](bool checked) { _on_filter_check(checked); });
    filter_text_field->setMaxLength(std::numeric_limits<int>::max());  // not Qt's default of 32767
    // Both stand beside the "Filter" text, which names them.
    filter_text_field->setAccessibleName(tr("MainView.build_ui_win.filter.label"));
    filter_checkbox->setAccessibleName(tr("MainView.build_ui_win.filter.label"));
    // 150 wide where the row has room; narrower where the window leaves less.
    filter_text_field->setFixedHeight(24);
    filter_text_field->setMaximumWidth(150);
    filter_checkbox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);  // the field gives way, not the box
    filter_text_field->setFont(pixel_font(filter_text_field->font(), 12));
    filter_text_field->setTextMargins(8 - 2, 0, 8 - 2, 0);  // the frame adds its own 2
    filter_text_field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QObject::connect(filter_text_field, &QLineEdit::textEdited, filter_text_field,
                     [this](const QString& text) { _on_filter_input(text.toStdString()); });
}

void MainView::build_ui_win() {
    QVBoxLayout* column = nullptr;
    QWidget* layout = page_layout(column);

    // Toolbar: ten icon buttons, left to right, each named after its handler.
    struct Button {
        const char* icon;
        const char* tooltip_key;
        const char* handler;
        void (MainView::*on_click)();
    };
    static constexpr Button BUTTONS[] = {
        {"search", "MainView.build_ui_win.IconButton.Search", "search_account", &MainView::search_account},
        {"view_list", "MainView.build_ui_win.IconButton.ShowAll", "_show_all_accounts", &MainView::_show_all_accounts},
        {"add", "MainView.build_ui_win.IconButton.Add", "add_account", &MainView::add_account},
        {"edit", "MainView.build_ui_win.IconButton.Edit", "edit_account", &MainView::edit_account},
        {"delete", "MainView.build_ui_win.IconButton.Delete", "delete_account", &MainView::delete_account},
        {"save_as", "MainView.build_ui_win.IconButton.Export", "_export_data", &MainView::_export_data},
        {"restore_page", "MainView.build_ui_win.IconButton.Import", "_import_data", &MainView::_import_data},
        {"settings", "MainView.build_ui_win.IconButton.settings", "_open_settings", &MainView::_open_settings},
        {"password", "MainView.build_ui_win.IconButton.Gen_PW", "_gen_pass", &MainView::_gen_pass},
        {"view_comfy_alt", "MainView.build_ui_win.IconButton.About", "_show_about", &MainView::_show_about},
    };
    auto* toolbar = new QWidget(layout);
    toolbar->setObjectName("toolbar");
    auto* buttons = new QHBoxLayout(toolbar);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(4);
    for (const Button& b : BUTTONS) {
        auto* button = style::icon_button(b.icon, tr(b.tooltip_key), style::color("ON_SURFACE_VARIANT"),
                                          24, toolbar);
        button->setObjectName(b.handler);
        QObject::connect(button, &QToolButton::clicked, button,
                         [this, on_click = b.on_click] { (this->*on_click)(); });
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    column->addWidget(toolbar);

    auto* main_area = new QHBoxLayout();
    main_area->setSpacing(10);
    column->addLayout(main_area, 1);

    // Left: the filter row, a divider, the list and a bottom rule, in a grey frame.
    auto* left_panel = new QFrame(layout);
    left_panel->setObjectName("left_panel");
    left_panel->setStyleSheet("QFrame#left_panel { border: 1px solid #9E9E9E; }");
    auto* left = new QVBoxLayout(left_panel);
    left->setContentsMargins(1, 1, 1, 1);
    left->setSpacing(5);

    setup_filter_controls();
    auto* acc_filter = new QWidget(left_panel);
    acc_filter->setObjectName("acc_filter");
    acc_filter->setFixedHeight(24 + 4);
    auto* filter_row = new QHBoxLayout(acc_filter);
    filter_row->setContentsMargins(5, 4, 0, 0);
    filter_row->setSpacing(4);
    auto* filter_label = plain_label(acc_filter, "filter_label");
    filter_label->setText(tr("MainView.build_ui_win.filter.label"));
    filter_label->setFont(pixel_font(filter_label->font(), 12));
    filter_label->setFixedHeight(24);
    filter_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);  // level with the text of its field
    filter_row->addWidget(filter_label);

    filter_row->addWidget(filter_text_field, 1);

    filter_row->addWidget(filter_checkbox);
    filter_row->addStretch();  // takes only what the field leaves beyond its 150
    left->addWidget(acc_filter);

    left->addWidget(rule(left_panel, style::css(style::color("OUTLINE")), "filter_divider"));
    left->addWidget(acc_list, 1);
    left->addWidget(rule(left_panel, style::css(style::color("GREY")), "bottom_rule"));
    // One third and two thirds of the width, whatever the contents ask for.
    left_panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    main_area->addWidget(left_panel, 1);

    // Right: the white details card on pale yellow, in a grey frame.
    auto* right_panel = new QFrame(layout);
    right_panel->setObjectName("right_panel");
    right_panel->setStyleSheet("QFrame#right_panel { background: #FFF9C4; border: 1px solid #9E9E9E; }");
    auto* right = new QVBoxLayout(right_panel);
    // The card fills the panel; the band left around it is just the room its
    // shadow needs to show (more below, where the shadow falls).
    right->setContentsMargins(2, 1, 2, 4);
    right->addWidget(detail_card);
    right_panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    main_area->addWidget(right_panel, 2);

    // Tab in reading order: the toolbar, the filter row, the list.
    QWidget::setTabOrder(toolbar->findChild<QWidget*>("_show_about"), filter_text_field);
    QWidget::setTabOrder(filter_text_field, filter_checkbox);
    QWidget::setTabOrder(filter_checkbox, acc_list);

    page.add(layout, 1);
}

QWidget* MainView::page_layout(QVBoxLayout*& column) { return ::page_layout(column); }
