#pragma once

#include "beats/CelesteOffset.h"
#include "beats/TuningOctave.h"
#include "settings/RegistryIO.h"
#include "settings/SettingsTable.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>

class PitchModel;
class WaveAudio;

// The stored settings in force and the rules for changing them, without any
// window: loading them at start (an unusable pitch setting gives way to its
// default), storing and applying a change, the cycling settings, the locks
// and the view bits, and the texts their panels show. A failed write of the
// settings file is kept as a problem text until a later write succeeds.
// Threading: user-interface thread only.
class SettingsModel : public QObject {
    Q_OBJECT
public:
    // Bits of Views: a set bit shows the element.
    enum ViewBit : uint32_t {
        ViewMenu = 1,
        ViewToolbar = 2,
        ViewStatusbar = 4,
        ViewVolume = 256,
        ViewCalibrate = 512,
        AllViews = 775,
    };

    static constexpr const char* WriteProblemText =
        QT_TRANSLATE_NOOP("Messages", "Instellingen niet opgeslagen: het instellingenbestand is niet schrijfbaar");

    // pitch and wave are not owned and must outlive the model.
    SettingsModel(PitchModel& pitch, WaveAudio& wave, QObject* parent = nullptr);

    void LoadLocks();
    // Reads A, T, H and P and Rank; one that would leave a key without a
    // usable pitch gives way to its default, with a Warning.
    void LoadPitchSettings();
    // Reads Bits, Chan, Srate and Wave and gives them to the tone generator;
    // a value it refuses is reported through Warning.
    void LoadFormat();
    // Reads Views; with no view bit set at all the menu is shown and stored.
    void LoadViews();
    // Reads Listen and Input.
    void LoadListening();
    // Reads the tuning octave of the beat table and the celeste offset; a
    // stored value outside its row's range reads as the default.
    void LoadTuningAids();

    // The octave the beat table covers, as chosen.
    TuningOctave Octave() const;
    // The offset the tone is detuned by; Mode::Off when none.
    CelesteOffset Celeste() const;
    // "Celeste +1.200 Hz" while an offset detunes the tone, else empty. Every
    // change of it comes with Changed(CelesteMode), CelesteHz or CelesteCent.
    QString CelesteText() const;

    // The value in force.
    double Value(SettingsTable::Setting id) const;
    // What the setting's panel shows: the value with its unit, "M"/"S", the
    // stop's name or the footage's text.
    QString Text(SettingsTable::Setting id) const;
    // number followed by the setting's unit.
    static QString WithUnit(SettingsTable::Setting id, const QString& number);

    // Stores value and puts it in force (pitches recomputed, a tone restarted).
    void Apply(SettingsTable::Setting id, double value);
    // Stores the beat table's octave as its two settings.
    void ApplyOctave(const TuningOctave& octave);
    // Stores the three celeste settings and puts the offset in force (the
    // sounding tone restarted once).
    void ApplyCeleste(uint32_t mode, double hertz, double cents);
    // The next value of a cycling setting (Bits, Chan, Srate, Wave, Rank);
    // false for a setting that does not cycle.
    bool Cycle(SettingsTable::Setting id);

    uint32_t Locks() const { return LockBits; }
    bool IsLocked(SettingsTable::Setting id) const;
    void ToggleLock(SettingsTable::Setting id);
    uint32_t Views() const { return ViewBits; }
    bool Shows(uint32_t bit) const { return (ViewBits & bit) != 0; }
    void ToggleView(uint32_t bit);

    // The stored temperament's path as bytes, "Error" when none is stored.
    QByteArray StoredSystem();
    void StoreSystem(const QByteArray& path);

    // Listening instead of sounding the chosen key; Apply(Listen, 0 or 1) switches it.
    bool Listening() const;
    // The sound server's source listened to, as its name's bytes; empty for its default.
    QByteArray Input() const { return InputName; }
    void StoreInput(const QByteArray& name);

    // Empty while the settings file takes every write.
    QString Problem() const { return WriteProblem; }
    // The outcome of a write to the settings file made elsewhere (the editor's).
    void Noted(bool stored);

signals:
    // A setting in force changed: its panel shows Text(id) again.
    void Changed(SettingsTable::Setting id);
    // A stored value was not taken: the message to show.
    void Warning(const QString& text, const QString& caption);
    void ProblemChanged();

private:
    // One cycling setting: the value after current.
    using Next = double (*)(double current);
    static Next CycleOf(SettingsTable::Setting id);

    void Store(SettingsTable::Setting id, double value);
    // Puts value in force; with recompute the pitches and the tone follow.
    void Take(SettingsTable::Setting id, double value, bool recompute);
    // One celeste row into its value, and the offset they make into Pitch.Celeste.
    void TakeCeleste(SettingsTable::Setting id, double value);

    PitchModel& Pitch;
    WaveAudio& Tone;
    RegistryIO Regio;
    uint32_t LockBits = 0;
    uint32_t ViewBits = 65535;
    uint32_t BitsValue = 8;
    uint32_t MSValue = 1;
    QByteArray InputName;
    TuningOctave OctaveValue;
    // The celeste rows as stored; Pitch.Celeste is the offset they make.
    uint32_t CelesteModeValue = 0;
    double CelesteHzValue = 0.0;
    double CelesteCentValue = 0.0;
    QString WriteProblem;
};
