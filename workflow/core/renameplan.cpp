/*
 * Turns moves that may wait for one another into a flat list of steps, ordered so that a name is
 * free by the time a step takes it. planSteps follows the blockedBy links to find chains and
 * cycles, and Emitter appends their steps to the plan. Temporary names combine the run's token
 * with the move's index, so two moves of one run cannot share one. The work is done on the plan in
 * memory and touches no file.
 */
#include "workflow/core/renameplan.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <time.h>
#include <unistd.h>

std::int64_t readTime()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::string temporaryNameFor(const std::string &runToken, std::size_t move)
{
    // Move 3 of a run with the token "812-0f" waits as ".quillet-812-0f-3.tmp".
    return ".quillet-" + runToken + '-' + std::to_string(move) + ".tmp";
}

std::string newRunToken()
{
    std::random_device random;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Two draws fill the upper and lower 32 bits. The clock is mixed in because a random_device
    // may repeat its sequence from run to run.
    const unsigned long long mixed =
        (static_cast<unsigned long long>(random()) << 32 | random()) ^
        static_cast<unsigned long long>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    std::string token = std::to_string(::getpid()) + '-';
    static const char digits[] = "0123456789abcdef";
    for (int shift = 60; shift >= 0; shift -= 4)
        token += digits[(mixed >> shift) & 0xf];
    return token;
}

namespace {

struct Emitter {
    RenamePlan &plan;
    const std::string &runToken;

    // A new step of move m, made in place: a large run has one or more per entry.
    PlanStep &add(std::size_t m) const
    {
        const PlanMove &move = plan.moves[m];
        // The reference returned below lasts until the next add, which may move the steps to new
        // memory.
        PlanStep &step = plan.steps.emplace_back();
        step.move = m;
        step.directory = move.directory;
        step.entry = move.entry;
        return step;
    }

    const std::string &temporary(std::size_t m)
    {
        PlanMove &move = plan.moves[m];
        if (move.temporaryName.empty())
            move.temporaryName = temporaryNameFor(runToken, m);
        return move.temporaryName;
    }
    // Out of the way: old name to the temporary name.
    void away(std::size_t m)
    {
        const std::string &to = temporary(m);
        // moveDone and unitEnd stay false: the entry now sits under a temporary name, so the run
        // may not stop before back has followed.
        PlanStep &step = add(m);
        step.from = plan.moves[m].oldName;
        step.to = to;
    }
    // Into place from the temporary name.
    void back(std::size_t m, bool unitEnd)
    {
        const std::string &from = temporary(m);
        PlanStep &step = add(m);
        step.from = from;
        step.to = plan.moves[m].newName;
        step.replace = plan.moves[m].replace;
        step.moveDone = true;
        step.unitEnd = unitEnd;
    }
    // A whole move whose new name is free by now.
    void whole(std::size_t m, bool unitEnd)
    {
        if (plan.moves[m].viaTemporary) {
            away(m);
            back(m, unitEnd);
            return;
        }
        PlanStep &step = add(m);
        step.from = plan.moves[m].oldName;
        step.to = plan.moves[m].newName;
        step.replace = plan.moves[m].replace;
        step.moveDone = true;
        step.unitEnd = unitEnd;
    }
};

} // namespace

void planSteps(RenamePlan &plan, const std::string &runToken, bool useExchange)
{
    plan.steps.clear();
    plan.runToken = runToken;
    plan.steps.reserve(plan.moves.size() + plan.moves.size() / 8 + 4);
    Emitter emit{plan, runToken};
    const std::size_t count = plan.moves.size();
    enum : unsigned char { Unvisited, OnPath, Emitted };
    std::vector<unsigned char> state(count, Unvisited);
    std::vector<std::size_t> path;
    for (std::size_t start = 0; start < count; ++start) {
        if (state[start] != Unvisited)
            continue;
        path.clear();
        long at = long(start);
        while (at >= 0 && state[size_t(at)] == Unvisited) {
            state[size_t(at)] = OnPath;
            path.push_back(size_t(at));
            at = plan.moves[size_t(at)].blockedBy;
        }
        std::size_t chainEnd = path.size(); // path[0, chainEnd) runs as a plain chain
        // OnPath means that this walk has come back to itself: a cycle. Emitted means that the
        // blocker's steps are already in the plan, so the path is a plain chain.
        if (at >= 0 && state[size_t(at)] == OnPath) {
            std::size_t k = 0;
            while (path[k] != size_t(at))
                ++k;
            chainEnd = k;
            const std::size_t length = path.size() - k;
            const std::size_t a = path[k];
            // A move blocked by itself is a cycle of length 1: b is then a, and the move goes out
            // and back through its temporary name.
            const std::size_t b = path[k + (length > 1 ? 1 : 0)];
            const PlanMove &ma = plan.moves[a];
            const PlanMove &mb = plan.moves[b];
            // An exchange leaves each entry under the other's old name: a swap of exact names.
            if (length == 2 && useExchange && !ma.viaTemporary && !mb.viaTemporary && !ma.replace &&
                !mb.replace && ma.newName == mb.oldName && mb.newName == ma.oldName &&
                ma.directory == mb.directory) {
                emit.temporary(a); // the fallback's, where the file system cannot exchange
                PlanStep &step = emit.add(a);
                step.kind = PlanStep::Kind::Exchange;
                step.other = b;
                step.from = ma.oldName;
                step.to = mb.oldName;
                step.moveDone = true;
                step.unitEnd = true;
            } else {
                // The cycle is one unit: its first entry waits under a temporary name.
                emit.away(a);
                // With a waiting for b, b for c and c for a, the path is a, b, c. Once a is away,
                // c takes a's old name, b takes c's, and a comes back to b's.
                for (std::size_t i = path.size() - 1; i > k; --i)
                    emit.whole(path[i], false);
                emit.back(a, true);
            }
        }
        // From the far end back to the start: the last move of the chain waits for nothing, or for
        // an entry that the steps above have moved, and each move frees the name for the one
        // before it.
        for (std::size_t i = chainEnd; i-- > 0;)
            emit.whole(path[i], true);
        for (std::size_t m : path)
            state[m] = Emitted;
    }
}
