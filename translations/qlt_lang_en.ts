<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>KeSlave</name>
    <message numerus="yes">
        <source>%Ln new name(s) marked</source>
        <translation>
            <numerusform>%Ln new name marked</numerusform>
            <numerusform>%Ln new names marked</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Undo the rename of %Ln file(s) in %1 made at %2?</source>
        <translation>
            <numerusform>Undo the rename of %Ln file in %1 made at %2?</numerusform>
            <numerusform>Undo the rename of %Ln files in %1 made at %2?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln file(s) back under their old names</source>
        <translation>
            <numerusform>%Ln file back under its old name</numerusform>
            <numerusform>%Ln files back under their old names</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln file(s) moved</source>
        <translation>
            <numerusform>%Ln file moved</numerusform>
            <numerusform>%Ln files moved</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Checking %Ln name(s)…</source>
        <translation>
            <numerusform>Checking %Ln name…</numerusform>
            <numerusform>Checking %Ln names…</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 renamed, %Ln left unchanged</source>
        <translation>
            <numerusform>%1 renamed, %Ln left unchanged</numerusform>
            <numerusform>%1 renamed, %Ln left unchanged</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln file(s) renamed</source>
        <translation>
            <numerusform>%Ln file renamed</numerusform>
            <numerusform>%Ln files renamed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Stopped after %1 of %Ln</source>
        <translation>
            <numerusform>Stopped after %1 of %Ln</numerusform>
            <numerusform>Stopped after %1 of %Ln</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %Ln renamed, then an error</source>
        <translation>
            <numerusform>%1 of %Ln renamed, then an error</numerusform>
            <numerusform>%1 of %Ln renamed, then an error</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln entries read</source>
        <translation>
            <numerusform>%Ln entry read</numerusform>
            <numerusform>%Ln entries read</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 and %Ln more directories</source>
        <translation>
            <numerusform>%1 and %Ln more directory</numerusform>
            <numerusform>%1 and %Ln more directories</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>A rename run started at %1 did not finish (%Ln file(s) in %2).</source>
        <translation>
            <numerusform>A rename run started at %1 did not finish (%Ln file in %2).</numerusform>
            <numerusform>A rename run started at %1 did not finish (%Ln files in %2).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln file(s) have their new names,</source>
        <translation>
            <numerusform>%Ln file has its new name,</numerusform>
            <numerusform>%Ln files have their new names,</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln still have their old names,</source>
        <translation>
            <numerusform>%Ln still has its old name,</numerusform>
            <numerusform>%Ln still have their old names,</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln are under temporary names.</source>
        <translation>
            <numerusform>%Ln is under a temporary name.</numerusform>
            <numerusform>%Ln are under temporary names.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln file(s) are under none of these names.</source>
        <translation>
            <numerusform>%Ln file is under none of these names.</numerusform>
            <numerusform>%Ln files are under none of these names.</numerusform>
        </translation>
    </message>
</context>
</TS>
