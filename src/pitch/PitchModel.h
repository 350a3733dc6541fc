#pragma once

#include <cstdint>

class Keyboard;
class PitchListener;

// Turns the settings in force into the frequency of every key and decides
// which key sounds: the temperament, the reference pitch of a', the footage of
// the rank and the climate at the organ, and the playable limit of the tone.
// Threading: user-interface thread only.
class PitchModel {
public:
    static constexpr int NoKey = -100;
    static constexpr int ReferenceKey = 33;  // a'

    // kb and listener are not owned and must outlive the model.
    PitchModel(Keyboard* kb, PitchListener* listener);

    // Recomputes every key's frequency, then MaxKey, then re-sounds KeyOn.
    void ComputeFreqs();
    // The climate correction factor: 1.0 at 20 °C, 60 % and 1000 hPa.
    double GetEnvCorr() const;
    // Recomputes MaxKey from the frequencies, the sample rate and the waveform.
    void GetMaxKey();
    // Sounds KeyNo, restarts it when it already sounds, or silences the tone
    // when KeyNo is NoKey or not playable.
    void GotoKey(int KeyNo);

    // Equal temperament by repeated multiplication of the semitone, C first.
    static void EqualTemperament(double Ratios[12]);

    // Saturation vapour pressure of water in mmHg, by whole degree 0..30 °C.
    static const double VapourPressureTable[31];

    int32_t Compass = 56;
    double AValue = 440.0;
    double TValue = 20.0;
    double HValue = 60.0;
    double PValue = 1000.0;
    uint32_t SRateValue = 44100;
    uint32_t GolfvormIndex = 0;
    uint32_t RankFactor = 2;
    int32_t MaxKey = 0;
    int32_t KeyOn = NoKey;
    double dScale[12];

private:
    Keyboard* Kb;
    PitchListener* Listener;
};
