// Killing the process at any moment of a database move must never lose the vault: a
// child process moves the database file and is killed with SIGKILL at a spread of
// moments; after each kill the data folder must open with the master password, the
// configuration must name a whole database holding every account, and no torn file
// may sit under the database's name. At least one kill must land inside the move; the
// seed of the kill moments is printed and LOCKFOLIO_CRASH_SEED replays it.
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "store_test_support.h"

namespace {

namespace fs = std::filesystem;
using A = StoreTestAccess;
using Clock = std::chrono::steady_clock;

const std::string kMaster = "master";

// Accounts in the vault: the three samples and enough filler rows to make the database
// file about a megabyte, so that copying it takes a while.
constexpr int kFiller = 250;
constexpr std::size_t kAccounts = kFiller + 3;

// One text value of a statement, or "error: ..." when it fails.
std::string single_value(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    else
        out = std::string("error: ") + sqlite3_errmsg(db);
    sqlite3_finalize(st);
    return out;
}

// "" when the file at `path` is a whole database holding every account, else what is wrong.
std::string whole_database_problem(const std::string& path) {
    sqlite3* db = nullptr;
    std::string problem;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        problem = "cannot be opened";
    } else if (const std::string check = single_value(db, "PRAGMA integrity_check"); check != "ok") {
        problem = "integrity check: " + check;
    } else if (const std::string count = single_value(db, "SELECT count(*) FROM accounts");
               count != std::to_string(kAccounts)) {
        problem = "accounts: " + count;
    }
    sqlite3_close_v2(db);
    return problem.empty() ? "" : path + " " + problem;
}

class MoveCrash : public ::testing::Test {
protected:
    // A data folder with a filled vault, copied fresh for every trial.
    void SetUp() override {
        DatabaseService s(model.str());
        ASSERT_TRUE(A::open_first_run_quickly(s, kMaster).success);
        raw_sql(s,
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                    std::to_string(kFiller) +
                    ") INSERT INTO accounts SELECT 'filler ' || i, 'login', randomblob(4000), randomblob(60), "
                    "DATETIME('now'), NULL FROM n");
        A::commit(s);
    }

    // Puts a copy of the model vault into `data` (configuration naming its own database).
    void prepare(const fs::path& data) {
        fs::create_directories(data);
        fs::copy_file(model.path() / "Lockfolio.db", data / "Lockfolio.db");
        nlohmann::ordered_json cfg = nlohmann::ordered_json::parse(read_text(model.file("Lockfolio.conf")));
        cfg["db_file"] = (data / "Lockfolio.db").string();
        write_text((data / "Lockfolio.conf").string(), cfg.dump(2));
    }

    // How a move in a child process went: whether it answered before the child ended,
    // and the time from its start to its answer (or to the child's end).
    struct Outcome {
        Clock::duration took;
        bool finished;
    };

    // Runs the move from `data` to `target` in a child process, which is killed `delay`
    // after it announces that the move starts (never when `delay` is negative).
    Outcome run_move(const fs::path& data, const std::string& target, std::chrono::microseconds delay) {
        int ready[2];
        if (::pipe(ready) != 0) {
            ADD_FAILURE() << "pipe";
            return {{}, false};
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            int code = 10;
            try {
                DatabaseService s(data.string());
                if (!s.open_or_init(kMaster).success) ::_exit(11);
                if (::write(ready[1], "m", 1) != 1) ::_exit(12);
                code = s.update_sys_config("DB_FILE", (data / "Lockfolio.db").string(), target).success ? 0 : 13;
                if (::write(ready[1], "d", 1) != 1) code = 14;
            } catch (...) {
            }
            ::_exit(code);
        }
        ::close(ready[1]);
        char c = 0;
        const bool started = ::read(ready[0], &c, 1) == 1;
        const Clock::time_point start = Clock::now();
        if (started && delay.count() >= 0) {
            std::this_thread::sleep_for(delay);
            ::kill(pid, SIGKILL);
        }
        // The time up to the move's answer, without the child's exit.
        const bool finished = started && ::read(ready[0], &c, 1) == 1;
        const Clock::duration took = Clock::now() - start;
        ::close(ready[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(started) << "the child did not get to the move";
        EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << "the move failed without a kill, status " << status;
        return {took, finished};
    }

    // Everything that must hold after a move, finished or killed: "" when it does.
    std::string vault_problem(const fs::path& data, const std::string& target) {
        std::string problems;
        {
            DatabaseService next(data.string());
            const OpResult r = next.open_or_init(kMaster);
            if (!r.success) return "opening: " + r.message;
            const std::string db = next.get_db_file();
            if (!fs::exists(db)) problems += "the configuration names a missing file " + db + "; ";
            else if (next.get_accounts(false).size() != kAccounts)
                problems += "the database holds " + std::to_string(next.get_accounts(false).size()) + " accounts; ";
        }
        // Whatever sits under the database's names is a whole database.
        for (const std::string& path : {(data / "Lockfolio.db").string(), target})
            if (fs::exists(path))
                if (std::string p = whole_database_problem(path); !p.empty()) problems += p + "; ";
        return problems;
    }

    // Times one move, then kills moves at a spread of moments over it. A round in which
    // every kill lands after the move proves nothing (a busy machine, a bad timing): the
    // move is timed again and the round repeated over half the span of the one before,
    // a few times at most.
    void kill_at_a_spread_of_moments(const fs::path& target_folder, int trials) {
        int n = 0;
        const auto trial_folders = [&] {
            const fs::path data = work.path() / ("data" + std::to_string(n));
            const fs::path to = target_folder / ("to" + std::to_string(n));
            ++n;
            fs::create_directories(to);
            prepare(data);
            return std::make_pair(data, (to / "Lockfolio.db").string());
        };
        const unsigned seed = crash_seed();
        std::printf("[ move     ] seed %u\n", seed);
        std::fflush(stdout);
        std::mt19937 rng(seed);
        constexpr int kRounds = 3;
        int inside = 0;
        std::chrono::microseconds whole{};
        for (int round = 1; inside == 0; ++round) {
            ASSERT_LE(round, kRounds) << "no kill in " << kRounds << " rounds of " << trials
                                      << " landed inside the move (last timing " << whole.count() << " us, seed "
                                      << seed << ")";
            const auto [data0, target0] = trial_folders();
            whole = std::chrono::duration_cast<std::chrono::microseconds>(
                run_move(data0, target0, std::chrono::microseconds(-1)).took);
            EXPECT_EQ(vault_problem(data0, target0), "");
            EXPECT_FALSE(fs::exists(data0 / "Lockfolio.db"));

            for (int i = 0; i < trials; ++i) {
                const auto [data, target] = trial_folders();
                // Evenly spread over the whole move and a little beyond, with some jitter.
                const double at = (i + std::uniform_real_distribution<double>(0, 1)(rng)) / trials * 1.2 /
                                  (1 << (round - 1));
                const std::chrono::microseconds delay(static_cast<long long>(at * whole.count()));
                if (!run_move(data, target, delay).finished) ++inside;
                EXPECT_EQ(vault_problem(data, target), "") << "killed " << delay.count() << " us into a move of "
                                                           << whole.count() << " us (seed " << seed << ")";
            }
            std::printf("[ move     ] %d of %d kills inside a move of %lld us\n", inside, trials,
                        static_cast<long long>(whole.count()));
        }
    }

    TempDir model{"move-model"};
    TempDir work{"move-crash"};
};

TEST_F(MoveCrash, KilledMoveWithinOneFileSystemKeepsTheVault) {
    kill_at_a_spread_of_moments(work.path() / "targets", 12);
}

TEST_F(MoveCrash, KilledMoveToAnotherFileSystemKeepsTheVault) {
    struct stat here {}, there {};
    if (::stat(work.str().c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev ||
        ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "needs a writable /dev/shm on another file system than the temporary folder";
    const fs::path folder = fs::path("/dev/shm") / work.path().filename();
    fs::create_directories(folder);
    kill_at_a_spread_of_moments(folder, 16);
    std::error_code ec;
    fs::remove_all(folder, ec);
}

}  // namespace
