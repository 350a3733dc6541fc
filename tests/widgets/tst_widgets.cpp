#include "common/VelmoTest.h"
#include "platform/DecimalUpDown.h"
#include "platform/PanelBar.h"
#include "platform/PlainNumber.h"
#include "platform/TickSlider.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QSignalSpy>
#include <QToolTip>

#include <memory>

namespace {
const QString BarTip = QStringLiteral("Klik rechts voor meeer opties");

// The main window's status bar as it is built: fixed panels, then fitted ones,
// then one fixed again; the last panel has no tooltip of its own here.
std::unique_ptr<PanelBar> StatusBar()
{
    auto bar = std::make_unique<PanelBar>();
    bar->setToolTip(BarTip);
    bar->AddPanel("Systeem", "Systeem", "Systeem (Temperament)", 100, Qt::AlignLeft);
    bar->AddPanel("A", "A", "A=...Hz", 52);
    bar->AddPanel("T", "Temp", QString::fromUtf8("Omgevingstemperatuur in °C."), 52);
    bar->AddPanel("H", "RV", "Relatieve luchtvochtigheid", 52);
    bar->AddPanel("P", "Luchtdruk", "Luchtdruk in hPa", 52);
    bar->AddPanel("Bits", "Bits", "Bits per sample");
    bar->AddPanel("MS", "MS", "Mono / Stereo");
    bar->AddPanel("ToneOn", "", "", 100);
    bar->SetSizeGrip(true);
    bar->resize(896, PanelBar::BarHeight);
    return bar;
}

QPoint Inside(const PanelBar& bar, int panel)
{
    return bar.PanelRect(panel).center();
}
}

class TestWidgets : public QObject {
    Q_OBJECT
private slots:
    void panelsLieSideBySide()
    {
        auto bar = StatusBar();
        QCOMPARE(bar->height(), 20);
        // The pop-up value fields are placed exactly over A, T, H and P.
        for (int k = 0; k < 4; ++k)
            QCOMPARE(bar->PanelRect(bar->PanelIndex("A") + k), QRect(100 + 52 * k, 0, 52, 20));
        QCOMPARE(bar->PanelIndex("Bits"), 5);
        QCOMPARE(bar->PanelIndex("nothing"), -1);
    }

    void pointsMapToPanels_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QString>("panel");
        QTest::newRow("left edge") << QPoint(0, 10) << "Systeem";
        QTest::newRow("last pixel of Systeem") << QPoint(99, 10) << "Systeem";
        QTest::newRow("first pixel of A") << QPoint(100, 10) << "A";
        QTest::newRow("A, top row") << QPoint(151, 0) << "A";
        QTest::newRow("T") << QPoint(152, 19) << "T";
        QTest::newRow("last pixel of P") << QPoint(307, 10) << "P";
        QTest::newRow("first pixel of Bits") << QPoint(308, 10) << "Bits";
        QTest::newRow("blank rest") << QPoint(880, 10) << "";
        QTest::newRow("below the bar") << QPoint(50, 20) << "";
        QTest::newRow("above the bar") << QPoint(50, -1) << "";
    }

    void pointsMapToPanels()
    {
        QFETCH(QPoint, point);
        QFETCH(QString, panel);
        auto bar = StatusBar();
        const int at = bar->PanelAt(point);
        QCOMPARE(bar->Name(at), panel);
        QCOMPARE(at == -1, panel.isEmpty());
    }

    void clicksReportPanelButtonAndCount()
    {
        auto bar = StatusBar();
        bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
        QSignalSpy clicked(bar.get(), &PanelBar::PanelClicked);
        QWindow* window = bar->windowHandle();
        const int a = bar->PanelIndex("A");
        const int t = bar->PanelIndex("T");

        QTest::mouseClick(window, Qt::LeftButton, {}, Inside(*bar, a));
        QTest::mouseDClick(window, Qt::LeftButton, {}, Inside(*bar, t));
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(880, 10));  // blank: nothing

        QCOMPARE(clicked.count(), 3);
        const QList<QList<QVariant>> expected = {
            {a, QVariant::fromValue(Qt::LeftButton), 1},
            {t, QVariant::fromValue(Qt::LeftButton), 1},
            {t, QVariant::fromValue(Qt::LeftButton), 2},
        };
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(clicked[i][0].toInt(), expected[i][0].toInt());
            QCOMPARE(clicked[i][1].value<Qt::MouseButton>(), expected[i][1].value<Qt::MouseButton>());
            QCOMPARE(clicked[i][2].toInt(), expected[i][2].toInt());
        }
    }

    void rightClickReportsPanelAndOpensContextMenu()
    {
        auto bar = StatusBar();
        bar->setContextMenuPolicy(Qt::CustomContextMenu);
        bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
        QSignalSpy clicked(bar.get(), &PanelBar::PanelClicked);
        QSignalSpy menu(bar.get(), &QWidget::customContextMenuRequested);
        const int bits = bar->PanelIndex("Bits");

        QTest::mouseClick(bar->windowHandle(), Qt::RightButton, {}, Inside(*bar, bits));

        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked[0][0].toInt(), bits);
        QCOMPARE(clicked[0][1].value<Qt::MouseButton>(), Qt::RightButton);
        QCOMPARE(menu.count(), 1);
        QCOMPARE(menu[0][0].toPoint(), Inside(*bar, bits));
    }

    void tooltipIsThatOfThePanelUnderThePointer_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("tip");
        QTest::newRow("Systeem") << "Systeem"
                                 << "Systeem (Temperament)";
        QTest::newRow("P") << "P"
                           << "Luchtdruk in hPa";
        QTest::newRow("panel without tooltip") << "ToneOn" << BarTip;
        QTest::newRow("blank rest") << "" << BarTip;
    }

    void tooltipIsThatOfThePanelUnderThePointer()
    {
        QFETCH(QString, panel);
        QFETCH(QString, tip);
        auto bar = StatusBar();
        bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
        const QPoint point = panel.isEmpty() ? QPoint(700, 10) : Inside(*bar, bar->PanelIndex(panel));
        QCOMPARE(bar->Name(bar->PanelAt(point)), panel);

        QHelpEvent help(QEvent::ToolTip, point, bar->mapToGlobal(point));
        QApplication::sendEvent(bar.get(), &help);

        QCOMPARE(QToolTip::text(), tip);
        QCOMPARE(bar->ToolTipAt(point), tip);
        QToolTip::hideText();
    }

    void fittedPanelFollowsItsText()
    {
        auto bar = StatusBar();
        const int bits = bar->PanelIndex("Bits");
        const int ms = bar->PanelIndex("MS");
        const QRect before = bar->PanelRect(bits);
        QCOMPARE(before.left(), 308);

        bar->SetText(bits, "16 bits per sample");
        const QRect wide = bar->PanelRect(bits);
        QVERIFY(wide.width() > before.width());
        QVERIFY(wide.width() >= bar->fontMetrics().horizontalAdvance("16 bits per sample"));
        QCOMPARE(bar->PanelRect(ms).left(), wide.left() + wide.width());

        bar->SetText(bits, "Bits");
        QCOMPARE(bar->PanelRect(bits), before);
        QCOMPARE(bar->Text(bits), QString("Bits"));
    }

    void fixedPanelKeepsItsWidth()
    {
        auto bar = StatusBar();
        const int systeem = bar->PanelIndex("Systeem");
        bar->SetText(systeem, "Werckmeister III, a long temperament name");
        QCOMPARE(bar->PanelRect(systeem).width(), 100);
        QCOMPARE(bar->PanelRect(bar->PanelIndex("A")).left(), 100);
    }

    void borderSwitchesAndShows()
    {
        PanelBar bar;
        const int fluit =
            bar.AddPanel("Fluit", "Fluit", "Zet Stemregister op Fluit", 0, Qt::AlignHCenter, PanelBar::Raised);
        bar.resize(200, PanelBar::BarHeight);
        QCOMPARE(bar.Border(fluit), PanelBar::Raised);
        const QPoint corner = bar.PanelRect(fluit).topLeft();
        const QColor raised = bar.grab().toImage().pixelColor(corner);

        bar.SetBorder(fluit, PanelBar::Sunken);
        QCOMPARE(bar.Border(fluit), PanelBar::Sunken);
        const QColor sunken = bar.grab().toImage().pixelColor(corner);

        // Sunken: shadow along the top and left edge; raised: light there.
        QVERIFY2(sunken.lightness() < raised.lightness(), qPrintable(sunken.name() + " vs " + raised.name()));
    }

    void stepsLandOnExactDecimals_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("increment");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QString>("text");
        QTest::newRow("a' five up") << 440.0 << 0.1 << 1 << 5 << "440.5";
        QTest::newRow("a' three down") << 440.0 << 0.1 << 1 << -3 << "439.7";
        QTest::newRow("from zero") << 0.0 << 0.1 << 1 << 3 << "0.3";
        QTest::newRow("temperature") << 20.0 << 0.1 << 1 << 57 << "25.7";
        QTest::newRow("ten up is whole") << 440.0 << 0.1 << 1 << 10 << "441";
        QTest::newRow("stops at maximum") << 464.8 << 0.1 << 1 << 5 << "465";
        QTest::newRow("stops at minimum") << 0.2 << 0.1 << 1 << -5 << "0";
        QTest::newRow("whole steps") << 1000.0 << 1.0 << 0 << -3 << "997";
    }

    void stepsLandOnExactDecimals()
    {
        QFETCH(double, start);
        QFETCH(double, increment);
        QFETCH(int, decimals);
        QFETCH(int, steps);
        QFETCH(QString, text);
        const double minimum = start >= 415 ? 415 : 0;
        const double maximum = start >= 415 ? (decimals ? 465 : 1100) : 30;
        DecimalUpDown field(minimum, maximum, increment, decimals, start);
        QSignalSpy changed(&field, &DecimalUpDown::ValueChanged);

        for (int i = 0; i < std::abs(steps); ++i)
            field.stepBy(steps > 0 ? 1 : -1);

        QCOMPARE(field.DecimalText(), text);
        QVERIFY(field.Value() == text.toDouble());
        QVERIFY(changed.last()[0].toDouble() == text.toDouble());
    }

    void typedNumberAcceptsCommaAndPoint_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Dutch, comma") << "nl_NL"
                                      << "440,7"
                                      << "440,7";
        QTest::newRow("Dutch, point") << "nl_NL"
                                      << "440.7"
                                      << "440,7";
        QTest::newRow("English, comma") << "en_US"
                                        << "440,7"
                                        << "440.7";
        QTest::newRow("English, point") << "en_US"
                                        << "440.7"
                                        << "440.7";
    }

    void typedNumberAcceptsCommaAndPoint()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        DecimalUpDown field(415, 465, 0.1, 1, 440);
        field.setLocale(QLocale(locale));
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        QSignalSpy changed(&field, &DecimalUpDown::ValueChanged);

        field.selectAll();
        QTest::keyClicks(&field, typed);
        QCOMPARE(changed.count(), 0);  // not before the number is committed
        QTest::keyClick(&field, Qt::Key_Return);

        QCOMPARE(changed.count(), 1);
        QVERIFY(changed[0][0].toDouble() == 440.7);
        QVERIFY(field.Value() == 440.7);
        QCOMPARE(field.DecimalText(), QString("440.7"));
        QCOMPARE(field.text(), shown);
    }

    void valueIsClampedToTheRange()
    {
        DecimalUpDown field(415, 465, 0.1, 1, 440);
        field.SetValue(500);
        QVERIFY(field.Value() == 465);
        field.SetValue(300);
        QVERIFY(field.Value() == 415);
        field.SetValue(440.04);
        QCOMPARE(field.DecimalText(), QString("440"));

        field.SetRange(400, 480);
        field.SetValue(470.5);
        QCOMPARE(field.DecimalText(), QString("470.5"));
        field.SetRange(415, 465);
        QVERIFY(field.Value() == 465);
    }

    void valueChangedOnlyOnChange()
    {
        DecimalUpDown field(415, 465, 0.1, 1, 440);
        QSignalSpy changed(&field, &DecimalUpDown::ValueChanged);

        field.SetValue(440);
        QCOMPARE(changed.count(), 0);
        field.SetValue(440.5);  // the calibration slider at 4405
        QCOMPARE(changed.count(), 1);
        QVERIFY(changed[0][0].toDouble() == 440.5);
        field.SetValue(4405 / 10.0);
        QCOMPARE(changed.count(), 1);
        field.stepBy(1);
        QCOMPARE(changed.count(), 2);
        QVERIFY(changed[1][0].toDouble() == 440.6);
    }

    void sliderReportsProgramChangesButNotItsBuilding()
    {
        TickSlider calibrate(4300, 4500, 1, 1, 10, QSlider::TicksLeft, 4400);
        QCOMPARE(calibrate.orientation(), Qt::Vertical);
        QCOMPARE(calibrate.value(), 4400);
        QSignalSpy changed(&calibrate, &TickSlider::ValueChanged);

        calibrate.setValue(4405);
        calibrate.setValue(4405);
        calibrate.setValue(4650);  // beyond the range: the slider stops at its end

        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed[0][0].toInt(), 4405);
        QCOMPARE(changed[1][0].toInt(), 4500);
    }

    void plainNumbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 440.0 << "440";
        QTest::newRow("one decimal") << 440.1 << "440.1";
        QTest::newRow("half") << 20.5 << "20.5";
        QTest::newRow("thousand") << 1000.0 << "1000";
        QTest::newRow("sample rate") << 44100.0 << "44100";
        QTest::newRow("a million, no exponent") << 1e6 << "1000000";
        QTest::newRow("small, no exponent") << 0.0001 << "0.0001";
        QTest::newRow("tenths from the slider") << 4405 / 10.0 << "440.5";
        QTest::newRow("negative") << -3.25 << "-3.25";
        QTest::newRow("negative zero") << -0.0 << "0";
        QTest::newRow("binary sum keeps its digits") << 0.1 + 0.2 << "0.30000000000000004";
    }

    void plainNumbers()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(PlainNumber::Format(value), text);
        QVERIFY(text.toDouble() == value);
    }
};

VELMO_TEST_WIDGETS_MAIN(TestWidgets)
#include "tst_widgets.moc"
