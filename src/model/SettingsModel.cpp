#include "model/SettingsModel.h"

#include "audio/WaveAudio.h"
#include "audio/Waveforms.h"
#include "pitch/Footages.h"
#include "pitch/PitchModel.h"
#include "text/PlainNumber.h"

#include <iterator>

using namespace SettingsTable;

SettingsModel::SettingsModel(PitchModel& pitch, WaveAudio& wave, QObject* parent)
    : QObject(parent),
      Pitch(pitch),
      Tone(wave)
{
}

void SettingsModel::LoadLocks()
{
    LockBits = Regio.GetDword(SettingsTable::Locks);
}

void SettingsModel::LoadPitchSettings()
{
    Pitch.AValue = Regio.GetDouble(A);
    Pitch.TValue = Regio.GetDouble(T);
    Pitch.HValue = Regio.GetDouble(H);
    Pitch.PValue = Regio.GetDouble(P);
    Pitch.RankFactor = Regio.GetDword(Rank);
    const unsigned unusable = Pitch.ResetUnusableSettings();
    for (const PitchModel::SettingMessage& message : PitchModel::UnusableMessages)
        if (unusable & message.Which)
            emit Warning(QString::fromUtf8(message.Text), message.Caption);
}

void SettingsModel::LoadFormat()
{
    for (Setting id : {Bits, Chan, Srate, SettingsTable::Wave})
        Take(id, Regio.GetDword(id), false);
    Tone.SetVolume(1.0);
}

void SettingsModel::LoadViews()
{
    ViewBits = Regio.GetDword(SettingsTable::Views);
    if ((ViewBits & AllViews) == 0)
        Store(SettingsTable::Views, ViewBits |= ViewMenu);
}

void SettingsModel::LoadListening()
{
    ListenValue = Regio.GetDword(Listen) != 0 ? 1 : 0;
    InputName = Regio.GetBytes(SettingsTable::Input);
}

void SettingsModel::StoreInput(const QByteArray& name)
{
    InputName = name;
    Noted(Regio.SetBytes(SettingsTable::Input, name));
}

double SettingsModel::Value(Setting id) const
{
    switch (id) {
    case SettingsTable::Views: return ViewBits;
    case SettingsTable::Locks: return LockBits;
    case A: return Pitch.AValue;
    case T: return Pitch.TValue;
    case H: return Pitch.HValue;
    case P: return Pitch.PValue;
    case Bits: return BitsValue;
    case Chan: return MSValue;
    case Srate: return Pitch.SRateValue;
    case SettingsTable::Wave: return Pitch.GolfvormIndex;
    case Rank: return Pitch.RankFactor;
    case Listen: return ListenValue;
    default: return 0;
    }
}

QString SettingsModel::WithUnit(Setting id, const QString& number)
{
    return number + QString::fromUtf8(Of(id).Unit);
}

QString SettingsModel::Text(Setting id) const
{
    switch (id) {
    case Chan: return MSValue == 1 ? "M" : "S";
    case SettingsTable::Wave:
        return Pitch.GolfvormIndex < Waveforms::Count ? Waveforms::Rows[Pitch.GolfvormIndex].Name : "";
    case Rank: {
        const int i = Footages::IndexOf(Pitch.RankFactor);
        return i < 0 ? QString() : QString::fromUtf8(Footages::Rows[i].VoetText);
    }
    default: return WithUnit(id, PlainNumber::Format(Value(id)));
    }
}

void SettingsModel::Apply(Setting id, double value)
{
    Store(id, value);
    Take(id, value, true);
}

void SettingsModel::Take(Setting id, double value, bool recompute)
{
    switch (id) {
    case A: Pitch.AValue = value; break;
    case T: Pitch.TValue = value; break;
    case H: Pitch.HValue = value; break;
    case P: Pitch.PValue = value; break;
    case Rank: Pitch.RankFactor = uint32_t(value); break;
    case Bits:
        BitsValue = uint32_t(value);
        Tone.SetBitsperSample(BitsValue);
        break;
    case Chan:
        MSValue = uint32_t(value);
        if (!Tone.SetChannels(MSValue))
            emit Warning("Illegal parameter", "SetChannels");
        break;
    case Srate:
        Pitch.SRateValue = uint32_t(value);
        if (!Tone.SetSampleRate(Pitch.SRateValue))
            emit Warning("Illegal parameter", "SetSamplerate");
        break;
    case SettingsTable::Wave:
        Pitch.GolfvormIndex = uint32_t(value);
        Tone.FillWaveTable(Pitch.GolfvormIndex);
        break;
    case Listen: ListenValue = value != 0 ? 1 : 0; break;
    default: break;
    }
    emit Changed(id);
    if (!recompute)
        return;
    switch (id) {
    case A:
    case T:
    case H:
    case P:
    case Rank: Pitch.ComputeFreqs(); break;
    case Srate:
    case SettingsTable::Wave:
        Pitch.GetMaxKey();
        Pitch.GotoKey(Pitch.KeyOn);
        break;
    case Bits:
    case Chan: Pitch.GotoKey(Pitch.KeyOn); break;
    default: break;
    }
}

SettingsModel::Next SettingsModel::CycleOf(Setting id)
{
    switch (id) {
    case Bits: return [](double v) { return v == 16 ? 8.0 : 16.0; };
    case Chan: return [](double v) { return 3.0 - v; };
    case Srate:
        return [](double v) {
            const double rates[] = {44100, 48000, 96000, 22050};
            for (std::size_t i = 0; i < std::size(rates); ++i)
                if (v == rates[i])
                    return rates[(i + 1) % std::size(rates)];
            return v;
        };
    case SettingsTable::Wave: return [](double v) { return double((uint32_t(v) + 1) % Waveforms::Count); };
    case Rank:
        return [](double v) {
            const int i = Footages::IndexOf(uint32_t(v));
            return i < 0 ? v : double(Footages::Rows[(std::size_t(i) + 1) % Footages::Count].Factor);
        };
    default: return nullptr;
    }
}

bool SettingsModel::Cycle(Setting id)
{
    const Next next = CycleOf(id);
    if (!next)
        return false;
    Apply(id, next(Value(id)));
    return true;
}

bool SettingsModel::IsLocked(Setting id) const
{
    return (LockBits & Of(id).LockBit) != 0;
}

void SettingsModel::ToggleLock(Setting id)
{
    LockBits ^= Of(id).LockBit;
    Store(SettingsTable::Locks, LockBits);
}

void SettingsModel::ToggleView(uint32_t bit)
{
    ViewBits ^= bit;
    Store(SettingsTable::Views, ViewBits);
}

QByteArray SettingsModel::StoredSystem()
{
    return Regio.GetSystemFromRegistry();
}

void SettingsModel::StoreSystem(const QByteArray& path)
{
    Noted(Regio.SetSystemToRegistry(path.constData()));
}

void SettingsModel::Store(Setting id, double value)
{
    Noted(Regio.Set(id, value));
}

void SettingsModel::Noted(bool stored)
{
    const QString problem = stored ? QString() : QString(WriteProblemText);
    if (problem == WriteProblem)
        return;
    WriteProblem = problem;
    emit ProblemChanged();
}
