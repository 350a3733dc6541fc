#include "audio/WaveAudio.h"
#include "common/RecordingMessageSink.h"
#include "common/UnwritableSettings.h"
#include "common/VelmoTest.h"
#include "keyboard/Keyboard.h"
#include "model/SettingsModel.h"
#include "pitch/PitchListener.h"
#include "pitch/PitchModel.h"
#include "settings/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <memory>

namespace {

struct Silent : PitchListener {
    int Plays = 0;
    void InvalidateKey(int) override {}
    void InvalidateKeyboard() override {}
    void SetToneText(const char*) override {}
    void PlayTone(double, int) override { ++Plays; }
    void StopTone() override {}
    void ClimateIgnored() override {}
};

// The model over a keyboard, a pitch model and a tone generator of its own.
struct Fixture {
    Keyboard Kb;
    Silent Listener;
    PitchModel Pitch{&Kb, &Listener};
    std::unique_ptr<WaveAudio> Wave = WaveAudio::Create();
    SettingsModel Model{Pitch, *Wave};
    Fixture()
    {
        Kb.Compass = Pitch.Compass;
        Kb.set_Names();
        Model.LoadLocks();
        Model.LoadPitchSettings();
        Model.LoadFormat();
        Model.LoadViews();
        Pitch.ComputeFreqs();
    }
};

std::optional<QString> stored(const char* key)
{
    return SettingsFile(VelmoTest::SettingsFile()).Read(key);
}

void writeSettings(const QByteArray& lines)
{
    QDir().mkpath(QFileInfo(VelmoTest::SettingsFile()).path());
    QFile file(VelmoTest::SettingsFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[General]\n" + lines);
}

}

class TestSettingsModel : public QObject {
    Q_OBJECT
private slots:
    void init() { VelmoTest::ClearSettings(); }

    // The ten locks as the context menu names them, each with its own bit.
    void eachLockGuardsItsOwnSetting_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<uint>("bit");
        QTest::addColumn<QString>("item");
        const struct {
            SettingsTable::Setting Id;
            uint Bit;
            const char* Item;
        } locks[] = {
            {SettingsTable::System, 1, "S&ysteem vast"},       {SettingsTable::A, 2, "&A vast"},
            {SettingsTable::T, 4, "T&emperatuur vast"},        {SettingsTable::H, 8, "V&ochtigheid vast"},
            {SettingsTable::P, 16, "&Luchtdruk vast"},         {SettingsTable::Bits, 32, "&Bits vast"},
            {SettingsTable::Chan, 64, "&Mono / Stereo vast"},  {SettingsTable::Srate, 128, "Sam&plrate vast"},
            {SettingsTable::Wave, 256, "&Registersoort vast"}, {SettingsTable::Rank, 512, "&Voetmaat vast"},
        };
        for (const auto& lock : locks)
            QTest::newRow(lock.Item) << int(lock.Id) << lock.Bit << QString(lock.Item);
    }
    void eachLockGuardsItsOwnSetting()
    {
        QFETCH(int, id);
        QFETCH(uint, bit);
        QFETCH(QString, item);
        const auto setting = SettingsTable::Setting(id);
        QCOMPARE(QString::fromUtf8(SettingsTable::Of(setting).LockText), item);
        Fixture f;
        f.Model.ToggleLock(setting);
        QCOMPARE(f.Model.Locks(), uint32_t(bit));
        QCOMPARE(stored("Locks"), std::optional<QString>(QString::number(bit)));
        for (const SettingsTable::Row& row : SettingsTable::Rows)
            QCOMPARE(f.Model.IsLocked(row.Id), row.Id == setting);
        // A second model, as at the next start, finds the lock.
        Fixture next;
        QVERIFY(next.Model.IsLocked(setting));
        f.Model.ToggleLock(setting);
        QCOMPARE(f.Model.Locks(), 0u);
        QCOMPARE(stored("Locks"), std::optional<QString>("0"));
    }

    void panelTextsCarryTheirUnits_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("A") << int(SettingsTable::A) << 441.5 << "441.5 Hz";
        QTest::newRow("T") << int(SettingsTable::T) << 18.0 << "18 °C.";
        QTest::newRow("H") << int(SettingsTable::H) << 75.0 << "75 % rv.";
        QTest::newRow("P") << int(SettingsTable::P) << 990.0 << "990 hPa.";
        QTest::newRow("stereo") << int(SettingsTable::Chan) << 2.0 << "S";
        QTest::newRow("rate") << int(SettingsTable::Srate) << 96000.0 << "96000";
        QTest::newRow("Holpijp") << int(SettingsTable::Wave) << 2.0 << "Holpijp";
        QTest::newRow("Kwint") << int(SettingsTable::Rank) << 6.0 << "2 2/3'";
    }
    void panelTextsCarryTheirUnits()
    {
        QFETCH(int, id);
        QFETCH(double, value);
        const auto setting = SettingsTable::Setting(id);
        Fixture f;
        QSignalSpy changed(&f.Model, &SettingsModel::Changed);
        f.Model.Apply(setting, value);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(f.Model.Value(setting), value);
        QTEST(f.Model.Text(setting), "text");
        QVERIFY(stored(SettingsTable::Of(setting).Key));
    }

    // A change of the reference pitch recomputes every key; one of the stop
    // moves the playable limit.
    void applyingPutsTheValueInForce()
    {
        Fixture f;
        QCOMPARE(f.Kb.Freqs[33], 440.0);
        f.Model.Apply(SettingsTable::A, 442.0);
        QCOMPARE(f.Kb.Freqs[33], 442.0);
        f.Model.Apply(SettingsTable::Rank, 16);
        QCOMPARE(f.Kb.Freqs[33], 442.0 * 8);
        QCOMPARE(f.Pitch.MaxKey, 56);
        f.Model.Apply(SettingsTable::Wave, 3);
        QVERIFY(f.Pitch.MaxKey < 56);
        QVERIFY(!f.Model.Cycle(SettingsTable::A));
    }

    void unusableStoredValueGivesWayWithAWarning()
    {
        writeSettings("A=0\nChan=3\n");
        RecordingMessageSink sink;
        Keyboard kb;
        Silent listener;
        PitchModel pitch(&kb, &listener);
        const std::unique_ptr<WaveAudio> wave = WaveAudio::Create();
        SettingsModel model(pitch, *wave);
        QSignalSpy warnings(&model, &SettingsModel::Warning);
        model.LoadPitchSettings();
        model.LoadFormat();
        QCOMPARE(model.Value(SettingsTable::A), 440.0);
        QCOMPARE(warnings.size(), 2);
        QCOMPARE(warnings[0][1].toString(), QString("GetAFromRegistry"));
        QCOMPARE(warnings[1][0].toString(), QString("Illegal parameter"));
        QCOMPARE(warnings[1][1].toString(), QString("SetChannels"));
        // The model itself shows nothing.
        QVERIFY(sink.Shown.empty());
    }

    void noViewAtAllShowsTheMenu()
    {
        writeSettings("Views=1024\n");
        Fixture f;
        QCOMPARE(f.Model.Views(), 1025u);
        QCOMPARE(stored("Views"), std::optional<QString>("1025"));
        f.Model.ToggleView(SettingsModel::ViewVolume);
        QVERIFY(f.Model.Shows(SettingsModel::ViewVolume));
        QCOMPARE(stored("Views"), std::optional<QString>("1281"));
    }

    // A settings file that cannot be written is one problem, kept until a
    // write succeeds again.
    void failedWriteIsAProblemUntilAWriteSucceeds()
    {
        Fixture f;
        f.Model.Apply(SettingsTable::A, 441);
        QVERIFY(f.Model.Problem().isEmpty());
        UnwritableSettings unwritable;
        QVERIFY(unwritable.Blocked());
        QSignalSpy changed(&f.Model, &SettingsModel::ProblemChanged);
        f.Model.Apply(SettingsTable::A, 442);
        f.Model.Cycle(SettingsTable::Bits);
        f.Model.ToggleLock(SettingsTable::A);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(f.Model.Problem(), QString(SettingsModel::WriteProblemText));
        // Still in force, though not stored.
        QCOMPARE(f.Model.Value(SettingsTable::A), 442.0);
        QVERIFY(unwritable.Restore());
        f.Model.Apply(SettingsTable::T, 21);
        QCOMPARE(changed.size(), 2);
        QVERIFY(f.Model.Problem().isEmpty());
    }
};

VELMO_TEST_GUILESS_MAIN(TestSettingsModel)
#include "tst_settingsmodel.moc"
