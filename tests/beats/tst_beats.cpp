#include "beats/BeatTable.h"
#include "beats/CelesteOffset.h"
#include "common/VelmoTest.h"
#include "keyboard/Keyboard.h"
#include "pitch/PitchListener.h"
#include "pitch/PitchModel.h"
#include "scala/ScalaIO.h"

#include <QCoreApplication>

#include <cmath>
#include <cstring>
#include <string>

Q_DECLARE_METATYPE(BeatTable::Kind)
Q_DECLARE_METATYPE(CelesteOffset::Mode)

namespace {

constexpr int Compass = 56;
constexpr int A1 = 33;

// Note positions in cents from C, and a manual tuned to them with a' at 440 Hz.
struct Temperament {
    double Cents[12];

    double Frequency(int key) const
    {
        // Whole octaves above the octave of a' (key 33), counted in integers on purpose.
        const int octave = key / 12 - 2;
        return 440.0 * std::exp2((Cents[key % 12] - Cents[9]) / 1200.0 + octave);
    }
    // The interval lower -> upper in cents, from the note positions alone.
    double IntervalCents(int lower, int upper) const
    {
        const int octaves = upper / 12 - lower / 12;
        return Cents[upper % 12] - Cents[lower % 12] + 1200.0 * octaves;
    }
    void Fill(Keyboard& kb) const
    {
        kb.Compass = Compass;
        kb.set_Names();
        for (int k = 0; k < Compass; ++k)
            kb.Freqs[k] = Frequency(k);
    }
};

Temperament equal()
{
    Temperament t{};
    for (int n = 0; n < 12; ++n)
        t.Cents[n] = 100.0 * n;
    return t;
}

// Werckmeister III: C-G, G-D, D-A and H-Fs a quarter of the Pythagorean comma
// narrow, the other fifths pure; laid out along the circle of fifths from C.
Temperament werckmeister3()
{
    const double comma = 1200.0 * std::log2(531441.0 / 524288.0);
    const double pure = 1200.0 * std::log2(1.5);
    const int chain[12] = {0, 7, 2, 9, 4, 11, 6, 1, 8, 3, 10, 5};
    Temperament t{};
    double position = 0.0;
    for (int i = 0; i < 11; ++i) {
        const int lower = chain[i];
        const bool narrow = lower == 0 || lower == 7 || lower == 2 || lower == 11;
        position += pure - (narrow ? comma / 4.0 : 0.0);
        t.Cents[chain[i + 1]] = std::fmod(position, 1200.0);
    }
    return t;
}

// The beat of an interval that deviates by dev cents from p/q, from its lower
// frequency: q * upper - p * lower = p * lower * (2^(dev/1200) - 1).
double beatsFromDeviation(double lower, int p, double dev)
{
    return p * lower * std::expm1(dev / 1200.0 * std::log(2.0));
}

const BeatTable::Row* find(const BeatTable& table, const char* name)
{
    for (int i = 0; i < table.Count(); ++i) {
        if (std::strcmp(table.At(i).Name, name) == 0)
            return &table.At(i);
    }
    return nullptr;
}

struct SilentListener : PitchListener {
    void InvalidateKey(int) override {}
    void InvalidateKeyboard() override {}
    void SetToneText(const char*) override {}
    void PlayTone(double, int) override {}
    void StopTone() override {}
    void ClimateIgnored() override {}
};

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}

class TestBeats : public QObject {
    Q_OBJECT
private slots:
    // Every interval of every octave of the manual in equal temperament,
    // against the closed form q * f * 2^(s/12) - p * f.
    void equalTemperamentEveryOctave_data()
    {
        QTest::addColumn<BeatTable::Kind>("kind");
        QTest::addColumn<int>("semitones");
        QTest::addColumn<int>("p");
        QTest::addColumn<int>("q");
        QTest::addColumn<int>("sign");
        QTest::addColumn<double>("cents");
        QTest::newRow("fifth") << BeatTable::Kind::Fifth << 7 << 3 << 2 << -1 << -1.955001;
        QTest::newRow("fourth") << BeatTable::Kind::Fourth << 5 << 4 << 3 << +1 << +1.955001;
        QTest::newRow("major third") << BeatTable::Kind::MajorThird << 4 << 5 << 4 << +1 << +13.686286;
        QTest::newRow("minor third") << BeatTable::Kind::MinorThird << 3 << 6 << 5 << -1 << -15.641287;
        QTest::newRow("major sixth") << BeatTable::Kind::MajorSixth << 9 << 5 << 3 << +1 << +15.641287;
    }
    void equalTemperamentEveryOctave()
    {
        QFETCH(BeatTable::Kind, kind);
        QFETCH(int, semitones);
        QFETCH(int, p);
        QFETCH(int, q);
        QFETCH(int, sign);
        QFETCH(double, cents);

        Keyboard kb;
        equal().Fill(kb);
        BeatTable table;
        for (int lowest = 0; lowest + 12 < Compass; ++lowest) {
            QVERIFY(table.Compute(kb, lowest));
            QCOMPARE(table.LowestKey(), lowest);
            int expectedLower = lowest;
            for (int i = 0; i < table.Count(); ++i) {
                const BeatTable::Row& row = table.At(i);
                if (row.Interval != kind)
                    continue;
                const double lower = 440.0 * std::pow(2.0, (expectedLower - A1) / 12.0);
                const double beats = q * lower * std::pow(2.0, semitones / 12.0) - p * lower;
                QCOMPARE(row.Lower, expectedLower);
                QCOMPARE(row.Upper, expectedLower + semitones);
                QCOMPARE(row.P, p);
                QCOMPARE(row.Q, q);
                QVERIFY2(std::fabs(row.Beats - beats) <= 1e-9 * lower, row.Name);
                QCOMPARE(row.Beats > 0.0 ? 1 : -1, sign);
                QVERIFY2(std::fabs(row.Cents - cents) < 1e-6, row.Name);
                ++expectedLower;
            }
            // every lower key whose upper key is still within the octave, once
            QCOMPARE(expectedLower, lowest + 12 - semitones + 1);
        }
    }

    // Beat rates as a tuner reads them off a Werckmeister III table.
    void werckmeister_data()
    {
        QTest::addColumn<int>("lowest");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("beats");
        QTest::addColumn<double>("cents");
        QTest::newRow("c'-g' narrow") << 24 << "c'-g'" << -2.6725 << -5.865;
        QTest::newRow("d'-a' narrow") << 24 << "d'-a'" << -2.9863 << -5.865;
        QTest::newRow("c'-e' wide") << 17 << "c'-e'" << +2.9788 << +3.911;
        QTest::newRow("f-c' pure") << 17 << "f-c'" << 0.0 << 0.0;
        QTest::newRow("a-e' pure") << 17 << "a-e'" << 0.0 << 0.0;
        QTest::newRow("g-d' narrow") << 17 << "g-d'" << -1.9976 << -5.865;
        QTest::newRow("g-c' wide") << 17 << "g-c'" << +2.6725 << +5.865;
        QTest::newRow("fs-h wide") << 17 << "fs-h" << +2.5112 << +5.865;
        QTest::newRow("f-a") << 17 << "f-a" << +1.9859 << +3.911;
        QTest::newRow("cs'-f' Pythagorean") << 17 << "cs'-f'" << +17.3435 << +21.506;
        QTest::newRow("a-c' minor") << 17 << "a-c'" << -2.9788 << -3.911;
        QTest::newRow("c'-ds' minor") << 17 << "c'-ds'" << -19.5114 << -21.506;
        QTest::newRow("d'-f' minor") << 17 << "d'-f'" << -9.9443 << -9.776;
        QTest::newRow("f-d' sixth") << 17 << "f-d'" << +4.9722 << +9.776;
        QTest::newRow("gs-f' sixth") << 17 << "gs-f'" << +13.0076 << +21.506;
    }
    void werckmeister()
    {
        QFETCH(int, lowest);
        QFETCH(QString, name);
        QFETCH(double, beats);
        QFETCH(double, cents);

        Keyboard kb;
        werckmeister3().Fill(kb);
        BeatTable table;
        QVERIFY(table.Compute(kb, lowest));
        const BeatTable::Row* row = find(table, name.toLatin1().constData());
        QVERIFY(row != nullptr);
        QVERIFY2(std::fabs(row->Beats - beats) < 1e-4, qPrintable(QString::number(row->Beats)));
        QVERIFY2(std::fabs(row->Cents - cents) < 1e-3, qPrintable(QString::number(row->Cents)));
    }

    // Every row of every octave against the deviation taken from the note
    // positions of the temperament, not from the key frequencies.
    void werckmeisterEveryOctave()
    {
        const Temperament t = werckmeister3();
        Keyboard kb;
        t.Fill(kb);
        BeatTable table;
        for (int lowest = 0; lowest + 12 < Compass; ++lowest) {
            QVERIFY(table.Compute(kb, lowest));
            QCOMPARE(table.Count(), BeatTable::RowCount);
            for (int i = 0; i < table.Count(); ++i) {
                const BeatTable::Row& row = table.At(i);
                const double dev = t.IntervalCents(row.Lower, row.Upper) - 1200.0 * std::log2(double(row.P) / row.Q);
                const double lower = t.Frequency(row.Lower);
                QVERIFY2(std::fabs(row.Cents - dev) < 1e-9, row.Name);
                QVERIFY2(std::fabs(row.Beats - beatsFromDeviation(lower, row.P, dev)) <= 1e-9 * lower, row.Name);
            }
        }
    }

    // The frequencies in force: the scale file read and tuned as the program
    // does it, at a' = 440 Hz, 8', 20 °C, 60 % and 1000 hPa.
    void scaleFileInForce()
    {
        static ScalaIO scale;
        QVERIFY(scale.LoadScala(VELMO_SOURCE_DIR "/scl/werckmeister3.scl"));
        Keyboard kb;
        kb.Compass = Compass;
        kb.set_Names();
        SilentListener listener;
        PitchModel model(&kb, &listener);
        std::memcpy(model.dScale, scale.Ratios, sizeof model.dScale);
        model.ComputeFreqs();

        const Temperament t = werckmeister3();
        BeatTable table;
        for (int lowest : {BeatTable::DefaultLowestKey, 24}) {
            QVERIFY(table.Compute(kb, lowest));
            for (int i = 0; i < table.Count(); ++i) {
                const BeatTable::Row& row = table.At(i);
                const double dev = t.IntervalCents(row.Lower, row.Upper) - 1200.0 * std::log2(double(row.P) / row.Q);
                // the file keeps five decimals of a cent
                QVERIFY2(std::fabs(row.Beats - beatsFromDeviation(t.Frequency(row.Lower), row.P, dev)) < 1e-4,
                         row.Name);
            }
        }
        QVERIFY(find(table, "c'-g'") != nullptr);
        QCOMPARE(std::round(find(table, "c'-g'")->Beats * 10.0), -27.0);
        QVERIFY(table.Compute(kb));
        QCOMPARE(std::round(find(table, "c'-e'")->Beats * 10.0), 30.0);
    }

    // The default octave f..f', in the order of the table.
    void namesAndOrder()
    {
        const char* const names[BeatTable::RowCount] = {
            "f-c'",   "fs-cs'", "g-d'",   "gs-ds'", "a-e'",   "as-f'", "f-as", "fs-h",  "g-c'",   "gs-cs'",
            "a-d'",   "as-ds'", "h-e'",   "c'-f'",  "f-a",    "fs-as", "g-h",  "gs-c'", "a-cs'",  "as-d'",
            "h-ds'",  "c'-e'",  "cs'-f'", "f-gs",   "fs-a",   "g-as",  "gs-h", "a-c'",  "as-cs'", "h-d'",
            "c'-ds'", "cs'-e'", "d'-f'",  "f-d'",   "fs-ds'", "g-e'",  "gs-f'"};
        const BeatTable::Kind kinds[] = {BeatTable::Kind::Fifth, BeatTable::Kind::Fourth, BeatTable::Kind::MajorThird,
                                         BeatTable::Kind::MinorThird, BeatTable::Kind::MajorSixth};
        const int counts[] = {6, 8, 9, 10, 4};
        Keyboard kb;
        equal().Fill(kb);
        BeatTable table;
        QVERIFY(table.Compute(kb));
        QCOMPARE(table.LowestKey(), 17);
        QCOMPARE(table.Count(), BeatTable::RowCount);
        int i = 0;
        for (int k = 0; k < 5; ++k) {
            for (int n = 0; n < counts[k]; ++n, ++i) {
                QCOMPARE(table.At(i).Name, names[i]);
                QCOMPARE(table.At(i).Interval, kinds[k]);
                QVERIFY(table.At(i).Lower >= 17 && table.At(i).Upper <= 29);
            }
        }
    }

    // The highest names of the manual fit, and a key table without names
    // leaves the names empty.
    void longestNamesAndNoNames()
    {
        Keyboard kb;
        equal().Fill(kb);
        kb.Compass = Keyboard::MaxKeys;
        for (int k = Compass; k < Keyboard::MaxKeys; ++k)
            kb.Freqs[k] = 440.0 * std::exp2((k - A1) / 12.0);
        BeatTable table;
        QVERIFY(table.Compute(kb, Keyboard::MaxKeys - 13));
        QVERIFY(find(table, "ds'''-as'''") != nullptr);
        QVERIFY(find(table, "h''-fs'''") != nullptr);
        QVERIFY(find(table, "cs'''-fs'''") != nullptr);

        QVERIFY(table.Compute(kb.Freqs, nullptr, Compass));
        for (int i = 0; i < table.Count(); ++i)
            QCOMPARE(table.At(i).Name, "");
    }

    void octaveWithinKeys_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("lowest");
        QTest::addColumn<bool>("valid");
        QTest::newRow("lowest octave") << Compass << 0 << true;
        QTest::newRow("highest octave") << Compass << Compass - 13 << true;
        QTest::newRow("one key too high") << Compass << Compass - 12 << false;
        QTest::newRow("below the manual") << Compass << -1 << false;
        QTest::newRow("no key") << Compass << Keyboard::NoKey << false;
        QTest::newRow("exactly one octave of keys") << 13 << 0 << true;
        QTest::newRow("twelve keys") << 12 << 0 << false;
        QTest::newRow("no keys") << 0 << 0 << false;
    }
    void octaveWithinKeys()
    {
        QFETCH(int, count);
        QFETCH(int, lowest);
        QFETCH(bool, valid);
        Keyboard kb;
        equal().Fill(kb);
        BeatTable table;
        QVERIFY(table.Compute(kb));
        QCOMPARE(table.Compute(kb.Freqs, kb.Names, count, lowest), valid);
        QCOMPARE(table.Count(), valid ? BeatTable::RowCount : 0);
        QCOMPARE(table.LowestKey(), valid ? lowest : Keyboard::NoKey);
    }

    // The manual's own key count bounds the octave; its arrays bound it too.
    void keyboardCompass()
    {
        Keyboard kb;
        equal().Fill(kb);
        BeatTable table;
        QVERIFY(table.Compute(kb, Compass - 13));
        QVERIFY(!table.Compute(kb, Compass - 12));
        for (int k = Compass; k < Keyboard::MaxKeys; ++k)
            kb.Freqs[k] = 440.0 * std::exp2((k - A1) / 12.0);
        kb.Compass = 1000;
        QVERIFY(table.Compute(kb, Keyboard::MaxKeys - 13));
        QVERIFY(!table.Compute(kb, Keyboard::MaxKeys - 12));
    }

    void unusableFrequency_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<bool>("valid");
        QTest::newRow("zero at f") << 17 << 0.0 << false;
        QTest::newRow("negative at f'") << 29 << -1.0 << false;
        QTest::newRow("NaN at c'") << 24 << std::nan("") << false;
        QTest::newRow("infinite at h") << 23 << HUGE_VAL << false;
        QTest::newRow("zero below the octave") << 16 << 0.0 << true;
        QTest::newRow("NaN above the octave") << 30 << std::nan("") << true;
    }
    void unusableFrequency()
    {
        QFETCH(int, key);
        QFETCH(double, frequency);
        QFETCH(bool, valid);
        Keyboard kb;
        equal().Fill(kb);
        kb.Freqs[key] = frequency;
        BeatTable table;
        QCOMPARE(table.Compute(kb), valid);
        QCOMPARE(table.Count(), valid ? BeatTable::RowCount : 0);
    }

    // The beat of the nearest coinciding partials and its sign.
    void beatsAndCents_data()
    {
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<int>("p");
        QTest::addColumn<int>("q");
        QTest::addColumn<double>("beats");
        QTest::addColumn<double>("cents");
        QTest::newRow("pure fifth") << 200.0 << 300.0 << 3 << 2 << 0.0 << 0.0;
        QTest::newRow("wide fifth") << 200.0 << 301.0 << 3 << 2 << 2.0 << 5.761184;
        QTest::newRow("narrow fifth") << 200.0 << 299.0 << 3 << 2 << -2.0 << -5.780420;
        QTest::newRow("wide third") << 400.0 << 501.0 << 5 << 4 << 4.0 << 3.459010;
        QTest::newRow("narrow minor third") << 500.0 << 599.0 << 6 << 5 << -5.0 << -2.887797;
        QTest::newRow("pure sixth") << 300.0 << 500.0 << 5 << 3 << 0.0 << 0.0;
        QTest::newRow("wide fourth") << 300.0 << 401.0 << 4 << 3 << 3.0 << 4.322684;
    }
    void beatsAndCents()
    {
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(int, p);
        QFETCH(int, q);
        QFETCH(double, beats);
        QFETCH(double, cents);
        QCOMPARE(BeatTable::Beats(lower, upper, p, q), beats);
        QVERIFY(std::fabs(BeatTable::Cents(lower, upper, p, q) - cents) < 1e-6);
    }

    void celesteApply_data()
    {
        QTest::addColumn<CelesteOffset::Mode>("mode");
        QTest::addColumn<double>("value");
        QTest::newRow("off") << CelesteOffset::Mode::Off << 1.2;
        QTest::newRow("+1.2 Hz") << CelesteOffset::Mode::Hertz << 1.2;
        QTest::newRow("-0.7 Hz") << CelesteOffset::Mode::Hertz << -0.7;
        QTest::newRow("0 Hz") << CelesteOffset::Mode::Hertz << 0.0;
        QTest::newRow("+3 cent") << CelesteOffset::Mode::Cents << 3.0;
        QTest::newRow("-5.5 cent") << CelesteOffset::Mode::Cents << -5.5;
    }
    // Over the whole manual at every footage: in Hertz the beat against the
    // tuned pipe is the same for every key, in cents the interval is.
    void celesteApply()
    {
        QFETCH(CelesteOffset::Mode, mode);
        QFETCH(double, value);
        CelesteOffset offset;
        offset.OffsetMode = mode;
        offset.Value = value;
        for (int rank : {1, 2, 4, 6, 8, 10, 12, 16}) {
            for (int k = 0; k < Compass; ++k) {
                const double f = 220.0 * rank * std::exp2((k - A1) / 12.0);
                const double g = offset.Apply(f);
                switch (mode) {
                case CelesteOffset::Mode::Off: QVERIFY(sameBits(g, f)); break;
                case CelesteOffset::Mode::Hertz:
                    QVERIFY(sameBits(g, f + value));
                    QVERIFY(std::fabs((g - f) - value) < 1e-11);
                    break;
                case CelesteOffset::Mode::Cents: QVERIFY(std::fabs(1200.0 * std::log2(g / f) - value) < 1e-9); break;
                }
            }
        }
    }

    void celesteWholeOctaves()
    {
        CelesteOffset offset;
        offset.OffsetMode = CelesteOffset::Mode::Cents;
        offset.Value = 1200.0;
        QVERIFY(sameBits(offset.Apply(261.6255653005986), 2.0 * 261.6255653005986));
        offset.Value = -1200.0;
        QVERIFY(sameBits(offset.Apply(261.6255653005986), 0.5 * 261.6255653005986));
        offset.Value = 0.0;
        QVERIFY(sameBits(offset.Apply(261.6255653005986), 261.6255653005986));
    }

    void celesteText_data()
    {
        QTest::addColumn<CelesteOffset::Mode>("mode");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("+1.2 Hz") << CelesteOffset::Mode::Hertz << 1.2 << "+1.200 Hz";
        QTest::newRow("-0.5 Hz") << CelesteOffset::Mode::Hertz << -0.5 << "-0.500 Hz";
        QTest::newRow("rounds up") << CelesteOffset::Mode::Hertz << 0.9996 << "+1.000 Hz";
        QTest::newRow("ten beats") << CelesteOffset::Mode::Hertz << 12.25 << "+12.250 Hz";
        QTest::newRow("0 Hz") << CelesteOffset::Mode::Hertz << 0.0 << "+0.000 Hz";
        QTest::newRow("-0 Hz") << CelesteOffset::Mode::Hertz << -0.0 << "+0.000 Hz";
        QTest::newRow("rounds to -0 Hz") << CelesteOffset::Mode::Hertz << -0.0004 << "+0.000 Hz";
        QTest::newRow("+3 cent") << CelesteOffset::Mode::Cents << 3.0 << "+3.0 cent";
        QTest::newRow("-2.26 cent") << CelesteOffset::Mode::Cents << -2.26 << "-2.3 cent";
        QTest::newRow("rounds to -0 cent") << CelesteOffset::Mode::Cents << -0.04 << "+0.0 cent";
        QTest::newRow("-0.06 cent") << CelesteOffset::Mode::Cents << -0.06 << "-0.1 cent";
        QTest::newRow("off") << CelesteOffset::Mode::Off << 1.2 << "";
        QTest::newRow("not a number") << CelesteOffset::Mode::Hertz << std::nan("") << "";
    }
    void celesteText()
    {
        QFETCH(CelesteOffset::Mode, mode);
        QFETCH(double, value);
        QFETCH(QString, text);
        CelesteOffset offset;
        offset.OffsetMode = mode;
        offset.Value = value;
        char out[32];
        std::memset(out, 'x', sizeof out);
        QCOMPARE(offset.Text(out, sizeof out), std::size_t(text.size()));
        QCOMPARE(QString::fromLatin1(out), text);
    }

    // A short buffer holds the beginning, always terminated.
    void celesteTextCapacity()
    {
        CelesteOffset offset;
        offset.OffsetMode = CelesteOffset::Mode::Hertz;
        offset.Value = 1.2;
        char out[8];
        std::memset(out, 'x', sizeof out);
        QCOMPARE(offset.Text(out, 4), std::size_t(3));
        QCOMPARE(out, "+1.");
        QCOMPARE(out[4], 'x');
        QCOMPARE(offset.Text(out, 1), std::size_t(0));
        QCOMPARE(out, "");
        out[0] = 'x';
        QCOMPARE(offset.Text(out, 0), std::size_t(0));
        QCOMPARE(out[0], 'x');
        QCOMPARE(offset.Text(nullptr, 8), std::size_t(0));
    }
};

VELMO_TEST_GUILESS_MAIN(TestBeats)
#include "tst_beats.moc"
