#include "common/VelmoTest.h"
#include "text/PlainNumber.h"
#include "widgets/DecimalUpDown.h"
#include "widgets/PanelBar.h"
#include "widgets/TickSlider.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolTip>

#include <memory>

namespace {
const QString BarTip = QStringLiteral("Klik rechts voor meeer opties");

// The main window's status bar as it is built: panels of given width, then
// fitted ones, then one of given width again; short texts that fit the given
// widths; the last panel has no tooltip of its own here.
std::unique_ptr<PanelBar> StatusBar()
{
    auto bar = std::make_unique<PanelBar>();
    bar->setToolTip(BarTip);
    bar->AddPanel("Systeem", "Systeem", "Systeem (Temperament)", 100, Qt::AlignLeft);
    bar->AddPanel("A", "A", "A=...Hz", 52);
    bar->AddPanel("T", "Temp", QString::fromUtf8("Omgevingstemperatuur in °C."), 52);
    bar->AddPanel("H", "RV", "Relatieve luchtvochtigheid", 52);
    bar->AddPanel("P", "hPa", "Luchtdruk in hPa", 52);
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

// The text of a panel lies wholly inside it: clear of its one-pixel border
// with at least two pixels to spare on either side.
bool TextFits(const PanelBar& bar, int panel, QString* why)
{
    const QFontMetricsF metrics(bar.font());
    const QString text = bar.Text(panel);
    const qreal width = std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).width());
    const QRect rect = bar.PanelRect(panel);
    if (width + 2 * (1 + 2) <= rect.width() && metrics.height() + 2 <= rect.height())
        return true;
    *why = QString("\"%1\" needs %2 x %3, panel %4 is %5 x %6")
               .arg(text)
               .arg(width)
               .arg(metrics.height())
               .arg(bar.Name(panel))
               .arg(rect.width())
               .arg(rect.height());
    return false;
}

// A window with a field and a second control to move the focus to.
struct FieldWindow {
    QWidget Top;
    DecimalUpDown* Field = new DecimalUpDown(415, 465, 0.1, 1, 440, &Top);
    QLineEdit* Other = new QLineEdit(&Top);
    FieldWindow()
    {
        Other->move(0, 40);
        Top.show();
        Top.activateWindow();
        Field->setFocus();
    }
};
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

    void panelGrowsPastItsWidthForItsText()
    {
        auto bar = StatusBar();
        QSignalSpy moved(bar.get(), &PanelBar::PanelsMoved);
        const int systeem = bar->PanelIndex("Systeem");
        bar->SetText(systeem, "Werckmeister III, a long temperament name");
        QVERIFY(bar->PanelRect(systeem).width() > 100);
        QCOMPARE(bar->PanelRect(bar->PanelIndex("A")).left(), bar->PanelRect(systeem).width());
        QCOMPARE(moved.count(), 1);
        // Never narrower than given, also for a short text.
        bar->SetText(systeem, "x");
        QCOMPARE(bar->PanelRect(systeem).width(), 100);
        QCOMPARE(bar->PanelRect(bar->PanelIndex("A")).left(), 100);
        QCOMPARE(moved.count(), 2);
    }

    void panelTextsFitAtAnyFont_data()
    {
        QTest::addColumn<QFont>("font");
        QFont design("Arial");
        design.setPointSizeF(8.25);
        QTest::newRow("design face") << design;
        QTest::newRow("DejaVu Sans 11") << QFont("DejaVu Sans", 11);
        QFont serif("Liberation Serif", 16);
        serif.setItalic(true);
        QTest::newRow("Liberation Serif 16 italic") << serif;
        QTest::newRow("DejaVu Sans 24 bold") << QFont("DejaVu Sans", 24, QFont::Bold);
        QFont tiny("Liberation Sans");
        tiny.setPixelSize(6);
        QTest::newRow("6 pixels") << tiny;
    }

    void panelTextsFitAtAnyFont()
    {
        QFETCH(QFont, font);
        auto bar = StatusBar();
        bar->setFont(font);
        const QStringList texts = {QString::fromUtf8("1013 hPa."),
                                   QString::fromUtf8("29,9 °C."),
                                   "100 % rv.",
                                   "465 Hz",
                                   "- Evenredig -",
                                   "Werckmeister III (1691)",
                                   "WWWWWW",
                                   "g\'\'\'  7040.00000",
                                   "",
                                   "1 3/5\'"};
        for (const QString& text : texts)
            for (int panel = 0; panel < bar->Count(); ++panel) {
                bar->SetText(panel, text);
                QString why;
                QVERIFY2(TextFits(*bar, panel, &why), qPrintable(why));
            }
        // Going back to the design font gives the design height again.
        QFont design("Arial");
        design.setPointSizeF(8.25);
        bar->setFont(design);
        QCOMPARE(bar->height(), PanelBar::BarHeight);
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
        QSignalSpy changed(&field, &QDoubleSpinBox::valueChanged);

        for (int i = 0; i < std::abs(steps); ++i)
            field.stepBy(steps > 0 ? 1 : -1);

        QCOMPARE(field.DecimalText(), text);
        QVERIFY(field.value() == text.toDouble());
        QVERIFY(changed.last()[0].toDouble() == text.toDouble());
    }

    void typedNumberAcceptsCommaAndPoint_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        const char* const rows[][3] = {
            {"nl_NL", "440,7", "440,7"}, {"nl_NL", "440.7", "440,7"}, {"de_DE", "440,7", "440,7"},
            {"de_DE", "440.7", "440,7"}, {"en_US", "440,7", "440.7"}, {"en_US", "440.7", "440.7"},
            {"C", "440,7", "440.7"},     {"C", "440.7", "440.7"},
        };
        for (const auto& row : rows)
            QTest::addRow("%s, typed %s", row[0], row[1]) << row[0] << row[1] << row[2];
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
        QSignalSpy changed(&field, &QDoubleSpinBox::valueChanged);

        field.selectAll();
        QTest::keyClicks(&field, typed);
        QCOMPARE(changed.count(), 0);  // not before the number is committed
        QTest::keyClick(&field, Qt::Key_Return);

        QCOMPARE(changed.count(), 1);
        QVERIFY(changed[0][0].toDouble() == 440.7);
        QVERIFY(field.value() == 440.7);
        QCOMPARE(field.DecimalText(), shown);
        QCOMPARE(field.text(), shown);
    }

    // How a typed value is left: only a confirmation makes it the value.
    void typedValueTakesEffectOnlyWhenConfirmed_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("Enter") << "enter" << 443.2 << "443.2";
        QTest::newRow("arrow step") << "up" << 443.3 << "443.3";
        QTest::newRow("Tab to the next control") << "tab" << 443.2 << "443.2";
        QTest::newRow("click into another control") << "focus" << 443.2 << "443.2";
        QTest::newRow("field hidden") << "hide" << 440.0 << "440.0";
        QTest::newRow("another window activated") << "window" << 440.0 << "443.2";
        QTest::newRow("pop-up menu") << "popup" << 440.0 << "443.2";
    }

    void typedValueTakesEffectOnlyWhenConfirmed()
    {
        QFETCH(QString, how);
        QFETCH(double, value);
        QFETCH(QString, text);
        FieldWindow w;
        QVERIFY(QTest::qWaitForWindowActive(&w.Top));
        QVERIFY(w.Field->hasFocus());
        QSignalSpy changed(w.Field, &QDoubleSpinBox::valueChanged);
        QSignalSpy typed(w.Field, &DecimalUpDown::Typed);
        w.Field->selectAll();
        QTest::keyClicks(w.Field, "443.2");
        QCOMPARE(typed.count(), 5);
        QVERIFY(w.Field->Unconfirmed());

        if (how == "enter") {
            QTest::keyClick(w.Field, Qt::Key_Return);
        } else if (how == "up") {
            QTest::keyClick(w.Field, Qt::Key_Up);
        } else if (how == "tab") {
            QTest::keyClick(w.Field, Qt::Key_Tab);
            QVERIFY(w.Other->hasFocus());
        } else if (how == "focus") {
            QTest::mouseClick(w.Other, Qt::LeftButton);
            QVERIFY(w.Other->hasFocus());
        } else if (how == "hide") {
            w.Field->hide();
            QVERIFY(!w.Field->hasFocus());
        } else {
            QFocusEvent away(QEvent::FocusOut, how == "window" ? Qt::ActiveWindowFocusReason : Qt::PopupFocusReason);
            QApplication::sendEvent(w.Field, &away);
        }

        QVERIFY(w.Field->value() == value);
        QCOMPARE(changed.count(), value == 440.0 ? 0 : 1);
        if (!changed.isEmpty())
            QVERIFY(changed[0][0].toDouble() == value);
        QCOMPARE(w.Field->text(), text);
        if (how == "window" || how == "popup") {
            // Still typed: back in the field, Enter confirms it.
            QVERIFY(w.Field->Unconfirmed());
            QTest::keyClick(w.Field, Qt::Key_Return);
            QVERIFY(w.Field->value() == 443.2);
            QCOMPARE(changed.count(), 1);
        }
    }

    void valueIsClampedToTheRange()
    {
        DecimalUpDown field(415, 465, 0.1, 1, 440);
        field.setValue(500);
        QVERIFY(field.value() == 465);
        field.setValue(300);
        QVERIFY(field.value() == 415);
        field.setValue(440.04);
        QCOMPARE(field.DecimalText(), QString("440"));

        field.setRange(400, 480);
        field.setValue(470.5);
        QCOMPARE(field.DecimalText(), QString("470.5"));
        field.setRange(415, 465);
        QVERIFY(field.value() == 465);
    }

    void valueChangedOnlyOnChange()
    {
        DecimalUpDown field(415, 465, 0.1, 1, 440);
        QSignalSpy changed(&field, &QDoubleSpinBox::valueChanged);

        field.setValue(440);
        QCOMPARE(changed.count(), 0);
        field.setValue(440.5);  // the calibration slider at 4405
        QCOMPARE(changed.count(), 1);
        QVERIFY(changed[0][0].toDouble() == 440.5);
        field.setValue(4405 / 10.0);
        QCOMPARE(changed.count(), 1);
        field.stepBy(1);
        QCOMPARE(changed.count(), 2);
        QVERIFY(changed[1][0].toDouble() == 440.6);
    }

    void sliderReportsProgramChangesButNotItsBuilding()
    {
        TickSlider calibrate(4300, 4500, 1, 1, 10, QSlider::TicksLeft, 4400);
        QCOMPARE(calibrate.orientation(), Qt::Vertical);
        QCOMPARE(calibrate.Value(), 4400);
        QSignalSpy changed(&calibrate, &TickSlider::ValueChanged);

        calibrate.SetValue(4405);
        calibrate.SetValue(4405);
        calibrate.SetValue(4650);  // beyond the range: the handle rests at the end
        QCOMPARE(calibrate.value(), 4500);
        calibrate.setValue(4410);  // the plain slider call works too

        QCOMPARE(changed.count(), 3);
        QCOMPARE(changed[0][0].toInt(), 4405);
        QCOMPARE(changed[1][0].toInt(), 4650);
        QCOMPARE(changed[2][0].toInt(), 4410);
        QCOMPARE(calibrate.Value(), 4410);
    }

    // Where a press lands: "above" or "below" the handle, or "on" it.
    void sliderPressMovesOneLargeChange_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("largeChange");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("after");
        const struct {
            int Value, Large;
            const char* Where;
            int After;
        } rows[] = {
            {4400, 1, "above", 4401}, {4400, 1, "below", 4399}, {4400, 1, "on", 4400}, {4300, 1, "above", 4301},
            {4300, 1, "on", 4300},    {4500, 1, "below", 4499}, {4500, 1, "on", 4500}, {4150, 1, "above", 4151},
            {4150, 1, "on", 4150},    {4650, 1, "below", 4649}, {4650, 1, "on", 4650}, {4400, 4, "above", 4404},
            {4400, 4, "below", 4396},
        };
        for (Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton})
            for (const auto& row : rows)
                QTest::addRow("%d, large %d, %s, %s", row.Value, row.Large, row.Where,
                              button == Qt::LeftButton ? "left" : "middle")
                    << row.Value << row.Large << button << QString(row.Where) << row.After;
    }

    void sliderPressMovesOneLargeChange()
    {
        QFETCH(int, value);
        QFETCH(int, largeChange);
        QFETCH(Qt::MouseButton, button);
        QFETCH(QString, where);
        QFETCH(int, after);
        TickSlider slider(4300, 4500, 1, largeChange, 10, QSlider::TicksLeft, value);
        slider.resize(45, 226);
        slider.show();
        QVERIFY(QTest::qWaitForWindowExposed(&slider));
        const QRect handle = slider.HandleRect();
        const int x = handle.center().x();
        const int y = where == "on"      ? handle.center().y()
                      : where == "above" ? handle.top() / 2
                                         : (handle.bottom() + slider.height()) / 2;
        QVERIFY(where == "on" || !handle.contains(x, y));
        QSignalSpy changed(&slider, &TickSlider::ValueChanged);

        // Held past the auto-repeat delay (half a second) where the step is
        // large enough to see it: still one step.
        QTest::mousePress(&slider, button, {}, QPoint(x, y));
        if (largeChange > 1)
            QTest::qWait(600);
        QTest::mouseRelease(&slider, button, {}, QPoint(x, y));

        QCOMPARE(slider.Value(), after);
        QCOMPARE(changed.count(), after == value ? 0 : 1);
        QCOMPARE(slider.value(), std::clamp(after, 4300, 4500));
    }

    void sliderDragMovesByTheHandlesTravel_data()
    {
        QTest::addColumn<int>("value");
        QTest::newRow("in range") << 4400;
        QTest::newRow("below the range") << 4150;
    }

    void sliderDragMovesByTheHandlesTravel()
    {
        QFETCH(int, value);
        TickSlider slider(4300, 4500, 1, 1, 10, QSlider::TicksLeft, value);
        slider.resize(45, 226);
        slider.show();
        QVERIFY(QTest::qWaitForWindowExposed(&slider));
        const QPoint grab = slider.HandleRect().center();
        const int before = slider.value();
        QTest::mousePress(&slider, Qt::LeftButton, {}, grab);
        QTest::mouseMove(&slider, grab - QPoint(0, 20));
        const int travelled = slider.sliderPosition() - before;
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, grab - QPoint(0, 20));
        if (value >= 4300) {
            QVERIFY(travelled > 0);
            QCOMPARE(slider.Value(), value + travelled);
        } else {
            // The handle rests at the end; the value moves as far as a handle
            // in range would have, 20 pixels at about one step per pixel.
            QVERIFY2(slider.Value() > value + 10 && slider.Value() < value + 30,
                     qPrintable(QString::number(slider.Value())));
        }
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
        QCOMPARE(PlainNumber::Format(value, QLocale::c()), text);
        QVERIFY(text.toDouble() == value);
    }

    void plainNumbersInTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        const char* const locales[] = {"nl_NL", "en_US", "de_DE", "C"};
        const bool comma[] = {true, false, true, false};
        for (int i = 0; i < 4; ++i) {
            const QString sign = comma[i] ? "," : ".";
            QTest::addRow("%s 441.5", locales[i]) << locales[i] << 441.5 << "441" + sign + "5";
            QTest::addRow("%s 1013", locales[i]) << locales[i] << 1013.0 << "1013";
            QTest::addRow("%s 44100", locales[i]) << locales[i] << 44100.0 << "44100";
            QTest::addRow("%s -3.25", locales[i]) << locales[i] << -3.25 << "-3" + sign + "25";
            QTest::addRow("%s 0.0001", locales[i]) << locales[i] << 0.0001 << "0" + sign + "0001";
        }
    }

    void plainNumbersInTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(PlainNumber::Format(value, QLocale(locale)), text);
        // The default is the user's locale.
        const QLocale saved;
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(PlainNumber::Format(value), text);
        QLocale::setDefault(saved);
    }
};

VELMO_TEST_WIDGETS_MAIN(TestWidgets)
#include "tst_widgets.moc"
