/*
 * Runs the built velmo-scl program as a child process and checks what a user of the command line
 * would see: exit status, standard output and standard error. The tests write their scale files
 * through file() into a temporary folder shared by the whole class, pass the paths to run(), and
 * compare the Run it returns with expected bytes. The statuses tested are 0 when every file was
 * printed, 1 when some file failed, and 2 for a wrong command line.
 */
#include "common/VelmoTest.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

class TestVelmoScl : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;

    struct Run {
        int Status;
        QByteArray Out;
        QByteArray Err;
    };

    // A program that crashes, does not start or is still running after 60 seconds gives Status -1,
    // which differs from the 0, 1 and 2 the tests expect, so such a run cannot pass by accident.
    Run run(const QStringList& arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // German number formatting has a decimal comma, while the expected lines have a point.
        // Output or parsing that followed the locale would break the comparisons below.
        environment.insert("LC_ALL", "de_DE.UTF-8");
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(VELMO_BINARY_DIR) + "/velmo-scl", arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
            return {-1, {}, process.readAllStandardError()};
        return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    }

    QString file(const QString& name, const QByteArray& content)
    {
        const QString path = Dir.filePath(name);
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write(content);
        return path;
    }

private slots:
    void options_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("version") << QStringList{"--version"} << 0 << QByteArray("velmo-scl 8.0.0\n") << QByteArray();
        QTest::newRow("help") << QStringList{"--help"} << 0 << QByteArray("Usage: velmo-scl") << QByteArray();
        QTest::newRow("no files") << QStringList{} << 2 << QByteArray() << QByteArray("Usage: velmo-scl");
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << QByteArray()
                                        << QByteArray("velmo-scl: unknown option --bogus\nUsage: velmo-scl");
    }

    void options()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        const Run result = run(arguments);
        QCOMPARE(result.Status, status);
        // An expected text is only a prefix, so the usage text may grow. The empty case is tested
        // apart because startsWith() is true for an empty prefix and would let any output through.
        QVERIFY2(out.isEmpty() ? result.Out.isEmpty() : result.Out.startsWith(out), result.Out.constData());
        QVERIFY2(err.isEmpty() ? result.Err.isEmpty() : result.Err.startsWith(err), result.Err.constData());
    }

    void printsScale()
    {
        QByteArray content = "! equal.scl\n!\nEvenredig\n 12\n!\n";
        for (int k = 1; k < 12; ++k)
            content += " " + QByteArray::number(k * 100) + ".0\n";
        content += " 2/1\n";
        const QString path = file("equal.scl", content);

        const Run result = run({path});
        QCOMPARE(result.Status, 0);
        QCOMPARE(result.Err, QByteArray());
        const QList<QByteArray> lines = result.Out.split('\n');
        // Three heading lines, then 12 notes, 12 fifths and 12 thirds. The last 1 is the empty
        // piece that split() leaves after the final newline.
        QCOMPARE(lines.size(), 3 + 36 + 1);
        QCOMPARE(lines[0], "file\t" + path.toLocal8Bit());
        QCOMPARE(lines[1], QByteArray("description\tEvenredig"));
        QCOMPARE(lines[2], QByteArray("userscale\t0"));
        QCOMPARE(lines[3], QByteArray("note\tC\t1.000000000000\t0.000000"));
        // Notes start at index 3 and rise by semitones, so A, nine steps up, is at 12:
        // 2^(900/1200) = 1.681792830507.
        QCOMPARE(lines[12], QByteArray("note\tA\t1.681792830507\t900.000000"));
        // Fifths and thirds are given as the deviation from the pure interval in cents: 700 -
        // 701.955001 = -1.955001 here, and 400 - 386.313714 = +13.686286 for the thirds.
        QCOMPARE(lines[15], QByteArray("fifth\tC\tG\t-1.955001"));
        QCOMPARE(lines[26], QByteArray("fifth\tF\tC\t-1.955001"));
        QCOMPARE(lines[27], QByteArray("third\tC\tE\t+13.686286"));
        // Thirds follow the circle of fifths, not the keyboard: C, G and so on, with Gs ninth at
        // 27 + 8 = 35 and F last at 38. H is the German name of the note B.
        QCOMPARE(lines[28], QByteArray("third\tG\tH\t+13.686286"));
        QCOMPARE(lines[35], QByteArray("third\tGs\tC\t+13.686286"));
        QCOMPARE(lines[38], QByteArray("third\tF\tA\t+13.686286"));
    }

    // Descriptions are printed as the bytes the file holds, whatever their encoding.
    void descriptionBytes_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("printed");
        QTest::newRow("single-byte") << QByteArray("Temp\xE9rament") << QByteArray("Temp\xE9rament");
        QTest::newRow("UTF-8") << QByteArray("Temp\xC3\xA9rament") << QByteArray("Temp\xC3\xA9rament");
        QTest::newRow("mixed") << QByteArray("\xE9t\xC3\xA9 \x93") << QByteArray("\xE9t\xC3\xA9 \x93");
        // A line that begins with "!" is a comment in a Scala file, so the blank in front is what
        // makes this a description. It is dropped when printed.
        QTest::newRow("written behind a blank") << QByteArray(" !x") << QByteArray("!x");
    }

    void descriptionBytes()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, printed);
        QByteArray content = "! bytes.scl\n!\n" + line + "\n 12\n";
        for (int k = 1; k < 12; ++k)
            content += " " + QByteArray::number(k * 100) + ".0\n";
        content += " 2/1\n";
        const Run result = run({file("bytes.scl", content)});
        QCOMPARE(result.Status, 0);
        QCOMPARE(result.Out.split('\n').value(1), "description\t" + printed);
    }

    void failingFiles()
    {
        const QString good = file("good.scl", "!\nWerck\n12\n256/243\n192.18\n32/27\n390.225\n4/3\n1024/729\n696.09\n"
                                              "128/81\n888.27\n16/9\n1092.18\n2/1\n");
        // The octave is only 0.001 cent short of 1200, so the check has to be strict, and the
        // message must show the value unrounded.
        const QString flat = file("flat.scl", "!\nFlat\n12\n100.\n200.\n300.\n400.\n500.\n600.\n700.\n800.\n900.\n"
                                              "1000.\n1100.\n1199.999\n");
        const QString missing = Dir.filePath("missing.scl");

        // The bad file comes first, so this also proves that a failure does not stop the files
        // after it. The two messages keep the order of the arguments.
        const Run result = run({flat, good, missing});
        QCOMPARE(result.Status, 1);
        QVERIFY(result.Out.startsWith("file\t" + good.toLocal8Bit() + "\ndescription\tWerck\n"));
        QVERIFY(result.Out.contains("fifth\tC\tG\t-5.865001\n"));
        // E lies at 390.225 + 1200 - 888.27 = 701.955 cents above A, less than a millionth of a
        // cent under the pure fifth, so rounding in the last digit decides which of the two texts
        // appears.
        QVERIFY(result.Out.contains("fifth\tA\tE\t-0.000001\n") || result.Out.contains("fifth\tA\tE\t+0.000000\n"));
        QCOMPARE(result.Out.count("file\t"), 1);
        QCOMPARE(result.Err, "velmo-scl: " + flat.toLocal8Bit() + ": octave is 1199.999 cents\n" +
                                 "velmo-scl: " + missing.toLocal8Bit() + ": cannot open file\n");
    }
};

VELMO_TEST_GUILESS_MAIN(TestVelmoScl)
#include "tst_velmo_scl.moc"
