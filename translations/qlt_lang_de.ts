<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>ControlStringProblem</name>
    <message>
        <source>Error in the regular expression at offset %1: %2</source>
        <translation>Fehler im regulären Ausdruck an Stelle %1: %2</translation>
    </message>
    <message>
        <source>The replacement refers to a group the pattern does not have, at offset %1.</source>
        <translation>Die Ersetzung nennt an Stelle %1 eine Gruppe, die das Muster nicht hat.</translation>
    </message>
    <message>
        <source>The replacement has a \ or $ that means nothing at offset %1 (write \\ and \$ for the characters themselves).</source>
        <translation>Die Ersetzung hat an Stelle %1 ein \ oder $ ohne Bedeutung (\\ und \$ schreiben die Zeichen selbst).</translation>
    </message>
    <message>
        <source>Unknown flag at offset %1 of the flags (they are i, 1 and x).</source>
        <translation>Unbekannter Schalter an Stelle %1 der Schalter (es gibt i, 1 und x).</translation>
    </message>
    <message>
        <source>The pattern is too costly for these names. Matching gave up at: %1</source>
        <translation>Das Muster ist für diese Namen zu aufwendig. Der Vergleich gab auf bei: %1</translation>
    </message>
    <message>
        <source>Matching failed at %1: %2</source>
        <translation>Der Vergleich schlug fehl bei %1: %2</translation>
    </message>
    <message>
        <source>The date format has a % of no known code at offset %1 (the codes are %Y %y %m %d %H %M %S %j %F %T and %%).</source>
        <translation>Das Datumsformat hat an Stelle %1 ein % ohne bekannten Code (die Codes sind %Y %y %m %d %H %M %S %j %F %T und %%).</translation>
    </message>
</context>
<context>
    <name>KeSlave</name>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>I Could not open the directory</source>
        <translation>Das Verzeichnis konnte nicht geöffnet werden</translation>
    </message>
    <message>
        <source>There is not correct control string.</source>
        <translation>Die Steuerzeichenkette ist nicht korrekt.</translation>
    </message>
    <message>
        <source>name</source>
        <translation>name</translation>
    </message>
    <message>
        <source>help</source>
        <translation>help</translation>
    </message>
    <message>
        <source>Quillet by Kestor</source>
        <translation>Quillet von Kestor</translation>
    </message>
    <message>
        <source>&lt;h3&gt;Quillet %1&lt;/h3&gt;&lt;p&gt;Renames many files in one go with a small control-string language.&lt;/p&gt;&lt;p&gt;Copyright &amp;copy; Kestor&lt;br&gt;https://quillet.example.org&lt;/p&gt;&lt;p&gt;Released under the MIT License: free to use, copy, modify and distribute, provided the copyright and licence notice are kept. It comes without any warranty.&lt;/p&gt;</source>
        <translation>&lt;h3&gt;Quillet %1&lt;/h3&gt;&lt;p&gt;Benennt viele Dateien in einem Schritt um, gesteuert von einer kleinen Befehlssprache.&lt;/p&gt;&lt;p&gt;Copyright &amp;copy; Kestor&lt;br&gt;https://quillet.example.org&lt;/p&gt;&lt;p&gt;Veröffentlicht unter der MIT-Lizenz: Benutzen, Kopieren, Ändern und Weitergeben sind frei, solange der Copyright- und Lizenzhinweis erhalten bleibt. Ohne jede Gewährleistung.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Alle auswählen</translation>
    </message>
    <message>
        <source>UnSelect All</source>
        <translation>Alle abwählen</translation>
    </message>
    <message>
        <source>Invert selection</source>
        <translation>Auswahl umkehren</translation>
    </message>
    <message>
        <source>Unselect Directories</source>
        <translation>Verzeichnisse abwählen</translation>
    </message>
    <message>
        <source>Sort by</source>
        <translation>Sortieren nach</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Namen</translation>
    </message>
    <message>
        <source>Natural</source>
        <translation>Natürlicher Ordnung</translation>
    </message>
    <message>
        <source>Modification time</source>
        <translation>Änderungszeit</translation>
    </message>
    <message>
        <source>Date taken</source>
        <translation>Aufnahmedatum</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Reverse</source>
        <translation>Umgekehrt</translation>
    </message>
    <message>
        <source>Number per directory</source>
        <translation>Je Verzeichnis nummerieren</translation>
    </message>
    <message>
        <source>Free list!</source>
        <translation>Liste leeren!</translation>
    </message>
    <message>
        <source>Error in regex at offset </source>
        <translation>Fehler im regulären Ausdruck an Position </translation>
    </message>
    <message>
        <source>Error while studing regex:</source>
        <translation>Fehler beim Vorbereiten des regulären Ausdrucks:</translation>
    </message>
    <message>
        <source>Warning!</source>
        <translation>Warnung!</translation>
    </message>
    <message>
        <source>There is more than 64 char. long new filename!</source>
        <translation>Ein neuer Dateiname ist länger als 64 Zeichen!</translation>
    </message>
    <message>
        <source>I coudn&apos;t rename the file:</source>
        <translation>Die Datei konnte nicht umbenannt werden:</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="vanished">Stopp</translation>
    </message>
    <message>
        <source>The file is now named %1</source>
        <translation>Die Datei heißt jetzt %1</translation>
    </message>
    <message>
        <source>The pattern is too costly for these names. Matching gave up at:</source>
        <translation>Das Muster ist für diese Namen zu aufwendig. Der Vergleich brach ab bei:</translation>
    </message>
    <message>
        <source>Clear history</source>
        <translation>Verlauf löschen</translation>
    </message>
    <message>
        <source>Undo last rename</source>
        <translation>Letzte Umbenennung rückgängig machen</translation>
    </message>
    <message>
        <source>%1 and %2 more directories</source>
        <translation type="vanished">%1 und %2 weitere Verzeichnisse</translation>
    </message>
    <message>
        <source>Journal</source>
        <translation>Protokoll</translation>
    </message>
    <message>
        <source>The journal of rename runs was damaged. It was kept as %1 and a new one was started.</source>
        <translation>Das Protokoll der Umbenennungen war beschädigt. Es wurde als %1 aufbewahrt und ein neues begonnen.</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>The journal of rename runs cannot be read:
%1</source>
        <translation>Das Protokoll der Umbenennungen kann nicht gelesen werden:
%1</translation>
    </message>
    <message>
        <source>There is no rename to undo.</source>
        <translation>Es gibt keine Umbenennung, die rückgängig gemacht werden kann.</translation>
    </message>
    <message>
        <source>A rename of these files is still running (pid %1).</source>
        <translation>Eine Umbenennung dieser Dateien läuft noch (PID %1).</translation>
    </message>
    <message>
        <source>A rename of these files is still running.</source>
        <translation>Eine Umbenennung dieser Dateien läuft noch.</translation>
    </message>
    <message>
        <source>Undo the rename of %1 files in %2 made at %3?</source>
        <translation type="vanished">Die Umbenennung von %1 Dateien in %2 vom %3 rückgängig machen?</translation>
    </message>
    <message>
        <source>The journal of rename runs cannot be written:
%1</source>
        <translation>Das Protokoll der Umbenennungen kann nicht geschrieben werden:
%1</translation>
    </message>
    <message>
        <source>These files were left as they are:</source>
        <translation>Diese Dateien wurden so gelassen, wie sie sind:</translation>
    </message>
    <message>
        <source>A rename run started at %1 did not finish (%2 files in %3).</source>
        <translation type="vanished">Eine Umbenennung, begonnen am %1, wurde nicht beendet (%2 Dateien in %3).</translation>
    </message>
    <message>
        <source>%1 files have their new names, %2 still have their old names, %3 are under temporary names.</source>
        <translation type="vanished">%1 Dateien haben ihre neuen Namen, %2 noch ihre alten, %3 stehen unter vorläufigen Namen.</translation>
    </message>
    <message>
        <source>%1 files are under none of these names.</source>
        <translation type="vanished">%1 Dateien stehen unter keinem dieser Namen.</translation>
    </message>
    <message>
        <source>Unfinished rename</source>
        <translation>Unvollendete Umbenennung</translation>
    </message>
    <message>
        <source>Undo it</source>
        <translation>Rückgängig machen</translation>
    </message>
    <message>
        <source>Finish it</source>
        <translation>Zu Ende führen</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Später</translation>
    </message>
    <message>
        <source>Rename without the possibility to undo?</source>
        <translation>Ohne die Möglichkeit des Rückgängigmachens umbenennen?</translation>
    </message>
    <message>
        <source>%1 entries read</source>
        <translation type="vanished">%1 Einträge gelesen</translation>
    </message>
    <message numerus="yes">
        <source>%Ln new name(s) marked</source>
        <translation>
            <numerusform>%Ln neuer Name markiert</numerusform>
            <numerusform>%Ln neue Namen markiert</numerusform>
        </translation>
    </message>
    <message>
        <source>Nothing to rename: read a directory (F5 reads the last one again).</source>
        <translation>Nichts umzubenennen: ein Verzeichnis einlesen (F5 liest das letzte erneut).</translation>
    </message>
    <message>
        <source>Looking at the files of the rename…</source>
        <translation>Die Dateien der Umbenennung werden angesehen…</translation>
    </message>
    <message numerus="yes">
        <source>Undo the rename of %Ln file(s) in %1 made at %2?</source>
        <translation>
            <numerusform>Die Umbenennung von %Ln Datei in %1 vom %2 rückgängig machen?</numerusform>
            <numerusform>Die Umbenennung von %Ln Dateien in %1 vom %2 rückgängig machen?</numerusform>
        </translation>
    </message>
    <message>
        <source>Undoing the rename…</source>
        <translation>Die Umbenennung wird rückgängig gemacht…</translation>
    </message>
    <message numerus="yes">
        <source>%Ln file(s) back under their old names</source>
        <translation>
            <numerusform>%Ln Datei wieder unter ihrem alten Namen</numerusform>
            <numerusform>%Ln Dateien wieder unter ihren alten Namen</numerusform>
        </translation>
    </message>
    <message>
        <source>Finishing the rename…</source>
        <translation>Die Umbenennung wird zu Ende geführt…</translation>
    </message>
    <message numerus="yes">
        <source>%Ln file(s) moved</source>
        <translation>
            <numerusform>%Ln Datei verschoben</numerusform>
            <numerusform>%Ln Dateien verschoben</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Checking %Ln name(s)…</source>
        <translation>
            <numerusform>%Ln Name wird geprüft…</numerusform>
            <numerusform>%Ln Namen werden geprüft…</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 renamed, %Ln left unchanged</source>
        <translation>
            <numerusform>%1 umbenannt, %Ln unverändert</numerusform>
            <numerusform>%1 umbenannt, %Ln unverändert</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln file(s) renamed</source>
        <translation>
            <numerusform>%Ln Datei umbenannt</numerusform>
            <numerusform>%Ln Dateien umbenannt</numerusform>
        </translation>
    </message>
    <message>
        <source>Aborted: nothing renamed</source>
        <translation>Abgebrochen: nichts umbenannt</translation>
    </message>
    <message>
        <source>Stopped: nothing renamed</source>
        <translation>Angehalten: nichts umbenannt</translation>
    </message>
    <message numerus="yes">
        <source>Stopped after %1 of %Ln</source>
        <translation>
            <numerusform>Angehalten nach %1 von %Ln</numerusform>
            <numerusform>Angehalten nach %1 von %Ln</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %Ln renamed, then an error</source>
        <translation>
            <numerusform>%1 von %Ln umbenannt, dann ein Fehler</numerusform>
            <numerusform>%1 von %Ln umbenannt, dann ein Fehler</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln entries read</source>
        <translation>
            <numerusform>%Ln Eintrag gelesen</numerusform>
            <numerusform>%Ln Einträge gelesen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 and %Ln more directories</source>
        <translation>
            <numerusform>%1 und %Ln weiteres Verzeichnis</numerusform>
            <numerusform>%1 und %Ln weitere Verzeichnisse</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>A rename run started at %1 did not finish (%Ln file(s) in %2).</source>
        <translation>
            <numerusform>Eine Umbenennung, begonnen am %1, wurde nicht beendet (%Ln Datei in %2).</numerusform>
            <numerusform>Eine Umbenennung, begonnen am %1, wurde nicht beendet (%Ln Dateien in %2).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln file(s) have their new names,</source>
        <translation>
            <numerusform>%Ln Datei hat ihren neuen Namen,</numerusform>
            <numerusform>%Ln Dateien haben ihre neuen Namen,</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln still have their old names,</source>
        <translation>
            <numerusform>%Ln hat noch ihren alten Namen,</numerusform>
            <numerusform>%Ln haben noch ihre alten Namen,</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln are under temporary names.</source>
        <translation>
            <numerusform>%Ln steht unter einem vorläufigen Namen.</numerusform>
            <numerusform>%Ln stehen unter vorläufigen Namen.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln file(s) are under none of these names.</source>
        <translation>
            <numerusform>%Ln Datei steht unter keinem dieser Namen.</numerusform>
            <numerusform>%Ln Dateien stehen unter keinem dieser Namen.</numerusform>
        </translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>The language reference control-strings.md is not installed.</source>
        <translation>Die Sprachbeschreibung control-strings.md ist nicht installiert.</translation>
    </message>
    <message>
        <source>No program opens the language reference %1.</source>
        <translation>Kein Programm öffnet die Sprachbeschreibung %1.</translation>
    </message>
</context>
<context>
    <name>ListBox</name>
    <message>
        <source>The new name is empty.</source>
        <translation>Der neue Name ist leer.</translation>
    </message>
    <message>
        <source>&quot;.&quot; and &quot;..&quot; are no file names.</source>
        <translation>&quot;.&quot; und &quot;..&quot; sind keine Dateinamen.</translation>
    </message>
    <message>
        <source>The new name contains &quot;/&quot;.</source>
        <translation>Der neue Name enthält &quot;/&quot;.</translation>
    </message>
    <message>
        <source>The new name contains a NUL byte.</source>
        <translation>Der neue Name enthält ein NUL-Byte.</translation>
    </message>
    <message>
        <source>The new name is longer than %1 bytes.</source>
        <translation>Der neue Name ist länger als %1 Bytes.</translation>
    </message>
    <message>
        <source>Another row gets the same new name: the run will ask about this one.</source>
        <translation>Eine andere Zeile bekommt denselben neuen Namen: Beim Umbenennen wird zu dieser gefragt.</translation>
    </message>
    <message>
        <source>An entry outside the run has this name: the run will ask.</source>
        <translation>Ein Eintrag außerhalb des Laufs hat diesen Namen: Beim Umbenennen wird gefragt.</translation>
    </message>
    <message>
        <source>A row of the run that cannot move keeps this name: the run will ask.</source>
        <translation>Eine Zeile des Laufs, die nicht umbenannt werden kann, behält diesen Namen: Beim Umbenennen wird gefragt.</translation>
    </message>
    <message>
        <source>The name starts with &quot;.&quot;: the file will be missing from the next read.</source>
        <translation>Der Name beginnt mit &quot;.&quot;: Beim nächsten Einlesen fehlt die Datei.</translation>
    </message>
</context>
<context>
    <name>MainWidget</name>
    <message>
        <source>File Quillet by Kestor</source>
        <translation>Datei-Quillet von Kestor</translation>
    </message>
    <message>
        <source>Recursive read subfolders</source>
        <translation>Unterordner rekursiv lesen</translation>
    </message>
    <message>
        <source>Recursive read the subdirectories and rename only files. If it&apos;s off, the program will rename the directories too</source>
        <translation>Liest die Unterverzeichnisse rekursiv und benennt nur Dateien um. Ist es aus, benennt das Programm auch die Verzeichnisse um</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Control string:</source>
        <translation>Steuerzeichenkette:</translation>
    </message>
    <message>
        <source>These (selected) files will be renamed:</source>
        <translation>Diese (ausgewählten) Dateien werden umbenannt:</translation>
    </message>
    <message>
        <source>Grep like filter:</source>
        <translation>Grep-Filter:</translation>
    </message>
    <message>
        <source>There is no opened directory.</source>
        <translation>Es ist kein Verzeichnis geöffnet.</translation>
    </message>
    <message>
        <source>inv</source>
        <translation>umk</translation>
    </message>
    <message>
        <source>Invert the selection in Source List</source>
        <translation>Kehrt die Auswahl in der Quellliste um</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>ok</translation>
    </message>
    <message>
        <source>Activate filter</source>
        <translation>Filter anwenden</translation>
    </message>
    <message>
        <source>Open the files of source directory </source>
        <translation>Öffnet die Dateien des Quellverzeichnisses </translation>
    </message>
    <message>
        <source>New filenames</source>
        <translation>Neue Dateinamen</translation>
    </message>
    <message>
        <source>There is not opened directory.</source>
        <translation>Kein Verzeichnis geöffnet.</translation>
    </message>
    <message>
        <source>Show unchangable items.</source>
        <translation>Unveränderte Einträge zeigen.</translation>
    </message>
    <message>
        <source>Show the unselected files in the target list.</source>
        <translation>Zeigt die nicht ausgewählten Dateien in der Zielliste.</translation>
    </message>
    <message>
        <source>Warn me if long filename found. (more than 64 characters)</source>
        <translation>Bei langen Dateinamen warnen. (mehr als 64 Zeichen)</translation>
    </message>
    <message>
        <source>This is useful if you want to write the data to CD</source>
        <translation>Nützlich, wenn die Daten auf CD geschrieben werden sollen</translation>
    </message>
    <message>
        <source>Control string builder (wizard)</source>
        <translation>Steuerzeichenketten-Baukasten (Assistent)</translation>
    </message>
    <message>
        <source>Rename!</source>
        <translation>Umbenennen!</translation>
    </message>
    <message>
        <source>Rename the files in source list to the target list.</source>
        <translation>Benennt die Dateien der Quellliste so um, wie die Zielliste zeigt.</translation>
    </message>
    <message>
        <source>Usel-Dirs</source>
        <translation>Verz. abw.</translation>
    </message>
    <message>
        <source>Uselect the directories in the list</source>
        <translation>Wählt die Verzeichnisse in der Liste ab</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Open directory</source>
        <translation>Verzeichnis öffnen</translation>
    </message>
    <message>
        <source>Control-string builder</source>
        <translation>Steuerzeichenketten-Baukasten</translation>
    </message>
    <message>
        <source>Control string</source>
        <translation>Steuerzeichenkette</translation>
    </message>
    <message>
        <source>Grep like filter</source>
        <translation>Grep-Filter</translation>
    </message>
    <message>
        <source>Apply filter</source>
        <translation>Filter anwenden</translation>
    </message>
    <message>
        <source>Invert the selection</source>
        <translation>Auswahl umkehren</translation>
    </message>
    <message>
        <source>Unselect directories</source>
        <translation>Verzeichnisse abwählen</translation>
    </message>
    <message>
        <source>Files to rename</source>
        <translation>Umzubenennende Dateien</translation>
    </message>
    <message>
        <source>New file names</source>
        <translation>Neue Dateinamen</translation>
    </message>
    <message>
        <source>Rename progress</source>
        <translation>Fortschritt des Umbenennens</translation>
    </message>
</context>
<context>
    <name>PresetSlave</name>
    <message>
        <source>Save as preset…</source>
        <translation>Als Vorlage speichern…</translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>Vorlagen</translation>
    </message>
    <message>
        <source>No presets yet</source>
        <translation>Noch keine Vorlagen</translation>
    </message>
    <message>
        <source>Rename preset</source>
        <translation>Vorlage umbenennen</translation>
    </message>
    <message>
        <source>Delete preset</source>
        <translation>Vorlage löschen</translation>
    </message>
    <message>
        <source>Warning!</source>
        <translation>Warnung!</translation>
    </message>
    <message>
        <source>There is no control string to save.</source>
        <translation>Es gibt keine Steuerzeichenkette zum Speichern.</translation>
    </message>
    <message>
        <source>There is not correct control string.</source>
        <translation>Die Steuerzeichenkette ist nicht korrekt.</translation>
    </message>
    <message>
        <source>Save as preset</source>
        <translation>Als Vorlage speichern</translation>
    </message>
    <message>
        <source>A preset named &quot;%1&quot; exists. Replace its control string?</source>
        <translation>Eine Vorlage namens „%1“ gibt es schon. Ihre Steuerzeichenkette ersetzen?</translation>
    </message>
    <message>
        <source>Delete the preset &quot;%1&quot;?</source>
        <translation>Die Vorlage „%1“ löschen?</translation>
    </message>
    <message>
        <source>Name of the preset:</source>
        <translation>Name der Vorlage:</translation>
    </message>
    <message>
        <source>There is already a preset named &quot;%1&quot;.</source>
        <translation>Es gibt schon eine Vorlage namens „%1“.</translation>
    </message>
    <message>
        <source>There is no preset named &quot;%1&quot; any more.</source>
        <translation>Eine Vorlage namens „%1“ gibt es nicht mehr.</translation>
    </message>
    <message>
        <source>A preset&apos;s name cannot hold a line break, a tab or another control character.</source>
        <translation>Der Name einer Vorlage darf keinen Zeilenumbruch, keinen Tabulator und kein anderes Steuerzeichen enthalten.</translation>
    </message>
    <message>
        <source>The presets cannot be written to %1; the change is kept only until Quillet ends.</source>
        <translation>Die Vorlagen können nicht in %1 geschrieben werden; die Änderung gilt nur, bis Quillet endet.</translation>
    </message>
</context>
<context>
    <name>Question</name>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Overwrite with temporally filename:
Use if you do case conversion 
on non case sensitive filesystem</source>
        <translation>Über Zwischennamen ersetzen:
bei Groß-/Kleinumwandlung auf 
Dateisystemen ohne Unterschied</translation>
    </message>
    <message>
        <source>The program generated an existing filename:</source>
        <translation>Das Programm erzeugte einen vorhandenen Namen:</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Abbruch</translation>
    </message>
    <message>
        <source>Abort renaming. Don&apos;t do any other rename.</source>
        <translation>Umbenennen abbrechen. Keine weitere Datei umbenennen.</translation>
    </message>
    <message>
        <source>Skip All</source>
        <translation>Alle lassen</translation>
    </message>
    <message>
        <source>Skip all problematic file but rename the others</source>
        <translation>Alle betroffenen Dateien auslassen, die anderen umbenennen</translation>
    </message>
    <message>
        <source>Overwrite All</source>
        <translation>Alle ersetzen</translation>
    </message>
    <message>
        <source>Force rename for all file</source>
        <translation>Umbenennen für alle Dateien erzwingen</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Lassen</translation>
    </message>
    <message>
        <source>Don&apos;t touch this file</source>
        <translation>Diese Datei nicht anrühren</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Ersetzen</translation>
    </message>
    <message>
        <source>Force rename this file</source>
        <translation>Umbenennen dieser Datei erzwingen</translation>
    </message>
    <message>
        <source>T Overwrite All</source>
        <translation>Z Alle ersetzen</translation>
    </message>
    <message>
        <source>Rename each files to quillet_temp then rename to the target name</source>
        <translation>Jede Datei erst in quillet_temp, dann in den Zielnamen umbenennen</translation>
    </message>
    <message>
        <source>T Overwrite</source>
        <translation>Z Ersetzen</translation>
    </message>
    <message>
        <source>Rename this file to quillet_temp then rename to the target name</source>
        <translation>Diese Datei erst in quillet_temp, dann in den Zielnamen umbenennen</translation>
    </message>
    <message>
        <source>Use this name:</source>
        <translation>Neuer Name:</translation>
    </message>
    <message>
        <source>New name</source>
        <translation>Neuer Name</translation>
    </message>
    <message>
        <source>as the new name of %1</source>
        <translation>als neuer Name von %1</translation>
    </message>
</context>
<context>
    <name>Quillet_Help</name>
    <message>
        <source>Quillet Help</source>
        <translation>Quillet-Hilfe</translation>
    </message>
    <message>
        <source>Use:</source>
        <translation>So:</translation>
    </message>
    <message>
        <source>1. Open the directory</source>
        <translation>1. Das Verzeichnis öffnen</translation>
    </message>
    <message>
        <source>2. Select the files in the Source List.</source>
        <translation>2. Dateien in der Quellliste wählen.</translation>
    </message>
    <message>
        <source>3. Make a control string. (or use the builder)</source>
        <translation>3. Steuerzeichenkette schreiben (oder bauen)</translation>
    </message>
    <message>
        <source>4. Press the Rename button.</source>
        <translation>4. „Umbenennen!“ drücken.</translation>
    </message>
    <message>
        <source>Kestor &lt;kestor@example.org&gt;
    https://quillet.example.org</source>
        <translation>Kestor &lt;kestor@example.org&gt;
    https://quillet.example.org</translation>
    </message>
    <message>
        <source>Quillet by Kestor</source>
        <translation>Quillet von Kestor</translation>
    </message>
    <message>
        <source>Find - Replace</source>
        <translation>Suchen - Ersetzen</translation>
    </message>
    <message>
        <source>Position depend control string elements:</source>
        <translation>Positionsabhängige Elemente:</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>You can apply more than 
one command in one step. 
Just take a | sign 
between the commands. 
For example:
  c-&quot;_&quot;-&quot;-&quot; | n&lt; &gt;*</source>
        <translation>Mehrere Befehle auf 
einmal anwenden: 
einfach ein | zwischen 
die Befehle setzen. 
Zum Beispiel:
  c-&quot;_&quot;-&quot;-&quot; | n&lt; &gt;*</translation>
    </message>
    <message>
        <source>c- &quot;find&quot; - &quot;replace&quot;</source>
        <translation>c- &quot;suche&quot; - &quot;ersetze&quot;</translation>
    </message>
    <message>
        <source>or</source>
        <translation>oder</translation>
    </message>
    <message>
        <source>c- &apos;find&apos; - &apos;replace&apos;</source>
        <translation>c- &apos;suche&apos; - &apos;ersetze&apos;</translation>
    </message>
    <message>
        <source>+NUM</source>
        <translation>+ZAHL</translation>
    </message>
    <message>
        <source>-NUM</source>
        <translation>-ZAHL</translation>
    </message>
    <message>
        <source>Hold one character</source>
        <translation>Zeichen behalten</translation>
    </message>
    <message>
        <source>Skip one character</source>
        <translation>Zeichen weglassen</translation>
    </message>
    <message>
        <source>Hold more characters (NUM&lt;9)</source>
        <translation>ZAHL Zeichen behalten (&lt;9)</translation>
    </message>
    <message>
        <source>Skip more characters (NUM&lt;9)</source>
        <translation>ZAHL Zeichen weglassen (&lt;9)</translation>
    </message>
    <message>
        <source>Convert to lowercase</source>
        <translation>In Kleinbuchst.</translation>
    </message>
    <message>
        <source>Convert to uppercase</source>
        <translation>In Großbuchstaben</translation>
    </message>
    <message>
        <source>Toggle numbering tag.  [(optionally start value)]</source>
        <translation>Nummerierung ein/aus.  [(wahlweise Startwert)]</translation>
    </message>
    <message>
        <source>Jump to the &quot;.&quot; char (Hold characters)</source>
        <translation>Bis &quot;.&quot; springen (Zeichen behalten)</translation>
    </message>
    <message>
        <source>Jump to the &quot;.&quot; char (Skip characters)</source>
        <translation>Bis &quot;.&quot; springen (Zeichen weglassen)</translation>
    </message>
    <message>
        <source>Toggle mp3Tag (see the builder)</source>
        <translation>MP3-Tag ein/aus (s. Baukasten)</translation>
    </message>
    <message>
        <source>Hold leaved chars. and close the control str.</source>
        <translation>Restliche Zeichen behalten, Befehl beenden.</translation>
    </message>
    <message>
        <source>Skip leaved chars. and close the control str.</source>
        <translation>Restliche Zeichen weglassen, Befehl beenden.</translation>
    </message>
    <message>
        <source>Insert the &quot;xxx&quot; string.</source>
        <translation>Den Text &quot;xxx&quot; einfügen.</translation>
    </message>
    <message>
        <source>Full reference</source>
        <translation>Ganze Referenz</translation>
    </message>
    <message>
        <source>Opens the complete description of the control-string language</source>
        <translation>Öffnet die vollständige Beschreibung der Steuersprache</translation>
    </message>
</context>
<context>
    <name>Reason</name>
    <message>
        <source>the control string leaves no name</source>
        <translation>die Steuerzeichenkette ergibt keinen Namen</translation>
    </message>
    <message>
        <source>the new name is empty</source>
        <translation>der neue Name ist leer</translation>
    </message>
    <message>
        <source>&quot;.&quot; and &quot;..&quot; are no file names</source>
        <translation>&quot;.&quot; und &quot;..&quot; sind keine Dateinamen</translation>
    </message>
    <message>
        <source>the new name contains &quot;/&quot;</source>
        <translation>der neue Name enthält &quot;/&quot;</translation>
    </message>
    <message>
        <source>the new name contains a NUL byte</source>
        <translation>der neue Name enthält ein NUL-Byte</translation>
    </message>
    <message>
        <source>the new name is longer than %1 bytes</source>
        <translation>der neue Name ist länger als %1 Bytes</translation>
    </message>
    <message>
        <source>also the new name of %1</source>
        <translation>auch der neue Name von %1</translation>
    </message>
    <message>
        <source>%1 keeps that name</source>
        <translation>%1 behält diesen Namen</translation>
    </message>
    <message>
        <source>%1 exists</source>
        <translation>%1 existiert</translation>
    </message>
    <message>
        <source>%1 is another name of the same file</source>
        <translation>%1 ist ein anderer Name derselben Datei</translation>
    </message>
    <message>
        <source>replaces %1</source>
        <translation>ersetzt %1</translation>
    </message>
    <message>
        <source>%1 is the name of another file of this run</source>
        <translation>%1 ist der Name einer anderen Datei dieses Laufs</translation>
    </message>
    <message>
        <source>changed since the directory was read</source>
        <translation>seit dem Lesen des Verzeichnisses verändert</translation>
    </message>
    <message>
        <source>the rename reported success but the file did not move</source>
        <translation>die Umbenennung meldete Erfolg, aber die Datei wurde nicht verschoben</translation>
    </message>
    <message>
        <source>another file took its place just before the rename; that file is back at %1</source>
        <translation>eine andere Datei trat kurz vor der Umbenennung an ihre Stelle; diese Datei ist wieder unter %1</translation>
    </message>
    <message>
        <source>another file took its place just before the rename; that file is now at %1</source>
        <translation>eine andere Datei trat kurz vor der Umbenennung an ihre Stelle; diese Datei ist jetzt unter %1</translation>
    </message>
    <message>
        <source>the file to replace cannot be moved to the trash: %1</source>
        <translation>die zu ersetzende Datei kann nicht in den Papierkorb verschoben werden: %1</translation>
    </message>
    <message>
        <source>the journal cannot record the run, which stops here: %1</source>
        <translation>das Protokoll kann die Umbenennung nicht aufzeichnen, sie endet hier: %1</translation>
    </message>
    <message>
        <source>moved or changed since</source>
        <translation>seitdem verschoben oder geändert</translation>
    </message>
    <message>
        <source>gone since; another file has taken its place</source>
        <translation>seitdem verschwunden; eine andere Datei hat ihren Platz eingenommen</translation>
    </message>
    <message>
        <source>its old name %1 is taken</source>
        <translation>der alte Name %1 ist vergeben</translation>
    </message>
    <message>
        <source>its new name %1 is taken</source>
        <translation>der neue Name %1 ist vergeben</translation>
    </message>
    <message>
        <source>the directory is not the one of the rename</source>
        <translation>das Verzeichnis ist nicht mehr das der Umbenennung</translation>
    </message>
</context>
<context>
    <name>RowNote</name>
    <message>
        <source>no date taken: file date used</source>
        <translation>kein Aufnahmedatum: Dateidatum verwendet</translation>
    </message>
</context>
<context>
    <name>StopGuard</name>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
</context>
<context>
    <name>WWSlave</name>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>You musn&apos;t use the &lt; and &gt; characters!</source>
        <translation>Die Zeichen &lt; und &gt; sind nicht erlaubt!</translation>
    </message>
    <message>
        <source>The strings contain illegal characters! &apos;/&quot; </source>
        <translation>Die Texte enthalten unerlaubte Zeichen! &apos;/&quot; </translation>
    </message>
    <message>
        <source>The &lt; and &gt; characters must pair up.</source>
        <translation>Die Zeichen &lt; und &gt; müssen paarweise stehen.</translation>
    </message>
    <message>
        <source>The texts may hold &apos; or &quot;, not both.</source>
        <translation>Die Texte dürfen &apos; oder &quot; enthalten, nicht beide.</translation>
    </message>
    <message>
        <source>There is not correct control string.</source>
        <translation>Die Steuerzeichenkette ist nicht korrekt.</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Eigenes</translation>
    </message>
    <message>
        <source>A date format may not hold ( ) &lt; &gt; or |.</source>
        <translation>Ein Datumsformat darf weder ( ) &lt; &gt; noch | enthalten.</translation>
    </message>
</context>
<context>
    <name>WizardForm</name>
    <message>
        <source>Save as preset…</source>
        <translation>Als Vorlage speichern…</translation>
    </message>
    <message>
        <source>Keep the control string under a name of your own.</source>
        <translation>Die Steuerzeichenkette unter einem eigenen Namen aufbewahren.</translation>
    </message>
    <message>
        <source>Control String Builder</source>
        <translation>Steuerzeichenketten-Baukasten</translation>
    </message>
    <message>
        <source>Concatenate Commands</source>
        <translation>Befehle verketten</translation>
    </message>
    <message>
        <source>This command will run together whit the last commands, or redifine them</source>
        <translation>Dieser Befehl läuft zusammen mit den vorigen Befehlen oder ersetzt sie</translation>
    </message>
    <message>
        <source>undoThis</source>
        <translation>Dies zurück</translation>
    </message>
    <message>
        <source>undoAll</source>
        <translation>Alles zurück</translation>
    </message>
    <message>
        <source>Erase the control string in the builder.</source>
        <translation>Löscht die Steuerzeichenkette im Baukasten.</translation>
    </message>
    <message>
        <source>Erase the control string in the whole program.</source>
        <translation>Löscht die Steuerzeichenkette im ganzen Programm.</translation>
    </message>
    <message>
        <source>Position depend</source>
        <translation>Positionsabhängig</translation>
    </message>
    <message>
        <source>Preview control string:</source>
        <translation>Vorschau der Steuerzeichenkette:</translation>
    </message>
    <message>
        <source>TextLabel4</source>
        <translation>TextLabel4</translation>
    </message>
    <message>
        <source>ControlString Example</source>
        <translation>Beispiel einer Steuerzeichenkette</translation>
    </message>
    <message>
        <source>Insert mp3 tag</source>
        <translation>MP3-Tag einfügen</translation>
    </message>
    <message>
        <source>Insert</source>
        <translation>Einfügen</translation>
    </message>
    <message>
        <source>Artist</source>
        <translation>Interpret</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Album</source>
        <translation>Album</translation>
    </message>
    <message>
        <source>Year</source>
        <translation>Jahr</translation>
    </message>
    <message>
        <source>Comment</source>
        <translation>Kommentar</translation>
    </message>
    <message>
        <source>TrackNum</source>
        <translation>Titelnr.</translation>
    </message>
    <message>
        <source>Insert text</source>
        <translation>Text einfügen</translation>
    </message>
    <message>
        <source>Insert!</source>
        <translation>Einfügen!</translation>
    </message>
    <message>
        <source>Interpretation direction</source>
        <translation>Leserichtung</translation>
    </message>
    <message>
        <source>For -&gt; Back</source>
        <translation>Vorn -&gt; Hinten</translation>
    </message>
    <message>
        <source>Back -&gt; For</source>
        <translation>Hinten -&gt; Vorn</translation>
    </message>
    <message>
        <source>Skip next char</source>
        <translation>Zeichen weg</translation>
    </message>
    <message>
        <source>Hold next char</source>
        <translation>Zeichen halten</translation>
    </message>
    <message>
        <source>Drop chars until &quot;.&quot;</source>
        <translation>Weglassen bis &quot;.&quot;</translation>
    </message>
    <message>
        <source>Hold chars until &quot;.&quot;</source>
        <translation>Behalten bis &quot;.&quot;</translation>
    </message>
    <message>
        <source>UpperCase </source>
        <translation>Groß </translation>
    </message>
    <message>
        <source>The next character will be converted to uppercase</source>
        <translation>Das nächste Zeichen wird großgeschrieben</translation>
    </message>
    <message>
        <source>LowerCase</source>
        <translation>Klein</translation>
    </message>
    <message>
        <source>The next character will be converted to lowercase.</source>
        <translation>Das nächste Zeichen wird kleingeschrieben.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Numbering</source>
        <translation>Nummer</translation>
    </message>
    <message>
        <source>Every file gets a different number.</source>
        <translation>Jede Datei bekommt eine eigene Nummer.</translation>
    </message>
    <message>
        <source>End-of-string Action</source>
        <translation>Am Ende des Namens</translation>
    </message>
    <message>
        <source>Concatenate leaved chars</source>
        <translation>Restliche Zeichen behalten</translation>
    </message>
    <message>
        <source>Drop leaved chars</source>
        <translation>Restliche Zeichen weglassen</translation>
    </message>
    <message>
        <source>Find - Replace style</source>
        <translation>Suchen - Ersetzen</translation>
    </message>
    <message>
        <source>Every</source>
        <translation>Jedes</translation>
    </message>
    <message>
        <source>will be replaced</source>
        <translation>wird ersetzt</translation>
    </message>
    <message>
        <source>to</source>
        <translation>mit</translation>
    </message>
    <message>
        <source>Case conversion</source>
        <translation>Schreibweise</translation>
    </message>
    <message>
        <source>This command will be Applied if you hit the CLOSE button below.</source>
        <translation>Dieser Befehl wird angewendet, wenn Sie unten auf SCHLIESSEN klicken.</translation>
    </message>
    <message>
        <source>Choice the necessary conversion mode</source>
        <translation>Die gewünschte Umwandlung wählen</translation>
    </message>
    <message>
        <source>Invert every caracter(up.c-&gt;lo.c , lo.c-&gt;up.c)</source>
        <translation>Groß/klein jedes Zeichens tauschen</translation>
    </message>
    <message>
        <source>Every character convert to Lowercase.</source>
        <translation>Alle Zeichen klein.</translation>
    </message>
    <message>
        <source>Every character convert to Uppercase.</source>
        <translation>Alle Zeichen groß.</translation>
    </message>
    <message>
        <source>The first character is uppercase the others will be Untouched.</source>
        <translation>Erstes Zeichen groß, die anderen unverändert.</translation>
    </message>
    <message>
        <source>The first character is up the others will be Lowercase.</source>
        <translation>Erstes Zeichen groß, die anderen klein.</translation>
    </message>
    <message>
        <source>Every Word begins uppercase char. the others will be Untouched.</source>
        <translation>Jedes Wort beginnt groß, der Rest unverändert.</translation>
    </message>
    <message>
        <source>Every Word begins uppercase char. the others will be Lowercase.</source>
        <translation>Jedes Wort beginnt groß, der Rest klein.</translation>
    </message>
    <message>
        <source>Hello World</source>
        <translation>Hello World</translation>
    </message>
    <message>
        <source>HeLLo WOrLD</source>
        <translation>HeLLo WOrLD</translation>
    </message>
    <message>
        <source>Hello world</source>
        <translation>Hello world</translation>
    </message>
    <message>
        <source>HeLLo wOrLD</source>
        <translation>HeLLo wOrLD</translation>
    </message>
    <message>
        <source>HELLO WORLD</source>
        <translation>HELLO WORLD</translation>
    </message>
    <message>
        <source>hello world</source>
        <translation>hello world</translation>
    </message>
    <message>
        <source>hEllO WoRld</source>
        <translation>hEllO WoRld</translation>
    </message>
    <message>
        <source>HeLLo wOrLD =&gt;&gt;</source>
        <translation>HeLLo wOrLD =&gt;&gt;</translation>
    </message>
    <message>
        <source>Kind of command</source>
        <translation>Art des Befehls</translation>
    </message>
    <message>
        <source>MP3 tag field</source>
        <translation>MP3-Tag-Feld</translation>
    </message>
    <message>
        <source>Text to insert</source>
        <translation>Einzufügender Text</translation>
    </message>
    <message>
        <source>End-of-string action</source>
        <translation>Am Ende des Namens</translation>
    </message>
    <message>
        <source>Text to find</source>
        <translation>Zu suchender Text</translation>
    </message>
    <message>
        <source>Replacement text</source>
        <translation>Ersetzungstext</translation>
    </message>
    <message>
        <source>Composed (NFC)</source>
        <translation>Zusammen (NFC)</translation>
    </message>
    <message>
        <source>Accents joined to their letters, as most systems write them.</source>
        <translation>Akzente mit ihren Buchstaben verbunden, wie die meisten Systeme sie schreiben.</translation>
    </message>
    <message>
        <source>Decomposed (NFD)</source>
        <translation>Zerlegt (NFD)</translation>
    </message>
    <message>
        <source>Accents apart from their letters, as some systems write names.</source>
        <translation>Akzente getrennt von ihren Buchstaben, wie manche Systeme Namen schreiben.</translation>
    </message>
    <message>
        <source>ASCII letters</source>
        <translation>ASCII-Buchstaben</translation>
    </message>
    <message>
        <source>Other letters spelt in ASCII: &quot;Ünïcødé Straße&quot; becomes &quot;Unicode Strasse&quot;.</source>
        <translation>Andere Buchstaben in ASCII geschrieben: aus &quot;Ünïcødé Straße&quot; wird &quot;Unicode Strasse&quot;.</translation>
    </message>
    <message>
        <source>Pattern:</source>
        <translation>Muster:</translation>
    </message>
    <message>
        <source>A regular expression; (...) makes a group.</source>
        <translation>Ein regulärer Ausdruck; (...) bildet eine Gruppe.</translation>
    </message>
    <message>
        <source>Replace with:</source>
        <translation>Ersetzen durch:</translation>
    </message>
    <message>
        <source>\1 or $1 is the first group, ${name} a named one; \U...\E upper case, \L...\E lower case, \u and \l the next character.</source>
        <translation>\1 oder $1 ist die erste Gruppe, ${name} eine benannte; \U...\E Großbuchstaben, \L...\E Kleinbuchstaben, \u und \l das nächste Zeichen.</translation>
    </message>
    <message>
        <source>Ignore case</source>
        <translation>Groß/klein egal</translation>
    </message>
    <message>
        <source>First match only</source>
        <translation>Nur erster Treffer</translation>
    </message>
    <message>
        <source>Extended</source>
        <translation>Erweitert</translation>
    </message>
    <message>
        <source>Blanks in the pattern are ignored and # starts a comment.</source>
        <translation>Leerzeichen im Muster zählen nicht, # beginnt einen Kommentar.</translation>
    </message>
    <message>
        <source>Sample name:</source>
        <translation>Beispielname:</translation>
    </message>
    <message>
        <source>Becomes:</source>
        <translation>Wird zu:</translation>
    </message>
    <message>
        <source>Regex</source>
        <translation>Reg. Ausdruck</translation>
    </message>
    <message>
        <source>Which date</source>
        <translation>Welches Datum</translation>
    </message>
    <message>
        <source>Date taken (a photo&apos;s; the file date where it has none)</source>
        <translation>Aufnahmedatum (eines Fotos; sonst das Dateidatum)</translation>
    </message>
    <message>
        <source>File date (last modified)</source>
        <translation>Dateidatum (letzte Änderung)</translation>
    </message>
    <message>
        <source>Format:</source>
        <translation>Datumsformat:</translation>
    </message>
    <message>
        <source>Codes:</source>
        <translation>Kürzel:</translation>
    </message>
    <message>
        <source>%Y year, %y year in two digits, %m month, %d day, %H hour, %M minute, %S second, %j day of the year, %F for %Y-%m-%d, %T for %H-%M-%S, %% a %; other characters stand for themselves.</source>
        <translation>%Y Jahr, %y Jahr zweistellig, %m Monat, %d Tag, %H Stunde, %M Minute, %S Sekunde, %j Tag des Jahres, %F für %Y-%m-%d, %T für %H-%M-%S, %% ein %; andere Zeichen stehen für sich selbst.</translation>
    </message>
    <message>
        <source>6 May 2024, 14:03:09 gives:</source>
        <translation>6. Mai 2024, 14:03:09 ergibt:</translation>
    </message>
    <message>
        <source>Insert date</source>
        <translation>Datum einfügen</translation>
    </message>
    <message>
        <source>Adds the date to the position-dependent command.</source>
        <translation>Fügt das Datum dem positionsabhängigen Befehl hinzu.</translation>
    </message>
    <message>
        <source>Dates</source>
        <translation>Daten</translation>
    </message>
    <message>
        <source>Date format</source>
        <translation>Datumsformat</translation>
    </message>
    <message>
        <source>Date format codes</source>
        <translation>Kürzel des Datumsformats</translation>
    </message>
</context>
<context>
    <name>stValDial</name>
    <message>
        <source> </source>
        <translation> </translation>
    </message>
    <message>
        <source>Start value:</source>
        <translation>Startwert:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Start value</source>
        <translation>Startwert</translation>
    </message>
    <message>
        <source>Digits:</source>
        <translation>Stellen:</translation>
    </message>
    <message>
        <source>More than 1 fills the number with zeros: 3 writes 007.</source>
        <translation>Mehr als 1 füllt die Zahl mit Nullen auf: 3 schreibt 007.</translation>
    </message>
    <message>
        <source>Digits</source>
        <translation>Stellen</translation>
    </message>
    <message>
        <source>Step:</source>
        <translation>Schritt:</translation>
    </message>
    <message>
        <source>Step</source>
        <translation>Schritt</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
</TS>
