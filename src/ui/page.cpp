/*
 * Builds one page of widgets with overlays: a column of controls, dialogs that each sit on a
 * dimming scrim, a snack bar along the bottom, and file pickers whose answers can also be queued
 * in advance. Page keeps its controls in a vertical layout that relayout rebuilds whenever the
 * list or alignment changes. place_layers positions scrims, dialogs and the snack bar over that
 * layout on resizes, dialog layout requests and bottom bar changes. Page::open and close move
 * keyboard focus into the top dialog and back, and a focus handler keeps it there meanwhile.
 * FilePicker records each request and reports through on_result, from either a queued answer or a
 * QFileDialog.
 */
#include "page.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QSplitter>
#include <QTranslator>
#include <QTreeView>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "style.h"

namespace {

// Room that a dialog leaves to the window's edges (Material's inset padding).
constexpr int kDialogInsetH = 40;
// dialog_room subtracts each inset twice, so an 800×600 page leaves 720×552 for a dialog.
constexpr int kDialogInsetV = 24;

// The platform is chosen at compile time. iOS is tested before macOS, and any platform not listed
// reports linux.
QString build_platform() {
#if defined(Q_OS_ANDROID)
    return QStringLiteral("android");
#elif defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_IOS)
    return QStringLiteral("ios");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#else
    return QStringLiteral("linux");
#endif
}

// Answers queued by queue_answer, shared by every FilePicker and taken first-in first-out by run.
// A nullopt entry is delivered the same way as a dialog closed without a choice.
std::deque<std::optional<QString>>& queued_answers() {
    static std::deque<std::optional<QString>> answers;
    return answers;
}

// Holds the most recent request from any picker, whether a queued answer or a dialog answered it.
std::optional<FilePicker::Request>& last_picker_request() {
    static std::optional<FilePicker::Request> request;
    return request;
}

// The first control inside `root` that takes keyboard focus by Tab.
QWidget* first_focusable(QWidget* root) {
    // Walks the focus chain from root's successor until it ends or wraps back to root. Widgets
    // outside root are skipped rather than ending the walk, because the chain runs through the
    // whole window.
    for (QWidget* w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain())
        if (root->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(root) && w->isEnabled())
            return w;
    return nullptr;
}

// Wraps a widget with padding so that Dialog can pad its parts separately.
QWidget* padded(QWidget* parent, const QMargins& margins, QBoxLayout*& inner) {
    // The caller receives the inner layout through the reference and adds the wrapped widget to
    // it. Spacing is 0, so only the margins set the padding.
    auto* box = new QWidget(parent);
    inner = new QVBoxLayout(box);
    inner->setContentsMargins(margins);
    inner->setSpacing(0);
    return box;
}

}  // namespace

// ---------------------------------------------------------------- Dialog

Dialog::Dialog(QWidget* parent) : QFrame(parent), surface_(style::color("SURFACE_CONTAINER_HIGH")) {
    setObjectName("dialog");
    // Lets the style sheet set by restyle paint the background and the rounded corners.
    setAttribute(Qt::WA_StyledBackground);
    setFocusPolicy(Qt::ClickFocus);  // holds the focus (and so Esc) when no control inside takes it
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // The actions row is created first and stays the last layout item, hidden until add_action.
    // set_title and set_content insert above it by index.
    actions_box_ = new QWidget(this);
    actions_box_->setObjectName("dialog_actions");
    actions_row_ = new QHBoxLayout(actions_box_);
    // No top margin, because the content box already leaves 24 px below itself.
    actions_row_->setContentsMargins(24, 0, 24, 24);
    actions_row_->setSpacing(8);
    actions_row_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout_->addWidget(actions_box_);
    actions_box_->hide();
    restyle();
}

// The old title box goes through deleteLater, so it may still be running one of its handlers.
// title_ is cleared first, so passing null leaves no title. A new title is padded 24/24/24/16 and
// always inserted at index 0.
void Dialog::set_title(QWidget* title) {
    if (title_) title_->deleteLater();
    title_ = nullptr;
    if (!title) return;
    QBoxLayout* inner = nullptr;
    title_ = padded(this, QMargins(24, 24, 24, 16), inner);
    title_->setObjectName("dialog_title_box");
    inner->addWidget(title);
    layout_->insertWidget(0, title_);
}

// Plain text with word wrap, in a font of the given pixel size.
void Dialog::set_title(const QString& text, int size, bool bold) {
    auto* label = new QLabel(text);
    label->setObjectName("dialog_title");
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(size);
    font.setBold(bold);
    label->setFont(font);
    set_title(label);
}

void Dialog::set_content(QWidget* content) {
    if (content_) content_->deleteLater();
    content_ = nullptr;
    if (!content) return;
    QBoxLayout* inner = nullptr;
    // The top padding is fixed when this runs: 0 if a title already exists (its box leaves 16 px
    // below), else 24. The content box goes after the title, or first, with stretch 1 so it takes
    // the spare height.
    content_ = padded(this, QMargins(24, title_ ? 0 : 24, 24, 24), inner);
    content_->setObjectName("dialog_content_box");
    inner->addWidget(content);
    layout_->insertWidget(title_ ? 1 : 0, content_, 1);
}

void Dialog::add_action(QWidget* action) {
    actions_row_->addWidget(action);
    actions_box_->show();
}

// Layout items that hold no widget are skipped.
QList<QWidget*> Dialog::action_widgets() const {
    QList<QWidget*> out;
    for (int i = 0; i < actions_row_->count(); ++i)
        if (QWidget* w = actions_row_->itemAt(i)->widget()) out.push_back(w);
    return out;
}

void Dialog::set_actions_alignment(Qt::Alignment align) {
    // Only the horizontal part of the caller's alignment is kept; the row is always centred
    // vertically.
    actions_row_->setAlignment((align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
}

void Dialog::set_actions_padding(const QMargins& padding) { actions_row_->setContentsMargins(padding); }

// Only stores the flag. Page's event filter checks modal() to decide whether a scrim press or Esc
// dismisses the dialog.
void Dialog::set_modal(bool modal) { modal_ = modal; }

void Dialog::set_radius(int radius) {
    radius_ = radius;
    restyle();
}

void Dialog::set_surface_color(const QColor& color) {
    surface_ = color;
    restyle();
}

// Accepting every press stops it from propagating to the scrim. A press on the scrim would dismiss
// a non-modal dialog.
void Dialog::mousePressEvent(QMouseEvent* event) { event->accept(); }

bool Dialog::focusNextPrevChild(bool next) {
    // The dialog's controls in the window's focus chain, which may also hold
    // the controls beneath the scrim; a chain that never comes back ends the walk.
    QList<QWidget*> stops;
    QSet<QWidget*> seen;
    for (QWidget* w = nextInFocusChain(); w && w != this && !seen.contains(w); w = w->nextInFocusChain()) {
        seen.insert(w);
        // A tab stop needs all the TabFocus bits, no focus proxy, visibility within the dialog,
        // and enabled state.
        if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() &&
            w->isVisibleTo(this) && w->isEnabled())
            stops.push_back(w);
    }
    if (stops.isEmpty()) return true;  // the keys stay with the dialog
    const qsizetype at = stops.indexOf(QApplication::focusWidget());
    const qsizetype count = stops.size();
    // With 3 stops and focus on the last one (at 2), Tab gives (2+1)%3 = 0. Shift+Tab from 0 gives
    // (0+2)%3 = 2. When the focus is not on a stop, Tab goes to the first stop and Shift+Tab to
    // the last.
    const qsizetype to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    QWidget* target = stops[to];
    // A scroll area brings the control into view by itself only for a step
    // that starts inside it: a wrap, or a step in from the buttons, does not.
    for (QWidget* p = target->parentWidget(); p && p != this; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(target);
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Returning true tells Qt that the move is handled, so Tab never walks focus out of the
    // dialog.
    return true;
}

void Dialog::restyle() {
    // Names the Dialog type rather than every widget, so child controls do not take the surface or
    // radius. Called again after each radius or colour change.
    setStyleSheet(QStringLiteral("Dialog { background: %1; border-radius: %2px; }")
                      .arg(style::css(surface_))
                      .arg(radius_));
}

// ---------------------------------------------------------------- SnackBar

SnackBar::SnackBar(QString text, int duration_ms, QObject* parent)
    : QObject(parent), text_(std::move(text)), duration_(duration_ms) {}

// ---------------------------------------------------------------- FilePicker

FilePicker::FilePicker(QObject* parent) : QObject(parent) {}

namespace {

// The folder a dialog opens in for a path: the path itself when it is a folder,
// else the nearest parent that exists; empty when none does.
QString folder_of(const QString& path) {
    // Blank and relative paths give an empty result. Otherwise the path climbs its parents until
    // one is a folder: /a/b/missing/x.txt, with only /a/b present, gives /a/b.
    if (path.trimmed().isEmpty()) return {};
    QString at = QDir::cleanPath(QDir::fromNativeSeparators(path.trimmed()));
    if (QFileInfo(at).isRelative()) return {};
    // The walk stops when a parent equals the path itself, as at a root, or after 256 steps.
    for (int guard = 0; guard < 256 && !at.isEmpty(); ++guard) {
        const QFileInfo info(at);
        if (info.isDir()) return info.absoluteFilePath();
        const QString up = info.dir().absolutePath();
        if (up == at) break;
        at = up;
    }
    return {};
}

// Widens the columns of a widget-drawn file dialog to their titles and the
// dialog to its columns, within the screen; where the screen is too narrow,
// the places beside the files and then the name column give way.
void size_to_columns(QFileDialog* dlg, QWidget* owner) {
    // The screen room is 90% of the available area, or 1200×800 when there is no screen. The
    // dialog starts at 760×520 within that room.
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QSize screen_room = screen ? screen->availableGeometry().size() * 9 / 10 : QSize(1200, 800);
    QSize size = QSize(760, 520).boundedTo(screen_room);
    // When no tree of that object name exists, only the default size is applied.
    auto* tree = dlg->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!tree) {
        dlg->resize(size);
        return;
    }
    QHeaderView* header = tree->header();
    // Padding for a column title: the header margin on both sides, the sort mark, and 12 px more.
    const int room = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) +
                     header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + 12;
    auto title_width = [&](int i) {
        return header->fontMetrics().horizontalAdvance(header->model()->headerData(i, Qt::Horizontal).toString()) + room;
    };
    int others = 0;  // the columns after the name
    // Columns after the name grow to fit their titles but never shrink. Hidden columns add nothing
    // to others.
    for (int i = 1; i < header->count(); ++i) {
        if (header->isSectionHidden(i)) continue;
        if (header->sectionSize(i) < title_width(i)) header->resizeSection(i, title_width(i));
        others += header->sectionSize(i);
    }
    constexpr int kChrome = 60;  // margins, splitter handle, frame and scroll bar
    int side = 160;              // the places beside the files, wide enough for their names
    int name = std::max(header->sectionSize(0), title_width(0));
    // size already lies within screen_room, so clamp's low bound never exceeds its high one. With
    // side 160, name 200, others 300 and 60 px of chrome, the sum is 720, which is raised to the
    // starting 760.
    size.setWidth(std::clamp(side + name + others + kChrome, size.width(), screen_room.width()));
    const int short_by = side + name + others + kChrome - size.width();
    if (short_by > 0) {
        // With a 700 px room and name 300, the sum is 820, so short_by is 120. side gives up at
        // most 60 px and drops to 100, and name drops from 300 to 240, though never below its
        // title. Other columns never shrink, so the total can still exceed the width.
        const int from_side = std::min(short_by, side - 100);
        side -= from_side;
        name = std::max(title_width(0), name - (short_by - from_side));
    }
    header->resizeSection(0, name);
    if (auto* splitter = dlg->findChild<QSplitter*>(QStringLiteral("splitter")))
        splitter->setSizes({side, size.width() - side});
    dlg->resize(size);
}

// The translator currently installed, kept so that the next call can remove and delete it.
QTranslator*& qt_translator() {
    static QTranslator* translator = nullptr;
    return translator;
}

}  // namespace

// Each call first removes the previous Qt translation, so translators never stack. Empty or en
// stops there. Otherwise the call tries Qt's translations folder, then a translations folder next
// to the executable, and installs the first qtbase file that loads for the locale. If none loads,
// the translator is deleted and nothing is installed.
void load_qt_translations(const std::string& lang) {
    QTranslator*& current = qt_translator();
    if (current) {
        QCoreApplication::removeTranslator(current);
        delete current;
        current = nullptr;
    }
    if (lang.empty() || lang == "en") return;
    const QLocale locale(QString::fromStdString(lang));
    const QStringList folders = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                 QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
    auto* translator = new QTranslator;
    for (const QString& folder : folders) {
        if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            current = translator;
            return;
        }
    }
    delete translator;
}

// Each entry point only packs a Request and calls run. folder_of reduces the initial path to an
// existing folder, or to empty.
void FilePicker::get_directory_path(const QString& dialog_title, const QString& initial_path) {
    run({Kind::Directory, dialog_title, {}, {}, folder_of(initial_path)});
}

void FilePicker::save_file(const QString& dialog_title, const QString& file_name, const QString& initial_path) {
    run({Kind::SaveFile, dialog_title, file_name, {}, folder_of(initial_path)});
}

void FilePicker::pick_files(const QString& dialog_title, const QStringList& allowed_extensions,
                            const QString& initial_path) {
    run({Kind::PickFiles, dialog_title, {}, allowed_extensions, folder_of(initial_path)});
}

// Queued answers are used by the following run calls from any picker, one answer per call.
void FilePicker::queue_answer(std::optional<QString> answer) { queued_answers().push_back(std::move(answer)); }

void FilePicker::clear_answers() { queued_answers().clear(); }

std::optional<FilePicker::Request> FilePicker::last_request() { return last_picker_request(); }

// The request is recorded first, so last_request sees it even when a queued answer is used. A
// queued answer arrives through a queued call, so on_result runs after run returns, as it would
// for a dialog.
void FilePicker::run(Request request) {
    last_picker_request() = request;
    auto& answers = queued_answers();
    if (!answers.empty()) {
        std::optional<QString> answer = answers.front();
        answers.pop_front();
        QMetaObject::invokeMethod(
            this, [this, request, answer] { deliver(request, answer); }, Qt::QueuedConnection);
        return;
    }

    QWidget* owner = nullptr;
    // The dialog's parent is the window of the nearest widget among the picker's ancestors. If
    // there is none, the dialog has no parent.
    for (QObject* o = parent(); o && !owner; o = o->parent()) owner = qobject_cast<QWidget*>(o);
    auto* dlg = new QFileDialog(owner ? owner->window() : nullptr, request.dialog_title);
    // The dialog deletes itself once it is closed. The finished handler reads selectedFiles while
    // the dialog still exists.
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    if (!request.initial_directory.isEmpty()) dlg->setDirectory(request.initial_directory);
    switch (request.kind) {
    case Kind::Directory:
        dlg->setFileMode(QFileDialog::Directory);
        dlg->setOption(QFileDialog::ShowDirsOnly);
        break;
    case Kind::SaveFile:
        dlg->setAcceptMode(QFileDialog::AcceptSave);
        dlg->setFileMode(QFileDialog::AnyFile);
        if (!request.file_name.isEmpty()) dlg->selectFile(request.file_name);
        break;
    case Kind::PickFiles:
        // ExistingFile allows one existing file to be chosen. deliver wraps it in a one-item list.
        dlg->setFileMode(QFileDialog::ExistingFile);
        if (!request.allowed_extensions.isEmpty()) {
            QStringList patterns;
            // The extensions {png, jpg} become the filter "*.png *.jpg".
            for (const QString& ext : request.allowed_extensions) patterns << QStringLiteral("*.") + ext;
            dlg->setNameFilter(patterns.join(' '));
        }
        break;
    }
    size_to_columns(dlg, owner);
    // Cancel, an empty selection or an empty first path all deliver nullopt. Otherwise the first
    // selected path is delivered.
    connect(dlg, &QFileDialog::finished, this, [this, dlg, request](int result) {
        std::optional<QString> answer;
        const QStringList chosen = dlg->selectedFiles();
        if (result == QDialog::Accepted && !chosen.isEmpty() && !chosen.first().isEmpty())
            answer = chosen.first();
        deliver(request, answer);
    });
    // open shows the dialog window-modally and returns at once; the answer comes through finished.
    dlg->open();
}

// A PickFiles answer fills files with one entry: the file name and the full path. Other kinds fill
// path. Without an answer, the event keeps its defaults. Nothing is reported when on_result is
// unset.
void FilePicker::deliver(const Request& request, const std::optional<QString>& answer) {
    FilePickerResultEvent event;
    if (answer) {
        if (request.kind == Kind::PickFiles)
            event.files = std::vector<FilePickerFile>{{QFileInfo(*answer).fileName(), *answer}};
        else
            event.path = *answer;
    }
    if (on_result) on_result(event);
}

// ---------------------------------------------------------------- Overlay

void Overlay::prune() {
    // Each QPointer turns null once its object is deleted, and those entries are dropped.
    items_.erase(std::remove_if(items_.begin(), items_.end(), [](const QPointer<QObject>& p) { return p.isNull(); }),
                 items_.end());
}

// Pruning first keeps the list from growing with dead entries. The page becomes the parent, so the
// object is deleted with the page if nothing deletes it earlier.
void Overlay::append(SnackBar* bar) {
    prune();
    bar->setParent(&page_);
    items_.emplace_back(bar);
}

void Overlay::append(FilePicker* picker) {
    prune();
    picker->setParent(&page_);
    items_.emplace_back(picker);
}

// ---------------------------------------------------------------- Page

Page::Page(QString platform, QWidget* parent)
    : QWidget(parent), platform_(platform.isEmpty() ? default_platform() : std::move(platform)) {
    // An empty platform name falls back to default_platform.
    setObjectName("page");
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(10, 10, 10, 10);
    layout_->setSpacing(10);

    // The snack bar is a child of the page but not part of layout_. place_layers sets its geometry
    // over the controls.
    bar_frame_ = new QFrame(this);
    bar_frame_->setObjectName("snack_bar");
    bar_frame_->setAttribute(Qt::WA_StyledBackground);
    bar_frame_->setStyleSheet(QStringLiteral("#snack_bar { background: #333333; }"
                                             "#snack_text { color: #F5F5F5; font-size: 14px; }"));
    auto* bar_layout = new QHBoxLayout(bar_frame_);
    bar_layout->setContentsMargins(16, 14, 16, 14);
    bar_label_ = new QLabel(bar_frame_);
    bar_label_->setObjectName("snack_text");
    bar_label_->setTextFormat(Qt::PlainText);
    bar_label_->setWordWrap(true);
    // The text can be selected with the mouse, so it can be copied.
    bar_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bar_layout->addWidget(bar_label_);
    bar_frame_->hide();

    // A single-shot timer hides the bar after its duration. show_bar restarts the timer for each
    // bar.
    bar_timer_ = new QTimer(this);
    bar_timer_->setSingleShot(true);
    connect(bar_timer_, &QTimer::timeout, this, &Page::hide_bar);

    // While a dialog is open, keyboard focus stays in it: the controls beneath
    // the scrim take no keys (Tab would otherwise walk out of the dialog).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Acts only while a dialog is open and only when focus moves to a widget of this page.
        // Focus inside the top scrim, or on the snack bar, is left alone. Otherwise focus returns
        // to the widget it left, if that was in the dialog. Failing that, it goes to the dialog's
        // first tab stop, or to the dialog itself.
        if (layers_.empty() || !now || !isAncestorOf(now)) return;
        const DialogLayer& top = layers_.back();
        if (!top.scrim || !top.dialog || top.scrim->isAncestorOf(now)) return;
        if (now == bar_frame_ || bar_frame_->isAncestorOf(now)) return;
        QWidget* back = (old && top.dialog->isAncestorOf(old)) ? old : nullptr;
        if (!back) back = first_focusable(top.dialog);
        if (back)
            back->setFocus(Qt::OtherFocusReason);
        else
            top.dialog->setFocus(Qt::OtherFocusReason);
    });
}

Page::~Page() {
    // Controls, dialogs and pickers go first, while the views whose handlers
    // they call still exist; then the views, then what the views use.
    const QObjectList children_now = children();
    // Iterates over a snapshot, since each delete removes a child from children(). The layout is
    // left for QWidget to delete.
    for (QObject* child : children_now)
        if (child != layout_) delete child;
    while (!views_.empty()) views_.pop_back();
    retired_views_.clear();
    while (!kept_.empty()) kept_.pop_back();
}

QString Page::default_platform() {
    // A trimmed, lowercased value from this environment variable overrides the compile-time
    // platform.
    const QString env = qEnvironmentVariable("LOCKFOLIO_PLATFORM").trimmed().toLower();
    return env.isEmpty() ? build_platform() : env;
}

void Page::set_title(const QString& title) { window()->setWindowTitle(title); }

QString Page::title() const { return window()->windowTitle(); }

void Page::set_bgcolor(const QColor& color) {
    bgcolor_ = color;
    // The base update is called explicitly because Page::update also shows pending snack bars.
    QWidget::update();
}

void Page::set_horizontal_alignment(Qt::Alignment align) {
    // Only the horizontal bits are kept; relayout applies them to controls that do not expand.
    h_align_ = align & Qt::AlignHorizontal_Mask;
    relayout();
}

void Page::set_vertical_alignment(Qt::Alignment align) {
    v_align_ = align & Qt::AlignVertical_Mask;
    relayout();
}

void Page::set_window_width(int width) {
    window_width_ = width;
    apply_window();
}

void Page::set_window_height(int height) {
    window_height_ = height;
    apply_window();
}

void Page::set_window_size(int width, int height) {
    window_width_ = width;
    window_height_ = height;
    apply_window();
}

void Page::set_resizable(bool resizable) {
    resizable_ = resizable;
    apply_window();
}

void Page::apply_window() {
    QWidget* win = window();
    // A dimension not set keeps the window's current one: width 400 with no height gives 400 × the
    // current height.
    const QSize size(window_width_.value_or(win->width()), window_height_.value_or(win->height()));
    // A window that is not resizable is fixed at that size. A resizable one first loses any
    // earlier fixed limits, then is resized.
    if (resizable_ == false) {
        win->setFixedSize(size);
        return;
    }
    if (resizable_ == true) {
        win->setMinimumSize(0, 0);
        win->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    win->resize(size);
}

void Page::set_icon(const QString& path) {
    icon_ = path;
    window()->setWindowIcon(QIcon(path));
}

// Null is ignored, and an expand below 0 counts as 0. The page becomes the parent, the layout is
// rebuilt, the control is shown, and the layers are re-placed.
void Page::add(QWidget* control, int expand) {
    if (!control) return;
    control->setParent(this);
    controls_.emplace_back(control, std::max(0, expand));
    relayout();
    control->show();
    place_layers();
}

QList<QWidget*> Page::controls() const {
    // Entries whose widget is null are left out.
    QList<QWidget*> out;
    for (const auto& [w, expand] : controls_)
        if (w) out.push_back(w);
    return out;
}

void Page::relayout() {
    while (QLayoutItem* item = layout_->takeAt(0)) delete item;  // widgets stay; only the items go
    // Stretches pad the column only when no control expands, and they give the vertical alignment.
    // Top puts a stretch below, VCenter on both sides, Bottom only above; no vertical flag acts
    // like top.
    bool any_expands = false;
    for (const auto& [w, expand] : controls_) any_expands = any_expands || (w && expand > 0);
    const bool pad_top = !any_expands && (v_align_ & (Qt::AlignVCenter | Qt::AlignBottom));
    const bool pad_bottom = !any_expands && !(v_align_ & Qt::AlignBottom);
    if (pad_top) layout_->addStretch(1);
    for (const auto& [w, expand] : controls_) {
        if (!w) continue;
        // A control whose horizontal policy expands gets no alignment and so fills the row width.
        // Others sit according to h_align_.
        const bool fills = w->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
        layout_->addWidget(w, expand, fills ? Qt::Alignment() : h_align_);
    }
    if (pad_bottom) layout_->addStretch(1);
}

// Controls are hidden at once but deleted later, since the caller may be inside one of their
// handlers. relayout then drops their layout items.
void Page::clean() {
    for (auto& [w, expand] : controls_) {
        if (!w) continue;
        w->hide();
        w->deleteLater();
    }
    controls_.clear();
    relayout();
    // Views are destroyed once control is back in the event loop: the caller may
    // be one of their handlers.
    for (auto& v : views_) retired_views_.push_back(std::move(v));
    views_.clear();
    // Every view retired before the queued call runs is destroyed together.
    QMetaObject::invokeMethod(this, [this] { retired_views_.clear(); }, Qt::QueuedConnection);
}

// Shows every snack bar that is open but not yet shown, in overlay order. Each show_bar replaces
// the previous bar, so of several pending bars the last one stays.
void Page::update() {
    for (const auto& item : overlay_.items_) {
        auto* bar = qobject_cast<SnackBar*>(item.data());
        if (bar && bar->open_ && !bar->shown_) show_bar(bar);
    }
    QWidget::update();
}

void Page::open(Dialog* dialog) {
    if (!dialog) return;
    // dialog_ records the last dialog passed, even one that is already open. Reopening an open
    // dialog changes nothing else.
    dialog_ = dialog;
    if (dialog->open_) return;
    // Each dialog gets its own scrim, a child of the page, and becomes that scrim's child. The
    // page filters both, for scrim presses, Esc and layout requests.
    auto* scrim = new QWidget(this);
    scrim->setObjectName("scrim");
    scrim->setAttribute(Qt::WA_StyledBackground);
    scrim->setStyleSheet(QStringLiteral("#scrim { background: rgba(0, 0, 0, 82); }"));
    scrim->installEventFilter(this);
    dialog->setParent(scrim);
    dialog->installEventFilter(this);
    dialog->open_ = true;
    // The focus widget at this point is kept, so close can return focus to it.
    layers_.push_back({scrim, dialog, QApplication::focusWidget()});
    place_layers();
    scrim->show();
    dialog->show();
    // The scrim is raised above the controls and any earlier layers. A visible snack bar is raised
    // again so it stays on top.
    scrim->raise();
    if (bar_frame_->isVisible()) bar_frame_->raise();
    // Keyboard focus moves into the dialog: its content first, else its actions.
    QWidget* first = dialog->content() ? first_focusable(dialog->content()) : nullptr;
    if (!first) first = first_focusable(dialog);
    if (first)
        first->setFocus(Qt::PopupFocusReason);
    else
        dialog->setFocus(Qt::PopupFocusReason);
}

// Does nothing for a dialog that is not open or has no layer. Focus goes back only when the saved
// widget is visible and, if dialogs remain open, lies inside the new top scrim; otherwise the
// focus handler places it.
void Page::close(Dialog* dialog) {
    if (!dialog || !dialog->open_) return;
    dialog->open_ = false;
    auto it = std::find_if(layers_.begin(), layers_.end(), [&](const DialogLayer& l) { return l.dialog == dialog; });
    if (it == layers_.end()) return;
    QWidget* scrim = it->scrim;
    QPointer<QWidget> focus_before = it->focus_before;
    layers_.erase(it);
    if (scrim) {
        // Nothing had the focus before: hiding the dialog must not pass it on
        // to the next control in the chain.
        if (!focus_before && layers_.empty())
            if (QWidget* f = QApplication::focusWidget(); f && scrim->isAncestorOf(f)) f->clearFocus();
        scrim->hide();
        scrim->deleteLater();  // with the dialog, which may be running one of its handlers
    }
    // The focus goes back to where it was before the dialog opened.
    if (focus_before && focus_before->isVisible() &&
        (layers_.empty() || (layers_.back().scrim && layers_.back().scrim->isAncestorOf(focus_before))))
        focus_before->setFocus(Qt::PopupFocusReason);
}

// Scrim presses and Esc dismiss through this method, which only closes the dialog.
void Page::dismiss(Dialog* dialog) { close(dialog); }

// The dialogs are listed from bottom to top, in opening order.
QList<Dialog*> Page::open_dialogs() const {
    QList<Dialog*> out;
    for (const auto& l : layers_)
        if (l.dialog) out.push_back(l.dialog);
    return out;
}

void Page::open(SnackBar* bar) {
    if (!bar) return;
    // A bar that is not yet a page child is adopted through the overlay. It is then shown at once,
    // replacing any current bar.
    if (bar->parent() != this) overlay_.append(bar);
    bar->open_ = true;
    show_bar(bar);
}

QString Page::snack_text() const { return current_bar_ ? current_bar_->text() : QString(); }

// A different current bar is closed and deleted later. Showing the same bar again only resets its
// text and timer.
void Page::show_bar(SnackBar* bar) {
    if (current_bar_ && current_bar_ != bar) {
        current_bar_->open_ = false;
        current_bar_->deleteLater();
    }
    current_bar_ = bar;
    bar->shown_ = true;
    bar->open_ = true;
    bar_label_->setText(bar->text());
    place_layers();
    bar_frame_->show();
    bar_frame_->raise();
    // A negative duration counts as 0, so the bar hides as soon as the event loop runs the timer.
    bar_timer_->start(std::max(0, bar->duration()));
}

void Page::hide_bar() {
    bar_frame_->hide();
    if (current_bar_) {
        current_bar_->open_ = false;
        current_bar_->deleteLater();
    }
    current_bar_ = nullptr;
}

void Page::set_bottom_bar(QWidget* bar) {
    // The filter moves from the old bar to the new one, so moves, resizes, shows and hides of the
    // bottom bar re-place the snack bar above it.
    if (bottom_bar_) bottom_bar_->removeEventFilter(this);
    bottom_bar_ = bar;
    if (bar) bar->installEventFilter(this);
    place_layers();
}

void Page::set_clipboard(const QString& text) { QGuiApplication::clipboard()->setText(text); }

QSize Page::dialog_room() const {
    // Never negative, even when the page is smaller than the insets.
    return {std::max(0, width() - 2 * kDialogInsetH), std::max(0, height() - 2 * kDialogInsetV)};
}

// Scrims cover the whole page. Each dialog takes its size hint, at least its minimum hint and 280
// wide, bounded by dialog_room and centred. A 500×300 hint on an 800×600 page is placed at
// 150,150.
void Page::place_layers() {
    const QRect area = rect();
    for (const auto& l : layers_) {
        if (!l.scrim || !l.dialog) continue;
        l.scrim->setGeometry(area);
        const QSize avail = dialog_room();
        QSize hint = l.dialog->sizeHint().expandedTo(l.dialog->minimumSizeHint());
        hint.setWidth(std::max(hint.width(), 280));
        QSize size = hint.boundedTo(avail);
        // Text that wraps needs more height once the width is narrowed to the page.
        if (size.width() < hint.width() && l.dialog->hasHeightForWidth()) {
            const int needed = l.dialog->heightForWidth(size.width());
            if (needed > size.height()) size.setHeight(std::min(needed, avail.height()));
        }
        // Integer halving places an odd leftover pixel on the right or bottom.
        l.dialog->setGeometry(QRect(QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size));
    }
    if (bar_frame_) {
        const int w = area.width();
        // The snack bar spans the full width. Its height comes from height-for-width, or from its
        // size hint when that is missing or negative.
        int h = bar_frame_->hasHeightForWidth() ? bar_frame_->heightForWidth(w) : -1;
        if (h < 0) h = bar_frame_->sizeHint().height();
        int bottom = area.height();
        // The bar sits on the top edge of a visible bottom bar inside the page, clamped to the
        // page. A bottom bar at y 540 and a 48 px snack bar give y 492.
        if (bottom_bar_ && bottom_bar_->isVisibleTo(this) && isAncestorOf(bottom_bar_))
            bottom = std::clamp(bottom_bar_->mapTo(this, QPoint(0, 0)).y(), 0, area.height());
        bar_frame_->setGeometry(0, std::max(0, bottom - h), w, h);
    }
}

void Page::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place_layers();
}

void Page::paintEvent(QPaintEvent* event) {
    // The background is filled only when a valid colour has been set. The default invalid colour
    // paints nothing.
    if (bgcolor_.isValid()) {
        QPainter painter(this);
        painter.fillRect(rect(), bgcolor_);
    }
    QWidget::paintEvent(event);
}

bool Page::eventFilter(QObject* watched, QEvent* event) {
    // Bottom bar events only trigger re-placing and are never consumed.
    if (watched == bottom_bar_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            place_layers();
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonPress) {
        // Only presses on the scrim itself arrive here: the dialog on it takes its own.
        for (const auto& l : layers_) {
            if (watched != l.scrim) continue;
            if (l.dialog && !l.dialog->modal()) dismiss(l.dialog);
            // The press is consumed even for a modal dialog, so it never reaches the controls
            // beneath.
            return true;
        }
    } else if (event->type() == QEvent::LayoutRequest) {
        // A dialog asks for layout when its contents change, so it is resized and re-centred.
        for (const auto& l : layers_)
            if (watched == l.dialog) place_layers();
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Esc that no control inside the dialog took.
        for (const auto& l : layers_) {
            if (watched != l.dialog) continue;
            if (!l.dialog->modal()) dismiss(l.dialog);
            // Esc is consumed for modal dialogs too, so it goes no further than the dialog.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
