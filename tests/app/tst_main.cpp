#include "analysis/Analyse.h"
#include "app/AppIdentity.h"
#include "app/Main.h"
#include "audio/WaveAudio.h"
#include "common/RecordingMessageSink.h"
#include "common/RecordingSoundPlayer.h"
#include "common/TopLevel.h"
#include "common/VelmoTest.h"
#include "editor/Userscale.h"
#include "keyboard/Keyboard.h"
#include "platform/Messages.h"
#include "scala/ScalaIO.h"
#include "scala/ScalaText.h"
#include "settings/RegistryIO.h"
#include "settings/SettingsFile.h"
#include "widgets/ClickableLabel.h"
#include "widgets/DecimalUpDown.h"
#include "widgets/DialogMessageSink.h"
#include "widgets/KeyboardPanel.h"
#include "widgets/PanelBar.h"
#include "widgets/TickSlider.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>

namespace {

QString writeScale(const QString& folder, const QString& name, bool userscale, const char* description = "Test")
{
    const QString path = folder + "/" + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("! " + name.toUtf8() + "\n");
    if (userscale)
        file.write("! VelmoUserscale\n");
    file.write(QByteArray("!\n") + description + "\n 12\n");
    for (int i = 1; i <= 11; ++i)
        file.write(QByteArray::number(i * 100) + ".0\n");
    file.write("2/1\n");
    return path;
}

// A main window shown on the offscreen screen, with messages and sound recorded,
// driven by input to its parts, which it finds by name.
struct Window {
    RecordingMessageSink Messages;
    RecordingSoundPlayer Player;
    std::unique_ptr<Main> W;
    QMenuBar* mainMenu1 = nullptr;
    PanelBar* statusBar1 = nullptr;
    PanelBar* statusBar2 = nullptr;
    DecimalUpDown* AUpDown = nullptr;
    DecimalUpDown* TUpDown = nullptr;
    DecimalUpDown* HUpDown = nullptr;
    DecimalUpDown* PUpDown = nullptr;
    TickSlider* Volume = nullptr;
    TickSlider* Calibrate = nullptr;
    KeyboardPanel* Paneel = nullptr;
    QLineEdit* Dummy = nullptr;
    QTimer* timer1 = nullptr;

    Window()
    {
        Player.CurrentVolume = 0x5FFF5FFF;
        W = std::make_unique<Main>();
        Find(mainMenu1, "mainMenu1");
        Find(statusBar1, "statusBar1");
        Find(statusBar2, "statusBar2");
        Find(AUpDown, "AUpDown");
        Find(TUpDown, "TUpDown");
        Find(HUpDown, "HUpDown");
        Find(PUpDown, "PUpDown");
        Find(Volume, "Volume");
        Find(Calibrate, "Calibrate");
        Find(Paneel, "Paneel");
        Find(Dummy, "Dummy");
        Find(timer1, "timer1");
        W->show();
        QVERIFY(QTest::qWaitForWindowExposed(W.get()));
    }
    template <class T>
    void Find(T*& part, const char* name)
    {
        part = W->findChild<T*>(name);
        QVERIFY2(part, name);
    }
    QAction* Item(const char* name) const
    {
        auto* item = W->findChild<QAction*>(name);
        if (!item)
            qFatal("no menu item %s", name);
        return item;
    }
    const PitchModel& Pitch() const { return W->PitchState(); }
    const Keyboard& Kb() const { return W->Keys(); }
    const Temperament& InForce() const { return W->Temperaments().InForce(); }

    static int Index(const PanelBar* bar, const char* panel)
    {
        const int index = bar->PanelIndex(panel);
        if (index < 0)
            qFatal("no panel %s", panel);
        return index;
    }
    QString Text(const char* panel) const { return statusBar1->Text(Index(statusBar1, panel)); }
    QString ToolTip(const char* panel) const { return statusBar1->ToolTip(Index(statusBar1, panel)); }
    PanelBar::BorderStyle Border(const char* panel) const { return statusBar2->Border(Index(statusBar2, panel)); }
    static void Click(PanelBar* bar, const char* panel)
    {
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->PanelRect(Index(bar, panel)).center());
    }
    void Click1(const char* panel) const { Click(statusBar1, panel); }
    void Click2(const char* panel) const { Click(statusBar2, panel); }
    // One tick of the pop-up fields' timer, as if its period had passed.
    void Tick(int ticks = 1) const
    {
        for (int i = 0; i < ticks; ++i)
            QMetaObject::invokeMethod(timer1, "timeout", Qt::DirectConnection);
    }
    QPoint KeyCentre(int key) const
    {
        const KeyRect& r = Kb().IsNatural[key] ? Kb().LowerRect[key] : Kb().UpperRect[key];
        return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
    void ClickKey(int key, Qt::MouseButton button = Qt::LeftButton) const
    {
        QTest::mouseClick(Paneel, button, {}, KeyCentre(key) + Paneel->ClientRect().topLeft());
    }
    void MoveOver(QPoint position) const { QTest::mouseMove(Paneel, position + Paneel->ClientRect().topLeft()); }
    template <class T>
    static int Count()
    {
        int n = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            n += qobject_cast<T*>(widget) ? 1 : 0;
        return n;
    }
    static Analyse* Analysis() { return TopLevel<Analyse>(); }
    static Userscale* Editor() { return TopLevel<Userscale>(); }
};

// Every panel of the bar holds its whole text, clear of its one-pixel border
// with at least two pixels to spare on either side.
void VerifyTextsFit(const PanelBar& bar, const char* state)
{
    const QFontMetricsF metrics(bar.font());
    for (int panel = 0; panel < bar.Count(); ++panel) {
        const QString text = bar.Text(panel);
        const qreal width = std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).width());
        const QRect rect = bar.PanelRect(panel);
        QVERIFY2(width + 2 * (1 + 2) <= rect.width() && metrics.height() + 2 <= rect.height(),
                 qPrintable(QString("%1: \"%2\" needs %3 x %4, panel %5 is %6 x %7")
                                .arg(state, text)
                                .arg(width)
                                .arg(metrics.height())
                                .arg(bar.Name(panel))
                                .arg(rect.width())
                                .arg(rect.height())));
    }
}

}

class TestMain : public QObject {
    Q_OBJECT
private slots:
    void init() { VelmoTest::ClearSettings(); }
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    void panelTextsFit_data()
    {
        QTest::addColumn<QFont>("font");
        QTest::newRow("design face") << QFont();
        QTest::newRow("DejaVu Serif 12") << QFont("DejaVu Serif", 12);
        QTest::newRow("Liberation Sans 16 bold") << QFont("Liberation Sans", 16, QFont::Bold);
    }
    void panelTextsFit()
    {
        QFETCH(QFont, font);
        QLocale::setDefault(QLocale("nl_NL"));
        QTemporaryDir dir;
        const QString scale = writeScale(dir.path(), "Werckmeister III (Bach-Kellner).scl", false);
        Window w;
        Main& m = *w.W;
        if (font != QFont())
            m.setFont(font);
        const auto verify = [&](const char* state) {
            VerifyTextsFit(*w.statusBar1, state);
            VerifyTextsFit(*w.statusBar2, state);
            // The pop-up fields still lie over their panels.
            QCOMPARE(w.PUpDown->geometry(),
                     w.statusBar1->PanelRect(Window::Index(w.statusBar1, "P")).translated(w.statusBar1->pos()));
            QCOMPARE(w.AUpDown->geometry(),
                     w.statusBar1->PanelRect(Window::Index(w.statusBar1, "A")).translated(w.statusBar1->pos()));
        };
        verify("start");
        const struct {
            DecimalUpDown* Field;
            double Value;
        } values[] = {{w.AUpDown, 415}, {w.AUpDown, 465}, {w.AUpDown, 443.2}, {w.TUpDown, 0},    {w.TUpDown, 29.9},
                      {w.HUpDown, 30},  {w.HUpDown, 100}, {w.PUpDown, 900},   {w.PUpDown, 1013}, {w.PUpDown, 1100}};
        for (const auto& [field, value] : values) {
            field->setValue(value);
            verify(qPrintable(field->text()));
        }
        for (int i = 0; i < 8; ++i) {
            w.Click1("Voet");
            w.Click1("Golfvorm");
            w.Click1("Samplerate");
            w.Click1("Bits");
            w.Click1("MS");
            verify(qPrintable(w.Text("Voet")));
        }
        w.Click2("Vt1");
        w.Click2("Fluit");
        w.ClickKey(55);
        QVERIFY(!w.Text("ToneOn").isEmpty());
        verify("highest key");
        m.OpenSysteem = [&] { return scale; };
        w.Click1("Systeem");
        verify("long scale name");
    }

    // "443.2" typed one key per one and a half seconds (15 ticks), then left
    // as the row says.
    void typedPitchTakesEffectOnlyWhenConfirmed_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<double>("pitch");
        QTest::newRow("Enter") << "enter" << 443.2;
        QTest::newRow("arrow step") << "up" << 443.3;
        QTest::newRow("focus to another field") << "other field" << 443.2;
        QTest::newRow("left alone") << "alone" << 440.0;
    }
    void typedPitchTakesEffectOnlyWhenConfirmed()
    {
        QFETCH(QString, how);
        QFETCH(double, pitch);
        Window w;
        Main& m = *w.W;
        w.Tick();
        QVERIFY(QTest::qWaitForWindowActive(m.windowHandle()));
        w.ClickKey(33);
        w.Click1("A");
        w.timer1->stop();  // ticks by hand
        QVERIFY(w.AUpDown->isVisible());
        QVERIFY(w.AUpDown->hasFocus());
        const int plays = w.Player.Plays;
        QTest::keyClick(w.AUpDown, Qt::Key_A, Qt::ControlModifier);
        for (QChar c : QString("443.2")) {
            QTest::keyClick(w.AUpDown, c.toLatin1());
            for (int tick = 0; tick < 15; ++tick)
                w.Tick();
            QVERIFY2(w.AUpDown->isVisible(), "each key keeps the field open");
            QCOMPARE(w.Pitch().AValue, 440.0);
            QCOMPARE(w.Text("A"), QString("440 Hz"));
            QVERIFY(!SettingsFile(VelmoTest::SettingsFile()).Read("A"));
            QCOMPARE(w.Player.Plays, plays);
        }

        if (how == "enter")
            QTest::keyClick(w.AUpDown, Qt::Key_Return);
        else if (how == "up")
            QTest::keyClick(w.AUpDown, Qt::Key_Up);
        else if (how == "other field")
            w.Click1("T");
        for (int tick = 0; tick < 50; ++tick)
            w.Tick();

        QVERIFY(w.AUpDown->isHidden());
        QCOMPARE(w.Pitch().AValue, pitch);
        QCOMPARE(w.AUpDown->value(), pitch);
        const QString text = QString::number(pitch);
        QCOMPARE(w.Text("A"), text + " Hz");
        QCOMPARE(SettingsFile(VelmoTest::SettingsFile()).Read("A").value_or("-"), pitch == 440.0 ? "-" : text);
        QCOMPARE(w.Player.Plays, plays + (pitch == 440.0 ? 0 : 1));
        QCOMPARE(w.Text("ToneOn"), QString::asprintf("a' %12.5f", pitch));
        // Opened again, the field shows the pitch in force.
        w.Click1("A");
        QCOMPARE(w.AUpDown->text(), QString::number(pitch, 'f', 1));
    }

    void calibrationClickMovesOneStep_data()
    {
        QTest::addColumn<double>("pitch");
        QTest::addColumn<Qt::MouseButton>("button");
        for (double pitch : {415.0, 425.3, 429.9, 430.0, 440.0, 449.9, 450.0, 457.2, 465.0})
            for (Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton})
                QTest::addRow("%.1f %s", pitch, button == Qt::LeftButton ? "left" : "middle") << pitch << button;
    }
    void calibrationClickMovesOneStep()
    {
        QFETCH(double, pitch);
        QFETCH(Qt::MouseButton, button);
        Window w;
        Main& m = *w.W;
        // The slider within the offscreen screen's 800 pixels.
        m.move(-150, 0);
        // Every point along the slider, above, on and below the handle: never
        // more than one step, and only towards the pointer. (The slider's
        // ends, outside its groove, may do nothing.)
        w.AUpDown->setValue(pitch);
        QCOMPARE(w.Pitch().AValue, pitch);
        // Steps of a tenth; 99 when the pitch in use is not the one stored.
        const auto click = [&](int y) -> double {
            w.AUpDown->setValue(pitch);
            QTest::mouseClick(w.Calibrate, button, {}, QPoint(w.Calibrate->HandleRect().center().x(), y));
            if (RegistryIO().GetAFromRegistry() != w.Pitch().AValue)
                return 99;
            return std::round((w.Pitch().AValue - pitch) * 10);
        };
        for (int y = 0; y < w.Calibrate->height(); y += 6) {
            const QRect handle = w.Calibrate->HandleRect();
            const double step = click(y);
            const int middle = handle.center().y();
            const bool allowed = step == 0 || (step == 1 && y < middle) || (step == -1 && y > middle);
            QVERIFY2(allowed, qPrintable(QString("y %1, handle %2..%3: A %4")
                                             .arg(y)
                                             .arg(handle.top())
                                             .arg(handle.bottom())
                                             .arg(w.Pitch().AValue)));
        }
        // Halfway between the handle and either end: one step that way.
        w.AUpDown->setValue(pitch);
        const QRect handle = w.Calibrate->HandleRect();
        if (handle.top() > 10)
            QCOMPARE(click(handle.top() / 2), pitch < 465 ? 1.0 : 0.0);
        if (w.Calibrate->height() - handle.bottom() > 10)
            QCOMPARE(click((handle.bottom() + w.Calibrate->height()) / 2), pitch > 415 ? -1.0 : 0.0);
    }

    void captionsAreExact()
    {
        AppIdentity::Apply();
        // A display name set by the program would be appended by the desktop
        // to every caption, the main window's and each message box's.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        QCOMPARE(QCoreApplication::applicationName(), QString("Velmo8"));  // the settings file's name
        Window w;
        QCOMPARE(w.W->windowTitle(), QString("Velmo 8.0 (Linux)"));
        QCOMPARE(w.W->windowHandle()->title(), QString("Velmo 8.0 (Linux)"));

        DialogMessageSink dialogs;
        Messages::SetSink(&dialogs);
        QString caption;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            caption = box->windowHandle()->title();
            box->accept();
        });
        Messages::MessageBoxA("Error reading Scala file", "Reset to Evenredig", Messages::StyleOk);
        Messages::SetSink(&w.Messages);
        QCOMPARE(caption, QString("Reset to Evenredig"));
    }

    void panelNumbersFollowTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("sign");
        QTest::newRow("nl_NL") << "nl_NL"
                               << ",";
        QTest::newRow("en_US") << "en_US"
                               << ".";
        QTest::newRow("de_DE") << "de_DE"
                               << ",";
        QTest::newRow("C") << "C"
                           << ".";
    }
    void panelNumbersFollowTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, sign);
        QLocale::setDefault(QLocale(locale));
        RegistryIO r;
        r.SetAToRegistry(441.5);
        r.SetTToRegistry(20.5);
        r.SetPToRegistry(1013);
        r.SetSrateToRegistry(96000);
        Window w;
        Main& m = *w.W;
        QCOMPARE(w.Text("A"), "441" + sign + "5 Hz");
        QCOMPARE(w.Text("T"), "20" + sign + QString::fromUtf8("5 °C."));
        QCOMPARE(w.Text("P"), QString("1013 hPa."));
        QCOMPARE(w.Text("Samplerate"), QString("96000"));
        QCOMPARE(w.AUpDown->text(), "441" + sign + "5");
        // Typed with either sign.
        w.Tick();
        QVERIFY(QTest::qWaitForWindowActive(m.windowHandle()));
        for (const QString& typed : {QString("442,5"), QString("443.5")}) {
            w.Click1("A");
            QTest::keyClick(w.AUpDown, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(w.AUpDown, typed);
            QTest::keyClick(w.AUpDown, Qt::Key_Return);
            const QString shown = QString(typed).replace(QRegularExpression("[.,]"), sign);
            QCOMPARE(w.Text("A"), shown + " Hz");
            QCOMPARE(w.Pitch().AValue, QString(typed).replace(',', '.').toDouble());
        }
        w.Click1("T");
        w.TUpDown->stepBy(3);
        QCOMPARE(w.Text("T"), "20" + sign + QString::fromUtf8("8 °C."));
        QCOMPARE(RegistryIO().GetTFromRegistry(), 20.8);
    }

    void menuKeyOnTheManualOpensNothing()
    {
        Window w;
        Main& m = *w.W;
        w.Tick();
        QVERIFY(QTest::qWaitForWindowActive(m.windowHandle()));
        w.ClickKey(33);
        QCOMPARE(QApplication::focusWidget(), w.Dummy);
        QTest::keyClick(w.Dummy, Qt::Key_Menu);
        // The desktop follows the Menu key with a keyboard context-menu request
        // to the window, which hands it to the focused control.
        QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(10, 10), m.mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(m.windowHandle(), &request);
        QWidget* popup = QApplication::activePopupWidget();
        if (popup)
            popup->close();
        QVERIFY2(!popup, popup ? popup->metaObject()->className() : "");
        QCOMPARE(w.Pitch().KeyOn, 33);
        QVERIFY(w.Dummy->text().isEmpty());
    }

    void firstStart()
    {
        Window w;
        QCOMPARE(w.Messages.Shown.size(), size_t(1));
        QCOMPARE(w.Messages.Shown[0].Text, std::string("Error reading Scala file\nPlease select a valid scale"));
        QCOMPARE(w.Messages.Shown[0].Caption, std::string("Reset to Evenredig"));
        QCOMPARE(w.Messages.Shown[0].Style, 0u);
        Main& m = *w.W;
        QCOMPARE(w.Text("Systeem"), QString("- Evenredig -"));
        QCOMPARE(w.ToolTip("Systeem"), QString("Internationale standaard"));
        QCOMPARE(w.Text("A"), QString("440 Hz"));
        QCOMPARE(w.Text("T"), QString("20 °C."));
        QCOMPARE(w.Text("H"), QString("60 % rv."));
        QCOMPARE(w.Text("P"), QString("1000 hPa."));
        QCOMPARE(w.Text("Bits"), QString("8"));
        QCOMPARE(w.Text("MS"), QString("M"));
        QCOMPARE(w.Text("Samplerate"), QString("44100"));
        QCOMPARE(w.Text("Golfvorm"), QString("Fluit"));
        QCOMPARE(w.Text("Voet"), QString("8 vt."));
        QCOMPARE(w.Text("ToneOn"), QString());
        QCOMPARE(m.windowTitle(), QString("Velmo 8.0 (Linux)"));
        QCOMPARE(w.Border("Fluit"), PanelBar::Sunken);
        QCOMPARE(w.Border("Vt8"), PanelBar::Sunken);
        QCOMPARE(w.Border("Prestant"), PanelBar::Raised);
        QCOMPARE(w.Border("Vt4"), PanelBar::Raised);
        for (QWidget* element :
             std::initializer_list<QWidget*>{w.mainMenu1, w.statusBar1, w.statusBar2, w.Volume, w.Calibrate})
            QVERIFY(element->isVisible());
        for (QAction* item : {w.Item("ShowMenu"), w.Item("ShowToolbar"), w.Item("ShowStatusbar"), w.Item("ShowVolume"),
                              w.Item("ShowCalibrate"), w.Item("Beeld_Toolbar"), w.Item("Beeld_Statusbar"),
                              w.Item("Beeld_Volume"), w.Item("Beeld_Calibreren")})
            QVERIFY(item->isChecked());
        QCOMPARE(w.Kb().Freqs[33], 440.0);
        QCOMPARE(w.Pitch().KeyOn, -100);
        QCOMPARE(w.Calibrate->value(), 4400);
        QCOMPARE(w.Volume->value(), 6);  // 0x5FFF from the player
        // The client area at the design size, and the up-downs over their panels.
        QCOMPARE(m.centralWidget()->size(), QSize(896, 266));
        QCOMPARE(w.AUpDown->geometry().left(), 100);
        QCOMPARE(w.PUpDown->geometry().left(), 256);
        // A first start stores nothing.
        QVERIFY(!QFile::exists(VelmoTest::SettingsFile()));
    }

    void storedViews_data()
    {
        QTest::addColumn<uint>("stored");
        QTest::addColumn<uint>("after");
        QTest::addColumn<bool>("menu");
        QTest::addColumn<bool>("toolbar");
        QTest::addColumn<bool>("statusbar");
        QTest::addColumn<bool>("sliders");
        QTest::newRow("0: menu comes back") << 0u << 1u << true << false << false << false;
        QTest::newRow("3") << 3u << 3u << true << true << false << false;
        QTest::newRow("772: no menu") << 772u << 772u << false << false << true << true;
    }
    void storedViews()
    {
        QFETCH(uint, stored);
        QFETCH(uint, after);
        QFETCH(bool, menu);
        QFETCH(bool, toolbar);
        QFETCH(bool, statusbar);
        QFETCH(bool, sliders);
        RegistryIO().SetViewsToRegistry(stored);
        Window w;
        QCOMPARE(RegistryIO().GetViewsFromRegistry(), after);
        QCOMPARE(w.mainMenu1->isVisible(), menu);
        QCOMPARE(w.Item("ShowMenu")->isChecked(), menu);
        QCOMPARE(w.statusBar2->isVisible(), toolbar);
        QCOMPARE(w.Item("Beeld_Toolbar")->isChecked(), toolbar);
        QCOMPARE(w.statusBar1->isVisible(), statusbar);
        QCOMPARE(w.Item("ShowStatusbar")->isChecked(), statusbar);
        QCOMPARE(w.Volume->isVisible(), sliders);
        QCOMPARE(w.Calibrate->isVisible(), sliders);
        QCOMPARE(w.Item("Beeld_Volume")->isChecked(), sliders);
        QCOMPARE(w.Item("ShowCalibrate")->isChecked(), sliders);
    }

    void storedScale_data()
    {
        QTest::addColumn<bool>("userscale");
        QTest::addColumn<QString>("caption");
        QTest::newRow("plain") << false << "Velmo 8.0 - test - Test";
        QTest::newRow("made with the editor") << true << "Velmo 8.0 - test - * - Test";
    }
    void storedScale()
    {
        QFETCH(bool, userscale);
        QFETCH(QString, caption);
        QTemporaryDir dir;
        const QString path = writeScale(dir.path(), "test.scl", userscale);
        RegistryIO().SetSystemToRegistry(path.toLocal8Bit().constData());
        Window w;
        QVERIFY(w.Messages.Shown.empty());
        QCOMPARE(w.W->windowTitle(), caption);
        QCOMPARE(w.Text("Systeem"), QString("test"));
        QCOMPARE(w.ToolTip("Systeem"), QString("Test"));
        QCOMPARE(w.InForce().Path, QFile::encodeName(path));
    }

    // A missing scale file is reported once, by the window's own message,
    // whether it was stored or picked from the panel.
    void missingScaleIsReportedOnce_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        QTest::newRow("stored") << true << "Error reading Scala file\nPlease select a valid scale"
                                << "Velmo 8.0 (Linux)";
        QTest::newRow("picked") << false << "Error reading Scala file"
                                << "Velmo 8.0 - Evenredig - Internationale standaard";
    }
    void missingScaleIsReportedOnce()
    {
        QFETCH(bool, stored);
        QFETCH(QString, text);
        QFETCH(QString, caption);
        QTemporaryDir dir;
        const QString good = writeScale(dir.path(), "werk.scl", false, "Werkstemming");
        const QString missing = dir.path() + "/gone.scl";
        RegistryIO().SetSystemToRegistry(QFile::encodeName(stored ? missing : good).constData());
        Window w;
        Main& m = *w.W;
        if (!stored) {
            QVERIFY(w.Messages.Shown.empty());
            m.OpenSysteem = [&] { return missing; };
            w.Click1("Systeem");
        }
        QCOMPARE(w.Messages.Shown.size(), size_t(1));
        QCOMPARE(QString::fromStdString(w.Messages.Shown[0].Text), text);
        QCOMPARE(w.Messages.Shown[0].Caption, std::string("Reset to Evenredig"));
        QCOMPARE(w.Messages.Shown[0].Style, 0u);
        QCOMPARE(w.Text("Systeem"), QString("- Evenredig -"));
        QCOMPARE(w.ToolTip("Systeem"), QString("Internationale standaard"));
        QCOMPARE(m.windowTitle(), caption);
        QCOMPARE(w.InForce().Path, QByteArray());
        QCOMPARE(w.InForce(), Temperament::Equal());
        // The path stays stored, so the next start reports it again.
        QCOMPARE(QString::fromLocal8Bit(RegistryIO().GetSystemFromRegistry()), missing);
    }

    void outOfRangeStoredValuesAreKept()
    {
        RegistryIO r;
        r.SetAToRegistry(415.5);
        r.SetTToRegistry(35);
        Window w;
        QCOMPARE(w.Pitch().AValue, 415.5);
        QCOMPARE(w.Text("A"), QString("415.5 Hz"));
        QCOMPARE(w.Calibrate->value(), 4300);  // the slider's end; the pitch stays
        QCOMPARE(w.Pitch().TValue, 35.0);
        QCOMPARE(w.TUpDown->value(), 35.0);
        QCOMPARE(RegistryIO().GetAFromRegistry(), 415.5);
        // 35 degrees is beyond the climate table: said once, at start-up.
        QCOMPARE(w.Messages.Shown.back().Caption, std::string("GetEnvCorr"));
        QCOMPARE(w.Kb().Freqs[33], 415.5);
    }

    void panelCycles_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("sample rate") << "Samplerate" << QStringList{"48000", "96000", "22050", "44100"} << "Srate"
                                     << QStringList{"48000", "96000", "22050", "44100"};
        QTest::newRow("footage") << "Voet" << QStringList{"4 vt.",  "2 2/3'", "2 vt.",  "1 3/5'",
                                                          "1 1/3'", "1 vt.",  "16 vt.", "8 vt."}
                                 << "Rank" << QStringList{"4", "6", "8", "10", "12", "16", "1", "2"};
        QTest::newRow("bits") << "Bits" << QStringList{"16", "8"} << "Bits" << QStringList{"16", "8"};
        QTest::newRow("channels") << "MS" << QStringList{"S", "M"} << "Chan" << QStringList{"2", "1"};
        QTest::newRow("waveform") << "Golfvorm" << QStringList{"Prestant", "Holpijp", "Regaal", "Fluit"} << "Wave"
                                  << QStringList{"1", "2", "3", "0"};
    }
    void panelCycles()
    {
        QFETCH(QString, panel);
        QFETCH(QStringList, texts);
        QFETCH(QString, key);
        QFETCH(QStringList, stored);
        Window w;
        const QByteArray name = panel.toLatin1();
        for (int i = 0; i < texts.size(); ++i) {
            w.Click1(name.constData());
            QCOMPARE(w.Text(name.constData()), texts[i]);
            QCOMPARE(SettingsFile(VelmoTest::SettingsFile()).Read(key.toUtf8().constData()).value_or("-"), stored[i]);
        }
        QCOMPARE(w.Messages.Beeps, 0);
    }

    void footageRestartsTheToneAnIntervalHigher()
    {
        Window w;
        w.ClickKey(33);
        QCOMPARE(w.Pitch().KeyOn, 33);
        QCOMPARE(w.Text("ToneOn"), QString("a'    440.00000"));
        const int plays = w.Player.Plays;
        w.Click2("Vt4");
        QCOMPARE(w.Player.Plays, plays + 1);
        QCOMPARE(w.Text("ToneOn"), QString("a'    880.00000"));
        QCOMPARE(w.Border("Vt4"), PanelBar::Sunken);
        QCOMPARE(w.Border("Vt8"), PanelBar::Raised);
        QCOMPARE(w.Text("Voet"), QString("4 vt."));
    }

    void formatChangesReachTheSound()
    {
        Window w;
        w.ClickKey(33);
        QCOMPARE(w.Player.HeaderField(34, 2), 8u);
        w.Click1("Bits");
        QCOMPARE(w.Player.HeaderField(34, 2), 16u);
        w.Click1("MS");
        QCOMPARE(w.Player.HeaderField(22, 2), 2u);
        w.Click1("Samplerate");
        QCOMPARE(w.Player.HeaderField(24, 4), 48000u);
        QCOMPARE(w.Pitch().KeyOn, 33);
    }

    void lockedSettingsOnlyBeep()
    {
        RegistryIO().SetLocksToRegistry(2 | 512 | 32);
        Window w;
        Main& m = *w.W;
        QVERIFY(w.Item("LockA")->isChecked());
        QVERIFY(w.Item("LockRankfactor")->isChecked());
        QVERIFY(!w.Item("LockSystem")->isChecked());
        QVERIFY(!w.Calibrate->isEnabled());
        w.Click1("Voet");
        w.Click2("Vt16");
        w.Click1("A");
        w.Click1("Bits");
        QCOMPARE(w.Messages.Beeps, 4);
        QCOMPARE(w.Text("Voet"), QString("8 vt."));
        QCOMPARE(w.Pitch().RankFactor, 2u);
        QCOMPARE(m.Model().Value(SettingsTable::Bits), 8.0);
        // The locked field was not opened: the next tick, the first of start-up, hides them all.
        w.Tick();
        QVERIFY(w.AUpDown->isHidden());
        // The waveform is not locked.
        w.Click2("Regaal");
        QCOMPARE(w.Text("Golfvorm"), QString("Regaal"));
        QCOMPARE(w.Messages.Beeps, 4);
        // Unlocking the reference pitch enables the slider again and is stored.
        w.Item("LockA")->trigger();
        QVERIFY(w.Calibrate->isEnabled());
        QCOMPARE(RegistryIO().GetLocksFromRegistry(), 512u | 32u);
    }

    void calibrationFiveStepsUp()
    {
        Window w;
        w.ClickKey(33);
        for (int i = 0; i < 5; ++i)
            w.Calibrate->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(w.Calibrate->value(), 4405);
        QCOMPARE(w.AUpDown->value(), 440.5);
        QCOMPARE(w.Pitch().AValue, 440.5);
        QCOMPARE(w.Text("A"), QString("440.5 Hz"));
        QCOMPARE(RegistryIO().GetAFromRegistry(), 440.5);
        QCOMPARE(w.Text("ToneOn"), QString("a'    440.50000"));
    }

    void regaalAtFourFeetSilencesKey49()
    {
        Window w;
        w.Click2("Vt4");
        w.ClickKey(49);
        QCOMPARE(w.Pitch().KeyOn, 49);
        const int stops = w.Player.Stops;
        w.Click2("Regaal");
        QCOMPARE(w.Pitch().MaxKey, 49);
        QCOMPARE(w.Pitch().KeyOn, -100);
        QCOMPARE(w.Player.Stops, stops + 1);
        QCOMPARE(w.Text("ToneOn"), QString());
        // Keys from 49 up are no longer drawn: black where they were.
        const QImage image = w.Paneel->Compose();
        QCOMPARE(image.pixel(w.KeyCentre(50)), KeyboardPanel::Background);
        QCOMPARE(image.pixel(w.KeyCentre(48)), KeyboardPanel::Natural);
    }

    void clicksSoundTheKeyUnderThePointer_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("C") << 0;
        QTest::newRow("cs'") << 25;
        QTest::newRow("a'") << 33;
        QTest::newRow("g'''") << 55;
    }
    void clicksSoundTheKeyUnderThePointer()
    {
        QFETCH(int, key);
        Window w;
        Main& m = *w.W;
        w.Dummy->clearFocus();
        QVERIFY(m.focusWidget() != w.Dummy);
        w.ClickKey(key);
        QCOMPARE(w.Pitch().KeyOn, key);
        const double expected = 440.0 * std::pow(2.0, (key - 33) / 12.0);
        const QStringList words = w.Text("ToneOn").split(' ', Qt::SkipEmptyParts);
        QCOMPARE(words[0], QString::fromLocal8Bit(w.Kb().Names[key]));
        QVERIFY(std::fabs(words[1].toDouble() - expected) < 1e-5 + expected * 1e-12);
        QVERIFY(w.Player.Plays >= 1);
        QCOMPARE(m.focusWidget(), w.Dummy);
        w.ClickKey(key, Qt::RightButton);
        QCOMPARE(w.Pitch().KeyOn, -100);
        QCOMPARE(w.Text("ToneOn"), QString());
    }

    void cursorKeysMoveTheTone()
    {
        Window w;
        w.ClickKey(30);
        const struct {
            Qt::Key Key;
            int Expected;
        } steps[] = {{Qt::Key_PageUp, 42}, {Qt::Key_Right, 43},    {Qt::Key_Up, 44},      {Qt::Key_Left, 43},
                     {Qt::Key_Down, 42},   {Qt::Key_PageDown, 30}, {Qt::Key_Home, 30},    {Qt::Key_PageUp, 42},
                     {Qt::Key_PageUp, 54}, {Qt::Key_Right, 55},    {Qt::Key_Right, -100}, {Qt::Key_Left, -100}};
        for (const auto& step : steps) {
            QTest::keyClick(w.Dummy, step.Key);
            QCOMPARE(w.Pitch().KeyOn, step.Expected);
        }
        QVERIFY(w.Dummy->text().isEmpty());
    }

    void paintedColours()
    {
        Window w;
        w.ClickKey(33);
        QImage image = w.Paneel->Compose();
        QCOMPARE(image.pixel(w.KeyCentre(31)), KeyboardPanel::Natural);  // g' plain
        QCOMPARE(image.pixel(w.KeyCentre(30)), KeyboardPanel::Sharp);  // fs' plain
        const QColor sounding = image.pixelColor(w.KeyCentre(33));
        QVERIFY(std::abs(sounding.red() - 82) <= 1 && std::abs(sounding.green() - 21) <= 1 &&
                std::abs(sounding.blue() - 21) <= 1);
        w.ClickKey(34);
        image = w.Paneel->Compose();
        const QColor sharp = image.pixelColor(w.KeyCentre(34));
        QVERIFY(std::abs(sharp.red() - 125) <= 1 && std::abs(sharp.green() - 117) <= 1 &&
                std::abs(sharp.blue() - 107) <= 1);
        QCOMPARE(image.pixel(w.KeyCentre(33)), KeyboardPanel::Natural);
        // The line left of every key stays black.
        const KeyRect& g = w.Kb().LowerRect[31];
        QCOMPARE(image.pixel(g.Left - 1, g.Top + 5), KeyboardPanel::Background);
    }

    void tooltipNamesTheKey()
    {
        Window w;
        w.MoveOver(w.KeyCentre(33));
        QCOMPARE(w.Paneel->toolTip(), QString("a'"));
        w.MoveOver(QPoint(1, 1));
        QCOMPARE(w.Paneel->toolTip(), QString("Klik links op een toets: toon aan,\nKlik rechts: toon uit."));
    }

    void popUpFieldHidesAfterFiftyTicks()
    {
        Window w;
        w.Tick();  // the first tick of start-up hides them all
        QVERIFY(w.AUpDown->isHidden());
        QVERIFY(!w.timer1->isActive());
        // Twice: the count starts afresh each time.
        for (int round = 0; round < 2; ++round) {
            w.Click1("T");
            QVERIFY(w.TUpDown->isVisible());
            QVERIFY(w.timer1->isActive());
            w.Tick(49);
            QVERIFY(w.TUpDown->isVisible());
            w.Tick();
            QVERIFY(w.TUpDown->isHidden());
            QVERIFY(!w.timer1->isActive());
        }
    }

    void upDownChangesAreStoredAndHeard()
    {
        Window w;
        w.ClickKey(33);
        w.Click1("T");
        w.TUpDown->stepBy(-100);  // to 10.0 degrees
        QCOMPARE(w.Text("T"), QString("10 °C."));
        QCOMPARE(RegistryIO().GetTFromRegistry(), 10.0);
        const double a = w.Kb().Freqs[33];
        QVERIFY(a > 431 && a < 433);
        QVERIFY(w.Text("ToneOn").startsWith("a'    43"));
    }

    void viewSwitchesToggleAndPersist()
    {
        Window w;
        const int wide = w.Paneel->width();
        w.Item("Beeld_Volume")->trigger();
        QVERIFY(w.Volume->isHidden());
        QVERIFY(!w.Item("ShowVolume")->isChecked());
        QApplication::processEvents();
        QVERIFY(w.Paneel->width() > wide);
        w.Item("ShowMenu")->trigger();
        QVERIFY(w.mainMenu1->isHidden());
        QCOMPARE(RegistryIO().GetViewsFromRegistry(), 65535u ^ 256u ^ 1u);
    }

    void soundProblemShowsInTheToneTooltip()
    {
        Window w;
        w.Player.ProblemText = "Geen geluid";
        w.ClickKey(33);
        QVERIFY(w.ToolTip("ToneOn").contains("Geen geluid"));
        QCOMPARE(w.Text("ToneOn"), QString("a'    440.00000"));
        w.Player.ProblemText.clear();
        w.ClickKey(33);
        QCOMPARE(w.ToolTip("ToneOn"), QString("Toon en frekwentie"));
    }

    void openingAScaleFromThePanel()
    {
        QTemporaryDir dir;
        const QString good = writeScale(dir.path(), "werk.scl", false, "Werkstemming");
        Window w;
        Main& m = *w.W;
        w.Messages.Clear();
        m.OpenSysteem = [&] { return good; };
        w.Click1("Systeem");
        QVERIFY(w.Messages.Shown.empty());
        QCOMPARE(w.Text("Systeem"), QString("werk"));
        QCOMPARE(m.windowTitle(), QString("Velmo 8.0 - werk - Werkstemming"));
        QCOMPARE(QString::fromLocal8Bit(RegistryIO().GetSystemFromRegistry()), good);
        // A file that is no scale: message, equal temperament, path stored all the same.
        const QString bad = dir.path() + "/bad.scl";
        QFile(bad).open(QIODevice::WriteOnly);
        m.OpenSysteem = [&] { return bad; };
        w.Click1("Systeem");
        QCOMPARE(w.Messages.Shown.back().Text, std::string("Error reading Scala file"));
        QCOMPARE(w.Text("Systeem"), QString("- Evenredig -"));
        QCOMPARE(QString::fromLocal8Bit(RegistryIO().GetSystemFromRegistry()), bad);
        // Cancelling the dialog changes nothing.
        m.OpenSysteem = [] { return QString(); };
        w.Click1("Systeem");
        QCOMPARE(QString::fromLocal8Bit(RegistryIO().GetSystemFromRegistry()), bad);
    }

    void analysisWindowFollowsTheTemperament()
    {
        QTemporaryDir dir;
        const QString just = dir.path() + "/just.scl";
        {
            QFile file(just);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("! just.scl\n!\nJust\n 12\n16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n9/5\n15/8\n2/1\n");
        }
        Window w;
        Main& m = *w.W;
        w.Item("Analysis")->trigger();
        QPointer<Analyse> first = Window::Analysis();
        QVERIFY(first);
        QVERIFY(first->isVisible());
        QCOMPARE(first->Freqs[7], w.Pitch().dScale[7]);
        w.Item("Analysis")->trigger();
        // Shown again, not made anew.
        QCOMPARE(Window::Count<Analyse>(), 1);
        QCOMPARE(Window::Analysis(), first.data());
        m.OpenSysteem = [&] { return just; };
        w.Click1("Systeem");
        QCOMPARE(first->Freqs[7], 1.5);
        first->close();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
        w.Item("Analysis")->trigger();
        QVERIFY(Window::Analysis());
        QCOMPARE(Window::Analysis()->Freqs[4], 1.25);
    }

    void editorStepsAreHeardAtOnce()
    {
        Window w;
        Main& m = *w.W;
        w.ClickKey(28);  // e'
        const double before = w.Kb().Freqs[28];
        w.Item("Sysedit")->trigger();
        QPointer<Userscale> editor = Window::Editor();
        QVERIFY(editor);
        QCOMPARE(QByteArray(editor->sSysteemName), QByteArray("Evenredig"));
        QCOMPARE(editor->Freqs[4], w.Pitch().dScale[4]);
        w.Item("Analysis")->trigger();
        editor->radioE->setChecked(true);
        QSignalSpy handed(editor.data(), &Userscale::TemperamentChanged);
        for (int i = 0; i < 10; ++i) {
            editor->P1->click();
            // Each step is in force at once: no repaint of the main window comes between.
            QCOMPARE(handed.size(), i + 1);
            QCOMPARE(w.Pitch().dScale[4], editor->Freqs[4]);
            QCOMPARE(Window::Analysis()->Freqs[4], editor->Freqs[4]);
            QVERIFY(std::fabs(w.Kb().Freqs[28] - before * std::exp((i + 1) * std::log(2.0) / 1200.0)) < 1e-9);
        }
        QCOMPARE(handed.last().at(0).value<Temperament>(), editor->Edited());
        const double expected = before * std::exp(10.0 * std::log(2.0) / 1200.0);
        QVERIFY(std::fabs(w.Kb().Freqs[28] - expected) < 1e-9);
        QCOMPARE(w.Pitch().KeyOn, 28);
        QCOMPARE(w.Text("ToneOn"), QString::asprintf("e' %12.5f", expected));
        QCOMPARE(Window::Analysis()->Freqs[4], editor->Freqs[4]);
        QCOMPARE(w.Kb().Freqs[33], 440.0);  // a' stays the reference
        // The same editor while open; a fresh one after closing.
        w.Item("Sysedit")->trigger();
        QCOMPARE(Window::Count<Userscale>(), 1);
        QCOMPARE(Window::Editor(), editor.data());
        editor->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!editor);
        w.Item("Sysedit")->trigger();
        QVERIFY(Window::Editor());
        QCOMPARE(Window::Editor()->ModKey, -1);
        QCOMPARE(Window::Editor()->Freqs[4], w.Pitch().dScale[4]);

        // Closing the main window closes the others too, asking about unsaved steps.
        Window::Editor()->radioE->setChecked(true);
        Window::Editor()->P1->click();
        QPointer<Userscale> last = Window::Editor();
        QPointer<Analyse> analysis = Window::Analysis();
        w.Messages.Clear();
        m.close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!last && !analysis);
        QCOMPARE(w.Messages.Shown.size(), size_t(1));
        QCOMPARE(w.Messages.Shown[0].Text, std::string("Wilt u de wijzigingen opslaan?"));
    }

    // Each change in the editor is in force in the main window the moment it is
    // made; choosing a reference note or writing over the same file hands nothing over.
    void editorChangesAreInForceAtOnce_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("handed");
        QTest::addColumn<QString>("caption");
        QTest::newRow("cent step") << "step" << 1 << "Velmo 8.0 - werk - Werkstemming";
        QTest::newRow("description") << "description" << 1 << "Velmo 8.0 - werk - Proef";
        QTest::newRow("Nieuw") << "new" << 1 << "Velmo 8.0 -  - * - ";
        QTest::newRow("Opslaan als") << "save as" << 1 << "Velmo 8.0 - nieuw - Werkstemming";
        QTest::newRow("Opslaan") << "save" << 0 << "Velmo 8.0 - werk - Werkstemming";
        QTest::newRow("reference note") << "reference" << 0 << "Velmo 8.0 - werk - Werkstemming";
    }
    void editorChangesAreInForceAtOnce()
    {
        QFETCH(QString, change);
        QFETCH(int, handed);
        QFETCH(QString, caption);
        QTemporaryDir dir;
        const QString path = writeScale(dir.path(), "werk.scl", false, "Werkstemming");
        RegistryIO().SetSystemToRegistry(QFile::encodeName(path).constData());
        Window w;
        Main& m = *w.W;
        w.Item("Sysedit")->trigger();
        QPointer<Userscale> editor = Window::Editor();
        editor->Userscale_Paint();
        QSignalSpy spy(editor.data(), &Userscale::TemperamentChanged);
        editor->SaveSysteem = [&] { return dir.path() + "/nieuw.scl"; };
        if (change == "step") {
            editor->radioG->setChecked(true);
            editor->M1->click();
        } else if (change == "description") {
            editor->Description->setText("Proef");
        } else if (change == "new") {
            editor->Nieuw->trigger();
        } else if (change == "save as") {
            editor->SaveAs->trigger();
        } else if (change == "save") {
            editor->Save_Click();
        } else {
            QTest::mouseClick(editor->labelC, Qt::LeftButton);
            QCOMPARE(editor->RefKey, 0);
        }
        QCOMPARE(spy.size(), handed);
        QCOMPARE(m.windowTitle(), caption);
        if (handed) {
            const Temperament t = spy.last().at(0).value<Temperament>();
            QCOMPARE(t, editor->Edited());
            QCOMPARE(std::memcmp(w.Pitch().dScale, t.Ratios, sizeof t.Ratios), 0);
            QCOMPARE(w.InForce().Path, t.Path);
            QCOMPARE(w.Text("Systeem"), ScalaText::Show(t.Name));
        }
        editor->IsDirty = false;
        editor->close();
    }

    // A folder name that is no UTF-8: the path opens the same file all the way,
    // from the stored setting through the main window and the editor and back.
    void scalePathKeepsItsBytes()
    {
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path()) + "/r\xE9"
                                                                  "el";
        QCOMPARE(::mkdir(folder.constData(), 0700), 0);
        const QByteArray path = folder + "/werk.scl";
        std::FILE* file = std::fopen(path.constData(), "wb");
        QVERIFY(file);
        std::fputs("! werk.scl\n!\nWerkstemming\n 12\n", file);
        for (int i = 1; i <= 11; ++i)
            std::fprintf(file, "%d.0\n", i * 100);
        std::fputs("2/1\n", file);
        std::fclose(file);
        RegistryIO().SetSystemToRegistry(path.constData());

        Window w;
        QVERIFY(w.Messages.Shown.empty());
        QCOMPARE(w.Text("Systeem"), QString("werk"));
        QCOMPARE(w.InForce().Path, path);
        w.Item("Sysedit")->trigger();
        QPointer<Userscale> editor = Window::Editor();
        QCOMPARE(QByteArray(editor->sPathName), path);
        editor->Userscale_Paint();
        editor->radioE->setChecked(true);
        editor->P1->click();
        QCOMPARE(w.InForce().Path, path);
        editor->Save_Click();
        QVERIFY(w.Messages.Shown.empty());
        ScalaIO back;
        QVERIFY(back.LoadScala(path.constData()));
        QVERIFY(std::fabs(std::log2(back.Ratios[4] / editor->Freqs[4]) * 1200.0) < 0.5e-5);
        QCOMPARE(QByteArray(RegistryIO().GetSystemFromRegistry()), path);
        editor->close();
        QCOMPARE(w.InForce().Path, path);
    }

    void openEditorReloadsAScaleOpenedFromThePanel()
    {
        QTemporaryDir dir;
        const QString path = writeScale(dir.path(), "werk.scl", false, "Werkstemming");
        Window w;
        Main& m = *w.W;
        w.Item("Sysedit")->trigger();
        QPointer<Userscale> editor = Window::Editor();
        editor->radioE->setChecked(true);
        editor->P1->click();
        m.OpenSysteem = [&] { return path; };
        w.Click1("Systeem");
        QVERIFY(editor->Initing);
        QCOMPARE(QByteArray(editor->sSysteemName), QByteArray("werk"));
        QCOMPARE(QByteArray(editor->sDescription), QByteArray("Werkstemming"));
        QCOMPARE(QString::fromLocal8Bit(editor->sPathName), path);
        QCOMPARE(editor->Freqs[4], w.Pitch().dScale[4]);
        editor->Userscale_Paint();
        QVERIFY(!editor->IsDirty);
        QCOMPARE(editor->ModKey, 4);
        editor->close();
    }

    // Locks and the volume slider: from here to the end of the class.

    // Every command that a lock guards, with the waveform and footage stored
    // beforehand so that the clicked panel is not the current one.
    void eachLockGuardsItsCommands_data()
    {
        QTest::addColumn<uint>("bit");
        QTest::addColumn<int>("bar");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<uint>("wave");
        QTest::addColumn<uint>("rank");
        QTest::newRow("Systeem vast") << 1u << 1 << "Systeem" << 0u << 2u;
        QTest::newRow("A vast") << 2u << 1 << "A" << 0u << 2u;
        QTest::newRow("Temperatuur vast") << 4u << 1 << "T" << 0u << 2u;
        QTest::newRow("Vochtigheid vast") << 8u << 1 << "H" << 0u << 2u;
        QTest::newRow("Luchtdruk vast") << 16u << 1 << "P" << 0u << 2u;
        QTest::newRow("Bits vast") << 32u << 1 << "Bits" << 0u << 2u;
        QTest::newRow("Mono / Stereo vast") << 64u << 1 << "MS" << 0u << 2u;
        QTest::newRow("Samplrate vast") << 128u << 1 << "Samplerate" << 0u << 2u;
        QTest::newRow("Registersoort vast: Golfvorm") << 256u << 1 << "Golfvorm" << 0u << 2u;
        for (const char* name : {"Fluit", "Prestant", "Holpijp", "Regaal"})
            QTest::addRow("Registersoort vast: %s", name)
                << 256u << 2 << QString(name) << (name == QStringLiteral("Regaal") ? 0u : 3u) << 2u;
        QTest::newRow("Voetmaat vast: Voet") << 512u << 1 << "Voet" << 0u << 2u;
        for (const char* name : {"Vt16", "Vt8", "Vt4", "Vt223", "Vt2", "Vt135", "Vt113", "Vt1"})
            QTest::addRow("Voetmaat vast: %s", name)
                << 512u << 2 << QString(name) << 0u << (name == QStringLiteral("Vt8") ? 1u : 2u);
    }
    // With its lock set the command only beeps and changes nothing; with the
    // other nine locks set it works as before. The lock's menu item toggles
    // the bit and stores it at once.
    void eachLockGuardsItsCommands()
    {
        QFETCH(uint, bit);
        QFETCH(int, bar);
        QFETCH(QString, panel);
        QFETCH(uint, wave);
        QFETCH(uint, rank);
        const uint all = 1023;
        {
            RegistryIO r;
            r.SetLocksToRegistry(all ^ bit);
            r.SetWaveToRegistry(wave);
            r.SetRankToRegistry(rank);
        }
        QTemporaryDir dir;
        const QString scale = writeScale(dir.path(), "werk.scl", false, "Werkstemming");
        Window w;
        Main& m = *w.W;
        int opened = 0;
        m.OpenSysteem = [&] {
            ++opened;
            return scale;
        };
        w.Tick();  // hides the up-downs, as the first tick does
        PanelBar* const panels = bar == 1 ? w.statusBar1 : w.statusBar2;
        QVERIFY(panels->PanelIndex(panel) >= 0);
        const QByteArray name = panel.toLatin1();
        const auto click = [&] { Window::Click(panels, name.constData()); };
        QAction* const items[] = {w.Item("LockSystem"),    w.Item("LockA"),          w.Item("LockTemp"),
                                  w.Item("LockHum"),       w.Item("LockPress"),      w.Item("LockBits"),
                                  w.Item("LockChannels"),  w.Item("LockSamplerate"), w.Item("LockWaveform"),
                                  w.Item("LockRankfactor")};
        const auto locksShown = [&](uint locks) {
            for (int k = 0; k < 10; ++k)
                if (items[k]->isChecked() != bool(locks & (1u << k)))
                    return false;
            return w.Calibrate->isEnabled() == !(locks & 2u);
        };
        // Everything a command could change: panel texts and borders, pop-up
        // fields, the stored settings, the sound.
        const auto state = [&] {
            QStringList seen;
            for (int i = 0; i < w.statusBar1->Count(); ++i)
                seen << w.statusBar1->Text(i);
            for (int i = 0; i < w.statusBar2->Count(); ++i)
                seen << QString::number(w.statusBar2->Border(i));
            for (DecimalUpDown* field : {w.AUpDown, w.TUpDown, w.HUpDown, w.PUpDown})
                seen << (field->isVisible() ? "shown" : "hidden");
            QFile stored(VelmoTest::SettingsFile());
            stored.open(QIODevice::ReadOnly);
            seen << QString::fromUtf8(stored.readAll()).split('\n');
            seen << QString::number(w.Player.Plays) << QString::number(w.Player.Stops);
            return seen;
        };
        QVERIFY(locksShown(all ^ bit));

        QAction* const item = items[std::countr_zero(bit)];
        item->trigger();
        QVERIFY(locksShown(all));
        QCOMPARE(RegistryIO().GetLocksFromRegistry(), all);
        const QStringList before = state();
        click();
        QCOMPARE(w.Messages.Beeps, 1);
        QCOMPARE(opened, 0);
        QCOMPARE(state(), before);

        item->trigger();
        QVERIFY(locksShown(all ^ bit));
        QCOMPARE(RegistryIO().GetLocksFromRegistry(), all ^ bit);
        click();
        QCOMPARE(w.Messages.Beeps, 1);
        QCOMPARE(opened, bit == 1 ? 1 : 0);
        QVERIFY(state() != before);
    }

    // Each step of the volume slider reaches the sound device at once, the same
    // word on both channels: step k as 4096 k - 1, step 0 as silence.
    void volumeSliderReachesThePlayer()
    {
        Window w;
        w.Volume->triggerAction(QAbstractSlider::SliderToMinimum);
        QCOMPARE(w.Volume->value(), 0);
        QCOMPARE(w.Player.VolumesSet, std::vector<std::uint32_t>{0u});
        for (std::uint32_t step = 1; step <= 16; ++step) {
            w.Volume->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            QCOMPARE(w.Volume->value(), int(step));
            QCOMPARE(w.Player.VolumesSet.size(), std::size_t(step + 1));
            const std::uint32_t word = 4096 * step - 1;
            QCOMPARE(w.Player.VolumesSet.back(), word | word << 16);
        }
        QCOMPARE(w.Player.VolumesSet.back(), 0xFFFFFFFFu);
    }
    // End of the locks and the volume slider.
};

VELMO_TEST_WIDGETS_MAIN(TestMain)
#include "tst_main.moc"
