/*
 * Turns twelve ratios, the pitch settings and the climate into a frequency per key, and decides
 * which key sounds. ComputeFreqs runs the full chain: FillFreqs writes the keyboard's frequencies,
 * GetMaxKey finds how many keys stay below the tone limit, and GotoKey restarts or silences the
 * current key. That order matters, since each step uses the result of the one before. Drawing,
 * text and sound go out through the listener.
 */
#include "pitch/PitchModel.h"

#include "audio/Waveforms.h"
#include "keyboard/Keyboard.h"
#include "pitch/PitchListener.h"

#include <QtGlobal>

#include <cmath>
#include <cstdio>

const double PitchModel::VapourPressureTable[31] = {
    4.579,  4.926,  5.294,  5.685,  6.101,  6.543,  7.013,  7.513,  8.045,  8.609,  9.209,
    9.844,  10.518, 11.231, 11.987, 12.788, 13.634, 14.53,  15.477, 16.477, 17.535, 18.65,
    19.827, 21.068, 22.377, 23.756, 25.209, 26.739, 28.349, 30.043, 31.824,
};

PitchModel::PitchModel(Keyboard* kb, PitchListener* listener) : Kb(kb), Listener(listener)
{
    EqualTemperament(dScale);
}

void PitchModel::EqualTemperament(double Ratios[Notes::PerOctave])
{
    // One equal step is the PerOctave-th root of 2, so that many steps make exactly one octave,
    // apart from rounding.
    const double r = std::exp(std::log(2.0) / Notes::PerOctave);
    Ratios[0] = 1.0;
    for (int i = 1; i < Notes::PerOctave; ++i)
        Ratios[i] = Ratios[i - 1] * r;
}

const PitchModel::SettingMessage PitchModel::UnusableMessages[5] = {
    {SettingA, QT_TRANSLATE_NOOP("Messages", "Opgeslagen A onbruikbaar\nStandaardwaarde 440 Hz gebruikt"),
     "GetAFromRegistry"},
    {SettingT, QT_TRANSLATE_NOOP("Messages", "Opgeslagen temperatuur onbruikbaar\nStandaardwaarde 20 °C. gebruikt"),
     "GetTFromRegistry"},
    {SettingH, QT_TRANSLATE_NOOP("Messages", "Opgeslagen vochtigheid onbruikbaar\nStandaardwaarde 60 % rv. gebruikt"),
     "GetHFromRegistry"},
    {SettingP, QT_TRANSLATE_NOOP("Messages", "Opgeslagen luchtdruk onbruikbaar\nStandaardwaarde 1000 hPa. gebruikt"),
     "GetPFromRegistry"},
    {SettingRank, QT_TRANSLATE_NOOP("Messages", "Opgeslagen voetmaat onbruikbaar\nStandaardwaarde 8 vt. gebruikt"),
     "GetRankFromRegistry"},
};

bool PitchModel::EnvCorr(double T, double H, double P, double* corr)
{
    // Out of the table also when T does not fit an int at all (or is NaN).
    if (!(T > -1.0 && T < 31.0)) {
        *corr = 1.0;
        return false;
    }
    // The table has one entry per whole degree and is not interpolated: 20.9 uses entry 20,
    // 17.535. Values between -1 and 0 truncate to entry 0.
    const int n = int(T);
    const double es = VapourPressureTable[n];
    const double c = (331.5 + 0.607 * T) / 343.64;
    // Converts the table's mmHg to hPa and takes H percent of it: 17.535 at 60 % gives about
    // 14.0268. That is the constant in the formula below, so 20 degrees, 60 % and 1000 hPa give a
    // correction of 1.
    const double e = ((es * 1013.25) / 760.0 * H) / 100.0;
    *corr = (c * std::sqrt(1.0 - (14.026846381578947 / 1000.0) * 0.31785714285714295)) /
            std::sqrt(1.0 - (e / P) * 0.31785714285714295);
    return true;
}

double PitchModel::GetEnvCorr() const
{
    double corr = 1.0;
    if (!EnvCorr(TValue, HValue, PValue, &corr))
        Listener->ClimateIgnored();
    return corr;
}

void PitchModel::FillFreqs(const double* ratios, double* Freqs, double corr) const
{
    for (int i = 0; i < Notes::PerOctave; ++i)
        Freqs[i] = ratios[i];
    for (int i = Notes::PerOctave; i < Compass; ++i)
        Freqs[i] = Freqs[i - Notes::PerOctave] * 2.0;
    // Brings the reference key to A × RankFactor × corr / 2: with A at 440 and no correction,
    // factor 2 gives 440 Hz and factor 1 gives 220 Hz. The ratios' own starting value cancels out.
    const double scale = ((AValue * double(RankFactor)) * corr) / (2.0 * Freqs[ReferenceKey]);
    for (int i = 0; i < Compass; ++i)
        Freqs[i] = Freqs[i] * scale;
}

void PitchModel::ComputeFreqs()
{
    FillFreqs(dScale, Kb->Freqs, GetEnvCorr());
    GetMaxKey();
    GotoKey(KeyOn);
}

void PitchModel::KeyFrequencies(const double ratios[12], double* freqs) const
{
    double corr = 1.0;
    // The result is ignored on purpose of the fallback: outside the table corr is 1, and the
    // listener is not told.
    EnvCorr(TValue, HValue, PValue, &corr);
    FillFreqs(ratios, freqs, corr);
}

bool PitchModel::PitchesUsable() const
{
    double corr = 1.0;
    EnvCorr(TValue, HValue, PValue, &corr);
    double Freqs[Keyboard::MaxKeys];
    FillFreqs(dScale, Freqs, corr);
    for (int i = 0; i < Compass; ++i)
        if (!(std::isfinite(Freqs[i]) && Freqs[i] > 0.0))
            return false;
    return true;
}

unsigned PitchModel::ResetUnusableSettings()
{
    const double a = AValue, t = TValue, h = HValue, p = PValue;
    const uint32_t rank = RankFactor;
    // All fields start at their defaults and the stored values return one by one, so a failure can
    // be pinned on the value just added. Values accepted earlier stay in place for the later
    // tests.
    AValue = DefaultA;
    TValue = DefaultT;
    HValue = DefaultH;
    PValue = DefaultP;
    RankFactor = DefaultRank;
    unsigned replaced = 0;
    const auto take = [&](auto& field, auto stored, Setting which) {
        const auto fallback = field;
        field = stored;
        if (!PitchesUsable()) {
            field = fallback;
            replaced |= which;
        }
    };
    take(AValue, a, SettingA);
    take(TValue, t, SettingT);
    take(HValue, h, SettingH);
    take(PValue, p, SettingP);
    take(RankFactor, rank, SettingRank);
    return replaced;
}

void PitchModel::GetMaxKey()
{
    const int32_t old = MaxKey;
    MaxKey = 0;
    uint32_t limit = SRateValue / 2;
    if (GolfvormIndex < Waveforms::Count)
        limit /= Waveforms::Rows[GolfvormIndex].LimitDivisor;
    // MaxKey ends as a count, one past the last playable key. At 44100 Hz with a divisor of 2 the
    // limit is 11025, and a key exactly on it is already out.
    while (MaxKey < Compass && ToneFrequency(MaxKey) < double(limit))
        ++MaxKey;
    if (MaxKey != old)
        Listener->InvalidateKeyboard();
}

void PitchModel::SetListening(bool on)
{
    const int32_t old = ChoosableKeys();
    Listening = on;
    if (ChoosableKeys() != old)
        Listener->InvalidateKeyboard();
}

void PitchModel::GotoKey(int KeyNo)
{
    // A key that cannot be chosen counts as no key, so a sounding key that falls outside the range
    // is silenced.
    if (KeyNo < 0 || KeyNo >= ChoosableKeys())
        KeyNo = Keyboard::NoKey;
    char text[128] = "";
    // The same key again means its pitch or the format may have changed: text and tone are
    // renewed, but the key needs no redraw.
    if (KeyNo == KeyOn && KeyNo != Keyboard::NoKey) {
        std::snprintf(text, sizeof text, "%s %12.5f", Kb->Names[KeyOn], ToneFrequency(KeyOn));
        Listener->SetToneText(text);
        Listener->PlayTone(ToneFrequency(KeyOn), KeyOn);
        return;
    }
    // The old key is reported before KeyOn is overwritten; otherwise it would stay drawn as
    // sounding.
    if (KeyOn != Keyboard::NoKey)
        Listener->InvalidateKey(KeyOn);
    if (KeyNo != Keyboard::NoKey) {
        KeyOn = KeyNo;
        Listener->InvalidateKey(KeyOn);
        std::snprintf(text, sizeof text, "%s %12.5f", Kb->Names[KeyOn], ToneFrequency(KeyOn));
        Listener->PlayTone(ToneFrequency(KeyOn), KeyOn);
    } else {
        KeyOn = Keyboard::NoKey;
        Listener->StopTone();
    }
    Listener->SetToneText(text);
}
