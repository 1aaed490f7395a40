/*
 * Decides, for each wrapped SQLite call, whether an installed fault answers in its place. The
 * constructor publishes its list through one process-wide pointer, which check reads; the wrappers
 * ask check first and reach SQLite only when it gives 0. Lists do not stack: a newly built one
 * takes the pointer over.
 */
#include "workflow/core/sqlitefaults.h"

#include "workflow/core/syscallfaults.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>

struct SqliteFaults::Installed {
    std::vector<SqliteFault> faults;
    // Indexed like faults; seen also counts matching calls that were let through, hit only those
    // failed.
    std::unique_ptr<std::atomic<unsigned>[]> seen;
    std::unique_ptr<std::atomic<unsigned>[]> hit;
};

namespace {
std::atomic<SqliteFaults::Installed *> current{nullptr};
} // namespace

SqliteFaults::SqliteFaults(std::vector<SqliteFault> faults) : installed(new Installed)
{
    const std::size_t n = faults.size();
    installed->faults = std::move(faults);
    installed->seen.reset(new std::atomic<unsigned>[n]());
    installed->hit.reset(new std::atomic<unsigned>[n]());
    // Stored last, with release, so that a thread loading the pointer sees the list and its zeroed
    // counters filled in.
    current.store(installed.get(), std::memory_order_release);
}

SqliteFaults::~SqliteFaults()
{
    current.store(nullptr, std::memory_order_release);
}

unsigned SqliteFaults::hits(std::size_t i) const
{
    return installed->hit[i].load();
}

int SqliteFaults::check(SqliteCall call, const char *sql)
{
    Installed *in = current.load(std::memory_order_acquire);
    for (std::size_t i = 0; in && i < in->faults.size(); ++i) {
        const SqliteFault &f = in->faults[i];
        if (f.call != call || (!f.sql.empty() && (!sql || !std::strstr(sql, f.sql.c_str()))))
            continue;
        // fetch_add gives the old count, hence + 1: with from 2 and times 1, only the second match
        // fails.
        if (!faultDue(in->seen[i].fetch_add(1) + 1, f.from, f.times))
            continue;
        in->hit[i].fetch_add(1);
        return f.code;
    }
    return 0;
}

namespace sqlitecalls {

int prepare(sqlite3 *db, const char *sql, sqlite3_stmt **statement)
{
    *statement = nullptr;
    if (const int code = SqliteFaults::check(SqliteCall::Prepare, sql))
        return code;
    return ::sqlite3_prepare_v2(db, sql, -1, statement, nullptr);
}

int step(sqlite3_stmt *statement)
{
    // The text the statement was prepared from, so one fragment can match both prepare and step.
    if (const int code = SqliteFaults::check(SqliteCall::Step, ::sqlite3_sql(statement)))
        return code;
    return ::sqlite3_step(statement);
}

int exec(sqlite3 *db, const char *sql, char **message)
{
    *message = nullptr;
    if (const int code = SqliteFaults::check(SqliteCall::Exec, sql))
        return code;
    return ::sqlite3_exec(db, sql, nullptr, nullptr, message);
}

} // namespace sqlitecalls
