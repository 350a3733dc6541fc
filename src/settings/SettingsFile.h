#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One value at a time in an INI file of the kind QSettings writes: key=value
// lines below "[General]", strings quoted and escaped where needed. Every call
// reads or rewrites the file itself, so nothing is cached between calls and a
// write that fails leaves neither the file nor a later read changed. A write
// replaces the file atomically and keeps every other line as it stands; it
// holds a lock file beside the file meanwhile, so that writers in other
// processes do not undo each other's changes.
// Threading: any thread; writes to the same file are serialised by the lock.
class SettingsFile {
public:
    explicit SettingsFile(QString fileName);

    // The value of key in the General group; nothing when the file or key is missing.
    std::optional<QString> Read(const char* key) const;
    // The same as bytes, exactly as written by WriteBytes (or UTF-8 for a text).
    std::optional<QByteArray> ReadBytes(const char* key) const;
    // Sets key to value; false when the file could not be written whole, when
    // a file is there that cannot be read whole (unreadable, above 1 MiB), or
    // when another writer kept the file locked for too long.
    bool Write(const char* key, const QString& value) const;
    // Sets key to bytes that need not be UTF-8 (a file name, say): kept as text
    // when they are, else as a byte array that QSettings reads back as such.
    bool WriteBytes(const char* key, const QByteArray& value) const;
    // The error of the last failed Write, for the caller's status field.
    int LastError() const { return Error; }

    static QString Escaped(const QString& value);
    static QString EscapedBytes(const QByteArray& value);
    static QString Unescaped(const QByteArray& raw);
    static QByteArray UnescapedBytes(const QByteArray& raw);

    // How long a writer waits for the lock, and after how long a lock whose
    // holder is alive but stuck is taken over (a dead holder's lock at once).
    static constexpr int LockWaitMs = 5000;
    static constexpr int StaleLockMs = 10000;

private:
    std::optional<QByteArray> RawValue(const char* key) const;
    bool WriteEntry(const char* key, const QString& escaped) const;

    QString FileName;
    mutable int Error = 0;
};
