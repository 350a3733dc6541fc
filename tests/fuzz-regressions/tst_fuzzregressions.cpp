#include "FuzzChecks.h"
#include "common/VelmoTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class TestFuzzRegressions : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;

private slots:
    void replay_data()
    {
        QTest::addColumn<QString>("fuzzer");
        QTest::addColumn<QString>("path");
        const QString fuzz = QStringLiteral(VELMO_SOURCE_DIR) + "/fuzz/";
        const QStringList folders{"regressions/fuzz_scala", "regressions/fuzz_settings", "corpus/settings"};
        for (const QString& folder : folders) {
            const QDir dir(fuzz + folder);
            for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
                QTest::newRow(qPrintable(folder + "/" + name))
                    << (folder.contains("scala") ? "fuzz_scala" : "fuzz_settings") << dir.filePath(name);
        }
    }

    void replay()
    {
        QFETCH(QString, fuzzer);
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.constData());
        const std::string folder = Dir.path().toStdString();
        const std::string failure = fuzzer == "fuzz_scala" ? FuzzChecks::Scala(bytes, size_t(data.size()), folder)
                                                           : FuzzChecks::Settings(bytes, size_t(data.size()), folder);
        QVERIFY2(failure.empty(), failure.c_str());
    }
};

VELMO_TEST_GUILESS_MAIN(TestFuzzRegressions)
#include "tst_fuzzregressions.moc"
