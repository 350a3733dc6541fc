/*
 * Renders a BigView without showing it and measures the pixels, so that the demands on type size
 * hold for what is drawn and not just for what is laid out. Render fills the fields and grabs the
 * image, Layout() gives each field's box in logical units, Device turns a box into image pixels,
 * and TallestGlyph finds the height of the type inside it. Layout() therefore has to be read while
 * the view still has the size and contents of the image it is compared with. The remaining tests
 * check the field texts directly, with Dutch number formatting and wording.
 */
#include "bigview/BigView.h"
#include "common/VelmoTest.h"

#include <QApplication>
#include <QImage>

#include <algorithm>

namespace {

// Bright enough to be type on the black ground.
bool Ink(QRgb pixel)
{
    // Red needs its own test because qGray weighs it lightly: pure red (255, 0, 0) gives 255 * 11
    // / 32 = 87, which alone would pass for ground.
    return qGray(pixel) > 128 || qRed(pixel) > 128;
}

// The height in pixels of the tallest glyph in box: columns of ink are split
// where a column holds none, and each run's height is from its top ink row to
// its bottom one.
int TallestGlyph(const QImage& image, const QRect& box)
{
    int tallest = 0, top = INT_MAX, bottom = -1;
    // Runs one column past the right edge. That extra column never holds ink, so it closes a run
    // that reaches the edge of the box, which would otherwise go unmeasured.
    for (int x = box.left(); x <= box.right() + 1; ++x) {
        int columnTop = INT_MAX, columnBottom = -1;
        if (x <= box.right())
            for (int y = box.top(); y <= box.bottom(); ++y)
                if (Ink(image.pixel(x, y))) {
                    columnTop = std::min(columnTop, y);
                    columnBottom = y;
                }
        if (columnBottom < 0) {
            if (bottom >= 0)
                tallest = std::max(tallest, bottom - top + 1);
            top = INT_MAX, bottom = -1;
        } else {
            // Glyphs with no empty column between them count as one: ink in rows 10 to 20 beside
            // ink in rows 12 to 25 gives 25 - 10 + 1 = 16. A box without ink gives 0.
            top = std::min(top, columnTop);
            bottom = std::max(bottom, columnBottom);
        }
    }
    return tallest;
}

Measurement Heard(double cents)
{
    Measurement m;
    m.valid = m.steady = true;
    m.cents = cents;
    return m;
}

// A view showing every field, rendered at size.
QImage Render(BigView& view, QSize size)
{
    view.resize(size);
    view.SetTone("fs'", 369.994);
    view.SetFootage(6);
    view.SetTemperament("Werckmeister III");
    view.SetCeleste("+1,200 Hz");
    view.SetMeasurement(Heard(-12.34));
    return view.grab().toImage();
}

// Scales a logical box to image pixels, grows it to whole pixels and then takes one off each side,
// so that a neighbour's edge is not measured. At ratio 1 a box from 10.3 to 30.3 covers pixels 10
// to 30 and ends up as 11 to 29.
QRect Device(const QRectF& box, double ratio)
{
    return QRectF(box.topLeft() * ratio, box.size() * ratio).toAlignedRect().adjusted(1, 1, -1, -1);
}

}

class TestBigView : public QObject {
    Q_OBJECT
private slots:
    // Set before any view exists, since fieldsComeAndGo expects decimal commas from texts it
    // passes no locale for.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Dutch, QLocale::Netherlands)); }

    // A laptop screen, the same at half size, a 4:3 screen and a 4K screen's
    // logical size; QT_SCALE_FACTOR=2 runs them at twice the pixels.
    void textFillsAnEighthOfTheHeight_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("683x384") << QSize(683, 384);
        QTest::newRow("1024x768") << QSize(1024, 768);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void textFillsAnEighthOfTheHeight()
    {
        QFETCH(QSize, size);
        BigView view;
        const QImage image = Render(view, size);
        const double ratio = image.devicePixelRatio();
        QCOMPARE(image.height(), int(size.height() * ratio));
        const BigView::Boxes b = view.Layout();
        // The celeste box is cut down because its frame would otherwise be measured as one tall
        // glyph; 0.12 of the height skips the caption, 24 units in a box 200 high.
        const struct {
            const char* Name;
            QRectF Box;
        } numbers[] = {{"key", b.Key},
                       {"frequency", b.Frequency},
                       {"footage", b.Footage},
                       {"deviation", b.Deviation},
                       // Inside the frame, below its caption.
                       {"celeste", b.Celeste.adjusted(4, 0.12 * b.Celeste.height(), -4, -4)}};
        for (const auto& number : numbers) {
            const int height = TallestGlyph(image, Device(number.Box, ratio));
            qInfo("%s: %d px of %d (1/%.2f)", number.Name, height, image.height(), image.height() / double(height));
            // At 1366x768 and ratio 1 each of these fields needs a glyph of at least 96 pixels.
            QVERIFY2(height >= image.height() / 8.0, number.Name);
        }
        // White on black.
        QCOMPARE(image.pixel(1, 1), qRgb(0, 0, 0));
        // Only pure white counts, so the blended edge pixels of thin or grey type cannot reach the
        // limit by themselves.
        int white = 0;
        const QRect frequency = Device(b.Frequency, ratio);
        for (int y = frequency.top(); y <= frequency.bottom(); ++y)
            for (int x = frequency.left(); x <= frequency.right(); ++x)
                white += image.pixel(x, y) == qRgb(255, 255, 255);
        QVERIFY(white > frequency.width());
    }

    void typeScalesWithTheWindow()
    {
        BigView view;
        const QImage small = Render(view, QSize(683, 384));
        // Measured before the second Render resizes the same view, so that image and box belong
        // together.
        const int smallHeight = TallestGlyph(small, Device(view.Layout().Frequency, small.devicePixelRatio()));
        const QImage large = Render(view, QSize(1366, 768));
        const int largeHeight = TallestGlyph(large, Device(view.Layout().Frequency, large.devicePixelRatio()));
        // Doubling the window must double the type; 4 pixels are left for rounding, so 50 pixels
        // may become 96 to 104.
        QVERIFY2(std::abs(largeHeight - 2 * smallHeight) <= 4,
                 qPrintable(QString("%1 against %2").arg(largeHeight).arg(smallHeight)));
    }

    void texts_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<QString>("text");
        QTest::newRow("a'") << 440.0 << "440,00 Hz";
        QTest::newRow("rounded") << 369.99442 << "369,99 Hz";
        // Dutch formatting would group this as 12.543,86, so the separator has to be left out on
        // purpose.
        QTest::newRow("no group separator") << 12543.856 << "12543,86 Hz";
    }
    void texts()
    {
        QFETCH(double, frequency);
        QFETCH(QString, text);
        QCOMPARE(BigView::FrequencyText(frequency, QLocale(QLocale::Dutch)), text);
    }

    void fieldsComeAndGo()
    {
        BigView view;
        view.SetTone("a'", 440.0);
        QCOMPARE(view.FrequencyText(), "440,00 Hz");
        view.SetTone({}, 0.0);
        QCOMPARE(view.FrequencyText(), QString());
        view.SetFootage(2);
        // The argument is not the length in feet: 2 gives 8', and 3 leaves the field empty.
        QCOMPARE(view.FootageText(), "8'");
        view.SetFootage(3);
        QCOMPARE(view.FootageText(), QString());
        QCOMPARE(view.DeviationText(), QString());
        view.SetMeasurement(Heard(3.171));
        QCOMPARE(view.DeviationText(), "+3,17 cent");
        // A measurement without a reading shows a dash, while ClearMeasurement empties the field;
        // the two states must stay distinct.
        view.SetMeasurement(Measurement{});
        QCOMPARE(view.DeviationText(), "–");
        view.ClearMeasurement();
        QCOMPARE(view.DeviationText(), QString());
    }

    // A 4' pipe held against an 8' key is named as such under its deviation, which
    // keeps an eighth of the height.
    void aRelationIsNamedUnderTheDeviation_data()
    {
        QTest::addColumn<int>("octave");
        QTest::addColumn<int>("twelfth");
        QTest::addColumn<QString>("text");
        QTest::newRow("unison") << 0 << 0 << QString();
        QTest::newRow("an octave up") << 1 << 0 << "octaaf hoger";
        QTest::newRow("a twelfth down") << 0 << -1 << "duodecime lager";
        QTest::newRow("two octaves up") << 2 << 0 << "twee octaven hoger";
    }
    void aRelationIsNamedUnderTheDeviation()
    {
        QFETCH(int, octave);
        QFETCH(int, twelfth);
        QFETCH(QString, text);
        BigView view;
        // The image is dropped; the call is there to size the view and fill the other fields,
        // which compete with the relation for room.
        Render(view, QSize(1366, 768));
        Measurement m = Heard(-12.34);
        m.octave = octave;
        m.twelfth = twelfth;
        view.SetMeasurement(m);
        QCOMPARE(view.RelationText(), text);
        const QImage image = view.grab().toImage();
        const double ratio = image.devicePixelRatio();
        const BigView::Boxes b = view.Layout();
        QVERIFY(TallestGlyph(image, Device(b.Deviation, ratio)) >= image.height() / 8.0);
        if (text.isEmpty()) {
            QVERIFY(b.Relation.isEmpty());
            return;
        }
        QVERIFY(b.Relation.top() >= b.Deviation.bottom() && b.Relation.bottom() <= b.Temperament.top());
        QVERIFY(TallestGlyph(image, Device(b.Relation, ratio)) >= image.height() / 20.0);
        // The octave and twelfth are still set, so this shows that an invalid measurement hides
        // the relation whatever they hold.
        m.valid = false;
        view.SetMeasurement(m);
        QCOMPARE(view.RelationText(), QString());
    }

    // A celeste offset is framed so that no one overlooks it; without one the box stays dark.
    void celesteIsFramed()
    {
        BigView view;
        QImage image = Render(view, QSize(800, 450));
        const QRect box = Device(view.Layout().Celeste, image.devicePixelRatio());
        QVERIFY(TallestGlyph(image, box) > 0);
        view.SetCeleste({});
        image = view.grab().toImage();
        // Two pixels outwards undo the one Device took off and add one more, so a leftover frame
        // line would be found too.
        QCOMPARE(TallestGlyph(image, box.adjusted(-2, -2, 2, 2)), 0);
    }
};

VELMO_TEST_WIDGETS_MAIN(TestBigView)
#include "tst_bigview.moc"
