#include "common/RecordingMessageSink.h"
#include "common/VelmoTest.h"
#include "editor/PageSetupDialog.h"
#include "editor/Userscale.h"
#include "pitch/PitchModel.h"
#include "platform/Messages.h"
#include "scala/ScalaIO.h"
#include "scala/ScalaPath.h"
#include "settings/RegistryIO.h"
#include "widgets/ClickableLabel.h"
#include "widgets/FontSubstitutes.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

const char* const LabelNames[12] = {"labelC",  "labelCs", "labelD",  "labelDs", "labelE",  "labelF",
                                    "labelFs", "labelG",  "labelGs", "labelA",  "labelAs", "labelH"};
const char* const RadioNames[12] = {"radioC",  "radioCs", "radioD",  "radioDs", "radioE",  "radioF",
                                    "radioFs", "radioG",  "radioGs", "radioA",  "radioAs", "radioH"};

const double JustRatios[12] = {1.0,       16.0 / 15, 9.0 / 8, 6.0 / 5, 5.0 / 4, 4.0 / 3,
                               45.0 / 32, 3.0 / 2,   8.0 / 5, 5.0 / 3, 9.0 / 5, 15.0 / 8};

double Cents(double ratio)
{
    return 1200.0 * std::log2(ratio);
}

// Stands in for the main window: takes over every temperament the editor hands back.
struct MainStub {
    int TakeOvers = 0;
    Temperament Last;
    QByteArray Name;
    QByteArray PathName;
    double Freqs[12] = {};

    void Take(const Temperament& temperament)
    {
        Last = temperament;
        Name = temperament.Name;
        PathName = temperament.Path;
        std::memcpy(Freqs, temperament.Ratios, sizeof Freqs);
        ++TakeOvers;
    }
};

// An editor filled by the main window the way it opens one, shown and painted once.
struct Session {
    MainStub Stub;
    QPointer<Userscale> W;
    Userscale* Created;
    int SaveDialogs = 0;
    QString SaveAnswer;

    explicit Session(const char* name = "Evenredig", const char* path = "", bool userscale = false,
                     const double* ratios = nullptr)
    {
        Temperament filled;
        if (ratios)
            std::memcpy(filled.Ratios, ratios, sizeof filled.Ratios);
        else
            PitchModel::EqualTemperament(filled.Ratios);
        filled.Description = "Internationale standaard";
        filled.Name = name;
        filled.Path = path;
        filled.IsUserscale = userscale;
        W = Created = new Userscale;
        QObject::connect(W, &Userscale::TemperamentChanged, W, [this](const Temperament& t) { Stub.Take(t); });
        W->SetTemperament(filled);
        W->SaveSysteem = [this] {
            ++SaveDialogs;
            return SaveAnswer;
        };
        W->show();
        Paint();
    }

    ~Session() { delete W; }

    void Paint()
    {
        QVERIFY(QTest::qWaitForWindowExposed(W.data()));
        W->repaint();
    }

    const double* Freqs() const { return Created->Freqs; }

    QLabel* Label(int note) const { return W->findChild<QLabel*>(LabelNames[note]); }
    QRadioButton* Radio(int note) const { return W->findChild<QRadioButton*>(RadioNames[note]); }
    QPushButton* Button(const char* name) const { return W->findChild<QPushButton*>(name); }

    QStringList LabelTexts() const
    {
        QStringList texts;
        for (int note = 0; note < 12; ++note)
            texts << Label(note)->text();
        return texts;
    }

    // Clicks the radio button's indicator: the text beside it may be too short to reach the middle.
    void Select(int note) { QTest::mouseClick(Radio(note), Qt::LeftButton, {}, QPoint(6, 12)); }

    void Click(const char* button, int times = 1)
    {
        for (int k = 0; k < times; ++k)
            QTest::mouseClick(Button(button), Qt::LeftButton);
    }

    // Lets the editor's pending refresh happen.
    void Settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        W->repaint();
    }

    void Close()
    {
        W->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QString NoBlanks(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// Collects the warnings Qt and the program send to standard error while it lives.
class WarningCatcher {
public:
    WarningCatcher()
    {
        Current = this;
        Previous = qInstallMessageHandler(&WarningCatcher::Handle);
    }
    ~WarningCatcher()
    {
        qInstallMessageHandler(Previous);
        Current = nullptr;
    }
    QStringList Warnings;

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // The offscreen platform the tests run on says so of every dialog; a real display does not.
        if (type != QtDebugMsg && type != QtInfoMsg &&
            message != QStringLiteral("This plugin does not support propagateSizeHints()"))
            Current->Warnings << message;
        Current->Previous(type, context, message);
    }
    static inline WarningCatcher* Current = nullptr;
    QtMessageHandler Previous;
};

// Acts on the next modal dialog once its own event loop runs.
void WhenModal(const std::function<void(QDialog*)>& act)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start();
}

// Runs a poppler tool on a file and returns what it printed.
QString Poppler(const char* tool, const QStringList& arguments)
{
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(tool));
    if (program.isEmpty())
        return QString();
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished() || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

}

class TestEditor : public QObject {
    Q_OBJECT
private slots:
    // As the program does at start-up.
    void initTestCase() { FontSubstitutes::Install(); }

    void windowIsLaidOutAndFilledOnFirstPaint()
    {
        auto editor = std::make_unique<Userscale>();
        QCOMPARE(editor->windowTitle(), QStringLiteral("Systeem editor"));
        QCOMPARE(editor->RefKey, 9);
        QCOMPARE(editor->ModKey, -1);
        QVERIFY(!editor->IsDirty && !editor->Initing && !editor->IsUserscale);
        QVERIFY(!editor->pagesettings);
        QVERIFY(!(editor->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(editor->labelC->text(), QStringLiteral("labelC"));
        QCOMPARE(editor->Description->text(), QStringLiteral("Beschrijving"));
        QCOMPARE(editor->PathName->text(), QStringLiteral("Pathname"));

        const char* const radioTexts[12] = {"C",       "Cis/Des", "D",      "Dis/Es", "E",       "F",
                                            "Fis/Ges", "G",       "Gis/As", "A",      "Ais/Bes", "H/B"};
        for (int note = 0; note < 12; ++note) {
            const int y = 16 + 24 * (11 - note);
            auto* label = editor->findChild<ClickableLabel*>(LabelNames[note]);
            auto* radio = editor->findChild<QRadioButton*>(RadioNames[note]);
            QVERIFY(label && radio);
            QCOMPARE(label->geometry(), QRect(16, y, 120, 24));
            QCOMPARE(radio->geometry(), QRect(152, y, 64, 24));
            QCOMPARE(radio->text(), QString::fromLatin1(radioTexts[note]));
            QVERIFY(!radio->isChecked());
        }
        const char* const buttons[8][2] = {{"P1", "+1,0 Cent"},      {"P01", "+0,1 Cent"},     {"P001", "+0,01 Cent"},
                                           {"P0001", "+0,001 Cent"}, {"M0001", "-0,001 Cent"}, {"M001", "-0,01 Cent"},
                                           {"M01", "-0,1 Cent"},     {"M1", "-1,0 Cent"}};
        for (int k = 0; k < 8; ++k) {
            auto* button = editor->findChild<QPushButton*>(buttons[k][0]);
            QVERIFY(button);
            QCOMPARE(button->text(), QString::fromLatin1(buttons[k][1]));
            QCOMPARE(button->geometry(), QRect(216, 16 + 38 * k, 75, 23));
        }
        QCOMPARE(editor->PathName->geometry(), QRect(16, 320, 272, 48));
        QCOMPARE(editor->Description->geometry(), QRect(16, 384, 272, 20));

        QAction* const items[5] = {editor->Nieuw, editor->Save, editor->SaveAs, editor->PageSetup, editor->Print};
        const char* const itemTexts[5] = {"&Nieuw", "&Opslaan", "Opslaan a&ls...", "&Pagina instellen...",
                                          "&Afdrukken..."};
        for (int k = 0; k < 5; ++k) {
            QCOMPARE(items[k]->text(), QString::fromLatin1(itemTexts[k]));
            QCOMPARE(items[k]->isEnabled(), k != 1);
        }

        editor.reset();
        Session s("Werk", "/tmp/scl/Werk.scl", true);
        QCOMPARE(s.W->centralWidget()->size(), QSize(306, 427));
        QCOMPARE(s.W->minimumSize(), s.W->maximumSize());
        QCOMPARE(s.W->windowTitle(), QStringLiteral("Werk * "));
        QCOMPARE(s.W->Description->text(), QStringLiteral("Internationale standaard"));
        QCOMPARE(s.W->PathName->text(), QStringLiteral("/tmp/scl/Werk.scl"));
        QVERIFY(!s.W->Initing && !s.W->IsDirty);
        QVERIFY(s.W->Save->isEnabled());
        // Showing what the main window filled in hands nothing back.
        QCOMPARE(s.Stub.TakeOvers, 0);
    }

    void labelsShowCentsFromTheReference_data()
    {
        QTest::addColumn<int>("reference");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("bold");
        QTest::newRow("A") << 9 << QStringList{"-900.000",           "-800.000 <+13.686>", "-700.000", "-600.000",
                                               "-500.000 {-01.955}", "-400.000",           "-300.000", "-200.000",
                                               "-100.000",           "+000.000",           "+100.000", "+200.000"}
                           << QList<int>{1, 4, 9};
        QTest::newRow("C") << 0 << QStringList{"+000.000",           "+100.000", "+200.000",  "+300.000",
                                               "+400.000 <+13.686>", "+500.000", "+600.000",  "+700.000 {-01.955}",
                                               "+800.000",           "+900.000", "+1000.000", "+1100.000"}
                           << QList<int>{0, 4, 7};
    }

    void labelsShowCentsFromTheReference()
    {
        QFETCH(int, reference);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, bold);

        Session s;
        double before[12];
        std::copy_n(s.Freqs(), 12, before);
        QTest::mouseClick(s.Label(reference), Qt::LeftButton);
        QCOMPARE(s.W->RefKey, reference);
        s.Settle();

        QCOMPARE(s.LabelTexts(), texts);
        for (int note = 0; note < 12; ++note) {
            QCOMPARE(s.Label(note)->font().bold(), bold.contains(note));
            QCOMPARE(s.Label(note)->font().family(), QStringLiteral("Arial"));
            QCOMPARE(s.Label(note)->font().pointSizeF(), 8.25);
        }
        // Choosing the reference retunes nothing.
        QCOMPARE(std::memcmp(before, s.W->Freqs, sizeof before), 0);
        QVERIFY(!s.W->IsDirty);
        QCOMPARE(s.Stub.TakeOvers, 0);
    }

    void centStepsRetuneTheSelectedNote_data()
    {
        QTest::addColumn<bool>("userscale");
        QTest::addColumn<int>("note");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<double>("cents");
        QTest::addColumn<QString>("label");
        QTest::newRow("ten times +1,0 on E") << true << 4 << QStringList(10, "P1") << 10.0 << "-490.000 {+08.045}";
        QTest::newRow("+0,1 ten times, then -1,0")
            << false << 4 << (QStringList(10, "P01") << "M1") << 0.0 << "-500.000 {-01.955}";
        QTest::newRow("thousandths on C")
            << false << 0 << QStringList{"P0001", "P0001", "M001"} << -0.008 << "-900.008";
    }

    void centStepsRetuneTheSelectedNote()
    {
        QFETCH(bool, userscale);
        QFETCH(int, note);
        QFETCH(QStringList, clicks);
        QFETCH(double, cents);
        QFETCH(QString, label);

        Session s("Evenredig", "", userscale);
        double et[12];
        PitchModel::EqualTemperament(et);
        const QStringList start = s.LabelTexts();
        s.Select(note);
        QCOMPARE(s.W->ModKey, note);
        for (const QString& button : clicks)
            s.Click(button.toLatin1().constData());

        QVERIFY(std::fabs(Cents(s.W->Freqs[note] / et[note]) - cents) < 1e-9);
        for (int other = 0; other < 12; ++other)
            if (other != note)
                QCOMPARE(s.W->Freqs[other], et[other]);
        QVERIFY(s.W->IsDirty);
        QCOMPARE(s.W->Save->isEnabled(), userscale);
        // Every step is handed over at once, without waiting for a repaint.
        QCOMPARE(s.Stub.TakeOvers, int(clicks.size()));
        QCOMPARE(s.Stub.Last, s.W->Edited());
        QCOMPARE(s.Stub.Freqs[note], s.W->Freqs[note]);

        s.Settle();
        QCOMPARE(s.Label(note)->text(), label);
        if (cents == 0.0)
            QCOMPARE(s.LabelTexts(), start);
        QCOMPARE(s.Stub.TakeOvers, int(clicks.size()));
        QVERIFY(s.W->IsDirty);
    }

    void centStepWithoutSelectedNoteOnlyWarns()
    {
        RecordingMessageSink messages;
        Session s;
        double before[12];
        std::copy_n(s.Freqs(), 12, before);
        QTest::mouseClick(s.Label(4), Qt::LeftButton);  // a label picks the reference, not the note to change
        s.Click("P1");

        QCOMPARE(messages.Shown.size(), size_t(1));
        QCOMPARE(messages.Shown[0].Text, std::string("Selecteer eerst een toon om te wijzigen"));
        QCOMPARE(messages.Shown[0].Caption, std::string("Fout"));
        QCOMPARE(messages.Shown[0].Style, Messages::StyleExclamation);
        QCOMPARE(std::memcmp(before, s.W->Freqs, sizeof before), 0);
        QVERIFY(!s.W->IsDirty);
        QCOMPARE(s.Stub.TakeOvers, 0);
    }

    void newTemperamentAsksForANameAndCancelKeepsEverything()
    {
        RecordingMessageSink messages;
        Session s("Werk", "/nowhere/Werk.scl", false, JustRatios);
        s.W->Nieuw->trigger();
        double et[12];
        PitchModel::EqualTemperament(et);
        QCOMPARE(std::memcmp(et, s.W->Freqs, sizeof et), 0);
        QCOMPARE(s.W->windowTitle(), QStringLiteral("Naamloos"));
        QVERIFY(s.W->IsUserscale && s.W->IsDirty && s.W->Save->isEnabled());
        // One hand-over for the whole new temperament.
        QCOMPARE(s.Stub.TakeOvers, 1);
        QVERIFY(s.Stub.Last.IsUserscale);
        QCOMPARE(s.Stub.Last.Name, QByteArray());
        QCOMPARE(s.Stub.Last.Path, QByteArray());
        QCOMPARE(s.Stub.Last.Description, QByteArray());
        QCOMPARE(std::memcmp(et, s.Stub.Freqs, sizeof et), 0);
        QCOMPARE(s.W->sSysteemName[0], '\0');
        QCOMPARE(s.W->PathName->text(), QString());
        QCOMPARE(s.W->Description->text(), QString());

        // A unnamed temperament has no file of its own: "Opslaan" asks for one.
        s.Select(7);
        s.Click("P1");
        std::strcpy(s.W->sDescription, "Proef");
        s.SaveAnswer.clear();
        s.W->Save->trigger();
        QCOMPARE(s.SaveDialogs, 1);
        QCOMPARE(s.W->sSysteemName[0], '\0');
        QCOMPARE(s.W->sPathName[0], '\0');
        QVERIFY(s.W->IsDirty && s.W->Save->isEnabled());
        QCOMPARE(s.W->windowTitle(), QStringLiteral("Naamloos"));
        // The step was handed over; the cancelled save hands nothing over.
        QCOMPARE(s.Stub.TakeOvers, 2);
        QVERIFY(messages.Shown.empty());
    }

    // A path that does not fit the editor's path field is refused, never cut
    // into the name of some other file.
    void saveAsRefusesAPathTooLongToKeep()
    {
        RecordingMessageSink messages;
        QTemporaryDir dir;
        Session s("Reine", "", true);
        s.SaveAnswer = dir.path() + "/" + QString(300, 'x') + ".scl";
        s.W->SaveAs->trigger();
        QCOMPARE(messages.Shown.size(), size_t(1));
        QCOMPARE(messages.Shown[0].Caption, std::string("File could not be opened"));
        QCOMPARE(QByteArray(s.W->sSysteemName), QByteArray("Reine"));
        QCOMPARE(QByteArray(s.W->sPathName), QByteArray(""));
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    // A file that cannot be written is reported once, by the editor, naming the path.
    void unwritableFileIsReportedOnce()
    {
        RecordingMessageSink messages;
        QTemporaryDir dir;
        Session s("Reine", "", true);
        s.SaveAnswer = dir.path() + "/geen/map/Werk.scl";
        s.W->SaveAs->trigger();
        QCOMPARE(messages.Shown.size(), size_t(1));
        QCOMPARE(QString::fromStdString(messages.Shown[0].Text), s.SaveAnswer);
        QCOMPARE(messages.Shown[0].Caption, std::string("File could not be opened"));
        QCOMPARE(messages.Shown[0].Style, 0x1040u);
    }

    void saveAsWritesTheFileAndMakesItCurrent_data()
    {
        QTest::addColumn<bool>("userscale");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("stored");
        QTest::newRow("made with the editor") << true << "Werk * "
                                              << "Reine stemming, E verlaagd"
                                              << "Reine stemming, E verlaagd";
        // The file keeps what its reader takes back: 126 bytes, not cut inside a character.
        QTest::newRow("read from a file, long description")
            << false << "Werk" << QString(125, 'a') + QString::fromUtf8("\u00e9\u00e9bbb") << QString(125, 'a');
    }

    void saveAsWritesTheFileAndMakesItCurrent()
    {
        QFETCH(bool, userscale);
        QFETCH(QString, caption);
        QFETCH(QString, description);
        QFETCH(QString, stored);

        RecordingMessageSink messages;
        QTemporaryDir dir;
        Session s("Reine", "", userscale, JustRatios);
        s.Select(4);
        s.Click("M1", 3);
        s.Click("P0001");
        s.W->Description->setText(description);
        // Four steps and the description, each handed over when it was made.
        QCOMPARE(s.Stub.TakeOvers, 5);
        QCOMPARE(s.Stub.Last.Description, QByteArray(s.W->sDescription));

        const QString path = dir.filePath(QStringLiteral("Werk.scl"));
        s.SaveAnswer = path;
        s.W->SaveAs->trigger();
        QVERIFY2(messages.Shown.empty(), messages.Shown.empty() ? "" : messages.Shown[0].Text.c_str());
        QCOMPARE(QByteArray(s.W->sSysteemName), QByteArray("Werk"));
        QCOMPARE(QString::fromUtf8(s.W->sPathName), path);
        QCOMPARE(s.W->PathName->text(), path);
        QCOMPARE(s.W->windowTitle(), caption);
        QVERIFY(!s.W->IsDirty && !s.W->Save->isEnabled());
        QCOMPARE(QString::fromUtf8(RegistryIO().GetSystemFromRegistry()), path);
        QCOMPARE(s.Stub.TakeOvers, 6);
        QCOMPARE(s.Stub.Last, s.W->Edited());
        QCOMPARE(s.Stub.Name, QByteArray("Werk"));
        QCOMPARE(QString::fromUtf8(s.Stub.PathName), path);

        ScalaIO back;
        QVERIFY(back.LoadScala(path.toUtf8().constData()));
        QCOMPARE(back.IsUserscale, userscale);
        QCOMPARE(QString::fromUtf8(back.ScaleDescription), stored);
        QCOMPARE(QString::fromUtf8(s.W->sDescription), description);
        for (int note = 0; note < 12; ++note)
            QVERIFY2(std::fabs(Cents(back.Ratios[note]) - Cents(s.W->Freqs[note])) < 0.5e-5,
                     qPrintable(QString::number(note)));

        // Further steps: "Opslaan" is offered again only for a scale made with the editor,
        // and always writes over the same file.
        s.Click("P1");
        QCOMPARE(s.W->Save->isEnabled(), userscale);
        QCOMPARE(s.Stub.TakeOvers, 7);
        s.W->Save_Click();
        // Writing over the same file changes nothing the main window shows.
        QCOMPARE(s.Stub.TakeOvers, 7);
        QVERIFY(!s.W->IsDirty && !s.W->Save->isEnabled());
        QVERIFY(back.LoadScala(path.toUtf8().constData()));
        QVERIFY(std::fabs(Cents(back.Ratios[4]) - Cents(s.W->Freqs[4])) < 0.5e-5);
        QCOMPARE(s.SaveDialogs, 1);
    }

    void closingAsksAboutUnsavedChanges_data()
    {
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("hasPath");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("dialogSaves");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("mainName");
        QTest::newRow("nothing changed") << false << "Werk" << true << 0 << false << 0 << false << ""
                                         << "";
        QTest::newRow("No") << true << "Werk" << true << Messages::IdNo << false << 0 << false << ""
                            << "Werk";
        QTest::newRow("Yes, named") << true << "Werk" << true << Messages::IdYes << false << 0 << true << ""
                                    << "Werk";
        QTest::newRow("Yes, unnamed, dialog cancelled")
            << true << "" << false << Messages::IdYes << false << 1 << false << ""
            << "";
        QTest::newRow("Yes, unnamed, saved") << true << "" << false << Messages::IdYes << true << 1 << true << ""
                                             << "Werk";
        // Equal temperament on a first start has a name but no file: it is saved as a new one.
        QTest::newRow("Yes, named without path, dialog cancelled")
            << true << "Evenredig" << false << Messages::IdYes << false << 1 << false << ""
            << "Evenredig";
        QTest::newRow("Yes, named without path, saved")
            << true << "Evenredig" << false << Messages::IdYes << true << 1 << true << ""
            << "Werk";
    }

    void closingAsksAboutUnsavedChanges()
    {
        QFETCH(bool, dirty);
        QFETCH(QString, name);
        QFETCH(bool, hasPath);
        QFETCH(int, answer);
        QFETCH(bool, dialogSaves);
        QFETCH(int, dialogs);
        QFETCH(bool, written);
        QFETCH(QString, failure);
        QFETCH(QString, mainName);

        RecordingMessageSink messages;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Werk.scl"));
        Session s(name.toUtf8().constData(), hasPath ? path.toUtf8().constData() : "", true);
        if (dirty) {
            s.Select(0);
            s.Click("M01");
            s.Settle();
        }
        s.SaveAnswer = dialogSaves ? path : QString();
        messages.Answers.push_back(answer);

        s.Close();
        QVERIFY(s.W.isNull());
        const size_t questions = dirty ? 1 : 0;
        QCOMPARE(messages.Shown.size(), questions + (failure.isEmpty() ? 0 : 1));
        if (dirty) {
            QCOMPARE(messages.Shown[0].Text, std::string("Wilt u de wijzigingen opslaan?"));
            QCOMPARE(messages.Shown[0].Caption, std::string());
            QCOMPARE(messages.Shown[0].Style, Messages::StyleQuestion);
        }
        if (!failure.isEmpty())
            QCOMPARE(QString::fromStdString(messages.Shown.back().Caption), failure);
        QCOMPARE(s.SaveDialogs, dialogs);
        QCOMPARE(QFile::exists(path), written);
        // The main window keeps the edited temperament, saved or not.
        QCOMPARE(QString::fromUtf8(s.Stub.Name), mainName);
        if (dirty)
            QVERIFY(s.Stub.Freqs[0] < 1.0);
    }

    void pageSetupKeepsTheConfirmedMargins()
    {
        Session s;
        const QMarginsF chosen(11, 22, 33, 44);
        QList<QMarginsF> seen;
        QList<bool> answers{true, true, false, true};
        s.W->pageSetupDialog1 = [&](QPrinter& printer) {
            seen << printer.pageLayout().margins(QPageLayout::Millimeter);
            if (seen.size() == 1)
                printer.setPageMargins(chosen, QPageLayout::Millimeter);
            return answers.takeFirst();
        };
        QList<QMarginsF> printed;
        s.W->printDialog1 = [&](QPrinter& printer) {
            printed << printer.pageLayout().margins(QPageLayout::Millimeter);
            return false;
        };

        s.W->PageSetup->trigger();
        QVERIFY(s.W->pagesettings.has_value());
        s.W->Print->trigger();
        s.W->PageSetup->trigger();
        QCOMPARE(seen.at(1), chosen);
        QCOMPARE(printed.at(0), chosen);
        s.W->PageSetup->trigger();  // cancelled: the held settings are dropped
        QVERIFY(!s.W->pagesettings.has_value());
        s.W->Print->trigger();
        QCOMPARE(printed.at(1), seen.at(0));
        s.W->PageSetup->trigger();
        QCOMPARE(seen.at(3), seen.at(0));
    }

    void printedPageShowsTheTemperamentOnScreen()
    {
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (pdftotext.isEmpty())
            QSKIP("pdftotext is not installed");

        RecordingMessageSink messages;
        QTemporaryDir dir;
        Session s("Werk", "", false, JustRatios);
        std::strcpy(s.W->sDescription, "Reine stemming");
        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        s.W->printDialog1 = [&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
        s.W->Print->trigger();
        QVERIFY(messages.Shown.empty());

        QProcess process;
        process.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(process.waitForFinished());
        QCOMPARE(process.exitCode(), 0);
        QStringList lines;
        for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n'))
            if (!line.trimmed().isEmpty())
                lines << NoBlanks(line.normalized(QString::NormalizationForm_KC));
        const QStringList expected{"Systeemnaam:Werk",   "Beschrijving:Reinestemming",
                                   "Definities:",        "1/1C(0.00000)",
                                   "16/15Cs(111.73129)", "9/8D(203.91000)",
                                   "6/5Ds(315.64129)",   "5/4E(386.31371)",
                                   "4/3F(498.04500)",    "45/32Fs(590.22372)",
                                   "3/2G(701.95500)",    "8/5Gs(813.68629)",
                                   "5/3A(884.35871)",    "9/5As(1017.59629)",
                                   "15/8H(1088.26871)",  "2/1C(1200.00000)"};
        QCOMPARE(lines, expected);

        // A page that cannot be written is reported.
        s.W->printDialog1 = [&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(dir.filePath(QStringLiteral("missing/page.pdf")));
            return true;
        };
        s.W->Print->trigger();
        QCOMPARE(messages.Shown.size(), size_t(1));
        QCOMPARE(messages.Shown[0].Text, std::string("Print mislukt"));
        QCOMPARE(messages.Shown[0].Caption, std::string());
        QCOMPARE(messages.Shown[0].Style, Messages::StyleOk);
    }

    void printedLinesStayInsideTheMargins_data()
    {
        QTest::addColumn<double>("margin");
        QTest::addColumn<bool>("landscape");
        QTest::newRow("narrow margins") << 10.0 << false;
        QTest::newRow("wide margins") << 60.0 << false;
        QTest::newRow("landscape") << 25.0 << true;
    }

    void printedLinesStayInsideTheMargins()
    {
        QFETCH(double, margin);
        QFETCH(bool, landscape);
        QTemporaryDir dir;
        Session s(std::string(63, 'W').c_str(), "", false);
        // Long words and one that no line can hold, as descriptions of real scales have.
        const QByteArray description =
            "Fs-Cs 10,0 cent te klein, Cs-Gs en Gs-Ds elk 5,0 cent te klein, de overige kwinten rein; "
            "naar een stemming uit 1691 voor het koororgel, herzien 2019 met " +
            QByteArray(90, 'x');
        qstrncpy(s.W->sDescription, description.constData(), sizeof s.W->sDescription);
        s.W->pageSetupDialog1 = [&](QPrinter& printer) {
            printer.setPageSize(QPageSize(QPageSize::A4));
            printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
            printer.setPageMargins(QMarginsF(margin, margin, margin, margin), QPageLayout::Millimeter);
            return true;
        };
        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        s.W->printDialog1 = [&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
        s.W->PageSetup->trigger();
        s.W->Print->trigger();

        const QString boxes = Poppler("pdftotext", {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        if (boxes.isEmpty())
            QSKIP("pdftotext is not installed");
        const QRegularExpressionMatch page =
            QRegularExpression(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\"")).match(boxes);
        QVERIFY(page.hasMatch());
        const double inset = margin / 25.4 * 72;
        const QRectF inside = QRectF(0, 0, page.captured(1).toDouble(), page.captured(2).toDouble())
                                  .adjusted(inset, inset, -inset, -inset)
                                  .adjusted(-0.5, -0.5, 0.5, 0.5);
        QCOMPARE(inside.width() > inside.height(), landscape);
        const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.-]+)\" yMin=\"([0-9.-]+)\" "
                                                     "xMax=\"([0-9.-]+)\" yMax=\"([0-9.-]+)\">([^<]*)</word>"));
        QString text;
        int words = 0;
        for (auto it = word.globalMatch(boxes); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QRectF box(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                             QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
            QVERIFY2(inside.contains(box), qPrintable(m.captured(5)));
            text += m.captured(5).normalized(QString::NormalizationForm_KC);
            ++words;
        }
        QVERIFY(words > 40);
        // Nothing is lost in breaking the lines.
        QVERIFY(text.contains(NoBlanks(QStringLiteral("Beschrijving: ") + QString::fromLatin1(description))));
        QVERIFY(text.contains(QStringLiteral("Systeemnaam:") + QString(63, QLatin1Char('W'))));
        for (const char* part : {"Definities:", "1/1", "1100.00000", "2/1", "1200.00000"})
            QVERIFY2(text.contains(QString::fromLatin1(part)), part);
    }

    void printedPageAndWindowsUseTheMetricTwins()
    {
        QTemporaryDir dir;
        Session s;
        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        s.W->printDialog1 = [&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
        s.W->Print->trigger();
        const QString fonts = Poppler("pdffonts", {pdf});
        if (fonts.isEmpty())
            QSKIP("pdffonts is not installed");
        // The heading asks for Times; its metric twin stands in where Times itself is missing.
        const QString serif = QFontDatabase::hasFamily(QStringLiteral("Times")) ? QStringLiteral("Times")
                                                                                : QStringLiteral("LiberationSerif");
        QVERIFY2(fonts.contains(serif), qPrintable(fonts));
        QVERIFY2(!fonts.contains(QStringLiteral("DejaVuSerif")), qPrintable(fonts));

        const QString sans = QFontDatabase::hasFamily(QStringLiteral("Arial")) ? QStringLiteral("Arial")
                                                                               : QStringLiteral("Liberation Sans");
        QCOMPARE(QFontInfo(s.W->labelC->font()).family(), sans);
        QCOMPARE(QFontInfo(s.W->Description->font()).family(), sans);
    }

    void pageSetupAndPrintingWarnNothing()
    {
        WarningCatcher catcher;
        QTemporaryDir dir;
        Session s;
        // The real page-setup dialog, on the printer the program makes: PDF where no print server runs.
        const QMarginsF chosen(12.5, 20, 30, 7);
        WhenModal([&](QDialog* dialog) {
            auto* page = qobject_cast<PageSetupDialog*>(dialog);
            if (page) {
                page->Orientation->setCurrentIndex(1);
                page->Left->setValue(chosen.left());
                page->Top->setValue(chosen.top());
                page->Right->setValue(chosen.right());
                page->Bottom->setValue(chosen.bottom());
            }
            dialog->accept();
        });
        s.W->PageSetup->trigger();
        QVERIFY2(catcher.Warnings.isEmpty(), qPrintable(catcher.Warnings.join(QLatin1Char('\n'))));
        QVERIFY(s.W->pagesettings.has_value());
        QCOMPARE(s.W->pagesettings->margins(QPageLayout::Millimeter), chosen);
        QCOMPARE(s.W->pagesettings->orientation(), QPageLayout::Landscape);

        // Opened again, it shows what was confirmed; confirmed unchanged, it keeps it exactly.
        QMarginsF shown;
        int orientation = -1;
        WhenModal([&](QDialog* dialog) {
            if (auto* page = qobject_cast<PageSetupDialog*>(dialog)) {
                shown = QMarginsF(page->Left->value(), page->Top->value(), page->Right->value(), page->Bottom->value());
                orientation = page->Orientation->currentIndex();
            }
            dialog->accept();
        });
        const QPageLayout before = *s.W->pagesettings;
        s.W->PageSetup->trigger();
        QCOMPARE(shown, chosen);
        QCOMPARE(orientation, 1);
        QVERIFY(s.W->pagesettings.has_value() && s.W->pagesettings->isEquivalentTo(before));

        // The real print dialog, cancelled; then a page printed on the held settings.
        WhenModal([](QDialog* dialog) { dialog->reject(); });
        s.W->Print->trigger();
        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        QMarginsF printed;
        s.W->printDialog1 = [&](QPrinter& printer) {
            printed = printer.pageLayout().margins(QPageLayout::Millimeter);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
        s.W->Print->trigger();
        QCOMPARE(printed, chosen);
        QVERIFY(QFileInfo(pdf).size() > 0);

        // Cancelled, the held settings go.
        WhenModal([](QDialog* dialog) { dialog->reject(); });
        s.W->PageSetup->trigger();
        QVERIFY(!s.W->pagesettings.has_value());
        QVERIFY2(catcher.Warnings.isEmpty(), qPrintable(catcher.Warnings.join(QLatin1Char('\n'))));
    }

    void saveDialogStartsInTheScaleFolder()
    {
        QTemporaryDir dir;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        const QString withoutScl = ScalaPath::ScaleFolder();
        QVERIFY(QDir().mkdir(QStringLiteral("scl")));
        const QString withScl = ScalaPath::ScaleFolder();
        QVERIFY(QDir::setCurrent(previous));
        QCOMPARE(withoutScl, QDir(dir.path()).canonicalPath());
        QCOMPARE(withScl, QDir(dir.path()).canonicalPath() + QStringLiteral("/scl"));
    }

    void printedPageEndsWithAnInchWideCircle()
    {
        Session s;
        const int dpi = 100;
        QImage page(850, 1100, QImage::Format_RGB32);
        page.setDotsPerMeterX(qRound(dpi / 0.0254));
        page.setDotsPerMeterY(qRound(dpi / 0.0254));
        page.fill(Qt::gray);
        const QRectF margins(50, 50, 750, 1000);
        {
            QPainter painter(&page);
            s.W->DrawPage(painter, margins, dpi);
        }
        QCOMPARE(page.pixel(0, 0), QColor(Qt::white).rgb());

        QFont heading(QStringLiteral("Times"));
        heading.setStyleHint(QFont::Serif);
        heading.setPointSizeF(10);
        const double top = margins.top() + 17 * QFontMetricsF(heading, &page).lineSpacing();
        const QPointF centre(margins.left() + dpi / 2.0, top + dpi / 2.0);

        int textPixels = 0;
        int circlePixels = 0;
        int sectors[36] = {};
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                if (qGray(page.pixel(x, y)) >= 128)
                    continue;
                if (y < top) {
                    ++textPixels;
                    continue;
                }
                if (y < top + 3)
                    continue;  // where the descenders of the last line may reach
                const QPointF offset = QPointF(x + 0.5, y + 0.5) - centre;
                const double radius = std::hypot(offset.x(), offset.y());
                QVERIFY2(std::fabs(radius - dpi / 2.0) < 1.5, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                ++circlePixels;
                ++sectors[int((std::atan2(offset.y(), offset.x()) + std::numbers::pi) / (2 * std::numbers::pi) * 36) %
                          36];
            }
        QVERIFY(textPixels > 1000);
        QVERIFY(circlePixels > 200);  // a one-pixel ring, less its top rows
        // All the way round, but for the top rows left out above.
        QVERIFY(std::count(std::begin(sectors), std::end(sectors), 0) <= 4);
    }
};

VELMO_TEST_WIDGETS_MAIN(TestEditor)
#include "tst_editor.moc"
