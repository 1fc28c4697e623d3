// The main window shown after a successful login.
// Placeholder until the full main view lands: shows one label.
#pragma once

class DatabaseService;
class Page;

class MainView {
public:
    MainView(Page& page, DatabaseService& db);

private:
    Page& page;
    DatabaseService& db;
};
