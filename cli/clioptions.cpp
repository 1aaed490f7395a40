/*
 * Turns the command line into a CliOptions, or into one error message, and holds the help text.
 * Parsing has two stages: a walk over the arguments sets options and collects the rest as
 * positional, then a chain of checks turns down combinations that do not go together and decides
 * what the positional arguments mean. That meaning depends on the mode, so it cannot be settled
 * during the walk. The first error ends the parse, and ok is set only on the returns that succeed.
 */
#include "cli/clioptions.h"

namespace {

// An unknown word leaves the colour as it was and returns false, so the caller can name the word
// in its message.
bool takeColor(const std::string &when, CliOptions &o)
{
    if (when == "auto")
        o.color = CliOptions::Color::Auto;
    else if (when == "always")
        o.color = CliOptions::Color::Always;
    else if (when == "never")
        o.color = CliOptions::Color::Never;
    else
        return false;
    return true;
}

} // namespace

// The text is written by hand and not derived from the parser, so an option added or changed below
// needs its line here too.
const char *cliUsageText()
{
    return "Usage: quillet-cli [OPTIONS] CONTROL [PATH...]\n"
           "       quillet-cli [OPTIONS] --preset NAME [PATH...]\n"
           "       quillet-cli [OPTIONS] --edit[=CONTROL] [PATH...]\n"
           "       quillet-cli [OPTIONS] --from-map FILE\n"
           "Renames files with a control string, as the Quillet window does.\n"
           "Without -x it only shows what would happen.\n"
           "\n"
           "Each PATH is a directory (its entries, as the window reads it) or a file\n"
           "(that entry alone); without PATH, the current directory. Counters run from 0\n"
           "over the entries in the order of the PATHs, or in the order --sort gives.\n"
           "\n"
           "  -r, --recursive        read directories recursively (files only)\n"
           "      --sort KEY         put the entries in order first: name, natural (digit runs\n"
           "                         by value), mtime, taken (date taken, else file date),\n"
           "                         size; ties stay in name order\n"
           "      --reverse          the order the other way round (by name without --sort)\n"
           "      --number-per-directory\n"
           "                         the counter starts again in each directory\n"
           "  -f, --filter REGEX     only entries whose name matches REGEX (PCRE2)\n"
           "  -0, --null             read the PATHs from standard input, each ended by NUL\n"
           "      --print0           print \"old-path NUL new-path NUL\" for each entry\n"
           "                         whose name changes, instead of the table\n"
           "      --color=WHEN       colour the table: auto (default), always, never\n"
           "  -x, --execute          carry out the renames\n"
           "      --skip-conflicts   with -x, rename what can be and leave the rest\n"
           "      --overwrite        replace entries outside the run that hold a new name;\n"
           "                         what is replaced goes to the trash\n"
           "      --undo             show what undoing the latest run would do; with -x, do it\n"
           "      --history          list the recorded runs\n"
           "      --json             the plan (or --history, or --undo's plan) as JSON\n"
           "      --preset NAME      the control string saved under NAME, in place of CONTROL\n"
           "      --list-presets     list the saved presets: name TAB control string\n"
           "      --save-preset NAME CONTROL\n"
           "                         save CONTROL under NAME (replacing a preset of that name)\n"
           "      --from-map FILE    new names from FILE (\"-\": standard input), one\n"
           "                         \"old<TAB>new\" line per entry; with -0 \"old NUL new NUL\"\n"
           "      --edit[=CONTROL]   edit the names (or CONTROL's new names) in $VISUAL,\n"
           "                         $EDITOR or vi; the edited lines are the new names\n"
           "  -h, --help             show this help and exit\n"
           "  -V, --version          show the version and exit\n"
           "\n"
           "Exit status: 0 when every entry is ok or unchanged (with -x: done), 1 when\n"
           "any entry conflicted, was refused, skipped or failed, 2 on a usage error or\n"
           "a control string that is not correct, an unknown preset, a map or edited\n"
           "lines that do not give one new name per entry. With --edit, 1 when the\n"
           "editor cannot be run or exits with a non-zero status.\n";
}

CliParse parseCliArguments(const std::vector<std::string> &args)
{
    CliParse parse;
    CliOptions &o = parse.options;
    std::vector<std::string> positional;
    // Returns a copy of parse with the message in it. The options read so far are in that copy as
    // well, so a caller must look at ok before using them.
    const auto fail = [&](std::string message) {
        parse.error = std::move(message);
        return parse;
    };

    const char *dashHint = "\n(a control string that begins with '-' goes after '--')";
    bool optionsEnd = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        // A lone "-" and an empty argument are shorter than two characters and count as
        // positional, as does everything after "--".
        if (optionsEnd || a.size() < 2 || a[0] != '-') {
            positional.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnd = true;
            continue;
        }
        if (a[1] == '-') {
            // Only the first '=' splits: "--filter=a=b" gives the name "filter" and the value
            // "a=b". An empty value, as in "--filter=", still counts as given.
            const std::size_t eq = a.find('=');
            const std::string name =
                a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            const bool hasValue = eq != std::string::npos;
            const std::string value = hasValue ? a.substr(eq + 1) : std::string();
            // Sets the switch and reports whether it came without a value. With "--undo=1" the
            // switch is set all the same, but the test of ok after the chain turns the whole parse
            // into an error.
            const auto flag = [&](bool &target) {
                target = true;
                return !hasValue;
            };
            bool ok = true;
            if (name == "recursive")
                ok = flag(o.recursive);
            else if (name == "reverse")
                ok = flag(o.sort.reverse);
            else if (name == "number-per-directory")
                ok = flag(o.numberPerDirectory);
            else if (name == "null")
                ok = flag(o.nullSeparated);
            else if (name == "print0")
                ok = flag(o.print0);
            else if (name == "execute")
                ok = flag(o.execute);
            else if (name == "skip-conflicts")
                ok = flag(o.skipConflicts);
            else if (name == "overwrite")
                ok = flag(o.overwrite);
            else if (name == "undo")
                ok = flag(o.undo);
            else if (name == "history")
                ok = flag(o.history);
            else if (name == "help")
                ok = flag(o.help);
            else if (name == "version")
                ok = flag(o.version);
            else if (name == "json")
                ok = flag(o.json);
            else if (name == "list-presets")
                ok = flag(o.listPresets);
            else if (name == "edit") {
                // The control string is taken only after '=', so in "--edit photos" the word
                // "photos" stays positional and becomes a PATH. "--edit=" counts as a control
                // string that is empty, which hasEditControl tells apart from a bare "--edit".
                o.edit = true;
                o.hasEditControl = hasValue;
                o.controlString = value;
            } else if (name == "preset" || name == "from-map" || name == "save-preset") {
                // --preset and --save-preset store their name in the same field; hasPreset and
                // savePreset say which was meant. Giving both is turned down further on, so one
                // name overwriting the other does no harm.
                std::string &target = name == "preset"     ? o.preset
                                      : name == "from-map" ? o.mapFile
                                                           : o.preset;
                if (hasValue)
                    target = value;
                else if (i + 1 < args.size())
                    target = args[++i];
                else
                    return fail("option '--" + name + "' requires an argument");
                if (name == "save-preset") {
                    // The control string is the argument after the name, taken as it is even if it
                    // begins with '-'. "--save-preset N C" uses up three arguments and
                    // "--save-preset=N C" two.
                    if (i + 1 >= args.size())
                        return fail("option '--save-preset' requires a name and a control string");
                    o.controlString = args[++i];
                    o.savePreset = true;
                } else {
                    (name == "preset" ? o.hasPreset : o.hasMap) = true;
                }
            } else if (name == "color" || name == "colour") {
                // A bare --color means always and leaves the next argument alone: in "--color
                // never" the word "never" is positional.
                if (!hasValue)
                    o.color = CliOptions::Color::Always;
                else if (!takeColor(value, o))
                    return fail("invalid argument '" + value +
                                "' for '--color'\n"
                                "Valid arguments are: 'auto', 'always', 'never'");
            } else if (name == "sort") {
                std::string key = value;
                if (!hasValue) {
                    if (i + 1 >= args.size())
                        return fail("option '--sort' requires an argument");
                    key = args[++i];
                }
                // The word is checked while parsing, so a wrong key is reported before any
                // directory is read.
                if (!sortKeyFromWord(key, o.sort.key))
                    return fail("invalid argument '" + key +
                                "' for '--sort'\n"
                                "Valid arguments are: 'name', 'natural', 'mtime', 'taken', "
                                "'size'");
                // Recorded apart from the key, so that --from-map can turn down a --sort that was
                // given, whichever key it named.
                o.hasSort = true;
            } else if (name == "filter") {
                if (hasValue) {
                    o.filter = value;
                } else if (i + 1 < args.size()) {
                    o.filter = args[++i];
                } else {
                    return fail("option '--filter' requires an argument");
                }
                o.hasFilter = true;
            } else {
                return fail("unrecognized option '" + a + "'" + dashHint);
            }
            if (!ok)
                return fail("option '--" + name + "' doesn't allow an argument");
            continue;
        }
        // Short options can be joined: "-rx" is "-r -x". Each letter is handled in turn until an
        // unknown one fails or 'f' takes the rest.
        for (std::size_t k = 1; k < a.size(); ++k) {
            switch (a[k]) {
            case 'r':
                o.recursive = true;
                break;
            case '0':
                o.nullSeparated = true;
                break;
            case 'x':
                o.execute = true;
                break;
            case 'h':
                o.help = true;
                break;
            case 'V':
                o.version = true;
                break;
            case 'f':
                // What follows 'f' in the same argument is the filter, so "-rfx" reads recursively
                // with the filter "x" and does not execute. With nothing after it, the next
                // argument is used, even one that begins with '-'.
                if (k + 1 < a.size())
                    o.filter = a.substr(k + 1);
                else if (i + 1 < args.size())
                    o.filter = args[++i];
                else
                    return fail("option requires an argument -- 'f'");
                o.hasFilter = true;
                // Ends the loop over this argument, whose remaining letters were the filter and
                // not options.
                k = a.size();
                break;
            default:
                return fail(std::string("invalid option -- '") + a[k] + "'" + dashHint);
            }
        }
    }

    // Placed before the checks on combinations, so help is shown even beside options that
    // contradict each other. An unknown option has failed by now.
    if (o.help || o.version) {
        parse.ok = true;
        return parse;
    }
    if (o.print0 && o.execute)
        return fail("--print0 shows a plan; it does not go with -x");
    // Also covers --json with --undo and -x, since only an undo that is shown has a plan to print.
    if (o.json && (o.execute || o.print0))
        return fail(std::string("--json shows a plan; it does not go with ") +
                    (o.execute ? "-x" : "--print0"));
    // Listing and saving presets end here, before the check for a missing control string, which
    // would otherwise turn them down.
    if (o.listPresets || o.savePreset) {
        if (o.listPresets && o.savePreset)
            return fail("--list-presets and --save-preset do not go together");
        if (!positional.empty() || o.execute || o.hasPreset || o.hasMap || o.edit || o.undo ||
            o.history)
            return fail(std::string(o.listPresets ? "--list-presets" : "--save-preset") +
                        " goes with no other option, control string or PATH");
        parse.ok = true;
        return parse;
    }
    // Counts the sources of new names. Only --edit with a control string is one, so "--preset N
    // --edit" passes, while "--preset N --edit=C" counts two and fails.
    if (int(o.hasPreset) + int(o.hasMap) + int(o.hasEditControl) > 1)
        return fail("--preset, --from-map and --edit=CONTROL each give the new names; "
                    "use one of them");
    if ((o.hasPreset || o.hasMap || o.edit) && (o.undo || o.history))
        return fail(std::string(o.undo ? "--undo" : "--history") + " takes no new names");
    // -0 is not turned down here because it chooses the format of the map. The paths stay empty,
    // as the map names the entries.
    if (o.hasMap) {
        // Only a bare --edit gets this far; --edit=CONTROL beside a map has failed in the count
        // above.
        if (o.edit)
            return fail("--from-map and --edit do not go together");
        if (!positional.empty())
            return fail("--from-map takes no control string or PATH: the map names the entries");
        if (o.recursive || o.hasFilter)
            return fail("--from-map names its entries; -r and -f do not go with it");
        // Reordering the entries would break the match between each name and its entry. --reverse
        // is tested by itself because it works without --sort.
        if (o.hasSort || o.sort.reverse || o.numberPerDirectory)
            return fail("--from-map names its entries in its own order; --sort, --reverse and "
                        "--number-per-directory do not go with it");
        parse.ok = true;
        return parse;
    }
    if (o.edit && o.nullSeparated)
        return fail("--edit reads the terminal; -0 does not go with it");
    if (o.hasPreset || o.edit) {
        // Every argument is a PATH; the control string comes from the preset or --edit=.
        o.paths = positional;
        parse.ok = true;
        return parse;
    }
    // -x is let through, as it decides whether an undo is shown or carried out.
    if (o.undo || o.history) {
        if (o.undo && o.history)
            return fail("--undo and --history do not go together");
        if (!positional.empty())
            return fail(std::string(o.undo ? "--undo" : "--history") +
                        " takes no control string or PATH");
        parse.ok = true;
        return parse;
    }
    if (positional.empty())
        return fail("missing control string");
    // Only in this last mode is the first positional argument the control string; the rest are
    // PATHs, and none may mean the current directory or, with -0, standard input.
    o.controlString = positional.front();
    o.paths.assign(positional.begin() + 1, positional.end());
    // Tested after the control string is split off, so that one positional argument is still
    // allowed with -0.
    if (o.nullSeparated && !o.paths.empty())
        return fail("with -0 the PATHs come from standard input, not the command line");
    parse.ok = true;
    return parse;
}
