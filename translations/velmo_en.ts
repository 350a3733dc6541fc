<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="nl_NL">
<context>
    <name>Analyse</name>
    <message>
        <source>Analyse</source>
        <translation>Analysis</translation>
    </message>
</context>
<context>
    <name>BeatTexts</name>
    <message>
        <source>Kwinten</source>
        <translation>Fifths</translation>
    </message>
    <message>
        <source>Kwarten</source>
        <translation>Fourths</translation>
    </message>
    <message>
        <source>Grote tertsen</source>
        <translation>Major thirds</translation>
    </message>
    <message>
        <source>Kleine tertsen</source>
        <translation>Minor thirds</translation>
    </message>
    <message>
        <source>Grote sexten</source>
        <translation>Major sixths</translation>
    </message>
    <message>
        <source>Zwevingen per seconde, %1 (+ wijd, - nauw)</source>
        <translation>Beats per second, %1 (+ wide, - narrow)</translation>
    </message>
</context>
<context>
    <name>BeatsView</name>
    <message>
        <source>Zwevingen</source>
        <translation>Beats</translation>
    </message>
    <message>
        <source>&amp;Octaaf:</source>
        <translation>&amp;Octave:</translation>
    </message>
    <message>
        <source>&amp;Volgt de klinkende toets</source>
        <translation>&amp;Follows the sounding key</translation>
    </message>
    <message>
        <source>/s</source>
        <translation>/s</translation>
    </message>
    <message>
        <source>Geen zwevingen: het octaaf ligt niet binnen het klavier</source>
        <translation>No beats: the octave does not lie within the manual</translation>
    </message>
    <message>
        <source>%1 cent van rein</source>
        <translation>%1 cents from pure</translation>
    </message>
</context>
<context>
    <name>BigView</name>
    <message>
        <source>Groot beeld</source>
        <translation>Big view</translation>
    </message>
    <message>
        <source>celeste</source>
        <translation>celeste</translation>
    </message>
</context>
<context>
    <name>CelesteBanner</name>
    <message>
        <source>%1 aan: de referentietoon klinkt verstemd</source>
        <translation>%1 on: the reference tone sounds detuned</translation>
    </message>
</context>
<context>
    <name>CelesteDialog</name>
    <message>
        <source>Celeste</source>
        <translation>Celeste</translation>
    </message>
    <message>
        <source>Verstemt de referentietoon, om een celeste (zwevend register) tegen te stemmen.
In hertz blijft de zweving over het hele klavier gelijk.</source>
        <translation>Detunes the reference tone, to tune a celeste (a beating stop) against it.
In hertz the beat stays the same across the whole manual.</translation>
    </message>
    <message>
        <source>&amp;Uit</source>
        <translation>&amp;Off</translation>
    </message>
    <message>
        <source>&amp;Zwevingen per seconde:</source>
        <translation>&amp;Beats per second:</translation>
    </message>
    <message>
        <source>&amp;Cent:</source>
        <translation>&amp;Cents:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Annuleren</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Footages</name>
    <message>
        <source>Zet klavier op 16 voets toonhoogte</source>
        <translation>Set the manual to 16&apos; pitch</translation>
    </message>
    <message>
        <source>16 vt.</source>
        <translation>16 ft.</translation>
    </message>
    <message>
        <source>Zet klavier op 8 voets toonhoogte</source>
        <translation>Set the manual to 8&apos; pitch</translation>
    </message>
    <message>
        <source>8 vt.</source>
        <translation>8 ft.</translation>
    </message>
    <message>
        <source>Zet klavier op 4 voets toonhoogte</source>
        <translation>Set the manual to 4&apos; pitch</translation>
    </message>
    <message>
        <source>4 vt.</source>
        <translation>4 ft.</translation>
    </message>
    <message>
        <source>Zet klavier op 2 2/3 voets toonhoogte (Kwint)</source>
        <translation>Set the manual to 2 2/3&apos; pitch (quint)</translation>
    </message>
    <message>
        <source>Zet klavier op 2 voets toonhoogte</source>
        <translation>Set the manual to 2&apos; pitch</translation>
    </message>
    <message>
        <source>2 vt.</source>
        <translation>2 ft.</translation>
    </message>
    <message>
        <source>Zet klavier op 1 3/5 voets toonhoogte (Terts)</source>
        <translation>Set the manual to 1 3/5&apos; pitch (tierce)</translation>
    </message>
    <message>
        <source>Zet klavier op 1 1/3 voets toonhoogte (Kwint)</source>
        <translation>Set the manual to 1 1/3&apos; pitch (quint)</translation>
    </message>
    <message>
        <source>Zet klavier op 1 voets toonhoogte</source>
        <translation>Set the manual to 1&apos; pitch</translation>
    </message>
    <message>
        <source>1 vt.</source>
        <translation>1 ft.</translation>
    </message>
</context>
<context>
    <name>KeyCommands</name>
    <message>
        <source>Spatie</source>
        <translation>Space</translation>
    </message>
    <message>
        <source>toon aan (de laatste toets, eerst a&apos;) of uit</source>
        <translation>tone on (the last key, a&apos; at first) or off</translation>
    </message>
    <message>
        <source>Enter</source>
        <translation>Enter</translation>
    </message>
    <message>
        <source>toon aan: de klinkende of laatste toets, eerst a&apos;</source>
        <translation>tone on: the sounding or last key, a&apos; at first</translation>
    </message>
    <message>
        <source>Esc</source>
        <translation>Esc</translation>
    </message>
    <message>
        <source>toon uit</source>
        <translation>tone off</translation>
    </message>
    <message>
        <source>C in het octaaf van de toon</source>
        <translation>C in the octave of the tone</translation>
    </message>
    <message>
        <source>Shift+C</source>
        <translation>Shift+C</translation>
    </message>
    <message>
        <source>Cis in het octaaf van de toon</source>
        <translation>C sharp in the octave of the tone</translation>
    </message>
    <message>
        <source>D in het octaaf van de toon</source>
        <translation>D in the octave of the tone</translation>
    </message>
    <message>
        <source>Shift+D</source>
        <translation>Shift+D</translation>
    </message>
    <message>
        <source>Dis in het octaaf van de toon</source>
        <translation>D sharp in the octave of the tone</translation>
    </message>
    <message>
        <source>E in het octaaf van de toon</source>
        <translation>E in the octave of the tone</translation>
    </message>
    <message>
        <source>F in het octaaf van de toon</source>
        <translation>F in the octave of the tone</translation>
    </message>
    <message>
        <source>Shift+F</source>
        <translation>Shift+F</translation>
    </message>
    <message>
        <source>Fis in het octaaf van de toon</source>
        <translation>F sharp in the octave of the tone</translation>
    </message>
    <message>
        <source>G in het octaaf van de toon</source>
        <translation>G in the octave of the tone</translation>
    </message>
    <message>
        <source>Shift+G</source>
        <translation>Shift+G</translation>
    </message>
    <message>
        <source>Gis in het octaaf van de toon</source>
        <translation>G sharp in the octave of the tone</translation>
    </message>
    <message>
        <source>A in het octaaf van de toon</source>
        <translation>A in the octave of the tone</translation>
    </message>
    <message>
        <source>Shift+A</source>
        <translation>Shift+A</translation>
    </message>
    <message>
        <source>Ais in het octaaf van de toon</source>
        <translation>A sharp in the octave of the tone</translation>
    </message>
    <message>
        <source>H of B</source>
        <translation>B or H</translation>
    </message>
    <message>
        <source>H in het octaaf van de toon</source>
        <translation>B in the octave of the tone</translation>
    </message>
    <message>
        <source>Page Up</source>
        <translation>Page Up</translation>
    </message>
    <message>
        <source>een octaaf hoger</source>
        <translation>an octave higher</translation>
    </message>
    <message>
        <source>Page Down</source>
        <translation>Page Down</translation>
    </message>
    <message>
        <source>een octaaf lager</source>
        <translation>an octave lower</translation>
    </message>
    <message>
        <source>Pijl rechts of omhoog</source>
        <translation>Right or Up arrow</translation>
    </message>
    <message>
        <source>een halve toon hoger</source>
        <translation>a semitone higher</translation>
    </message>
    <message>
        <source>Pijl links of omlaag</source>
        <translation>Left or Down arrow</translation>
    </message>
    <message>
        <source>een halve toon lager</source>
        <translation>a semitone lower</translation>
    </message>
    <message>
        <source>Groot beeld op het hele scherm, en terug</source>
        <translation>Big view on the full screen, and back</translation>
    </message>
    <message>
        <source>Ctrl+L</source>
        <translation>Ctrl+L</translation>
    </message>
    <message>
        <source>luisteren aan of uit: de gekozen toets wordt het doel voor de pijp</source>
        <translation>listening on or off: the chosen key becomes the target for the pipe</translation>
    </message>
    <message>
        <source>Ctrl+T</source>
        <translation>Ctrl+T</translation>
    </message>
    <message>
        <source>neem de toonhoogte van de gehoorde pijp over als A</source>
        <translation>take over the pitch of the pipe heard as A</translation>
    </message>
    <message>
        <source>de lijst van sneltoetsen</source>
        <translation>the list of shortcuts</translation>
    </message>
</context>
<context>
    <name>LanguageMenu</name>
    <message>
        <source>&amp;Automatisch</source>
        <translation>&amp;Automatic</translation>
    </message>
</context>
<context>
    <name>ListenController</name>
    <message>
        <source>&amp;Luisteren</source>
        <translation>&amp;Listen</translation>
    </message>
    <message>
        <source>Neem toonhoogte &amp;over</source>
        <translation>&amp;Take over the pitch</translation>
    </message>
    <message>
        <source>&amp;Invoer</source>
        <translation>&amp;Input</translation>
    </message>
    <message>
        <source>Luisteren</source>
        <translation>Listening</translation>
    </message>
    <message>
        <source>Kies een toets om tegen te luisteren</source>
        <translation>Choose a key to listen against</translation>
    </message>
    <message>
        <source>Geen toonhoogte gehoord: A niet veranderd</source>
        <translation>No pitch heard: A not changed</translation>
    </message>
    <message>
        <source>Toonhoogte nog niet vast: A niet veranderd</source>
        <translation>Pitch not yet steady: A not changed</translation>
    </message>
    <message>
        <source>A op %1 Hz gezet; verschil nog %2</source>
        <translation>A set to %1 Hz; difference left %2</translation>
    </message>
    <message>
        <source>Niet aanwezig: %1</source>
        <translation>Not present: %1</translation>
    </message>
    <message>
        <source>Geen geluidsbronnen</source>
        <translation>No sound sources</translation>
    </message>
    <message>
        <source>Geluidsbronnen worden gezocht</source>
        <translation>Looking for sound sources</translation>
    </message>
    <message>
        <source>%1 (standaard)</source>
        <translation>%1 (default)</translation>
    </message>
    <message>
        <source>Gekozen invoer %1 is er niet: de standaardinvoer wordt gebruikt</source>
        <translation>Chosen input %1 is not there: the default input is used</translation>
    </message>
</context>
<context>
    <name>ListenView</name>
    <message>
        <source> cent</source>
        <translation> cent</translation>
    </message>
    <message>
        <source> zw/s</source>
        <translation> beats/s</translation>
    </message>
    <message>
        <source>octaaf</source>
        <translation>octave</translation>
    </message>
    <message>
        <source>twee octaven</source>
        <translation>two octaves</translation>
    </message>
    <message>
        <source>duodecime</source>
        <translation>twelfth</translation>
    </message>
    <message>
        <source>duodecime en octaaf</source>
        <translation>twelfth and octave</translation>
    </message>
    <message>
        <source>duodecime en twee octaven</source>
        <translation>twelfth and two octaves</translation>
    </message>
    <message>
        <source>kwint</source>
        <translation>fifth</translation>
    </message>
    <message>
        <source>kwart</source>
        <translation>fourth</translation>
    </message>
    <message>
        <source> hoger</source>
        <translation> higher</translation>
    </message>
    <message>
        <source> lager</source>
        <translation> lower</translation>
    </message>
    <message>
        <source>Geen toonhoogte gehoord</source>
        <translation>No pitch heard</translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <source>Toon en frekwentie</source>
        <translation>Tone and frequency</translation>
    </message>
    <message>
        <source>Systeem</source>
        <translation>Temperament</translation>
    </message>
    <message>
        <source>Scl bestanden (*.scl)</source>
        <translation>Scl files (*.scl)</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>Klik links op een toets
Klik rechts voor toon uit.</source>
        <translation>Left-click a key
Right-click to stop the tone.</translation>
    </message>
    <message>
        <source>Klik rechts voor meeer opties</source>
        <translation>Right-click for more options</translation>
    </message>
    <message>
        <source>Zet Stemregister op %1</source>
        <translation>Set the stop to %1</translation>
    </message>
    <message>
        <source>Systeem (Temperament)</source>
        <translation>Temperament (tuning system)</translation>
    </message>
    <message>
        <source>A</source>
        <translation>A</translation>
    </message>
    <message>
        <source>A=...Hz</source>
        <translation>A=...Hz</translation>
    </message>
    <message>
        <source>Temp</source>
        <translation>Temp</translation>
    </message>
    <message>
        <source>Omgevingstemperatuur in °C.</source>
        <translation>Ambient temperature in °C</translation>
    </message>
    <message>
        <source>RV</source>
        <translation>RH</translation>
    </message>
    <message>
        <source>Relatieve luchtvochtigheid</source>
        <translation>Relative humidity</translation>
    </message>
    <message>
        <source>Luchtdruk</source>
        <translation>Pressure</translation>
    </message>
    <message>
        <source>Luchtdruk in hPa</source>
        <translation>Air pressure in hPa</translation>
    </message>
    <message>
        <source>Bits</source>
        <translation>Bits</translation>
    </message>
    <message>
        <source>Bits per sample</source>
        <translation>Bits per sample</translation>
    </message>
    <message>
        <source>MS</source>
        <translation>MS</translation>
    </message>
    <message>
        <source>Mono / Stereo</source>
        <translation>Mono / Stereo</translation>
    </message>
    <message>
        <source>Samplerate</source>
        <translation>Sample rate</translation>
    </message>
    <message>
        <source>Samples per seconde</source>
        <translation>Samples per second</translation>
    </message>
    <message>
        <source>Golfvorm</source>
        <translation>Waveform</translation>
    </message>
    <message>
        <source>Soort register</source>
        <translation>Kind of stop</translation>
    </message>
    <message>
        <source>Voet</source>
        <translation>Footage</translation>
    </message>
    <message>
        <source>Voetmaat</source>
        <translation>Footage</translation>
    </message>
    <message>
        <source>Calibreren (A = ...)</source>
        <translation>Calibrate (A = ...)</translation>
    </message>
    <message>
        <source>Paneeltip</source>
        <translation>Panel tip</translation>
    </message>
    <message>
        <source>Klik links op een toets: toon aan,
Klik rechts: toon uit.</source>
        <translation>Left-click a key: tone on,
Right-click: tone off.</translation>
    </message>
    <message>
        <source>&amp;Analyse</source>
        <translation>&amp;Analysis</translation>
    </message>
    <message>
        <source>&amp;Editor</source>
        <translation>&amp;Editor</translation>
    </message>
    <message>
        <source>&amp;Zwevingen</source>
        <translation>Beat&amp;s</translation>
    </message>
    <message>
        <source>&amp;Celeste...</source>
        <translation>&amp;Celeste...</translation>
    </message>
    <message>
        <source>&amp;Beeld</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>&amp;Toolbar</source>
        <translation>&amp;Toolbar</translation>
    </message>
    <message>
        <source>&amp;Statusbar</source>
        <translation>&amp;Status bar</translation>
    </message>
    <message>
        <source>&amp;Volume</source>
        <translation>&amp;Volume</translation>
    </message>
    <message>
        <source>&amp;Calibreren</source>
        <translation>&amp;Calibrate</translation>
    </message>
    <message>
        <source>&amp;Groot beeld</source>
        <translation>&amp;Big view</translation>
    </message>
    <message>
        <source>Groot beeld, &amp;hele scherm</source>
        <translation>Big view, &amp;full screen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>&amp;Sneltoetsen</source>
        <translation>&amp;Shortcuts</translation>
    </message>
    <message>
        <source>&amp;Hoofdmenu</source>
        <translation>&amp;Main menu</translation>
    </message>
    <message>
        <source>Vol&amp;ume</source>
        <translation>Vol&amp;ume</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>Temperatuur buiten bereik
Omgevingscorrectie genegeerd</source>
        <translation>Temperature out of range
Climate correction ignored</translation>
    </message>
    <message>
        <source>Selecteer eerst een toon om te wijzigen</source>
        <translation>First select a note to change</translation>
    </message>
    <message>
        <source>Fout</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>File could not be opened</source>
        <translation>File could not be opened</translation>
    </message>
    <message>
        <source>Wilt u de wijzigingen opslaan?</source>
        <translation>Do you want to save the changes?</translation>
    </message>
    <message>
        <source>Print mislukt</source>
        <translation>Printing failed</translation>
    </message>
    <message>
        <source>Illegal parameter</source>
        <translation>Illegal parameter</translation>
    </message>
    <message>
        <source>Instellingen niet opgeslagen: het instellingenbestand is niet schrijfbaar</source>
        <translation>Settings not saved: the settings file is not writable</translation>
    </message>
    <message>
        <source>Opgeslagen A onbruikbaar
Standaardwaarde 440 Hz gebruikt</source>
        <translation>Stored A unusable
Default value 440 Hz used</translation>
    </message>
    <message>
        <source>Opgeslagen temperatuur onbruikbaar
Standaardwaarde 20 °C. gebruikt</source>
        <translation>Stored temperature unusable
Default value 20 °C used</translation>
    </message>
    <message>
        <source>Opgeslagen vochtigheid onbruikbaar
Standaardwaarde 60 % rv. gebruikt</source>
        <translation>Stored humidity unusable
Default value 60 % RH used</translation>
    </message>
    <message>
        <source>Opgeslagen luchtdruk onbruikbaar
Standaardwaarde 1000 hPa. gebruikt</source>
        <translation>Stored air pressure unusable
Default value 1000 hPa used</translation>
    </message>
    <message>
        <source>Opgeslagen voetmaat onbruikbaar
Standaardwaarde 8 vt. gebruikt</source>
        <translation>Stored footage unusable
Default value 8 ft. used</translation>
    </message>
    <message>
        <source>Geen invoer: de geluidsserver is niet bereikbaar</source>
        <translation>No input: the sound server cannot be reached</translation>
    </message>
    <message>
        <source>Geen invoer: de geluidsserver reageert niet</source>
        <translation>No input: the sound server does not answer</translation>
    </message>
    <message>
        <source>Geen invoer: de gekozen geluidsbron is er niet</source>
        <translation>No input: the chosen sound source is not there</translation>
    </message>
    <message>
        <source>Geen geluid: de geluidsserver is niet bereikbaar</source>
        <translation>No sound: the sound server cannot be reached</translation>
    </message>
    <message>
        <source>Geen geluid: de geluidsserver reageert niet</source>
        <translation>No sound: the sound server does not answer</translation>
    </message>
    <message>
        <source>De gekozen taal geldt vanaf de volgende start.</source>
        <translation>The chosen language takes effect at the next start.</translation>
    </message>
</context>
<context>
    <name>PageSetupDialog</name>
    <message>
        <source>Pagina instellen</source>
        <translation>Page Setup</translation>
    </message>
    <message>
        <source>Staand</source>
        <translation>Portrait</translation>
    </message>
    <message>
        <source>Liggend</source>
        <translation>Landscape</translation>
    </message>
    <message>
        <source>Papierformaat:</source>
        <translation>Paper size:</translation>
    </message>
    <message>
        <source>Afdrukstand:</source>
        <translation>Orientation:</translation>
    </message>
    <message>
        <source>Linkermarge:</source>
        <translation>Left margin:</translation>
    </message>
    <message>
        <source>Bovenmarge:</source>
        <translation>Top margin:</translation>
    </message>
    <message>
        <source>Rechtermarge:</source>
        <translation>Right margin:</translation>
    </message>
    <message>
        <source>Ondermarge:</source>
        <translation>Bottom margin:</translation>
    </message>
</context>
<context>
    <name>SettingsModel</name>
    <message>
        <source>Celeste %1</source>
        <translation>Celeste %1</translation>
    </message>
</context>
<context>
    <name>SettingsTable</name>
    <message>
        <source> °C.</source>
        <translation> °C</translation>
    </message>
    <message>
        <source> % rv.</source>
        <translation> % RH</translation>
    </message>
    <message>
        <source> hPa.</source>
        <translation> hPa</translation>
    </message>
    <message>
        <source>S&amp;ysteem vast</source>
        <translation>Temperame&amp;nt locked</translation>
    </message>
    <message>
        <source>&amp;A vast</source>
        <translation>&amp;A locked</translation>
    </message>
    <message>
        <source>T&amp;emperatuur vast</source>
        <translation>Temp&amp;erature locked</translation>
    </message>
    <message>
        <source>V&amp;ochtigheid vast</source>
        <translation>&amp;Humidity locked</translation>
    </message>
    <message>
        <source>&amp;Luchtdruk vast</source>
        <translation>Air &amp;pressure locked</translation>
    </message>
    <message>
        <source>&amp;Bits vast</source>
        <translation>&amp;Bits locked</translation>
    </message>
    <message>
        <source>&amp;Mono / Stereo vast</source>
        <translation>Mono / Ste&amp;reo locked</translation>
    </message>
    <message>
        <source>Sam&amp;plrate vast</source>
        <translation>Samp&amp;le rate locked</translation>
    </message>
    <message>
        <source>&amp;Registersoort vast</source>
        <translation>&amp;Kind of stop locked</translation>
    </message>
    <message>
        <source>&amp;Voetmaat vast</source>
        <translation>&amp;Footage locked</translation>
    </message>
</context>
<context>
    <name>ShortcutsWindow</name>
    <message>
        <source>Sneltoetsen</source>
        <translation>Shortcuts</translation>
    </message>
    <message>
        <source>Toets</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>Wat het doet</source>
        <translation>What it does</translation>
    </message>
    <message>
        <source>Alt met de onderstreepte letter opent een menu; in een menu kiest de onderstreepte letter het item.</source>
        <translation>Alt with the underlined letter opens a menu; in a menu the underlined letter chooses the item.</translation>
    </message>
</context>
<context>
    <name>TemperamentModel</name>
    <message>
        <source>Error reading Scala file
Please select a valid scale</source>
        <translation>Error reading Scala file
Please select a valid scale</translation>
    </message>
    <message>
        <source>Reset to Evenredig</source>
        <translation>Reset to Evenredig</translation>
    </message>
    <message>
        <source>Error reading Scala file</source>
        <translation>Error reading Scala file</translation>
    </message>
</context>
<context>
    <name>Userscale</name>
    <message>
        <source>Cis/Des</source>
        <translation>C#/Db</translation>
    </message>
    <message>
        <source>Dis/Es</source>
        <translation>D#/Eb</translation>
    </message>
    <message>
        <source>Fis/Ges</source>
        <translation>F#/Gb</translation>
    </message>
    <message>
        <source>Gis/As</source>
        <translation>G#/Ab</translation>
    </message>
    <message>
        <source>Ais/Bes</source>
        <translation>A#/Bb</translation>
    </message>
    <message>
        <source>H/B</source>
        <translation>B</translation>
    </message>
    <message>
        <source>Systeem editor</source>
        <translation>Temperament editor</translation>
    </message>
    <message>
        <source>Pathname</source>
        <translation>Path name</translation>
    </message>
    <message>
        <source>Beschrijving</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Systeem opslaan</source>
        <translation>Save temperament</translation>
    </message>
    <message>
        <source>scala bestanden (*scl)</source>
        <translation>Scala files (*scl)</translation>
    </message>
    <message>
        <source>Naamloos</source>
        <translation>Untitled</translation>
    </message>
    <message>
        <source>Systeem naam: </source>
        <translation>Temperament name: </translation>
    </message>
    <message>
        <source>Beschrijving: </source>
        <translation>Description: </translation>
    </message>
    <message>
        <source>Definities:</source>
        <translation>Definitions:</translation>
    </message>
    <message>
        <source>&amp;Systeem</source>
        <translation>&amp;Temperament</translation>
    </message>
    <message>
        <source>&amp;Nieuw</source>
        <translation>&amp;New</translation>
    </message>
    <message>
        <source>&amp;Opslaan</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>Opslaan a&amp;ls...</source>
        <translation>Save &amp;as...</translation>
    </message>
    <message>
        <source>&amp;Pagina instellen...</source>
        <translation>Page set&amp;up...</translation>
    </message>
    <message>
        <source>&amp;Afdrukken...</source>
        <translation>&amp;Print...</translation>
    </message>
</context>
<context>
    <name>Waveforms</name>
    <message>
        <source>Fluit</source>
        <translation>Flute</translation>
    </message>
    <message>
        <source>Prestant</source>
        <translation>Principal</translation>
    </message>
    <message>
        <source>Holpijp</source>
        <translation>Gedackt</translation>
    </message>
    <message>
        <source>Regaal</source>
        <translation>Regal</translation>
    </message>
</context>
</TS>
