#include "settings/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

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

}

SettingsFile::SettingsFile(QString fileName) : FileName(std::move(fileName))
{
}

std::optional<QString> SettingsFile::Read(const char* key) const
{
    QByteArray section;
    std::optional<QString> value;
    QList<QByteArray> lines;
    readLines(FileName, &lines);
    for (const QByteArray& line : lines) {
        if (isSection(line)) {
            section = sectionName(line);
            continue;
        }
        if (inGeneral(section) && keyOf(line) == key)
            value = Unescaped(line.mid(line.indexOf('=') + 1).trimmed());
    }
    return value;
}

bool SettingsFile::Write(const char* key, const QString& value) const
{
    const QByteArray entry = QByteArray(key) + '=' + Escaped(value).toUtf8();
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

    QDir().mkpath(QFileInfo(FileName).path());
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
    QString out;
    bool quote = value.startsWith(' ') || value.endsWith(' ');
    if (value.startsWith('@'))
        out += '@';
    for (const QChar c : value) {
        switch (c.unicode()) {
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
            if (c.unicode() < 0x20)
                out += QString("\\x%1").arg(c.unicode(), 4, 16, QChar('0'));
            else
                out += c;
        }
    }
    return quote ? '"' + out + '"' : out;
}

QString SettingsFile::Unescaped(const QByteArray& raw)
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
    QString text = QString::fromUtf8(out);
    if (text.startsWith("@@"))
        text.remove(0, 1);
    else if (text.startsWith("@String(") && text.endsWith(')'))
        text = text.mid(8, text.size() - 9);
    return text;
}
