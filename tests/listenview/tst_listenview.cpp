#include "ListenRun.h"
#include "PipeSynth.h"
#include "common/VelmoTest.h"
#include "listen/PitchMeter.h"
#include "listenview/ListenView.h"

#include <QApplication>
#include <QImage>

#include <cmath>
#include <map>
#include <vector>

namespace {

QImage Render(ListenView& view, const Measurement& m, QSize size)
{
    view.resize(size);
    view.SetMeasurement(m);
    QImage image(size, QImage::Format_RGB32);
    view.render(&image);
    return image;
}

bool IsText(QRgb p)
{
    return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200;
}

struct Glyph {
    int top, bottom;  // rows, inclusive
};

// The lines of text from top to bottom, each as its glyphs left to right
// (ink separated by empty columns), with each glyph's ink rows.
std::vector<std::vector<Glyph>> TextLines(const QImage& image)
{
    std::vector<std::pair<int, int>> rows;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x)
            ink = IsText(image.pixel(x, y));
        if (ink && !rows.empty() && rows.back().second == y - 1)
            rows.back().second = y;
        else if (ink)
            rows.push_back({y, y});
    }
    std::vector<std::vector<Glyph>> lines;
    for (const auto& [first, last] : rows) {
        std::vector<Glyph> glyphs;
        bool inGlyph = false;
        for (int x = 0; x < image.width(); ++x) {
            int top = -1, bottom = -1;
            for (int y = first; y <= last; ++y) {
                if (IsText(image.pixel(x, y))) {
                    if (top < 0)
                        top = y;
                    bottom = y;
                }
            }
            if (top < 0) {
                inGlyph = false;
                continue;
            }
            if (!inGlyph)
                glyphs.push_back({top, bottom});
            glyphs.back().top = std::min(glyphs.back().top, top);
            glyphs.back().bottom = std::max(glyphs.back().bottom, bottom);
            inGlyph = true;
        }
        lines.push_back(glyphs);
    }
    return lines;
}

// The shift of b against a along one row of the strobe band, in pixels, within half a stripe.
int StripeShift(const QImage& a, const QImage& b, int y, int left, int right, int limit)
{
    int best = 0;
    double bestError = 1e300;
    for (int s = -limit; s <= limit; ++s) {
        double error = 0;
        for (int x = left + limit; x < right - limit; ++x) {
            const double d = qRed(b.pixel(x + s, y)) - qRed(a.pixel(x, y));
            error += d * d;
        }
        if (error < bestError)
            bestError = error, best = s;
    }
    return best;
}

}  // namespace

class TestListenView : public QObject {
    Q_OBJECT
private slots:
    void formatsWithTheLocaleDecimalSign_data()
    {
        QTest::addColumn<double>("cents");
        QTest::addColumn<double>("beats");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("centsText");
        QTest::addColumn<QString>("beatsText");
        QTest::newRow("Dutch, sharp") << 3.1749 << 1.2651 << "nl_NL"
                                      << "+3,17 cent"
                                      << "1,27 zw/s";
        QTest::newRow("Dutch, flat") << -12.505 << -3.3 << "nl_NL"
                                     << "-12,51 cent"
                                     << "3,30 zw/s";
        QTest::newRow("Dutch, rounds to zero") << -0.004 << -0.001 << "nl_NL"
                                               << "0,00 cent"
                                               << "0,00 zw/s";
        QTest::newRow("English, no group separator") << 1234.5 << 1000.0 << "en_US"
                                                     << "+1234.50 cent"
                                                     << "1000.00 zw/s";
    }
    void formatsWithTheLocaleDecimalSign()
    {
        QFETCH(double, cents);
        QFETCH(double, beats);
        QFETCH(QString, language);
        QFETCH(QString, centsText);
        QFETCH(QString, beatsText);
        const QLocale locale(language);
        QCOMPARE(ListenView::CentsText(cents, locale), centsText);
        QCOMPARE(ListenView::BeatsText(beats, locale), beatsText);
    }

    // Every relation the meter reports is named by an interval of exactly its ratio.
    void namesEveryRelation()
    {
        const std::map<QString, double> intervals = {{"octaaf", 2.0},
                                                     {"twee octaven", 4.0},
                                                     {"duodecime", 3.0},
                                                     {"duodecime en octaaf", 6.0},
                                                     {"duodecime en twee octaven", 12.0},
                                                     {"kwint", 1.5},
                                                     {"kwart", 4.0 / 3.0}};
        for (int octave = -2; octave <= 2; ++octave) {
            for (int twelfth = -1; twelfth <= 1; ++twelfth) {
                const QString text = ListenView::RelationText(octave, twelfth);
                const double ratio = std::exp2(octave) * std::pow(3.0, twelfth);
                if (octave == 0 && twelfth == 0) {
                    QVERIFY(text.isEmpty());
                    continue;
                }
                const bool higher = text.endsWith(" hoger");
                QVERIFY2(higher || text.endsWith(" lager"), qPrintable(text));
                const auto named = intervals.find(text.left(text.lastIndexOf(' ')));
                QVERIFY2(named != intervals.end(), qPrintable(text));
                QCOMPARE(higher ? named->second : 1.0 / named->second, ratio);
            }
        }
    }

    // The figures' digits stand at least an eighth of the view high, at any size.
    void figuresAreLargeAtEverySize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("small") << QSize(480, 300);
        QTest::newRow("large") << QSize(1280, 800);
        QTest::newRow("square") << QSize(700, 700);
    }
    void figuresAreLargeAtEverySize()
    {
        QFETCH(QSize, size);
        Measurement m;
        m.valid = m.steady = true;
        m.cents = 0.001;  // "0,00 cent" and "0,00 zw/s": each line starts with a digit
        m.octave = 1;
        ListenView view;
        view.setLocale(QLocale("nl_NL"));
        const auto lines = TextLines(Render(view, m, size));
        QCOMPARE(lines.size(), std::size_t(3));  // cents, beats, relation
        for (int i : {0, 1}) {
            const Glyph digit = lines[i].front();
            const int height = digit.bottom - digit.top + 1;
            QVERIFY2(height * 8 >= size.height(), qPrintable(QString("line %1: %2 px").arg(i).arg(height)));
        }
    }

    void saysWhenNothingIsHeard()
    {
        ListenView view;
        const QImage image = Render(view, Measurement{}, {640, 400});
        const auto lines = TextLines(image);
        QCOMPARE(lines.size(), std::size_t(1));
        // No stripes: the band holds nothing of the stripes' amber.
        for (int x = 0; x < image.width(); ++x)
            QVERIFY(qBlue(image.pixel(x, 50)) > 20 || qRed(image.pixel(x, 50)) < 100);
    }

    // Two frames 0.1 s apart of a measured pipe: the stripes drift with the beats.
    void stripesDriftWithThePipe_data()
    {
        QTest::addColumn<double>("cents");
        QTest::newRow("sharp") << 5.0;
        QTest::newRow("flat") << -5.0;
        QTest::newRow("in tune") << 0.0;
        QTest::newRow("slightly flat") << -1.5;
    }
    void stripesDriftWithThePipe()
    {
        QFETCH(double, cents);
        const double rate = 48000.0, target = 440.0;
        PipeScene scene;
        scene.sampleRate = rate;
        scene.seconds = 2.0;
        scene.room = false;
        scene.voices = {{PipeKind::Principal, WithCents(target, cents)}};
        PitchMeter meter(rate);
        meter.SetTarget(target);
        const ListenRun run(meter, RenderPipes(scene));
        const Measurement first = run.At(1.8), second = run.At(1.9);
        QVERIFY(first.valid && second.valid);

        const QSize size(800, 500);
        ListenView view;
        const QImage a = Render(view, first, size), b = Render(view, second, size);
        const double margin = 0.03 * size.height();
        const double period = (size.width() - 2 * margin) / ListenView::StrobePeriods;
        const int shift = StripeShift(a, b, int(margin + 0.1 * size.height()), int(margin), int(size.width() - margin),
                                      int(period / 2) - 1);
        const double expected = (second.strobeTurns - first.strobeTurns) * period;
        QVERIFY2(std::fabs(shift - expected) <= 1.0,
                 qPrintable(QString("%1 px, expected %2").arg(shift).arg(expected)));
        if (cents > 0)
            QVERIFY(shift > 0);
        else if (cents < 0)
            QVERIFY(shift < 0);
        else
            QCOMPARE(shift, 0);
    }
};

VELMO_TEST_WIDGETS_MAIN(TestListenView)
#include "tst_listenview.moc"
