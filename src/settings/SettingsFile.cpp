#include "settings/SettingsFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QThread>

#include <unistd.h>

namespace {

// Files above this size are no settings file of ours; they are read as empty
// and never replaced.
constexpr qint64 MaxFileSize = 1 << 20;

QByteArray sectionName(const QByteArray& line)
{
    const QByteArray trimmed = line.trimmed();
    if (trimmed.startsWith('[') && trimmed.endsWith(']'))
        return trimmed.mid(1, trimmed.size() - 2).trimmed();
    return {};
}

bool isSection(const QByteArray& line)
{
    const QByteArray trimmed = line.trimmed();
    return trimmed.startsWith('[') && trimmed.endsWith(']');
}

// The key of a "key=value" line, or an empty array for any other line.
QByteArray keyOf(const QByteArray& line)
{
    const QByteArray trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('#'))
        return {};
    const qsizetype equals = trimmed.indexOf('=');
    return equals > 0 ? trimmed.left(equals).trimmed() : QByteArray();
}

bool inGeneral(const QByteArray& section)
{
    // Lines before any section header belong to the General group as well.
    return section.isEmpty() || section == "General";
}

// The file's lines, none for a missing file. False for a file that is there
// but cannot be read whole: unreadable, or too big to be a settings file.
bool readLines(const QString& fileName, QList<QByteArray>* lines)
{
    lines->clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return !QFileInfo::exists(fileName);
    if (file.size() > MaxFileSize)
        return false;
    *lines = file.readAll().split('\n');
    for (QByteArray& line : *lines)
        if (line.endsWith('\r'))
            line.chop(1);
    if (!lines->isEmpty() && lines->last().isEmpty())
        lines->removeLast();
    return true;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The value as QSettings writes it: C-style escapes, quoted where a comma,
// semicolon, equals sign or a space at either end would change its reading.
// asciiOnly also escapes everything from 0x7f up (the bytes of a byte array).
QString escapedText(const QString& value, const char* prefix, bool asciiOnly)
{
    QString out = QString::fromLatin1(prefix);
    bool quote = value.startsWith(' ') || value.endsWith(' ');
    // After a \x escape a hex digit would be read as part of it.
    bool escapeHexDigit = false;
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (escapeHexDigit && u < 0x80 && hexValue(char(u)) >= 0) {
            out += QString("\\x%1").arg(u, 0, 16);
            continue;
        }
        escapeHexDigit = false;
        switch (u) {
        case ';':
        case ',':
        case '=':
            quote = true;
            out += c;
            break;
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        default:
            if (u < 0x20 || (asciiOnly && u >= 0x7f)) {
                out += QString("\\x%1").arg(u, 0, 16);
                escapeHexDigit = true;
            } else {
                out += c;
            }
        }
    }
    return quote ? '"' + out + '"' : out;
}

}

SettingsFile::SettingsFile(QString fileName) : FileName(std::move(fileName))
{
}

std::optional<QByteArray> SettingsFile::RawValue(const char* key) const
{
    QByteArray section;
    std::optional<QByteArray> value;
    QList<QByteArray> lines;
    readLines(FileName, &lines);
    for (const QByteArray& line : lines) {
        if (isSection(line)) {
            section = sectionName(line);
            continue;
        }
        if (inGeneral(section) && keyOf(line) == key)
            value = line.mid(line.indexOf('=') + 1).trimmed();
    }
    return value;
}

std::optional<QString> SettingsFile::Read(const char* key) const
{
    const std::optional<QByteArray> raw = RawValue(key);
    return raw ? std::optional<QString>(Unescaped(*raw)) : std::nullopt;
}

std::optional<QByteArray> SettingsFile::ReadBytes(const char* key) const
{
    const std::optional<QByteArray> raw = RawValue(key);
    return raw ? std::optional<QByteArray>(UnescapedBytes(*raw)) : std::nullopt;
}

bool SettingsFile::Write(const char* key, const QString& value) const
{
    return WriteEntry(key, Escaped(value));
}

bool SettingsFile::WriteBytes(const char* key, const QByteArray& value) const
{
    return WriteEntry(key, EscapedBytes(value));
}

bool SettingsFile::WriteEntry(const char* key, const QString& escaped) const
{
    const QByteArray entry = QByteArray(key) + '=' + escaped.toUtf8();
    QDir().mkpath(QFileInfo(FileName).path());
    // Read, change and replace the file as one step against other writers.
    QLockFile lock(FileName + ".lock");
    lock.setStaleLockTime(StaleLockMs);
    // Tried often rather than with QLockFile's growing pauses, which let a
    // busy writer starve the others.
    QElapsedTimer waited;
    waited.start();
    while (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError || waited.hasExpired(LockWaitMs)) {
            Error = QFileDevice::OpenError;
            return false;
        }
        QThread::msleep(1 + QRandomGenerator::global()->bounded(5u));
    }
    QList<QByteArray> lines;
    if (!readLines(FileName, &lines)) {
        // Replacing a file we could not read would silently drop all it holds.
        Error = QFileDevice::ReadError;
        return false;
    }

    QByteArray section;
    qsizetype replaceAt = -1;
    qsizetype lastGeneralLine = -1;
    bool hasGeneralHeader = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (isSection(lines[i])) {
            section = sectionName(lines[i]);
            if (section == "General") {
                hasGeneralHeader = true;
                lastGeneralLine = i;
            }
            continue;
        }
        if (!inGeneral(section))
            continue;
        if (!lines[i].trimmed().isEmpty())
            lastGeneralLine = i;
        if (keyOf(lines[i]) == key)
            replaceAt = i;
    }
    if (replaceAt >= 0)
        lines[replaceAt] = entry;
    else if (hasGeneralHeader || lastGeneralLine >= 0)
        lines.insert(lastGeneralLine + 1, entry);
    else
        lines = QList<QByteArray>{"[General]", entry, ""} + lines;
    if (!hasGeneralHeader && replaceAt < 0 && lastGeneralLine >= 0)
        lines.prepend("[General]");

    QSaveFile file(FileName);
    // Never fall back to writing in place: a half-written file is worse than none.
    file.setDirectWriteFallback(false);
    // Unbuffered, so a full disk shows in write() itself: QSaveFile would
    // otherwise rename a truncated file over the good one.
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    for (qsizetype i = 0; ok && i < lines.size(); ++i)
        ok = file.write(lines[i] + '\n') == lines[i].size() + 1;
    // On disk before it replaces the old file, so a crash leaves one or the other.
    ok = ok && ::fsync(file.handle()) == 0;
    if (ok)
        ok = file.commit();
    else
        file.cancelWriting();
    Error = ok ? 0 : int(file.error() == QFileDevice::NoError ? QFileDevice::WriteError : file.error());
    return ok;
}

QString SettingsFile::Escaped(const QString& value)
{
    return escapedText(value, value.startsWith('@') ? "@" : "", false);
}

QString SettingsFile::EscapedBytes(const QByteArray& value)
{
    const QString text = QString::fromUtf8(value);
    if (text.toUtf8() == value)
        return Escaped(text);
    // Every byte as the character of that code, as QSettings writes a QByteArray.
    return escapedText("@ByteArray(" + QString::fromLatin1(value) + ')', "", true);
}

namespace {

bool isByteArray(const QString& text)
{
    return text.startsWith("@ByteArray(") && text.endsWith(')');
}

QByteArray byteArrayOf(const QString& text)
{
    return text.mid(11, text.size() - 12).toLatin1();
}

// The value with its quotes and escapes undone, before any "@" form is read.
QString unescapedText(const QByteArray& raw)
{
    // Quoted and plain pieces, with C-style escapes; top-level commas separate
    // the items of a list, which are joined again with a comma.
    QByteArray out;
    bool inQuotes = false;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '"') {
            inQuotes = !inQuotes;
            continue;
        }
        if (c == ',' && !inQuotes) {
            while (out.endsWith(' '))
                out.chop(1);
            out += ',';
            while (i + 1 < raw.size() && raw[i + 1] == ' ')
                ++i;
            continue;
        }
        if (c != '\\' || i + 1 >= raw.size()) {
            out += c;
            continue;
        }
        const char e = raw[++i];
        switch (e) {
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'v': out += '\v'; break;
        case 'x': {
            int code = 0;
            int digits = 0;
            while (digits < 4 && i + 1 < raw.size() && hexValue(raw[i + 1]) >= 0) {
                code = code * 16 + hexValue(raw[++i]);
                ++digits;
            }
            out += QString(QChar(char16_t(code))).toUtf8();
            break;
        }
        default: out += e;
        }
    }
    return QString::fromUtf8(out);
}

}

QString SettingsFile::Unescaped(const QByteArray& raw)
{
    QString text = unescapedText(raw);
    if (text.startsWith("@@"))
        text.remove(0, 1);
    else if (text.startsWith("@String(") && text.endsWith(')'))
        text = text.mid(8, text.size() - 9);
    else if (isByteArray(text))
        text = QString::fromUtf8(byteArrayOf(text));
    return text;
}

QByteArray SettingsFile::UnescapedBytes(const QByteArray& raw)
{
    const QString text = unescapedText(raw);
    return isByteArray(text) ? byteArrayOf(text) : Unescaped(raw).toUtf8();
}
