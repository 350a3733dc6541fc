#include "common/VelmoTest.h"
#include "keyboard/Keyboard.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

Q_DECLARE_METATYPE(KeyRect)

namespace {

// The main window's layout of an 820 x 170 panel.
void LayOutExample(Keyboard& kb)
{
    kb.Compass = 56;
    kb.set_Origin(0, 0);
    kb.set_Rectangle(10, 10, 800, 150);
}

QByteArray Describe(const KeyRect& r)
{
    return QByteArray::number(r.Left) + ", " + QByteArray::number(r.Top) + ", " + QByteArray::number(r.Right) + ", " +
           QByteArray::number(r.Bottom);
}

bool SameLayout(const Keyboard& a, const Keyboard& b, bool withMargin)
{
    return a.Rectangle == b.Rectangle && a.Origin.X == b.Origin.X && a.Origin.Y == b.Origin.Y &&
           (!withMargin || a.Margin == b.Margin) && a.OctaveWidth == b.OctaveWidth &&
           a.NaturalWidth == b.NaturalWidth && a.LowerHeight == b.LowerHeight && a.SharpWidth == b.SharpWidth &&
           a.SharpHeight == b.SharpHeight && a.UpperWidthCE == b.UpperWidthCE && a.UpperWidthD == b.UpperWidthD &&
           a.UpperWidthFH == b.UpperWidthFH && a.UpperWidthGA == b.UpperWidthGA && a.ShareCDE == b.ShareCDE &&
           a.ShareFGAH == b.ShareFGAH && std::memcmp(a.IsNatural, b.IsNatural, sizeof a.IsNatural) == 0 &&
           std::equal(std::begin(a.UpperRect), std::end(a.UpperRect), std::begin(b.UpperRect)) &&
           std::equal(std::begin(a.LowerRect), std::end(a.LowerRect), std::begin(b.LowerRect));
}

}  // namespace

namespace QTest {
template <>
char* toString(const KeyRect& r)
{
    return qstrdup(Describe(r).constData());
}
}  // namespace QTest

class TestKeyboard : public QObject {
    Q_OBJECT
private slots:
    void freshRecordIsZeroed()
    {
        auto kb = std::make_unique<Keyboard>();
        QCOMPARE(kb->Compass, 0);
        QCOMPARE(kb->NaturalWidth, 0);
        QCOMPARE(kb->Rectangle, KeyRect{});
        for (int k = 0; k < Keyboard::MaxKeys; ++k) {
            QVERIFY(kb->Names[k] == nullptr);
            QCOMPARE(kb->Freqs[k], 0.0);
            QCOMPARE(kb->UpperRect[k], KeyRect{});
        }
        QCOMPARE(kb->OnKey(0, 0), Keyboard::NoKey);
    }

    void workedExampleScalars()
    {
        Keyboard kb;
        LayOutExample(kb);
        QCOMPARE(kb.Margin, 4);
        QCOMPARE(kb.Rectangle, (KeyRect{14, 10, 806, 160}));
        QCOMPARE(kb.NaturalWidth, 24);
        QCOMPARE(kb.OctaveWidth, 168);
        QCOMPARE(kb.LowerHeight, 50);
        QCOMPARE(kb.SharpWidth, 14);
        QCOMPARE(kb.SharpHeight, 100);
        QCOMPARE(kb.ShareCDE, 14);
        QCOMPARE(kb.ShareFGAH, 13);
        QCOMPARE(kb.UpperWidthCE, 15);
        QCOMPARE(kb.UpperWidthD, 14);
        QCOMPARE(kb.UpperWidthFH, 13);
        QCOMPARE(kb.UpperWidthGA, 14);
    }

    void workedExampleRects_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<KeyRect>("upper");
        QTest::addColumn<bool>("natural");
        QTest::addColumn<KeyRect>("lower");
        QTest::newRow("C") << 0 << KeyRect{15, 10, 29, 110} << true << KeyRect{15, 110, 38, 160};
        QTest::newRow("Cs") << 1 << KeyRect{30, 10, 43, 109} << false << KeyRect{};
        QTest::newRow("D") << 2 << KeyRect{44, 10, 57, 110} << true << KeyRect{39, 110, 62, 160};
        QTest::newRow("Ds") << 3 << KeyRect{58, 10, 71, 109} << false << KeyRect{};
        QTest::newRow("E") << 4 << KeyRect{72, 10, 86, 110} << true << KeyRect{63, 110, 86, 160};
        QTest::newRow("F") << 5 << KeyRect{87, 10, 99, 110} << true << KeyRect{87, 110, 110, 160};
        QTest::newRow("Fs") << 6 << KeyRect{100, 10, 113, 109} << false << KeyRect{};
        QTest::newRow("G") << 7 << KeyRect{114, 10, 127, 110} << true << KeyRect{111, 110, 134, 160};
        QTest::newRow("Gs") << 8 << KeyRect{128, 10, 141, 109} << false << KeyRect{};
        QTest::newRow("A") << 9 << KeyRect{142, 10, 155, 110} << true << KeyRect{135, 110, 158, 160};
        QTest::newRow("As") << 10 << KeyRect{156, 10, 169, 109} << false << KeyRect{};
        QTest::newRow("H") << 11 << KeyRect{170, 10, 182, 110} << true << KeyRect{159, 110, 182, 160};
        QTest::newRow("c") << 12 << KeyRect{183, 10, 197, 110} << true << KeyRect{183, 110, 206, 160};
        QTest::newRow("g'''") << 55 << KeyRect{786, 10, 806, 110} << true << KeyRect{783, 110, 806, 160};
    }

    void workedExampleRects()
    {
        QFETCH(int, key);
        QFETCH(KeyRect, upper);
        QFETCH(bool, natural);
        QFETCH(KeyRect, lower);
        Keyboard kb;
        LayOutExample(kb);
        QCOMPARE(kb.UpperRect[key], upper);
        QCOMPARE(kb.IsNatural[key], std::uint8_t(natural ? 1 : 0));
        if (natural)
            QCOMPARE(kb.LowerRect[key], lower);
    }

    void widths_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("natural");
        QTest::addColumn<int>("sharp");
        QTest::addColumn<int>("shareCDE");
        QTest::addColumn<int>("shareFGAH");
        QTest::addColumn<int>("ce");
        QTest::addColumn<int>("d");
        QTest::addColumn<int>("fh");
        QTest::addColumn<int>("ga");
        QTest::newRow("even division") << 792 << 0 << 24 << 14 << 14 << 13 << 15 << 14 << 13 << 14;
        QTest::newRow("odd sharp made even") << 660 << 0 << 20 << 12 << 12 << 11 << 12 << 12 << 11 << 11;
        QTest::newRow("remainder one to D") << 858 << 0 << 26 << 16 << 15 << 14 << 15 << 16 << 14 << 14;
        QTest::newRow("odd remainder") << 801 << 4 << 24 << 14 << 14 << 13 << 15 << 14 << 13 << 14;
    }

    void widths()
    {
        QFETCH(int, width);
        QFETCH(int, margin);
        QFETCH(int, natural);
        QFETCH(int, sharp);
        Keyboard kb;
        kb.Compass = 56;
        kb.set_Rectangle(10, 10, width, 150);
        QCOMPARE(kb.Margin, margin);
        QCOMPARE(kb.Rectangle.Left, 10 + margin);
        QCOMPARE(kb.Rectangle.Right, 10 + width - margin);
        QCOMPARE(kb.NaturalWidth, natural);
        QCOMPARE(kb.OctaveWidth, 7 * natural);
        QCOMPARE(kb.SharpWidth, sharp);
        QTEST(kb.ShareCDE, "shareCDE");
        QTEST(kb.ShareFGAH, "shareFGAH");
        QTEST(kb.UpperWidthCE, "ce");
        QTEST(kb.UpperWidthD, "d");
        QTEST(kb.UpperWidthFH, "fh");
        QTEST(kb.UpperWidthGA, "ga");
    }

    void bandsFillEveryOctave_data()
    {
        QTest::addColumn<int>("compass");
        QTest::newRow("56 keys") << 56;
        QTest::newRow("54 keys") << 54;
        QTest::newRow("60 keys") << 60;
    }

    // Over a sweep of widths: the upper parts of an octave lie edge to edge
    // and end exactly one octave on, the naturals' lower parts step by W.
    void bandsFillEveryOctave()
    {
        QFETCH(int, compass);
        Keyboard kb;
        kb.Compass = compass;
        for (int width = 35; width <= 1500; ++width) {
            kb.set_Rectangle(7, 3, width, 90);
            const int W = kb.NaturalWidth;
            const int S = kb.SharpWidth;
            QVERIFY2(S % 2 == 0, qPrintable(QString::number(width)));
            QCOMPARE(2 * kb.UpperWidthCE + kb.UpperWidthD + 2 * S, 3 * W);
            QCOMPARE(2 * kb.UpperWidthFH + 2 * kb.UpperWidthGA + 3 * S, 4 * W);
            for (int k = 0; k + 1 < compass; ++k) {
                const int octaveEnd = kb.Rectangle.Left + (k / 12 + 1) * kb.OctaveWidth;
                const bool topKey = (compass == 56 && k == 55) || (compass == 54 && k == 53);
                if (!topKey) {
                    const int end = k % 12 == 11 ? octaveEnd : kb.UpperRect[k + 1].Left - 1;
                    QVERIFY2(kb.UpperRect[k].Right == end,
                             qPrintable(QStringLiteral("width %1 key %2").arg(width).arg(k)));
                }
                if (k % 12 == 11)
                    QCOMPARE(kb.UpperRect[k + 1].Left - 1, octaveEnd);
            }
            int previous = -1;
            for (int k = 0; k < compass; ++k) {
                if (!kb.IsNatural[k])
                    continue;
                QCOMPARE(kb.LowerRect[k].Right - kb.LowerRect[k].Left, W - 1);
                if (previous >= 0)
                    QCOMPARE(kb.LowerRect[k].Left - kb.LowerRect[previous].Left, W);
                previous = k;
            }
        }
    }

    void secondLayoutIsStable_data()
    {
        QTest::addColumn<int>("compass");
        QTest::addColumn<int>("width");
        QTest::newRow("worked example") << 56 << 800;
        QTest::newRow("odd remainder") << 56 << 801;
        QTest::newRow("54 keys") << 54 << 777;
        QTest::newRow("60 keys") << 60 << 1033;
        QTest::newRow("narrow") << 56 << 40;
    }

    // The main window lays out once more after set_Rectangle; that pass and
    // any further one must change nothing but the spent margin.
    void secondLayoutIsStable()
    {
        QFETCH(int, compass);
        QFETCH(int, width);
        auto first = std::make_unique<Keyboard>();
        first->Compass = compass;
        first->set_Origin(3, 2);
        first->set_Rectangle(10, 10, width, 150);
        auto second = std::make_unique<Keyboard>(*first);
        second->comp_Coords();
        QCOMPARE(second->Margin, 0);
        QVERIFY(SameLayout(*first, *second, false));
        auto third = std::make_unique<Keyboard>(*second);
        third->comp_Coords();
        QVERIFY(SameLayout(*second, *third, true));
    }

    void topKeyWidening_data()
    {
        QTest::addColumn<int>("compass");
        QTest::addColumn<int>("widened");
        QTest::newRow("56 keys: g'''") << 56 << 55;
        QTest::newRow("54 keys: f'''") << 54 << 53;
        QTest::newRow("60 keys: none") << 60 << -1;
    }

    void topKeyWidening()
    {
        QFETCH(int, compass);
        QFETCH(int, widened);
        Keyboard kb;
        kb.Compass = compass;
        kb.set_Rectangle(10, 10, 800, 150);
        for (int k = 0; k < compass; ++k) {
            // Entries past the manual keep their plain edges.
            const int next = k + 1 < compass             ? kb.UpperRect[k + 1].Left - 1
                             : k + 1 < Keyboard::MaxKeys ? kb.UpperRect[k + 1].Left
                                                         : kb.Rectangle.Left + 5 * kb.OctaveWidth;
            if (k == widened) {
                QCOMPARE(kb.UpperRect[k].Right, kb.LowerRect[k].Right);
                QVERIFY(kb.UpperRect[k].Right > next);
            } else {
                QVERIFY2(kb.UpperRect[k].Right == next, qPrintable(QString::number(k)));
            }
        }
    }

    void originShiftsKeysOnly_data()
    {
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::newRow("right and up") << 5 << -3;
        QTest::newRow("left and down") << -7 << 12;
    }

    void originShiftsKeysOnly()
    {
        QFETCH(int, dx);
        QFETCH(int, dy);
        Keyboard plain;
        LayOutExample(plain);
        Keyboard moved;
        moved.Compass = 56;
        moved.set_Origin(dx, dy);
        moved.set_Rectangle(10, 10, 800, 150);
        QCOMPARE(moved.Rectangle, plain.Rectangle);
        for (int k = 0; k < 56; ++k) {
            const KeyRect& u = plain.UpperRect[k];
            QCOMPARE(moved.UpperRect[k], (KeyRect{u.Left + dx, u.Top + dy, u.Right + dx, u.Bottom + dy}));
            if (plain.IsNatural[k]) {
                const KeyRect& l = plain.LowerRect[k];
                QCOMPARE(moved.LowerRect[k], (KeyRect{l.Left + dx, l.Top + dy, l.Right + dx, l.Bottom + dy}));
            }
        }
    }

    // Compass is never above 60 in the program; a larger value must still
    // stay inside the arrays and lay out like 60 keys.
    void compassAboveArraysStaysInside()
    {
        auto sixty = std::make_unique<Keyboard>();
        sixty->Compass = 60;
        sixty->set_Rectangle(10, 10, 800, 150);
        for (int compass : {61, 100, 1000000}) {
            auto kb = std::make_unique<Keyboard>();
            kb->Compass = compass;
            kb->set_Rectangle(10, 10, 800, 150);
            QVERIFY(SameLayout(*sixty, *kb, true));
            QCOMPARE(kb->OnKey(100, 50), sixty->OnKey(100, 50));
            QCOMPARE(kb->KeyArea(59), sixty->KeyArea(59));
            QCOMPARE(kb->KeyArea(60), KeyRect{});
        }
    }

    void onKey_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("key");
        QTest::newRow("left of the area") << 13 << 50 << int(Keyboard::NoKey);
        QTest::newRow("left bound") << 14 << 50 << 0;
        QTest::newRow("first lower row is upper band") << 31 << 110 << 1;
        QTest::newRow("below it the natural") << 31 << 111 << 0;
        QTest::newRow("separation column") << 38 << 140 << 2;
        QTest::newRow("left of it") << 37 << 140 << 0;
        QTest::newRow("above the area") << 100 << 9 << int(Keyboard::NoKey);
        QTest::newRow("top bound") << 100 << 10 << 6;
        QTest::newRow("bottom bound") << 100 << 160 << 5;
        QTest::newRow("below the area") << 100 << 161 << int(Keyboard::NoKey);
        QTest::newRow("top key") << 790 << 50 << 55;
        QTest::newRow("widened top key") << 800 << 50 << 55;
        QTest::newRow("right bound upper") << 806 << 50 << 56;
        QTest::newRow("right bound lower") << 806 << 140 << 57;
        QTest::newRow("right of the area") << 807 << 50 << int(Keyboard::NoKey);
    }

    void onKey()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        Keyboard kb;
        LayOutExample(kb);
        QTEST(kb.OnKey(x, y), "key");
    }

    // Every pixel of every key maps back to that key, except the first row of
    // the lower band, which the hit test counts to the upper band.
    void everyKeyPixelMapsBack()
    {
        Keyboard kb;
        LayOutExample(kb);
        const int split = kb.Rectangle.Top + kb.SharpHeight;
        for (int k = 0; k < kb.Compass; ++k) {
            const KeyRect& u = kb.UpperRect[k];
            for (int y = u.Top; y < u.Bottom; ++y)
                for (int x = u.Left; x < u.Right; ++x)
                    QVERIFY2(kb.OnKey(x, y) == k, qPrintable(QStringLiteral("key %1 at %2,%3").arg(k).arg(x).arg(y)));
            if (!kb.IsNatural[k])
                continue;
            const KeyRect& l = kb.LowerRect[k];
            QCOMPARE(l.Top, split);
            for (int y = l.Top; y < l.Bottom; ++y)
                for (int x = l.Left; x < l.Right; ++x) {
                    const int expected = y == split ? kb.OnKey(x, split - 1) : k;
                    QVERIFY2(kb.OnKey(x, y) == expected,
                             qPrintable(QStringLiteral("key %1 at %2,%3").arg(k).arg(x).arg(y)));
                }
        }
    }

    void degenerateAreasHitNothing_data()
    {
        QTest::addColumn<int>("compass");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("zero width") << 56 << 0 << 150;
        QTest::newRow("one pixel") << 56 << 1 << 150;
        QTest::newRow("narrower than the naturals") << 56 << 32 << 150;
        QTest::newRow("negative width") << 56 << -15 << 150;
        QTest::newRow("negative both") << 56 << -20 << -20;
        QTest::newRow("zero both") << 56 << 0 << 0;
        QTest::newRow("54 keys, 31 pixels") << 54 << 31 << 40;
        QTest::newRow("60 keys, 34 pixels") << 60 << 34 << 40;
    }

    void degenerateAreasHitNothing()
    {
        QFETCH(int, compass);
        QFETCH(int, width);
        QFETCH(int, height);
        Keyboard kb;
        kb.Compass = compass;
        kb.set_Rectangle(10, 10, width, height);
        kb.comp_Coords();
        QVERIFY(kb.NaturalWidth <= 0);
        for (int y = -5; y <= 200; y += 3)
            for (int x = -5; x <= 100; ++x)
                QVERIFY2(kb.OnKey(x, y) == Keyboard::NoKey, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    }

    void zeroWidthFieldsHitNothing()
    {
        Keyboard kb;
        LayOutExample(kb);
        kb.NaturalWidth = 0;
        QCOMPARE(kb.OnKey(100, 140), int(Keyboard::NoKey));
        QCOMPARE(kb.OnKey(100, 50), int(Keyboard::NoKey));
        LayOutExample(kb);
        kb.OctaveWidth = 0;
        QCOMPARE(kb.OnKey(100, 140), int(Keyboard::NoKey));
        QCOMPARE(kb.OnKey(100, 50), int(Keyboard::NoKey));
    }

    void keyArea_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<KeyRect>("area");
        QTest::newRow("C") << 0 << KeyRect{15, 10, 38, 160};
        QTest::newRow("Cs") << 1 << KeyRect{30, 10, 43, 109};
        QTest::newRow("E") << 4 << KeyRect{63, 10, 86, 160};
        QTest::newRow("g'''") << 55 << KeyRect{783, 10, 806, 160};
        QTest::newRow("past the manual") << 56 << KeyRect{};
        QTest::newRow("NoKey") << int(Keyboard::NoKey) << KeyRect{};
        QTest::newRow("below 0") << -1 << KeyRect{};
    }

    void keyArea()
    {
        QFETCH(int, key);
        Keyboard kb;
        LayOutExample(kb);
        QTEST(kb.KeyArea(key), "area");
    }

    void keyNames_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("C") << 0 << QByteArray("C");
        QTest::newRow("H") << 11 << QByteArray("H");
        QTest::newRow("c") << 12 << QByteArray("c");
        QTest::newRow("c'") << 24 << QByteArray("c'");
        QTest::newRow("cs'") << 25 << QByteArray("cs'");
        QTest::newRow("a'") << 33 << QByteArray("a'");
        QTest::newRow("c''") << 36 << QByteArray("c''");
        QTest::newRow("c'''") << 48 << QByteArray("c'''");
        QTest::newRow("cs'''") << 49 << QByteArray("cs'''");
        QTest::newRow("g'''") << 55 << QByteArray("g'''");
        QTest::newRow("h'''") << 59 << QByteArray("h'''");
    }

    void keyNames()
    {
        QFETCH(int, slot);
        QFETCH(QByteArray, name);
        Keyboard kb;
        kb.set_Names();
        QCOMPARE(QByteArray(kb.Names[slot]), name);
    }

    void everySlotNamedOnce()
    {
        Keyboard kb;
        kb.set_Names();
        QSet<QByteArray> seen;
        for (int k = 0; k < Keyboard::MaxKeys; ++k) {
            QVERIFY(kb.Names[k] != nullptr);
            seen.insert(QByteArray(kb.Names[k]));
        }
        QCOMPARE(seen.size(), Keyboard::MaxKeys);
    }
};

VELMO_TEST_GUILESS_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
