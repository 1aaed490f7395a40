#include "cli/cliengine.h"

#include "engine/controlstringengine.h"
#include "engine/filetagsource.h"
#include "workflow/core/rownote.h"
#include "workflow/core/workerpool.h"

#include <algorithm>
#include <atomic>

namespace {

// Rows per slice: a tag is a file to open and read, a name alone is quick.
constexpr std::size_t rowsPerSlice = 2048;
constexpr std::size_t taggedRowsPerSlice = 64;

struct Slice {
    NameList::Segment names; // pages of its own, given back as soon as they are copied
    ControlStringProblem problem;
    std::vector<std::size_t> fileDateRows; // few: a row's date came from the file, not a photo
};

void lowerTo(std::atomic<std::size_t> &value, std::size_t to)
{
    std::size_t now = value.load();
    while (to < now && !value.compare_exchange_weak(now, to)) {
    }
}

} // namespace

bool newNamesOf(const CliEntries &entries, std::string_view controlString, NameList &names,
                ControlStringProblem &problem, std::vector<std::uint8_t> *notes)
{
    const std::size_t n = entries.size();
    ControlStringEngine probe;
    probe.load(controlString);
    WorkerPool &pool = WorkerPool::shared();
    const std::size_t per = probe.readsFiles() ? taggedRowsPerSlice : rowsPerSlice;
    const std::size_t slices =
        pool.size() > 1 ? std::clamp<std::size_t>((n + per - 1) / per, 1, pool.size() * 4) : 1;
    std::vector<Slice> out(slices);
    // The earliest slice with a refused row; the slices after it need not go on.
    std::atomic<std::size_t> firstRefused{slices};
    const auto job = [&](std::size_t s) {
        const std::size_t begin = n * s / slices, end = n * (s + 1) / slices;
        // Each entry is read once in this process: nothing is kept for a next time.
        ControlStringEngine engine(FileTagSource::once());
        engine.load(controlString);
        Slice &slice = out[s];
        slice.names.ends.reserve(end - begin);
        std::string path;
        NameList::Walker nameOf(entries.names);
        for (std::size_t i = begin; i < end && firstRefused.load() > s; ++i) {
            const std::string_view name = nameOf(i);
            path.assign(entries.directories[entries.directoryOf[i]].path);
            if (path.back() != '/')
                path += '/';
            path += name;
            const std::string_view next = engine.applyView(name, path, entries.counterOf(i));
            if (engine.failed()) {
                slice.problem = engine.problem();
                lowerTo(firstRefused, s);
                return;
            }
            slice.names.push_back(next);
            if (engine.usedFileDate())
                slice.fileDateRows.push_back(i);
        }
    };
    WorkerPool::run(&pool, slices, job);
    if (firstRefused.load() < slices) {
        problem = out[firstRefused.load()].problem;
        return false;
    }

    // One buffer for all: sized ahead, and each slice let go once it is in, so that the names
    // are not held twice at once.
    std::size_t total = 0;
    for (const Slice &slice : out)
        total += slice.names.bytes.size();
    names.clear();
    names.reserve(n, total);
    for (Slice &slice : out) {
        for (std::size_t k = 0; k < slice.names.size(); ++k)
            names.push_back(slice.names[k]);
        slice.names = NameList::Segment();
    }
    if (notes) {
        notes->clear();
        for (const Slice &slice : out) {
            if (!slice.fileDateRows.empty() && notes->empty())
                notes->assign(n, 0);
            for (const std::size_t row : slice.fileDateRows)
                (*notes)[row] |= NoteFileDate;
        }
    }
    return true;
}
