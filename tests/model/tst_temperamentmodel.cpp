#include "common/RecordingMessageSink.h"
#include "common/VelmoTest.h"
#include "model/TemperamentModel.h"
#include "pitch/PitchModel.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>

namespace {

// A scale file of twelve notes whose note k lies 100 k + offset cents above C.
QByteArray writeScale(const QTemporaryDir& dir, const QByteArray& name, const QByteArray& description, bool userscale,
                      bool valid = true, double offset = 0.0)
{
    const QByteArray path = QFile::encodeName(dir.path()) + "/" + name;
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("! " + name + "\n");
    if (userscale)
        file.write("! VelmoUserscale\n");
    file.write("!\n" + description + "\n 12\n");
    for (int k = 1; k <= 11; ++k)
        file.write(QByteArray::number(k * 100 + offset, 'f', 3) + "\n");
    file.write(valid ? "2/1\n" : "3/1\n");
    return path;
}

// What the model said, in order: "changed <name>" and "failed <text> | <caption>".
struct Log {
    QStringList Events;
    explicit Log(TemperamentModel& model)
    {
        QObject::connect(&model, &TemperamentModel::Changed,
                         [this](const Temperament& t) { Events << "changed " + QString::fromUtf8(t.Name); });
        QObject::connect(&model, &TemperamentModel::LoadFailed, [this](const QString& text, const QString& caption) {
            Events << "failed " + text + " | " + caption;
        });
    }
};

const QString StartMessage = "failed Error reading Scala file\nPlease select a valid scale | Reset to Evenredig";
const QString OpenMessage = "failed Error reading Scala file | Reset to Evenredig";

bool equalRatios(const Temperament& t)
{
    double equal[12];
    PitchModel::EqualTemperament(equal);
    return std::equal(equal, equal + 12, t.Ratios);
}

}

class TestTemperamentModel : public QObject {
    Q_OBJECT
private slots:
    // Start-up and a pick from the panel: a readable scale is in force; any
    // other file gives equal temperament and one message, never a second one.
    void loading_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("caption");
        const QString equalCaption = "Velmo 8.0 - Evenredig - Internationale standaard";
        const QStringList fellBack{"changed Evenredig"};
        for (bool atStart : {true, false}) {
            const char* when = atStart ? "start" : "panel";
            const QString message = atStart ? StartMessage : OpenMessage;
            const QStringList failed =
                atStart ? QStringList{message, "changed Evenredig"} : QStringList{"changed Evenredig", message};
            QTest::addRow("%s: scale", when)
                << "werk.scl" << atStart << true << int(ScalaIO::None) << QStringList{"changed werk"} << "werk"
                << "Werkstemming"
                << "Velmo 8.0 - werk - Werkstemming";
            QTest::addRow("%s: editor's scale", when)
                << "eigen.scl" << atStart << true << int(ScalaIO::None) << QStringList{"changed eigen"} << "eigen"
                << "Eigen"
                << "Velmo 8.0 - eigen - * - Eigen";
            QTest::addRow("%s: missing file", when)
                << "gone.scl" << atStart << false << int(ScalaIO::CannotOpen) << failed << "- Evenredig -"
                << "Internationale standaard" << equalCaption;
            QTest::addRow("%s: not a scale", when)
                << "wide.scl" << atStart << false << int(ScalaIO::NotAScale) << failed << "- Evenredig -"
                << "Internationale standaard" << equalCaption;
        }
        QTest::newRow("start: nothing stored") << "Error" << true << false << int(ScalaIO::None)
                                               << QStringList{StartMessage, "changed Evenredig"} << "- Evenredig -"
                                               << "Internationale standaard" << equalCaption;
    }
    void loading()
    {
        QFETCH(QString, file);
        QFETCH(bool, atStart);
        QFETCH(bool, loaded);
        QFETCH(int, failure);
        QFETCH(QStringList, events);
        QFETCH(QString, panel);
        QFETCH(QString, tip);
        QFETCH(QString, caption);
        QTemporaryDir dir;
        const QByteArray werk = writeScale(dir, "werk.scl", "Werkstemming", false, true, 2.0);
        writeScale(dir, "eigen.scl", "Eigen", true);
        writeScale(dir, "wide.scl", "Wijd", false, false);
        const QByteArray path = file == "Error" ? QByteArray("Error") : QFile::encodeName(dir.path() + "/" + file);

        RecordingMessageSink messages;
        TemperamentModel model;
        // A readable scale first, so that a failure visibly falls back.
        model.Take(Temperament::Loaded(
            [&] {
                ScalaIO record;
                record.LoadScala(werk.constData());
                return record;
            }(),
            werk));
        Log log(model);
        const bool result = atStart ? model.LoadStored(path) : model.Open(path);

        QCOMPARE(result, loaded);
        QCOMPARE(log.Events, events);
        QCOMPARE(int(model.LastFailure()), failure);
        QCOMPARE(model.PanelText(), panel);
        QCOMPARE(model.PanelToolTip(), tip);
        QCOMPARE(model.Caption(), caption);
        QCOMPARE(model.InForce().Path, loaded ? path : QByteArray());
        if (!loaded)
            QVERIFY(equalRatios(model.InForce()));
        if (file == "werk.scl")
            QVERIFY(std::fabs(std::log2(model.InForce().Ratios[7]) * 1200 - 702.0) < 1e-9);
        // The model only says what happened; the window shows it.
        QVERIFY(messages.Shown.empty());
    }

    // The editor's temperament is in force as handed over, also after a fall-back.
    void takingTheEditorsTemperament_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("description");
        QTest::addColumn<bool>("userscale");
        QTest::addColumn<QString>("caption");
        QTest::newRow("plain") << QByteArray("werk") << QByteArray("Werkstemming") << false
                               << "Velmo 8.0 - werk - Werkstemming";
        QTest::newRow("edited") << QByteArray("werk") << QByteArray("Proef") << true << "Velmo 8.0 - werk - * - Proef";
        QTest::newRow("new, nameless") << QByteArray() << QByteArray() << true << "Velmo 8.0 -  - * - ";
        QTest::newRow("Windows-1252 bytes")
            << QByteArray("r\xE9"
                          "el")
            << QByteArray("Stemming \x96 oud") << false << QString::fromUtf8("Velmo 8.0 - réel - Stemming – oud");
        QTest::newRow("UTF-8 bytes") << QByteArray("j\xC3\xB6rg") << QByteArray("\xC3\xA9t\xC3\xA9") << true
                                     << QString::fromUtf8("Velmo 8.0 - jörg - * - été");
    }
    void takingTheEditorsTemperament()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, description);
        QFETCH(bool, userscale);
        QFETCH(QString, caption);
        RecordingMessageSink messages;
        TemperamentModel model;
        QVERIFY(!model.LoadStored("Error"));
        QCOMPARE(model.PanelText(), QString("- Evenredig -"));
        Temperament t = Temperament::Equal();
        t.Ratios[4] *= 1.001;
        t.Name = name;
        t.Description = description;
        t.Path = "/x/" + name + ".scl";
        t.IsUserscale = userscale;
        Log log(model);
        model.Take(t);
        QCOMPARE(log.Events, QStringList{"changed " + QString::fromUtf8(name)});
        QCOMPARE(model.InForce(), t);
        QCOMPARE(model.Caption(), caption);
        const QString shownName = caption.section(" - ", 1, 1);
        QCOMPARE(model.PanelText(), shownName);
        QCOMPARE(model.PanelToolTip(), caption.section(" - ", userscale ? 3 : 2));
        QCOMPARE(messages.Shown.size(), size_t(0));
    }

    // Before anything is loaded, equal temperament of no file is in force.
    void equalBeforeLoading()
    {
        const TemperamentModel model;
        QCOMPARE(model.InForce(), Temperament::Equal());
        QVERIFY(equalRatios(model.InForce()));
        QCOMPARE(model.LastFailure(), ScalaIO::None);
    }
};

VELMO_TEST_GUILESS_MAIN(TestTemperamentModel)
#include "tst_temperamentmodel.moc"
