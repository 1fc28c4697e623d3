// The password generator dialog: random passwords and PINs from chosen
// character classes and a chosen length, shown in clear text and copied to the
// clipboard on request. Its labels are fixed English texts and its two
// messages fixed Chinese texts, the same in every UI language.
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextOption>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <memory>

#include "controls.h"
#include "main_view.h"
#include "page.h"
#include "password_generator.h"
#include "style.h"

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

// The dialog's content: 600 wide and as tall as its column where the window
// has room for it, smaller where it has not; the column then scrolls.
class GenPassContent : public QFrame {
public:
    explicit GenPassContent(QWidget* column) : column_(column) {}
    QSize sizeHint() const override {
        const QMargins m = layout()->contentsMargins();
        return {600, column_->sizeHint().height() + m.top() + m.bottom()};
    }
    QSize minimumSizeHint() const override { return {0, 0}; }

private:
    QWidget* column_;
};

// The scrolling column. Where the window is narrower than its controls, it
// takes the width it is given and cuts what does not fit, so that no control
// pushes the ones beside it (Generate, Copy) out of sight.
class GenPassColumn : public QWidget {
public:
    QSize minimumSizeHint() const override { return {0, QWidget::minimumSizeHint().height()}; }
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

    // The content: a 600 wide container with padding 20 around a scrolling column.
    auto* column_box = new GenPassColumn;
    auto* container = new GenPassContent(column_box);
    container->setObjectName("gen_pass_content");
    container->setMaximumWidth(600);
    auto* padding = new QVBoxLayout(container);
    padding->setContentsMargins(20, 20, 20, 20);
    auto* scroll = new QScrollArea(container);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
    padding->addWidget(scroll);
    auto* column = new QVBoxLayout(column_box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    scroll->setWidget(column_box);

    auto gen = std::make_shared<GenPass>(GenPass{*this});

    // The password, Generate and Copy.
    auto* top_row = new QHBoxLayout;
    top_row->setSpacing(10);
    gen->password_field = new TextField({}, column_box);
    gen->password_field->setObjectName("password_field");
    gen->password_field->set_read_only(true);
    // A long password wraps, anywhere, so that it is always seen whole.
    gen->password_field->set_multiline(true, 1, 0);
    gen->password_field->text_edit()->setWordWrapMode(QTextOption::WrapAnywhere);
    top_row->addWidget(gen->password_field, 1);
    auto* generate_btn = new style::ElevatedButton("Generate", QIcon(), {}, column_box);
    generate_btn->setObjectName("generate_btn");
    top_row->addWidget(generate_btn, 0, Qt::AlignTop);
    QToolButton* copy_btn = style::icon_button("content_copy", {}, style::color("ON_SURFACE_VARIANT"), 24, column_box);
    copy_btn->setObjectName("copy_btn");
    top_row->addWidget(copy_btn, 0, Qt::AlignTop);
    column->addLayout(top_row);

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
    gen->preset_dropdown->set_width(400);
    gen->preset_dropdown->setMinimumWidth(0);  // narrower only in a narrower window
    QStringList preset_names;
    for (const Preset& p : PRESETS) preset_names << QString::fromUtf8(p.name);
    gen->preset_dropdown->set_options(preset_names);
    gen->preset_dropdown->set_value(preset_names.front());
    column->addWidget(gen->preset_dropdown);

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

    page.open(dlg);
    page.update();
}
