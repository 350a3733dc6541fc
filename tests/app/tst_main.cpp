#include "analysis/Analyse.h"
#include "app/AppIdentity.h"
#include "app/Main.h"
#include "audio/WaveAudio.h"
#include "common/RecordingMessageSink.h"
#include "common/RecordingSoundPlayer.h"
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

// A main window shown on the offscreen screen, with messages and sound recorded.
struct Window {
    RecordingMessageSink Messages;
    RecordingSoundPlayer Player;
    std::unique_ptr<Main> W;

    Window()
    {
        Player.CurrentVolume = 0x5FFF5FFF;
        W = std::make_unique<Main>();
        W->show();
        QVERIFY(QTest::qWaitForWindowExposed(W.get()));
        W->Main_Resize();
    }
    QString Text(int panel) const { return W->statusBar1->Text(panel); }
    void Click1(int panel) { W->statusBar1_PanelClick(panel, Qt::LeftButton, 1); }
    void Click2(int panel) { W->statusBar2_PanelClick(panel, Qt::LeftButton, 1); }
    QPoint KeyCentre(int key) const
    {
        const KeyRect& r = W->Kb->IsNatural[key] ? W->Kb->LowerRect[key] : W->Kb->UpperRect[key];
        return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
    void ClickKey(int key, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(W->Paneel, button, {}, KeyCentre(key) + W->Paneel->ClientRect().topLeft());
    }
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
            VerifyTextsFit(*m.statusBar1, state);
            VerifyTextsFit(*m.statusBar2, state);
            // The pop-up fields still lie over their panels.
            QCOMPARE(m.PUpDown->geometry(), m.statusBar1->PanelRect(m.P).translated(m.statusBar1->pos()));
            QCOMPARE(m.AUpDown->geometry(), m.statusBar1->PanelRect(m.A).translated(m.statusBar1->pos()));
        };
        verify("start");
        const struct {
            DecimalUpDown* Field;
            double Value;
        } values[] = {{m.AUpDown, 415}, {m.AUpDown, 465}, {m.AUpDown, 443.2}, {m.TUpDown, 0},    {m.TUpDown, 29.9},
                      {m.HUpDown, 30},  {m.HUpDown, 100}, {m.PUpDown, 900},   {m.PUpDown, 1013}, {m.PUpDown, 1100}};
        for (const auto& [field, value] : values) {
            field->setValue(value);
            verify(qPrintable(field->text()));
        }
        for (int i = 0; i < 8; ++i) {
            w.Click1(m.Voet);
            w.Click1(m.Golfvorm);
            w.Click1(m.Samplerate);
            w.Click1(m.Bits);
            w.Click1(m.MS);
            verify(qPrintable(w.Text(m.Voet)));
        }
        w.Click2(m.Vt1);
        w.Click2(m.Fluit);
        w.ClickKey(55);
        QVERIFY(!w.Text(m.ToneOn).isEmpty());
        verify("highest key");
        m.OpenSysteem = [&] { return scale; };
        w.Click1(m.Systeem);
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
        m.timer1_Tick();
        QVERIFY(QTest::qWaitForWindowActive(m.windowHandle()));
        w.ClickKey(33);
        w.Click1(m.A);
        m.timer1->stop();  // ticks by hand
        QVERIFY(m.AUpDown->isVisible());
        QVERIFY(m.AUpDown->hasFocus());
        const int plays = w.Player.Plays;
        QTest::keyClick(m.AUpDown, Qt::Key_A, Qt::ControlModifier);
        for (QChar c : QString("443.2")) {
            QTest::keyClick(m.AUpDown, c.toLatin1());
            for (int tick = 0; tick < 15; ++tick)
                m.timer1_Tick();
            QVERIFY2(m.AUpDown->isVisible(), "each key keeps the field open");
            QCOMPARE(m.Pitch.AValue, 440.0);
            QCOMPARE(w.Text(m.A), QString("440 Hz"));
            QVERIFY(!SettingsFile(VelmoTest::SettingsFile()).Read("A"));
            QCOMPARE(w.Player.Plays, plays);
        }

        if (how == "enter")
            QTest::keyClick(m.AUpDown, Qt::Key_Return);
        else if (how == "up")
            QTest::keyClick(m.AUpDown, Qt::Key_Up);
        else if (how == "other field")
            w.Click1(m.T);
        for (int tick = 0; tick < 50; ++tick)
            m.timer1_Tick();

        QVERIFY(m.AUpDown->isHidden());
        QCOMPARE(m.Pitch.AValue, pitch);
        QCOMPARE(m.AUpDown->value(), pitch);
        const QString text = QString::number(pitch);
        QCOMPARE(w.Text(m.A), text + " Hz");
        QCOMPARE(SettingsFile(VelmoTest::SettingsFile()).Read("A").value_or("-"), pitch == 440.0 ? "-" : text);
        QCOMPARE(w.Player.Plays, plays + (pitch == 440.0 ? 0 : 1));
        QCOMPARE(w.Text(m.ToneOn), QString::asprintf("a' %12.5f", pitch));
        // Opened again, the field shows the pitch in force.
        w.Click1(m.A);
        QCOMPARE(m.AUpDown->text(), QString::number(pitch, 'f', 1));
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
        m.AUpDown->setValue(pitch);
        QCOMPARE(m.Pitch.AValue, pitch);
        // Steps of a tenth; 99 when the pitch in use is not the one stored.
        const auto click = [&](int y) -> double {
            m.AUpDown->setValue(pitch);
            QTest::mouseClick(m.Calibrate, button, {}, QPoint(m.Calibrate->HandleRect().center().x(), y));
            if (RegistryIO().GetAFromRegistry() != m.Pitch.AValue)
                return 99;
            return std::round((m.Pitch.AValue - pitch) * 10);
        };
        for (int y = 0; y < m.Calibrate->height(); y += 6) {
            const QRect handle = m.Calibrate->HandleRect();
            const double step = click(y);
            const int middle = handle.center().y();
            const bool allowed = step == 0 || (step == 1 && y < middle) || (step == -1 && y > middle);
            QVERIFY2(allowed, qPrintable(QString("y %1, handle %2..%3: A %4")
                                             .arg(y)
                                             .arg(handle.top())
                                             .arg(handle.bottom())
                                             .arg(m.Pitch.AValue)));
        }
        // Halfway between the handle and either end: one step that way.
        m.AUpDown->setValue(pitch);
        const QRect handle = m.Calibrate->HandleRect();
        if (handle.top() > 10)
            QCOMPARE(click(handle.top() / 2), pitch < 465 ? 1.0 : 0.0);
        if (m.Calibrate->height() - handle.bottom() > 10)
            QCOMPARE(click((handle.bottom() + m.Calibrate->height()) / 2), pitch > 415 ? -1.0 : 0.0);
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
        QCOMPARE(w.Text(m.A), "441" + sign + "5 Hz");
        QCOMPARE(w.Text(m.T), "20" + sign + QString::fromUtf8("5 °C."));
        QCOMPARE(w.Text(m.P), QString("1013 hPa."));
        QCOMPARE(w.Text(m.Samplerate), QString("96000"));
        QCOMPARE(m.AUpDown->text(), "441" + sign + "5");
        // Typed with either sign.
        m.timer1_Tick();
        QVERIFY(QTest::qWaitForWindowActive(m.windowHandle()));
        for (const QString& typed : {QString("442,5"), QString("443.5")}) {
            w.Click1(m.A);
            QTest::keyClick(m.AUpDown, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(m.AUpDown, typed);
            QTest::keyClick(m.AUpDown, Qt::Key_Return);
            const QString shown = QString(typed).replace(QRegularExpression("[.,]"), sign);
            QCOMPARE(w.Text(m.A), shown + " Hz");
            QCOMPARE(m.Pitch.AValue, QString(typed).replace(',', '.').toDouble());
        }
        w.Click1(m.T);
        m.TUpDown->stepBy(3);
        QCOMPARE(w.Text(m.T), "20" + sign + QString::fromUtf8("8 °C."));
        QCOMPARE(RegistryIO().GetTFromRegistry(), 20.8);
    }

    void menuKeyOnTheManualOpensNothing()
    {
        Window w;
        Main& m = *w.W;
        m.timer1_Tick();
        QVERIFY(QTest::qWaitForWindowActive(m.windowHandle()));
        w.ClickKey(33);
        QCOMPARE(QApplication::focusWidget(), m.Dummy);
        QTest::keyClick(m.Dummy, Qt::Key_Menu);
        // The desktop follows the Menu key with a keyboard context-menu request
        // to the window, which hands it to the focused control.
        QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(10, 10), m.mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(m.windowHandle(), &request);
        QWidget* popup = QApplication::activePopupWidget();
        if (popup)
            popup->close();
        QVERIFY2(!popup, popup ? popup->metaObject()->className() : "");
        QCOMPARE(m.Pitch.KeyOn, 33);
        QVERIFY(m.Dummy->text().isEmpty());
    }

    void firstStart()
    {
        Window w;
        QCOMPARE(w.Messages.Shown.size(), size_t(1));
        QCOMPARE(w.Messages.Shown[0].Text, std::string("Error reading Scala file\nPlease select a valid scale"));
        QCOMPARE(w.Messages.Shown[0].Caption, std::string("Reset to Evenredig"));
        QCOMPARE(w.Messages.Shown[0].Style, 0u);
        Main& m = *w.W;
        QCOMPARE(w.Text(m.Systeem), QString("- Evenredig -"));
        QCOMPARE(m.statusBar1->ToolTip(m.Systeem), QString("Internationale standaard"));
        QCOMPARE(w.Text(m.A), QString("440 Hz"));
        QCOMPARE(w.Text(m.T), QString("20 °C."));
        QCOMPARE(w.Text(m.H), QString("60 % rv."));
        QCOMPARE(w.Text(m.P), QString("1000 hPa."));
        QCOMPARE(w.Text(m.Bits), QString("8"));
        QCOMPARE(w.Text(m.MS), QString("M"));
        QCOMPARE(w.Text(m.Samplerate), QString("44100"));
        QCOMPARE(w.Text(m.Golfvorm), QString("Fluit"));
        QCOMPARE(w.Text(m.Voet), QString("8 vt."));
        QCOMPARE(w.Text(m.ToneOn), QString());
        QCOMPARE(m.windowTitle(), QString("Velmo 8.0 (Linux)"));
        QCOMPARE(m.statusBar2->Border(m.Fluit), PanelBar::Sunken);
        QCOMPARE(m.statusBar2->Border(m.Vt8), PanelBar::Sunken);
        QCOMPARE(m.statusBar2->Border(m.Prestant), PanelBar::Raised);
        QCOMPARE(m.statusBar2->Border(m.Vt4), PanelBar::Raised);
        for (QWidget* element :
             std::initializer_list<QWidget*>{m.mainMenu1, m.statusBar1, m.statusBar2, m.Volume, m.Calibrate})
            QVERIFY(element->isVisible());
        for (QAction* item : {m.ShowMenu, m.ShowToolbar, m.ShowStatusbar, m.ShowVolume, m.ShowCalibrate,
                              m.Beeld_Toolbar, m.Beeld_Statusbar, m.Beeld_Volume, m.Beeld_Calibreren})
            QVERIFY(item->isChecked());
        QCOMPARE(m.Kb->Freqs[33], 440.0);
        QCOMPARE(m.Pitch.KeyOn, -100);
        QCOMPARE(m.Calibrate->value(), 4400);
        QCOMPARE(m.Volume->value(), 6);  // 0x5FFF from the player
        // The client area at the design size, and the up-downs over their panels.
        QCOMPARE(m.centralWidget()->size(), QSize(896, 266));
        QCOMPARE(m.AUpDown->geometry().left(), 100);
        QCOMPARE(m.PUpDown->geometry().left(), 256);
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
        Main& m = *w.W;
        QCOMPARE(RegistryIO().GetViewsFromRegistry(), after);
        QCOMPARE(m.mainMenu1->isVisible(), menu);
        QCOMPARE(m.ShowMenu->isChecked(), menu);
        QCOMPARE(m.statusBar2->isVisible(), toolbar);
        QCOMPARE(m.Beeld_Toolbar->isChecked(), toolbar);
        QCOMPARE(m.statusBar1->isVisible(), statusbar);
        QCOMPARE(m.ShowStatusbar->isChecked(), statusbar);
        QCOMPARE(m.Volume->isVisible(), sliders);
        QCOMPARE(m.Calibrate->isVisible(), sliders);
        QCOMPARE(m.Beeld_Volume->isChecked(), sliders);
        QCOMPARE(m.ShowCalibrate->isChecked(), sliders);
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
        QCOMPARE(w.Text(w.W->Systeem), QString("test"));
        QCOMPARE(w.W->statusBar1->ToolTip(w.W->Systeem), QString("Test"));
        QCOMPARE(w.W->SysteemPathName, QFile::encodeName(path));
    }

    void missingStoredScale()
    {
        RegistryIO().SetSystemToRegistry("/nowhere/gone.scl");
        Window w;
        QCOMPARE(w.Messages.Shown.size(), size_t(2));
        QCOMPARE(w.Messages.Shown[0].Caption, std::string("Open error (LoadScala)"));
        QCOMPARE(w.Messages.Shown[1].Caption, std::string("Reset to Evenredig"));
        QCOMPARE(w.Text(w.W->Systeem), QString("- Evenredig -"));
        QCOMPARE(w.W->SysteemPathName, QByteArray());
    }

    void outOfRangeStoredValuesAreKept()
    {
        RegistryIO r;
        r.SetAToRegistry(415.5);
        r.SetTToRegistry(35);
        Window w;
        Main& m = *w.W;
        QCOMPARE(m.Pitch.AValue, 415.5);
        QCOMPARE(w.Text(m.A), QString("415.5 Hz"));
        QCOMPARE(m.Calibrate->value(), 4300);  // the slider's end; the pitch stays
        QCOMPARE(m.Pitch.TValue, 35.0);
        QCOMPARE(m.TUpDown->value(), 35.0);
        QCOMPARE(RegistryIO().GetAFromRegistry(), 415.5);
        // 35 degrees is beyond the climate table: said once, at start-up.
        QCOMPARE(w.Messages.Shown.back().Caption, std::string("GetEnvCorr"));
        QCOMPARE(m.Kb->Freqs[33], 415.5);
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
        const int index = w.W->statusBar1->PanelIndex(panel);
        for (int i = 0; i < texts.size(); ++i) {
            w.Click1(index);
            QCOMPARE(w.Text(index), texts[i]);
            QCOMPARE(SettingsFile(VelmoTest::SettingsFile()).Read(key.toUtf8().constData()).value_or("-"), stored[i]);
        }
        QCOMPARE(w.Messages.Beeps, 0);
    }

    void footageRestartsTheToneAnIntervalHigher()
    {
        Window w;
        Main& m = *w.W;
        w.ClickKey(33);
        QCOMPARE(m.Pitch.KeyOn, 33);
        QCOMPARE(w.Text(m.ToneOn), QString("a'    440.00000"));
        const int plays = w.Player.Plays;
        w.Click2(m.Vt4);
        QCOMPARE(w.Player.Plays, plays + 1);
        QCOMPARE(w.Text(m.ToneOn), QString("a'    880.00000"));
        QCOMPARE(m.statusBar2->Border(m.Vt4), PanelBar::Sunken);
        QCOMPARE(m.statusBar2->Border(m.Vt8), PanelBar::Raised);
        QCOMPARE(w.Text(m.Voet), QString("4 vt."));
    }

    void formatChangesReachTheSound()
    {
        Window w;
        Main& m = *w.W;
        w.ClickKey(33);
        QCOMPARE(w.Player.HeaderField(34, 2), 8u);
        w.Click1(m.Bits);
        QCOMPARE(w.Player.HeaderField(34, 2), 16u);
        w.Click1(m.MS);
        QCOMPARE(w.Player.HeaderField(22, 2), 2u);
        w.Click1(m.Samplerate);
        QCOMPARE(w.Player.HeaderField(24, 4), 48000u);
        QCOMPARE(m.Pitch.KeyOn, 33);
    }

    void lockedSettingsOnlyBeep()
    {
        RegistryIO().SetLocksToRegistry(2 | 512 | 32);
        Window w;
        Main& m = *w.W;
        QVERIFY(m.LockA->isChecked());
        QVERIFY(m.LockRankfactor->isChecked());
        QVERIFY(!m.LockSystem->isChecked());
        QVERIFY(!m.Calibrate->isEnabled());
        w.Click1(m.Voet);
        w.Click2(m.Vt16);
        w.Click1(m.A);
        w.Click1(m.Bits);
        QCOMPARE(w.Messages.Beeps, 4);
        QCOMPARE(w.Text(m.Voet), QString("8 vt."));
        QCOMPARE(m.Pitch.RankFactor, 2u);
        QCOMPARE(m.Model().Value(SettingsTable::Bits), 8.0);
        QVERIFY(m.AUpDown->isHidden() || m.TimerCounter == 1);
        // The waveform is not locked.
        w.Click2(m.Regaal);
        QCOMPARE(w.Text(m.Golfvorm), QString("Regaal"));
        QCOMPARE(w.Messages.Beeps, 4);
        // Unlocking the reference pitch enables the slider again and is stored.
        m.LockA->trigger();
        QVERIFY(m.Calibrate->isEnabled());
        QCOMPARE(RegistryIO().GetLocksFromRegistry(), 512u | 32u);
    }

    void calibrationFiveStepsUp()
    {
        Window w;
        Main& m = *w.W;
        w.ClickKey(33);
        for (int i = 0; i < 5; ++i)
            m.Calibrate->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(m.Calibrate->value(), 4405);
        QCOMPARE(m.AUpDown->value(), 440.5);
        QCOMPARE(m.Pitch.AValue, 440.5);
        QCOMPARE(w.Text(m.A), QString("440.5 Hz"));
        QCOMPARE(RegistryIO().GetAFromRegistry(), 440.5);
        QCOMPARE(w.Text(m.ToneOn), QString("a'    440.50000"));
    }

    void regaalAtFourFeetSilencesKey49()
    {
        Window w;
        Main& m = *w.W;
        w.Click2(m.Vt4);
        w.ClickKey(49);
        QCOMPARE(m.Pitch.KeyOn, 49);
        const int stops = w.Player.Stops;
        w.Click2(m.Regaal);
        QCOMPARE(m.Pitch.MaxKey, 49);
        QCOMPARE(m.Pitch.KeyOn, -100);
        QCOMPARE(w.Player.Stops, stops + 1);
        QCOMPARE(w.Text(m.ToneOn), QString());
        // Keys from 49 up are no longer drawn: black where they were.
        const QImage image = m.Paneel->Compose();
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
        m.Dummy->clearFocus();
        QVERIFY(m.focusWidget() != m.Dummy);
        w.ClickKey(key);
        QCOMPARE(m.Pitch.KeyOn, key);
        const double expected = 440.0 * std::pow(2.0, (key - 33) / 12.0);
        const QStringList words = w.Text(m.ToneOn).split(' ', Qt::SkipEmptyParts);
        QCOMPARE(words[0], QString::fromLocal8Bit(m.Kb->Names[key]));
        QVERIFY(std::fabs(words[1].toDouble() - expected) < 1e-5 + expected * 1e-12);
        QVERIFY(w.Player.Plays >= 1);
        QCOMPARE(m.focusWidget(), m.Dummy);
        w.ClickKey(key, Qt::RightButton);
        QCOMPARE(m.Pitch.KeyOn, -100);
        QCOMPARE(w.Text(m.ToneOn), QString());
    }

    void cursorKeysMoveTheTone()
    {
        Window w;
        Main& m = *w.W;
        w.ClickKey(30);
        const struct {
            Qt::Key Key;
            int Expected;
        } steps[] = {{Qt::Key_PageUp, 42}, {Qt::Key_Right, 43},    {Qt::Key_Up, 44},      {Qt::Key_Left, 43},
                     {Qt::Key_Down, 42},   {Qt::Key_PageDown, 30}, {Qt::Key_Home, 30},    {Qt::Key_PageUp, 42},
                     {Qt::Key_PageUp, 54}, {Qt::Key_Right, 55},    {Qt::Key_Right, -100}, {Qt::Key_Left, -100}};
        for (const auto& step : steps) {
            QTest::keyClick(m.Dummy, step.Key);
            QCOMPARE(m.Pitch.KeyOn, step.Expected);
        }
        QVERIFY(m.Dummy->text().isEmpty());
    }

    void paintedColours()
    {
        Window w;
        Main& m = *w.W;
        w.ClickKey(33);
        QImage image = m.Paneel->Compose();
        QCOMPARE(image.pixel(w.KeyCentre(31)), KeyboardPanel::Natural);  // g' plain
        QCOMPARE(image.pixel(w.KeyCentre(30)), KeyboardPanel::Sharp);  // fs' plain
        const QColor sounding = image.pixelColor(w.KeyCentre(33));
        QVERIFY(std::abs(sounding.red() - 82) <= 1 && std::abs(sounding.green() - 21) <= 1 &&
                std::abs(sounding.blue() - 21) <= 1);
        w.ClickKey(34);
        image = m.Paneel->Compose();
        const QColor sharp = image.pixelColor(w.KeyCentre(34));
        QVERIFY(std::abs(sharp.red() - 125) <= 1 && std::abs(sharp.green() - 117) <= 1 &&
                std::abs(sharp.blue() - 107) <= 1);
        QCOMPARE(image.pixel(w.KeyCentre(33)), KeyboardPanel::Natural);
        // The line left of every key stays black.
        const KeyRect& g = m.Kb->LowerRect[31];
        QCOMPARE(image.pixel(g.Left - 1, g.Top + 5), KeyboardPanel::Background);
    }

    void tooltipNamesTheKey()
    {
        Window w;
        Main& m = *w.W;
        m.Paneel_MouseMove(w.KeyCentre(33));
        QCOMPARE(m.Paneel->toolTip(), QString("a'"));
        m.Paneel_MouseMove(QPoint(1, 1));
        QCOMPARE(m.Paneel->toolTip(), QString("Klik links op een toets: toon aan,\nKlik rechts: toon uit."));
    }

    void popUpFieldHidesAfterFiftyTicks()
    {
        Window w;
        Main& m = *w.W;
        m.timer1_Tick();  // the first tick of start-up hides them all
        QVERIFY(m.AUpDown->isHidden());
        w.Click1(m.T);
        QVERIFY(m.TUpDown->isVisible());
        QCOMPARE(m.TimerCounter, 50);
        for (int i = 0; i < 49; ++i)
            m.timer1_Tick();
        QVERIFY(m.TUpDown->isVisible());
        m.timer1_Tick();
        QVERIFY(m.TUpDown->isHidden());
        QCOMPARE(m.TimerCounter, 50);
        QVERIFY(!m.timer1->isActive());
    }

    void upDownChangesAreStoredAndHeard()
    {
        Window w;
        Main& m = *w.W;
        w.ClickKey(33);
        w.Click1(m.T);
        m.TUpDown->stepBy(-100);  // to 10.0 degrees
        QCOMPARE(w.Text(m.T), QString("10 °C."));
        QCOMPARE(RegistryIO().GetTFromRegistry(), 10.0);
        const double a = m.Kb->Freqs[33];
        QVERIFY(a > 431 && a < 433);
        QVERIFY(w.Text(m.ToneOn).startsWith("a'    43"));
    }

    void viewSwitchesToggleAndPersist()
    {
        Window w;
        Main& m = *w.W;
        const int wide = m.Paneel->width();
        m.Beeld_Volume->trigger();
        QVERIFY(m.Volume->isHidden());
        QVERIFY(!m.ShowVolume->isChecked());
        QApplication::processEvents();
        QVERIFY(m.Paneel->width() > wide);
        m.ShowMenu->trigger();
        QVERIFY(m.mainMenu1->isHidden());
        QCOMPARE(RegistryIO().GetViewsFromRegistry(), 65535u ^ 256u ^ 1u);
    }

    void soundProblemShowsInTheToneTooltip()
    {
        Window w;
        Main& m = *w.W;
        w.Player.ProblemText = "Geen geluid";
        w.ClickKey(33);
        QVERIFY(m.statusBar1->ToolTip(m.ToneOn).contains("Geen geluid"));
        QCOMPARE(w.Text(m.ToneOn), QString("a'    440.00000"));
        w.Player.ProblemText.clear();
        w.ClickKey(33);
        QCOMPARE(m.statusBar1->ToolTip(m.ToneOn), QString("Toon en frekwentie"));
    }

    void openingAScaleFromThePanel()
    {
        QTemporaryDir dir;
        const QString good = writeScale(dir.path(), "werk.scl", false, "Werkstemming");
        Window w;
        Main& m = *w.W;
        w.Messages.Clear();
        m.OpenSysteem = [&] { return good; };
        w.Click1(m.Systeem);
        QVERIFY(w.Messages.Shown.empty());
        QCOMPARE(w.Text(m.Systeem), QString("werk"));
        QCOMPARE(m.windowTitle(), QString("Velmo 8.0 - werk - Werkstemming"));
        QCOMPARE(QString::fromLocal8Bit(RegistryIO().GetSystemFromRegistry()), good);
        // A file that is no scale: message, equal temperament, path stored all the same.
        const QString bad = dir.path() + "/bad.scl";
        QFile(bad).open(QIODevice::WriteOnly);
        m.OpenSysteem = [&] { return bad; };
        w.Click1(m.Systeem);
        QCOMPARE(w.Messages.Shown.back().Text, std::string("Error reading Scala file"));
        QCOMPARE(w.Text(m.Systeem), QString("- Evenredig -"));
        QCOMPARE(QString::fromLocal8Bit(RegistryIO().GetSystemFromRegistry()), bad);
        // Cancelling the dialog changes nothing.
        m.OpenSysteem = [] { return QString(); };
        w.Click1(m.Systeem);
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
        m.Analysis->trigger();
        QPointer<Analyse> first = m.Anal;
        QVERIFY(first);
        QVERIFY(first->isVisible());
        QCOMPARE(first->Freqs[7], m.Pitch.dScale[7]);
        m.Analysis->trigger();
        QCOMPARE(m.Anal.data(), first.data());  // shown again, not made anew
        m.OpenSysteem = [&] { return just; };
        w.Click1(m.Systeem);
        QCOMPARE(first->Freqs[7], 1.5);
        first->close();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
        m.Analysis->trigger();
        QVERIFY(m.Anal);
        QCOMPARE(m.Anal->Freqs[4], 1.25);
    }

    void editorStepsAreHeardAtOnce()
    {
        Window w;
        Main& m = *w.W;
        w.ClickKey(28);  // e'
        const double before = m.Kb->Freqs[28];
        m.Sysedit->trigger();
        QPointer<Userscale> editor = m.User;
        QVERIFY(editor);
        QCOMPARE(QByteArray(editor->sSysteemName), QByteArray("Evenredig"));
        QCOMPARE(editor->Freqs[4], m.Pitch.dScale[4]);
        m.Analysis->trigger();
        editor->radioE->setChecked(true);
        QSignalSpy handed(editor.data(), &Userscale::TemperamentChanged);
        for (int i = 0; i < 10; ++i) {
            editor->P1->click();
            // Each step is in force at once: no repaint of the main window comes between.
            QCOMPARE(handed.size(), i + 1);
            QCOMPARE(m.Pitch.dScale[4], editor->Freqs[4]);
            QCOMPARE(m.Anal->Freqs[4], editor->Freqs[4]);
            QVERIFY(std::fabs(m.Kb->Freqs[28] - before * std::exp((i + 1) * std::log(2.0) / 1200.0)) < 1e-9);
        }
        QCOMPARE(handed.last().at(0).value<Temperament>(), editor->Edited());
        const double expected = before * std::exp(10.0 * std::log(2.0) / 1200.0);
        QVERIFY(std::fabs(m.Kb->Freqs[28] - expected) < 1e-9);
        QCOMPARE(m.Pitch.KeyOn, 28);
        QCOMPARE(w.Text(m.ToneOn), QString::asprintf("e' %12.5f", expected));
        QCOMPARE(m.Anal->Freqs[4], editor->Freqs[4]);
        QCOMPARE(m.Kb->Freqs[33], 440.0);  // a' stays the reference
        // The same editor while open; a fresh one after closing.
        m.Sysedit->trigger();
        QCOMPARE(m.User.data(), editor.data());
        editor->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!editor);
        m.Sysedit->trigger();
        QVERIFY(m.User);
        QCOMPARE(m.User->ModKey, -1);
        QCOMPARE(m.User->Freqs[4], m.Pitch.dScale[4]);

        // Closing the main window closes the others too, asking about unsaved steps.
        m.User->radioE->setChecked(true);
        m.User->P1->click();
        QPointer<Userscale> last = m.User;
        QPointer<Analyse> analysis = m.Anal;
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
        m.Sysedit->trigger();
        QPointer<Userscale> editor = m.User;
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
            QCOMPARE(std::memcmp(m.Pitch.dScale, t.Ratios, sizeof t.Ratios), 0);
            QCOMPARE(m.SysteemPathName, t.Path);
            QCOMPARE(w.Text(m.Systeem), ScalaText::Show(t.Name));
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
        Main& m = *w.W;
        QVERIFY(w.Messages.Shown.empty());
        QCOMPARE(w.Text(m.Systeem), QString("werk"));
        QCOMPARE(m.SysteemPathName, path);
        m.Sysedit->trigger();
        QPointer<Userscale> editor = m.User;
        QCOMPARE(QByteArray(editor->sPathName), path);
        editor->Userscale_Paint();
        editor->radioE->setChecked(true);
        editor->P1->click();
        QCOMPARE(m.SysteemPathName, path);
        editor->Save_Click();
        QVERIFY(w.Messages.Shown.empty());
        ScalaIO back;
        QVERIFY(back.LoadScala(path.constData()));
        QVERIFY(std::fabs(std::log2(back.Ratios[4] / editor->Freqs[4]) * 1200.0) < 0.5e-5);
        QCOMPARE(QByteArray(RegistryIO().GetSystemFromRegistry()), path);
        editor->close();
        QCOMPARE(m.SysteemPathName, path);
    }

    void openEditorReloadsAScaleOpenedFromThePanel()
    {
        QTemporaryDir dir;
        const QString path = writeScale(dir.path(), "werk.scl", false, "Werkstemming");
        Window w;
        Main& m = *w.W;
        m.Sysedit->trigger();
        QPointer<Userscale> editor = m.User;
        editor->radioE->setChecked(true);
        editor->P1->click();
        m.OpenSysteem = [&] { return path; };
        w.Click1(m.Systeem);
        QVERIFY(editor->Initing);
        QCOMPARE(QByteArray(editor->sSysteemName), QByteArray("werk"));
        QCOMPARE(QByteArray(editor->sDescription), QByteArray("Werkstemming"));
        QCOMPARE(QString::fromLocal8Bit(editor->sPathName), path);
        QCOMPARE(editor->Freqs[4], m.Pitch.dScale[4]);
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
        m.timer1_Tick();  // hides the up-downs, as the first tick does
        PanelBar* const panels = bar == 1 ? m.statusBar1 : m.statusBar2;
        const int index = panels->PanelIndex(panel);
        QVERIFY(index >= 0);
        const auto click = [&] {
            if (bar == 1)
                w.Click1(index);
            else
                w.Click2(index);
        };
        QAction* const items[] = {m.LockSystem, m.LockA,        m.LockTemp,       m.LockHum,      m.LockPress,
                                  m.LockBits,   m.LockChannels, m.LockSamplerate, m.LockWaveform, m.LockRankfactor};
        const auto locksShown = [&](uint locks) {
            for (int k = 0; k < 10; ++k)
                if (items[k]->isChecked() != bool(locks & (1u << k)))
                    return false;
            return m.Calibrate->isEnabled() == !(locks & 2u);
        };
        // Everything a command could change: panel texts and borders, pop-up
        // fields, the stored settings, the sound.
        const auto state = [&] {
            QStringList seen;
            for (int i = 0; i < m.statusBar1->Count(); ++i)
                seen << m.statusBar1->Text(i);
            for (int i = 0; i < m.statusBar2->Count(); ++i)
                seen << QString::number(m.statusBar2->Border(i));
            for (DecimalUpDown* field : {m.AUpDown, m.TUpDown, m.HUpDown, m.PUpDown})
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
        Main& m = *w.W;
        m.Volume->triggerAction(QAbstractSlider::SliderToMinimum);
        QCOMPARE(m.Volume->value(), 0);
        QCOMPARE(w.Player.VolumesSet, std::vector<std::uint32_t>{0u});
        for (std::uint32_t step = 1; step <= 16; ++step) {
            m.Volume->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            QCOMPARE(m.Volume->value(), int(step));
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
