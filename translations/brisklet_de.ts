<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>ActivitiesEditor</name>
    <message>
        <source>New activity</source>
        <translation>Neue Aktivität</translation>
    </message>
    <message>
        <source>Activities</source>
        <translation>Aktivitäten</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Move up</source>
        <translation>Nach oben</translation>
    </message>
    <message>
        <source>Move down</source>
        <translation>Nach unten</translation>
    </message>
    <message>
        <source>%1:</source>
        <translation>%1:</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Art</translation>
    </message>
    <message>
        <source>Reps</source>
        <translation>Wiederholungen</translation>
    </message>
    <message>
        <source>Duration (seconds)</source>
        <translation>Dauer (Sekunden)</translation>
    </message>
    <message>
        <source>Check (one action)</source>
        <translation>Abhaken (eine Handlung)</translation>
    </message>
    <message>
        <source>Amount per alert</source>
        <translation>Menge pro Erinnerung</translation>
    </message>
    <message>
        <source>Daily goal</source>
        <translation>Tagesziel</translation>
    </message>
    <message>
        <source>Unit (e.g. glass, breath — empty = default)</source>
        <translation>Einheit (z. B. Glas, Atemzug – leer = Standard)</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>Einheit</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>Unbenannt</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>%1, invalid: %2</source>
        <translation>%1, ungültig: %2</translation>
    </message>
</context>
<context>
    <name>ActivitiesSettingsView</name>
    <message>
        <source>What you do while the agent works — doesn&apos;t have to be sport.</source>
        <translation>Was Sie tun, während der Agent arbeitet – es muss kein Sport sein.</translation>
    </message>
    <message>
        <source>Restore default activities</source>
        <translation>Standardaktivitäten wiederherstellen</translation>
    </message>
    <message>
        <source>No activities — Brisklet won&apos;t trigger any alert.</source>
        <translation>Keine Aktivitäten – Brisklet erinnert Sie an nichts.</translation>
    </message>
    <message>
        <source>Discard changes</source>
        <translation>Änderungen verwerfen</translation>
    </message>
    <message>
        <source>Save activities</source>
        <translation>Aktivitäten speichern</translation>
    </message>
    <message>
        <source>Restore default activities?</source>
        <translation>Standardaktivitäten wiederherstellen?</translation>
    </message>
    <message>
        <source>Your unsaved custom activities will be replaced by the default (Push-ups).</source>
        <translation>Ihre nicht gespeicherten eigenen Aktivitäten werden durch die Standardaktivität (Liegestütze) ersetzt.</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Save changes to your activities?</source>
        <translation>Änderungen an Ihren Aktivitäten speichern?</translation>
    </message>
    <message>
        <source>Your changes to the activities will be lost if you don&apos;t save them.</source>
        <translation>Ihre Änderungen an den Aktivitäten gehen verloren, wenn Sie sie nicht speichern.</translation>
    </message>
    <message>
        <source>Some activities are not valid, so the changes cannot be saved. Discard them, or cancel to correct them.</source>
        <translation>Einige Aktivitäten sind ungültig, daher können die Änderungen nicht gespeichert werden. Verwerfen Sie sie, oder brechen Sie ab, um sie zu korrigieren.</translation>
    </message>
</context>
<context>
    <name>AgentActivityLog</name>
    <message>
        <source>no data folder</source>
        <translation>kein Datenordner</translation>
    </message>
    <message>
        <source>an unreadable counts file could not be set aside</source>
        <translation>eine unlesbare Zähldatei konnte nicht beiseitegelegt werden</translation>
    </message>
</context>
<context>
    <name>AgentConfigFile</name>
    <message>
        <source>cannot read %1: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>%1 is empty</source>
        <translation>%1 ist leer</translation>
    </message>
    <message>
        <source>%1 is not valid JSON: %2 at offset %3</source>
        <translation>%1 ist kein gültiges JSON: %2 an Position %3</translation>
    </message>
    <message>
        <source>%1 does not hold a JSON object</source>
        <translation>%1 enthält kein JSON-Objekt</translation>
    </message>
    <message>
        <source>cannot create the folder %1</source>
        <translation>der Ordner %1 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>%1 kept changing while it was being updated (another program is writing it); it was left as that program wrote it</source>
        <translation>%1 hat sich während der Aktualisierung immer wieder geändert (ein anderes Programm schreibt die Datei); sie bleibt so, wie dieses Programm sie geschrieben hat</translation>
    </message>
    <message>
        <source>%1 was left unchanged because rewriting it would change a value: %2</source>
        <translation>%1 bleibt unverändert, weil ein erneutes Schreiben einen Wert ändern würde: %2</translation>
    </message>
    <message>
        <source>%1 was left unchanged because its content cannot be written back as JSON without a change</source>
        <translation>%1 bleibt unverändert, weil sich der Inhalt nicht ohne Änderung als JSON zurückschreiben lässt</translation>
    </message>
</context>
<context>
    <name>AgentReconnectOffer</name>
    <message>
        <source>Reconnect agents</source>
        <translation>Agenten neu verbinden</translation>
    </message>
</context>
<context>
    <name>AgentStatusRow</name>
    <message>
        <source>Not connected</source>
        <translation>Nicht verbunden</translation>
    </message>
    <message>
        <source>Needs reinstall</source>
        <translation>Neuinstallation nötig</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Verbunden</translation>
    </message>
    <message>
        <source>Trusted in %1</source>
        <translation>In %1 vertraut</translation>
    </message>
    <message>
        <source>Open %1 and run /hooks to trust Brisklet&apos;s hooks</source>
        <translation>Öffnen Sie %1 und führen Sie /hooks aus, um den Hooks von Brisklet zu vertrauen</translation>
    </message>
    <message>
        <source>Detected</source>
        <translation>Gefunden</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>Nicht gefunden</translation>
    </message>
</context>
<context>
    <name>Agents</name>
    <message>
        <source>Claude Code</source>
        <translation>Claude Code</translation>
    </message>
    <message>
        <source>Codex</source>
        <translation>Codex</translation>
    </message>
    <message>
        <source>Copilot CLI</source>
        <translation>Copilot CLI</translation>
    </message>
    <message>
        <source>Gemini CLI</source>
        <translation>Gemini CLI</translation>
    </message>
    <message>
        <source>Gemini CLI asks once per folder whether to trust it; gemini -p runs only in folders you trusted</source>
        <translation>Gemini CLI fragt einmal pro Ordner, ob Sie ihm vertrauen; gemini -p läuft nur in Ordnern, denen Sie vertraut haben</translation>
    </message>
    <message>
        <source>OpenCode</source>
        <translation>OpenCode</translation>
    </message>
    <message>
        <source>Qwen Code</source>
        <translation>Qwen Code</translation>
    </message>
</context>
<context>
    <name>AppDelegate</name>
    <message>
        <source>not started</source>
        <translation>nicht gestartet</translation>
    </message>
    <message>
        <source>The hooks cannot be told where Brisklet listens: %1</source>
        <translation>Den Hooks kann nicht mitgeteilt werden, wo Brisklet lauscht: %1</translation>
    </message>
</context>
<context>
    <name>AtomicWriter</name>
    <message>
        <source>cannot write %1: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>unbekannter Fehler</translation>
    </message>
</context>
<context>
    <name>CodexTrust</name>
    <message>
        <source>cannot read %1: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>%1 is not valid TOML: %2 at line %3</source>
        <translation>%1 ist kein gültiges TOML: %2 in Zeile %3</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Show this help and exit.</source>
        <translation>Diese Hilfe anzeigen und beenden.</translation>
    </message>
    <message>
        <source>Show the version and exit.</source>
        <translation>Die Version anzeigen und beenden.</translation>
    </message>
    <message>
        <source>Open the Settings window (in the running Brisklet, or start Brisklet with it).</source>
        <translation>Das Fenster „Einstellungen“ öffnen (im laufenden Brisklet, oder Brisklet damit starten).</translation>
    </message>
    <message>
        <source>Open the Statistics window (in the running Brisklet, or start Brisklet with it).</source>
        <translation>Das Fenster „Statistik“ öffnen (im laufenden Brisklet, oder Brisklet damit starten).</translation>
    </message>
    <message>
        <source>Connect every agent found here to Brisklet, print each agent&apos;s state and exit (0: all of them connected).</source>
        <translation>Jeden hier gefundenen Agenten mit Brisklet verbinden, den Zustand jedes Agenten ausgeben und beenden (0: alle verbunden).</translation>
    </message>
    <message>
        <source>Remove Brisklet&apos;s hooks from every agent, print each agent&apos;s state and exit.</source>
        <translation>Die Hooks von Brisklet aus jedem Agenten entfernen, den Zustand jedes Agenten ausgeben und beenden.</translation>
    </message>
    <message>
        <source>Print one line per agent (found, connected, trusted) and exit (0: every agent found is connected).</source>
        <translation>Eine Zeile pro Agent ausgeben (gefunden, verbunden, vertraut) und beenden (0: jeder gefundene Agent ist verbunden).</translation>
    </message>
    <message>
        <source>Brisklet turns the time an AI coding agent works into short activities.
It lives in the tray; a second start opens the running copy.</source>
        <translation>Brisklet macht aus der Zeit, in der ein KI-Programmieragent arbeitet, kurze Aktivitäten.
Es wohnt im Infobereich; ein zweiter Start öffnet das laufende Brisklet.</translation>
    </message>
    <message>
        <source>Try &apos;%1 --help&apos; for the options.</source>
        <translation>„%1 --help“ zeigt die Optionen.</translation>
    </message>
    <message>
        <source>Unexpected argument &apos;%1&apos;.</source>
        <translation>Unerwartetes Argument „%1“.</translation>
    </message>
    <message>
        <source>--settings and --statistics cannot be used together.</source>
        <translation>--settings und --statistics können nicht zusammen verwendet werden.</translation>
    </message>
    <message>
        <source>--install-hooks, --uninstall-hooks and --hook-status cannot be used together or with a window.</source>
        <translation>--install-hooks, --uninstall-hooks und --hook-status können nicht zusammen oder mit einem Fenster verwendet werden.</translation>
    </message>
    <message>
        <source>Usage: %1 [options]</source>
        <translation>Aufruf: %1 [Optionen]</translation>
    </message>
</context>
<context>
    <name>CsvExport</name>
    <message>
        <source>%1 is a link to another file; choose that file or another name</source>
        <translation>%1 ist eine Verknüpfung auf eine andere Datei; wählen Sie diese Datei oder einen anderen Namen</translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Verwerfen</translation>
    </message>
</context>
<context>
    <name>Exercise</name>
    <message>
        <source>One check</source>
        <translation>Einmal abhaken</translation>
    </message>
    <message>
        <source>Name can&apos;t be empty.</source>
        <translation>Der Name darf nicht leer sein.</translation>
    </message>
    <message>
        <source>Amount per alert must be at least 1.</source>
        <translation>Die Menge pro Erinnerung muss mindestens 1 sein.</translation>
    </message>
    <message>
        <source>Daily goal must be ≥ amount per alert.</source>
        <translation>Das Tagesziel muss ≥ der Menge pro Erinnerung sein.</translation>
    </message>
    <message numerus="yes">
        <source>%1 reps</source>
        <translation>
            <numerusform>%1 Wiederholung</numerusform>
            <numerusform>%1 Wiederholungen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 seconds</source>
        <translation>
            <numerusform>%1 Sekunde</numerusform>
            <numerusform>%1 Sekunden</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>GeneralSettingsView</name>
    <message>
        <source>Cooldown between alerts</source>
        <translation>Pause zwischen Erinnerungen</translation>
    </message>
    <message>
        <source> min</source>
        <translation> min</translation>
    </message>
    <message>
        <source>Rotation</source>
        <translation>Reihenfolge</translation>
    </message>
    <message>
        <source>Next uncompleted</source>
        <translation>Nächste unerledigte</translation>
    </message>
    <message>
        <source>Random</source>
        <translation>Zufällig</translation>
    </message>
    <message>
        <source>Daily reset hour</source>
        <translation>Tageswechsel um</translation>
    </message>
    <message>
        <source>Alert intensity</source>
        <translation>Art der Erinnerung</translation>
    </message>
    <message>
        <source>Sounds</source>
        <translation>Klänge</translation>
    </message>
    <message>
        <source>Plays a soft sound when an alert fires and when you validate an activity.</source>
        <translation>Spielt einen leisen Klang, wenn eine Erinnerung kommt und wenn Sie eine Aktivität bestätigen.</translation>
    </message>
    <message>
        <source>Reset activities &amp; progress…</source>
        <translation>Aktivitäten und Fortschritt zurücksetzen …</translation>
    </message>
    <message>
        <source>Restores the default activities and clears today&apos;s progress, the streak and the history. Your preferences stay untouched.</source>
        <translation>Stellt die Standardaktivitäten wieder her und löscht den heutigen Fortschritt, die Serie und den Verlauf. Ihre Einstellungen bleiben unverändert.</translation>
    </message>
    <message>
        <source>Cooldown between alerts: %1 min</source>
        <translation>Pause zwischen Erinnerungen: %1 min</translation>
    </message>
    <message>
        <source>Daily reset hour: %1</source>
        <translation>Tageswechsel um: %1</translation>
    </message>
    <message>
        <source>Reset activities &amp; progress?</source>
        <translation>Aktivitäten und Fortschritt zurücksetzen?</translation>
    </message>
    <message>
        <source>This restores the default activities and clears your progress, your streak and your history. Your preferences are kept. This cannot be undone.</source>
        <translation>Damit werden die Standardaktivitäten wiederhergestellt und Ihr Fortschritt, Ihre Serie und Ihr Verlauf gelöscht. Ihre Einstellungen bleiben erhalten. Dies kann nicht rückgängig gemacht werden.</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
</context>
<context>
    <name>HookCommands</name>
    <message>
        <source>not found</source>
        <translation>nicht gefunden</translation>
    </message>
    <message>
        <source>detected</source>
        <translation>gefunden</translation>
    </message>
    <message>
        <source>not connected</source>
        <translation>nicht verbunden</translation>
    </message>
    <message>
        <source>needs reinstall</source>
        <translation>Neuinstallation nötig</translation>
    </message>
    <message>
        <source>connected</source>
        <translation>verbunden</translation>
    </message>
    <message>
        <source>trusted in %1</source>
        <translation>in %1 vertraut</translation>
    </message>
    <message>
        <source>not trusted yet: open %1 and run /hooks</source>
        <translation>noch nicht vertraut: öffnen Sie %1 und führen Sie /hooks aus</translation>
    </message>
</context>
<context>
    <name>HookEndpoint</name>
    <message>
        <source>the token holds a character that a hook cannot send</source>
        <translation>das Token enthält ein Zeichen, das ein Hook nicht senden kann</translation>
    </message>
    <message>
        <source>the socket&apos;s path %1 cannot be given to a hook</source>
        <translation>der Pfad %1 des Sockets lässt sich einem Hook nicht mitgeben</translation>
    </message>
    <message>
        <source>there is no private data folder to keep %1 in</source>
        <translation>es gibt keinen privaten Datenordner für %1</translation>
    </message>
</context>
<context>
    <name>HookInstaller</name>
    <message>
        <source>companion script: %1</source>
        <translation>Begleitskript: %1</translation>
    </message>
    <message>
        <source>a control character</source>
        <translation>ein Steuerzeichen</translation>
    </message>
    <message>
        <source>the path %1 holds %2, which not every shell an agent may use reads literally; the hooks were not installed</source>
        <translation>der Pfad %1 enthält %2, das nicht jede Shell, die ein Agent verwenden kann, wörtlich liest; die Hooks wurden nicht installiert</translation>
    </message>
    <message>
        <source>there is no data folder to keep it in; the hooks were not installed</source>
        <translation>es gibt keinen Datenordner, in dem es liegen könnte; die Hooks wurden nicht installiert</translation>
    </message>
    <message>
        <source>%1 belongs to another user; the hooks were not installed</source>
        <translation>%1 gehört einem anderen Benutzer; die Hooks wurden nicht installiert</translation>
    </message>
</context>
<context>
    <name>HooksSettingsView</name>
    <message>
        <source>Agents</source>
        <translation>Agenten</translation>
    </message>
    <message>
        <source>Install hooks</source>
        <translation>Hooks installieren</translation>
    </message>
    <message>
        <source>Uninstall</source>
        <translation>Deinstallieren</translation>
    </message>
    <message>
        <source>Test alert</source>
        <translation>Test-Erinnerung</translation>
    </message>
    <message>
        <source>Hooks let your agent signal Brisklet when it starts working. Codex requires a manual /hooks trust after install.</source>
        <translation>Über Hooks meldet Ihr Agent Brisklet, wenn er zu arbeiten beginnt. Codex verlangt nach der Installation, dass Sie den Hooks mit /hooks von Hand vertrauen.</translation>
    </message>
    <message>
        <source>Diagnostics</source>
        <translation>Diagnose</translation>
    </message>
    <message>
        <source>Local port</source>
        <translation>Lokaler Port</translation>
    </message>
    <message>
        <source>Last agent signal</source>
        <translation>Letztes Signal eines Agenten</translation>
    </message>
    <message>
        <source>Event server</source>
        <translation>Ereignisserver</translation>
    </message>
    <message>
        <source>Codex ✓ — run /hooks in Codex to trust</source>
        <translation>Codex ✓ – führen Sie /hooks in Codex aus, um zu vertrauen</translation>
    </message>
    <message>
        <source>%1 ✓</source>
        <translation>%1 ✓</translation>
    </message>
    <message>
        <source>No agent detected</source>
        <translation>Kein Agent gefunden</translation>
    </message>
    <message>
        <source>Brisklet hooks removed.</source>
        <translation>Die Hooks von Brisklet wurden entfernt.</translation>
    </message>
    <message>
        <source>No signal yet</source>
        <translation>Noch kein Signal</translation>
    </message>
    <message>
        <source>Not listening: %1</source>
        <translation>Lauscht nicht: %1</translation>
    </message>
    <message>
        <source>A new port or token leaves the hooks unchanged, so that trust stays.</source>
        <translation>Ein neuer Port oder Token lässt die Hooks unverändert, das Vertrauen bleibt also bestehen.</translation>
    </message>
</context>
<context>
    <name>JsonFidelity</name>
    <message>
        <source>the number %1 cannot be read</source>
        <translation>die Zahl %1 kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>the number %1 would be written as %2</source>
        <translation>die Zahl %1 würde als %2 geschrieben</translation>
    </message>
    <message>
        <source>a string is not terminated</source>
        <translation>eine Zeichenkette ist nicht abgeschlossen</translation>
    </message>
    <message>
        <source>a text that begins with U+FEFF (a byte order mark) would lose that character</source>
        <translation>ein Text, der mit U+FEFF (einer Byte-Reihenfolge-Markierung) beginnt, würde dieses Zeichen verlieren</translation>
    </message>
    <message>
        <source>the key &quot;%1&quot; appears more than once in one object</source>
        <translation>der Schlüssel „%1“ kommt in einem Objekt mehrfach vor</translation>
    </message>
</context>
<context>
    <name>JsoncText</name>
    <message>
        <source>%1 holds too many entries of Brisklet&apos;s</source>
        <translation>%1 enthält zu viele Einträge von Brisklet</translation>
    </message>
</context>
<context>
    <name>LaunchAtLogin</name>
    <message>
        <source>The folder %1 could not be created.</source>
        <translation>Der Ordner %1 konnte nicht angelegt werden.</translation>
    </message>
</context>
<context>
    <name>LaunchAtLoginSwitch</name>
    <message>
        <source>Launch at login</source>
        <translation>Bei der Anmeldung starten</translation>
    </message>
</context>
<context>
    <name>LocalHTTPServer</name>
    <message>
        <source>every port from %1 to %2 is in use</source>
        <translation>jeder Port von %1 bis %2 ist belegt</translation>
    </message>
    <message>
        <source>the port is outside 0 to 65535</source>
        <translation>der Port liegt außerhalb von 0 bis 65535</translation>
    </message>
    <message>
        <source>port %1 is in use, and so is every port from %2 to %3</source>
        <translation>Port %1 ist belegt, ebenso jeder Port von %2 bis %3</translation>
    </message>
    <message>
        <source>not started</source>
        <translation>nicht gestartet</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>angehalten</translation>
    </message>
</context>
<context>
    <name>MenuContentPresenter</name>
    <message>
        <source>Snoozed</source>
        <translation>Schlummert</translation>
    </message>
    <message>
        <source>Brisklet is disabled</source>
        <translation>Brisklet ist ausgeschaltet</translation>
    </message>
    <message>
        <source>Cooldown — next alert in ~%1 min</source>
        <translation>Pause – nächste Erinnerung in ~%1 min</translation>
    </message>
    <message>
        <source>Waiting for an agent…</source>
        <translation>Warten auf einen Agenten …</translation>
    </message>
    <message>
        <source>Snoozed until tomorrow</source>
        <translation>Schlummert bis morgen</translation>
    </message>
    <message>
        <source>Snoozed until %1</source>
        <translation>Schlummert bis %1</translation>
    </message>
    <message>
        <source>All goals met today</source>
        <translation>Heute alle Ziele erreicht</translation>
    </message>
    <message>
        <source>No activity is enabled</source>
        <translation>Keine Aktivität ist eingeschaltet</translation>
    </message>
    <message>
        <source>Cooling down — next nudge in ~%1 min</source>
        <translation>Pause – nächste Erinnerung in ~%1 min</translation>
    </message>
    <message>
        <source>done</source>
        <translation>erledigt</translation>
    </message>
    <message>
        <source>Daily goals reached 🎉</source>
        <translation>Tagesziele erreicht 🎉</translation>
    </message>
    <message numerus="yes">
        <source>Current streak: %1 day(s) with all goals met</source>
        <translation>
            <numerusform>Aktuelle Serie: %1 Tag mit allen Zielen erreicht</numerusform>
            <numerusform>Aktuelle Serie: %1 Tage mit allen Zielen erreicht</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MenuContentView</name>
    <message>
        <source>Brisklet</source>
        <translation>Brisklet</translation>
    </message>
    <message>
        <source>Brisklet enabled</source>
        <translation>Brisklet eingeschaltet</translation>
    </message>
    <message>
        <source>Wake up</source>
        <translation>Aufwecken</translation>
    </message>
    <message>
        <source>Snooze</source>
        <translation>Schlummern</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Statistics</source>
        <translation>Statistik</translation>
    </message>
    <message>
        <source>More</source>
        <translation>Mehr</translation>
    </message>
    <message>
        <source>Test alert</source>
        <translation>Test-Erinnerung</translation>
    </message>
    <message>
        <source>Quit Brisklet</source>
        <translation>Brisklet beenden</translation>
    </message>
    <message>
        <source>goal reached</source>
        <translation>Ziel erreicht</translation>
    </message>
</context>
<context>
    <name>MenuPopover</name>
    <message>
        <source>Brisklet</source>
        <translation>Brisklet</translation>
    </message>
</context>
<context>
    <name>MessageRows</name>
    <message>
        <source>Brisklet can&apos;t save your progress: %1.</source>
        <translation>Brisklet kann Ihren Fortschritt nicht speichern: %1.</translation>
    </message>
    <message>
        <source>Can&apos;t save progress: %1</source>
        <translation>Fortschritt kann nicht gespeichert werden: %1</translation>
    </message>
    <message>
        <source>Agents can&apos;t reach Brisklet: %1. See Settings › Hooks.</source>
        <translation>Agenten erreichen Brisklet nicht: %1. Siehe Einstellungen › Hooks.</translation>
    </message>
    <message>
        <source>Agents can&apos;t reach Brisklet: %1</source>
        <translation>Agenten erreichen Brisklet nicht: %1</translation>
    </message>
    <message>
        <source>Open Hooks Settings</source>
        <translation>Hooks-Einstellungen öffnen</translation>
    </message>
    <message>
        <source>Your saved progress could not be read, so Brisklet started afresh. The old file is kept at %1.</source>
        <translation>Ihr gespeicherter Fortschritt konnte nicht gelesen werden, daher hat Brisklet neu begonnen. Die alte Datei liegt unter %1.</translation>
    </message>
    <message>
        <source>Unreadable progress file kept aside</source>
        <translation>Unlesbare Fortschrittsdatei beiseitegelegt</translation>
    </message>
    <message>
        <source>Show in Folder</source>
        <translation>Im Ordner zeigen</translation>
    </message>
    <message>
        <source>Port %1 was in use; Brisklet now listens on %2</source>
        <translation>Port %1 war belegt; Brisklet lauscht jetzt auf %2</translation>
    </message>
    <message>
        <source>Now listening on port %1</source>
        <translation>Lauscht jetzt auf Port %1</translation>
    </message>
</context>
<context>
    <name>MessageRowsView</name>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>Ausblenden</translation>
    </message>
</context>
<context>
    <name>NudgeNotification</name>
    <message>
        <source>Today: %1 of %2</source>
        <translation>Heute: %1 von %2</translation>
    </message>
    <message>
        <source>Open Brisklet</source>
        <translation>Brisklet öffnen</translation>
    </message>
    <message>
        <source>Snooze 30 minutes</source>
        <translation>30 Minuten schlummern</translation>
    </message>
</context>
<context>
    <name>OnboardingView</name>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Quit Brisklet</source>
        <translation>Brisklet beenden</translation>
    </message>
    <message>
        <source>Brisklet</source>
        <translation>Brisklet</translation>
    </message>
    <message>
        <source>Welcome to Brisklet</source>
        <translation>Willkommen bei Brisklet</translation>
    </message>
    <message>
        <source>Turn your AI agent&apos;s dead time into tiny wins. Brisklet nudges you to do a quick activity while your agent works.</source>
        <translation>Machen Sie aus der Wartezeit Ihres KI-Agenten kleine Erfolge. Brisklet erinnert Sie an eine kurze Aktivität, während Ihr Agent arbeitet.</translation>
    </message>
    <message>
        <source>Get started</source>
        <translation>Los geht’s</translation>
    </message>
    <message>
        <source>Connect your agents</source>
        <translation>Agenten verbinden</translation>
    </message>
    <message>
        <source>Brisklet installs a small hook so your agent can signal when it starts working.</source>
        <translation>Brisklet installiert einen kleinen Hook, damit Ihr Agent melden kann, wann er zu arbeiten beginnt.</translation>
    </message>
    <message>
        <source>Install hooks</source>
        <translation>Hooks installieren</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Choose your activities</source>
        <translation>Aktivitäten auswählen</translation>
    </message>
    <message>
        <source>What you&apos;ll do while your agent works — edit, add or remove. Doesn&apos;t have to be sport.</source>
        <translation>Was Sie tun, während Ihr Agent arbeitet – bearbeiten, hinzufügen oder entfernen. Es muss kein Sport sein.</translation>
    </message>
    <message>
        <source>Add at least one valid activity to continue.</source>
        <translation>Fügen Sie mindestens eine gültige Aktivität hinzu, um fortzufahren.</translation>
    </message>
    <message>
        <source>You&apos;re all set</source>
        <translation>Alles bereit</translation>
    </message>
    <message>
        <source>Brisklet lives in your tray. It&apos;ll nudge you when your agent starts working.</source>
        <translation>Brisklet wohnt im Infobereich und erinnert Sie, sobald Ihr Agent zu arbeiten beginnt.</translation>
    </message>
    <message>
        <source>Start Brisklet</source>
        <translation>Brisklet starten</translation>
    </message>
    <message>
        <source>How should a nudge reach you?</source>
        <translation>Wie soll eine Erinnerung Sie erreichen?</translation>
    </message>
    <message>
        <source>Codex connected — run /hooks in Codex to trust it</source>
        <translation>Codex verbunden – führen Sie /hooks in Codex aus, um ihm zu vertrauen</translation>
    </message>
    <message>
        <source>%1 connected</source>
        <translation>%1 verbunden</translation>
    </message>
    <message>
        <source>No agent detected — you can connect one later</source>
        <translation>Kein Agent gefunden – Sie können später einen verbinden</translation>
    </message>
    <message>
        <source>A new port or token never changes it, so Codex&apos;s trust stays.</source>
        <translation>Ein neuer Port oder Token ändert ihn nie, das Vertrauen in Codex bleibt also bestehen.</translation>
    </message>
</context>
<context>
    <name>OnboardingWindowController</name>
    <message>
        <source>Welcome to Brisklet</source>
        <translation>Willkommen bei Brisklet</translation>
    </message>
</context>
<context>
    <name>OverlayView</name>
    <message>
        <source>Time to move!</source>
        <translation>Zeit für Bewegung!</translation>
    </message>
    <message>
        <source>Snooze</source>
        <translation>Schlummern</translation>
    </message>
    <message>
        <source>done</source>
        <translation>erledigt</translation>
    </message>
</context>
<context>
    <name>OwnFileAgent</name>
    <message>
        <source>cannot remove %1: %2</source>
        <translation>%1 kann nicht entfernt werden: %2</translation>
    </message>
</context>
<context>
    <name>RuntimeFolder</name>
    <message>
        <source>%1 is not a folder</source>
        <translation>%1 ist kein Ordner</translation>
    </message>
    <message>
        <source>%1 cannot be made: %2</source>
        <translation>%1 lässt sich nicht anlegen: %2</translation>
    </message>
    <message>
        <source>%1 belongs to another user</source>
        <translation>%1 gehört einem anderen Benutzer</translation>
    </message>
    <message>
        <source>%1 cannot be closed to others: %2</source>
        <translation>%1 lässt sich nicht für andere sperren: %2</translation>
    </message>
    <message>
        <source>there is no private folder for the hooks&apos; socket</source>
        <translation>es gibt keinen privaten Ordner für den Socket der Hooks</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>Discreet (notification)</source>
        <translation>Dezent (Benachrichtigung)</translation>
    </message>
    <message>
        <source>Overlay (floating card)</source>
        <translation>Überlagerung (schwebende Karte)</translation>
    </message>
</context>
<context>
    <name>SettingsWindowController</name>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Activities</source>
        <translation>Aktivitäten</translation>
    </message>
    <message>
        <source>Hooks</source>
        <translation>Hooks</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
</context>
<context>
    <name>SnoozeOption</name>
    <message>
        <source>30 minutes</source>
        <translation>30 Minuten</translation>
    </message>
    <message>
        <source>1 hour</source>
        <translation>1 Stunde</translation>
    </message>
    <message>
        <source>Until tomorrow</source>
        <translation>Bis morgen</translation>
    </message>
</context>
<context>
    <name>StatisticsView</name>
    <message>
        <source>Export CSV</source>
        <translation>CSV exportieren</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV-Dateien (*.csv)</translation>
    </message>
    <message>
        <source>Statistics</source>
        <translation>Statistik</translation>
    </message>
    <message>
        <source>Export CSV…</source>
        <translation>CSV exportieren …</translation>
    </message>
    <message>
        <source>No activities yet</source>
        <translation>Noch keine Aktivitäten</translation>
    </message>
    <message>
        <source>Add some activities in Settings to start tracking your progress.</source>
        <translation>Fügen Sie in den Einstellungen Aktivitäten hinzu, um Ihren Fortschritt zu verfolgen.</translation>
    </message>
    <message>
        <source>Current streak</source>
        <translation>Aktuelle Serie</translation>
    </message>
    <message>
        <source>Longest streak</source>
        <translation>Längste Serie</translation>
    </message>
    <message>
        <source>Days tracked</source>
        <translation>Erfasste Tage</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>Heute</translation>
    </message>
    <message>
        <source>Agent turns</source>
        <translation>Agenten-Durchläufe</translation>
    </message>
    <message>
        <source>Nudges answered</source>
        <translation>Beantwortete Erinnerungen</translation>
    </message>
    <message>
        <source>Last %1 days</source>
        <translation>Letzte %1 Tage</translation>
    </message>
    <message>
        <source>By activity</source>
        <translation>Nach Aktivität</translation>
    </message>
    <message>
        <source>No completed activities in this period yet.</source>
        <translation>In diesem Zeitraum noch keine erledigten Aktivitäten.</translation>
    </message>
    <message>
        <source>Your history builds day by day. The charts fill in as you complete daily goals — check back tomorrow to see trends.</source>
        <translation>Ihr Verlauf wächst Tag für Tag. Die Diagramme füllen sich, wenn Sie Tagesziele erreichen – schauen Sie morgen wieder vorbei, um Entwicklungen zu sehen.</translation>
    </message>
    <message>
        <source>Every goal met</source>
        <translation>Alle Ziele erreicht</translation>
    </message>
    <message>
        <source>Completion</source>
        <translation>Erfüllung</translation>
    </message>
    <message>
        <source>Day</source>
        <translation>Tag</translation>
    </message>
    <message>
        <source>Daily completion, last %1 days</source>
        <translation>Tägliche Erfüllung, letzte %1 Tage</translation>
    </message>
    <message>
        <source>Total</source>
        <translation>Gesamt</translation>
    </message>
    <message>
        <source>Activity</source>
        <translation>Aktivität</translation>
    </message>
    <message>
        <source>Total per activity</source>
        <translation>Gesamt pro Aktivität</translation>
    </message>
    <message>
        <source>with activity</source>
        <translation>mit Aktivität</translation>
    </message>
    <message>
        <source>of goals</source>
        <translation>der Ziele</translation>
    </message>
    <message>
        <source>%1 of tracked days hit every goal</source>
        <translation>An %1 der erfassten Tage alle Ziele erreicht</translation>
    </message>
    <message>
        <source>started by your agents</source>
        <translation>von Ihren Agenten gestartet</translation>
    </message>
    <message>
        <source>no nudges yet</source>
        <translation>noch keine Erinnerungen</translation>
    </message>
    <message numerus="yes">
        <source>%1 of %2 nudge(s)</source>
        <translation>
            <numerusform>%1 von %2 Erinnerung</numerusform>
            <numerusform>%1 von %2 Erinnerungen</numerusform>
        </translation>
    </message>
    <message>
        <source>Couldn&apos;t export the statistics: %1</source>
        <translation>Die Statistik konnte nicht exportiert werden: %1</translation>
    </message>
    <message>
        <source>Exported to %1</source>
        <translation>Exportiert nach %1</translation>
    </message>
    <message>
        <source>MMM d</source>
        <extracomment>How a day of the chart is written (QDate&apos;s format: month abbreviated, day).</extracomment>
        <translation>d. MMM</translation>
    </message>
    <message>
        <source>day</source>
        <translation>Tag</translation>
    </message>
    <message>
        <source>days</source>
        <translation>Tage</translation>
    </message>
</context>
<context>
    <name>StatisticsWindowController</name>
    <message>
        <source>Brisklet Statistics</source>
        <translation>Brisklet-Statistik</translation>
    </message>
    <message>
        <source>Statistics</source>
        <translation>Statistik</translation>
    </message>
</context>
<context>
    <name>StatusIcon</name>
    <message>
        <source>Brisklet</source>
        <translation>Brisklet</translation>
    </message>
    <message>
        <source>Brisklet is disabled</source>
        <translation>Brisklet ist ausgeschaltet</translation>
    </message>
    <message>
        <source>Brisklet — %1</source>
        <translation>Brisklet – %1</translation>
    </message>
    <message>
        <source>Snoozed</source>
        <translation>Schlummert</translation>
    </message>
    <message>
        <source>Brisklet — Daily goals reached</source>
        <translation>Brisklet – Tagesziele erreicht</translation>
    </message>
</context>
<context>
    <name>StatusItemController</name>
    <message>
        <source>Open Brisklet</source>
        <translation>Brisklet öffnen</translation>
    </message>
    <message>
        <source>Snooze</source>
        <translation>Schlummern</translation>
    </message>
    <message>
        <source>Wake up</source>
        <translation>Aufwecken</translation>
    </message>
    <message>
        <source>Brisklet enabled</source>
        <translation>Brisklet eingeschaltet</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Statistics</source>
        <translation>Statistik</translation>
    </message>
    <message>
        <source>Test alert</source>
        <translation>Test-Erinnerung</translation>
    </message>
    <message>
        <source>Quit Brisklet</source>
        <translation>Brisklet beenden</translation>
    </message>
    <message>
        <source>No test alert</source>
        <translation>Keine Test-Erinnerung</translation>
    </message>
</context>
<context>
    <name>StepIndicator</name>
    <message>
        <source>Step %1 of %2</source>
        <translation>Schritt %1 von %2</translation>
    </message>
</context>
<context>
    <name>Store</name>
    <message>
        <source>Push-ups</source>
        <translation>Liegestütze</translation>
    </message>
    <message>
        <source>no data folder</source>
        <translation>kein Datenordner</translation>
    </message>
    <message>
        <source>an unreadable state file could not be set aside</source>
        <translation>eine unlesbare Zustandsdatei konnte nicht beiseitegelegt werden</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Brisklet: no graphical session to show in (neither DISPLAY nor WAYLAND_DISPLAY is set)</source>
        <translation>Brisklet: keine grafische Sitzung, in der es sich zeigen kann (weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt)</translation>
    </message>
</context>
</TS>
