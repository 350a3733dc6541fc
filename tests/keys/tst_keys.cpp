#include "app/Main.h"
#include "bigview/BigView.h"
#include "common/RecordingMessageSink.h"
#include "common/RecordingSoundPlayer.h"
#include "common/VelmoTest.h"
#include "editor/Userscale.h"
#include "help/ShortcutsWindow.h"
#include "keys/KeyCommands.h"
#include "widgets/KeyboardPanel.h"
#include "widgets/PanelBar.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>
#include <QTimer>

#include <memory>
#include <set>

namespace {

// The main window as the user meets it, with the sound recorded.
struct Window {
    RecordingMessageSink Messages;
    RecordingSoundPlayer Player;
    std::unique_ptr<Main> W;
    PanelBar* Status = nullptr;
    int ToneOn = -1;

    Window()
    {
        W = std::make_unique<Main>();
        W->show();
        QVERIFY(QTest::qWaitForWindowActive(W.get()));
        // The window's first timer tick hands the keyboard to the manual;
        // after it, no window is activated behind the test's back.
        for (QTimer* timer : W->findChildren<QTimer*>())
            QTRY_VERIFY(!timer->isActive() || timer->interval() != 100);
        for (PanelBar* bar : W->findChildren<PanelBar*>())
            if (bar->PanelIndex("ToneOn") >= 0)
                Status = bar, ToneOn = bar->PanelIndex("ToneOn");
        QVERIFY(Status);
        // A click beside the keys gives the manual the keyboard, and sounds nothing.
        auto* manual = W->findChild<KeyboardPanel*>();
        QTest::mouseClick(manual, Qt::LeftButton, {}, manual->ClientRect().topLeft() + QPoint(2, 2));
        QVERIFY(QApplication::focusWidget());
    }
    // The sounding key's name as the status bar shows it; empty when silent.
    QString Sounding() const { return Status->Text(ToneOn).section(' ', 0, 0, QString::SectionSkipEmpty); }
    void Press(const QString& keys) const
    {
        const QKeyCombination press = QKeySequence::fromString(keys, QKeySequence::PortableText)[0];
        QVERIFY2(press.key() != Qt::Key_unknown, qPrintable(keys));
        QTest::keyClick(QApplication::focusWidget(), press.key(), press.keyboardModifiers());
    }
    QAction* Item(const QString& text) const
    {
        for (QAction* item : W->findChildren<QAction*>())
            if (item->text() == text)
                return item;
        return nullptr;
    }
};

// Every action of the menu carries one access letter, and no two the same.
void VerifyAccessLetters(const QString& menu, const QList<QAction*>& actions)
{
    std::set<QChar> letters;
    for (QAction* item : actions) {
        if (item->isSeparator())
            continue;
        const QString text = item->text();
        const qsizetype at = QString(text).replace("&&", "__").indexOf('&');
        QVERIFY2(at >= 0 && at + 1 < text.size() && text[at + 1].isLetterOrNumber(),
                 qPrintable(menu + ": \"" + text + "\" has no access letter"));
        QVERIFY2(letters.insert(text[at + 1].toLower()).second,
                 qPrintable(menu + ": \"" + text + "\" repeats the letter " + text[at + 1]));
    }
}

void VerifyAccessLetters(const QWidget& window)
{
    for (const QMenuBar* bar : window.findChildren<QMenuBar*>())
        VerifyAccessLetters(window.objectName() + " menu bar", bar->actions());
    for (const QMenu* menu : window.findChildren<QMenu*>())
        VerifyAccessLetters(window.objectName() + " " + menu->title(), menu->actions());
}

}

class TestKeys : public QObject {
    Q_OBJECT
private slots:
    void init() { VelmoTest::ClearSettings(); }

    // Each step: the keys pressed, then the key sounding afterwards ("" silent)
    // and what the player was told: "play", "stop" or "none".
    void scenario_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("space starts a', then stops, then the last key")
            << QStringList{"Space a' play", "Space - stop", "Right - stop",  "Space a' play",
                           "PgUp a'' play", "Space - stop", "Space a'' play"};
        QTest::newRow("enter sounds the last key, also once more")
            << QStringList{"Return a' play", "Return a' play", "Left gs' play", "Esc - stop", "Num+Enter gs' play"};
        QTest::newRow("letters choose in the octave of a' at first") << QStringList{
            "C c' play", "D d' play", "E e' play", "F f' play", "G g' play", "A a' play", "H h' play", "B h' play"};
        QTest::newRow("shift gives the sharp")
            << QStringList{"Shift+C cs' play", "Shift+D ds' play", "Shift+F fs' play", "Shift+G gs' play",
                           "Shift+A as' play", "Shift+E as' none", "Shift+H as' none"};
        QTest::newRow("letters follow the octave of the tone") << QStringList{
            "G g' play", "PgDown g play", "E e play",     "PgDown E play", "Shift+F Fs play", "Esc - stop",
            "A A play",  "PgUp a play",   "PgUp a' play", "PgUp a'' play", "C c'' play"};
        QTest::newRow("escape silences, also twice")
            << QStringList{"F f' play", "Esc - stop", "Esc - stop", "Space f' play"};
        QTest::newRow("pedals and cursor keys move as before")
            << QStringList{"A a' play",      "PgUp a'' play",       "Right as'' play",     "Up h'' play",
                           "Left as'' play", "Down a'' play",       "PgDown a' play",      "Home a' none",
                           "End a' none",    "Ctrl+Right as' play", "Shift+PgDown as play"};
        QTest::newRow("moving a silent manual keeps it silent")
            << QStringList{"PgUp - stop", "Right - stop", "PgDown - stop"};
        QTest::newRow("past the top key the tone stops")
            << QStringList{"A a' play", "PgUp a'' play", "PgUp - stop", "Space a'' play"};
        QTest::newRow("other modifiers choose nothing")
            << QStringList{"A a' play", "Ctrl+C a' none", "Alt+Shift+G a' none", "Ctrl+Space a' none", "X a' none"};
    }
    void scenario()
    {
        QFETCH(QStringList, steps);
        Window w;
        for (const QString& step : steps) {
            const QStringList parts = step.split(' ');
            const int plays = w.Player.Plays, stops = w.Player.Stops;
            w.Press(parts[0]);
            QCOMPARE(w.Sounding(), parts[1] == "-" ? QString() : parts[1]);
            const QString told = w.Player.Plays > plays ? "play" : w.Player.Stops > stops ? "stop" : "none";
            QVERIFY2(told == parts[2] && w.Player.Plays - plays <= 1,
                     qPrintable(step + ": the player was told " + told));
        }
    }

    void theBigViewTakesTheKeysAndOneKeyLeavesIt()
    {
        Window w;
        auto* big = w.W->findChild<BigView*>("BigView");
        QVERIFY(big && !big->isVisible());
        w.Press("A");
        QCOMPARE(big->KeyText(), "a'");
        w.Press("F11");
        QVERIFY(big->isVisible() && big->isFullScreen());
        QTRY_COMPARE(QApplication::activeWindow(), big);
        QCOMPARE(QApplication::focusWidget(), big);
        QVERIFY(w.Item("&Groot beeld")->isChecked());
        w.Press("Shift+F");
        QCOMPARE(w.Sounding(), "fs'");
        QCOMPARE(big->KeyText(), "fs'");
        QCOMPARE(
            big->FrequencyText(),
            BigView::FrequencyText(w.Status->Text(w.ToneOn).section(' ', 1, -1, QString::SectionSkipEmpty).toDouble(),
                                   big->locale()));
        w.Press("PgDown");
        QCOMPARE(big->KeyText(), "fs");
        const int stops = w.Player.Stops;
        w.Press("Esc");
        QCOMPARE(w.Player.Stops, stops + 1);
        QVERIFY(big->isVisible());
        QCOMPARE(big->KeyText(), QString());
        w.Press("F11");
        QVERIFY(!big->isVisible());
        QVERIFY(!w.Item("&Groot beeld")->isChecked());
        QTRY_COMPARE(QApplication::activeWindow(), w.W.get());
        w.Press("Space");
        QCOMPARE(w.Sounding(), "fs");
    }

    void theMenuItemShowsTheBigViewBesideTheManual()
    {
        Window w;
        auto* big = w.W->findChild<BigView*>("BigView");
        w.Item("&Groot beeld")->trigger();
        QVERIFY(big->isVisible() && !big->isFullScreen());
        // Full screen and back to the window it was.
        big->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), big);
        w.Press("F11");
        QVERIFY(big->isFullScreen());
        w.Press("F11");
        QVERIFY(big->isVisible() && !big->isFullScreen());
        w.Item("&Groot beeld")->trigger();
        QVERIFY(!big->isVisible());
    }

    void theBigViewShowsTheSettingsInForce()
    {
        Window w;
        auto* big = w.W->findChild<BigView*>("BigView");
        QCOMPARE(big->TemperamentText(), "- Evenredig -");
        QCOMPARE(big->FootageText(), "8'");
        for (PanelBar* bar : w.W->findChildren<PanelBar*>())
            if (bar->PanelIndex("Vt4") >= 0)
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->PanelRect(bar->PanelIndex("Vt4")).center());
        QCOMPARE(big->FootageText(), "4'");
    }

    void shortcutsWindowListsTheScheme()
    {
        Window w;
        w.Press("F1");
        auto* list = w.W->findChild<ShortcutsWindow*>("Shortcuts");
        QVERIFY(list && list->isVisible());
        const auto rows = KeyCommands::Rows();
        QCOMPARE(list->Table()->rowCount(), int(rows.size()));
        for (int i = 0; i < int(rows.size()); ++i) {
            QCOMPARE(list->Table()->item(i, 0)->text(), QString::fromUtf8(rows[i].KeyText));
            QCOMPARE(list->Table()->item(i, 1)->text(), QString::fromUtf8(rows[i].What));
        }
        QTRY_COMPARE(QApplication::activeWindow(), list);
        w.Press("Esc");
        QVERIFY(!list->isVisible());
        QCOMPARE(w.Item("&Sneltoetsen")->shortcut(), QKeySequence(Qt::Key_F1));
        QCOMPARE(w.Item("Groot beeld, &hele scherm")->shortcut(), QKeySequence(Qt::Key_F11));
    }

    // No key press can reach two rows: the second would never be chosen.
    void everyKeyPressHasOneMeaning()
    {
        const Qt::KeyboardModifiers modifiers[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier,
                                                   Qt::AltModifier, Qt::ShiftModifier | Qt::ControlModifier};
        for (const KeyCommands::Row& row : KeyCommands::Rows())
            for (int key : row.Keys)
                for (Qt::KeyboardModifiers held : modifiers) {
                    if (key == 0)
                        continue;
                    int hits = 0;
                    for (const KeyCommands::Row& other : KeyCommands::Rows())
                        hits +=
                            (other.Keys[0] == key || other.Keys[1] == key) && KeyCommands::Find(key, held) == &other;
                    QVERIFY(hits <= 1);
                    const Qt::KeyboardModifiers needed = row.With == KeyCommands::Modifier::Shift ? Qt::ShiftModifier
                                                         : row.With == KeyCommands::Modifier::Control
                                                             ? Qt::ControlModifier
                                                             : Qt::NoModifier;
                    const bool wanted = row.With == KeyCommands::Modifier::Any || held == needed;
                    QCOMPARE(KeyCommands::Find(key, held) == &row, wanted);
                }
    }

    void readmeListsEveryShortcut()
    {
        QFile readme(VELMO_SOURCE_DIR "/README.md");
        QVERIFY(readme.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromUtf8(readme.readAll()).split('\n');
        const qsizetype start = lines.indexOf("## Sneltoetsen");
        QVERIFY(start >= 0);
        QStringList listed;
        for (qsizetype i = start + 1; i < lines.size() && !lines[i].startsWith("## "); ++i)
            if (lines[i].startsWith("| ") && !lines[i].startsWith("| Toets |"))
                listed << lines[i];
        QStringList expected;
        for (const KeyCommands::Row& row : KeyCommands::Rows())
            expected << QString("| %1 | %2 |").arg(QString::fromUtf8(row.KeyText), QString::fromUtf8(row.What));
        QCOMPARE(listed, expected);
    }

    void everyMenuHasAccessLetters()
    {
        Window w;
        VerifyAccessLetters(*w.W);
        w.Item("&Editor")->trigger();
        w.Item("&Analyse")->trigger();
        int windows = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != w.W.get() && top->isVisible() &&
                (qobject_cast<Userscale*>(top) || top->objectName() == "Analyse")) {
                VerifyAccessLetters(*top);
                ++windows;
            }
        QCOMPARE(windows, 2);
    }
};

VELMO_TEST_WIDGETS_MAIN(TestKeys)
#include "tst_keys.moc"
