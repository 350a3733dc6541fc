#include "app/Main.h"
#include "beatsview/BeatsView.h"
#include "common/RecordingMessageSink.h"
#include "common/RecordingSoundPlayer.h"
#include "common/TopLevel.h"
#include "common/VelmoTest.h"
#include "editor/Userscale.h"
#include "keyboard/Keyboard.h"
#include "settings/RegistryIO.h"
#include "settings/SettingsFile.h"
#include "widgets/DecimalUpDown.h"
#include "widgets/FontSubstitutes.h"
#include "widgets/KeyboardPanel.h"
#include "widgets/PanelBar.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cmath>
#include <map>
#include <memory>

namespace {

// The manual's key names, made here: C..H, then c..h, c'..h', c''..h'', c'''.
QString KeyName(int key)
{
    static const char* const notes[12] = {"C", "Cs", "D", "Ds", "E", "F", "Fs", "G", "Gs", "A", "As", "H"};
    const int octave = key / 12;
    QString name = QString::fromLatin1(notes[key % 12]);
    if (octave > 0)
        name = name.toLower() + QString(octave - 1, QLatin1Char('\''));
    return name;
}

// Werckmeister III from its definition: C-G, G-D, D-A and H-Fs a quarter of
// the Pythagorean comma narrow, the other fifths pure; note positions in cents.
struct Tuning {
    double Cents[12];
    double A = 440.0;
    double Footage = 1.0;  // 1 at 8', 2 at 4'

    double Frequency(int key) const
    {
        // Whole octaves from the octave of a', counted in integers on purpose.
        const int octave = key / 12 - 2;
        return A * Footage * std::exp2((Cents[key % 12] - Cents[9]) / 1200.0 + octave);
    }
};

Tuning Werckmeister3()
{
    const double comma = 1200.0 * std::log2(531441.0 / 524288.0);
    const int chain[12] = {0, 7, 2, 9, 4, 11, 6, 1, 8, 3, 10, 5};
    Tuning t{};
    double position = 0.0;
    for (int i = 0; i < 11; ++i) {
        const int lower = chain[i];
        const bool narrow = lower == 0 || lower == 7 || lower == 2 || lower == 11;
        position += 1200.0 * std::log2(1.5) - (narrow ? comma / 4.0 : 0.0);
        t.Cents[chain[i + 1]] = std::fmod(position, 1200.0);
    }
    return t;
}

// Every interval of the octave from lowest, by name, with its rate as the
// table should print it: q * upper - p * lower, two decimals, signed.
std::map<QString, QString> ExpectedRates(const Tuning& t, int lowest)
{
    struct Interval {
        int Steps, P, Q;
    };
    const Interval intervals[] = {{7, 3, 2}, {5, 4, 3}, {4, 5, 4}, {3, 6, 5}, {9, 5, 3}};
    std::map<QString, QString> rates;
    for (const Interval& i : intervals)
        for (int lower = lowest; lower + i.Steps <= lowest + 12; ++lower) {
            const double beats = i.Q * t.Frequency(lower + i.Steps) - i.P * t.Frequency(lower);
            const QString text = std::fabs(beats) < 0.005 ? QStringLiteral("0.00") : QString::asprintf("%+.2f", beats);
            rates[KeyName(lower) + "-" + KeyName(lower + i.Steps)] = text;
        }
    return rates;
}

std::map<QString, QString> Shown(QTableWidget* grid)
{
    std::map<QString, QString> shown;
    for (int row = 0; row < grid->rowCount(); ++row)
        for (int column = 0; column + 1 < grid->columnCount(); column += 2)
            if (QTableWidgetItem* name = grid->item(row, column))
                shown[name->text()] = grid->item(row, column + 1)->text();
    return shown;
}

QAction* MenuItem(Main& w, const QString& text)
{
    for (QAction* item : w.menuBar()->actions())
        if (item->text().remove('&') == text)
            return item;
    return nullptr;
}

// A main window on Werckmeister III, as stored by an earlier session.
struct Session {
    RecordingMessageSink Messages;
    RecordingSoundPlayer Player;
    std::unique_ptr<Main> W;

    explicit Session(bool clear = true)
    {
        if (clear) {
            VelmoTest::ClearSettings();
            RegistryIO().SetSystemToRegistry(VELMO_SOURCE_DIR "/scl/werckmeister3.scl");
        }
        W = std::make_unique<Main>();
        W->show();
        QVERIFY(QTest::qWaitForWindowActive(W.get()));
    }

    // Opens the window by the menu's access letter.
    BeatsView* OpenView()
    {
        QTest::keyClick(W.get(), Qt::Key_Z, Qt::AltModifier);
        auto* view = qobject_cast<BeatsView*>(QApplication::activeWindow());
        if (view == nullptr)
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* found = qobject_cast<BeatsView*>(top); found && found->isVisible())
                    view = found;
        return view;
    }

    void ClickKey(int key)
    {
        auto* panel = W->findChild<KeyboardPanel*>();
        const KeyRect& r = W->Keys().IsNatural[key] ? W->Keys().LowerRect[key] : W->Keys().UpperRect[key];
        QTest::mouseClick(panel, Qt::LeftButton, {},
                          QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2) + panel->ClientRect().topLeft());
    }
};

QTableWidget* Grid(BeatsView* view)
{
    return view->findChild<QTableWidget*>("BeatGrid");
}

}

class TestBeatsView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { FontSubstitutes::Install(); }

    // The whole table of the chosen octave against the rates computed here;
    // the octave chosen from the keyboard in the window.
    void werckmeisterTable_data()
    {
        QTest::addColumn<int>("steps");  // Down presses from f-f'
        QTest::addColumn<int>("lowest");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("rate");
        QTest::newRow("f-f'") << 0 << 17 << "c'-e'"
                              << "+2.98";
        QTest::newRow("c'-c''") << 7 << 24 << "c'-g'"
                                << "-2.67";
        QTest::newRow("C-c") << -17 << 0 << "C-G"
                             << "-0.67";
        QTest::newRow("g''-g'''") << 26 << 43 << "g''-d'''"
                                  << "-7.99";
    }
    void werckmeisterTable()
    {
        QFETCH(int, steps);
        QFETCH(int, lowest);
        QFETCH(QString, check);
        QFETCH(QString, rate);
        Session s;
        BeatsView* view = s.OpenView();
        QVERIFY(view != nullptr);
        auto* box = view->findChild<QComboBox*>("BeatOctave");
        QCOMPARE(box->currentText(), QStringLiteral("f-f'"));
        for (int k = 0; k < std::abs(steps); ++k)
            QTest::keyClick(box, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(box->currentText(), KeyName(lowest) + "-" + KeyName(lowest + 12));

        const std::map<QString, QString> expected = ExpectedRates(Werckmeister3(), lowest);
        QCOMPARE(expected.size(), std::size_t(37));
        QCOMPARE(Shown(Grid(view)), expected);
        QCOMPARE(expected.at(check), rate);
        QCOMPARE(
            view->findChild<QLabel*>("BeatHeading")->text(),
            QStringLiteral("Zwevingen per seconde, %1-%2 (+ wijd, - nauw)").arg(KeyName(lowest), KeyName(lowest + 12)));
        QCOMPARE(SettingsFile(VelmoTest::SettingsFile()).Read("BeatOctave"),
                 steps == 0 ? std::optional<QString>() : std::optional<QString>(QString::number(lowest)));
    }

    // An unsaved editor step, the reference pitch and the footage move the table at once.
    void followsEditorStepsAndSettings()
    {
        Session s;
        BeatsView* view = s.OpenView();
        QVERIFY(view != nullptr);
        Tuning t = Werckmeister3();
        QCOMPARE(Shown(Grid(view)), ExpectedRates(t, 17));

        MenuItem(*s.W, "Editor")->trigger();
        Userscale* editor = TopLevel<Userscale>();
        QVERIFY(editor != nullptr);
        QTest::mouseClick(editor->findChild<QRadioButton*>("radioE"), Qt::LeftButton, {}, QPoint(6, 12));
        QTest::mouseClick(editor->M1, Qt::LeftButton);
        t.Cents[4] -= 1.0;
        QCOMPARE(Shown(Grid(view)), ExpectedRates(t, 17));

        s.W->findChild<DecimalUpDown*>("AUpDown")->setValue(442.0);
        t.A = 442.0;
        QCOMPARE(Shown(Grid(view)), ExpectedRates(t, 17));
        auto* tools = s.W->findChild<PanelBar*>("statusBar2");
        QTest::mouseClick(tools, Qt::LeftButton, {}, tools->PanelRect(tools->PanelIndex("Vt4")).center());
        t.Footage = 2.0;
        QCOMPARE(Shown(Grid(view)), ExpectedRates(t, 17));
        editor->IsDirty = false;
    }

    // Following the sounding key, the octave of f that holds it; the choice is stored.
    void followsTheSoundingKey()
    {
        {
            Session s;
            BeatsView* view = s.OpenView();
            QVERIFY(view != nullptr);
            auto* follow = view->findChild<QCheckBox*>("BeatFollow");
            QTest::mouseClick(follow, Qt::LeftButton, {}, QPoint(6, follow->height() / 2));
            QVERIFY(follow->isChecked());
            const Tuning t = Werckmeister3();
            for (const auto& [key, lowest] :
                 {std::pair{40, 29}, std::pair{5, 5}, std::pair{55, 41}, std::pair{20, 17}}) {
                s.ClickKey(key);
                QCOMPARE(Shown(Grid(view)), ExpectedRates(t, lowest));
            }
            QCOMPARE(SettingsFile(VelmoTest::SettingsFile()).Read("BeatFollow"), std::optional<QString>("1"));
        }
        Session again(false);
        BeatsView* view = again.OpenView();
        QVERIFY(view != nullptr);
        QVERIFY(view->findChild<QCheckBox*>("BeatFollow")->isChecked());
    }

    // The editor's printout carries the table of the tuning octave below the
    // definition lines, unsaved steps included.
    void printoutHasTheBeatRates()
    {
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (pdftotext.isEmpty())
            QSKIP("pdftotext is not installed");
        Session s;
        MenuItem(*s.W, "Editor")->trigger();
        Userscale* editor = TopLevel<Userscale>();
        QVERIFY(editor != nullptr);
        QTest::mouseClick(editor->findChild<QRadioButton*>("radioE"), Qt::LeftButton, {}, QPoint(6, 12));
        QTest::mouseClick(editor->M1, Qt::LeftButton);
        Tuning t = Werckmeister3();
        t.Cents[4] -= 1.0;

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        editor->printDialog1 = [&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
        editor->Print->trigger();
        QProcess process;
        process.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(process.waitForFinished());
        const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n');

        const qsizetype definitions = lines.indexOf(QRegularExpression(QStringLiteral("^\\s*Definities:")));
        const qsizetype heading =
            lines.indexOf(QRegularExpression(QStringLiteral("Zwevingen per seconde, f-f' \\(\\+ wijd, - nauw\\)")));
        QVERIFY(definitions >= 0);
        QVERIFY2(heading > definitions + 13, qPrintable(lines.join('\n')));
        std::map<QString, QString> printed;
        QStringList kinds;
        const QRegularExpression cell(QStringLiteral("(\\S+-\\S+)\\s+([+-]?\\d+\\.\\d\\d)"));
        for (qsizetype i = heading + 1; i < lines.size(); ++i) {
            const QString line = lines[i].trimmed();
            if (line.endsWith(':'))
                kinds << line;
            for (auto it = cell.globalMatch(line); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                printed[m.captured(1)] = m.captured(2);
            }
        }
        QCOMPARE(kinds, QStringList({"Kwinten:", "Kwarten:", "Grote tertsen:", "Kleine tertsen:", "Grote sexten:"}));
        QCOMPARE(printed, ExpectedRates(t, 17));
        editor->IsDirty = false;
    }
};

VELMO_TEST_WIDGETS_MAIN(TestBeatsView)
#include "tst_beatsview.moc"
