#include "login_view.h"

#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <string>

#include "app.h"
#include "db_service.h"
#include "global_config.h"
#include "main_view.h"
#include "page.h"
#include "style.h"
#include "text_field.h"

namespace {

QString tr_text(const char* key) { return QString::fromStdString(Config::tr(key)); }

// Overwrites a copy of the master password before its memory is given back.
void wipe(std::string& secret) {
    volatile char* p = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
    secret.clear();
}

// An invisible divider: only its height shows, as space.
QWidget* spacer(int height) {
    auto* w = new QWidget;
    w->setFixedHeight(height);
    return w;
}

// The room around the login card: 40 above it and none elsewhere, so that on the
// centred page the card sits 20 below the middle, and 24 more on every side for its
// shadow. A window too narrow for card and room (the smallest phones) takes the side
// room first, then up to half of the card's side padding, so that the card never runs
// past the window's edge and its fields keep their width.
class CardBox : public QWidget {
public:
    static constexpr int kCardWidth = 340;
    static constexpr int kFieldWidth = 280;
    static constexpr int kPadding = 20;
    static constexpr int kShadowRoom = 24;

    explicit CardBox(QFrame* card) : card_(card), layout_(new QVBoxLayout(this)) {
        setObjectName("card_box");
        layout_->setSizeConstraint(QLayout::SetNoConstraint);
        layout_->addWidget(card_);
        fit(kCardWidth + 2 * kShadowRoom);
    }
    QSize sizeHint() const override {
        return {kCardWidth + 2 * kShadowRoom, layout_->sizeHint().height()};
    }
    QSize minimumSizeHint() const override {
        return {kFieldWidth + kPadding, layout_->minimumSize().height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        fit(width());
    }

private:
    void fit(int width) {
        const int side = std::clamp((width - kCardWidth) / 2, 0, kShadowRoom);
        const int card = std::clamp(width - 2 * side, kFieldWidth + kPadding, kCardWidth);
        const int pad = std::min(kPadding, (card - kFieldWidth) / 2);
        layout_->setContentsMargins(side, kShadowRoom + 40, side, kShadowRoom);
        card_->layout()->setContentsMargins(pad, kPadding, pad, kPadding);
        card_->setFixedWidth(card);
    }

    QFrame* card_;
    QVBoxLayout* layout_;
};

bool on_windows(const Page& page) { return page.platform().toUpper() == "WINDOWS"; }

}  // namespace

LoginView::LoginView(Page& page, DatabaseService& db)
    : page(page), db(db), receiver_(std::make_unique<QObject>()) {
    page.set_title(tr_text("LoginView.window_title"));
    page.set_bgcolor(style::color("BLUE_GREY_50"));
    if (on_windows(page)) {
        page.set_window_width(480);
        page.set_window_height(400);
        page.set_resizable(false);
        const auto icon_path = lockfolio::program_folder() / "assets" / "icon.ico";
        page.set_icon(QString::fromStdU16String(icon_path.u16string()));
    }
    page.set_horizontal_alignment(Qt::AlignHCenter);
    page.set_vertical_alignment(Qt::AlignVCenter);

    const QColor white = style::color("WHITE");

    password = new TextField(tr_text("LoginView.password_hint"));
    password->setObjectName("password_field");
    password->line_edit()->setObjectName("password");  // the editor takes the keys
    password->set_password(true, /*can_reveal=*/true);
    // The show-password control shows only its eye: a name, not a tooltip.
    if (QWidget* reveal = password->reveal_control()) reveal->setAccessibleName(tr_text("LoginView.show_password"));
    password->set_width(280);
    password->set_bgcolor(white);
    password->set_border_radius(8);
    password->set_border_color(style::color("BLUE_GREY_200"));
    QObject::connect(password, &TextField::submitted, receiver_.get(), [this] { login(); });

    // The same colours and shape in every state of the button; keyboard focus
    // adds a ring.
    style::ElevatedStyle login_look;
    login_look.bgcolor = style::color("BLUE_600");
    login_look.color = white;
    login_look.focus_color = style::color("BLUE_900");
    login_look.radius = 8;
    login_look.state_tint = false;
    login_look.shadow = false;
    auto* login_btn = new style::ElevatedButton(tr_text("LoginView.title"), QIcon(), login_look);
    login_btn->setObjectName("login_btn");
    login_btn->setFixedSize(280, 42);
    QObject::connect(login_btn, &QPushButton::clicked, receiver_.get(), [this] { login(); });

    auto* heading = new QLabel(tr_text("LoginView.login_btn"));
    heading->setObjectName("heading");
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignCenter);
    QFont heading_font = heading->font();
    heading_font.setPixelSize(22);
    heading_font.setBold(true);
    heading->setFont(heading_font);

    style::CardStyle card_style;
    card_style.bgcolor = white;
    card_style.border_radius = 16;
    card_style.padding = QMargins(20, 20, 20, 20);
    card_style.shadow = style::Shadow{16, 1, style::with_opacity(0.18, style::color("BLACK")), QPointF(0, 6)};
    QFrame* card = style::card(card_style);
    card->setObjectName("card");
    auto* column = static_cast<QVBoxLayout*>(card->layout());
    column->setSpacing(10);
    column->setAlignment(Qt::AlignCenter);
    column->addWidget(heading, 0, Qt::AlignHCenter);
    column->addWidget(spacer(16));
    column->addWidget(password, 0, Qt::AlignHCenter);
    column->addWidget(spacer(16));
    column->addWidget(login_btn, 0, Qt::AlignHCenter);
    column->addWidget(spacer(15));

    page.add(new CardBox(card));
    // Tab: the field, its show-password control, the button.
    QWidget::setTabOrder(password->editor(), password->reveal_control());
    QWidget::setTabOrder(password->reveal_control(), login_btn);
    password->editor()->setFocus();
    page.update();
}

LoginView::~LoginView() {
    if (worker_.joinable()) worker_.join();
}

void LoginView::login() {
    if (attempt_running_ || logged_in_) return;
    attempt_running_ = true;
    if (worker_.joinable()) worker_.join();  // the previous attempt, which has already answered
    std::string value = password->text().toStdString();  // as typed: not trimmed, empty allowed
    worker_ = std::thread([this, value = std::move(value)]() mutable {
        OpResult result{false, {}};
        try {
            result = db.open_or_init(value);
        } catch (const std::exception& e) {
            result = {false, e.what()};
        }
        wipe(value);
        QMetaObject::invokeMethod(receiver_.get(), [this, result] { on_opened(result); }, Qt::QueuedConnection);
    });
}

void LoginView::on_opened(const OpResult& result) {
    attempt_running_ = false;
    if (!result.success) {
        _show_msg(QString::fromStdString(result.message));
        // Back to the field, its text kept and selected: the next keys retype it.
        password->line_edit()->selectAll();
        password->editor()->setFocus(Qt::OtherFocusReason);
        return;
    }
    logged_in_ = true;
    try {
        Config::set_language(db);
        load_qt_translations(Config::CURRENT_LANG);  // the file dialogs speak the same language
        page.clean();  // retires this view; it stays alive until this handler has returned
        if (on_windows(page)) {
            page.set_window_width(800);
            page.set_window_height(600);
            page.set_resizable(true);
        }
        page.emplace_view<MainView>(page, db);
    } catch (const std::exception& e) {
        // The page keeps what was done so far; the error is reported, not lost.
        qWarning("login: %s", e.what());
        _show_msg(QString::fromUtf8(e.what()));
    }
}

void LoginView::_show_msg(const QString& msg) {
    page.open(new SnackBar(msg, 4000));
    page.update();
}
