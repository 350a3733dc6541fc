#include "common/VelmoTest.h"
#include "settings/RegistryIO.h"
#include "settings/SettingsFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <cstring>

class TestRegistryIO : public QObject {
    Q_OBJECT

    static void writeFile(const QString& path, const QByteArray& contents)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    }

private slots:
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
        QVERIFY(!QFile::exists(VelmoTest::SettingsFile()));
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
        QVERIFY(std::memcmp(&back, &value, sizeof value) == 0);
    }

    void systemPathReadsBackAsTheSameBytes()
    {
        RegistryIO r;
        const QByteArray path = QString::fromUtf8("/home/jörg/Orgel/werck3, oud.scl").toLocal8Bit();
        QVERIFY(r.SetSystemToRegistry(path.constData()));
        QCOMPARE(QByteArray(r.GetSystemFromRegistry()), path);
        QCOMPARE(r.Size, uint32_t(path.size()));
    }

    void systemOfTheBufferSizeOrMoreReadsAsError_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("kept");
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
        QTest::newRow("dword too wide") << QByteArray("[General]\nSrate=4294967296\n") << 440.0 << 44100u;
        QTest::newRow("not a number") << QByteArray("[General]\nA=nan\nSrate=0x10\n") << 440.0 << 44100u;
        QTest::newRow("plain values") << QByteArray("[General]\nA=415.5\nSrate=22050\n") << 415.5 << 22050u;
        QTest::newRow("spaces") << QByteArray("[General]\nA = 432 \nSrate= 48000\n") << 432.0 << 48000u;
        QTest::newRow("garbage") << QByteArray("\x01\x02\xff[[[==\n\n=\n") << 440.0 << 44100u;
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
        QCOMPARE(r.GetLocksFromRegistry(), 1023u);
        QFile::remove(systemFile);
    }

    void anotherProgramsWriteIsSeenAtOnce()
    {
        RegistryIO r;
        QVERIFY(r.SetRankToRegistry(4));
        QCOMPARE(r.GetRankFromRegistry(), 4u);
        // A second copy of the program rewrites the file behind our back.
        writeFile(VelmoTest::SettingsFile(), "[General]\nRank=16\nAnother=1\n");
        QCOMPARE(r.GetRankFromRegistry(), 16u);
        QVERIFY(r.SetWaveToRegistry(2));
        QCOMPARE(r.GetRankFromRegistry(), 16u);
        QCOMPARE(r.GetWaveFromRegistry(), 2u);
    }

    void writeReachesTheFileAtOnce()
    {
        RegistryIO r;
        QVERIFY(r.SetSrateToRegistry(48000));
        QFile file(VelmoTest::SettingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("Srate=48000"));
    }

    void unwritableStoreReturnsFalseAndKeepsTheFile()
    {
        // The folder for the settings is taken by a plain file: nothing can be written.
        RegistryIO r;
        QVERIFY(r.SetAToRegistry(441));
        const QString folder = VelmoTest::ConfigHome() + "/Hollomark";
        const QString aside = folder + ".aside";
        QVERIFY(QDir().rename(folder, aside));
        writeFile(folder, "not a folder");
        QVERIFY(!r.SetAToRegistry(450));
        QVERIFY(r.Status != 0);
        QCOMPARE(r.GetAFromRegistry(), 440.0);
        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().rename(aside, folder));
        QCOMPARE(r.GetAFromRegistry(), 441.0);
    }

    // A file beyond any settings file (damage, or another program's) is not
    // parsed, and never replaced by a write that could not keep what it holds.
    void oversizedFileIsReadAsDefaultsAndNotReplaced_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("ours");
        QTest::newRow("below 1 MiB") << (1 << 20) - 64 << true;
        QTest::newRow("1 MiB and a byte") << (1 << 20) + 1 << false;
        QTest::newRow("50 MB") << 50000000 << false;
    }
    void oversizedFileIsReadAsDefaultsAndNotReplaced()
    {
        QFETCH(int, size);
        QFETCH(bool, ours);
        QByteArray contents = "[General]\nA=415\n";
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
        QVERIFY(QByteArray(after).replace("T=12\n", "") == contents);
        QCOMPARE(after.size(), contents.size() + (ours ? 5 : 0));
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
    }
    void textsTravelBetweenQtSettingsAndUs()
    {
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString ours = dir.path() + "/ours.conf";
        const QString theirs = dir.path() + "/theirs.conf";
        QVERIFY(SettingsFile(ours).Write("System", text));
        QVERIFY(SettingsFile(ours).Write("Rank", "4"));
        QCOMPARE(QSettings(ours, QSettings::IniFormat).value("System").toString(), text);
        {
            QSettings qt(theirs, QSettings::IniFormat);
            qt.setValue("System", text);
            qt.setValue("Other/Key", "kept");
        }
        QCOMPARE(SettingsFile(theirs).Read("System").value_or("missing"), text);
        QVERIFY(SettingsFile(theirs).Write("A", "432"));
        QSettings back(theirs, QSettings::IniFormat);
        QCOMPARE(back.value("A").toString(), QString("432"));
        QCOMPARE(back.value("Other/Key").toString(), QString("kept"));
        QCOMPARE(back.value("System").toString(), text);
    }

    void fullDiskReturnsFalseAndKeepsTheFile()
    {
        QTemporaryDir mountPoint;
        const QString dir = mountPoint.path();
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", dir}) != 0)
            QSKIP("cannot mount a small file system here to fill it up");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir);
        RegistryIO r;
        const bool stored = r.SetAToRegistry(441);
        {
            QFile filler(dir + "/filler");
            if (filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
                const QByteArray block(512, 'x');
                while (filler.write(block) > 0) {
                }
            }
        }
        const bool storedWhenFull = r.SetPToRegistry(980);

        const double a = r.GetAFromRegistry();
        const double p = r.GetPFromRegistry();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, VelmoTest::ConfigHome());
        QProcess::execute("umount", {dir});
        QVERIFY(stored);
        QVERIFY(!storedWhenFull);
        QCOMPARE(a, 441.0);
        QCOMPARE(p, 1000.0);
    }
};

VELMO_TEST_GUILESS_MAIN(TestRegistryIO)
#include "tst_registryio.moc"
