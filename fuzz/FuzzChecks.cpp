#include "FuzzChecks.h"

#include "platform/MessageSink.h"
#include "platform/Messages.h"
#include "scala/ScalaIO.h"
#include "settings/RegistryIO.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsTable.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace {

// Counts what would have been shown, for as long as it is installed.
struct CountingSink : MessageSink {
    MessageSink* Previous = Messages::SetSink(this);
    std::string Last;
    int Count = 0;

    ~CountingSink() override { Messages::SetSink(Previous); }
    int Show(const std::string& text, const std::string& caption, unsigned) override
    {
        Last = caption + ": " + text;
        ++Count;
        return Messages::IdOk;
    }
    void Beep() override {}
};

bool writeWhole(const std::string& path, const void* data, std::size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, data, size) == ssize_t(size);
    return ::close(fd) == 0 && ok;
}

double cents(double ratio)
{
    return 1200.0 * std::log2(ratio);
}

std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printed(const char* format, ...)
{
    char text[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

std::string quoted(const std::optional<QString>& value)
{
    return value ? '"' + value->toStdString() + '"' : std::string("nothing");
}

const char* keyOf(std::size_t k)
{
    return SettingsTable::Rows[k].Key;
}

}

std::string FuzzChecks::Scala(const std::uint8_t* data, std::size_t size, const std::string& folder)
{
    const std::string in = folder + "/in.scl";
    const std::string out = folder + "/out.scl";
    if (!writeWhole(in, data, size))
        return "cannot write " + in;

    CountingSink sink;
    ScalaIO scale;
    const bool loaded = scale.LoadScala(in.c_str());
    if (sink.Count)
        return "a readable file gave a message: " + sink.Last;
    if (std::memchr(scale.ScaleDescription, '\0', 127) == nullptr)
        return "description longer than 126 characters";
    if (!loaded)
        return scale.GetLastError()[0] ? std::string() : std::string("failed load without a reason");
    if (scale.GetLastError()[0])
        return std::string("successful load with an error: ") + scale.GetLastError();
    if (scale.Ratios[0] != 1.0)
        return printed("C is %.17g, not 1", scale.Ratios[0]);
    for (int k = 1; k < 12; ++k)
        if (!(scale.Ratios[k] > scale.Ratios[k - 1] && scale.Ratios[k] <= 2.0))
            return printed("loaded notes do not rise within the octave: %.17g after %.17g", scale.Ratios[k],
                           scale.Ratios[k - 1]);

    if (!scale.SaveScala(out.c_str()))
        return "cannot save: " + sink.Last;
    ScalaIO back;
    const bool reloaded = back.LoadScala(out.c_str());

    // Cents lines carry five decimals: notes (the octave included) closer than
    // that may meet on the same printed value, and then the file is rightly refused.
    bool closeNotes = false;
    for (int k = 1; k <= 12; ++k)
        closeNotes =
            closeNotes || cents(k == 12 ? 2.0 : scale.Ratios[k]) - cents(scale.Ratios[k - 1]) <= 0.00001 + 1e-9;
    if (!reloaded)
        return closeNotes ? std::string() : std::string("saved scale does not load: ") + back.GetLastError();

    for (int k = 0; k < 12; ++k) {
        const double difference = std::fabs(cents(back.Ratios[k]) - cents(scale.Ratios[k]));
        if (!(difference <= 0.000005 + 1e-9))
            return printed("a note moved from %.9f to %.9f cents", cents(scale.Ratios[k]), cents(back.Ratios[k]));
    }
    if (std::strcmp(back.ScaleDescription, scale.ScaleDescription) != 0)
        return std::string("description \"") + scale.ScaleDescription + "\" came back as \"" + back.ScaleDescription +
               '"';
    // The mark is searched in the description line as well.
    const bool marked = scale.IsUserscale || std::strstr(scale.ScaleDescription, "VelmoUserscale");
    if (back.IsUserscale != marked)
        return "the editor mark changed on the way through a file";
    return {};
}

std::string FuzzChecks::Settings(const std::uint8_t* data, std::size_t size, const std::string& folder)
{
    if (size < 2)
        return {};
    const char* const key = keyOf(data[0] % SettingsTable::Count);
    const std::size_t valueSize = std::min<std::size_t>(data[1], size - 2);
    const QString value = QString::fromUtf8(reinterpret_cast<const char*>(data) + 2, qsizetype(valueSize));
    const char* contents = reinterpret_cast<const char*>(data) + 2 + valueSize;

    const QString root = QString::fromStdString(folder);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root + "/user");
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(root + "/system"));
    const QString fileName = RegistryIO::FileName();
    QDir().mkpath(root + "/user/Hollomark");
    if (!writeWhole(fileName.toStdString(), contents, size - 2 - valueSize))
        return "cannot write " + fileName.toStdString();

    RegistryIO registry;
    for (const SettingsTable::Row& row : SettingsTable::Rows)
        if (row.Kind == SettingsTable::Type::Dword)
            registry.GetDword(row.Id);
    const char* system = registry.GetSystemFromRegistry();
    const std::size_t length = strnlen(system, sizeof registry.SystemBuffer);
    if (length == sizeof registry.SystemBuffer)
        return "System text not terminated within its buffer";
    if (!(length == registry.Size || (registry.Size == 0 && std::strcmp(system, "Error") == 0)))
        return "System text and its length disagree";
    for (const SettingsTable::Row& row : SettingsTable::Rows)
        if (row.Kind == SettingsTable::Type::Double && !std::isfinite(registry.GetDouble(row.Id)))
            return "a setting read as a number that is no number";

    const SettingsFile file(fileName);
    std::optional<QString> before[SettingsTable::Count];
    for (std::size_t k = 0; k < SettingsTable::Count; ++k)
        before[k] = file.Read(keyOf(k));
    if (std::strcmp(key, "System") == 0) {
        // A file name is bytes, UTF-8 or not, and must come back as such.
        const QByteArray bytes(reinterpret_cast<const char*>(data) + 2, qsizetype(valueSize));
        if (!file.WriteBytes(key, bytes))
            return std::string("cannot write ") + key;
        if (file.ReadBytes(key) != bytes)
            return "System: bytes " + bytes.toHex().toStdString() + " did not read back";
    } else {
        if (!file.Write(key, value))
            return std::string("cannot write ") + key;
        const std::optional<QString> back = file.Read(key);
        if (back != value)
            return std::string(key) + ": wrote " + quoted(value) + ", read " + quoted(back);
    }
    for (std::size_t k = 0; k < SettingsTable::Count; ++k) {
        if (std::strcmp(keyOf(k), key) == 0)
            continue;
        const std::optional<QString> after = file.Read(keyOf(k));
        if (after != before[k])
            return std::string("writing ") + key + " changed " + keyOf(k) + " from " + quoted(before[k]) + " to " +
                   quoted(after);
    }
    return {};
}

std::string FuzzChecks::ScratchFolder()
{
    static std::string folder;
    const char* base = std::getenv("TMPDIR");
    std::string name = std::string(base && *base ? base : "/dev/shm") + "/velmo-fuzz-XXXXXX";
    if (!folder.empty() || !::mkdtemp(name.data()))
        return folder;
    folder = name;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    return folder;
}
