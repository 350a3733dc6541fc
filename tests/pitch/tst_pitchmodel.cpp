#include "common/RecordingMessageSink.h"
#include "common/VelmoTest.h"
#include "keyboard/Keyboard.h"
#include "pitch/PitchListener.h"
#include "pitch/PitchModel.h"
#include "settings/RegistryIO.h"

#include <QCoreApplication>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Recorder : PitchListener {
    std::vector<int> Invalidated;
    int KeyboardRepaints = 0;
    std::string ToneText = "unset";
    std::vector<std::pair<double, int>> Played;
    int Stops = 0;
    int ClimateIgnores = 0;

    void InvalidateKey(int KeyNo) override { Invalidated.push_back(KeyNo); }
    void InvalidateKeyboard() override { ++KeyboardRepaints; }
    void SetToneText(const char* text) override { ToneText = text; }
    void PlayTone(double Freq, int KeyNo) override { Played.push_back({Freq, KeyNo}); }
    void StopTone() override { ++Stops; }
    void ClimateIgnored() override { ++ClimateIgnores; }
    void Clear() { *this = Recorder(); }
};

// A model at the default settings, as on a first start.
struct Fixture {
    Keyboard Kb;
    Recorder Listener;
    PitchModel Model{&Kb, &Listener};
    Fixture()
    {
        Kb.Compass = 56;
        Kb.set_Names();
    }
};

bool near(double a, double b, double relative = 1e-12)
{
    return std::fabs(a - b) <= relative * std::fabs(b);
}

struct Stored {
    double A, T, H, P;
    uint32_t Rank;
};

// Every pitch as the pitch of a' (A × R × corr / 2) times the key's ratio to
// a', with the climate correction written out afresh; true when all 56 are
// finite and above zero.
bool pitchesUsable(const Stored& s, const double ratios[12])
{
    double corr = 1.0;
    if (s.T > -1.0 && s.T < 31.0) {
        const double es = PitchModel::VapourPressureTable[int(s.T)];
        const double vapour = es * 1013.25 / 760.0 * s.H / 100.0;
        const double k = 0.31785714285714295;
        const double speed = (331.5 + 0.607 * s.T) / 343.64;
        corr = speed * std::sqrt(1.0 - 14.026846381578947 / 1000.0 * k) / std::sqrt(1.0 - vapour / s.P * k);
    }
    const double reference = s.A * double(s.Rank) * corr / 2.0;
    for (int key = 0; key < 56; ++key) {
        const double pitch = reference * ((ratios[key % 12] * double(1 << (key / 12))) / (ratios[9] * 4.0));
        if (!(std::isfinite(pitch) && pitch > 0.0))
            return false;
    }
    return true;
}

// Which stored values give way, taken over in loading order against the
// defaults of those not yet taken.
unsigned unusableSettings(const Stored& stored, const double ratios[12])
{
    Stored s{440.0, 20.0, 60.0, 1000.0, 2};
    unsigned replaced = 0;
    const auto take = [&](auto Stored::*field, unsigned bit) {
        const auto fallback = s.*field;
        s.*field = stored.*field;
        if (!pitchesUsable(s, ratios)) {
            s.*field = fallback;
            replaced |= bit;
        }
    };
    take(&Stored::A, PitchModel::SettingA);
    take(&Stored::T, PitchModel::SettingT);
    take(&Stored::H, PitchModel::SettingH);
    take(&Stored::P, PitchModel::SettingP);
    take(&Stored::Rank, PitchModel::SettingRank);
    return replaced;
}

}

class TestPitchModel : public QObject {
    Q_OBJECT
private slots:
    void equalTemperamentIsRepeatedMultiplication()
    {
        double r[12];
        PitchModel::EqualTemperament(r);
        const double step = std::exp(std::log(2.0) / 12.0);
        double expected = 1.0;
        for (int i = 0; i < 12; ++i) {
            QCOMPARE(r[i], expected);  // exactly, not merely close
            expected *= step;
        }
        QVERIFY(near(r[7], std::pow(2.0, 7.0 / 12.0), 1e-15));
    }

    void referenceClimateIsExactlyOne()
    {
        Fixture f;
        QCOMPARE(f.Model.GetEnvCorr(), 1.0);
    }

    void climateCorrection_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("h");
        QTest::addColumn<double>("p");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<bool>("message");
        QTest::newRow("10 degrees: about 432 Hz") << 10.0 << 60.0 << 1000.0 << 431.0 / 440 << 433.0 / 440 << false;
        QTest::newRow("20.9 uses row 20, full T in the speed") << 20.9 << 60.0 << 1000.0 << 1.0015 << 1.0017 << false;
        QTest::newRow("30.9 still in range") << 30.9 << 60.0 << 1000.0 << 1.01 << 1.03 << false;
        QTest::newRow("0 degrees") << 0.0 << 60.0 << 1000.0 << 0.96 << 0.97 << false;
        QTest::newRow("-0.5 truncates to row 0") << -0.5 << 60.0 << 1000.0 << 0.96 << 0.97 << false;
        QTest::newRow("31.0 out of range") << 31.0 << 60.0 << 1000.0 << 1.0 << 1.0 << true;
        QTest::newRow("-1.0 out of range") << -1.0 << 60.0 << 1000.0 << 1.0 << 1.0 << true;
        QTest::newRow("humid air is faster") << 20.0 << 100.0 << 1000.0 << 1.0005 << 1.003 << false;
        QTest::newRow("dry air is slower") << 20.0 << 30.0 << 1000.0 << 0.997 << 0.9995 << false;
        QTest::newRow("low pressure raises slightly") << 20.0 << 60.0 << 900.0 << 1.00001 << 1.001 << false;
    }
    void climateCorrection()
    {
        QFETCH(double, t);
        QFETCH(double, h);
        QFETCH(double, p);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(bool, message);
        RecordingMessageSink sink;
        Fixture f;
        f.Model.TValue = t;
        f.Model.HValue = h;
        f.Model.PValue = p;
        const double corr = f.Model.GetEnvCorr();
        QVERIFY2(corr >= low && corr <= high, qPrintable(QString::number(corr, 'g', 17)));
        // The model shows nothing itself; it tells its listener.
        QVERIFY(sink.Shown.empty());
        QCOMPARE(f.Listener.ClimateIgnores, message ? 1 : 0);
    }

    void climateFormulaAtTwentyPointNine()
    {
        Fixture f;
        f.Model.TValue = 20.9;
        const double c = (331.5 + 0.607 * 20.9) / 343.64;
        QVERIFY(near(f.Model.GetEnvCorr(), c, 1e-15));
    }

    void firstStartPitches()
    {
        Fixture f;
        f.Model.ComputeFreqs();
        QCOMPARE(f.Kb.Freqs[33], 440.0);
        QVERIFY(near(f.Kb.Freqs[0], 440.0 * std::pow(2.0, -33.0 / 12.0)));
        QVERIFY(near(f.Kb.Freqs[24], 440.0 * std::pow(2.0, -9.0 / 12.0)));
        QVERIFY(near(f.Kb.Freqs[55], 440.0 * std::pow(2.0, 22.0 / 12.0)));
        for (int i = 12; i < 56; ++i)
            QCOMPARE(f.Kb.Freqs[i], f.Kb.Freqs[i - 12] * 2.0);
        QCOMPARE(f.Model.MaxKey, 56);
        // Nothing sounds yet: the tone is stopped and the text cleared.
        QCOMPARE(f.Model.KeyOn, Keyboard::NoKey);
        QCOMPARE(f.Listener.Stops, 1);
        QVERIFY(f.Listener.Played.empty());
        QCOMPARE(f.Listener.ToneText, std::string());
    }

    void footageAndReference_data()
    {
        QTest::addColumn<uint>("rank");
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("expected");
        QTest::newRow("16'") << 1u << 440.0 << 220.0;
        QTest::newRow("8'") << 2u << 440.0 << 440.0;
        QTest::newRow("4'") << 4u << 440.0 << 880.0;
        QTest::newRow("2 2/3'") << 6u << 440.0 << 1320.0;
        QTest::newRow("1'") << 16u << 440.0 << 3520.0;
        QTest::newRow("415 Hz") << 2u << 415.0 << 415.0;
        QTest::newRow("440.5 Hz") << 2u << 440.5 << 440.5;
    }
    void footageAndReference()
    {
        QFETCH(uint, rank);
        QFETCH(double, a);
        QFETCH(double, expected);
        Fixture f;
        f.Model.RankFactor = rank;
        f.Model.AValue = a;
        f.Model.ComputeFreqs();
        QVERIFY(near(f.Kb.Freqs[33], expected, 1e-15));
    }

    void temperamentsOwnAChangesNothingAtA()
    {
        Fixture f;
        f.Model.dScale[9] = 1.6;  // a just sixth instead of the tempered one
        f.Model.ComputeFreqs();
        QCOMPARE(f.Kb.Freqs[33], 440.0);
        // c' follows a' by the temperament's own ratio: 440 / 1.6.
        QVERIFY(near(f.Kb.Freqs[24], 275.0, 1e-15));
    }

    void maxKey_data()
    {
        QTest::addColumn<uint>("rate");
        QTest::addColumn<uint>("wave");
        QTest::addColumn<uint>("rank");
        QTest::addColumn<int>("maxKey");
        QTest::newRow("44100 Regaal 4'") << 44100u << 3u << 4u << 49;
        QTest::newRow("44100 Regaal 8'") << 44100u << 3u << 2u << 56;
        QTest::newRow("22050 Regaal 8'") << 22050u << 3u << 2u << 49;
        QTest::newRow("44100 Fluit 1'") << 44100u << 0u << 16u << 56;
        QTest::newRow("22050 Prestant 1'") << 22050u << 1u << 16u << 29;
        QTest::newRow("unknown waveform counts as Fluit") << 44100u << 7u << 2u << 56;
    }
    void maxKey()
    {
        QFETCH(uint, rate);
        QFETCH(uint, wave);
        QFETCH(uint, rank);
        QFETCH(int, maxKey);
        Fixture f;
        f.Model.SRateValue = rate;
        f.Model.GolfvormIndex = wave;
        f.Model.RankFactor = rank;
        f.Model.ComputeFreqs();
        QCOMPARE(f.Model.MaxKey, maxKey);
        uint32_t limit = rate / 2 / (wave == 1 ? 4 : wave == 2 ? 5 : wave == 3 ? 10 : 1);
        if (maxKey < 56)
            QVERIFY(f.Kb.Freqs[maxKey] >= limit);
        if (maxKey > 0)
            QVERIFY(f.Kb.Freqs[maxKey - 1] < limit);
    }

    void nanFrequencyEndsTheLimitSearch()
    {
        Fixture f;
        f.Model.ComputeFreqs();
        f.Kb.Freqs[10] = std::nan("");
        f.Model.GetMaxKey();
        QCOMPARE(f.Model.MaxKey, 10);
    }

    void soundingAKey()
    {
        Fixture f;
        f.Model.ComputeFreqs();
        f.Listener.Clear();
        f.Model.GotoKey(33);
        QCOMPARE(f.Model.KeyOn, 33);
        QCOMPARE(f.Listener.ToneText, std::string("a'    440.00000"));
        QCOMPARE(f.Listener.Played.size(), size_t(1));
        QCOMPARE(f.Listener.Played[0].first, 440.0);
        QCOMPARE(f.Listener.Played[0].second, 33);
        QCOMPARE(f.Listener.Invalidated, std::vector<int>{33});

        // The sounding key again: restarted, text rewritten, not repainted.
        f.Listener.Clear();
        f.Model.GotoKey(33);
        QCOMPARE(f.Listener.Played.size(), size_t(1));
        QCOMPARE(f.Listener.ToneText, std::string("a'    440.00000"));
        QVERIFY(f.Listener.Invalidated.empty());

        // Another key: both repainted, old first.
        f.Listener.Clear();
        f.Model.GotoKey(34);
        QCOMPARE(f.Listener.Invalidated, (std::vector<int>{33, 34}));
        QCOMPARE(f.Listener.ToneText.substr(0, 4), std::string("as' "));

        // A right click: old key repainted, sound stopped, text cleared.
        f.Listener.Clear();
        f.Model.GotoKey(Keyboard::NoKey);
        QCOMPARE(f.Model.KeyOn, -100);
        QCOMPARE(f.Listener.Invalidated, std::vector<int>{34});
        QCOMPARE(f.Listener.Stops, 1);
        QCOMPARE(f.Listener.ToneText, std::string());
    }

    void unplayableKeysSilence_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("below the manual") << -1;
        QTest::newRow("at MaxKey") << 49;
        QTest::newRow("past the manual") << 57;
    }
    void unplayableKeysSilence()
    {
        QFETCH(int, key);
        Fixture f;
        f.Model.SRateValue = 44100;
        f.Model.GolfvormIndex = 3;
        f.Model.RankFactor = 4;
        f.Model.ComputeFreqs();
        f.Model.GotoKey(30);
        f.Listener.Clear();
        f.Model.GotoKey(key);
        QCOMPARE(f.Model.KeyOn, Keyboard::NoKey);
        QCOMPARE(f.Listener.Stops, 1);
        QVERIFY(f.Listener.Played.empty());
    }

    void sounderFollowsAChangeOfWaveform()
    {
        // At 4' and 44100 Hz with Fluit, key 49 sounds; Regaal makes it unplayable.
        Fixture f;
        f.Model.RankFactor = 4;
        f.Model.ComputeFreqs();
        f.Model.GotoKey(49);
        QCOMPARE(f.Model.KeyOn, 49);
        f.Listener.Clear();
        f.Model.GolfvormIndex = 3;
        f.Model.GetMaxKey();
        f.Model.GotoKey(f.Model.KeyOn);
        QCOMPARE(f.Model.MaxKey, 49);
        QCOMPARE(f.Listener.KeyboardRepaints, 1);
        QCOMPARE(f.Model.KeyOn, Keyboard::NoKey);
        QCOMPARE(f.Listener.Stops, 1);
    }

    void sounderRestartsAtItsNewPitch()
    {
        Fixture f;
        f.Model.ComputeFreqs();
        f.Model.GotoKey(33);
        f.Listener.Clear();
        f.Model.RankFactor = 4;
        f.Model.ComputeFreqs();
        QCOMPARE(f.Listener.Played.size(), size_t(1));
        QCOMPARE(f.Listener.Played[0].first, 880.0);
        QCOMPARE(f.Listener.ToneText, std::string("a'    880.00000"));
    }

    void unusableStoredSettings_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("h");
        QTest::addColumn<double>("p");
        QTest::addColumn<uint>("rank");
        QTest::addColumn<uint>("replaced");
        const uint A = PitchModel::SettingA, H = PitchModel::SettingH, P = PitchModel::SettingP;
        const uint Rank = PitchModel::SettingRank;
        const double nan = std::nan("");
        QTest::newRow("defaults") << 440.0 << 20.0 << 60.0 << 1000.0 << 2u << 0u;
        QTest::newRow("P 0 gives NaN") << 440.0 << 20.0 << 60.0 << 0.0 << 2u << P;
        QTest::newRow("P 0 in dry air") << 440.0 << 20.0 << 0.0 << 0.0 << 2u << P;
        QTest::newRow("P 1 hPa: root of a negative") << 440.0 << 20.0 << 60.0 << 1.0 << 2u << P;
        QTest::newRow("P 5 hPa still sounds") << 440.0 << 20.0 << 60.0 << 5.0 << 2u << 0u;
        QTest::newRow("negative P sounds, as before") << 440.0 << 20.0 << 60.0 << -1000.0 << 2u << 0u;
        QTest::newRow("A 0") << 0.0 << 20.0 << 60.0 << 1000.0 << 2u << A;
        QTest::newRow("A -0") << -0.0 << 20.0 << 60.0 << 1000.0 << 2u << A;
        QTest::newRow("A -440") << -440.0 << 20.0 << 60.0 << 1000.0 << 2u << A;
        QTest::newRow("A NaN") << nan << 20.0 << 60.0 << 1000.0 << 2u << A;
        QTest::newRow("A inf") << HUGE_VAL << 20.0 << 60.0 << 1000.0 << 2u << A;
        QTest::newRow("A smallest double: pitches round to 0") << 4.9e-324 << 20.0 << 60.0 << 1000.0 << 2u << A;
        QTest::newRow("A tiny but above 0") << 1e-300 << 20.0 << 60.0 << 1000.0 << 2u << 0u;
        QTest::newRow("A largest double") << 1.7976931348623157e308 << 20.0 << 60.0 << 1000.0 << 2u << A;
        QTest::newRow("Rank 0") << 440.0 << 20.0 << 60.0 << 1000.0 << 0u << Rank;
        QTest::newRow("Rank 3 sounds, as before") << 440.0 << 20.0 << 60.0 << 1000.0 << 3u << 0u;
        QTest::newRow("huge A at 8' kept, 1' overflows") << 1e307 << 20.0 << 60.0 << 1000.0 << 16u << Rank;
        QTest::newRow("T NaN: out of the table, as before") << 440.0 << nan << 60.0 << 1000.0 << 2u << 0u;
        QTest::newRow("T 40: out of the table, as before") << 440.0 << 40.0 << 60.0 << 1000.0 << 2u << 0u;
        QTest::newRow("H far above 100") << 440.0 << 20.0 << 1e6 << 1000.0 << 2u << H;
        QTest::newRow("H NaN") << 440.0 << 20.0 << nan << 1000.0 << 2u << H;
        QTest::newRow("H and P together: the later gives way") << 440.0 << 20.0 << 5000.0 << 100.0 << 2u << P;
        QTest::newRow("all at once") << 0.0 << 20.0 << 1e6 << 0.0 << 0u << (A | H | P | Rank);
    }
    void unusableStoredSettings()
    {
        QFETCH(double, a);
        QFETCH(double, t);
        QFETCH(double, h);
        QFETCH(double, p);
        QFETCH(uint, rank);
        QFETCH(uint, replaced);
        RecordingMessageSink sink;
        Fixture f;
        f.Model.AValue = a;
        f.Model.TValue = t;
        f.Model.HValue = h;
        f.Model.PValue = p;
        f.Model.RankFactor = rank;
        QCOMPARE(f.Model.ResetUnusableSettings(), replaced);
        QVERIFY(sink.Shown.empty());
        const auto same = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
        QVERIFY(same(f.Model.AValue, replaced & PitchModel::SettingA ? 440.0 : a));
        QVERIFY(same(f.Model.TValue, t));
        QVERIFY(same(f.Model.HValue, replaced & PitchModel::SettingH ? 60.0 : h));
        QVERIFY(same(f.Model.PValue, replaced & PitchModel::SettingP ? 1000.0 : p));
        QCOMPARE(f.Model.RankFactor, replaced & PitchModel::SettingRank ? 2u : rank);
        f.Model.ComputeFreqs();
        for (int i = 0; i < 56; ++i)
            QVERIFY2(std::isfinite(f.Kb.Freqs[i]) && f.Kb.Freqs[i] > 0, qPrintable(QString::number(i)));
        QCOMPARE(f.Model.MaxKey > 0, f.Kb.Freqs[0] < 22050);
    }

    // Every combination of boundary values against the model above, for equal
    // temperament and for a scale with a low a' (a larger spread of ratios).
    void unusableSettingsAgreeWithAnIndependentModel()
    {
        const double inf = HUGE_VAL, nan = std::nan("");
        const double as[] = {
            -inf, -440, -0.0, 0, 4.9e-324, 1e-305, 1e-300, 415, 440.1, 465, 1e306, 1.7976931348623157e308, inf, nan};
        const double ts[] = {nan, -inf, -1, -0.5, 0, 20, 30.99, 31, 100, inf};
        const double hs[] = {nan, -inf, -1e6, -60, 0, 60, 100, 5000, 20000, 1e6, inf};
        const double ps[] = {nan, -inf, -1000, -1e-300, -0.0, 0, 1e-300, 1, 5, 100, 1000, 1e300, inf};
        const uint32_t ranks[] = {0, 1, 2, 3, 16, 4294967295u};
        double lowA[12];
        PitchModel::EqualTemperament(lowA);
        lowA[9] = 1.0001;
        RecordingMessageSink sink;
        Fixture f;
        int checked = 0;
        for (int scale = 0; scale < 2; ++scale) {
            if (scale == 1)
                std::memcpy(f.Model.dScale, lowA, sizeof lowA);
            for (double a : as)
                for (double t : ts)
                    for (double h : hs)
                        for (double p : ps)
                            for (uint32_t rank : ranks) {
                                const Stored s{a, t, h, p, rank};
                                f.Model.AValue = a;
                                f.Model.TValue = t;
                                f.Model.HValue = h;
                                f.Model.PValue = p;
                                f.Model.RankFactor = rank;
                                const unsigned replaced = f.Model.ResetUnusableSettings();
                                const unsigned expected = unusableSettings(s, f.Model.dScale);
                                if (replaced != expected)
                                    QFAIL(qPrintable(QString("A %1 T %2 H %3 P %4 Rank %5: %6, not %7")
                                                         .arg(a)
                                                         .arg(t)
                                                         .arg(h)
                                                         .arg(p)
                                                         .arg(rank)
                                                         .arg(replaced)
                                                         .arg(expected)));
                                QVERIFY(f.Model.PitchesUsable());
                                ++checked;
                            }
        }
        QVERIFY(sink.Shown.empty());
        QCOMPARE(checked, 2 * 14 * 10 * 11 * 13 * 6);
    }

    void defaultsAreThoseOfAFirstStart()
    {
        VelmoTest::ClearSettings();
        RegistryIO empty;
        QCOMPARE(PitchModel::DefaultA, empty.GetAFromRegistry());
        QCOMPARE(PitchModel::DefaultT, empty.GetTFromRegistry());
        QCOMPARE(PitchModel::DefaultH, empty.GetHFromRegistry());
        QCOMPARE(PitchModel::DefaultP, empty.GetPFromRegistry());
        QCOMPARE(PitchModel::DefaultRank, empty.GetRankFromRegistry());
    }

    void outOfRangeTemperatureWarnsOnEveryComputation()
    {
        RecordingMessageSink sink;
        Fixture f;
        f.Model.TValue = 35;
        f.Model.ComputeFreqs();
        f.Model.ComputeFreqs();
        QCOMPARE(f.Listener.ClimateIgnores, 2);
        QVERIFY(sink.Shown.empty());
        QCOMPARE(f.Kb.Freqs[33], 440.0);
    }
};

VELMO_TEST_GUILESS_MAIN(TestPitchModel)
#include "tst_pitchmodel.moc"
