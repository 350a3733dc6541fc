#include "analysis/Analyse.h"
#include "common/VelmoTest.h"
#include "tuning/IntervalDeviation.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>

#include <cmath>
#include <map>

namespace {

const QRgb Background = qRgb(160, 160, 160);
const QRgb White = qRgb(255, 255, 255);

double Pi()
{
    return 2.0 * std::asin(1.0);
}

// Where the labels of a diagram drawn into an image of W x H lie.
struct Geometry {
    int W;
    int H;
    int fh;

    Geometry(const QPaintDevice& device, int w, int h) : W(w), H(h)
    {
        QFont font(QStringLiteral("Arial"));
        font.setBold(true);
        font.setPointSizeF(h / 36.0f);
        fh = QFontMetrics(font, &device).lineSpacing();
    }

    QPointF Point(double degrees, double factor) const
    {
        const double theta = degrees * Pi() / 180.0;
        const int cx = W / 2;
        const int cy = H / 2;
        return QPointF(float(cx + std::cos(theta) * factor * cx), float(cy - std::sin(theta) * factor * cy));
    }

    // The most common colour well inside the label ellipse around p; the text
    // on it covers far fewer pixels than the patch itself.
    QRgb Patch(const QImage& image, QPointF p, double halfWidth) const
    {
        const double rx = halfWidth * fh;
        const int halfHeight = fh / 2;  // whole pixels, as the program lays the box out
        const double top = p.y() - halfHeight;
        const double cy = top + fh / 2.0;
        const double ry = fh / 2.0;
        std::map<QRgb, int> counts;
        for (int y = int(top); y <= int(top + fh); ++y)
            for (int x = int(p.x() - rx); x <= int(p.x() + rx); ++x) {
                const double nx = (x + 0.5 - p.x()) / rx;
                const double ny = (y + 0.5 - cy) / ry;
                if (nx * nx + ny * ny < 0.6 && image.valid(x, y))
                    ++counts[image.pixel(x, y)];
            }
        QRgb best = 0;
        int most = 0;
        for (auto [colour, n] : counts)
            if (n > most) {
                best = colour;
                most = n;
            }
        return best;
    }

    // Pixels of the black text in the label's box.
    int TextPixels(const QImage& image, QPointF p, double halfWidth) const
    {
        const int halfHeight = fh / 2;
        const int top = int(p.y() - halfHeight);
        int n = 0;
        for (int y = top; y < top + fh; ++y)
            for (int x = int(p.x() - halfWidth * fh); x < int(p.x() + halfWidth * fh); ++x)
                n += image.valid(x, y) && qGray(image.pixel(x, y)) < 64;
        return n;
    }

    QRgb Third(const QImage& image, int i) const { return Patch(image, Point(i * 30.0, 0.6), 1.5); }
    QRgb Fifth(const QImage& image, int i) const { return Patch(image, Point(i * 30.0 + 15.0, 0.9), 1.5); }
    QRgb OuterName(const QImage& image, int i) const { return Patch(image, Point(i * 30.0, 0.9), 0.65); }
    QRgb InnerName(const QImage& image, int i) const { return Patch(image, Point(i * 30.0, 0.3), 0.65); }
};

QImage Render(const Analyse& window, int W, int H)
{
    QImage image(W, H, QImage::Format_RGB32);
    image.fill(Background);
    QPainter g(&image);
    window.DrawDiagram(g, W, H);
    return image;
}

void SetEqual(Analyse& window)
{
    for (int k = 0; k < 12; ++k)
        window.Freqs[k] = 440.0 * std::exp2((k - 9) / 12.0);
}

// Eleven pure fifths from C upwards, each note brought into the octave above C.
void SetPythagorean(Analyse& window)
{
    double ratio = 1.0;
    for (int i = 0; i < 12; ++i) {
        window.Freqs[(7 * i) % 12] = ratio;
        ratio *= 1.5;
        if (ratio >= 2.0)
            ratio /= 2.0;
    }
}

QString Describe(QRgb c)
{
    return QStringLiteral("ARGB(%1, %2, %3, %4)").arg(qAlpha(c)).arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

#define COMPARE_RGB(actual, expected) QCOMPARE(Describe(actual), Describe(expected))

}

class TestAnalysis : public QObject {
    Q_OBJECT
private slots:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void windowAsCreatedAndClosed()
    {
        QPointer<Analyse> window = new Analyse;
        QVERIFY(window->isWindow());
        QCOMPARE(window->windowTitle(), QStringLiteral("Analyse"));
        QCOMPARE(window->objectName(), QStringLiteral("Analyse"));
        QCOMPARE(window->size(), QSize(292, 266));
        const char* names[12] = {" C", "Cs", " D", "Ds", " E", " F", "Fs", " G", "Gs", " A", "As", " H"};
        for (int k = 0; k < 12; ++k)
            QCOMPARE(window->Names[k], names[k]);

        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->resize(400, 300);
        QCOMPARE(window->size(), QSize(400, 300));

        // The owner's QPointer goes null when the user closes the window, so
        // the next request creates a fresh one.
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window.isNull());
    }

    void equalTemperament()
    {
        Analyse window;
        SetEqual(window);
        const QImage image = Render(window, 292, 266);
        const Geometry at(image, 292, 266);
        QVERIFY(at.fh > 5);
        // The outer ring reaches 0.9 of the way from the centre (146, 133) to the
        // edge: the patch of the top name is centred on y = 13.3, that of the
        // left one on x = 14.6. Found from the image alone, between the edge and
        // the middle ring.
        const auto firstDrawn = [&](QPoint p, QPoint step) {
            while (image.valid(p) && image.pixel(p) == Background)
                p += step;
            return p;
        };
        const double top = (firstDrawn({146, 0}, {0, 1}).y() + firstDrawn({146, 33}, {0, -1}).y()) / 2.0;
        const double left = (firstDrawn({0, 133}, {1, 0}).x() + firstDrawn({35, 133}, {-1, 0}).x()) / 2.0;
        QVERIFY2(std::fabs(top - 13.3) <= 1.0, qPrintable(QString::number(top)));
        QVERIFY2(std::fabs(left - 14.6) <= 1.0, qPrintable(QString::number(left)));
        for (int i = 0; i < 12; ++i) {
            COMPARE_RGB(at.Third(image, i), qRgb(218, 255, 0));
            COMPARE_RGB(at.Fifth(image, i), qRgb(125, 255, 0));
            COMPARE_RGB(at.OuterName(image, i), White);
            COMPARE_RGB(at.InnerName(image, i), White);
            QVERIFY(at.TextPixels(image, at.Point(i * 30.0, 0.6), 1.5) > at.fh);
            QVERIFY(at.TextPixels(image, at.Point(i * 30.0, 0.9), 0.65) > at.fh / 2);
        }
        // Nothing lies at the centre or in the corners.
        QCOMPARE(image.pixel(146, 133), Background);
        QCOMPARE(image.pixel(2, 2), Background);
        QCOMPARE(image.pixel(289, 263), Background);

        QCOMPARE(Analyse::DeviationText(IntervalDeviation::Cents(window.Freqs[0], window.Freqs[4], 1.25)),
                 QStringLiteral("+13.69"));
        QCOMPARE(Analyse::DeviationText(IntervalDeviation::Cents(window.Freqs[0], window.Freqs[7], 1.5)),
                 QStringLiteral("-1.96"));
    }

    // The Pythagorean temperament has pure fifths but one and wide thirds but
    // the four that span the wolf; the wolf F -> C and the third Gs -> C only
    // come out right when C is taken an octave higher.
    void pythagorean()
    {
        Analyse window;
        SetPythagorean(window);
        const QImage image = Render(window, 292, 266);
        const Geometry at(image, 292, 266);
        for (int i = 0; i < 12; ++i) {
            const int root = (7 * i) % 12;
            const bool nearlyPure = root == 8 || root == 3 || root == 10 || root == 5;  // Gs Ds As F
            COMPARE_RGB(at.Third(image, i), nearlyPure ? qRgb(31, 255, 0) : qRgb(255, 189, 0));
            COMPARE_RGB(at.Fifth(image, i), root == 5 ? qRgb(255, 43, 0) : qRgb(0, 255, 0));
        }
        auto text = [&](int a, int b, double pure) {
            return Analyse::DeviationText(IntervalDeviation::Cents(window.Freqs[a], window.Freqs[b], pure));
        };
        QCOMPARE(text(0, 4, 1.25), QStringLiteral("+21.51"));
        QCOMPARE(text(8, 0, 1.25), QStringLiteral("-1.95"));
        QCOMPARE(text(0, 7, 1.5), QStringLiteral("+0.00"));
        QCOMPARE(text(5, 0, 1.5), QStringLiteral("-23.46"));
    }

    void deviationText_data()
    {
        QTest::addColumn<double>("cents");
        QTest::addColumn<QString>("text");
        QTest::newRow("equal third") << 13.6863 << "+13.69";
        QTest::newRow("equal fifth") << -1.955 << "-1.96";
        QTest::newRow("pure") << 0.0 << "+0.00";
        QTest::newRow("a hair narrow") << -0.003 << "-0.00";
        QTest::newRow("padded to five") << 5.0 << "+5.00";
        QTest::newRow("wolf") << -23.46 << "-23.46";
    }

    void deviationText()
    {
        QFETCH(double, cents);
        QFETCH(QString, text);
        QCOMPARE(Analyse::DeviationText(cents), text);
    }

    // The window's own paint follows its size: the patches move with the rings.
    void resizedWindowRedrawsScaled_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("as created") << QSize(292, 266);
        QTest::newRow("larger") << QSize(584, 532);
        QTest::newRow("wide") << QSize(700, 300);
    }

    void resizedWindowRedrawsScaled()
    {
        QFETCH(QSize, size);
        Analyse window;
        SetPythagorean(window);
        window.resize(size);
        const QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(image.size(), size);
        const Geometry at(image, size.width(), size.height());
        for (int i = 0; i < 12; ++i) {
            const int root = (7 * i) % 12;
            COMPARE_RGB(at.Fifth(image, i), root == 5 ? qRgb(255, 43, 0) : qRgb(0, 255, 0));
            COMPARE_RGB(at.OuterName(image, i), White);
        }
        COMPARE_RGB(at.Third(image, 0), qRgb(255, 189, 0));
    }

    void noHeightDrawsNothing_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("no height") << QSize(292, 0);
        QTest::newRow("no width") << QSize(0, 266);
        QTest::newRow("tiny") << QSize(3, 2);
    }

    void noHeightDrawsNothing()
    {
        QFETCH(QSize, size);
        Analyse window;
        QImage image(292, 266, QImage::Format_RGB32);
        image.fill(Background);
        {
            QPainter g(&image);
            window.DrawDiagram(g, size.width(), size.height());
        }
        if (size.height() == 0) {
            QImage untouched(292, 266, QImage::Format_RGB32);
            untouched.fill(Background);
            QCOMPARE(image, untouched);
        }
        // The window itself at that size paints without complaint.
        window.resize(size);
        const QImage shot = window.grab().toImage();
        QVERIFY(shot.width() <= qMax(size.width(), 1) && shot.height() <= qMax(size.height(), 1));
    }
};

VELMO_TEST_WIDGETS_MAIN(TestAnalysis)
#include "tst_analysis.moc"
