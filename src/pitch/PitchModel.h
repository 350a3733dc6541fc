#pragma once

#include "beats/CelesteOffset.h"
#include "keyboard/Keyboard.h"
#include "settings/SettingsTable.h"
#include "tuning/Notes.h"

#include <cstdint>

class PitchListener;

// Turns the settings in force into the frequency of every key and decides
// which key sounds: the temperament, the reference pitch of a', the footage of
// the rank and the climate at the organ, and the playable limit of the tone.
// Threading: user-interface thread only.
class PitchModel {
public:
    static constexpr int ReferenceKey = 33;  // a'

    // kb and listener are not owned and must outlive the model.
    PitchModel(Keyboard* kb, PitchListener* listener);

    // Recomputes every key's frequency, then MaxKey, then re-sounds KeyOn.
    void ComputeFreqs();
    // The climate correction factor: 1.0 at 20 °C, 60 % and 1000 hPa; 1.0, and
    // the listener told, when T lies outside the table.
    double GetEnvCorr() const;
    // The same without a message: false, and corr 1.0, when T lies outside the table.
    static bool EnvCorr(double T, double H, double P, double* corr);
    // Every key's frequency for a temperament of these ratios (C first) with
    // the reference pitch, footage and climate in force; Compass keys.
    void KeyFrequencies(const double ratios[12], double* freqs) const;
    // The frequency the tone of key KeyNo sounds at: its key frequency with
    // the celeste offset applied.
    double ToneFrequency(int KeyNo) const { return Celeste.Apply(Kb->Freqs[KeyNo]); }
    // Recomputes MaxKey from the tone frequencies, the sample rate and the waveform.
    void GetMaxKey();
    // The keys that can be chosen: those below MaxKey, or while listening the whole manual.
    int32_t ChoosableKeys() const { return Listening ? Compass : MaxKey; }
    // While listening a chosen key is only the pipe's target and the tone does
    // not sound, so the tone's limit does not apply; the manual is drawn anew.
    void SetListening(bool on);
    // Sounds KeyNo, restarts it when it already sounds, or silences the tone
    // when KeyNo is Keyboard::NoKey or not choosable.
    void GotoKey(int KeyNo);

    // True when every key's frequency from the settings in force is finite and
    // above zero. Nothing is shown or sounded.
    bool PitchesUsable() const;
    // The stored settings the pitches are computed from, as bits.
    enum Setting : unsigned { SettingA = 1, SettingT = 2, SettingH = 4, SettingP = 8, SettingRank = 16 };
    // Takes A, T, H, P and RankFactor over one by one in that order (the order
    // of loading), each against those already taken and the defaults of the
    // rest; one that would leave a pitch non-finite, zero or negative is set to
    // its default. Returns the settings so replaced. Needs dScale and Compass.
    unsigned ResetUnusableSettings();
    // What the user is told about a replaced setting.
    struct SettingMessage {
        Setting Which;
        const char* Text;
        const char* Caption;
    };
    static const SettingMessage UnusableMessages[5];

    static constexpr double DefaultA = SettingsTable::Of(SettingsTable::A).Default;
    static constexpr double DefaultT = SettingsTable::Of(SettingsTable::T).Default;
    static constexpr double DefaultH = SettingsTable::Of(SettingsTable::H).Default;
    static constexpr double DefaultP = SettingsTable::Of(SettingsTable::P).Default;
    static constexpr uint32_t DefaultRank = uint32_t(SettingsTable::Of(SettingsTable::Rank).Default);

    // Equal temperament by repeated multiplication of the semitone, C first.
    static void EqualTemperament(double Ratios[Notes::PerOctave]);

    // Saturation vapour pressure of water in mmHg, by whole degree 0..30 °C.
    static const double VapourPressureTable[31];

    int32_t Compass = 56;
    double AValue = DefaultA;
    double TValue = DefaultT;
    double HValue = DefaultH;
    double PValue = DefaultP;
    uint32_t SRateValue = uint32_t(SettingsTable::Of(SettingsTable::Srate).Default);
    uint32_t GolfvormIndex = uint32_t(SettingsTable::Of(SettingsTable::Wave).Default);
    uint32_t RankFactor = DefaultRank;
    int32_t MaxKey = 0;
    bool Listening = false;
    int32_t KeyOn = Keyboard::NoKey;
    double dScale[Notes::PerOctave];
    // Detunes the tone, never the key frequencies the tables are computed from.
    CelesteOffset Celeste;

private:
    // Every key's frequency from ratios, AValue, RankFactor and corr into Freqs.
    void FillFreqs(const double* ratios, double* Freqs, double corr) const;

    Keyboard* Kb;
    PitchListener* Listener;
};
