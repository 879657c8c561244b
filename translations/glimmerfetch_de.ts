<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>QCommandLineParser</name>
    <message>
        <source>Displays help on commandline options.</source>
        <translation>Zeigt Hilfe zu den Kommandozeilenoptionen an.</translation>
    </message>
    <message>
        <source>Displays help including Qt specific options.</source>
        <translation>Zeigt Hilfe einschließlich Qt-spezifischer Optionen an.</translation>
    </message>
</context>
<context>
    <name>core</name>
    <message>
        <source>config file not exist.</source>
        <translation>Die Konfigurationsdatei fehlt.</translation>
    </message>
    <message>
        <source>configuration file error.</source>
        <translation>Fehler in der Konfigurationsdatei.</translation>
    </message>
    <message>
        <source>%1 downloads total.</source>
        <translation>Es laufen bereits %1 Downloads.</translation>
    </message>
    <message>
        <source>No video address or identifier in the text.</source>
        <translation>Der Text enthält keine Videoadresse und keine Video-ID.</translation>
    </message>
    <message>
        <source>Network error. check your network first.</source>
        <translation>Netzwerkfehler. Bitte prüfen Sie zuerst Ihre Netzwerkverbindung.</translation>
    </message>
    <message>
        <source>Bad information response</source>
        <translation>Ungültige Antwort auf die Informationsanfrage</translation>
    </message>
    <message>
        <source>this video may not be open</source>
        <translation>Dieses Video ist möglicherweise nicht öffentlich.</translation>
    </message>
    <message>
        <source>an error occured</source>
        <translation>Es ist ein Fehler aufgetreten.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is being downloaded by another task.</source>
        <translation>„%1“ wird bereits von einer anderen Aufgabe heruntergeladen.</translation>
    </message>
    <message>
        <source>Error decoding URL style (%XX) encoded string at position %1</source>
        <translation>Fehler beim Dekodieren der URL-Kodierung (%XX) an Position %1</translation>
    </message>
    <message>
        <source>Invalid URL encoded character (%1) at position %2</source>
        <translation>Ungültiges URL-kodiertes Zeichen (%1) an Position %2</translation>
    </message>
    <message>
        <source>Retrieving video information...</source>
        <translation>Videoinformationen werden abgerufen …</translation>
    </message>
    <message>
        <source>Searching...</source>
        <translation>Suche läuft …</translation>
    </message>
    <message>
        <source>Grabing, stand by please...</source>
        <translation>Wird vorbereitet, bitte warten …</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Fail</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Time out</source>
        <translation>Timeout</translation>
    </message>
    <message>
        <source>%1 Bytes</source>
        <translation>%1 Bytes</translation>
    </message>
    <message>
        <source>%1 of %2, %3/s, %4 left</source>
        <translation>%1 von %2, %3/s, noch %4</translation>
    </message>
    <message>
        <source>Time: %1 Seconds</source>
        <translation>Dauer: %1 Sekunden</translation>
    </message>
    <message>
        <source>Time: %1 Minutes</source>
        <translation>Dauer: %1 Minuten</translation>
    </message>
    <message>
        <source>Queued</source>
        <translation>Wartend</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Erneut</translation>
    </message>
    <message>
        <source>Broken off at %1 %; try %2 of %3 in %4</source>
        <translation>Abgebrochen bei %1 %; Versuch %2 von %3 in %4</translation>
    </message>
</context>
<context>
    <name>file_opener</name>
    <message>
        <source>the folder %1</source>
        <translation>Der Ordner %1</translation>
    </message>
    <message>
        <source>the file %1</source>
        <translation>Die Datei %1</translation>
    </message>
</context>
<context>
    <name>gf::ui::TAboutForm</name>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>The Youtube video downloader.</source>
        <translation>Der Youtube-Video-Downloader.</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
</context>
<context>
    <name>gf::ui::TConfirmForm</name>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
</context>
<context>
    <name>gf::ui::TDownForm</name>
    <message>
        <source>Youtube URL</source>
        <translation>Youtube-URL</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Please input URL or ID</source>
        <translation>Bitte geben Sie eine URL oder ID ein.</translation>
    </message>
</context>
<context>
    <name>gf::ui::TGF_MainForm</name>
    <message>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation>„%1“ ist keine gültige ganze Zahl</translation>
    </message>
    <message>
        <source>&amp;Task</source>
        <translation>&amp;Aufgabe</translation>
    </message>
    <message>
        <source>&amp;Add new Youtube URL</source>
        <translation>Neue YouTube-&amp;Adresse hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Simply search</source>
        <translation>Einfache &amp;Suche</translation>
    </message>
    <message>
        <source>&amp;Settings</source>
        <translation>&amp;Einstellungen</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>H&amp;elp</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>Ü&amp;ber</translation>
    </message>
    <message>
        <source>Stop download</source>
        <translation>Download anhalten</translation>
    </message>
    <message>
        <source>Delete from list</source>
        <translation>Aus der Liste löschen</translation>
    </message>
    <message>
        <source>Open folder</source>
        <translation>Ordner öffnen</translation>
    </message>
    <message>
        <source>Download this again</source>
        <translation>Erneut herunterladen</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Fortsetzen</translation>
    </message>
    <message>
        <source>Open file</source>
        <translation>Datei öffnen</translation>
    </message>
    <message>
        <source>Show in folder</source>
        <translation>Im Ordner anzeigen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Add a new task</source>
        <translation>Neue Aufgabe hinzufügen</translation>
    </message>
    <message>
        <source>Download again</source>
        <translation>Erneut herunterladen</translation>
    </message>
    <message>
        <source>Simply search</source>
        <translation>Einfache Suche</translation>
    </message>
    <message>
        <source>Help file not found.</source>
        <translation>Die Hilfedatei wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>Can&apos;t delete while downloading</source>
        <translation>Während eines Downloads kann nichts gelöscht werden</translation>
    </message>
    <message>
        <source>Do you wish to continue ?</source>
        <translation>Möchten Sie fortfahren?</translation>
    </message>
    <message>
        <source>The file is no longer there.</source>
        <translation>Die Datei ist nicht mehr vorhanden.</translation>
    </message>
</context>
<context>
    <name>gf::ui::TOptionForm</name>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Use proxy (http proxy)</source>
        <translation>Proxy verwenden (HTTP-Proxy)</translation>
    </message>
    <message>
        <source>Logs out</source>
        <translation>Protokoll schreiben</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>Downloads at once:</source>
        <translation>Gleichzeitige Downloads:</translation>
    </message>
    <message>
        <source>Queue further downloads</source>
        <translation>Weitere einreihen</translation>
    </message>
    <message>
        <source>Retries after a break:</source>
        <translation>Neuversuche nach Abbruch:</translation>
    </message>
    <message>
        <source>Connections per download:</source>
        <translation>Verbindungen je Download:</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>Store folder (DOCUMENTS, TEMP, USER are supported)</source>
        <translation>Speicherordner (DOCUMENTS, TEMP, USER werden unterstützt)</translation>
    </message>
    <message>
        <source>Capacity for files list in window</source>
        <translation>Höchstzahl der Einträge in der Liste</translation>
    </message>
</context>
<context>
    <name>gf::ui::TPickDownloadForm</name>
    <message>
        <source>Search result</source>
        <translation>Suchergebnis</translation>
    </message>
    <message>
        <source>Download %1</source>
        <translation>Herunterladen: %1</translation>
    </message>
</context>
<context>
    <name>gf::ui::TSearchForm</name>
    <message>
        <source>Search</source>
        <translation>Suche</translation>
    </message>
    <message>
        <source>Go Search</source>
        <translation>Suchen</translation>
    </message>
</context>
<context>
    <name>gf::ui::TSelectForm</name>
    <message>
        <source>pick a format to download</source>
        <translation>Format zum Herunterladen wählen</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Auswahl</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Please pick one format</source>
        <translation>Bitte wählen Sie ein Format.</translation>
    </message>
    <message>
        <source>The file name is too long.</source>
        <translation>Der Dateiname ist zu lang.</translation>
    </message>
</context>
<context>
    <name>gf::ui::busy_wait</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>gf::ui::dialog_support</name>
    <message>
        <source>Could not open %1.
This desktop has no program set to open it.</source>
        <translation>%1 konnte nicht geöffnet werden.
Auf diesem Desktop ist kein Programm zum Öffnen eingerichtet.</translation>
    </message>
    <message>
        <source>Select folder to store videos</source>
        <translation>Ordner zum Speichern der Videos wählen</translation>
    </message>
</context>
<context>
    <name>gf::ui::help_window</name>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Contents</source>
        <translation>Inhalt</translation>
    </message>
    <message>
        <source>Help page</source>
        <translation>Hilfeseite</translation>
    </message>
</context>
<context>
    <name>gf::ui::notifier</name>
    <message>
        <source>Download finished</source>
        <translation>Download abgeschlossen</translation>
    </message>
    <message>
        <source>Download failed</source>
        <translation>Download fehlgeschlagen</translation>
    </message>
    <message>
        <source>Download timed out</source>
        <translation>Zeitüberschreitung beim Download</translation>
    </message>
</context>
<context>
    <name>gf::ui::task_model</name>
    <message>
        <source>SN</source>
        <translation>Nr.</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Bytes</source>
        <translation>Größe</translation>
    </message>
</context>
<context>
    <name>gf::ui::window_desktop</name>
    <message>
        <source>Add Youtube URL</source>
        <translation>Youtube-URL hinzufügen</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>A video&apos;s page address (or identifier) to add at once.</source>
        <translation>Adresse einer Videoseite (oder die Video-ID), die sofort hinzugefügt wird.</translation>
    </message>
    <message>
        <source>[address]</source>
        <translation>[Adresse]</translation>
    </message>
    <message>
        <source>GlimmerFetch already runs in this folder and did not answer; the address was not handed over.
</source>
        <translation>GlimmerFetch läuft in diesem Ordner bereits und hat nicht geantwortet; die Adresse wurde nicht übergeben.
</translation>
    </message>
    <message>
        <source>Downloads videos from the video service into a folder, three at a time unless the options say otherwise. The configuration, the list and the log live in the folder the program starts in.</source>
        <translation>Lädt Videos vom Videodienst in einen Ordner herunter, drei gleichzeitig, sofern die Optionen nichts anderes festlegen. Konfiguration, Liste und Protokoll liegen in dem Ordner, in dem das Programm gestartet wird.</translation>
    </message>
</context>
</TS>
