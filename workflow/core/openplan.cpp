/*
 * Turns the given paths into one read per directory, and tells which entries those reads asked
 * for. planOpen stats each path, makes it absolute and records it through readOf, either as a
 * whole directory or as a name in its parent's read. selects compares the same spellings, so
 * directories must reach it with their trailing slash.
 */
#include "workflow/core/openplan.h"

#include <algorithm>
#include <sys/stat.h>

namespace {

std::string absolute(const std::string &path, const std::string &workingDirectory)
{
    if (!path.empty() && path.front() == '/')
        return path;
    std::string base = workingDirectory;
    if (base.empty() || base.back() != '/')
        base += '/';
    return base + path;
}

OpenPlan::Read &readOf(OpenPlan &plan, const std::string &directory)
{
    for (OpenPlan::Read &read : plan.reads)
        if (read.directory == directory)
            return read;
    // Growing reads can move its elements, so a reference returned earlier holds only until the
    // next call.
    plan.reads.push_back({directory, false, {}});
    return plan.reads.back();
}

} // namespace

bool OpenPlan::selects(const std::string &directory, const std::string &name) const
{
    // The trailing slash keeps the prefix test at a path boundary: /a/ takes in /a/b/ but not
    // /ab/.
    for (const Read &read : reads) {
        // A recursive read lists a whole directory's files under its subdirectories' paths.
        if (read.wholeDirectory && directory.compare(0, read.directory.size(), read.directory) == 0)
            return true;
        if (read.directory == directory &&
            std::find(read.names.begin(), read.names.end(), name) != read.names.end())
            return true;
    }
    return false;
}

OpenPlan planOpen(const std::vector<std::string> &paths, const std::string &workingDirectory)
{
    OpenPlan plan;
    for (const std::string &given : paths) {
        struct stat st;
        if (given.empty() || ::stat(given.c_str(), &st) != 0) {
            plan.missing.push_back(given);
            continue;
        }
        std::string path = absolute(given, workingDirectory);
        if (S_ISDIR(st.st_mode)) {
            if (path.back() != '/')
                path += '/';
            readOf(plan, path).wholeDirectory = true;
            continue;
        }
        // path holds a slash by now: /b/z splits at 2 into /b/ and z.
        const std::string::size_type slash = path.rfind('/');
        std::string directory = path.substr(0, slash + 1);
        std::string name = path.substr(slash + 1);
        OpenPlan::Read &read = readOf(plan, directory);
        if (std::find(read.names.begin(), read.names.end(), name) == read.names.end())
            read.names.push_back(std::move(name));
    }
    return plan;
}
