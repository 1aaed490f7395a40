<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" sourcelanguage="en">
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
</context>
</TS>
