#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "settings/SettingsTable.h"

#include <cstdint>
#include <optional>

// The program's stored settings (SettingsTable), each read with its default and written
// the moment it changes. They live in the native settings file of organisation
// "Hollomark", application "Velmo8" ($XDG_CONFIG_HOME/Hollomark/Velmo8.conf).
// A value missing there is taken from the machine-wide files, the first of
// $XDG_CONFIG_DIRS (default /etc/xdg) that holds it. Every call
// opens the store, does its one access and closes it again, so two running
// copies of the program see each other's writes.
// Threading: one object per thread; the program uses them on the user-interface thread.
class RegistryIO {
public:
    RegistryIO();
    virtual ~RegistryIO();

    uint32_t GetViewsFromRegistry();
    bool SetViewsToRegistry(uint32_t Views);
    uint32_t GetLocksFromRegistry();
    bool SetLocksToRegistry(uint32_t Locks);
    // The returned text stays valid until the next call on this object.
    const char* GetSystemFromRegistry();
    bool SetSystemToRegistry(const char* System);
    double GetAFromRegistry();
    bool SetAToRegistry(double A);
    double GetTFromRegistry();
    bool SetTToRegistry(double T);
    double GetHFromRegistry();
    bool SetHToRegistry(double H);
    double GetPFromRegistry();
    bool SetPToRegistry(double P);
    uint32_t GetBitsFromRegistry();
    bool SetBitsToRegistry(uint32_t Bits);
    uint32_t GetChanFromRegistry();
    bool SetChanToRegistry(uint32_t Chan);
    uint32_t GetSrateFromRegistry();
    bool SetSrateToRegistry(uint32_t Srate);
    uint32_t GetWaveFromRegistry();
    bool SetWaveToRegistry(uint32_t Wave);
    uint32_t GetRankFromRegistry();
    bool SetRankToRegistry(uint32_t Rank);

    // The settings file written by this object (the user's own, not the fallback).
    static QString FileName();
    // The machine-wide files read, in this order, where the user's own holds no value.
    static QStringList SystemFileNames();

    // The value of one setting by its row: the stored one, or the row's default
    // when none is stored or it is unreadable. Not for System (bytes).
    uint32_t GetDword(SettingsTable::Setting id);
    double GetDouble(SettingsTable::Setting id);
    // Stores one setting by its row; false, with Status telling why, on failure.
    bool Set(SettingsTable::Setting id, double value);
    // A setting of bytes (not System, which keeps its buffer): empty when none is stored.
    QByteArray GetBytes(SettingsTable::Setting id);
    bool SetBytes(SettingsTable::Setting id, const QByteArray& value);

    // Results of the last access: found and written, not stored anywhere, or
    // the settings file could not be written.
    enum StatusCode : int32_t { StatusOk = 0, StatusNotFound = 2, StatusWriteError = 29 };
    int32_t Status = StatusOk;
    // Length in bytes of the "System" text last read.
    uint32_t Size = 0;
    char SystemBuffer[1024];

private:
    std::optional<QByteArray> Lookup(const char* name);
    bool GetText(const char* name, QString* text);
    bool Store(const char* name, const QString& text);
};
