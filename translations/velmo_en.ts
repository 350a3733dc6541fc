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
    <name>LanguageMenu</name>
    <message>
        <source>Automatisch</source>
        <translation>Automatic</translation>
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
        <source>Analyse</source>
        <translation>Analysis</translation>
    </message>
    <message>
        <source>Editor</source>
        <translation>Editor</translation>
    </message>
    <message>
        <source>Beeld</source>
        <translation>View</translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation>Toolbar</translation>
    </message>
    <message>
        <source>Statusbar</source>
        <translation>Status bar</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>Calibreren</source>
        <translation>Calibrate</translation>
    </message>
    <message>
        <source>Hoofdmenu</source>
        <translation>Main menu</translation>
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
</context>
<context>
    <name>Messages</name>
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
        <source>Open error (LoadScala)</source>
        <translation>Open error (LoadScala)</translation>
    </message>
    <message>
        <source>File could not be written</source>
        <translation>File could not be written</translation>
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
    <name>SettingsTable</name>
    <message>
        <source>Systeem vast</source>
        <translation>Temperament locked</translation>
    </message>
    <message>
        <source>A vast</source>
        <translation>A locked</translation>
    </message>
    <message>
        <source>Temperatuur vast</source>
        <translation>Temperature locked</translation>
    </message>
    <message>
        <source> °C.</source>
        <translation> °C</translation>
    </message>
    <message>
        <source>Vochtigheid vast</source>
        <translation>Humidity locked</translation>
    </message>
    <message>
        <source> % rv.</source>
        <translation> % RH</translation>
    </message>
    <message>
        <source>Luchtdruk vast</source>
        <translation>Air pressure locked</translation>
    </message>
    <message>
        <source> hPa.</source>
        <translation> hPa</translation>
    </message>
    <message>
        <source>Bits vast</source>
        <translation>Bits locked</translation>
    </message>
    <message>
        <source>Mono / Stereo vast</source>
        <translation>Mono / Stereo locked</translation>
    </message>
    <message>
        <source>Samplrate vast</source>
        <translation>Sample rate locked</translation>
    </message>
    <message>
        <source>Registersoort vast</source>
        <translation>Kind of stop locked</translation>
    </message>
    <message>
        <source>Voetmaat vast</source>
        <translation>Footage locked</translation>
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
        <source>Systeem</source>
        <translation>Temperament</translation>
    </message>
    <message>
        <source>Nieuw</source>
        <translation>New</translation>
    </message>
    <message>
        <source>Opslaan</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Opslaan als...</source>
        <translation>Save as...</translation>
    </message>
    <message>
        <source>Pagina instellen...</source>
        <translation>Page setup...</translation>
    </message>
    <message>
        <source>Afdrukken...</source>
        <translation>Print...</translation>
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
