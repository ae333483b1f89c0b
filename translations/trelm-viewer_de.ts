<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ExportMessages</name>
    <message>
        <source>Check that the folder exists and may be written, that the disk has room and that no other program holds the file, or choose another name, then export again</source>
        <translation>Prüfen Sie, ob der Ordner existiert und beschrieben werden darf, ob auf dem Datenträger Platz ist und ob kein anderes Programm die Datei geöffnet hält, oder wählen Sie einen anderen Namen, und exportieren Sie dann erneut</translation>
    </message>
    <message>
        <source>Cannot export to %1</source>
        <translation>Export nach %1 nicht möglich</translation>
    </message>
    <message>
        <source>Cannot export to %1: %2</source>
        <translation>Export nach %1 nicht möglich: %2</translation>
    </message>
    <message>
        <source> Export cancelled; %1 was left as it was</source>
        <translation> Export abgebrochen; %1 blieb unverändert</translation>
    </message>
    <message>
        <source> Exported 1 row to %1</source>
        <translation> 1 Zeile nach %1 exportiert</translation>
    </message>
    <message>
        <source> Exported %1 rows to %2</source>
        <translation> %1 Zeilen nach %2 exportiert</translation>
    </message>
    <message>
        <source>, but it could not be opened: %1</source>
        <translation>, aber die Datei konnte nicht geöffnet werden: %1</translation>
    </message>
    <message>
        <source> Export to %1 failed</source>
        <translation> Export nach %1 fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>FileOpener</name>
    <message>
        <source>no program to open files was found (%1 is not installed)</source>
        <translation>kein Programm zum Öffnen von Dateien gefunden (%1 ist nicht installiert)</translation>
    </message>
    <message>
        <source>cannot start %1: %2</source>
        <translation>%1 kann nicht gestartet werden: %2</translation>
    </message>
    <message>
        <source>%1 was ended by signal %2</source>
        <translation>%1 wurde durch Signal %2 beendet</translation>
    </message>
    <message>
        <source>%1 did not understand its command line</source>
        <translation>%1 hat seine Befehlszeile nicht verstanden</translation>
    </message>
    <message>
        <source>the file was not found</source>
        <translation>die Datei wurde nicht gefunden</translation>
    </message>
    <message>
        <source>no program is set up to open files of this type</source>
        <translation>für Dateien dieses Typs ist kein Programm eingerichtet</translation>
    </message>
    <message>
        <source>the program for files of this type failed</source>
        <translation>das Programm für Dateien dieses Typs ist gescheitert</translation>
    </message>
    <message>
        <source>%1 ended with status %2</source>
        <translation>%1 endete mit Status %2</translation>
    </message>
</context>
<context>
    <name>FindBar</name>
    <message>
        <source>Close (Esc)</source>
        <translation>Schließen (Esc)</translation>
    </message>
    <message>
        <source>Find:</source>
        <translation>Suchen:</translation>
    </message>
    <message>
        <source>Select &amp;all matches</source>
        <translation>&amp;Alle Treffer auswählen</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>no match</source>
        <translation>kein Treffer</translation>
    </message>
    <message>
        <source>counting...</source>
        <translation>zähle...</translation>
    </message>
    <message>
        <source>Selecting matches...</source>
        <translation>Treffer werden ausgewählt...</translation>
    </message>
    <message>
        <source>Searched %1 of %2 rows, %3 matches</source>
        <translation>%1 von %2 Zeilen durchsucht, %3 Treffer</translation>
    </message>
    <message>
        <source>%1 selected</source>
        <translation>%1 ausgewählt</translation>
    </message>
    <message>
        <source>&amp;Previous</source>
        <translation>&amp;Zurück</translation>
    </message>
    <message>
        <source>&amp;Next</source>
        <translation>&amp;Weiter</translation>
    </message>
</context>
<context>
    <name>ImportMessages</name>
    <message>
        <source>Cannot import %1: %2</source>
        <translation>%1 kann nicht importiert werden: %2</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>es ist ein Ordner</translation>
    </message>
    <message>
        <source>File not found</source>
        <translation>Datei nicht gefunden</translation>
    </message>
</context>
<context>
    <name>ImportProgressDisplay</name>
    <message>
        <source>Importing %1...</source>
        <translation>%1 wird importiert...</translation>
    </message>
    <message>
        <source>Importing (%1% finished)</source>
        <translation>Import läuft (%1 % erledigt)</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 existiert bereits.
Möchten Sie die Datei ersetzen?</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>SelectColumnsDialog</name>
    <message>
        <source>Select columns</source>
        <translation>Spalten auswählen</translation>
    </message>
    <message>
        <source>[With the real field name]</source>
        <translation>[Mit dem echten Feldnamen]</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>At least one column must be visible!</source>
        <translation>Mindestens eine Spalte muss sichtbar sein!</translation>
    </message>
</context>
<context>
    <name>TApplication</name>
    <message>
        <source>Unknown error</source>
        <translation>Unbekannter Fehler</translation>
    </message>
</context>
<context>
    <name>TFORM_TRELMIMPORT</name>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Viewer for Trelm price lists</source>
        <translation>Betrachter für Trelm-Preislisten</translation>
    </message>
    <message>
        <source>Saving the working file...</source>
        <translation>Arbeitsdatei wird gespeichert...</translation>
    </message>
    <message>
        <source>Writing %1 rows to %2</source>
        <translation>%1 Zeilen werden in %2 geschrieben</translation>
    </message>
    <message>
        <source>Cannot import %1: the table is not open, because its working file %2 could not be loaded. Move that file away and start the program again</source>
        <translation>%1 kann nicht importiert werden: Die Tabelle ist nicht geöffnet, weil ihre Arbeitsdatei %2 nicht geladen werden konnte. Verschieben Sie diese Datei, und starten Sie das Programm erneut</translation>
    </message>
    <message>
        <source> Import of %1 cancelled; %2 rows were kept</source>
        <translation> Import von %1 abgebrochen; %2 Zeilen wurden behalten</translation>
    </message>
    <message>
        <source>  Inserting...</source>
        <translation>  Einfügen...</translation>
    </message>
    <message>
        <source>  %1 of %2</source>
        <translation>  %1 von %2</translation>
    </message>
    <message>
        <source>Exporting to MS Word...</source>
        <translation>Export nach MS Word...</translation>
    </message>
    <message>
        <source>Exporting to MS Excel...</source>
        <translation>Export nach MS Excel...</translation>
    </message>
    <message>
        <source>Exporting to HTML...</source>
        <translation>Export nach HTML...</translation>
    </message>
    <message>
        <source>Exporting to CSV/Text...</source>
        <translation>Export nach CSV/Text...</translation>
    </message>
    <message>
        <source>Exporting to %1...</source>
        <translation>Export nach %1...</translation>
    </message>
    <message>
        <source>Exporting (%1% finished)</source>
        <translation>Export läuft (%1 % erledigt)</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Unbekannter Fehler</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Open File ...</source>
        <translation>Datei ö&amp;ffnen ...</translation>
    </message>
    <message>
        <source>&amp;Export...</source>
        <translation>&amp;Exportieren...</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation>&amp;Optionen</translation>
    </message>
    <message>
        <source>Open file &amp;after export</source>
        <translation>Datei nach dem Export &amp;öffnen</translation>
    </message>
    <message>
        <source>C&amp;lear Table</source>
        <translation>Tabelle l&amp;eeren</translation>
    </message>
    <message>
        <source>&amp;About Viewer...</source>
        <translation>Ü&amp;ber Viewer...</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Wiederholen</translation>
    </message>
    <message>
        <source>&amp;Delete Rows</source>
        <translation>Zeilen &amp;löschen</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Sort by</source>
        <translation>&amp;Sortieren nach</translation>
    </message>
    <message>
        <source>&amp;Columns...</source>
        <translation>Sp&amp;alten...</translation>
    </message>
</context>
<context>
    <name>WindowFeatures</name>
    <message>
        <source>Code page: </source>
        <translation>Codepage: </translation>
    </message>
    <message>
        <source>&amp;Code page</source>
        <translation>&amp;Codepage</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>&amp;Find...</source>
        <translation>&amp;Suchen...</translation>
    </message>
    <message>
        <source>Find &amp;Next</source>
        <translation>&amp;Nächstes suchen</translation>
    </message>
    <message>
        <source>Find &amp;Previous</source>
        <translation>&amp;Vorheriges suchen</translation>
    </message>
    <message>
        <source>Select &amp;All Matches</source>
        <translation>&amp;Alle Treffer auswählen</translation>
    </message>
</context>
<context>
    <name>WindowSettings</name>
    <message>
        <source>&amp;Reset Layout</source>
        <translation>Layout &amp;zurücksetzen</translation>
    </message>
</context>
<context>
    <name>WorkingFileErrorDialog</name>
    <message>
        <source>The working file %1 in the folder %2 cannot be loaded:

%3

Set it aside as %4 in the same folder, so that the program starts with an empty table? Nothing is deleted.

Keep leaves the file where it is; the table then stays closed, and the next start will fail the same way.</source>
        <translation>Die Arbeitsdatei %1 im Ordner %2 kann nicht geladen werden:

%3

Soll sie als %4 im selben Ordner beiseitegelegt werden, damit das Programm mit einer leeren Tabelle startet? Es wird nichts gelöscht.

Behalten lässt die Datei, wo sie ist; die Tabelle bleibt dann geschlossen, und der nächste Start scheitert auf dieselbe Weise.</translation>
    </message>
    <message>
        <source>Set Aside</source>
        <translation>Beiseitelegen</translation>
    </message>
    <message>
        <source>Keep</source>
        <translation>Behalten</translation>
    </message>
</context>
<context>
    <name>WorkingFileLocation</name>
    <message>
        <source>Another window uses %1: this window works on %2</source>
        <translation>Ein anderes Fenster verwendet %1: Dieses Fenster arbeitet mit %2</translation>
    </message>
</context>
</TS>
