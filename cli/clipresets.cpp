/*
 * Lists and saves presets for the command line, and finds the control string stored under a name.
 * Each operation opens the store afresh from the default path, and problems the store reports go
 * to the error stream. Saving checks the name, then the control string, and reaches the store only
 * when both pass. Unusable arguments return CliUsage; a missing folder or a save that is not done
 * returns CliProblems.
 */
#include "cli/clipresets.h"

#include "workflow/core/displayname.h"
#include "workflow/core/presets.h"

#include <QByteArray>
#include <QString>

namespace {

void line(std::FILE *to, const std::string &text)
{
    // Text and line break go out in one write, by length, so a NUL in the text does not cut it
    // short.
    std::string out = text;
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), to);
}

std::string utf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// A hand-edited file may hold anything: what reaches the terminal goes through the display rule.
std::string shown(const QString &text)
{
    return displayTextUtf8(utf8(text));
}

PresetStore openStore(const CliStreams &s)
{
    // The callback holds a reference to the streams, so the store must not outlive them. It is set
    // before load, whose problems it has to report.
    PresetStore store(defaultPresetsPath(), [&s](const QString &problem) {
        line(s.err, "quillet-cli: " + utf8(problem));
    });
    store.load();
    return store;
}

const char *nameProblem(PresetNameProblem problem)
{
    switch (problem) {
    case PresetNameProblem::None:
        break;
    case PresetNameProblem::Empty:
        return "a preset needs a name";
    case PresetNameProblem::ControlCharacter:
        return "a preset's name cannot hold a line break, a tab or another control character";
    case PresetNameProblem::Blanks:
        return "a preset's name cannot begin or end with a blank";
    }
    return "";
}

} // namespace

int runPresetCommand(const CliOptions &o, const CliStreams &s)
{
    if (defaultPresetsPath().isEmpty()) {
        line(s.err, "quillet-cli: no folder for the presets");
        return CliProblems;
    }
    PresetStore store = openStore(s);
    if (o.listPresets) {
        // One preset a line, name and control string parted by a tab.
        for (const Preset &p : store.presets())
            line(s.out, shown(p.name) + '\t' + shown(p.controlString));
        return CliDone;
    }
    // fromUtf8 replaces invalid bytes, so converting back and comparing exposes them: a lone byte
    // FF returns as EF BF BD and differs from the argument.
    const QString name = QString::fromUtf8(o.preset.data(), qsizetype(o.preset.size()));
    const PresetNameProblem problem = checkPresetName(name);
    if (problem != PresetNameProblem::None ||
        name.toUtf8() != QByteArray::fromStdString(o.preset)) {
        line(s.err, std::string("quillet-cli: ") + (problem != PresetNameProblem::None
                                                        ? nameProblem(problem)
                                                        : "a preset's name must be UTF-8"));
        return CliUsage;
    }
    if (!acceptedControlString(o.controlString)) {
        line(s.err, "quillet-cli: There is not correct control string: " +
                        displayTextUtf8(o.controlString) + "; no preset saved");
        return CliUsage;
    }
    const QString control =
        QString::fromUtf8(o.controlString.data(), qsizetype(o.controlString.size()));
    if (control.toUtf8() != QByteArray::fromStdString(o.controlString)) {
        line(s.err, "quillet-cli: a preset's control string must be UTF-8");
        return CliUsage;
    }
    switch (store.save(name, control)) {
    case PresetStore::Change::Done:
        return CliDone;
    case PresetStore::Change::BadName:
    case PresetStore::Change::NameTaken:
    case PresetStore::Change::NotFound:
    case PresetStore::Change::NotWritten:
        break;
    }
    return CliProblems;
}

bool presetControlString(const std::string &name, const CliStreams &s, std::string &controlString)
{
    const PresetStore store = openStore(s);
    const auto found = store.controlString(QString::fromUtf8(name.data(), qsizetype(name.size())));
    // controlString is written only when the preset exists; on false it keeps its old value.
    if (!found) {
        line(s.err, "quillet-cli: no preset named '" + name + "' (--list-presets lists them)");
        return false;
    }
    controlString = utf8(*found);
    return true;
}
