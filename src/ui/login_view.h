// The login screen: one card with a heading, the master-password field and the
// login button, shown until the store opens with the typed password.
#pragma once

#include <QString>

#include <memory>
#include <thread>

class DatabaseService;
class Page;
class TextField;
class QObject;
struct OpResult;

class LoginView {
public:
    LoginView(Page& page, DatabaseService& db);
    ~LoginView();  // waits for an attempt still running
    LoginView(const LoginView&) = delete;
    LoginView& operator=(const LoginView&) = delete;

    // Handler of Enter in the field and of the button. Opens the store with
    // the field's text on a worker thread (the key derivation takes a moment)
    // and goes on on the UI thread once it has answered. Submissions while an
    // attempt runs, and after a success, are dropped.
    void login();

private:
    void on_opened(const OpResult& result);
    void _show_msg(const QString& msg);

    Page& page;
    DatabaseService& db;
    TextField* password = nullptr;  // its editor is named "password"

    std::unique_ptr<QObject> receiver_;  // the worker's answer is delivered to it
    std::thread worker_;
    bool attempt_running_ = false;
    bool logged_in_ = false;
};
