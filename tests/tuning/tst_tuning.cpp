#include "tuning/Cents.h"
#include "tuning/IntervalDeviation.h"
#include "tuning/Notes.h"

#include <QTest>

#include <cmath>
#include <cstring>

class TestTuning : public QObject {
    Q_OBJECT

private slots:
    void naturalsAreTheOneLetterNames()
    {
        for (int key = -Notes::PerOctave; key < 5 * Notes::PerOctave; ++key) {
            const char* name = Notes::Names[Notes::InOctave(key)];
            QCOMPARE(Notes::IsNatural(key), std::strlen(name) == 1);
        }
    }

    void circleOfFifths()
    {
        const char* const expected[Notes::PerOctave] = {"C",  "G",  "D",  "A",  "E",  "H",
                                                        "Fs", "Cs", "Gs", "Ds", "As", "F"};
        for (int i = 0; i < Notes::PerOctave; ++i)
            QCOMPARE(Notes::Names[Notes::CircleOfFifths(i)], expected[i]);
        QCOMPARE(Notes::CircleOfFifths(Notes::PerOctave), 0);
        QCOMPARE(Notes::Names[Notes::Above(Notes::CircleOfFifths(5), Notes::MajorThirdSteps)], "Ds");
    }

    void centsOfRatio_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("cents");
        QTest::newRow("unison") << 1.0 << 0.0;
        QTest::newRow("octave") << 2.0 << 1200.0;
        QTest::newRow("octave down") << 0.5 << -1200.0;
        QTest::newRow("pure fifth") << 1.5 << 701.9550008653874;
        QTest::newRow("pure third") << 1.25 << 386.3137138648348;
        QTest::newRow("syntonic comma") << 81.0 / 80.0 << 21.50628959671485;
        QTest::newRow("Pythagorean comma") << 531441.0 / 524288.0 << 23.46001038464901;
    }

    void centsOfRatio()
    {
        QFETCH(double, ratio);
        QFETCH(double, cents);
        QVERIFY(std::fabs(Cents::FromRatio(ratio) - cents) < 1e-9);
        // The rounding of the one-cent step grows with the power it is raised to.
        QVERIFY(std::fabs(Cents::ToRatio(cents) / ratio - 1.0) < 1e-12);
    }

    // Over the whole octave, within a few units in the last place of the
    // mathematical value, and back again.
    void centsAcrossTheOctave()
    {
        for (int i = 0; i <= 120000; ++i) {
            const double ratio = 1.0 + i / 120000.0;
            const double exact = 1200.0 * std::log2(ratio);
            QVERIFY(std::fabs(Cents::FromRatio(ratio) - exact) <= 1e-12 * std::max(1.0, exact));
            QVERIFY(std::fabs(Cents::ToRatio(Cents::FromRatio(ratio)) - ratio) <= 4e-15);
        }
    }

    void intervalDeviation_data()
    {
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<double>("pure");
        QTest::addColumn<double>("cents");
        QTest::newRow("pure fifth") << 1.0 << 1.5 << IntervalDeviation::PureFifth << 0.0;
        QTest::newRow("equal fifth") << 1.0 << std::exp2(7.0 / 12.0) << IntervalDeviation::PureFifth
                                     << 700.0 - 701.9550008653874;
        QTest::newRow("equal third") << 1.0 << std::exp2(4.0 / 12.0) << IntervalDeviation::PureThird
                                     << 400.0 - 386.3137138648348;
        QTest::newRow("upper note below: octave up") << 4.0 / 3.0 << 1.0 << IntervalDeviation::PureFifth << 0.0;
        QTest::newRow("Pythagorean third") << 1.0 << 81.0 / 64.0 << IntervalDeviation::PureThird << 21.50628959671485;
    }

    void intervalDeviation()
    {
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(double, pure);
        QFETCH(double, cents);
        QVERIFY(std::fabs(IntervalDeviation::Cents(lower, upper, pure) - cents) < 1e-9);
    }
};

QTEST_APPLESS_MAIN(TestTuning)
#include "tst_tuning.moc"
