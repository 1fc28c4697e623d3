// The password generator dialog: random passwords and PINs from chosen
// character classes and a chosen length, shown in clear text and copied to the
// clipboard on request. Its labels are fixed English texts and its two
// messages fixed Chinese texts, the same in every UI language. The controls
// that show no text of their own (the password, Copy, the preset drop-down)
// are named for assistive technology from the UI texts.
#include <QCoreApplication>
#include <QFrame>
#include <QStyleOptionComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextOption>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>

#include "check_box.h"
#include "dropdown.h"
#include "global_config.h"
#include "main_view.h"
#include "page.h"
#include "password_generator.h"
#include "scroll_column.h"
#include "style.h"
#include "text_field.h"

namespace {

const QString NO_CLASS_MSG = QStringLiteral("请至少选择一种字符类型！");
const QString COPIED_MSG = QStringLiteral("密码已复制到剪贴板！");
const QString DEFAULT_SYMBOLS = QStringLiteral("!?#$%&@*()[]^<->+_=:");

struct Preset {
    const char* name;
    bool uppercase, lowercase, digits, symbols, exclude_similar;
    int length;
};
constexpr Preset PRESETS[] = {
    {"Random with symbols", true, true, true, true, false, 16},
    {"Random without symbols", true, true, true, false, false, 16},
    {"Numeric PIN", false, false, true, false, false, 6},
};

// A click on the track puts the thumb there at once (then drags on), instead
// of stepping a page towards the click.
class LengthSlider : public QSlider {
public:
    using QSlider::QSlider;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            QStyleOptionSlider opt;
            initStyleOption(&opt);
            const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
            if (!handle.contains(event->position().toPoint())) {
                const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
                const int span = groove.width() - handle.width();
                const int x = int(event->position().x()) - groove.x() - handle.width() / 2;
                setValue(QStyle::sliderValueFromPosition(minimum(), maximum(), x, span, opt.upsideDown));
            }
        }
        QSlider::mousePressEvent(event);
    }
};

// The password with Generate and Copy beside it, as the dialog has them where
// it has room; where beside them the field would be too narrow for a
// 16-character password, or for the password it shows at a readable size, the
// two buttons go below the field, at its right end.
class PasswordRow : public QWidget {
public:
    static constexpr int kSpacing = 10;
    static constexpr int kReadable = 12;     // the smallest text size that a password beside the buttons takes
    static constexpr int kFieldChrome = 32;  // the field's padding and caret room around its text

    PasswordRow(TextField* field, QWidget* generate, QWidget* copy, QWidget* parent)
        : QWidget(parent), field_(field), generate_(generate), copy_(copy) {
        for (QWidget* w : {static_cast<QWidget*>(field_), generate_, copy_}) w->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QSize sizeHint() const override {
        const int w = narrowest_field() + buttons_width() + kSpacing;
        return {w, heightForWidth(w)};
    }
    QSize minimumSizeHint() const override { return {buttons_width(), heightForWidth(buttons_width())}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width).height; }

protected:
    bool event(QEvent* event) override {
        // The field grew or shrank (its lines follow its text and width): the
        // row follows it and asks its column for the new height.
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            resizeEvent(nullptr);
            return true;
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent*) override {
        const Placing p = place(width());
        field_->setGeometry(p.field);
        generate_->setGeometry(p.generate);
        copy_->setGeometry(p.copy);
    }

private:
    struct Placing {
        QRect field, generate, copy;
        int height = 0;
    };
    // Room for 16 characters at the field's own text size.
    int narrowest_field() const {
        QFont f = field_->font();
        f.setPixelSize(16);
        return 16 * QFontMetrics(f).averageCharWidth() + 2 * 12 + 8;
    }
    static QSize natural(const QWidget* w) { return w->sizeHint().expandedTo(w->minimumSize()).boundedTo(w->maximumSize()); }
    int buttons_width() const { return natural(generate_).width() + kSpacing + natural(copy_).width(); }

    Placing place(int width) const {
        Placing p;
        const QSize g = natural(generate_), c = natural(copy_);
        const int fh = field_->minimumHeight();
        const int beside = width - kSpacing - buttons_width();
        QFont readable = field_->font();
        readable.setPixelSize(kReadable);
        const int text = QFontMetrics(readable).horizontalAdvance(field_->text());
        if (beside >= narrowest_field() && text <= beside - kFieldChrome) {
            p.field = QRect(0, 0, beside, fh);
            p.generate = QRect(beside + kSpacing, 0, g.width(), g.height());
            p.copy = QRect(p.generate.right() + 1 + kSpacing, 0, c.width(), c.height());
            p.height = std::max({fh, g.height(), c.height()});
        } else {
            p.field = QRect(0, 0, width, fh);
            const int top = fh + kSpacing;
            const int line = std::max(g.height(), c.height());
            p.copy = QRect(width - c.width(), top + (line - c.height()) / 2, c.width(), c.height());
            p.generate = QRect(p.copy.left() - kSpacing - g.width(), top + (line - g.height()) / 2, g.width(), g.height());
            p.height = top + line;
        }
        return p;
    }

    TextField* field_;
    QWidget* generate_;
    QWidget* copy_;
};

// Runs `on_change` when a widget's width changes.
class WidthWatch : public QObject {
public:
    WidthWatch(QWidget* watched, std::function<void()> on_change)
        : QObject(watched), on_change_(std::move(on_change)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            auto* resize = static_cast<QResizeEvent*>(event);
            if (resize->size().width() != resize->oldSize().width()) on_change_();
        }
        return false;
    }

private:
    std::function<void()> on_change_;
};

// The controls that the dialog's handlers share, for one opening.
struct GenPass {
    MainView& view;
    TextField* password_field = nullptr;
    QSlider* length_slider = nullptr;
    Dropdown* preset_dropdown = nullptr;
    QCheckBox* uppercase_cb = nullptr;
    QCheckBox* lowercase_cb = nullptr;
    QCheckBox* digits_cb = nullptr;
    QCheckBox* symbols_cb = nullptr;
    TextField* symbols_field = nullptr;
    QCheckBox* exclude_similar_cb = nullptr;
    // Whether the field holds a generated password, as opposed to the no-class
    // message or nothing: only a password is ever copied.
    bool has_password = false;
    QWidget* password_row = nullptr;

    // The password on one line where the field's width allows it: its text
    // size steps down from 16 to 11 until the text fits; longer still, it wraps.
    void fit_password() {
        QPlainTextEdit* edit = password_field->text_edit();
        const int room = edit->viewport()->width() - 4;
        const QString text = password_field->text();
        int size = 16;
        for (; size > 11; --size) {
            QFont f = edit->font();
            f.setPixelSize(size);
            if (QFontMetrics(f).horizontalAdvance(text) <= room) break;
        }
        if (edit->font().pixelSize() != size) password_field->set_text_size(size);
    }

    void generate_password() {
        password_generator::PoolOptions options;
        options.uppercase = uppercase_cb->isChecked();
        options.lowercase = lowercase_cb->isChecked();
        options.digits = digits_cb->isChecked();
        options.symbols = symbols_cb->isChecked();
        options.symbol_chars = symbols_field->text().toStdU32String();
        options.exclude_similar = exclude_similar_cb->isChecked();
        const std::u32string pool = password_generator::build_pool(options);
        has_password = false;
        try {
            const auto password = password_generator::draw(pool, length_slider->value());
            if (password) {
                password_field->set_text(QString::fromStdU32String(*password));
                has_password = true;
            } else {
                password_field->set_text(NO_CLASS_MSG);
            }
            // A longer or shorter password may move the buttons; the text size follows the width.
            if (password_row) {
                password_row->updateGeometry();
                QCoreApplication::postEvent(password_row, new QEvent(QEvent::LayoutRequest));
            }
            fit_password();
        } catch (const std::exception& e) {
            // Nothing was drawn: the field shows no stale or partial password.
            password_field->set_text(QString());
            view._show_msg(e.what());
        }
        view.page.update();
    }

    void copy_password() {
        const QString text = password_field->text();
        if (text.isEmpty() || !has_password) return;
        view.page.set_clipboard(text);
        view._show_msg(COPIED_MSG.toStdString());
    }

    void on_preset_change() {
        const QString value = preset_dropdown->value();
        for (const Preset& p : PRESETS) {
            if (value != QLatin1String(p.name)) continue;
            uppercase_cb->setChecked(p.uppercase);
            lowercase_cb->setChecked(p.lowercase);
            digits_cb->setChecked(p.digits);
            symbols_cb->setChecked(p.symbols);
            exclude_similar_cb->setChecked(p.exclude_similar);
            length_slider->setValue(p.length);
        }
        generate_password();
        view.page.update();
    }
};

QCheckBox* named_box(const char* name, const char* label, bool value, QWidget* parent) {
    QCheckBox* box = check_box(QString::fromUtf8(label), value, parent);
    box->setObjectName(name);
    return box;
}

}  // namespace

void MainView::_gen_pass() {
    auto* dlg = new Dialog;
    const auto close_dlg = [this] {
        page.close(page.dialog());
        page.update();
    };

    // The content: 600 wide with padding 20 around a column that scrolls where
    // the window is lower than the column; in a narrower window the sides give
    // their padding to the controls.
    auto* container = new ScrollColumn(600);
    container->setObjectName("gen_pass_content");
    container->setMaximumWidth(600);
    container->set_padding(QMargins(20, 20, 20, 20));
    container->set_narrow_padding(QMargins(0, 20, 0, 20));
    QWidget* column_box = container->body();
    QVBoxLayout* column = container->column();

    auto gen = std::make_shared<GenPass>(GenPass{*this});

    // The password, Generate and Copy.
    gen->password_field = new TextField({}, column_box);
    gen->password_field->setObjectName("password_field");
    gen->password_field->setAccessibleName(QString::fromStdString(Config::tr("MainView.gen_pass.password_field")));
    gen->password_field->set_read_only(true);
    // A password too long for one line wraps, anywhere, so that it is always seen whole.
    gen->password_field->set_multiline(true, 1, 0);
    gen->password_field->text_edit()->setWordWrapMode(QTextOption::WrapAnywhere);
    auto* generate_btn = new style::ElevatedButton("Generate", QIcon(), {}, column_box);
    generate_btn->setObjectName("generate_btn");
    QToolButton* copy_btn = style::icon_button("content_copy", {}, style::color("ON_SURFACE_VARIANT"), 24, column_box);
    copy_btn->setObjectName("copy_btn");
    copy_btn->setAccessibleName(QString::fromStdString(Config::tr("MainView.gen_pass.copy_btn")));
    gen->password_row = new PasswordRow(gen->password_field, generate_btn, copy_btn, column_box);
    column->addWidget(gen->password_row);

    // "Length:" and the slider, 4 to 50 in whole steps, with its value beside it.
    auto* length_row = new QHBoxLayout;
    length_row->setSpacing(10);
    auto* length_label = new QLabel("Length:", column_box);
    length_row->addWidget(length_label);
    gen->length_slider = new LengthSlider(Qt::Horizontal, column_box);
    gen->length_slider->setObjectName("length_slider");
    gen->length_slider->setAccessibleName(length_label->text());  // the text beside it names it
    gen->length_slider->setRange(4, 50);
    gen->length_slider->setSingleStep(1);
    gen->length_slider->setValue(16);
    gen->length_slider->setCursor(Qt::PointingHandCursor);
    length_row->addWidget(gen->length_slider, 1);
    auto* length_value = new QLabel(QString::number(16), column_box);
    length_value->setObjectName("length_value");
    length_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    length_value->setMinimumWidth(length_value->fontMetrics().horizontalAdvance("00") + 4);
    QObject::connect(gen->length_slider, &QSlider::valueChanged, length_value,
                     [length_value](int v) { length_value->setText(QString::number(v)); });
    length_row->addWidget(length_value);
    column->addLayout(length_row);

    auto* divider = new QFrame(column_box);
    divider->setObjectName("divider");
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("QFrame#divider { background: %1; border: none; }")
                               .arg(style::css(style::color("OUTLINE_VARIANT"))));
    column->addWidget(divider);

    auto* settings = new QLabel("Settings", column_box);
    settings->setObjectName("settings_title");
    QFont headline = settings->font();
    headline.setPixelSize(24);
    settings->setFont(headline);
    column->addWidget(settings);

    gen->preset_dropdown = new Dropdown({}, column_box);
    gen->preset_dropdown->setObjectName("preset_dropdown");
    gen->preset_dropdown->setAccessibleName(QString::fromStdString(Config::tr("MainView.gen_pass.preset")));
    gen->preset_dropdown->set_width(400);
    gen->preset_dropdown->setMinimumWidth(0);  // narrower only in a narrower window
    QStringList preset_names;
    for (const Preset& p : PRESETS) preset_names << QString::fromUtf8(p.name);
    gen->preset_dropdown->set_options(preset_names);
    gen->preset_dropdown->set_value(preset_names.front());
    column->addWidget(gen->preset_dropdown);
    // Narrowed in a narrow window, it keeps its longest name whole with a
    // smaller text, down to 11.
    new WidthWatch(gen->preset_dropdown, [box = gen->preset_dropdown, preset_names] {
        QStyleOptionComboBox opt;
        opt.initFrom(box);
        const int room =
            box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box).width() - 4;
        int longest = 0;
        int size = 16;
        for (; size > 11; --size) {
            QFont f = box->font();
            f.setPixelSize(size);
            longest = 0;
            for (const QString& name : preset_names) longest = std::max(longest, QFontMetrics(f).horizontalAdvance(name));
            if (longest <= room) break;
        }
        if (box->font().pixelSize() != size) box->set_text_size(size);
    });

    gen->uppercase_cb = named_box("uppercase_cb", "Uppercase letters (A..Z)", true, column_box);
    gen->lowercase_cb = named_box("lowercase_cb", "Lowercase letters (a..z)", true, column_box);
    gen->digits_cb = named_box("digits_cb", "Digits (0..9)", true, column_box);
    gen->symbols_cb = named_box("symbols_cb", "Symbols (from list below):", true, column_box);
    for (QCheckBox* box : {gen->uppercase_cb, gen->lowercase_cb, gen->digits_cb, gen->symbols_cb})
        column->addWidget(box);

    gen->symbols_field = new TextField({}, column_box);
    gen->symbols_field->setObjectName("symbols_field");
    gen->symbols_field->setAccessibleName(gen->symbols_cb->text());  // the list the box above names
    gen->symbols_field->set_width(400);
    gen->symbols_field->setMinimumWidth(0);
    gen->symbols_field->set_text(DEFAULT_SYMBOLS);
    column->addWidget(gen->symbols_field);

    gen->exclude_similar_cb =
        named_box("exclude_similar_cb", "Exclude similar looking characters (O, 0, l, I, |)", false, column_box);
    column->addWidget(gen->exclude_similar_cb);
    column->addStretch(1);

    // The handlers live as long as the dialog's controls.
    QObject::connect(gen->preset_dropdown, &Dropdown::value_changed, dlg, [gen] { gen->on_preset_change(); });
    QObject::connect(generate_btn, &QPushButton::clicked, dlg, [gen] { gen->generate_password(); });
    QObject::connect(copy_btn, &QToolButton::clicked, dlg, [gen] { gen->copy_password(); });

    dlg->set_modal(true);
    dlg->set_title("Password Generator");
    dlg->set_content(container);
    QPushButton* close_btn = style::text_button("Close");
    close_btn->setObjectName("close_btn");
    QObject::connect(close_btn, &QPushButton::clicked, dlg, close_dlg);
    dlg->add_action(close_btn);
    dlg->set_actions_alignment(Qt::AlignRight);

    gen->generate_password();
    // The width follows the window: the text size follows the width.
    new WidthWatch(gen->password_field->text_edit()->viewport(), [gen] { gen->fit_password(); });

    page.open(dlg);
    page.update();
}
