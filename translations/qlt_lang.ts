<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" sourcelanguage="en">
<context>
    <name>ControlStringProblem</name>
    <message>
        <source>Error in the regular expression at offset %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The replacement refers to a group the pattern does not have, at offset %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The replacement has a \ or $ that means nothing at offset %1 (write \\ and \$ for the characters themselves).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown flag at offset %1 of the flags (they are i, 1 and x).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The pattern is too costly for these names. Matching gave up at: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Matching failed at %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The date format has a % of no known code at offset %1 (the codes are %Y %y %m %d %H %M %S %j %F %T and %%).</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KeSlave</name>
    <message>
        <source>help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quillet by Kestor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;h3&gt;Quillet %1&lt;/h3&gt;&lt;p&gt;Renames many files in one go with a small control-string language.&lt;/p&gt;&lt;p&gt;Copyright &amp;copy; Kestor&lt;br&gt;https://quillet.example.org&lt;/p&gt;&lt;p&gt;Released under the MIT License: free to use, copy, modify and distribute, provided the copyright and licence notice are kept. It comes without any warranty.&lt;/p&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is not correct control string.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I Could not open the directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error in regex at offset </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error while studing regex:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select all</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UnSelect All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invert selection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unselect Directories</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Free list!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is more than 64 char. long new filename!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I coudn&apos;t rename the file:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is now named %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The pattern is too costly for these names. Matching gave up at:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear history</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undo last rename</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Journal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The journal of rename runs was damaged. It was kept as %1 and a new one was started.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The journal of rename runs cannot be read:
%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no rename to undo.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The journal of rename runs cannot be written:
%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These files were left as they are:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unfinished rename</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undo it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Finish it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Later</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename without the possibility to undo?</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%Ln new name(s) marked</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Nothing to rename: read a directory (F5 reads the last one again).</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Checking %Ln name(s)…</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 renamed, %Ln left unchanged</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln file(s) renamed</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Aborted: nothing renamed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stopped: nothing renamed</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Stopped after %1 of %Ln</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %Ln renamed, then an error</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Looking at the files of the rename…</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Undo the rename of %Ln file(s) in %1 made at %2?</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Undoing the rename…</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%Ln file(s) back under their old names</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Finishing the rename…</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%Ln file(s) moved</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln entries read</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 and %Ln more directories</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>A rename run started at %1 did not finish (%Ln file(s) in %2).</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln file(s) have their new names,</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln still have their old names,</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln are under temporary names.</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln file(s) are under none of these names.</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The language reference control-strings.md is not installed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No program opens the language reference %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A rename of these files is still running (pid %1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A rename of these files is still running.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort by</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Natural</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modification time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date taken</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reverse</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Number per directory</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ListBox</name>
    <message>
        <source>The new name is empty.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;.&quot; and &quot;..&quot; are no file names.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The new name contains &quot;/&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The new name contains a NUL byte.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The new name is longer than %1 bytes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Another row gets the same new name: the run will ask about this one.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An entry outside the run has this name: the run will ask.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The name starts with &quot;.&quot;: the file will be missing from the next read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A row of the run that cannot move keeps this name: the run will ask.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainWidget</name>
    <message>
        <source>File Quillet by Kestor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recursive read subfolders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recursive read the subdirectories and rename only files. If it&apos;s off, the program will rename the directories too</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Control string:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These (selected) files will be renamed:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grep like filter:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no opened directory.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>inv</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invert the selection in Source List</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Activate filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open the files of source directory </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New filenames</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is not opened directory.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show unchangable items.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the unselected files in the target list.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warn me if long filename found. (more than 64 characters)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This is useful if you want to write the data to CD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Control string builder (wizard)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename the files in source list to the target list.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usel-Dirs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uselect the directories in the list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Control-string builder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Control string</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grep like filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invert the selection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unselect directories</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files to rename</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New file names</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename progress</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PresetSlave</name>
    <message>
        <source>Save as preset…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Presets</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No presets yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename preset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete preset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no control string to save.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is not correct control string.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save as preset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A preset named &quot;%1&quot; exists. Replace its control string?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete the preset &quot;%1&quot;?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name of the preset:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is already a preset named &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no preset named &quot;%1&quot; any more.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A preset&apos;s name cannot hold a line break, a tab or another control character.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The presets cannot be written to %1; the change is kept only until Quillet ends.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Question</name>
    <message>
        <source>Warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Overwrite with temporally filename:
Use if you do case conversion 
on non case sensitive filesystem</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The program generated an existing filename:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Abort</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Abort renaming. Don&apos;t do any other rename.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skip All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skip all problematic file but rename the others</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Overwrite All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Force rename for all file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skip</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Don&apos;t touch this file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Force rename this file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>T Overwrite All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename each files to quillet_temp then rename to the target name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>T Overwrite</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename this file to quillet_temp then rename to the target name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use this name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>as the new name of %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Quillet_Help</name>
    <message>
        <source>Quillet Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1. Open the directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2. Select the files in the Source List.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3. Make a control string. (or use the builder)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4. Press the Rename button.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kestor &lt;kestor@example.org&gt;
    https://quillet.example.org</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quillet by Kestor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find - Replace</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>c- &quot;find&quot; - &quot;replace&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>or</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>c- &apos;find&apos; - &apos;replace&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Position depend control string elements:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hold one character</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skip one character</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>+NUM</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hold more characters (NUM&lt;9)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>-NUM</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skip more characters (NUM&lt;9)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Convert to lowercase</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Convert to uppercase</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Toggle numbering tag.  [(optionally start value)]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jump to the &quot;.&quot; char (Hold characters)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jump to the &quot;.&quot; char (Skip characters)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Toggle mp3Tag (see the builder)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hold leaved chars. and close the control str.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skip leaved chars. and close the control str.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert the &quot;xxx&quot; string.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You can apply more than 
one command in one step. 
Just take a | sign 
between the commands. 
For example:
  c-&quot;_&quot;-&quot;-&quot; | n&lt; &gt;*</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full reference</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opens the complete description of the control-string language</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Reason</name>
    <message>
        <source>the control string leaves no name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the new name is empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;.&quot; and &quot;..&quot; are no file names</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the new name contains &quot;/&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the new name contains a NUL byte</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the new name is longer than %1 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>also the new name of %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 keeps that name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 exists</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is another name of the same file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>replaces %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is the name of another file of this run</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>changed since the directory was read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the rename reported success but the file did not move</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>another file took its place just before the rename; that file is back at %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>another file took its place just before the rename; that file is now at %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file to replace cannot be moved to the trash: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>moved or changed since</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>gone since; another file has taken its place</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its old name %1 is taken</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its new name %1 is taken</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the directory is not the one of the rename</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the journal cannot record the run, which stops here: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RowNote</name>
    <message>
        <source>no date taken: file date used</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StopGuard</name>
    <message>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WWSlave</name>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You musn&apos;t use the &lt; and &gt; characters!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The strings contain illegal characters! &apos;/&quot; </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The &lt; and &gt; characters must pair up.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The texts may hold &apos; or &quot;, not both.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is not correct control string.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A date format may not hold ( ) &lt; &gt; or |.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WizardForm</name>
    <message>
        <source>Control String Builder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Concatenate Commands</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This command will run together whit the last commands, or redifine them</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>undoThis</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erase the control string in the builder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>undoAll</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erase the control string in the whole program.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preview control string:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TextLabel4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ControlString Example</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert mp3 tag</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Artist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Title</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Album</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Year</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Comment</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TrackNum</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Interpretation direction</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>For -&gt; Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Back -&gt; For</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skip next char</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hold next char</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drop chars until &quot;.&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hold chars until &quot;.&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UpperCase </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The next character will be converted to uppercase</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LowerCase</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The next character will be converted to lowercase.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Numbering</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every file gets a different number.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>End-of-string Action</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Concatenate leaved chars</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drop leaved chars</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Position depend</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>will be replaced</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>to</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find - Replace style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This command will be Applied if you hit the CLOSE button below.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choice the necessary conversion mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invert every caracter(up.c-&gt;lo.c , lo.c-&gt;up.c)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every character convert to Lowercase.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every character convert to Uppercase.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The first character is uppercase the others will be Untouched.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The first character is up the others will be Lowercase.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every Word begins uppercase char. the others will be Untouched.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every Word begins uppercase char. the others will be Lowercase.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hello World</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HeLLo WOrLD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hello world</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HeLLo wOrLD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HELLO WORLD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>hello world</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>hEllO WoRld</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HeLLo wOrLD =&gt;&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Case conversion</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MP3 tag field</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text to insert</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>End-of-string action</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text to find</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replacement text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kind of command</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save as preset…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep the control string under a name of your own.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Composed (NFC)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Accents joined to their letters, as most systems write them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Decomposed (NFD)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Accents apart from their letters, as some systems write names.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ASCII letters</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Other letters spelt in ASCII: &quot;Ünïcødé Straße&quot; becomes &quot;Unicode Strasse&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pattern:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A regular expression; (...) makes a group.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace with:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>\1 or $1 is the first group, ${name} a named one; \U...\E upper case, \L...\E lower case, \u and \l the next character.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ignore case</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>First match only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Extended</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blanks in the pattern are ignored and # starts a comment.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sample name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Becomes:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Regex</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date format</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date format codes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Which date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date taken (a photo&apos;s; the file date where it has none)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File date (last modified)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Format:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Codes:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%Y year, %y year in two digits, %m month, %d day, %H hour, %M minute, %S second, %j day of the year, %F for %Y-%m-%d, %T for %H-%M-%S, %% a %; other characters stand for themselves.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>6 May 2024, 14:03:09 gives:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adds the date to the position-dependent command.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dates</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>stValDial</name>
    <message>
        <source> </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start value:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Digits:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More than 1 fills the number with zeros: 3 writes 007.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Digits</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Step:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Step</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
