#include "settings/RegistryIO.h"

#include "settings/SettingsFile.h"

#include <QDir>
#include <QLocale>
#include <QSettings>

#include <cmath>
#include <cstring>

namespace {

constexpr const char* Organisation = "Hollomark";
constexpr const char* Application = "Velmo8";
constexpr const char* NoSystem = "Error";

QSettings::Format storeFormat()
{
    return QSettings::NativeFormat;
}

// Shortest text that reads back as the very same double.
QString doubleText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

}

RegistryIO::RegistryIO()
{
    std::strcpy(SystemBuffer, NoSystem);
}

RegistryIO::~RegistryIO() = default;

// Qt knows where the user's and the machine's settings of an application
// live; the files themselves are read and written by SettingsFile.
QString RegistryIO::FileName()
{
    return QSettings(storeFormat(), QSettings::UserScope, Organisation, Application).fileName();
}

QStringList RegistryIO::SystemFileNames()
{
    // Every folder of $XDG_CONFIG_DIRS, most important first; relative ones
    // are no valid folders there.
    const QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    QStringList files;
    for (const QString& dir : dirs.split(':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir))
            files += dir + '/' + Organisation + '/' + Application + ".conf";
    if (dirs.isEmpty())
        files += QString("/etc/xdg/") + Organisation + '/' + Application + ".conf";
    return files;
}

std::optional<QByteArray> RegistryIO::Lookup(const char* name)
{
    // Value by value: the user's own file first, then each machine-wide one.
    std::optional<QByteArray> value = SettingsFile(FileName()).ReadBytes(name);
    if (!value)
        for (const QString& file : SystemFileNames())
            if ((value = SettingsFile(file).ReadBytes(name)))
                break;
    Status = value ? StatusOk : StatusNotFound;
    return value;
}

bool RegistryIO::GetText(const char* name, QString* text)
{
    const std::optional<QByteArray> value = Lookup(name);
    if (value)
        *text = QString::fromUtf8(*value);
    return bool(value);
}

uint32_t RegistryIO::GetDword(SettingsTable::Setting id)
{
    const SettingsTable::Row& row = SettingsTable::Of(id);
    const uint32_t fallback = uint32_t(row.Default);
    QString text;
    if (!GetText(row.Key, &text))
        return fallback;
    bool ok = false;
    const uint32_t value = text.trimmed().toUInt(&ok, 10);
    return ok ? value : fallback;
}

double RegistryIO::GetDouble(SettingsTable::Setting id)
{
    const SettingsTable::Row& row = SettingsTable::Of(id);
    const double fallback = row.Default;
    QString text;
    if (!GetText(row.Key, &text))
        return fallback;
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // "nan" and "inf" parse, but are no pitch or climate.
    return ok && std::isfinite(value) ? value : fallback;
}

bool RegistryIO::Store(const char* name, const QString& text)
{
    const SettingsFile file(FileName());
    const bool stored = file.Write(name, text);
    Status = stored ? StatusOk : StatusWriteError;
    return stored;
}

bool RegistryIO::Set(SettingsTable::Setting id, double value)
{
    const SettingsTable::Row& row = SettingsTable::Of(id);
    return Store(row.Key,
                 row.Kind == SettingsTable::Type::Double ? doubleText(value) : QString::number(uint32_t(value)));
}

QByteArray RegistryIO::GetBytes(SettingsTable::Setting id)
{
    return Lookup(SettingsTable::Of(id).Key).value_or(QByteArray());
}

bool RegistryIO::SetBytes(SettingsTable::Setting id, const QByteArray& value)
{
    const bool stored = SettingsFile(FileName()).WriteBytes(SettingsTable::Of(id).Key, value);
    Status = stored ? StatusOk : StatusWriteError;
    return stored;
}

const char* RegistryIO::GetSystemFromRegistry()
{
    std::strcpy(SystemBuffer, NoSystem);
    Size = 0;
    const std::optional<QByteArray> value = Lookup("System");
    if (!value)
        return SystemBuffer;
    const QByteArray& bytes = *value;
    // A path that does not fit the buffer whole is no usable path.
    if (bytes.size() >= qsizetype(sizeof SystemBuffer) || bytes.contains('\0'))
        return SystemBuffer;
    std::memcpy(SystemBuffer, bytes.constData(), size_t(bytes.size()));
    SystemBuffer[bytes.size()] = '\0';
    Size = uint32_t(bytes.size());
    return SystemBuffer;
}

bool RegistryIO::SetSystemToRegistry(const char* System)
{
    // The bytes of a file name as they are: they need not be UTF-8.
    const SettingsFile file(FileName());
    const bool stored = file.WriteBytes("System", QByteArray(System ? System : ""));
    Status = stored ? StatusOk : StatusWriteError;
    return stored;
}

uint32_t RegistryIO::GetViewsFromRegistry()
{
    return GetDword(SettingsTable::Views);
}
bool RegistryIO::SetViewsToRegistry(uint32_t Views)
{
    return Set(SettingsTable::Views, Views);
}
uint32_t RegistryIO::GetLocksFromRegistry()
{
    return GetDword(SettingsTable::Locks);
}
bool RegistryIO::SetLocksToRegistry(uint32_t Locks)
{
    return Set(SettingsTable::Locks, Locks);
}
double RegistryIO::GetAFromRegistry()
{
    return GetDouble(SettingsTable::A);
}
bool RegistryIO::SetAToRegistry(double A)
{
    return Set(SettingsTable::A, A);
}
double RegistryIO::GetTFromRegistry()
{
    return GetDouble(SettingsTable::T);
}
bool RegistryIO::SetTToRegistry(double T)
{
    return Set(SettingsTable::T, T);
}
double RegistryIO::GetHFromRegistry()
{
    return GetDouble(SettingsTable::H);
}
bool RegistryIO::SetHToRegistry(double H)
{
    return Set(SettingsTable::H, H);
}
double RegistryIO::GetPFromRegistry()
{
    return GetDouble(SettingsTable::P);
}
bool RegistryIO::SetPToRegistry(double P)
{
    return Set(SettingsTable::P, P);
}
uint32_t RegistryIO::GetBitsFromRegistry()
{
    return GetDword(SettingsTable::Bits);
}
bool RegistryIO::SetBitsToRegistry(uint32_t Bits)
{
    return Set(SettingsTable::Bits, Bits);
}
uint32_t RegistryIO::GetChanFromRegistry()
{
    return GetDword(SettingsTable::Chan);
}
bool RegistryIO::SetChanToRegistry(uint32_t Chan)
{
    return Set(SettingsTable::Chan, Chan);
}
uint32_t RegistryIO::GetSrateFromRegistry()
{
    return GetDword(SettingsTable::Srate);
}
bool RegistryIO::SetSrateToRegistry(uint32_t Srate)
{
    return Set(SettingsTable::Srate, Srate);
}
uint32_t RegistryIO::GetWaveFromRegistry()
{
    return GetDword(SettingsTable::Wave);
}
bool RegistryIO::SetWaveToRegistry(uint32_t Wave)
{
    return Set(SettingsTable::Wave, Wave);
}
uint32_t RegistryIO::GetRankFromRegistry()
{
    return GetDword(SettingsTable::Rank);
}
bool RegistryIO::SetRankToRegistry(uint32_t Rank)
{
    return Set(SettingsTable::Rank, Rank);
}
