// The page: the content of the program's one window and the operations that the
// views call on it (title, colours, window size, controls, dialogs, snack bars,
// file pickers, clipboard).
//
// Threads: every member is called on the UI thread.
//
// Ownership:
//  - Controls given to add() belong to the page. clean() takes them off the page
//    and destroys them later (deleteLater), so a handler of a control may clean
//    the page and keep running.
//  - Views (LoginView, MainView) are made with emplace_view() and belong to the
//    page until the next clean(); clean() retires them and they are destroyed
//    once control returns to the event loop, never while one of their handlers
//    still runs. A view may therefore clean the page and build the next view from
//    inside its own handler.
//  - Objects made with keep() (the store) live as long as the page. On
//    destruction the page destroys its controls, dialogs and pickers first
//    (their handlers may call into the views), then its views in reverse order
//    of making, then the kept objects in reverse order.
//  - Dialogs, snack bars and file pickers passed to open() or overlay().append()
//    belong to the page. A closed or dismissed dialog is destroyed later; build
//    a new one for every opening.
#pragma once

#include <QColor>
#include <QFrame>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QTimer;
class QVBoxLayout;
class Page;

// A dialog drawn inside the window above a scrim, in the manner of Material's
// alert dialog: a title, a content and a row of actions on a rounded surface.
// Not modal by default: a click on the scrim beside it, or Esc, closes it and
// runs no handler. A modal one closes only through Page::close. While it is
// open, keyboard focus stays inside it; on closing it returns to where it was.
class Dialog : public QFrame {
    Q_OBJECT
public:
    explicit Dialog(QWidget* parent = nullptr);

    // Each setter replaces what was there; the dialog takes ownership.
    void set_title(QWidget* title);
    void set_title(const QString& text, int size = 24, bool bold = false);  // a QLabel "dialog_title"
    void set_content(QWidget* content);
    void add_action(QWidget* action);                  // appended to the actions row, in order
    void set_actions_alignment(Qt::Alignment align);   // Qt::AlignRight (END, default), AlignHCenter, AlignLeft
    void set_actions_padding(const QMargins& padding); // left, top, right, bottom
    void set_modal(bool modal);                        // default false
    void set_radius(int radius);                       // corner radius, default 28
    void set_surface_color(const QColor& color);       // background of the dialog surface

    bool modal() const { return modal_; }
    bool is_open() const { return open_; }
    QWidget* title() const { return title_; }
    QWidget* content() const { return content_; }
    QList<QWidget*> action_widgets() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;  // taken, so it never reaches the scrim
    // Tab and Shift+Tab go round the dialog's own controls in their Tab order
    // and wrap from the last to the first and back.
    bool focusNextPrevChild(bool next) override;

private:
    friend class Page;
    void restyle();

    QVBoxLayout* layout_ = nullptr;
    QHBoxLayout* actions_row_ = nullptr;
    QWidget* actions_box_ = nullptr;
    QWidget* title_ = nullptr;
    QWidget* content_ = nullptr;
    bool modal_ = false;
    bool open_ = false;
    int radius_ = 28;
    QColor surface_;
};

// A message along the bottom edge of the page for `duration` milliseconds.
class SnackBar : public QObject {
    Q_OBJECT
public:
    explicit SnackBar(QString text, int duration_ms = 4000, QObject* parent = nullptr);
    const QString& text() const { return text_; }
    int duration() const { return duration_; }
    // For a bar appended to the overlay: set open, then Page::update() shows it.
    void set_open(bool open) { open_ = open; }
    bool is_open() const { return open_; }

private:
    friend class Page;
    QString text_;
    int duration_;
    bool open_ = false;
    bool shown_ = false;
};

// One file picked by FilePicker::pick_files.
struct FilePickerFile {
    QString name;  // file name without folder
    QString path;  // full path
};

// The answer of a file picker, delivered later to its on_result.
// A cancelled picker leaves both without value.
struct FilePickerResultEvent {
    std::optional<QString> path;                       // folder (get_directory_path) or file to save (save_file)
    std::optional<std::vector<FilePickerFile>> files;  // the picked file (pick_files)
};

// Non-blocking file dialogs whose answer arrives as an event on the UI thread.
class FilePicker : public QObject {
    Q_OBJECT
public:
    enum class Kind { Directory, SaveFile, PickFiles };
    struct Request {  // what the last call asked for
        Kind kind = Kind::Directory;
        QString dialog_title;
        QString file_name;
        QStringList allowed_extensions;
        QString initial_directory;  // the folder the dialog opens in; empty: the system's choice
    };

    explicit FilePicker(QObject* parent = nullptr);

    std::function<void(const FilePickerResultEvent&)> on_result;

    // `initial_path` is where the dialog opens: a folder, or the path of a
    // file, whose folder is taken; a folder that does not exist gives way to
    // its nearest parent that does. Empty: the system's choice.
    void get_directory_path(const QString& dialog_title = {}, const QString& initial_path = {});
    void save_file(const QString& dialog_title = {}, const QString& file_name = {}, const QString& initial_path = {});
    void pick_files(const QString& dialog_title = {}, const QStringList& allowed_extensions = {},
                    const QString& initial_path = {});

    // Test hook. While answers are queued, each picker call takes the oldest
    // one instead of opening a dialog: a path (a folder or a file) or no value
    // for "cancelled". The answer is delivered on a later turn of the event loop,
    // as a real dialog's would be. The program itself never queues answers.
    static void queue_answer(std::optional<QString> answer);
    static void clear_answers();
    static std::optional<Request> last_request();

private:
    void run(Request request);
    void deliver(const Request& request, const std::optional<QString>& answer);
};

// Loads Qt's own texts (the file dialogs' buttons, labels and column titles)
// for a language of the program ("en", "zh", "fr"), in place of those loaded
// before; "en" and a language without them leave Qt's English texts.
void load_qt_translations(const std::string& lang);

// The page's overlay list: snack bars and file pickers that belong to the page
// without standing in its layout.
class Overlay {
public:
    void append(SnackBar* bar);
    void append(FilePicker* picker);
    const std::vector<QPointer<QObject>>& items() const { return items_; }

private:
    friend class Page;
    explicit Overlay(Page& page) : page_(page) {}
    void prune();  // forgets items already destroyed
    Page& page_;
    std::vector<QPointer<QObject>> items_;
};

class Page : public QWidget {
    Q_OBJECT
public:
    // platform: "windows", "android", "linux", "macos", "ios" or "android_tv";
    // empty: default_platform().
    explicit Page(QString platform = {}, QWidget* parent = nullptr);
    ~Page() override;

    // The build's operating system as a platform value, or LOCKFOLIO_PLATFORM
    // (lower-cased) when that variable is set and not empty.
    static QString default_platform();
    const QString& platform() const { return platform_; }

    // Window and page properties.
    void set_title(const QString& title);
    QString title() const;
    void set_bgcolor(const QColor& color);
    QColor bgcolor() const { return bgcolor_; }
    void set_horizontal_alignment(Qt::Alignment align);  // AlignLeft, AlignHCenter, AlignRight
    void set_vertical_alignment(Qt::Alignment align);    // AlignTop, AlignVCenter, AlignBottom
    Qt::Alignment horizontal_alignment() const { return h_align_; }
    Qt::Alignment vertical_alignment() const { return v_align_; }

    // The window's size and resizability; no value until set.
    void set_window_width(int width);
    void set_window_height(int height);
    void set_window_size(int width, int height);
    void set_resizable(bool resizable);
    std::optional<int> window_width() const { return window_width_; }
    std::optional<int> window_height() const { return window_height_; }
    std::optional<bool> resizable() const { return resizable_; }
    void set_icon(const QString& path);  // window icon from an image file
    const QString& icon() const { return icon_; }

    // Controls, laid out top to bottom. expand > 0 gives the control that share
    // of the page's height (stretch factor); controls with an expanding
    // horizontal size policy fill the width, others follow the horizontal alignment.
    void add(QWidget* control, int expand = 0);
    void clean();
    void update();  // applies pending overlay changes and repaints
    using QWidget::update;
    QList<QWidget*> controls() const;

    Overlay& overlay() { return overlay_; }

    // Dialogs.
    void open(Dialog* dialog);
    void close(Dialog* dialog);  // no-op for nullptr or a dialog already closed
    using QWidget::close;
    void set_dialog(Dialog* dialog) { dialog_ = dialog; }
    Dialog* dialog() const { return dialog_; }  // the page's dialog attribute (also set by open)
    QList<Dialog*> open_dialogs() const;       // bottom to top
    // The largest size a dialog takes on the page as it is now (the page less
    // the room a dialog leaves to its edges).
    QSize dialog_room() const;

    // Snack bars: each opened bar replaces the one still shown.
    void open(SnackBar* bar);
    SnackBar* snack_bar() const { return current_bar_; }  // the bar shown now, or nullptr
    // A bar along the bottom of the screen (the phone's bottom bar): while it
    // is shown, snack bars stand above it, as Material places them over a
    // bottom app bar, and leave its taps to it.
    void set_bottom_bar(QWidget* bar);
    QString snack_text() const;                           // its text, or empty

    void set_clipboard(const QString& text);

    // Views live on the page until the next clean() (see the top of this file).
    template <class View, class... Args>
    View& emplace_view(Args&&... args) {
        auto view = std::make_shared<View>(std::forward<Args>(args)...);
        views_.push_back(view);
        return *view;
    }
    // Objects that live as long as the page.
    template <class T>
    T& keep(std::unique_ptr<T> object) {
        T& ref = *object;
        kept_.push_back(std::shared_ptr<T>(std::move(object)));
        return ref;
    }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class Overlay;
    void relayout();
    void apply_window();
    void show_bar(SnackBar* bar);
    void hide_bar();
    void place_layers();
    void dismiss(Dialog* dialog);

    QString platform_;
    QColor bgcolor_;
    Qt::Alignment h_align_ = Qt::AlignLeft;
    Qt::Alignment v_align_ = Qt::AlignTop;
    std::optional<int> window_width_, window_height_;
    std::optional<bool> resizable_;
    QString icon_;

    QVBoxLayout* layout_ = nullptr;
    std::vector<std::pair<QPointer<QWidget>, int>> controls_;

    Overlay overlay_{*this};
    struct DialogLayer {
        QPointer<QWidget> scrim;
        QPointer<Dialog> dialog;
        QPointer<QWidget> focus_before;  // given back the focus on closing
    };
    std::vector<DialogLayer> layers_;
    QPointer<Dialog> dialog_;

    QFrame* bar_frame_ = nullptr;
    QLabel* bar_label_ = nullptr;
    QTimer* bar_timer_ = nullptr;
    QPointer<SnackBar> current_bar_;
    QPointer<QWidget> bottom_bar_;

    std::vector<std::shared_ptr<void>> views_;
    std::vector<std::shared_ptr<void>> retired_views_;
    std::vector<std::shared_ptr<void>> kept_;
};
