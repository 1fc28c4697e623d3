// Crash consistency: store operations run in a child process that is killed with
// SIGKILL at a random moment of the operation. After every kill the data folder must
// open with the master password, hold the accounts as they were before or as they are
// after the operation (never a mix), name a database file that exists, keep an earlier
// export whole (old or new), and leave nothing behind that makes the next run fail.
//
// LOCKFOLIO_CRASH_KILLS sets the number of kills per operation (default 8);
// scripts/crash_test.sh runs the full count. At least one kill must land inside the
// operation. Each test prints the seed of its kill moments; LOCKFOLIO_CRASH_SEED
// replays it.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "store_test_support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kMaster = "crash master";
constexpr int kImportRows = 1000;

int kills_per_operation() {
    const char* v = std::getenv("LOCKFOLIO_CRASH_KILLS");
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : 8;
}

// Decrypted accounts by name: login, password, comment.
using Accounts = std::map<std::string, std::array<std::string, 3>>;

// What a data folder holds, as far as the checks look.
struct State {
    Accounts accounts;
    std::string tz;
    std::string db_file;
    std::string export_bytes;
    bool operator==(const State&) const = default;
};

std::string describe(const State& s) {
    return std::to_string(s.accounts.size()) + " accounts, TZ " + s.tz + ", db " + s.db_file + ", export of " +
           std::to_string(s.export_bytes.size()) + " bytes";
}

// One kill-tested operation: what the child runs, what the parent sets up before each
// run, and the state the operation leads to from a given one.
struct Operation {
    const char* name;
    std::function<OpResult(DatabaseService&, int run)> run;
    std::function<void(DatabaseService&, int run)> prepare;
    std::function<State(const State& before, int run)> after;
};

class CrashConsistency : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        DatabaseService s(dir.str());
        const OpResult r = StoreTestAccess::open_first_run_quickly(s, kMaster);
        ASSERT_TRUE(r.success) << r.message;
        ASSERT_TRUE(s.add_account("victim", "login", "password", "comment").success);
        ASSERT_TRUE(s.update_sys_config("EXPORT_FILE", std::nullopt, export_path()).success);
        fs::create_directories(other_folder());
    }
    void TearDown() override {
        std::error_code ec;
        if (other_folder().parent_path() != dir.path()) fs::remove_all(other_folder(), ec);
    }

    std::string export_path() const { return dir.file("export.csv"); }
    std::string import_path(char set, bool enc) const {
        return dir.file(std::string("import-") + set + (enc ? "-enc" : "-plain") + ".csv");
    }
    // The folder a database move goes to and back from: on another file system when the
    // machine has one (a copy there, not a rename), else beside the data folder's files.
    fs::path other_folder() const {
        static const std::string tag = std::to_string(::getpid());
        std::error_code ec;
        if (across_file_systems && fs::is_directory("/dev/shm", ec))
            return fs::path("/dev/shm") / ("lockfolio-crash-" + tag + "-" + dir.path().filename().string());
        return dir.path() / "moved";
    }

    std::unique_ptr<DatabaseService> open() {
        auto s = std::make_unique<DatabaseService>(dir.str());
        const OpResult r = s->open_or_init(kMaster);
        if (!r.success) {
            ADD_FAILURE() << "the vault does not open: " << r.message;
            return nullptr;
        }
        return s;
    }

    // Reads the state; checks first that the configuration names a database file that
    // exists (opening would create a missing one).
    State read_state() {
        State st;
        const auto cfg = nlohmann::json::parse(read_text(dir.file("Lockfolio.conf")));
        st.db_file = cfg.at("db_file").get<std::string>();
        EXPECT_TRUE(fs::is_regular_file(st.db_file)) << "the configuration names a missing database: " << st.db_file;
        if (!fs::is_regular_file(st.db_file)) return st;
        auto s = open();
        if (!s) return st;
        for (const AccountRow& a : s->get_accounts()) st.accounts[a.acc_name] = {a.login_name, a.password, a.comment};
        st.tz = s->get_sys_config().at("TZ");
        st.export_bytes = read_text(export_path());
        return st;
    }

    // Files a killed run may leave: the configuration, the database (in either folder)
    // with its rollback journal, the CSV files, and temporary files under unique names,
    // which the next write of the same file removes. Anything else fails the test.
    // Returns the count of temporary files.
    int check_leftovers() {
        int temporaries = 0;
        for (const fs::path& folder : {dir.path(), other_folder()}) {
            for (const auto& e : fs::directory_iterator(folder)) {
                const std::string name = e.path().filename().string();
                if (e.is_directory() || name == "Lockfolio.conf" || name == "Lockfolio.db" ||
                    name == "Lockfolio.db-journal" || name.ends_with(".csv"))
                    continue;
                if (name.starts_with(".") && name.ends_with(".tmp")) {
                    ++temporaries;
                    continue;
                }
                ADD_FAILURE() << "unexpected file left behind: " << e.path();
            }
        }
        return temporaries;
    }

    // Runs `op` in a child process. With a kill time the child is killed that long after
    // its store is open; answers whether the operation had finished by then. The child
    // exits 0 when the operation answered success, 1 when it failed, 2 when it threw.
    bool run_child(const Operation& op, int run, std::optional<Clock::duration> kill_after,
                   Clock::duration* took = nullptr) {
        int fds[2];
        if (::pipe(fds) != 0) {
            ADD_FAILURE() << "pipe";
            return false;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            int code = 2;
            try {
                DatabaseService s(dir.str());
                if (!s.open_or_init(kMaster).success) ::_exit(3);
                (void)!::write(fds[1], "R", 1);
                const OpResult r = op.run(s, run);
                code = r.success ? 0 : 1;
                if (!r.success) std::fprintf(stderr, "%s: %s\n", op.name, r.message.c_str());
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s threw: %s\n", op.name, e.what());
            }
            (void)!::write(fds[1], "D", 1);
            ::_exit(code);
        }
        ::close(fds[1]);
        char c = 0;
        const bool ready = ::read(fds[0], &c, 1) == 1 && c == 'R';
        const auto start = Clock::now();
        if (ready && kill_after) {
            std::this_thread::sleep_for(*kill_after);
            ::kill(pid, SIGKILL);
        }
        // The time up to the operation's answer, without the child's exit.
        const bool done = ready && ::read(fds[0], &c, 1) == 1 && c == 'D';
        if (took) *took = Clock::now() - start;
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(ready) << op.name << ": the child did not open the store";
        if (WIFEXITED(status))
            EXPECT_EQ(WEXITSTATUS(status), 0) << op.name << " run " << run << " failed after earlier kills";
        else
            EXPECT_TRUE(kill_after && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        return done;
    }

    void kill_test(const Operation& op);
    Operation make_operation(const std::string& which);

    TempDir dir{"crash"};
    bool across_file_systems = false;
};

void CrashConsistency::kill_test(const Operation& op) {
    const unsigned seed = crash_seed();
    std::printf("[ crash    ] %-14s seed %u\n", op.name, seed);
    std::fflush(stdout);
    std::mt19937 rng(seed);
    const int kills = kills_per_operation();
    // Runs are numbered apart so that each changes something: the timed ones from -1
    // down, the killed and the later ones from 1 up.
    int timed_run = 0, run = 0;
    // A round of kills none of which lands inside the operation proves nothing (a busy
    // machine, a bad timing): the run is timed again and the round repeated over half
    // the window of the one before, a few times at most.
    constexpr int kRounds = 3;
    int during = 0, old_seen = 0, new_seen = 0, temporaries = 0;
    std::chrono::microseconds window{};
    for (int round = 1; during == 0; ++round) {
        if (round > kRounds) {
            FAIL() << op.name << ": none of " << kRounds << " rounds of " << kills
                   << " kills landed inside the operation (last window " << window.count() << " us, seed " << seed
                   << ")";
        }
        // How long one run takes (the median of three), to spread the kills over it.
        std::vector<Clock::duration> took(3);
        for (auto& t : took) {
            --timed_run;
            {
                auto s = open();
                ASSERT_TRUE(s);
                op.prepare(*s, timed_run);
            }
            ASSERT_TRUE(run_child(op, timed_run, std::nullopt, &t));
        }
        std::sort(took.begin(), took.end());
        window = (std::chrono::duration_cast<std::chrono::microseconds>(took[1]) * 11 / 10 +
                  std::chrono::microseconds(100)) /
                 (1 << (round - 1));

        for (int k = 0; k < kills; ++k) {
            ++run;
            {
                auto s = open();
                ASSERT_TRUE(s);
                op.prepare(*s, run);
            }
            const State before = read_state();
            const State after = op.after(before, run);
            ASSERT_NE(before, after) << op.name << ": the run would change nothing";

            const auto at = std::chrono::microseconds(std::uniform_int_distribution<long>(0, window.count())(rng));
            if (!run_child(op, run, at)) ++during;

            temporaries = check_leftovers();
            const State now = read_state();
            if (now == before)
                ++old_seen;
            else if (now == after)
                ++new_seen;
            else
                FAIL() << op.name << " killed after " << at.count() << " us (seed " << seed
                       << ") left a state that is neither the old nor the new one:\n  now:    " << describe(now)
                       << "\n  before: " << describe(before) << "\n  after:  " << describe(after);
            if (HasFailure()) return;
        }
        if (during == 0) std::printf("[ crash    ] %-14s no kill landed inside the run: timing it again\n", op.name);
    }
    // A later run, not killed, works with whatever the kills left behind.
    ++run;
    {
        auto s = open();
        ASSERT_TRUE(s);
        op.prepare(*s, run);
    }
    const State before = read_state();
    EXPECT_TRUE(run_child(op, run, std::nullopt));
    EXPECT_EQ(read_state(), op.after(before, run)) << op.name << ": the run after the kills";
    // It also clears the partial files that the killed runs left beside the files it
    // writes (a move across file systems writes only one of its two folders).
    const int left = check_leftovers();
    if (std::string(op.name) != "move across") {
        EXPECT_EQ(left, 0) << op.name << ": temporary files after a later run";
    }
    std::printf("[ crash    ] %-14s %d kills (%d during the run, window %ld us): %d old, %d new state; %d temporary "
                "file(s) left after the last kill, %d after a later run\n",
                op.name, run - 1, during, static_cast<long>(window.count()), old_seen, new_seen, temporaries, left);
}

// ---- the operations ---------------------------------------------------------------

std::array<std::string, 3> fields_of(const std::string& tag) {
    return {"login " + tag, "pw " + tag, "comment, \"" + tag + "\"\nsecond line"};
}

// The rows of an import file of set `set`: kImportRows accounts.
Accounts import_rows(char set) {
    Accounts a;
    for (int i = 0; i < kImportRows; ++i) {
        const std::string name = std::string(1, set) + "-" + std::to_string(10000 + i);
        a[name] = fields_of(name);
    }
    return a;
}

std::string plain_csv(const Accounts& rows) {
    std::string text = "acc_name,login_name,password,comment,created_at,updated_at\r\n";
    auto quoted = [](const std::string& v) {
        std::string q = "\"";
        for (char c : v) q += c == '"' ? std::string("\"\"") : std::string(1, c);
        return q + "\"";
    };
    for (const auto& [name, f] : rows)
        text += name + "," + quoted(f[0]) + "," + quoted(f[1]) + "," + quoted(f[2]) + ",2024-01-02 03:04:05,\r\n";
    return text;
}

Operation CrashConsistency::make_operation(const std::string& which) {
    const auto no_prepare = [](DatabaseService&, int) {};
    if (which == "add")
        return {"add",
                [](DatabaseService& s, int run) {
                    const std::string n = "added " + std::to_string(run);
                    const auto f = fields_of(n);
                    return s.add_account(n, f[0], f[1], f[2]);
                },
                no_prepare,
                [](const State& b, int run) {
                    State a = b;
                    a.accounts["added " + std::to_string(run)] = fields_of("added " + std::to_string(run));
                    return a;
                }};
    if (which == "update")
        return {"update",
                [](DatabaseService& s, int run) {
                    const auto f = fields_of("update " + std::to_string(run));
                    return s.update_account("victim", f[0], f[1], f[2]);
                },
                no_prepare,
                [](const State& b, int run) {
                    State a = b;
                    a.accounts["victim"] = fields_of("update " + std::to_string(run));
                    return a;
                }};
    if (which == "delete")
        return {"delete", [](DatabaseService& s, int) { return s.delete_account("victim"); },
                [](DatabaseService& s, int) {
                    if (s.update_account("victim", "login").message == "Account does not exist!") {
                        ASSERT_TRUE(s.add_account("victim", "login", "password", "comment").success);
                    }
                },
                [](const State& b, int) {
                    State a = b;
                    a.accounts.erase("victim");
                    return a;
                }};
    if (which == "import enc" || which == "import plain") {
        const bool enc = which == "import enc";
        // Two files of kImportRows rows; each run imports the one the store does not hold.
        const auto set_for = [](const Accounts& held) { return held.count("a-10000") ? 'b' : 'a'; };
        for (const char set : {'a', 'b'}) write_text(import_path(set, false), plain_csv(import_rows(set)));
        if (enc) {
            // The encrypted files are exports of the store holding each set.
            auto s = open();
            const std::string saved = s->get_sys_config().at("EXPORT_FILE");
            for (const char set : {'a', 'b'}) {
                EXPECT_TRUE(s->update_sys_config("IMPORT_FILE", std::nullopt, import_path(set, false)).success);
                EXPECT_TRUE(s->import_csv(false).success);
                EXPECT_TRUE(s->update_sys_config("EXPORT_FILE", std::nullopt, import_path(set, true)).success);
                EXPECT_TRUE(s->export_csv(true).success);
            }
            EXPECT_TRUE(s->update_sys_config("EXPORT_FILE", std::nullopt, saved).success);
        }
        return {which == "import enc" ? "import enc" : "import plain",
                [enc](DatabaseService& s, int) { return s.import_csv(enc); },
                [this, enc, set_for](DatabaseService& s, int) {
                    Accounts held;
                    for (const AccountRow& a : s.get_accounts()) held[a.acc_name] = {};
                    ASSERT_TRUE(s.update_sys_config("IMPORT_FILE", std::nullopt, import_path(set_for(held), enc)).success);
                },
                [set_for](const State& b, int) {
                    State a = b;
                    a.accounts = import_rows(set_for(b.accounts));
                    return a;
                }};
    }
    if (which == "export enc" || which == "export plain") {
        const bool enc = which == "export enc";
        // Each run starts from the export of the other mode (an earlier export) and
        // writes its own, which is the same every time.
        std::string own, other;
        {
            auto s = open();
            for (int i = 0; i < 3; ++i) {
                const auto f = fields_of("export " + std::to_string(i));
                EXPECT_TRUE(s->add_account("export " + std::to_string(i), f[0], f[1], f[2]).success);
            }
            EXPECT_TRUE(s->export_csv(enc).success);
            own = read_text(export_path());
            EXPECT_TRUE(s->export_csv(!enc).success);
            other = read_text(export_path());
        }
        return {enc ? "export enc" : "export plain", [enc](DatabaseService& s, int) { return s.export_csv(enc); },
                [this, other](DatabaseService&, int) { write_text(export_path(), other); },
                [own](const State& b, int) {
                    State a = b;
                    a.export_bytes = own;
                    return a;
                }};
    }
    if (which == "settings")
        return {"settings",
                [](DatabaseService& s, int run) {
                    return s.update_sys_config("TZ", std::nullopt, "Zone/" + std::to_string(run));
                },
                no_prepare,
                [](const State& b, int run) {
                    State a = b;
                    a.tz = "Zone/" + std::to_string(run);
                    return a;
                }};
    // A database move to the other folder and back.
    const auto other_place = [home = dir.file("Lockfolio.db"), away = (other_folder() / "Lockfolio.db").string()](
                                 const std::string& current) { return current == home ? away : home; };
    return {which == "move" ? "move" : "move across",
            [other_place](DatabaseService& s, int) {
                const std::string from = s.get_db_file();
                return s.update_sys_config("DB_FILE", from, other_place(from));
            },
            no_prepare,
            [other_place](const State& b, int) {
                State a = b;
                a.db_file = other_place(b.db_file);
                return a;
            }};
}

TEST_P(CrashConsistency, KilledOperationLeavesOldOrNewState) {
    const std::string which = GetParam();
    if (which == "move across") {
        // The move becomes a copy and a removal when the target is on another file system.
        struct stat a {}, b {};
        if (::stat(dir.str().c_str(), &a) != 0 || ::stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev)
            GTEST_SKIP() << "no /dev/shm on another file system than the temporary folder";
        across_file_systems = true;
        fs::create_directories(other_folder());
    }
    const Operation op = make_operation(which);
    ASSERT_FALSE(HasFailure());
    kill_test(op);
}

INSTANTIATE_TEST_SUITE_P(Operations, CrashConsistency,
                         ::testing::Values("add", "update", "delete", "import enc", "import plain", "export enc",
                                           "export plain", "settings", "move", "move across"),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == ' ') c = '_';
                             return n;
                         });

}  // namespace
#endif
