/*
 * Checks how settings are stored and found again, through RegistryIO with its typed getters and
 * setters and through SettingsFile, which reads and writes single keys of the INI file below it. A
 * read looks in the user's file first, then in the machine-wide files in order, and ends at a
 * built-in default; a write goes to the user's file only. Each test starts from cleared settings
 * because init() runs before it. Tests of locking need other processes, so the program starts
 * itself again with special arguments, which main() handles before any test is set up.
 */
#include "common/UnwritableSettings.h"
#include "common/VelmoTest.h"
#include "settings/RegistryIO.h"
#include "settings/SettingsFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <QElapsedTimer>
#include <QLockFile>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

// A copy of this test program that writes rounds keys "<prefix>_<n>" to a
// settings file, each with a value of its own, as fast as it can.
int writer(const QString& fileName, const QString& prefix, int rounds)
{
    // Key "w0_3" gets the value "w03", which the parent process can work out again to check each
    // write. The first failed write ends the process with status 1, so the parent sees it in the
    // exit code.
    const SettingsFile file(fileName);
    for (int n = 0; n < rounds; ++n)
        if (!file.Write(qPrintable(prefix + '_' + QString::number(n)), prefix + QString::number(n)))
            return 1;
    return 0;
}

// A copy that takes the file's write lock and keeps it until it is killed.
int lockHolder(const QString& fileName)
{
    QLockFile lock(fileName + ".lock");
    if (!lock.tryLock(0))
        return 1;
    // This line tells the parent that the lock is held. Standard output to a pipe is buffered and
    // the loop below never ends, so without the flush the parent would wait in vain.
    std::puts("locked");
    std::fflush(stdout);
    // Never returning keeps the destructor of the lock from running, so a kill leaves the lock
    // file on disk.
    for (;;)
        QThread::sleep(1);
}

// Sets $XDG_CONFIG_DIRS for one test and restores it after.
struct ConfigDirs {
    // Members are initialised before the constructor body runs, so both fields hold the old state
    // by the time the variable is changed.
    QByteArray Saved = qgetenv("XDG_CONFIG_DIRS");
    // qgetenv() gives an empty array for an unset variable as well as for an empty one; this flag
    // lets the destructor restore the right one of the two.
    bool WasSet = qEnvironmentVariableIsSet("XDG_CONFIG_DIRS");
    explicit ConfigDirs(const QByteArray& dirs) { qputenv("XDG_CONFIG_DIRS", dirs); }
    ConfigDirs() { qunsetenv("XDG_CONFIG_DIRS"); }
    ~ConfigDirs()
    {
        if (WasSet)
            qputenv("XDG_CONFIG_DIRS", Saved);
        else
            qunsetenv("XDG_CONFIG_DIRS");
    }
};

}

class TestRegistryIO : public QObject {
    Q_OBJECT

    static void writeFile(const QString& path, const QByteArray& contents)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // A failed QVERIFY returns from this helper only. The calling test is marked as failed but
        // carries on with its next line.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    }

private slots:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // what an earlier one stored.
    void init() { VelmoTest::ClearSettings(); }

    void fileIsTheUsersOwn() { QCOMPARE(RegistryIO::FileName(), VelmoTest::SettingsFile()); }

    void emptyStoreGivesDefaultsAndCreatesNothing()
    {
        RegistryIO r;
        QCOMPARE(r.GetViewsFromRegistry(), 65535u);
        QCOMPARE(r.GetLocksFromRegistry(), 0u);
        QCOMPARE(QByteArray(r.GetSystemFromRegistry()), QByteArray("Error"));
        QCOMPARE(r.GetAFromRegistry(), 440.0);
        QCOMPARE(r.GetTFromRegistry(), 20.0);
        QCOMPARE(r.GetHFromRegistry(), 60.0);
        QCOMPARE(r.GetPFromRegistry(), 1000.0);
        QCOMPARE(r.GetBitsFromRegistry(), 8u);
        QCOMPARE(r.GetChanFromRegistry(), 1u);
        QCOMPARE(r.GetSrateFromRegistry(), 44100u);
        QCOMPARE(r.GetWaveFromRegistry(), 0u);
        QCOMPARE(r.GetRankFromRegistry(), 2u);
        // Reading must not create the user's file. This check has to come after all the getters to
        // cover them.
        QVERIFY(!QFile::exists(VelmoTest::SettingsFile()));
    }

    // Every row of the settings table: missing, it reads as its default; a value
    // in its range stored through the row reads back under the row's key.
    void everySettingReadsItsDefaultAndStoresUnderItsKey_data()
    {
        QTest::addColumn<int>("id");
        // Rows of kind Bytes are left out because the test compares numbers; the path setting has
        // tests of its own below.
        for (const SettingsTable::Row& row : SettingsTable::Rows)
            if (row.Kind != SettingsTable::Type::Bytes)
                QTest::newRow(row.Key) << int(row.Id);
    }
    void everySettingReadsItsDefaultAndStoresUnderItsKey()
    {
        QFETCH(int, id);
        // The id is used as an index, so the table must keep its rows in the order of their ids.
        const SettingsTable::Row& row = SettingsTable::Rows[id];
        RegistryIO r;
        const bool isDouble = row.Kind == SettingsTable::Type::Double;
        // Dwords are widened to double, which holds every 32-bit value exactly, so one comparison
        // serves both kinds. The getter still returns the default when the key is absent, and only
        // Status tells that apart from a stored value.
        QCOMPARE(isDouble ? r.GetDouble(row.Id) : double(r.GetDword(row.Id)), row.Default);
        QCOMPARE(r.Status, int32_t(RegistryIO::StatusNotFound));
        QVERIFY(r.Set(row.Id, row.Maximum));
        QCOMPARE(r.Status, int32_t(RegistryIO::StatusOk));
        // Reading the key through SettingsFile proves the name and the text in the file, which a
        // matching pair of wrong getter and setter would hide. Seventeen significant digits are
        // enough to restore any double exactly.
        QCOMPARE(SettingsFile(VelmoTest::SettingsFile()).Read(row.Key),
                 std::optional<QString>(QString::number(row.Maximum, 'g', 17)));
        QCOMPARE(isDouble ? r.GetDouble(row.Id) : double(r.GetDword(row.Id)), row.Maximum);
    }

    void writtenValuesReadBack()
    {
        RegistryIO w;
        QVERIFY(w.SetViewsToRegistry(3));
        QVERIFY(w.SetLocksToRegistry(514));
        QVERIFY(w.SetBitsToRegistry(16));
        QVERIFY(w.SetChanToRegistry(2));
        QVERIFY(w.SetSrateToRegistry(96000));
        QVERIFY(w.SetWaveToRegistry(3));
        QVERIFY(w.SetRankToRegistry(16));
        QVERIFY(w.SetTToRegistry(-3.5));
        QVERIFY(w.SetHToRegistry(100));
        QVERIFY(w.SetPToRegistry(955));
        // A second object, as the editor has, sees every value at once.
        RegistryIO r;
        QCOMPARE(r.GetViewsFromRegistry(), 3u);
        QCOMPARE(r.GetLocksFromRegistry(), 514u);
        QCOMPARE(r.GetBitsFromRegistry(), 16u);
        QCOMPARE(r.GetChanFromRegistry(), 2u);
        QCOMPARE(r.GetSrateFromRegistry(), 96000u);
        QCOMPARE(r.GetWaveFromRegistry(), 3u);
        QCOMPARE(r.GetRankFromRegistry(), 16u);
        QCOMPARE(r.GetTFromRegistry(), -3.5);
        QCOMPARE(r.GetHFromRegistry(), 100.0);
        QCOMPARE(r.GetPFromRegistry(), 955.0);
    }

    void doublesReadBackBitForBit_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("440.1") << 440.1;
        QTest::newRow("one tenth") << 0.1;
        QTest::newRow("third") << 1.0 / 3.0;
        // The smallest positive double, a subnormal, and below it the largest finite one: the two
        // ends of the range where a conversion to text and back is most likely to lose something.
        QTest::newRow("tiny") << 4.9e-324;
        QTest::newRow("negative") << -17.25;
        QTest::newRow("huge") << 1.7976931348623157e308;
    }
    void doublesReadBackBitForBit()
    {
        QFETCH(double, value);
        RegistryIO r;
        QVERIFY(r.SetAToRegistry(value));
        const double back = r.GetAFromRegistry();
        // QCOMPARE allows a small relative difference between doubles, so the bytes are compared
        // instead.
        QVERIFY(std::memcmp(&back, &value, sizeof value) == 0);
    }

    void systemPathReadsBackAsTheSameBytes()
    {
        RegistryIO r;
        const QByteArray path = QString::fromUtf8("/home/jörg/Orgel/werck3, oud.scl").toLocal8Bit();
        QVERIFY(r.SetSystemToRegistry(path.constData()));
        QCOMPARE(QByteArray(r.GetSystemFromRegistry()), path);
        // Size counts the bytes of the path without the ending zero.
        QCOMPARE(r.Size, uint32_t(path.size()));
    }

    // File names are bytes: Latin-1 names, broken UTF-8 and all.
    void systemPathKeepsEveryByte_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("Latin-1 e acute") << QByteArray("/home/j\xe9r\xf4me/Orgel/caf\xe9.scl");
        QTest::newRow("lone lead byte") << QByteArray("/scl/\xc3.scl");
        // The literal is split because a C++ hex escape takes every hex digit that follows:
        // "\xe9ab12" would be one escape, out of range. The INI format has the same trap, which is
        // what this row tests in the file.
        QTest::newRow("0xff and hex digits after it") << QByteArray("/scl/\xff\xe9"
                                                                    "ab12.scl");
        // These two bytes are an overlong form of "/", which is invalid UTF-8. Decoding would
        // replace them, so the name has to be kept as bytes.
        QTest::newRow("overlong slash") << QByteArray("/scl/\xc0\xaf.scl");
        QTest::newRow("UTF-8") << QString::fromUtf8("/home/jörg/Kirnberger ΙΙΙ.scl").toUtf8();
        QTest::newRow("quotes, commas, backslash") << QByteArray("/a,b;c=d/\"x\"\\\xe9.scl");
        QTest::newRow("control byte before a hex digit") << QByteArray("/a\x01"
                                                                       "b/\x7f"
                                                                       "c.scl");
        // Qt marks a stored byte array with this same prefix. A path that happens to look like it
        // must come back literally and not be unwrapped.
        QTest::newRow("at sign first") << QByteArray("@ByteArray(\xe9)");
    }
    void systemPathKeepsEveryByte()
    {
        QFETCH(QByteArray, path);
        RegistryIO r;
        QVERIFY(r.SetSystemToRegistry(path.constData()));
        // A fresh object has to take the path from the file and cannot answer from what the first
        // one still holds.
        RegistryIO back;
        QCOMPARE(QByteArray(back.GetSystemFromRegistry()), path);
        QCOMPARE(back.Size, uint32_t(path.size()));
        // Qt's own reader sees the same name: a text where it is UTF-8, else the bytes.
        const QVariant seen = QSettings(VelmoTest::SettingsFile(), QSettings::IniFormat).value("System");
        // Invalid bytes decode to the replacement character, which encodes to other bytes, so only
        // valid UTF-8 survives the round trip. "/scl/\xc3.scl" does not and is expected as a byte
        // array.
        const bool utf8 = QString::fromUtf8(path).toUtf8() == path;
        QCOMPARE(seen.typeId(), utf8 ? QMetaType::QString : QMetaType::QByteArray);
        QCOMPARE(utf8 ? seen.toString().toUtf8() : seen.toByteArray(), path);
    }

    void systemPathWrittenByQtAsBytesReadsBack()
    {
        const QByteArray path("/scl/caf\xe9, \x01"
                              "1\xff.scl");
        // The temporary QSettings is destroyed at the end of this statement, and that writes the
        // file before the next line reads it.
        QSettings(VelmoTest::SettingsFile(), QSettings::IniFormat).setValue("System", path);
        QCOMPARE(QByteArray(RegistryIO().GetSystemFromRegistry()), path);
    }

    void systemOfTheBufferSizeOrMoreReadsAsError_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("kept");
        // With its ending zero a path of 1023 bytes takes up 1024; one byte more is too long and
        // reads as "Error".
        QTest::newRow("1023 bytes") << 1023 << true;
        QTest::newRow("1024 bytes") << 1024 << false;
        QTest::newRow("5000 bytes") << 5000 << false;
    }
    void systemOfTheBufferSizeOrMoreReadsAsError()
    {
        QFETCH(int, length);
        QFETCH(bool, kept);
        const QByteArray path = "/" + QByteArray(length - 1, 'x');
        RegistryIO r;
        // Storing succeeds for every length. Only the read turns a path that is too long into
        // "Error".
        QVERIFY(r.SetSystemToRegistry(path.constData()));
        QCOMPARE(QByteArray(r.GetSystemFromRegistry()), kept ? path : QByteArray("Error"));
    }

    // Values another program or a person left in the file.
    void foreignValuesFallBackToDefaults_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<double>("a");
        QTest::addColumn<uint>("srate");
        QTest::newRow("text") << QByteArray("[General]\nA=hoog\nSrate=veel\n") << 440.0 << 44100u;
        QTest::newRow("negative dword") << QByteArray("[General]\nSrate=-1\n") << 440.0 << 44100u;
        // 4294967296 is 2^32, one above the largest dword. Cut to 32 bits it would read as 0
        // instead of the default.
        QTest::newRow("dword too wide") << QByteArray("[General]\nSrate=4294967296\n") << 440.0 << 44100u;
        // "nan" is a text that number parsers often accept, and 0x10 would be 16 if hex were
        // allowed. Both must give the default.
        QTest::newRow("not a number") << QByteArray("[General]\nA=nan\nSrate=0x10\n") << 440.0 << 44100u;
        QTest::newRow("plain values") << QByteArray("[General]\nA=415.5\nSrate=22050\n") << 415.5 << 22050u;
        QTest::newRow("spaces") << QByteArray("[General]\nA = 432 \nSrate= 48000\n") << 432.0 << 48000u;
        QTest::newRow("garbage") << QByteArray("\x01\x02\xff[[[==\n\n=\n") << 440.0 << 44100u;
        // A last line without a newline still counts, and 44 is a valid number, so it is used as
        // it stands.
        QTest::newRow("truncated") << QByteArray("[General]\nA=44") << 44.0 << 44100u;
    }
    void foreignValuesFallBackToDefaults()
    {
        QFETCH(QByteArray, contents);
        QFETCH(double, a);
        QFETCH(uint, srate);
        writeFile(VelmoTest::SettingsFile(), contents);
        RegistryIO r;
        QCOMPARE(r.GetAFromRegistry(), a);
        QCOMPARE(r.GetSrateFromRegistry(), srate);
        // No row sets Rank, so it shows that a bad value elsewhere in the file does not disturb
        // other keys.
        QCOMPARE(r.GetRankFromRegistry(), 2u);
        // Whatever was there, the next change is stored.
        QVERIFY(r.SetAToRegistry(441.5));
        QCOMPARE(r.GetAFromRegistry(), 441.5);
    }

    void machineWideFileIsTheFallback()
    {
        const QString systemFile = QFileInfo(VelmoTest::ConfigHome()).path() + "/etc-xdg/Hollomark/Velmo8.conf";
        writeFile(systemFile, "[General]\nLocks=1023\nA=415\n");
        RegistryIO r;
        QCOMPARE(r.GetLocksFromRegistry(), 1023u);
        QCOMPARE(r.GetAFromRegistry(), 415.0);
        QVERIFY(r.SetAToRegistry(442));
        QCOMPARE(r.GetAFromRegistry(), 442.0);
        // The user's file now exists but holds only A. The fallback works for each key, so Locks
        // still comes from the machine-wide file.
        QCOMPARE(r.GetLocksFromRegistry(), 1023u);
        // Later tests expect built-in defaults, which this file would override.
        QFile::remove(systemFile);
    }

    // Folders a, b and c, each with the settings file given (empty: none);
    // "rel" stands for a relative folder, which is no valid entry.
    void everyMachineWideFolderIsConsultedInOrder_data()
    {
        QTest::addColumn<QString>("dirs");
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<QByteArray>("c");
        QTest::addColumn<QByteArray>("rel");
        QTest::addColumn<double>("pitch");
        QTest::addColumn<uint>("locks");
        const QByteArray none;
        QTest::newRow("only the second folder has a file")
            << "a:b" << none << QByteArray("A=415\nLocks=3\n") << none << none << 415.0 << 3u;
        QTest::newRow("only the third") << "a:b:c" << none << none << QByteArray("A=430\n") << none << 430.0 << 0u;
        QTest::newRow("the first folder wins")
            << "a:b" << QByteArray("A=432\n") << QByteArray("A=415\n") << none << none << 432.0 << 0u;
        // Folder a supplies Locks=1, b has neither key, and c supplies A=415. The Locks=3 in c is
        // ignored because a was asked first.
        QTest::newRow("key by key") << "a:b:c" << QByteArray("Locks=1\n") << QByteArray("Other=1\n")
                                    << QByteArray("A=415\nLocks=3\n") << none << 415.0 << 1u;
        // A key in another group is a different setting, so the A=466 under [Other] does not count
        // and the search goes on to b.
        QTest::newRow("a file without the key passes it on")
            << "a:b" << QByteArray("[Other]\nA=466\n") << QByteArray("A=415\n") << none << none << 415.0 << 0u;
        // Split at the colons this gives two empty entries, b, and another empty one.
        QTest::newRow("empty entries are skipped")
            << "::b:" << none << QByteArray("A=415\n") << none << none << 415.0 << 0u;
        QTest::newRow("a relative folder is skipped")
            << "rel:b" << none << QByteArray("A=415\n") << none << QByteArray("A=466\n") << 415.0 << 0u;
    }
    void everyMachineWideFolderIsConsultedInOrder()
    {
        QFETCH(QString, dirs);
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(QByteArray, c);
        QFETCH(QByteArray, rel);
        QTemporaryDir root;
        const std::pair<const char*, QByteArray> files[] = {{"a", a}, {"b", b}, {"c", c}, {"rel", rel}};
        for (const auto& [name, contents] : files)
            if (!contents.isEmpty())
                writeFile(root.path() + '/' + name + "/Hollomark/Velmo8.conf", "[General]\n" + contents);
        QStringList entries;
        // Plain names become absolute folders below root; empty entries and "rel" are passed on
        // unchanged because they are what those rows test.
        for (const QString& entry : dirs.split(':'))
            entries += entry.isEmpty() || entry == "rel" ? entry : root.path() + '/' + entry;
        // The relative folder would be found from here.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(root.path()));
        const ConfigDirs set(entries.join(':').toLocal8Bit());
        RegistryIO r;
        // Both values are read before anything is checked. A failed QTEST returns at once and
        // would leave the process in a working folder that is about to be deleted.
        const double pitch = r.GetAFromRegistry();
        const uint locks = r.GetLocksFromRegistry();
        QDir::setCurrent(previous);
        QTEST(pitch, "pitch");
        QTEST(locks, "locks");
    }

    void userFileComesBeforeEveryMachineWideOne()
    {
        QTemporaryDir root;
        writeFile(root.path() + "/a/Hollomark/Velmo8.conf", "[General]\nA=415\nRank=4\n");
        const ConfigDirs set((root.path() + "/a").toLocal8Bit());
        RegistryIO r;
        // This creates a user file with A alone, so A must come from there while Rank=4 still
        // comes from the machine-wide file.
        QVERIFY(r.SetAToRegistry(441));
        QCOMPARE(r.GetAFromRegistry(), 441.0);
        QCOMPARE(r.GetRankFromRegistry(), 4u);
    }

    void withoutConfigDirsTheMachineFolderIsEtcXdg_data()
    {
        QTest::addColumn<bool>("set");
        QTest::newRow("unset") << false;
        // A variable that is set to nothing counts the same as one that is not set.
        QTest::newRow("empty") << true;
    }
    void withoutConfigDirsTheMachineFolderIsEtcXdg()
    {
        QFETCH(bool, set);
        const std::unique_ptr<ConfigDirs> dirs =
            set ? std::make_unique<ConfigDirs>("") : std::make_unique<ConfigDirs>();
        QCOMPARE(RegistryIO::SystemFileNames(), QStringList{"/etc/xdg/Hollomark/Velmo8.conf"});
    }

    void anotherProgramsWriteIsSeenAtOnce()
    {
        RegistryIO r;
        QVERIFY(r.SetRankToRegistry(4));
        // Reading once here gives any cached value the chance to go stale before the file is
        // replaced.
        QCOMPARE(r.GetRankFromRegistry(), 4u);
        // A second copy of the program rewrites the file behind our back.
        writeFile(VelmoTest::SettingsFile(), "[General]\nRank=16\nAnother=1\n");
        QCOMPARE(r.GetRankFromRegistry(), 16u);
        // A write has to start from the file as it is now. If it used an older copy, it would put
        // Rank back to 4.
        QVERIFY(r.SetWaveToRegistry(2));
        QCOMPARE(r.GetRankFromRegistry(), 16u);
        QCOMPARE(r.GetWaveFromRegistry(), 2u);
    }

    // Copies of the program writing at the same moment: each write reads the
    // file, changes one line and replaces it, and none may undo another's.
    void concurrentWritersLoseNoWrite()
    {
        const int writers = 4;
        const int rounds = 25;
        const QString fileName = VelmoTest::SettingsFile();
        // A key from before the writers start, which all their 100 writes must carry along.
        QVERIFY(SettingsFile(fileName).Write("Start", "1"));
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int w = 0; w < writers; ++w) {
            processes.push_back(std::make_unique<QProcess>());
            processes.back()->start(QCoreApplication::applicationFilePath(),
                                    {"--writer", fileName, QString("w%1").arg(w), QString::number(rounds)});
        }
        // All writers were started before the first wait, so they overlap. Waiting for them one by
        // one does not put them in sequence.
        for (auto& process : processes) {
            QVERIFY(process->waitForFinished(30000));
            QCOMPARE(process->exitStatus(), QProcess::NormalExit);
            QCOMPARE(process->exitCode(), 0);
        }
        const SettingsFile file(fileName);
        // Key "w2_7" must hold "w27". An absent key reads as an empty optional, which differs from
        // any string and so counts as lost too.
        int lost = 0;
        for (int w = 0; w < writers; ++w)
            for (int n = 0; n < rounds; ++n)
                lost += file.Read(qPrintable(QString("w%1_%2").arg(w).arg(n))) != QString("w%1%2").arg(w).arg(n);
        QCOMPARE(lost, 0);
        QCOMPARE(file.Read("Start").value_or("lost"), QString("1"));
        QVERIFY(!QFile::exists(fileName + ".lock"));
    }

    // A writer that died while it held the lock does not block the next one.
    void lockOfAKilledWriterIsTakenOver()
    {
        const QString fileName = VelmoTest::SettingsFile();
        // A lock file can only be created in a folder that exists, and nothing has been written
        // yet in this test.
        QDir().mkpath(QFileInfo(fileName).path());
        QProcess holder;
        holder.start(QCoreApplication::applicationFilePath(), {"--hold-lock", fileName});
        // Without this wait the probe below could take the lock before the helper does.
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readAll().trimmed(), QByteArray("locked"));
        QVERIFY(QFile::exists(fileName + ".lock"));
        // While it lives, the lock holds.
        QLockFile probe(fileName + ".lock");
        QVERIFY(!probe.tryLock(0));
        holder.kill();
        QVERIFY(holder.waitForFinished(10000));
        // The stale file must still be there, or the write below would meet no lock and prove
        // nothing.
        QVERIFY(QFile::exists(fileName + ".lock"));

        QElapsedTimer clock;
        clock.start();
        RegistryIO r;
        QVERIFY(r.SetAToRegistry(441.5));
        // Finishing within the wait limit shows that the dead owner was recognised and its lock
        // taken over, not merely waited for.
        QVERIFY(clock.elapsed() < SettingsFile::LockWaitMs);
        QCOMPARE(r.GetAFromRegistry(), 441.5);
        QVERIFY(!QFile::exists(fileName + ".lock"));
    }

    void writeReachesTheFileAtOnce()
    {
        RegistryIO r;
        QVERIFY(r.SetSrateToRegistry(48000));
        // The file is read directly while r is still alive, so the value cannot have been saved
        // only by a destructor.
        QFile file(VelmoTest::SettingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("Srate=48000"));
    }

    void unwritableStoreReturnsFalseAndKeepsTheFile()
    {
        // The folder for the settings is taken by a plain file: nothing can be written.
        RegistryIO r;
        QVERIFY(r.SetAToRegistry(441));
        UnwritableSettings unwritable;
        QVERIFY(unwritable.Blocked());
        QVERIFY(!r.SetAToRegistry(450));
        // A failed write is told apart from a value that is not there.
        QCOMPARE(r.Status, int32_t(RegistryIO::StatusWriteError));
        // While the folder is blocked the read gives the default: neither the old 441, which is
        // out of reach, nor the rejected 450.
        QCOMPARE(r.GetAFromRegistry(), 440.0);
        QVERIFY(unwritable.Restore());
        QCOMPARE(r.GetAFromRegistry(), 441.0);
    }

    // A file beyond any settings file (damage, or another program's) is not
    // parsed, and never replaced by a write that could not keep what it holds.
    void oversizedFileIsReadAsDefaultsAndNotReplaced_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("ours");
        // The 64 bytes of room keep the file below 1 MiB after the five bytes of "T=12\n" are
        // added.
        QTest::newRow("below 1 MiB") << (1 << 20) - 64 << true;
        QTest::newRow("1 MiB and a byte") << (1 << 20) + 1 << false;
        QTest::newRow("50 MB") << 50000000 << false;
    }
    void oversizedFileIsReadAsDefaultsAndNotReplaced()
    {
        QFETCH(int, size);
        QFETCH(bool, ours);
        QByteArray contents = "[General]\nA=415\n";
        // Comment lines of four bytes fill the file up, and newlines make up the remainder. For
        // 1048577 bytes, 16 are used by the heading and A, and 1048561 / 4 leaves one newline.
        contents += QByteArray("; x\n").repeated((size - contents.size()) / 4);
        contents += QByteArray(size - contents.size(), '\n');
        writeFile(VelmoTest::SettingsFile(), contents);

        RegistryIO r;
        QCOMPARE(r.GetAFromRegistry(), ours ? 415.0 : 440.0);
        QCOMPARE(r.SetTToRegistry(12), ours);
        QCOMPARE(r.Status != 0, !ours);
        QCOMPARE(r.GetTFromRegistry(), ours ? 12.0 : 20.0);
        QFile file(VelmoTest::SettingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray after = file.readAll();
        // Taking the new line out must give back the original bytes, comments included. The copy
        // is needed because replace() changes the array it is called on, and the next line still
        // needs the real size.
        QVERIFY(QByteArray(after).replace("T=12\n", "") == contents);
        // The five bytes are one "T=12\n". The replacement above would also accept the line
        // written twice, so the size is checked as well.
        QCOMPARE(after.size(), contents.size() + (ours ? 5 : 0));
        // Once the big file is gone the same object can write again: the refusal depends on the
        // file, not on a state kept in r.
        QVERIFY(file.remove());
        QVERIFY(r.SetTToRegistry(13));
        QCOMPARE(r.GetTFromRegistry(), 13.0);
    }

    // The file stays one that Qt's own settings reader and writer agree with.
    void textsTravelBetweenQtSettingsAndUs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QString("/home/organist/scl/werck3.scl");
        QTest::newRow("comma and equals") << QString("/a,b/c=d;e.scl");
        QTest::newRow("quotes and backslash") << QString("C:\\scl\\\"x\".scl");
        QTest::newRow("spaces at the ends") << QString("  /pad/ded.scl ");
        QTest::newRow("at sign") << QString("@home/x.scl");
        QTest::newRow("non-ascii") << QString::fromUtf8("/home/jörg/Orgel/Kirnberger ΙΙΙ.scl");
        QTest::newRow("control") << QString("/tab\there\nnewline");
        QTest::newRow("control before a hex digit") << QString("/a\x01"
                                                               "b\x1f"
                                                               "9.scl");
    }
    void textsTravelBetweenQtSettingsAndUs()
    {
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString ours = dir.path() + "/ours.conf";
        const QString theirs = dir.path() + "/theirs.conf";
        QVERIFY(SettingsFile(ours).Write("System", text));
        // This second write rewrites the file, so it also tests that our own code carries the
        // encoded text along undamaged.
        QVERIFY(SettingsFile(ours).Write("Rank", "4"));
        QCOMPARE(QSettings(ours, QSettings::IniFormat).value("System").toString(), text);
        {
            // The inner scope ends the life of this QSettings, which writes the file before
            // SettingsFile opens it.
            QSettings qt(theirs, QSettings::IniFormat);
            qt.setValue("System", text);
            qt.setValue("Other/Key", "kept");
        }
        QCOMPARE(SettingsFile(theirs).Read("System").value_or("missing"), text);
        QVERIFY(SettingsFile(theirs).Write("A", "432"));
        // A new reader sees what is on disk after our write: the added key, Qt's key in another
        // group, and the text that was not touched.
        QSettings back(theirs, QSettings::IniFormat);
        QCOMPARE(back.value("A").toString(), QString("432"));
        QCOMPARE(back.value("Other/Key").toString(), QString("kept"));
        QCOMPARE(back.value("System").toString(), text);
    }

    void fullDiskReturnsFalseAndKeepsTheFile()
    {
        QTemporaryDir mountPoint;
        const QString dir = mountPoint.path();
        // Mounting usually needs administrator rights, so the test is skipped where it is refused.
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", dir}) != 0)
            QSKIP("cannot mount a small file system here to fill it up");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir);
        RegistryIO r;
        // Results are only kept until the end. A failed check here would return with the file
        // system still mounted and the settings path still changed.
        const bool stored = r.SetAToRegistry(441);
        {
            QFile filler(dir + "/filler");
            // Unbuffered, so that each write() reports the disk's own answer and the loop stops
            // when no more bytes fit.
            if (filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
                const QByteArray block(512, 'x');
                while (filler.write(block) > 0) {
                }
            }
        }
        const bool storedWhenFull = r.SetPToRegistry(980);

        const double a = r.GetAFromRegistry();
        const double p = r.GetPFromRegistry();
        // The path and the mount are put back before the first check, for the tests that follow
        // and so that the temporary folder can be removed.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, VelmoTest::ConfigHome());
        QProcess::execute("umount", {dir});
        QVERIFY(stored);
        QVERIFY(!storedWhenFull);
        QCOMPARE(a, 441.0);
        // The rejected 980 left no trace, so P reads as its default, while the A stored before the
        // disk was full is still there.
        QCOMPARE(p, 1000.0);
    }
};

// Run as a helper process by the tests above when given its arguments.
int main(int argc, char** argv)
{
    // Helper runs return before VelmoTest is constructed, so they work on the file named in their
    // arguments. The count of 5 is the program name, the option, and the file, prefix and number
    // of rounds.
    if (argc == 5 && std::strcmp(argv[1], "--writer") == 0)
        return writer(QFile::decodeName(argv[2]), argv[3], std::atoi(argv[4]));
    if (argc == 3 && std::strcmp(argv[1], "--hold-lock") == 0)
        return lockHolder(QFile::decodeName(argv[2]));
    VelmoTest environment;
    QCoreApplication app(argc, argv);
    TestRegistryIO test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_registryio.moc"
