/*
 * Keeps the settings in force, split between this object, the pitch model and the tone generator,
 * and carries each change to its place. A change through Apply is written by Store and then put in
 * force by Take, which emits Changed and, when asked, recomputes pitches or restarts the tone. The
 * Load methods use the same fields but leave the recomputing out, so a caller can load everything
 * before a tone starts. Value reads a setting back from wherever it lives, and Text and Cycle
 * build on it. Write results go through Noted, which keeps the problem text.
 */
#include "model/SettingsModel.h"

#include "audio/SampleRates.h"
#include "audio/WaveAudio.h"
#include "audio/Waveforms.h"
#include "pitch/Footages.h"
#include "pitch/PitchModel.h"
#include "text/PlainNumber.h"

#include <QCoreApplication>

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
    // The five fields must all be filled before this call, because it tests them together and puts
    // defaults in the ones it rejects. The returned bits pick the messages below.
    const unsigned unusable = Pitch.ResetUnusableSettings();
    for (const PitchModel::SettingMessage& message : PitchModel::UnusableMessages)
        if (unusable & message.Which)
            emit Warning(QString::fromUtf8(message.Text), message.Caption);
}

void SettingsModel::LoadFormat()
{
    // Without recompute the sounding key is not restarted four times with a half-loaded format;
    // Changed is still emitted for each setting.
    for (Setting id : {Bits, Chan, Srate, SettingsTable::Wave})
        Take(id, Regio.GetDword(id), false);
    Tone.SetVolume(1.0);
}

void SettingsModel::LoadViews()
{
    ViewBits = Regio.GetDword(SettingsTable::Views);
    // Bits outside AllViews do not count as something shown: a stored 8 becomes 9, with the menu
    // visible.
    if ((ViewBits & AllViews) == 0)
        Store(SettingsTable::Views, ViewBits |= ViewMenu);
}

void SettingsModel::LoadListening()
{
    Pitch.SetListening(Regio.GetDword(Listen) != 0);
    InputName = Regio.GetBytes(SettingsTable::Input);
}

bool SettingsModel::Listening() const
{
    return Pitch.Listening;
}

void SettingsModel::StoreInput(const QByteArray& name)
{
    InputName = name;
    Noted(Regio.SetBytes(SettingsTable::Input, name));
}

void SettingsModel::LoadTuningAids()
{
    for (Setting id : {BeatOctave, BeatFollow, CelesteMode, CelesteHz, CelesteCent}) {
        const Row& row = Of(id);
        // The row's type decides which read fits; a whole number widens to double without loss.
        const double stored = row.Kind == Type::Double ? Regio.GetDouble(id) : double(Regio.GetDword(id));
        // A stored NaN fails both comparisons and so also ends as the default.
        Take(id, stored >= row.Minimum && stored <= row.Maximum ? stored : row.Default, false);
    }
}

TuningOctave SettingsModel::Octave() const
{
    return OctaveValue;
}

CelesteOffset SettingsModel::Celeste() const
{
    return Pitch.Celeste;
}

QString SettingsModel::CelesteText() const
{
    char offset[64];
    // A text length of zero is taken as no offset in force, which leaves the panel empty.
    if (Pitch.Celeste.Text(offset, sizeof offset) == 0)
        return QString();
    return QCoreApplication::translate("SettingsModel", "Celeste %1").arg(QString::fromLatin1(offset));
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
    case Listen: return Listening() ? 1 : 0;
    case BeatOctave: return OctaveValue.Chosen;
    case BeatFollow: return OctaveValue.FollowsKey ? 1 : 0;
    case CelesteMode: return CelesteModeValue;
    case CelesteHz: return CelesteHzValue;
    case CelesteCent: return CelesteCentValue;
    // Settings without a numeric value here, such as Input, read as 0.
    default: return 0;
    }
}

QString SettingsModel::WithUnit(Setting id, const QString& number)
{
    return number + QCoreApplication::translate("SettingsTable", Of(id).Unit);
}

QString SettingsModel::Text(Setting id) const
{
    switch (id) {
    case Chan: return MSValue == 1 ? "M" : "S";
    case SettingsTable::Wave:
        return Pitch.GolfvormIndex < Waveforms::Count
                   ? QCoreApplication::translate("Waveforms", Waveforms::Rows[Pitch.GolfvormIndex].Name)
                   : "";
    case Rank: {
        const int i = Footages::IndexOf(Pitch.RankFactor);
        return i < 0 ? QString() : QCoreApplication::translate("Footages", Footages::Rows[i].VoetText);
    }
    default: return WithUnit(id, PlainNumber::Format(Value(id)));
    }
}

void SettingsModel::Apply(Setting id, double value)
{
    // The value takes effect even when the write fails; the failure shows only through Problem.
    Store(id, value);
    Take(id, value, true);
}

void SettingsModel::ApplyOctave(const TuningOctave& octave)
{
    Apply(BeatOctave, octave.Chosen);
    Apply(BeatFollow, octave.FollowsKey ? 1 : 0);
}

void SettingsModel::ApplyCeleste(uint32_t mode, double hertz, double cents)
{
    // Hertz and cents go in without recompute, so the offset is complete when the mode follows,
    // and that last step alone restarts the tone.
    Store(CelesteHz, hertz);
    Take(CelesteHz, hertz, false);
    Store(CelesteCent, cents);
    Take(CelesteCent, cents, false);
    Apply(CelesteMode, mode);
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
            emit Warning(QT_TRANSLATE_NOOP("Messages", "Illegal parameter"), "SetChannels");
        break;
    case Srate:
        Pitch.SRateValue = uint32_t(value);
        if (!Tone.SetSampleRate(Pitch.SRateValue))
            emit Warning(QT_TRANSLATE_NOOP("Messages", "Illegal parameter"), "SetSamplerate");
        break;
    case SettingsTable::Wave:
        Pitch.GolfvormIndex = uint32_t(value);
        Tone.FillWaveTable(Pitch.GolfvormIndex);
        break;
    case Listen: Pitch.SetListening(value != 0); break;
    case BeatOctave: OctaveValue.Chosen = int32_t(value); break;
    case BeatFollow: OctaveValue.FollowsKey = value != 0; break;
    case CelesteMode:
    case CelesteHz:
    case CelesteCent: TakeCeleste(id, value); break;
    default: break;
    }
    // Changed goes out before the recompute: a slot already reads the new Value(id), while the key
    // frequencies are still the old ones.
    emit Changed(id);
    if (!recompute)
        return;
    switch (id) {
    case A:
    case T:
    case H:
    case P:
    // ComputeFreqs itself renews the playable limit and restarts the key, so nothing more is
    // needed here.
    case Rank: Pitch.ComputeFreqs(); break;
    case Srate:
    case SettingsTable::Wave:
        // The frequencies stay as they are, but the highest playable key depends on sample rate
        // and waveform. It must be known before GotoKey, which silences a key now beyond the limit
        // and restarts one still within it.
        Pitch.GetMaxKey();
        Pitch.GotoKey(Pitch.KeyOn);
        break;
    case Bits:
    // Neither setting moves the playable limit, so restarting the sounding key is enough.
    case Chan: Pitch.GotoKey(Pitch.KeyOn); break;
    case CelesteMode:
    case CelesteHz:
    case CelesteCent:
        // The detuned tone may cross the playable limit.
        Pitch.GetMaxKey();
        Pitch.GotoKey(Pitch.KeyOn);
        break;
    default: break;
    }
}

void SettingsModel::TakeCeleste(Setting id, double value)
{
    if (id == CelesteMode)
        CelesteModeValue = uint32_t(value);
    else if (id == CelesteHz)
        CelesteHzValue = value;
    else
        CelesteCentValue = value;
    // The offset is rebuilt from the stored rows at each call, so hertz and cents both survive
    // while the other mode, or none, is in use. A mode other than 1 or 2 means no offset.
    switch (CelesteModeValue) {
    case 1: Pitch.Celeste = {CelesteOffset::Mode::Hertz, CelesteHzValue}; break;
    case 2: Pitch.Celeste = {CelesteOffset::Mode::Cents, CelesteCentValue}; break;
    default: Pitch.Celeste = {}; break;
    }
}

SettingsModel::Next SettingsModel::CycleOf(Setting id)
{
    switch (id) {
    case Bits: return [](double v) { return v == 16 ? 8.0 : 16.0; };
    // Swaps 1 and 2.
    case Chan: return [](double v) { return 3.0 - v; };
    case Srate:
        // A rate that is not in the table stays as it is.
        return
            [](double v) { return SampleRates::Contains(uint32_t(v)) ? double(SampleRates::After(uint32_t(v))) : v; };
    case SettingsTable::Wave: return [](double v) { return double((uint32_t(v) + 1) % Waveforms::Count); };
    case Rank:
        return [](double v) {
            const int i = Footages::IndexOf(uint32_t(v));
            // Wraps from the last footage to the first: factor 6 goes to 8, and 16 goes back to 1.
            // A factor without a row is returned unchanged.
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
    // A setting whose row has a zero LockBit never reads as locked, and toggling it changes
    // nothing.
    return (LockBits & Of(id).LockBit) != 0;
}

void SettingsModel::ToggleLock(Setting id)
{
    LockBits ^= Of(id).LockBit;
    Store(SettingsTable::Locks, LockBits);
}

void SettingsModel::ToggleView(uint32_t bit)
{
    // No Changed is emitted for view bits or locks toggled this way; the caller must refresh what
    // depends on them.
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
    // ProblemChanged is emitted only when the text really changes, so a run of failed writes
    // reports once and the first success after it clears the problem.
    if (problem == WriteProblem)
        return;
    WriteProblem = problem;
    emit ProblemChanged();
}
