/*
 * Turns the builder window's widgets into one command and writes it into the main window's control
 * field, joined with the commands found there when the builder opened. Position elements and dates
 * pile up in composed, while the find-replace, case and regex pages compose afresh from their
 * widgets. Each page's last command also stays in its preview label, which lets PageChanged
 * publish it again. lastPage says who composed last: when it is not 0, the position slots first
 * take their command back from ExampleLabel, since tab2 overwrites composed.
 */
#include "builder/wwslave.h"

#include "builder/core/commandtext.h"
#include "builder/stvaldial.h"
#include "builder/wizardform.h"
#include "ui/mainwidget.h"
#include "workflow/core/problemtext.h"
#include "workflow/keslave.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <utility>

namespace {
const QString startCommand = QStringLiteral("<>*");
const QString emptyFindReplace = QStringLiteral("c - '' - '' ");

// The date page's picks, then "Custom".
const char *const commonDateFormats[] = {"%F", "%Y%m%d", "%Y-%m-%d_%T", "%Y%m%d_%H%M%S", "%Y"};

// The moment the date page's sample shows: 6 May 2024, 14:03:09, the 127th day of a leap year.
std::tm sampleMoment()
{
    // The fields count from different bases: years from 1900, months from 0, so 4 is May, and days
    // of the year from 0. In a leap year January to April have 31 + 29 + 31 + 30 = 121 days, so 6
    // May is day 127 and tm_yday is 126.
    std::tm tm{};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 4;
    tm.tm_mday = 6;
    tm.tm_hour = 14;
    tm.tm_min = 3;
    tm.tm_sec = 9;
    tm.tm_yday = 126;
    return tm;
}
} // namespace

WWSlave::WWSlave(WizardForm *form) : QObject(nullptr), form(form)
{
    // Read once, before anything is published. Each publish replaces the field's text, so a later
    // read would take the builder's own output for an earlier command.
    if (QComboBox *field = controlField())
        earlierCommands = field->currentText();
    composed = startCommand;
    form->FindReplacePreview->setText(emptyFindReplace);
    showComposed();
    // Each pick shows what it writes; nothing is published before the user changes something.
    for (const char *format : commonDateFormats) {
        const QString code = QLatin1String(format);
        // The bare code goes in as item data, apart from the text shown: dateFormatPicked reads it
        // back and dateFormatChanged searches by it.
        form->DateFormatList->addItem(
            QStringLiteral("%1   %2").arg(dateSample(code, sampleMoment()).text, code), code);
    }
    // Has no data, which is how dateFormatPicked knows it, and must stay last, because
    // dateFormatChanged selects count() - 1 for a format not in the list.
    form->DateFormatList->addItem(tr("Custom"));
    form->DateFormatEdit->setText(QLatin1String(commonDateFormats[0]));
    dateFormatChanged();
}

void WWSlave::showComposed()
{
    form->ExampleLabel->setText(composed);
    form->DatePreview->setText(composed);
}

QComboBox *WWSlave::controlField() const
{
    // Without a main window there is no field, and publishing quietly does nothing.
    if (!form->mainLogic || !form->mainLogic->mainWindow)
        return nullptr;
    return form->mainLogic->mainWindow->ControlString;
}

void WWSlave::publish(const QString &command)
{
    publishJoined(command, form->ConcatenateCommands->isChecked());
}

void WWSlave::publishJoined(const QString &command, bool concatenate)
{
    if (QComboBox *field = controlField())
        field->setEditText(joinCommands(earlierCommands, command, concatenate));
}

void WWSlave::reloadComposed()
{
    // The label still holds the position command after another page has composed, because tab2
    // writes only to its own preview.
    composed = form->ExampleLabel->text();
    lastPage = 0;
}

void WWSlave::appendElement(const QString &token)
{
    // Without the reload the token would be added to a find-replace command.
    if (lastPage != 0)
        reloadComposed();
    composed = appendToken(composed, token, reversed == 1);
    changed();
}

void WWSlave::refuse(const QString &message)
{
    QMessageBox::warning(form, tr("Error"), message);
}

int WWSlave::changed()
{
    if (lastPage != 0)
        reloadComposed();
    bool back = reversed == 1;
    // The present order goes in through back and is stored again afterwards, so that reversed
    // keeps matching the text in composed; appendToken relies on that for the next element.
    composed = refreshCommand(composed, back, form->InterpretDir->currentIndex() == 1,
                              form->EndAction->currentIndex() == 1);
    reversed = back ? 1 : 0;
    showComposed();
    publish(composed);
    return 0;
}

int WWSlave::bcb()
{
    appendElement(QStringLiteral("B_"));
    return 0;
}

int WWSlave::lcb()
{
    appendElement(QStringLiteral("L_"));
    return 0;
}

int WWSlave::scb()
{
    appendElement(QStringLiteral("-_"));
    return 0;
}

int WWSlave::hcb()
{
    appendElement(QStringLiteral("+_"));
    return 0;
}

int WWSlave::dcub()
{
    appendElement(QStringLiteral(".!_"));
    return 0;
}

int WWSlave::hcub()
{
    appendElement(QStringLiteral(".*_"));
    return 0;
}

int WWSlave::itb()
{
    if (lastPage != 0)
        reloadComposed();
    const QString text = form->ITextLineEdit->text();
    // Refused before anything is appended, as a command is itself delimited by these characters,
    // like the "<>*" it starts from.
    if (hasAngleBracket(text)) {
        refuse(tr("You musn't use the < and > characters!"));
        return 0;
    }
    appendElement(insertionToken(text, reversed == 1));
    return 0;
}

int WWSlave::imp3tb()
{
    if (lastPage != 0)
        reloadComposed();
    appendElement(tagToken(form->Mp3TagList->currentIndex()));
    return 0;
}

int WWSlave::nb()
{
    // exec() runs its own event loop, in which the form can be destroyed and its child dialog with
    // it. The QPointer then turns null, and the slot returns without touching a member.
    QPointer<stValDial> dialog = new stValDial(form, "stvaldial", true);
    const int answer = dialog->exec();
    if (!dialog) // the builder went away while the dialog ran
        return 0;
    // The numbers live in the dialog, so the token is made before the delete; the answer is looked
    // at only after it, so that Cancel frees the dialog too.
    const QString token = numberingToken(dialog->startValue, dialog->width, dialog->step);
    delete dialog;
    if (answer != QDialog::Accepted) // Cancel or Escape: nothing goes in
        return 0;
    appendElement(token);
    return 0;
}

int WWSlave::tab2()
{
    // Set even if the texts are then refused. A refusal leaves composed, the preview and the field
    // as they were.
    lastPage = 1;
    const FindReplaceText fr =
        composeFindReplace(form->LineEditFind->text(), form->LineEditReplace->text());
    switch (fr.outcome) {
    case FindReplaceText::AngleBracket:
        refuse(tr("You musn't use the < and > characters!"));
        return 0;
    case FindReplaceText::IllegalQuotes:
        refuse(tr("The strings contain illegal characters! '/\" "));
        return 0;
    case FindReplaceText::Composed:
        break;
    }
    composed = fr.command;
    form->FindReplacePreview->setText(composed);
    publish(composed);
    return 0;
}

int WWSlave::caseChanged()
{
    lastPage = 2;
    const std::pair<QRadioButton *, const char *> codes[] = {
        {form->RadioButton1_w3, "ai"},  {form->RadioButton2_w3, "al"},
        {form->RadioButton3_w3, "au"},  {form->RadioButton5_w3, "abu"},
        {form->RadioButton4_w3, "abl"}, {form->RadioButton6_w3, "awu"},
        {form->RadioButton7_w3, "awl"}, {form->RadioButton8_w3, "an"},
        {form->RadioButton9_w3, "ad"},  {form->RadioButton10_w3, "aa"}};
    // If no button is checked, the label keeps its text and that is published again. composed is
    // not touched here.
    for (const auto &[button, code] : codes) {
        if (button->isChecked())
            form->CasePreview->setText(QLatin1String(code));
    }
    publish(form->CasePreview->text());
    return 0;
}

int WWSlave::regexChanged()
{
    lastPage = 3;
    // The flags come out in the order of this list, whatever order the boxes were ticked in:
    // ignore case and first only give "i1".
    QString flags;
    for (const auto &[box, flag] :
         {std::pair{form->RegexIgnoreCase, 'i'}, std::pair{form->RegexFirstOnly, '1'},
          std::pair{form->RegexExtended, 'x'}}) {
        if (box->isChecked())
            flags += QLatin1Char(flag);
    }
    const RegexText rx =
        composeRegex(form->LineEditPattern->text(), form->LineEditRegexReplace->text(), flags);
    // Said in the sample, not in a box: the user is still typing.
    switch (rx.outcome) {
    case RegexText::AngleBracket:
        form->RegexSample->setText(tr("The < and > characters must pair up."));
        return 0;
    case RegexText::IllegalQuotes:
        form->RegexSample->setText(tr("The texts may hold ' or \", not both."));
        return 0;
    case RegexText::Composed:
        break;
    }
    const SampleResult sample = applyToSample(rx.command, form->SampleName->text());
    // A problem without a text of its own gets the general sentence instead of an empty sample.
    const QString reason = problemText(sample.problem);
    form->RegexSample->setText(!sample.refused    ? sample.name
                               : reason.isEmpty() ? tr("There is not correct control string.")
                                                  : reason);
    form->RegexPreview->setText(rx.command);
    publish(rx.command);
    return 0;
}

int WWSlave::dateFormatPicked(int item)
{
    const QString code = form->DateFormatList->itemData(item).toString();
    if (code.isEmpty()) // Custom: the codes are the user's to write
        form->DateFormatEdit->setFocus();
    else
        form->DateFormatEdit->setText(code);
    return 0;
}

int WWSlave::dateFormatChanged()
{
    const QString format = form->DateFormatEdit->text();
    const DateSample sample = dateSample(format, sampleMoment());
    switch (sample.outcome) {
    case DateSample::Written:
        form->DateSampleLabel->setText(sample.text);
        break;
    case DateSample::BadCode: {
        ControlStringProblem problem;
        problem.kind = ControlStringProblem::Kind::BadDateFormat;
        problem.offset = sample.offset;
        form->DateSampleLabel->setText(problemText(problem));
        break;
    }
    case DateSample::BreaksCommand:
        form->DateSampleLabel->setText(tr("A date format may not hold ( ) < > or |."));
        break;
    }
    form->InsertDateButton->setEnabled(sample.outcome == DateSample::Written && !format.isEmpty());
    // Typing "%Y" by hand selects its entry, number 4 from 0; a format that is not listed gives -1
    // and so selects item 5, "Custom".
    const int item = form->DateFormatList->findData(format);
    form->DateFormatList->setCurrentIndex(item >= 0 ? item : form->DateFormatList->count() - 1);
    return 0;
}

int WWSlave::idb()
{
    const QString format = form->DateFormatEdit->text();
    // The same test that enables the button, made again on the text as it is now, so that no
    // unwritable format gets into the command.
    if (format.isEmpty() || dateSample(format, sampleMoment()).outcome != DateSample::Written)
        return 0;
    const DateKind kind = form->FileDateRadio->isChecked() ? DateKind::fileDate : DateKind::taken;
    appendElement(dateToken(kind, format));
    return 0;
}

int WWSlave::PageChanged()
{
    switch (form->TabWidget->currentIndex()) {
    case 0:
    case 4: // the date page adds to the position-dependent command
        if (lastPage != 0)
            reloadComposed();
        publish(composed);
        break;
    // Taken from the label, not from composed, which may hold the position command at this point.
    case 1:
        publish(form->FindReplacePreview->text());
        break;
    case 2:
        publish(form->CasePreview->text());
        break;
    case 3:
        regexChanged();
        break;
    default:
        break;
    }
    return 0;
}

int WWSlave::addMOREandCLOSE()
{
    // Publishes the page in front once more, so that the field matches it when the window closes.
    PageChanged();
    form->close();
    return 0;
}

int WWSlave::undothis()
{
    composed = startCommand;
    reversed = 0;
    form->FindReplacePreview->setText(emptyFindReplace);
    // Must come before the fields are cleared: once tab2() has rewritten composed, ExampleLabel is
    // where the next position element finds the start command.
    showComposed();
    // Emptying a field that held text runs tab2(), which rewrites composed.
    form->LineEditFind->clear();
    form->LineEditReplace->clear();
    // Passes true whatever the check box says, so that undoing this command does not drop the
    // earlier ones.
    publishJoined(composed, true);
    return 0;
}

int WWSlave::undoall()
{
    // Has to be emptied first, because undothis() joins it into the field.
    earlierCommands.clear();
    undothis();
    return 0;
}
