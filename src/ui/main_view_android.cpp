// The main window laid out for a phone: a spacer at the top, an upper panel
// with the heading and the account list, a lower panel with the details card,
// and a bottom bar with search, show-all and a pop-up menu that carries the
// other commands. The phone has no filter row and no tooltips.
#include "main_view.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProxyStyle>
#include <QToolButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <iterator>

#include "account_list.h"
#include "global_config.h"
#include "page.h"
#include "style.h"

namespace {

QString tr(const char* key) { return QString::fromStdString(Config::tr(key)); }

// The menu's entries, top to bottom; a null key stands for the divider line.
struct MenuEntry {
    const char* text_key;
    const char* icon;
    const char* handler;
    void (MainView::*on_click)();
};
constexpr MenuEntry MENU[] = {
    {"MainView.build_ui_android.PopupMenuButton.add", "add", "add_account", &MainView::add_account},
    {"MainView.build_ui_android.PopupMenuButton.edit", "edit", "edit_account", &MainView::edit_account},
    {"MainView.build_ui_android.PopupMenuButton.delete", "delete", "delete_account", &MainView::delete_account},
    {nullptr, nullptr, nullptr, nullptr},
    {"MainView.build_ui_android.PopupMenuButton.settings", "settings", "_open_settings", &MainView::_open_settings},
    {"MainView.build_ui_android.PopupMenuButton.Gen_PW", "password", "_gen_pass", &MainView::_gen_pass},
    {"MainView.build_ui_android.PopupMenuButton.export", "save_as", "_export_data", &MainView::_export_data},
    {"MainView.build_ui_android.PopupMenuButton.import", "restore_page", "_import_data", &MainView::_import_data},
    {"MainView.build_ui_android.PopupMenuButton.about", "view_comfy_alt", "_show_about", &MainView::_show_about},
};

constexpr int MENU_ITEM_HEIGHT = 36;
constexpr int MENU_ICON_SIZE = 24;

// Draws the menu's icons at full icon size, not the small size menus use.
class MenuStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_SmallIconSize) return MENU_ICON_SIZE;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

QMenu* popup_menu(MainView& view, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName("popup_menu");
    auto* menu_style = new MenuStyle;
    menu_style->setParent(menu);
    menu->setStyle(menu_style);
    const QColor text = style::color("ON_SURFACE");
    menu->setStyleSheet(QStringLiteral("QMenu { background: %1; border: 1px solid %2; padding: 8px 0; }"
                                       "QMenu::item { height: %3px; padding: 0 24px 0 12px; color: %4; }"
                                       "QMenu::item:selected { background: %5; }"
                                       "QMenu::icon { padding-left: 12px; }"
                                       "QMenu::separator { height: 1px; background: %2; margin: 8px 0; }")
                            .arg(style::css(style::color("WHITE")), style::css(style::color("OUTLINE_VARIANT")))
                            .arg(MENU_ITEM_HEIGHT)
                            .arg(style::css(text), style::css(style::with_opacity(0.08, text))));
    QFont font = menu->font();
    font.setPixelSize(14);
    menu->setFont(font);
    for (const MenuEntry& entry : MENU) {
        if (!entry.text_key) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(style::icon(entry.icon, style::color("ON_SURFACE_VARIANT"), MENU_ICON_SIZE),
                                          tr(entry.text_key));
        action->setObjectName(entry.handler);
        QObject::connect(action, &QAction::triggered, menu,
                         [&view, on_click = entry.on_click] { (view.*on_click)(); });
    }
    return menu;
}

}  // namespace

void MainView::build_ui_android() {
    QVBoxLayout* column = nullptr;
    QWidget* layout = page_layout(column);

    // The spacer at the top.
    auto* spacer = new QWidget(layout);
    spacer->setObjectName("spacer");
    spacer->setFixedHeight(32);
    column->addWidget(spacer);

    // Upper panel: a white rounded card with the heading, a divider and the list.
    auto* upper_panel = style::card({style::color("WHITE"), 20,
                                     style::Shadow{15, 1, style::with_opacity(0.1, style::color("BLACK")), {0, 4}},
                                     QMargins(15, 15, 15, 15)},
                                    layout);
    upper_panel->setObjectName("upper_panel");
    auto* heading = new QLabel(tr("MainView.build_ui_android.upper_panel"), upper_panel);
    heading->setObjectName("upper_panel_heading");
    heading->setTextFormat(Qt::PlainText);
    QFont bold = heading->font();
    bold.setPixelSize(20);
    bold.setBold(true);
    heading->setFont(bold);
    heading->setStyleSheet("color: " + style::css(style::color("BLUE_900")) + ";");
    upper_panel->layout()->addWidget(heading);
    auto* divider_box = new QVBoxLayout();
    divider_box->setContentsMargins(0, 4, 0, 4);
    auto* divider = new QFrame(upper_panel);
    divider->setObjectName("upper_panel_divider");
    divider->setFixedHeight(1);
    divider->setStyleSheet("QFrame#upper_panel_divider { border: none; background: " +
                           style::css(style::color("BLUE_GREY_100")) + "; }");
    divider_box->addWidget(divider);
    static_cast<QVBoxLayout*>(upper_panel->layout())->addLayout(divider_box);
    upper_panel->layout()->addWidget(acc_list);
    static_cast<QVBoxLayout*>(upper_panel->layout())->setStretchFactor(acc_list, 1);
    // The two panels share the height equally and keep to the window's width,
    // whatever their contents ask for (a long name must not widen the window).
    upper_panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto* upper_margin = new QVBoxLayout();
    upper_margin->setContentsMargins(5, 5, 5, 0);
    upper_margin->addWidget(upper_panel);
    column->addLayout(upper_margin, 1);

    // Lower panel: the details card, inset from the sides. It has no background
    // of its own, so the card's shadow falls on the page around it.
    auto* lower_panel = new QVBoxLayout();
    lower_panel->setObjectName("lower_panel");
    lower_panel->setContentsMargins(5, 0, 5, 0);
    detail_card->setParent(layout);
    detail_card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // The card keeps its half of the screen: details taller than that (a long
    // name, login name or password) scroll inside it.
    {
        auto* card_layout = detail_card->layout();
        card_layout->removeWidget(detail_column);
        auto* scroll = new QScrollArea(detail_card);
        scroll->setObjectName("detail_scroll");
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A Tab stop (the keys scroll it) with a focus ring.
        scroll->setAccessibleName(tr("MainView.build_ui_android.lower_panel"));
        scroll->setStyleSheet("QScrollArea#detail_scroll, QScrollArea#detail_scroll > QWidget > QWidget"
                              " { background: transparent; }" +
                              style::focus_ring_sheet("QScrollArea#detail_scroll"));
        scroll->setWidget(detail_column);
        card_layout->addWidget(scroll);
    }
    lower_panel->addWidget(detail_card);
    column->addLayout(lower_panel, 1);

    // Bottom bar: search and show-all at the left, the menu at the right edge.
    auto* bottom_bar = new QFrame(layout);
    bottom_bar->setObjectName("bottom_bar");
    bottom_bar->setStyleSheet("QFrame#bottom_bar { background: #FFFFFF; border: none; }");
    style::apply_shadow(bottom_bar, {8, 1, style::with_opacity(0.12, style::color("BLACK")), {0, -2}});
    auto* buttons = new QHBoxLayout(bottom_bar);
    buttons->setObjectName("buttons");
    buttons->setContentsMargins(0, 6, 0, 6);
    buttons->setSpacing(8);
    auto* left = new QHBoxLayout();
    left->setSpacing(4);
    left->setAlignment(Qt::AlignTop);
    // Without tooltips; each is named by the text of its command.
    struct Button {
        const char* icon;
        const char* name;
        const char* text_key;
        void (MainView::*on_click)();
    };
    for (const Button& b :
         {Button{"search", "search_btn", "MainView.build_ui_win.IconButton.Search", &MainView::search_account},
          Button{"dataset_outlined", "show_all_btn", "MainView.build_ui_win.IconButton.ShowAll",
                 &MainView::_show_all_accounts}}) {
        QToolButton* button = style::icon_button(b.icon, {}, style::color("ON_SURFACE_VARIANT"), 22, bottom_bar);
        button->setObjectName(b.name);
        button->setAccessibleName(tr(b.text_key));
        QObject::connect(button, &QToolButton::clicked, button,
                         [this, on_click = b.on_click] { (this->*on_click)(); });
        left->addWidget(button);
    }
    buttons->addLayout(left);
    buttons->addStretch(1);
    QToolButton* menu_button = style::icon_button("menu", {}, style::color("ON_SURFACE_VARIANT"), 24, bottom_bar);
    menu_button->setObjectName("menu_btn");
    menu_button->setAccessibleName(tr("MainView.build_ui_android.PopupMenuButton.menu"));
    QMenu* menu = popup_menu(*this, menu_button);
    // The menu opens above the button, its right edge at the button's.
    QObject::connect(menu_button, &QToolButton::clicked, menu, [menu_button, menu] {
        const QSize size = menu->sizeHint();
        menu->popup(menu_button->mapToGlobal(QPoint(menu_button->width() - size.width(), -size.height())));
    });
    buttons->addWidget(menu_button);
    buttons->addSpacing(8);
    column->addWidget(bottom_bar);

    // The filter controls get the desktop's properties and handlers, but the
    // phone shows no filter row: they stay off the page.
    setup_filter_controls();

    // Tab in reading order, down the screen: the list, the details (the
    // comment area lies inside them), then the bottom bar from left to right.
    {
        QWidget* const chain[] = {acc_list,
                                  detail_card->findChild<QWidget*>("detail_scroll"),
                                  detail_column->findChild<QWidget*>("detail_comment_area"),
                                  bottom_bar->findChild<QWidget*>("search_btn"),
                                  bottom_bar->findChild<QWidget*>("show_all_btn"),
                                  menu_button};
        for (size_t i = 1; i < std::size(chain); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
    }

    page.add(layout, 1);
    page.set_bottom_bar(bottom_bar);
}
