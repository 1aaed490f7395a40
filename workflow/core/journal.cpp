/*
 * Keeps rename runs in an SQLite database so that a run can be undone or sorted out after a crash.
 * begin writes the run, its directories and its moves in one transaction and sets runId; until
 * finish clears it, stepsDone, births, willTrash and trashed add to that run. The moves go in as
 * one blob of variable-length numbers and length-prefixed names, which load reads back. The
 * history and undo methods take a run's id instead, and a run lock tells a run still going from an
 * interrupted one. open must come first, and sets a damaged database aside.
 */
#include "workflow/core/journal.h"

#include "workflow/core/movedirectory.h"
#include "workflow/core/privatestate.h"
#include "workflow/core/runlock.h"
#include "workflow/core/saferename.h"
#include "workflow/core/sqlitefaults.h"
#include "workflow/core/workerpool.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// One prepared statement; parameters are always bound, never spliced into the text.
class Statement {
public:
    // Nothing is thrown: a failure leaves s null and its code in prepared, which step() then
    // returns, so callers check one result for both preparing and stepping.
    Statement(sqlite3 *db, const char *sql)
    {
        prepared = db ? sqlitecalls::prepare(db, sql, &s) : SQLITE_MISUSE;
        if (prepared == SQLITE_OK && !s)
            prepared = SQLITE_MISUSE; // no statement in the text
    }
    ~Statement() { ::sqlite3_finalize(s); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    explicit operator bool() const { return s != nullptr; }
    void bind(int i, std::int64_t v) { ::sqlite3_bind_int64(s, i, v); }
    // An empty string binds an empty blob, not NULL: data() is never null.
    void bind(int i, const std::string &v) { bind(i, v.data(), v.size()); }
    // SQLITE_STATIC makes SQLite keep the pointer without a copy, so the bytes must stay alive and
    // unchanged until the statement has stepped. A temporary string must not be passed here.
    void bind(int i, const char *data, std::size_t size)
    {
        ::sqlite3_bind_blob64(s, i, data, size, SQLITE_STATIC);
    }
    // A statement that could not be prepared gives the reason as its step's result.
    int step() { return s ? sqlitecalls::step(s) : prepared; }
    // SQLite refuses new values for a statement that has stepped until it is reset. Clearing the
    // bindings also drops the pointers to the last round's buffers, which may be gone by now.
    void reset()
    {
        ::sqlite3_reset(s);
        ::sqlite3_clear_bindings(s);
    }
    std::int64_t integer(int i) const { return ::sqlite3_column_int64(s, i); }
    // The column's bytes where SQLite keeps them, until the next step or reset.
    std::string_view view(int i) const
    {
        // The pointer is asked for before the size, because fetching the blob may convert the
        // value and the size must be that of the result. SQLite gives a null pointer for an empty
        // blob, hence the test below.
        const void *data = ::sqlite3_column_blob(s, i);
        const int size = ::sqlite3_column_bytes(s, i);
        return data ? std::string_view(static_cast<const char *>(data), std::size_t(size))
                    : std::string_view();
    }
    // A copy, for values that must outlive the next step, unlike view().
    std::string bytes(int i) const
    {
        const void *data = ::sqlite3_column_blob(s, i);
        const int size = ::sqlite3_column_bytes(s, i);
        return data ? std::string(static_cast<const char *>(data), std::size_t(size))
                    : std::string();
    }

private:
    sqlite3_stmt *s = nullptr;
    int prepared = SQLITE_OK;
};

// Journals written before directories kept their birth time lack the column.
bool directoriesKeepBirth(sqlite3 *db)
{
    // One row comes back if the column exists and none if it does not. A failed query also counts
    // as missing, and load then reads birth times as 0.
    Statement column(db, "SELECT 1 FROM pragma_table_info('directories') WHERE name = 'born'");
    return column.step() == SQLITE_ROW;
}

// The birth time of the directory a run works in, where the file system keeps one and the
// directory is still the one the run read.
std::int64_t bornOf(const std::string &path, const FileIdentity &id)
{
    // The path may lead to another directory by now, whose birth time would be wrong for this one.
    // Device and inode must both match, or 0 is stored, the same value the column defaults to.
    const FileIdentity now = directoryIdentity(path);
    return now.dev == id.dev && now.ino == id.ino ? now.born : 0;
}

// Run at each open, so every statement has to be harmless on a journal that already has the
// tables. New runs put their moves in plans; the moves table is still created because load falls
// back to it and begin deletes old runs from it.
const char *const schema = R"sql(
CREATE TABLE IF NOT EXISTS runs(
    id INTEGER PRIMARY KEY,
    time INTEGER NOT NULL,
    control BLOB NOT NULL,
    token BLOB NOT NULL,
    files INTEGER NOT NULL,
    steps INTEGER NOT NULL,
    done INTEGER NOT NULL DEFAULT 0,
    finished INTEGER NOT NULL DEFAULT 0,
    completed INTEGER NOT NULL DEFAULT 0,
    undo INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS directories(
    run INTEGER NOT NULL,
    idx INTEGER NOT NULL,
    path BLOB NOT NULL,
    dev INTEGER NOT NULL,
    ino INTEGER NOT NULL,
    born INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY(run, idx)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS moves(
    run INTEGER NOT NULL,
    idx INTEGER NOT NULL,
    first_step INTEGER NOT NULL,
    done_step INTEGER NOT NULL,
    directory INTEGER NOT NULL,
    dev INTEGER NOT NULL,
    ino INTEGER NOT NULL,
    old_name BLOB NOT NULL,
    temporary_name BLOB,
    new_name BLOB NOT NULL,
    flags INTEGER NOT NULL,
    PRIMARY KEY(run, idx)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS plans(
    run INTEGER PRIMARY KEY,
    format INTEGER NOT NULL,
    moves BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS births(
    run INTEGER PRIMARY KEY,
    moves BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS trashed(
    run INTEGER NOT NULL,
    step INTEGER NOT NULL,
    directory INTEGER NOT NULL,
    name BLOB NOT NULL,
    files_path BLOB NOT NULL,
    info_path BLOB NOT NULL,
    dev INTEGER NOT NULL,
    ino INTEGER NOT NULL,
    restored INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY(run, step)) WITHOUT ROWID;
)sql";

// trashed.restored: where the entry under the replaced name is
constexpr int trashIn = 0;       // in the trash
constexpr int trashRestored = 1; // back under its name
constexpr int trashIntended = 2; // about to go: anywhere between its name and the trash

// undo column
constexpr int undoNone = 0;
// The SQL texts in begin, markUndoBegun and markUndone spell these values out as 1 and 2, so a
// change here has to be made there too.
constexpr int undoUnderWay = 1;
constexpr int undoDone = 2;

// moves.flags
constexpr int flagViaTemporary = 1;
// Bits that may be set together and are stored on disk, so their values must stay as they are for
// runs already recorded.
constexpr int flagReplace = 2;

// A run's moves go in as one blob, one record after another: a run of 100 000 files is one
// row to write, not 100 000. Older journals keep one row per move in the moves table.
constexpr int plansFormat = 1;

// Each move's birth time, in the plan's order, as the difference from the one before: files
// made together differ by little. Zigzag, so that a step back is small too.
std::uint64_t zigzag(std::int64_t v)
{
    // The sign moves to the lowest bit: 0, -1, 1, -2 become 0, 1, 2, 3. For a negative v, v >> 63
    // is all ones and flips every bit of the doubled value. Without this a difference of -1 would
    // take ten bytes in putNumber instead of one.
    return (std::uint64_t(v) << 1) ^ std::uint64_t(v >> 63);
}
std::int64_t unzigzag(std::uint64_t v)
{
    // The inverse of zigzag: 3 gives 1 ^ -1, which is -2, and 6 gives 3 ^ 0, which is 3.
    return std::int64_t(v >> 1) ^ -std::int64_t(v & 1);
}

// Seven bits to a byte, lowest first, with the high bit set while more bytes follow: 300 becomes
// 0xAC 0x02. The caller must have numberSize(v) bytes free at out, at most ten; the result points
// just past the last one written.
char *putNumber(char *out, std::uint64_t v)
{
    while (v >= 0x80) {
        *out++ = char((v & 0x7f) | 0x80);
        v >>= 7;
    }
    *out++ = char(v);
    return out;
}

// Has to agree with putNumber byte for byte, as buffers are sized from it: 0 and 127 take one
// byte, 128 takes two.
std::size_t numberSize(std::uint64_t v)
{
    std::size_t n = 1;
    for (; v >= 0x80; v >>= 7)
        ++n;
    return n;
}

// The same for a string that grows as it goes, used where the total is not worked out beforehand.
void putNumber(std::string &out, std::uint64_t v)
{
    const std::size_t at = out.size();
    out.resize(at + numberSize(v));
    putNumber(&out[at], v);
}

// The length goes in front, so names may hold any byte: "a.txt" takes 1 + 5 bytes and an empty
// name one byte, the 0.
std::size_t bytesSize(const std::string &bytes)
{
    return numberSize(bytes.size()) + bytes.size();
}

char *putBytes(char *out, const std::string &bytes)
{
    out = putNumber(out, bytes.size());
    std::memcpy(out, bytes.data(), bytes.size());
    return out + bytes.size();
}

std::uint64_t flagsOf(const PlanMove &pm)
{
    return std::uint64_t((pm.viaTemporary ? flagViaTemporary : 0) | (pm.replace ? flagReplace : 0));
}

// Must equal what putRecord writes for the same move. If it came out smaller, one slice of
// encodeMoves would write into the next one's part or past the buffer.
std::size_t recordSize(const PlanMove &pm)
{
    return numberSize(pm.directory) + numberSize(pm.entry.dev) + numberSize(pm.entry.ino) +
           numberSize(flagsOf(pm)) + bytesSize(pm.oldName) + bytesSize(pm.newName) +
           bytesSize(pm.temporaryName);
}

// This order is the stored format: load reads the fields in the same sequence and nothing in the
// blob names them. Changing it calls for a new plansFormat, so that runs already recorded are not
// misread.
char *putRecord(char *out, const PlanMove &pm)
{
    out = putNumber(out, pm.directory);
    out = putNumber(out, pm.entry.dev);
    out = putNumber(out, pm.entry.ino);
    out = putNumber(out, flagsOf(pm));
    out = putBytes(out, pm.oldName);
    out = putBytes(out, pm.newName);
    return putBytes(out, pm.temporaryName);
}

// The moves' records one after another, sized first so that nothing grows by copying; a long
// plan in slices over the pool, each written into its own part of the one buffer.
struct Encoded {
    // Holds one byte more than size says; that byte is not part of the blob.
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
};

// Two passes over the same slices: the first measures them, the second writes. The bytes are the
// same with or without a pool, since each slice starts where the sizes before it end.
Encoded encodeMoves(const std::vector<PlanMove> &moves, WorkerPool *pool)
{
    const std::size_t n = moves.size();
    // Short plans stay in one slice. With a pool of 4, 20000 moves make 8 slices of 2500, and the
    // bounds n * slice / slices leave no gap or overlap when n does not divide evenly.
    const std::size_t slices = pool && pool->size() > 1 && n >= 16384 ? pool->size() * 2 : 1;
    std::vector<std::size_t> offset(slices + 1, 0);
    WorkerPool::run(pool, slices, [&](std::size_t slice) {
        std::size_t bytes = 0;
        for (std::size_t i = n * slice / slices, end = n * (slice + 1) / slices; i < end; ++i)
            bytes += recordSize(moves[i]);
        // Each slice stores into an element of its own, so the workers need no lock.
        offset[slice + 1] = bytes;
    });
    // Turns sizes into starting points: slices of 30, 20 and 50 bytes give the offsets 0, 30, 50
    // and 100, the last being the total.
    for (std::size_t slice = 0; slice < slices; ++slice)
        offset[slice + 1] += offset[slice];
    Encoded out;
    out.size = offset[slices];
    out.bytes.reset(new char[out.size + 1]); // never null: an empty plan is an empty blob
    WorkerPool::run(pool, slices, [&](std::size_t slice) {
        char *at = out.bytes.get() + offset[slice];
        for (std::size_t i = n * slice / slices, end = n * (slice + 1) / slices; i < end; ++i)
            at = putRecord(at, moves[i]);
    });
    return out;
}

// Reads what putNumber and putBytes wrote, without going past end. Once ok is false it stays so,
// and later calls read nothing and give 0 or an empty string, so a caller may read a whole record
// and test ok once.
struct Reader {
    const unsigned char *at;
    const unsigned char *end;
    bool ok = true;

    std::uint64_t number()
    {
        std::uint64_t v = 0;
        for (int shift = 0; ok; shift += 7) {
            // A number cut off at the end of the blob, or one that goes on past ten bytes, fails
            // here; a larger shift would be undefined for 64 bits.
            if (at == end || shift > 63) {
                ok = false;
                break;
            }
            const unsigned char c = *at++;
            v |= std::uint64_t(c & 0x7f) << shift;
            if (!(c & 0x80))
                break;
        }
        return v;
    }
    std::string bytes()
    {
        const std::uint64_t size = number();
        // Compared with what is left before anything is allocated, so a damaged length can neither
        // read past the end nor ask for a huge string.
        if (!ok || size > std::uint64_t(end - at)) {
            ok = false;
            return std::string();
        }
        std::string out(reinterpret_cast<const char *>(at), std::size_t(size));
        at += size;
        return out;
    }
};

bool isDamage(int code)
{
    // The low byte of an extended code is the primary one: SQLITE_CORRUPT_INDEX, 779, becomes 11,
    // SQLITE_CORRUPT.
    code &= 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

} // namespace

Journal::~Journal()
{
    close();
}

// May be called at any time, also twice. sqlite3_close_v2 matters because openOnce closes while
// one of its statements is still in scope: the connection then goes away once that statement is
// finalized, where sqlite3_close would refuse.
void Journal::close()
{
    runLock.reset();
    if (db)
        ::sqlite3_close_v2(db);
    db = nullptr;
}

std::string Journal::defaultPath()
{
    const char *state = std::getenv("XDG_STATE_HOME");
    std::string base;
    // A relative XDG_STATE_HOME is ignored, as the XDG base directory specification asks; an empty
    // one fails the same test.
    if (state && state[0] == '/') {
        base = state;
    } else {
        const char *home = std::getenv("HOME");
        base = std::string(home ? home : "") + "/.local/state";
    }
    // Trailing slashes go, so that "/s//" and "/s" give the same path. A lone "/" is kept.
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/quillet/journal.sqlite3";
}

std::string Journal::sqliteError(int code) const
{
    if (!db)
        return "no journal is open";
    // The connection's message is about its last failure, which need not be this one.
    if (code != SQLITE_OK && (::sqlite3_extended_errcode(db) & 0xff) != (code & 0xff))
        return ::sqlite3_errstr(code);
    return ::sqlite3_errmsg(db);
}

// Writes to error only on failure, so callers that do not mind a failure pass a string they throw
// away. The message belongs to SQLite and is freed here once it has been copied.
bool Journal::exec(const char *sql, std::string &error)
{
    char *message = nullptr;
    const int code = sqlitecalls::exec(db, sql, &message);
    if (code == SQLITE_OK)
        return true;
    error = journalPath + ": " + (message ? std::string(message) : sqliteError(code));
    ::sqlite3_free(message);
    return false;
}

// One attempt, with no second try of its own. On false, error holds the reason and no connection
// is left open; damaged is true only where the contents are at fault, which is what lets open move
// the file away. A lock, a missing permission or a full disk must not lead to that.
bool Journal::openOnce(const std::string &path, std::string &error, bool &damaged)
{
    damaged = false;
    // The reason is read before close(), because failure() takes it from the connection.
    const auto failed = [&](int code) {
        damaged = isDamage(code);
        error = failure(code);
        close();
        return false;
    };
    // Made here, private, so that SQLite's log files take the same mode.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const int dir = privatestate::openDirectory(folder, error);
    if (dir < 0)
        return false;
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    const int file = privatestate::openFile(dir, name, path, error);
    // Both log files are dealt with before SQLite can create or open them. The checks stop at the
    // first failure, whose reason is in error, and the return waits until both descriptors are
    // closed.
    const bool logsPrivate = file >= 0 &&
                             privatestate::makePrivate(dir, name + "-wal", path + "-wal", error) &&
                             privatestate::makePrivate(dir, name + "-shm", path + "-shm", error);
    ::close(dir);
    // Taken from the descriptor, so it describes the very file that openFile opened, whatever the
    // path leads to later. The descriptor is closed before SQLite opens the file: under POSIX,
    // closing any descriptor of a file drops the locks the process holds on it.
    struct stat made {};
    if (file >= 0) {
        ::fstat(file, &made);
        ::close(file);
    }
    if (!logsPrivate)
        return false;
    // SQLITE_OPEN_NOFOLLOW makes the open fail if the path contains a symbolic link. A failed open
    // may still leave a connection in db, which failed() closes.
    const int rc = ::sqlite3_open_v2(
        path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
        nullptr);
    if (rc != SQLITE_OK)
        return failed(rc);
    struct stat opened {};
    // SQLite opened the file by path, so the path must still lead to the file prepared above, by
    // device and inode.
    if (::stat(path.c_str(), &opened) != 0 || opened.st_dev != made.st_dev ||
        opened.st_ino != made.st_ino) {
        error = path + ": was replaced while it was being opened";
        close();
        return false;
    }
    ::sqlite3_extended_result_codes(db, 1);
    ::sqlite3_busy_timeout(db, 2000);
    // SQLite falls back to read-only access without an error when the file cannot be written, so
    // this has to be asked. Otherwise the first sign would be a failed write later on.
    if (::sqlite3_db_readonly(db, "main") == 1) {
        error = path + ": the file is read-only";
        close();
        return false;
    }
    {
        Statement mode(db, "PRAGMA journal_mode=WAL");
        const int step = mode.step();
        // SQLITE_MISUSE may come from Statement itself and says nothing about the file, so the
        // connection's own code is used to judge damage.
        if (step != SQLITE_ROW)
            return failed(step == SQLITE_MISUSE ? ::sqlite3_errcode(db) : step);
        if (mode.bytes(0) != "wal") {
            error = path + ": the journal cannot use write-ahead logging here";
            close();
            return false;
        }
    }
    std::string message;
    if (!exec(schema, message)) {
        // Called for the damage check and the close. It overwrites error with a message of its
        // own, so the one exec gave is put back after it.
        failed(::sqlite3_extended_errcode(db));
        error = message;
        return false;
    }
    // A journal that cannot be written keeps its old form and is read without birth times.
    if (!directoriesKeepBirth(db))
        exec("ALTER TABLE directories ADD COLUMN born INTEGER NOT NULL DEFAULT 0", message);
    // Every table but the plans, whose records hold a run's moves and grow with the history:
    // checking those would make each start pay for every run kept. A damaged record there
    // fails the undo of its own run only.
    for (const char *sql : {"PRAGMA quick_check(runs)", "PRAGMA quick_check(directories)",
                            "PRAGMA quick_check(moves)", "PRAGMA quick_check(trashed)"}) {
        // quick_check gives a single row "ok" or one row per problem; the first row is enough to
        // decide.
        Statement check(db, sql);
        const int step = check.step();
        if (step != SQLITE_ROW)
            return failed(step == SQLITE_MISUSE ? ::sqlite3_errcode(db) : step);
        if (check.bytes(0) != "ok") {
            damaged = true;
            error = path + ": " + check.bytes(0);
            close();
            return false;
        }
    }
    // Whatever an earlier process left in the log (see deferCheckpoints).
    std::string ignored;
    exec("PRAGMA wal_checkpoint(PASSIVE)", ignored);
    return true;
}

// From here commits only append to the log, with no pause to copy it into the database, not even
// on close. The settings belong to the connection, so this has to follow open; checkpoint() or the
// next open moves the log over.
void Journal::deferCheckpoints()
{
    if (!db)
        return;
    ::sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    std::string ignored;
    exec("PRAGMA wal_autocheckpoint=0", ignored);
}

void Journal::checkpoint()
{
    if (!db)
        return;
    // A passive checkpoint copies what it can without waiting for readers or writers. If it fails
    // nothing is lost, as the log stays valid, so the error is dropped.
    std::string ignored;
    exec("PRAGMA wal_checkpoint(PASSIVE)", ignored);
}

// Where the run locks are kept. begin takes them and runsOf looks for them here, so both have to
// get the same answer: "/s/q/j.db" gives "/s/q", a bare name gives ".".
std::string Journal::folder() const
{
    const std::size_t slash = journalPath.rfind('/');
    return slash == std::string::npos ? "." : journalPath.substr(0, slash);
}

bool Journal::open(const std::string &path, std::string &error)
{
    close();
    // Set before openOnce, since the error texts from failure() and exec start with it.
    journalPath = path;
    setAsidePath.clear();
    bool damaged = false;
    if (openOnce(path, error, damaged))
        return true;
    if (!damaged)
        return false;

    // Kept for whoever wants to look into it; a new journal starts in its place.
    char stamp[32] = {};
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    ::localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string aside = path + ".damaged-" + stamp;
    // A second damaged journal within the same second gets "-2" after the stamp, the next one
    // "-3". renameNoReplace still refuses if the name is taken between this test and the rename.
    for (int n = 2; saferename::exists(aside); ++n)
        aside = path + ".damaged-" + stamp + '-' + std::to_string(n);
    const saferename::Outcome moved = saferename::renameNoReplace(path, aside);
    if (!moved) {
        error += "; it could not be set aside: " + saferename::describe(moved);
        return false;
    }
    // The log files follow under the names SQLite looks for beside the renamed database. Left
    // behind, they would lie next to the new journal while belonging to the old one, and the old
    // one would lack its latest commits.
    for (const char *suffix : {"-wal", "-shm"})
        if (saferename::exists(path + suffix))
            saferename::renameNoReplace(path + suffix, aside + suffix);
    setAsidePath = aside;
    // Tried once more and no further: if the new file fails as well, its error is the result.
    return openOnce(path, error, damaged);
}

// Kept until the next begin, which stores it with the run, so it has to be set before that.
void Journal::setRunInfo(const std::string &text)
{
    controlString = text;
}

// All or nothing: on false the transaction is rolled back, no lock is held and runId stays 0,
// which turns stepsDone, finish and the other progress calls into no-ops. BEGIN IMMEDIATE takes
// the write lock at once, so a competing writer is met here and not halfway through.
bool Journal::begin(const RenamePlan &plan, std::string &error)
{
    runId = 0;
    if (!db) {
        error = "no journal is open";
        return false;
    }
    // The run is on disk before its first rename; its progress need not be (the entries'
    // identities tell it after a crash), so later commits wait for no flush.
    if (!exec("PRAGMA synchronous=FULL", error) || !exec("BEGIN IMMEDIATE", error))
        return false;
    // The rollback writes to a string of its own, so that a failure there does not replace the
    // reason being reported.
    const auto fail = [&](const std::string &why) {
        error = why;
        std::string ignored;
        exec("ROLLBACK", ignored);
        return false;
    };

    Statement run(db, "INSERT INTO runs(time, control, token, files, steps) VALUES(?,?,?,?,?)");
    run.bind(1, std::int64_t(std::time(nullptr)));
    run.bind(2, controlString);
    run.bind(3, plan.runToken);
    // load compares this count with the records it reads, so it must be the number of moves
    // encoded below.
    run.bind(4, std::int64_t(plan.moves.size()));
    run.bind(5, std::int64_t(plan.steps.size()));
    if (const int code = run.step(); code != SQLITE_DONE)
        return fail(failure(code));
    // runs.id is the table's rowid, so this is the id SQLite has just given the run.
    const std::int64_t id = ::sqlite3_last_insert_rowid(db);

    Statement directory(db, "INSERT INTO directories(run, idx, path, dev, ino, born) "
                            "VALUES(?,?,?,?,?,?)");
    for (std::size_t i = 0; i < plan.directories.size(); ++i) {
        const PlanDirectory &d = plan.directories[i];
        directory.bind(1, id);
        // idx is the position in plan.directories, the number each move uses to name its
        // directory. load relies on it when it reads the rows back in this order.
        directory.bind(2, std::int64_t(i));
        // Undone from anywhere: the path does not depend on the working directory. Bound
        // without a copy, so it lives until the step.
        const std::string absolute = absoluteDirectory(d.path);
        directory.bind(3, absolute);
        directory.bind(4, std::int64_t(d.id.dev));
        directory.bind(5, std::int64_t(d.id.ino));
        directory.bind(6, bornOf(absolute, d.id));
        if (const int code = directory.step(); code != SQLITE_DONE)
            return fail(failure(code));
        directory.reset();
    }

    // Must outlive the step of the insert below, which binds it without a copy.
    const Encoded blob = encodeMoves(plan.moves, encodingPool);
    Statement moves(db, "INSERT INTO plans VALUES(?,?,?)");
    moves.bind(1, id);
    moves.bind(2, std::int64_t(plansFormat));
    moves.bind(3, blob.bytes.get(), blob.size);
    if (const int code = moves.step(); code != SQLITE_DONE)
        return fail(failure(code));

    // Older runs go, but never one that still needs a decision.
    std::vector<std::int64_t> old;
    {
        // The new run is already in the table and counts towards the limit. With a limit of 3 and
        // runs 1 to 5, runs 1 and 2 are outside it; if 2 is unfinished or its undo is under way,
        // only 1 goes. The ids are collected first, so that the deletes do not change a table
        // still being read.
        Statement select(db, "SELECT id FROM runs WHERE finished = 1 AND undo != 1 AND id NOT IN "
                             "(SELECT id FROM runs ORDER BY id DESC LIMIT ?)");
        select.bind(1, std::int64_t(keptRuns));
        while (select.step() == SQLITE_ROW)
            old.push_back(select.integer(0));
    }
    // The tables are not linked by foreign keys, so each one that holds rows of a run has to be
    // listed here. The deletes share the insert's transaction: a failure brings the old runs back
    // too.
    for (const char *sql :
         {"DELETE FROM moves WHERE run = ?", "DELETE FROM plans WHERE run = ?",
          "DELETE FROM births WHERE run = ?", "DELETE FROM directories WHERE run = ?",
          "DELETE FROM trashed WHERE run = ?", "DELETE FROM runs WHERE id = ?"}) {
        Statement drop(db, sql);
        for (std::int64_t oldId : old) {
            drop.bind(1, oldId);
            if (const int code = drop.step(); code != SQLITE_DONE)
                return fail(failure(code));
            drop.reset();
        }
    }
    // Held from before anyone else can see the run until it ends.
    runLock = RunLock::take(folder(), id, error);
    if (!runLock)
        return fail(error);
    if (!exec("COMMIT", error)) {
        runLock.reset();
        return fail(error);
    }
    std::string ignored;
    exec("PRAGMA synchronous=NORMAL", ignored);
    // Set last, after the commit: a run that is not on disk must not collect progress.
    runId = id;
    return true;
}

std::string Journal::failure(int code) const
{
    return journalPath + ": " + sqliteError(code);
}

// For statements that write: SQLITE_DONE is the one good result, and any other leaves its reason
// in lastError.
bool Journal::recorded(int code)
{
    if (code == SQLITE_DONE)
        return true;
    lastError = failure(code);
    return false;
}

// count is the total so far and not an increment, so a lost update is made good by the next one.
// With no run open there is nothing to record and the answer is true.
bool Journal::stepsDone(std::size_t count)
{
    if (!db || runId == 0)
        return true;
    Statement update(db, "UPDATE runs SET done = ? WHERE id = ?");
    update.bind(1, std::int64_t(count));
    update.bind(2, runId);
    return recorded(update.step());
}

void Journal::finish(std::size_t count, bool completed)
{
    if (!db || runId == 0)
        return;
    Statement update(db, "UPDATE runs SET done = ?, finished = 1, completed = ? WHERE id = ?");
    update.bind(1, std::int64_t(count));
    update.bind(2, completed ? 1 : 0);
    update.bind(3, runId);
    // The row is marked finished before the lock goes. The other way round, another process
    // calling interruptedRuns in between would take the run for an interrupted one. The run ends
    // here even if the update fails; lastError then tells.
    recorded(update.step());
    runId = 0;
    runLock.reset();
}

// born must be in the order of the plan's moves, as the blob holds no other key. Births of 1000,
// 1003 and 1001 become the differences 1000, 3 and -2, stored as 2000, 6 and 3.
void Journal::births(const std::vector<std::int64_t> &born)
{
    if (!db || runId == 0)
        return;
    std::string blob;
    blob.reserve(born.size() * 4);
    std::int64_t before = 0;
    for (const std::int64_t b : born) {
        // Subtracted as unsigned numbers, which wrap, where a signed overflow would be undefined.
        // loadBirths adds the same way and gets the exact values back.
        putNumber(blob, zigzag(std::int64_t(std::uint64_t(b) - std::uint64_t(before))));
        before = b;
    }
    // Lost, the undo tells entries by device and inode number only, as for older journals.
    Statement insert(db, "INSERT OR REPLACE INTO births VALUES(?,?)");
    insert.bind(1, runId);
    insert.bind(2, blob);
    recorded(insert.step());
}

// First half of a pair: the row goes in as trashIntended before the entry moves, and trashed()
// turns it to trashIn afterwards. A row still marked as intended therefore means that the move may
// or may not have happened.
bool Journal::willTrash(std::size_t step, std::size_t directory, const std::string &name,
                        const trash::Entry &entry)
{
    if (!db || runId == 0)
        return true;
    // On disk before the exchange: a kill anywhere after leaves a record of where it went.
    if (!exec("PRAGMA synchronous=FULL", lastError))
        return false;
    std::string ignored;
    Statement insert(db, "INSERT OR REPLACE INTO trashed VALUES(?,?,?,?,?,?,?,?,?)");
    insert.bind(1, runId);
    insert.bind(2, std::int64_t(step));
    insert.bind(3, std::int64_t(directory));
    insert.bind(4, name);
    insert.bind(5, entry.filesPath);
    insert.bind(6, entry.infoPath);
    insert.bind(7, std::int64_t(entry.entry.dev));
    insert.bind(8, std::int64_t(entry.entry.ino));
    insert.bind(9, std::int64_t(trashIntended));
    const bool ok = recorded(insert.step());
    // Restored whether or not the insert worked, and with its own error string, so that lastError
    // keeps the insert's reason.
    exec("PRAGMA synchronous=NORMAL", ignored);
    return ok;
}

// The row from willTrash is found by run and step alone, so the other arguments are not needed.
bool Journal::trashed(std::size_t step, std::size_t, const std::string &, const trash::Entry &)
{
    if (!db || runId == 0)
        return true;
    Statement update(db, "UPDATE trashed SET restored = ? WHERE run = ? AND step = ?");
    update.bind(1, std::int64_t(trashIn));
    update.bind(2, runId);
    update.bind(3, std::int64_t(step));
    return recorded(update.step());
}

// Latest step first, so that an undo can go backwards through the run. Entries already restored
// are left out; those marked as intended are included, and the caller has to find out where they
// are. A read that fails midway sets lastError.
std::vector<Journal::Trashed> Journal::trashedOf(std::int64_t id)
{
    std::vector<Trashed> rows;
    Statement select(db, "SELECT step, directory, name, files_path, info_path, dev, ino, restored "
                         "FROM trashed WHERE run = ? AND restored != ? ORDER BY step DESC");
    select.bind(1, id);
    select.bind(2, std::int64_t(trashRestored));
    int code;
    while ((code = select.step()) == SQLITE_ROW) {
        Trashed row;
        row.step = select.integer(0);
        row.directory = std::size_t(select.integer(1));
        row.name = select.bytes(2);
        row.entry.filesPath = select.bytes(3);
        row.entry.infoPath = select.bytes(4);
        row.entry.entry =
            FileIdentity{std::uint64_t(select.integer(5)), std::uint64_t(select.integer(6))};
        row.intended = select.integer(7) == trashIntended;
        rows.push_back(std::move(row));
    }
    readFailed(code);
    return rows;
}

// False has two meanings: with lastError set by this call the read failed, otherwise the run does
// not exist or its record does not fit. Without withMoves it stops after the directories, which is
// enough for a list of runs and spares decoding the moves.
bool Journal::load(std::int64_t id, Loaded &out, bool withMoves)
{
    out = Loaded{};
    Statement run(db, "SELECT time, control, files, steps, done, finished, completed, undo, token "
                      "FROM runs WHERE id = ?");
    run.bind(1, id);
    if (const int code = run.step(); code != SQLITE_ROW) {
        readFailed(code);
        return false;
    }
    JournalRun &r = out.run;
    r.id = id;
    r.time = run.integer(0);
    r.controlString = run.bytes(1);
    r.files = std::size_t(run.integer(2));
    r.steps = std::size_t(run.integer(3));
    r.stepsDone = std::size_t(run.integer(4));
    r.finished = run.integer(5) != 0;
    r.completed = run.integer(6) != 0;
    r.undone = run.integer(7) == undoDone;
    r.undoing = run.integer(7) == undoUnderWay;
    const std::string token = run.bytes(8);

    // Both texts give four columns, with 0 for the birth time where the journal has no such
    // column, so the loop below is the same for either.
    Statement directory(db, directoriesKeepBirth(db)
                                ? "SELECT path, dev, ino, born FROM directories WHERE run = ? "
                                  "ORDER BY idx"
                                : "SELECT path, dev, ino, 0 FROM directories WHERE run = ? "
                                  "ORDER BY idx");
    directory.bind(1, id);
    int code;
    while ((code = directory.step()) == SQLITE_ROW) {
        PlanDirectory d;
        d.path = directory.bytes(0);
        d.id = FileIdentity{std::uint64_t(directory.integer(1)),
                            std::uint64_t(directory.integer(2)), directory.integer(3)};
        // The run keeps the path as recorded, while the copy in out.directories may be changed
        // below to where the directory is now.
        r.directories.push_back(d.path);
        out.directories.push_back(std::move(d));
    }
    if (readFailed(code))
        return false;
    if (!withMoves)
        return true;
    // A directory moved since is found again by its identity.
    for (PlanDirectory &d : out.directories) {
        // Looked for only if the identity is known and the recorded path no longer leads to it. If
        // the search finds nothing, the recorded path stays.
        std::string found;
        if (d.id.known() && directoryIdentity(d.path) != d.id &&
            findMovedDirectory(d.path, d.id, found))
            d.path = found;
    }

    out.moves.reserve(r.files);
    // The name planSteps gives an entry whenever it needs one, used or not: an interrupted
    // undo leaves entries there too.
    const auto add = [&](Move m, int flags) {
        m.viaTemporary = (flags & flagViaTemporary) != 0;
        // The number passed is the move's position in the plan, as out.moves holds exactly the
        // moves before it. Records therefore have to be added in plan order and none may be
        // skipped.
        if (m.temporaryName.empty())
            m.temporaryName = temporaryNameFor(token, out.moves.size());
        // A number outside the list can come from a damaged record; the whole load fails, so that
        // no later code indexes with it.
        if (m.directory >= out.directories.size())
            return false;
        out.moves.push_back(std::move(m));
        return true;
    };
    Statement plan(db, "SELECT format, moves FROM plans WHERE run = ?");
    plan.bind(1, id);
    if ((code = plan.step()) == SQLITE_ROW) {
        if (plan.integer(0) != plansFormat)
            return false;
        // Read where SQLite holds it: the record of a long run is megabytes.
        const std::string_view blob = plan.view(1);
        // blob points into the statement's row, so plan must not be stepped or reset while the
        // reader is in use. The names are copied out by bytes().
        Reader in{reinterpret_cast<const unsigned char *>(blob.data()),
                  reinterpret_cast<const unsigned char *>(blob.data()) + blob.size()};
        while (in.ok && in.at != in.end) {
            Move m;
            m.directory = std::size_t(in.number());
            m.entry.dev = in.number();
            m.entry.ino = in.number();
            const int flags = int(in.number());
            m.oldName = in.bytes();
            m.newName = in.bytes();
            m.temporaryName = in.bytes();
            if (!in.ok || !add(std::move(m), flags))
                return false;
        }
        // A blob cut off exactly between two records reads without an error; the count of files
        // recorded with the run shows that some are missing.
        return out.moves.size() == r.files && loadBirths(id, out.moves);
    }
    // No row in plans means that the run may have its moves in the older table, read next; a
    // failed read must not pass for that.
    if (readFailed(code))
        return false;
    // The temporary name is not asked for: it stays empty here and add derives it from the token
    // and the position.
    Statement move(db, "SELECT directory, dev, ino, old_name, new_name, flags FROM moves "
                       "WHERE run = ? ORDER BY idx");
    move.bind(1, id);
    while ((code = move.step()) == SQLITE_ROW) {
        Move m;
        m.directory = std::size_t(move.integer(0));
        m.entry = FileIdentity{std::uint64_t(move.integer(1)), std::uint64_t(move.integer(2))};
        m.oldName = move.bytes(3);
        m.newName = move.bytes(4);
        if (!add(std::move(m), int(move.integer(5))))
            return false;
    }
    return !readFailed(code) && out.moves.size() == r.files && loadBirths(id, out.moves);
}

// Fills in born for moves already loaded, in the same order. Only a failed read gives false; a
// missing or unfitting record leaves the moves as they are and the run can still be used.
bool Journal::loadBirths(std::int64_t id, std::vector<Move> &moves)
{
    Statement select(db, "SELECT moves FROM births WHERE run = ?");
    select.bind(1, id);
    const int code = select.step();
    if (code != SQLITE_ROW)
        return !readFailed(code); // none: a run of an older journal, or one cut short
    const std::string_view blob = select.view(0);
    Reader in{reinterpret_cast<const unsigned char *>(blob.data()),
              reinterpret_cast<const unsigned char *>(blob.data()) + blob.size()};
    std::vector<std::int64_t> born;
    born.reserve(moves.size());
    std::int64_t before = 0;
    // Stops at the number of moves even if more bytes follow; the bytes left over then fail the
    // test below.
    while (in.ok && in.at != in.end && born.size() < moves.size()) {
        // Adds up the differences: 2000, 6 and 3 decode to 1000, 3 and -2, giving 1000, 1003 and
        // 1001.
        before = std::int64_t(std::uint64_t(before) + std::uint64_t(unzigzag(in.number())));
        born.push_back(before);
    }
    // A record that does not fit the moves tells nothing: they are told apart as without one.
    if (!in.ok || in.at != in.end || born.size() != moves.size())
        return true;
    for (std::size_t i = 0; i < moves.size(); ++i)
        moves[i].entry.born = born[i];
    return true;
}

bool Journal::run(std::int64_t id, JournalRun &out)
{
    Loaded loaded;
    // Cleared first, so that after a false result an empty lastError means that there is no such
    // run. runsOf depends on this. out is written only on success.
    lastError.clear();
    if (!db || !load(id, loaded, false))
        return false;
    out = std::move(loaded.run);
    return true;
}

// sql must take one number and give the id in its first column. Ids are added to out, and those
// found before a failure stay in it, so callers drop the list when this is false.
bool Journal::ids(const char *sql, std::int64_t value, std::vector<std::int64_t> &out)
{
    lastError.clear();
    Statement select(db, sql);
    select.bind(1, value);
    int code;
    while ((code = select.step()) == SQLITE_ROW)
        out.push_back(select.integer(0));
    return !readFailed(code);
}

// A failed read gives no runs at all, with lastError set: a part of them would look whole.
std::vector<JournalRun> Journal::runsOf(const std::vector<std::int64_t> &ids, bool running)
{
    std::vector<JournalRun> runs;
    for (std::int64_t id : ids) {
        // One still going is not interrupted.
        if (!running && RunLock::holder(folder(), id) != 0)
            continue;
        JournalRun r;
        // The ids were read earlier, so a run may have been deleted since by another process. It
        // is skipped, while a real read error ends the list.
        if (run(id, r))
            runs.push_back(std::move(r));
        else if (!lastError.empty())
            return {};
    }
    return runs;
}

std::vector<JournalRun> Journal::history()
{
    std::vector<std::int64_t> found;
    if (!ids("SELECT id FROM runs ORDER BY id DESC LIMIT ?", keptRuns, found))
        return {};
    return runsOf(found, true);
}

// The newest run not fully undone, one with its undo under way included. 0 stands for none, as
// SQLite numbers rows from 1, and also for a failed read, which lastError tells apart.
std::int64_t Journal::latestUndoable()
{
    std::vector<std::int64_t> found;
    if (!ids("SELECT id FROM runs WHERE undo != ? ORDER BY id DESC LIMIT 1", undoDone, found))
        return 0;
    return found.empty() ? 0 : found.front();
}

// A run needs a decision if it did not finish or if its undo did not. The row looks the same while
// a run is still going, so runsOf is told to leave out those whose lock is held.
std::vector<JournalRun> Journal::interruptedRuns()
{
    std::vector<std::int64_t> found;
    if (!ids("SELECT id FROM runs WHERE finished = 0 OR undo = ? ORDER BY id DESC", undoUnderWay,
             found))
        return {};
    return runsOf(found, false);
}

// The counterpart of recorded for queries: a row and the end of the rows are both good results,
// and neither changes lastError.
bool Journal::readFailed(int code)
{
    if (code == SQLITE_ROW || code == SQLITE_DONE)
        return false;
    lastError = failure(code);
    return true;
}

// The id is the one parameter of sql. An id that matches no run is no error: the update then
// changes nothing and succeeds.
bool Journal::setState(std::int64_t id, const char *sql, std::string &error)
{
    Statement update(db, sql);
    update.bind(1, id);
    if (recorded(update.step()))
        return true;
    error = lastError;
    return false;
}

bool Journal::markUndoBegun(std::int64_t id, std::string &error)
{
    // Recorded first: a crash during the undo brings the run up again at the next start.
    if (!exec("PRAGMA synchronous=FULL", error))
        return false;
    std::string ignored;
    // The mark stays until markUndone replaces it, and meanwhile begin does not drop the run,
    // however old it is.
    const bool marked = setState(id, "UPDATE runs SET undo = 1 WHERE id = ?", error);
    exec("PRAGMA synchronous=NORMAL", ignored);
    return marked;
}

// With all false the run goes back to not undone, so latestUndoable can offer it again. Either way
// it counts as finished: interruptedRuns no longer lists it and begin may drop it once it is old
// enough.
bool Journal::markUndone(std::int64_t id, bool all, std::string &error)
{
    return setState(id,
                    all ? "UPDATE runs SET undo = 2, finished = 1 WHERE id = ?"
                        : "UPDATE runs SET undo = 0, finished = 1 WHERE id = ?",
                    error);
}

// Settles a run by its id, such as one an earlier process left behind. done is set to the full
// number of steps, whatever was last recorded; unlike finish, this leaves runId and the lock
// alone.
bool Journal::markFinished(std::int64_t id, bool completed, std::string &error)
{
    Statement update(db, "UPDATE runs SET finished = 1, completed = ?, done = steps WHERE id = ?");
    update.bind(1, completed ? 1 : 0);
    update.bind(2, id);
    if (recorded(update.step()))
        return true;
    error = lastError;
    return false;
}

// Settles an entry whose place was uncertain: in the trash after all, or not moved, in which case
// its row goes. The delete also asks for trashIntended, so a row already marked as in the trash is
// kept. Both texts take their parameters in the same order, so one set of binds serves them.
void Journal::markTrashed(std::int64_t id, std::int64_t step, bool in)
{
    Statement mark(db, in ? "UPDATE trashed SET restored = ? WHERE run = ? AND step = ?"
                          : "DELETE FROM trashed WHERE restored = ? AND run = ? AND step = ?");
    mark.bind(1, std::int64_t(in ? trashIn : trashIntended));
    mark.bind(2, id);
    mark.bind(3, step);
    recorded(mark.step());
}

// The row stays but is marked, and trashedOf leaves it out, so an undo that is started again does
// not try to restore the entry twice.
void Journal::markRestored(std::int64_t id, std::int64_t step)
{
    Statement mark(db, "UPDATE trashed SET restored = ? WHERE run = ? AND step = ?");
    mark.bind(1, std::int64_t(trashRestored));
    mark.bind(2, id);
    mark.bind(3, step);
    recorded(mark.step());
}
