#pragma once

#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A test seam for the journal's SQLite calls: a test installs a list of faults, and each call
// that matches one fails with its result code (SQLITE_FULL, SQLITE_BUSY, SQLITE_IOERR, ...)
// without doing anything, once or from the Nth matching call on. Without a list installed a
// call costs one atomic load.
//
//   SqliteFaults faults({{SqliteCall::Step, SQLITE_FULL, "INTO trashed"}});
//   ... run ...
//   EXPECT_EQ(faults.hits(0), 1u);
enum class SqliteCall {
    Prepare,
    Step,
    Exec, // a statement run as text: BEGIN, COMMIT, pragmas
};

struct SqliteFault {
    SqliteFault(SqliteCall call, int code, std::string sql = {})
        : call(call), code(code), sql(std::move(sql))
    {
    }

    SqliteCall call;
    int code;           // the result code the call gives
    std::string sql;    // only statements whose text holds this; empty: any
    unsigned from = 1;  // the first matching call that fails, counting from 1
    unsigned times = 1; // how many matching calls fail from there on; 0: every one
};

class SqliteFaults {
public:
    explicit SqliteFaults(std::vector<SqliteFault> faults);
    ~SqliteFaults();
    SqliteFaults(const SqliteFaults &) = delete;
    SqliteFaults &operator=(const SqliteFaults &) = delete;

    // How many calls fault i failed.
    unsigned hits(std::size_t i) const;

    // For the wrappers: the code this call fails with, 0 to make it.
    static int check(SqliteCall call, const char *sql);

    struct Installed;

private:
    std::unique_ptr<Installed> installed;
};

// The wrapped calls, used by the journal.
namespace sqlitecalls {
int prepare(sqlite3 *db, const char *sql, sqlite3_stmt **statement);
int step(sqlite3_stmt *statement);
int exec(sqlite3 *db, const char *sql, char **message);
} // namespace sqlitecalls
