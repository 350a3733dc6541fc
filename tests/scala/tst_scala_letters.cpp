/*
 * Sends scale descriptions in UTF-8, Windows-1252 and mixtures of both through decoding, editing,
 * saving and loading, and compares both the displayed text and the raw bytes. The two data-driven
 * tests and the archive test use a bare editor, while another starts the main window on a stored
 * scale and opens the editor from there. Saved files are read back twice, once by a plain line
 * parser that knows only the file format and once by ScalaIO, so that a fault shared by saving and
 * loading still shows. A message sink is set up before the windows, and its list must stay empty.
 */
#include "app/Main.h"
#include "common/RecordingMessageSink.h"
#include "common/RecordingSoundPlayer.h"
#include "common/TopLevel.h"
#include "common/VelmoTest.h"
#include "editor/Userscale.h"
#include "pitch/PitchModel.h"
#include "scala/ScalaIO.h"
#include "scala/ScalaText.h"
#include "settings/RegistryIO.h"
#include "widgets/PanelBar.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>

namespace {

// A file that cannot be opened gives a marker instead of an empty array. An empty result would
// pass for an empty description, which is just what the "emptied" row expects.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The description line of a Scala file by the format alone: the first line not
// beginning with "!", without its line end.
QByteArray descriptionLine(const QByteArray& content)
{
    for (QByteArray line : content.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // An empty line does not begin with "!", so it counts as the description and is returned
        // as empty.
        if (!line.startsWith('!'))
            return line;
    }
    return "<none>";
}

// The pitch lines of a file the program wrote: the last twelve lines.
QList<QByteArray> pitchLines(const QByteArray& content)
{
    // Trimming drops the final line end; otherwise split would add an empty last element and the
    // twelve lines would be shifted by one. Element 0 is then note 1 and element 11 the octave.
    QList<QByteArray> lines = content.trimmed().split('\n');
    return lines.mid(lines.size() - 12);
}

// Turns a frequency ratio into cents: 2 gives 1200 and 3/2 gives about 701.955.
double cents(double ratio)
{
    return 1200.0 * std::log2(ratio);
}

// An editor filled as the main window fills it, saving under path.
struct Editor {
    Userscale W;

    // Without ratios the scale is equal temperament. With them, the whole Ratios array is copied,
    // so the caller must pass one at least that long.
    Editor(const QByteArray& description, const QString& path, const double* ratios = nullptr)
    {
        Temperament filled;
        if (ratios)
            std::memcpy(filled.Ratios, ratios, sizeof filled.Ratios);
        else
            PitchModel::EqualTemperament(filled.Ratios);
        filled.Description = description;
        filled.Name = "letters";
        filled.Path = QFile::encodeName(path);
        W.SetTemperament(filled);
        W.PostInit();
    }
};

}

// The temporary directory is shared by the tests, so each uses its own file name; rows of one test
// overwrite the same file in turn.
class TestScalaLetters : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;

private slots:
    void showText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");

        QTest::newRow("plain") << QByteArray("Werckmeister III") << QStringLiteral("Werckmeister III");
        QTest::newRow("single-byte") << QByteArray("Temp\xE9rament") << QStringLiteral(u"Tempérament");
        QTest::newRow("UTF-8") << QByteArray("Temp\xC3\xA9rament") << QStringLiteral(u"Tempérament");
        QTest::newRow("Windows-1252 marks")
            << QByteArray("\x93quoted\x94 \x80 \x9C\x8A\x9F") << QStringLiteral(u"“quoted” € œŠŸ");
        // These five bytes have no character in Windows-1252, so each is shown as the code point
        // of the same number.
        QTest::newRow("unassigned Windows-1252")
            << QByteArray("\x81\x8D\x8F\x90\x9D") << QStringLiteral(u"\u0081\u008D\u008F\u0090\u009D");
        // The choice is made per sequence, not per description: C3 A9 is read as one UTF-8 letter,
        // while E9 followed by "t" is no valid sequence and is read as a single byte.
        QTest::newRow("mixed") << QByteArray("Schlick \xC3\xA9 \xE9t\xE9 \xE2\x80\x93 1511")
                               << QStringLiteral(u"Schlick é été – 1511");
        QTest::newRow("four-byte") << QByteArray("\xF0\x9F\x8E\xB9 orgel") << QStringLiteral(u"🎹 orgel");
        // C0 AF would be "/" written in more bytes than needed. UTF-8 forbids that, so each byte
        // becomes a character of its own.
        QTest::newRow("overlong is single-byte") << QByteArray("\xC0\xAF\xE0\x80\xAF") << QStringLiteral(u"À¯à€¯");
        QTest::newRow("surrogate is single-byte") << QByteArray("\xED\xA0\x80") << QStringLiteral(u"í\u00A0€");
        // Decoded by the bit pattern these four bytes would be U+110000, one past the last code
        // point.
        QTest::newRow("beyond U+10FFFF is single-byte")
            << QByteArray("\xF4\x90\x80\x80") << QStringLiteral(u"ô\u0090€€");
        // E2 82 is the start of a three-byte sequence whose last byte is absent, so both bytes are
        // shown singly.
        QTest::newRow("cut sequence at the end") << QByteArray("x\xE2\x82") << QStringLiteral(u"xâ‚");
        QTest::newRow("Latin-1 letters") << QByteArray("\xC4\xD6\xDC\xDF\xE4\xF6\xFC\xFF")
                                         << QStringLiteral(u"ÄÖÜßäöüÿ");
    }

    // The editor shows the description as text and, while it is unchanged,
    // saves the very bytes it came with; the caption shows the same text.
    void showText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QCOMPARE(ScalaText::Show(bytes), shown);

        RecordingMessageSink sink;
        const QString path = Dir.filePath(QStringLiteral("show.scl"));
        Editor e(bytes, path);
        QCOMPARE(e.W.Description->text(), shown);
        QCOMPARE(QByteArray(e.W.sDescription), bytes);
        e.W.Save_Click();
        QVERIFY(sink.Shown.empty());
        QCOMPARE(descriptionLine(readFile(path)), bytes);

        // Edited and put back as it was: still the original bytes.
        e.W.Description->setText(shown + "x");
        e.W.Description->setText(shown);
        // Two changes have taken place by now, yet the bytes must be the original ones. For the
        // "single-byte" row that means E9, not the C3 A9 that newly typed text would give.
        QCOMPARE(QByteArray(e.W.sDescription), bytes);
    }

    // Typed text is written as UTF-8.
    void typedText_data()
    {
        QTest::addColumn<QByteArray>("original");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("saved");

        // The whole text is encoded anew, not just the added part: the old E9 also becomes C3 A9.
        QTest::newRow("over single-byte")
            << QByteArray("Temp\xE9rament") << QStringLiteral(u"Tempérament 2") << QByteArray("Temp\xC3\xA9rament 2");
        // The literal is split after \x9C because a hex escape takes in all hex digits that
        // follow, and "Ba" would be read as part of it.
        QTest::newRow("over UTF-8") << QByteArray("x") << QStringLiteral(u"“Bach” – Kellner")
                                    << QByteArray("\xE2\x80\x9C"
                                                  "Bach\xE2\x80\x9D \xE2\x80\x93 Kellner");
        QTest::newRow("emptied") << QByteArray("Temp\xE9rament") << QString() << QByteArray();
    }

    void typedText()
    {
        QFETCH(QByteArray, original);
        QFETCH(QString, typed);
        QFETCH(QByteArray, saved);

        RecordingMessageSink sink;
        const QString path = Dir.filePath(QStringLiteral("typed.scl"));
        Editor e(original, path);
        e.W.Description->setText(typed);
        e.W.Save_Click();
        QVERIFY(sink.Shown.empty());
        QCOMPARE(descriptionLine(readFile(path)), saved);
        ScalaIO back;
        QVERIFY(back.LoadScala(QFile::encodeName(path).constData()));
        QCOMPARE(QByteArray(back.ScaleDescription), saved);
        QCOMPARE(ScalaText::Show(back.ScaleDescription), typed);
    }

    // The main window shows a stored scale's single-byte description as text in
    // its caption and tooltip, and hands the bytes to the editor, which saves them.
    void mainWindow()
    {
        VelmoTest::ClearSettings();
        const QByteArray description("Temp\xE9rament \x93ordinaire\x94");
        const QString shown = QStringLiteral(u"Tempérament “ordinaire”");
        const QString path = Dir.filePath(QStringLiteral("ordinaire.scl"));
        QByteArray content = "! ordinaire.scl\n!\n" + description + "\n 12\n";
        for (int k = 1; k <= 11; ++k)
            content += QByteArray::number(k * 100) + ".0\n";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content + "2/1\n") > 0);
        // Closing flushes the buffered content to disk, which must happen before the main window
        // loads the scale.
        file.close();
        // The path is stored before Main is constructed, so that the window comes up with this
        // scale in force.
        RegistryIO().SetSystemToRegistry(QFile::encodeName(path).constData());

        RecordingMessageSink sink;
        RecordingSoundPlayer player;
        Main m;
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        QVERIFY(sink.Shown.empty());
        QCOMPARE(m.windowTitle(), "Velmo 8.0 - ordinaire - " + shown);
        auto* bar = m.findChild<PanelBar*>("statusBar1");
        QCOMPARE(bar->ToolTip(bar->PanelIndex("Systeem")), shown);

        m.findChild<QAction*>("Sysedit")->trigger();
        QPointer<Userscale> editor = TopLevel<Userscale>();
        QVERIFY(editor);
        editor->Userscale_Paint();
        QCOMPARE(QByteArray(editor->sDescription), description);
        QCOMPARE(editor->Description->text(), shown);
        // The callback gives SaveAs_Click the path of the file the scale came from, so the later
        // reads see what was saved. It captures path by reference, so path must outlive the
        // editor's use of it.
        editor->SaveSysteem = [&] { return path; };
        editor->SaveAs_Click();
        QVERIFY(sink.Shown.empty());
        QCOMPARE(descriptionLine(readFile(path)), description);

        // Typed text reaches the caption and the file as UTF-8.
        editor->Description->setText(shown + QStringLiteral(u" – 2"));
        // Checked before Save_Click: the edit reaches the main window's scale as soon as the text
        // changes.
        QCOMPARE(m.Temperaments().InForce().Description,
                 QByteArray("Temp\xC3\xA9rament \xE2\x80\x9Cordinaire\xE2\x80\x9D \xE2\x80\x93 2"));
        QVERIFY(m.windowTitle().endsWith(" - " + shown + QStringLiteral(u" – 2")));
        editor->Save_Click();
        QCOMPARE(descriptionLine(readFile(path)), m.Temperaments().InForce().Description);
        editor->close();
    }

    // Every file of the archive that loads goes through the editor and a save:
    // the description comes back byte for byte as the file has it, and the notes
    // as the saved lines say (exactly for a fraction, to the printed cents otherwise).
    void archiveThroughEditor()
    {
        QDir folder(QStringLiteral(VELMO_SCL_ARCHIVE));
        const QStringList names = folder.entryList({"*.scl"}, QDir::Files, QDir::Name);
        if (names.isEmpty())
            QSKIP("the Scala archive is not present");
        RecordingMessageSink sink;
        const QString out = Dir.filePath(QStringLiteral("archive.scl"));
        int loaded = 0, singleByte = 0;
        QStringList wrong;
        for (const QString& name : names) {
            const QString path = folder.filePath(name);
            ScalaIO scale;
            if (!scale.LoadScala(QFile::encodeName(path).constData()))
                continue;
            ++loaded;
            // Only the first 126 bytes are expected back. The cut counts bytes, so it can fall
            // inside a UTF-8 sequence, whose remaining bytes are then shown singly.
            const QByteArray expected = descriptionLine(readFile(path)).left(126);
            if (QByteArray(scale.ScaleDescription) != expected) {
                wrong << name + ": read as " + ScalaText::Show(scale.ScaleDescription);
                continue;
            }
            // Adds 1 when strict UTF-8 decoding gives another text, since fromUtf8 puts
            // replacement characters where the bytes are invalid.
            singleByte += ScalaText::Show(expected) != QString::fromUtf8(expected);

            Editor e(expected, out, scale.Ratios);
            e.W.Save_Click();
            const QByteArray written = readFile(out);
            ScalaIO back;
            if (!back.LoadScala(QFile::encodeName(out).constData())) {
                wrong << name + ": saved file does not load: " + back.GetLastError();
                continue;
            }
            if (QByteArray(back.ScaleDescription) != expected || descriptionLine(written) != expected)
                wrong << name + ": description came back as " + ScalaText::Show(back.ScaleDescription);
            const QList<QByteArray> lines = pitchLines(written);
            // Notes 1 to 11 are compared; the octave on the twelfth line is left out.
            for (int k = 1; k < 12; ++k) {
                const QByteArray word = lines[k - 1].simplified().split(' ').value(0);
                double model;
                bool exact = word.contains('/');
                if (exact) {
                    const QList<QByteArray> pq = word.split('/');
                    model = pq[0].toDouble() / pq[1].toDouble();
                    // A fraction counts as exact only if it lies within a millionth of a cent of
                    // the original note; otherwise the wider tolerance below applies.
                    exact = std::fabs(cents(model) - cents(scale.Ratios[k])) < 1e-6;
                } else {
                    model = std::pow(2.0, word.toDouble() / 1200.0);
                }
                // An exact fraction must load as the very same double as p divided by q. Otherwise
                // the note may be off by half a unit in the fifth decimal of a cent, plus a little
                // for rounding in the logarithm.
                const bool same = exact ? back.Ratios[k] == model
                                        : std::fabs(cents(back.Ratios[k]) - cents(scale.Ratios[k])) <= 0.000005 + 1e-9;
                if (!same)
                    wrong << name + QString(": note %1 came back as %2 cents, was %3")
                                        .arg(k)
                                        .arg(cents(back.Ratios[k]), 0, 'f', 9)
                                        .arg(cents(scale.Ratios[k]), 0, 'f', 9);
            }
        }
        qInfo("%d files loaded, %d of them with single-byte descriptions", loaded, singleByte);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
        QVERIFY(sink.Shown.empty());
        // Files that fail to load are skipped above, so without these lower bounds the test would
        // pass even if the loader refused nearly everything.
        QVERIFY(loaded > 900);
        QVERIFY(singleByte >= 29);
    }
};

// The moc output has to be included here because the Q_OBJECT class is defined in a source file,
// not in a header.
VELMO_TEST_WIDGETS_MAIN(TestScalaLetters)
#include "tst_scala_letters.moc"
