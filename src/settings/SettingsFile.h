#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One value at a time in an INI file of the kind QSettings writes: key=value
// lines below "[General]", strings quoted and escaped where needed. Every call
// reads or rewrites the file itself, so nothing is cached between calls and a
// write that fails leaves neither the file nor a later read changed. A write
// replaces the file atomically and keeps every other line as it stands.
// Threading: any thread; calls on the same file are not serialised.
class SettingsFile {
public:
    explicit SettingsFile(QString fileName);

    // The value of key in the General group; nothing when the file or key is missing.
    std::optional<QString> Read(const char* key) const;
    // Sets key to value; false when the file could not be written whole, or
    // when a file is there that cannot be read whole (unreadable, above 1 MiB).
    bool Write(const char* key, const QString& value) const;
    // The error of the last failed Write, for the caller's status field.
    int LastError() const { return Error; }

    static QString Escaped(const QString& value);
    static QString Unescaped(const QByteArray& raw);

private:
    QString FileName;
    mutable int Error = 0;
};
