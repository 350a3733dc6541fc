/*
 * Checks the reading and writing of Scala scale files, the path helpers around them, the exchange
 * with Temperament and the measuring of intervals against pure ones. Most load tests build a file
 * text from twelve equal-tempered pitch lines with one line replaced, write it to a temporary
 * folder and compare the record after LoadScala. Save tests look at the bytes written and load
 * them into a second record. Tests that need tight limits or fewer rights run in a forked child,
 * whose exit status tells which step went wrong. A recording sink stands by in many tests to show
 * that the reader and writer put up no message themselves.
 */
#include "common/RecordingMessageSink.h"
#include "common/VelmoTest.h"
#include "scala/ScalaIO.h"
#include "scala/ScalaPath.h"
#include "scala/Temperament.h"
#include "tuning/IntervalDeviation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <grp.h>
#include <new>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The index is the number of semitones above C, as in ScalaIO::Ratios.
const char* const Names[12] = {"C", "Cs", "D", "Ds", "E", "F", "Fs", "G", "Gs", "A", "As", "H"};

QList<QByteArray> equalCents()
{
    QList<QByteArray> lines;
    for (int k = 1; k <= 11; ++k)
        lines << QByteArray::number(k * 100) + ".0";
    lines << "2/1";
    return lines;
}

// A Scala file: comment line 1 and 2, description on line 3, count on line 4,
// comment on line 5, pitch line k (0-based) on line 6 + k.
QByteArray scl(const QByteArray& description, const QList<QByteArray>& pitches = equalCents(),
               const QByteArray& count = " 12")
{
    QByteArray text = "! test.scl\n!\n" + description + "\n" + count + "\n!\n";
    for (const QByteArray& p : pitches)
        text += " " + p + "\n";
    return text;
}

QList<QByteArray> withPitch(int k, const QByteArray& line)
{
    QList<QByteArray> lines = equalCents();
    lines[k] = line;
    return lines;
}

// True when p and q have at most 19 digits and quotient is exactly p/q: then
// the model's rounding to double is the only one, even at a midpoint.
bool exactInLongDouble(const QByteArray& p, const QByteArray& q, long double quotient)
{
    // The largest number of 19 digits is just below 10^19 and fits in 64 bits, whose limit is
    // about 1.8 * 10^19, so toULongLong below cannot overflow.
    if (p.size() > 19 || q.size() > 19 || !(quotient > 0))
        return false;
    int exponent = 0;
    // Splits quotient into mantissa / 2^shift with a 64-bit whole mantissa. For 3/2, frexp gives
    // 0.75 and exponent 1, so mantissa is 3 * 2^62 and shift is 63.
    const long double fraction = std::frexp(quotient, &exponent);
    const auto mantissa = static_cast<unsigned long long>(std::ldexp(fraction, 64));
    const int shift = 64 - exponent;
    // With a shift of at most 63, p shifted left stays below 2^127 and fits in 128 bits. A
    // quotient below 1 needs a shift of 64 or more and is turned down.
    if (shift < 0 || shift > 63)
        return false;
    // Compares p / q with mantissa / 2^shift by cross-multiplying, so that no division can round.
    // For 3/2 both sides are 3 * 2^63.
    const unsigned __int128 left = static_cast<unsigned __int128>(p.toULongLong()) << shift;
    return left == static_cast<unsigned __int128>(mantissa) * q.toULongLong();
}

// Size of an interval on the scale where an octave is 1200: 2.0 gives 1200, 1.5 gives about
// 701.955. A ratio below 1 gives a negative size.
double cents(double ratio)
{
    return 1200.0 * std::log2(ratio);
}

// Replaces a file that already exists. The file is closed when the function returns, so a caller
// can read the content back at once.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A file that cannot be opened gives a text of its own, so that it does not compare equal to an
// empty file.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Fills the twelve notes from C = 1 upwards and leaves Ratios[12], the octave, as it was.
void setEqual(ScalaIO& scale)
{
    for (int k = 0; k < 12; ++k)
        scale.Ratios[k] = std::pow(2.0, k / 12.0);
}

const double JustRatios[12] = {1.0,       16.0 / 15, 9.0 / 8, 6.0 / 5, 5.0 / 4, 4.0 / 3,
                               45.0 / 32, 3.0 / 2,   8.0 / 5, 5.0 / 3, 9.0 / 5, 15.0 / 8};

// Runs body in a child process, whose exit status is returned: the limits it
// sets never reach this test process.
int inChild(const std::function<int()>& body)
{
    // The child leaves through _exit, which skips destructors and exit handlers. An ordinary exit
    // could run clean-up that belongs to the parent.
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives 100 plus the signal number, for instance 111 for signal 11,
    // which keeps it apart from the small codes that the bodies return.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// Scala files are judged here by the format's own reading, independent of
// ScalaIO: the first word of each pitch line is a ratio, a cents value or a whole
// number. Returns false for anything that is not twelve notes rising within the
// octave. *unusual tells that the program reads the file differently by design:
// lines of more than 127 characters are read in pieces, and a "/" anywhere in a
// line makes it a ratio.
bool twelveRisingNotes(const QByteArray& content, bool* unusual)
{
    QList<QByteArray> lines = content.split('\n');
    QList<QByteArray> read;
    for (QByteArray& line : lines) {
        // Files with CR LF must be judged like those with LF alone. The loop works on references,
        // so the lines in the list itself lose their CR.
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.startsWith('!'))
            read << line;
        // Fourteen lines that are not comments make a whole scale: the description, the count and
        // twelve pitches. What follows them does not matter.
        if (read.size() == 14)
            break;
    }
    *unusual = false;
    // Comment lines are measured too, because the rest of a long comment is read as a new line.
    // The line end takes part in the 127 characters of one piece, so a line of 127 characters is
    // already too long.
    for (const QByteArray& line : lines.mid(0, lines.indexOf(read.value(13)) + 1))
        *unusual = *unusual || line.size() > 126;
    if (read.size() < 14)
        return false;
    // Looks for a slash behind the first word. In "100.0 ! not 17/16" the first blank is at index
    // 5 and the slash comes later, so the two readings differ: 100 cents here, a ratio in the
    // program.
    for (int k = 0; k < 12; ++k) {
        const QByteArray line = read[2 + k].trimmed();
        const qsizetype blank = line.indexOf(' ');
        *unusual = *unusual || (blank >= 0 && line.indexOf('/', blank) >= 0);
    }
    bool ok = false;
    // Only the first word counts, so "12 notes" passes as 12.
    const QByteArray countWord = read[1].simplified().split(' ').value(0);
    if (countWord.toInt(&ok) != 12 || !ok)
        return false;
    double previous = 1.0;
    for (int k = 0; k < 12; ++k) {
        const QByteArray word = read[2 + k].simplified().split(' ').value(0);
        double value = 0;
        // The kind of value is chosen by its signs: "3/2" is the ratio 1.5, "701.955" is
        // 2^(701.955 / 1200), also about 1.5, and "2" is the ratio 2.
        if (word.contains('/')) {
            const QList<QByteArray> parts = word.split('/');
            value = parts.value(0).toDouble() / parts.value(1).toDouble();
        } else if (word.contains('.')) {
            value = std::pow(2.0, word.toDouble(&ok) / 1200.0);
        } else {
            value = word.toDouble(&ok);
        }
        // Written as a negation so that a value that is not a number fails as well, as 0/0 does. A
        // denominator of 0 below a positive number gives infinity, which the upper limit catches.
        // The limit lies a little above 2 for octaves given in rounded cents.
        if (!(value > previous) || value > 2.000001)
            return false;
        previous = value;
    }
    // previous now holds the twelfth pitch, which has to be the octave itself.
    return std::fabs(previous - 2.0) <= 0.000001;
}

}

// Dir lives as long as the test object, so files written by one test are still there for the next.
// Tests that look for leftovers therefore filter by name instead of expecting an empty folder.
class TestScala : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;

    // Writes content below Dir and returns its path. Calls without a name share t.scl, so each one
    // overwrites the file of the call before. It stands above the slots, so Qt Test does not run
    // it as a test.
    QString file(const QByteArray& content, const QString& name = "t.scl")
    {
        const QString path = Dir.filePath(name);
        writeFile(path, content);
        return path;
    }

private slots:
    void newRecordIsCleared()
    {
        // The record is built on memory filled with 0x5A. A field that the constructor forgot
        // would keep that pattern, while fresh memory might happen to be zero and hide it.
        alignas(ScalaIO) unsigned char raw[sizeof(ScalaIO)];
        std::memset(raw, 0x5A, sizeof raw);
        ScalaIO* scale = new (raw) ScalaIO;
        QCOMPARE(scale->ScaleDescription[0], '\0');
        QCOMPARE(scale->IsUserscale, false);
        for (double r : scale->Ratios)
            QCOMPARE(r, 0.0);
        QCOMPARE(scale->GetLastError(), "");
        // An object built in given memory is not released with delete, so its destructor is called
        // by hand.
        scale->~ScalaIO();
    }

    void load_data()
    {
        // An empty error means that the load succeeds; otherwise it is the exact text of
        // GetLastError. The description and userscale columns hold for failed loads too. load()
        // sets them to "kept" and true beforehand, so those values mean that the reader left the
        // fields alone.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QByteArray>("description");
        QTest::addColumn<bool>("userscale");

        const QByteArray d126(126, 'd');
        QTest::newRow("octave 2/1") << scl("Evenredig") << "" << QByteArray("Evenredig") << false;
        QTest::newRow("octave 1200.0") << scl("x", withPitch(11, "1200.0")) << "" << QByteArray("x") << false;
        QTest::newRow("octave 2") << scl("x", withPitch(11, "2")) << "" << QByteArray("x") << false;
        // An octave that is off is reported by its size in cents instead of being rounded to 2:
        // even 0.001 cent is too much. 3/1 measures 1200 * log2(3) = 1901.955 cents.
        QTest::newRow("octave 1199.999") << scl("x", withPitch(11, "1199.999")) << "octave is 1199.999 cents"
                                         << QByteArray("x") << false;
        QTest::newRow("octave 3/1") << scl("x", withPitch(11, "3/1")) << "octave is 1901.955 cents" << QByteArray("x")
                                    << false;
        // The slash in the remark turns the whole line into a ratio, so 100.0 no longer means
        // cents and the note lands above the octave.
        QTest::newRow("slash in trailing comment") << scl("x", withPitch(0, "100.0 ! not 17/16"))
                                                   << "line 6: note Cs exceeds the octave" << QByteArray("x") << false;
        QTest::newRow("ratio with cents comment")
            << scl("x", withPitch(6, "3/2  (701.955)")) << "" << QByteArray("x") << false;
        // An empty line is not skipped like a comment. It takes the place of a pitch and gives a
        // note that does not lie above C.
        QTest::newRow("blank pitch line")
            << scl("x", withPitch(0, "")) << "line 6: notes do not rise (Cs is not above C)" << QByteArray("x")
            << false;
        QTest::newRow("notes fall") << scl("x", withPitch(1, "100.0"))
                                    << "line 7: notes do not rise (D is not above Cs)" << QByteArray("x") << false;
        QTest::newRow("note above octave")
            << scl("x", withPitch(3, "5/2")) << "line 9: note E exceeds the octave" << QByteArray("x") << false;
        QTest::newRow("denominator 0") << scl("x", withPitch(8, "5/0")) << "line 14: denominator is 0"
                                       << QByteArray("x") << false;
        // Comment lines may stand anywhere, also among the pitches and after the last one, and do
        // not count as pitches. "400." shows that a point without decimals is enough to mean
        // cents.
        QTest::newRow("comments between")
            << QByteArray("!a\n!b\nComments\n!c\n!\n12\n!d\n100.0\n!e\n!f\n200.0\n300.0\n400.\n500.\n600.\n700.\n"
                          "!g\n800.\n900.\n1000.\n1100.\n!h\n2/1\n!after\n")
            << "" << QByteArray("Comments") << false;
        QTest::newRow("count 7") << scl("x", equalCents(), "7") << "note count is 7, not 12" << QByteArray("x")
                                 << false;
        QTest::newRow("count 13") << scl("x", equalCents(), "13") << "note count is 13, not 12" << QByteArray("x")
                                  << false;
        QTest::newRow("count 24") << scl("x", equalCents(), " 24") << "note count is 24, not 12" << QByteArray("x")
                                  << false;
        // The count is decimal in spite of its leading zero; read as octal, 012 would be 10.
        QTest::newRow("count 012") << scl("x", equalCents(), "012") << "" << QByteArray("x") << false;
        QTest::newRow("count 12 notes") << scl("x", equalCents(), "12 notes") << "" << QByteArray("x") << false;
        QTest::newRow("description 126") << scl(d126) << "" << d126 << false;
        // One piece of a line holds 127 characters, line end included. With 127 characters of text
        // the line end is left over and is taken for the next line, so the count is read from an
        // empty line and becomes 0. A description of 126 still fits together with its line end.
        QTest::newRow("description 127") << scl(d126 + "e") << "note count is 0, not 12" << d126 << false;
        QTest::newRow("description 300") << scl(QByteArray(300, 'd')) << "note count is 0, not 12" << d126 << false;
        QTest::newRow("empty description") << scl("") << "" << QByteArray() << false;
        QTest::newRow("marker on line 1")
            << "! VelmoUserscale\n!\nx\n12\n" + equalCents().join('\n') << "" << QByteArray("x") << false;
        QTest::newRow("marker on line 2")
            << "! x.scl\n! VelmoUserscale\n!\nx\n12\n" + equalCents().join('\n') << "" << QByteArray("x") << true;
        QTest::newRow("marker in description")
            << "!\nx VelmoUserscale\n12\n" + equalCents().join('\n') << "" << QByteArray("x VelmoUserscale") << true;
        QTest::newRow("marker in first-line description")
            << "x VelmoUserscale\n12\n" + equalCents().join('\n') << "" << QByteArray("x VelmoUserscale") << false;
        // The intended description is a comment to the reader, so each later line moves up one
        // role: " 12" becomes the description and the first pitch, 100.0, the count.
        QTest::newRow("description with !") << scl("!x") << "note count is 100, not 12" << QByteArray(" 12") << false;
        // When blanks lead up to a "!", one blank is taken off, which undoes the blank that
        // SaveScala puts before such a description. Blanks before other text stay, and so does a
        // tab.
        QTest::newRow("blank before !") << scl(" !x") << "" << QByteArray("!x") << false;
        QTest::newRow("blanks before !") << scl("   ! x") << "" << QByteArray("  ! x") << false;
        QTest::newRow("blank before text") << scl(" x!") << "" << QByteArray(" x!") << false;
        QTest::newRow("tab before !") << scl("\t!x") << "" << QByteArray("\t!x") << false;
        // The message repeats the digits themselves without leading zeros, so a count too large
        // for an integer type is still shown in full.
        QTest::newRow("count of 23 digits")
            << scl("x", equalCents(), "00099999999999999999999999") << "note count is 99999999999999999999999, not 12"
            << QByteArray("x") << false;
        QTest::newRow("count -12") << scl("x", equalCents(), "-12") << "note count is -12, not 12" << QByteArray("x")
                                   << false;
        // In 64-bit arithmetic this number would wrap around to exactly 12 and let the file
        // through.
        QTest::newRow("count 12 of 2^64 + 12")
            << scl("x", equalCents(), "18446744073709551628") << "note count is 18446744073709551628, not 12"
            << QByteArray("x") << false;
        QTest::newRow("denominator 000") << scl("x", withPitch(8, "5/000")) << "line 14: denominator is 0"
                                         << QByteArray("x") << false;
        QTest::newRow("no denominator") << scl("x", withPitch(8, "5/")) << "line 14: no denominator behind the \"/\""
                                        << QByteArray("x") << false;
        // Both numbers have 21 digits and exceed 64 bits. The ratio is about 1.0679 or 114 cents,
        // between C and D at 200 cents. In the next row 1.00000000000000000001 comes after Cs at
        // 100 cents, so the notes fall.
        QTest::newRow("long ratio that rises")
            << scl("x", withPitch(0, "106787630248916094067/100000000000000000000")) << "" << QByteArray("x") << false;
        QTest::newRow("long ratios that fall")
            << scl("x", withPitch(1, "100000000000000000001/100000000000000000000"))
            << "line 7: notes do not rise (D is not above Cs)" << QByteArray("x") << false;
        // 3 * 10^59 / (2 * 10^59) is 1.5, a proper G between Fs and Gs.
        QTest::newRow("60-digit ratio") << scl("x",
                                               withPitch(6, "3" + QByteArray(59, '0') + "/2" + QByteArray(59, '0')))
                                        << "" << QByteArray("x") << false;
        // A CR is dropped only as part of the line end; inside a line, as in the next row, it
        // stays in the text.
        QTest::newRow("CR LF") << scl("Windows").replace("\n", "\r\n") << "" << QByteArray("Windows") << false;
        QTest::newRow("lone CR kept") << scl("a\rb") << "" << QByteArray("a\rb") << false;
        // The line has 200 characters. The first 127, the "!" and 126 letters, are skipped as a
        // comment; the other 73 letters start a piece without "!" and become the description.
        QTest::newRow("long comment runs on")
            << "!" + QByteArray(199, 'a') + "\n12\n" + equalCents().join('\n') << "" << QByteArray(73, 'a') << false;
        QTest::newRow("long comment counts as three lines") << "!\nx\n12\n" + QByteArray(300, '!') + "\n100.0\n5/0\n"
                                                            << "line 8: denominator is 0" << QByteArray("x") << false;
        QTest::newRow("giant line") << "!\n" + QByteArray(1 << 20, 'd') << "note count is 0, not 12" << d126 << false;
        // With nothing to read, the old description and flag both stay. In the next row the marker
        // in the comment sets the flag although the load fails.
        QTest::newRow("empty file") << QByteArray() << "file is empty" << QByteArray("kept") << true;
        QTest::newRow("only comments") << QByteArray("! a\n! VelmoUserscale\n") << "no description line"
                                       << QByteArray("kept") << true;
        QTest::newRow("no count") << QByteArray("!\ndesc\n!\n") << "no note count line" << QByteArray("desc") << false;
        QTest::newRow("five pitch lines")
            << scl("x", equalCents().mid(0, 5)) << "file ends after 5 of 12 pitch lines" << QByteArray("x") << false;
    }

    void load()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        QFETCH(QByteArray, description);
        QFETCH(bool, userscale);

        RecordingMessageSink sink;
        ScalaIO scale;
        // Values that differ from those of a new record, so that the check can tell a field that
        // was cleared from one that was left alone.
        std::strcpy(scale.ScaleDescription, "kept");
        scale.IsUserscale = true;
        const bool loaded = scale.LoadScala(file(content).toLocal8Bit().constData());
        QCOMPARE(QString(scale.GetLastError()), error);
        QCOMPARE(loaded, error.isEmpty());
        QCOMPARE(QByteArray(scale.ScaleDescription), description);
        QCOMPARE(scale.IsUserscale, userscale);
        QCOMPARE(scale.GetFailure(), error.isEmpty() ? ScalaIO::None : ScalaIO::NotAScale);
        QVERIFY(sink.Shown.empty());
        if (loaded) {
            // C is not in the file, so the reader has to supply the 1.0. The other notes must rise
            // strictly, since two equal notes count as a failure.
            QCOMPARE(scale.Ratios[0], 1.0);
            for (int k = 1; k < 12; ++k)
                QVERIFY(scale.Ratios[k] > scale.Ratios[k - 1] && scale.Ratios[k] <= 2.0);
        }
    }

    void pitchValues()
    {
        ScalaIO scale;
        QList<QByteArray> lines = equalCents();
        // Each replaced line tries one liberty of the format: a remark behind a ratio, leading
        // blanks with a plus sign, a ratio beside cents lines, and a point behind a denominator,
        // which must not turn the ratio into cents. Index k sets note k + 1.
        lines[0] = "16/15 ! just";
        lines[1] = "  +200.5";
        lines[2] = "6/5";
        lines[6] = "701.955";
        lines[7] = "8/5.";
        QVERIFY(scale.LoadScala(file(scl("v", lines)).toLocal8Bit().constData()));
        QCOMPARE(scale.Ratios[1], 16.0 / 15.0);
        QVERIFY(std::fabs(scale.Ratios[2] / std::pow(2.0, 200.5 / 1200) - 1.0) < 1e-12);
        QCOMPARE(scale.Ratios[3], 6.0 / 5.0);
        // 701.955 is the size of 3/2 rounded to three decimals, so the result is about 5e-10 away
        // from 1.5 and needs a wider tolerance than the line with 200.5.
        QVERIFY(std::fabs(scale.Ratios[7] / 1.5 - 1.0) < 1e-9);
        QCOMPARE(scale.Ratios[8], 1.6);
        QVERIFY(std::fabs(cents(scale.Ratios[11]) - 1100.0) < 1e-9);
    }

    void failedLoadLeavesRecord_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("description");
        QTest::addColumn<bool>("userscale");
        QTest::addColumn<QList<double>>("ratios");

        // The twelve numbers that the test puts into Ratios beforehand. A slot that still shows
        // its old number was not written by the failed load.
        const QList<double> old{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        const QByteArray marked = "! f\n! VelmoUserscale\n";
        QTest::newRow("missing") << QByteArray("<none>") << QByteArray("old") << false << old;
        QTest::newRow("empty") << QByteArray() << QByteArray("old") << false << old;
        QTest::newRow("only comments") << marked << QByteArray("old") << true << old;
        QTest::newRow("count 7") << marked + "new\n7\n" << QByteArray("new") << true << old;
        // Pitches are first stored from slot 0 on, as they come: 3/2, 2/1 and 1200.0 give 1.5, 2
        // and 2 in the first three slots, and the other nine keep their old numbers.
        QTest::newRow("ends among pitches")
            << marked + "new\n12\n3/2\n2/1\n1200.0\n"
            << QByteArray("new") << true << QList<double>{1.5, 2, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        // The line with the denominator 0 stores nothing, so slot 1 keeps its old 2.
        QTest::newRow("denominator 0") << marked + "new\n12\n3/2\n1/0\n"
                                       << QByteArray("new") << true
                                       << QList<double>{1.5, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        // The twelfth pitch is 13 instead of the octave. That is found while the pitches still
        // stand in slots 0 to 11, before C gets its place, so slot 0 holds 2.
        QTest::newRow("bad octave") << marked + "new\n12\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n"
                                    << QByteArray("new") << true
                                    << QList<double>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
        // Here the octave is right, so the pitches have moved up one slot, C has become 1 and the
        // octave has dropped out before the order of the notes is tested. The record keeps that
        // state.
        QTest::newRow("not rising") << marked + "new\n12\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n2\n"
                                    << QByteArray("new") << true
                                    << QList<double>{1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    }

    void failedLoadLeavesRecord()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, description);
        QFETCH(bool, userscale);
        QFETCH(QList<double>, ratios);

        RecordingMessageSink sink;
        ScalaIO scale;
        std::strcpy(scale.ScaleDescription, "old");
        // Fills slot 12 as well, to show further down that a failed load does not touch it.
        for (int k = 0; k < 13; ++k)
            scale.Ratios[k] = k + 1;
        const QString path = content == "<none>" ? Dir.filePath("none.scl") : file(content);
        QVERIFY(!scale.LoadScala(path.toLocal8Bit().constData()));
        QCOMPARE(QByteArray(scale.ScaleDescription), description);
        QCOMPARE(scale.IsUserscale, userscale);
        for (int k = 0; k < 12; ++k)
            QCOMPARE(scale.Ratios[k], ratios[k]);
        QCOMPARE(scale.Ratios[12], 13.0);
        QCOMPARE(scale.GetFailure(), content == "<none>" ? ScalaIO::CannotOpen : ScalaIO::NotAScale);
        QCOMPARE(QString::fromLocal8Bit(scale.GetFailedPath()), path);
        QVERIFY(sink.Shown.empty());
    }

    // The reader says what failed and where, and leaves showing it to its caller.
    void unopenableFileIsReported()
    {
        RecordingMessageSink sink;
        ScalaIO scale;
        const QByteArray missing = Dir.filePath("missing.scl").toLocal8Bit();
        // This path is far longer than the system accepts and also than FailedPath, so the record
        // can only keep its beginning; the check below cuts the expected path to the same length.
        const QByteArray longPath = "/tmp/" + QByteArray(20000, 'x') + ".scl";
        // Uses a plain file as if it were a folder, which makes the opening fail although the
        // first part of the path exists.
        const QByteArray throughFile = file(scl("x")).toLocal8Bit() + "/x.scl";
        // A folder is among the paths because Linux lets it be opened for reading and fails only
        // at the first read. It must still be reported as a file that cannot be opened.
        for (const QByteArray& path : {missing, Dir.path().toLocal8Bit(), longPath, throughFile}) {
            sink.Clear();
            QVERIFY(!scale.LoadScala(path.constData()));
            QCOMPARE(QString(scale.GetLastError()), QString("cannot open file"));
            QCOMPARE(scale.GetFailure(), ScalaIO::CannotOpen);
            QCOMPARE(QByteArray(scale.GetFailedPath()), path.left(sizeof scale.FailedPath - 1));
            QVERIFY(sink.Shown.empty());
        }
        // A load that succeeds has to wipe the failure and the path left by the one before.
        QVERIFY(scale.LoadScala(file(scl("x")).toLocal8Bit().constData()));
        QCOMPARE(scale.GetFailure(), ScalaIO::None);
        QCOMPARE(QByteArray(scale.GetFailedPath()), QByteArray());
    }

    // Root reads any folder, so the check runs as nobody in a child process.
    void scaleInUnreadableFolderIsReported()
    {
        QTemporaryDir dir;
        // A temporary folder is open to its owner alone. Others get the right to pass through it,
        // or the child could not even reach the readable file after giving up its rights.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner | QFileDevice::ExeOther));
        const QString open = dir.filePath("open");
        const QString locked = dir.filePath("locked");
        QVERIFY(QDir().mkpath(open) && QDir().mkpath(locked));
        QVERIFY(writeFile(open + "/x.scl", scl("x")) && writeFile(locked + "/x.scl", scl("x")));
        QVERIFY(QFile::setPermissions(open, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                QFileDevice::ReadOther | QFileDevice::ExeOther));
        QVERIFY(QFile::setPermissions(open + "/x.scl", QFileDevice::ReadOther | QFileDevice::ReadOwner));
        // Takes the rights from the owner too, so the folder is also closed when the tests run as
        // an ordinary user and the child does not change its identity.
        QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));
        const QByteArray readable = (open + "/x.scl").toLocal8Bit();
        const QByteArray unreadable = (locked + "/x.scl").toLocal8Bit();
        const int status = inChild([&] {
            // The order matters: once the user id is given up, the process may no longer change
            // its groups. Status 3 means that the rights could not be dropped, so nothing was
            // tested.
            if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
                return 3;
            RecordingMessageSink sink;
            ScalaIO scale;
            // The readable file comes first as a control. Without it, a child that can read
            // nothing at all would seem to pass.
            if (!scale.LoadScala(readable.constData()) || !sink.Shown.empty())
                return 4;
            if (scale.LoadScala(unreadable.constData()) || std::strcmp(scale.GetLastError(), "cannot open file") != 0)
                return 5;
            return sink.Shown.empty() && scale.GetFailure() == ScalaIO::CannotOpen &&
                           scale.GetFailedPath() == unreadable.toStdString()
                       ? 0
                       : 1;
        });
        // Gives the rights back before the check, which may return early; the temporary folder
        // needs them to remove its content.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(status, 0);
    }

    void pitchLines_data()
    {
        // ratio is the note's ratio to C and line the exact text. Ratios of small whole numbers
        // are written as such with their cents in brackets, others in cents alone. The name starts
        // at column 20 in both forms.
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("note");
        QTest::addColumn<QString>("line");

        QTest::newRow("16/15") << 16.0 / 15 << 1 << "  16/15             Cs        (   111.73129)";
        QTest::newRow("9/8") << 9.0 / 8 << 2 << "  9/8               D         (   203.91000)";
        QTest::newRow("3/2") << 1.5 << 7 << "  3/2               G         (   701.95500)";
        QTest::newRow("15/8") << 15.0 / 8 << 11 << "  15/8              H         (  1088.26871)";
        QTest::newRow("unison is 2/2") << 1.0 << 1 << "  2/2               Cs        (     0.00000)";
        QTest::newRow("equal Cs") << std::pow(2.0, 1 / 12.0) << 1 << "     100.00000      Cs";
        QTest::newRow("equal G") << std::pow(2.0, 7 / 12.0) << 7 << "     700.00000      G";
        // The ratio of 0 is not used: for note 12 MakeScalaLine first sets Ratios[12] to twice C,
        // which gives 2/1 whatever stood there.
        QTest::newRow("octave") << 0.0 << 12 << "  2/1               C         (  1200.00000)";
        // Values that no scale would hold, chosen for their width and form: log2(1e-300) * 1200 is
        // about -1195894.11416. They must still keep the name in its column.
        QTest::newRow("tiny ratio") << 1e-300 << 3 << "  -1195894.11416    Ds";
        QTest::newRow("zero ratio") << 0.0 << 4 << "          -inf      E";
        QTest::newRow("nan ratio") << std::nan("") << 5 << "           nan      F";
        QTest::newRow("huge ratio") << 1e300 << 6 << "  1195894.11416     Fs";
        // 2^-30 is 2 / 2^31, which is 2/2147483648, and lies 30 octaves of 1200 cents below C.
        // This is the longest ratio here and the line still has 44 characters.
        QTest::newRow("large denominator")
            << std::ldexp(1.0, -30) << 9 << "  2/2147483648      A         (-36000.00000)";
    }

    void pitchLines()
    {
        QFETCH(double, ratio);
        QFETCH(int, note);
        QFETCH(QString, line);

        ScalaIO scale;
        // C is set to 3 instead of 1, so a line computed from the ratio itself and not from its
        // quotient with C would come out wrong.
        scale.Ratios[0] = 3.0;
        scale.Ratios[note] = 3.0 * ratio;
        char buffer[80];
        std::memset(buffer, '#', sizeof buffer);
        scale.MakeScalaLine(note, buffer);
        QCOMPARE(QString(buffer), line);
        QVERIFY(std::strlen(buffer) <= 44);
        // At most 44 characters and the closing zero may be written, which is bytes 0 to 44. The
        // 35 bytes behind them must still hold the fill character.
        QVERIFY(QByteArray(buffer + 45, 35) == QByteArray(35, '#'));
    }

    void pitchLineOfCAndOutOfRange()
    {
        ScalaIO scale;
        char buffer[48] = "untouched";
        // Note numbers run from 0 to 12. Outside that range the buffer stays as it was, so a
        // caller must not count on a fresh text.
        scale.MakeScalaLine(-1, buffer);
        scale.MakeScalaLine(13, buffer);
        QCOMPARE(buffer, "untouched");
        // The ratios of this new record are still 0, so the line of C cannot come from a division
        // by C: it is fixed at 1/1.
        scale.MakeScalaLine(0, buffer);
        QCOMPARE(buffer, "  1/1               C         (     0.00000)");
        scale.Ratios[0] = 1.25;
        // Writing the octave line also changes the record: Ratios[12] becomes twice C, here 2 *
        // 1.25.
        scale.MakeScalaLine(12, buffer);
        QCOMPARE(scale.Ratios[12], 2.5);
    }

    void savedFile_data()
    {
        QTest::addColumn<bool>("userscale");
        QTest::addColumn<QByteArray>("description");
        QTest::addColumn<bool>("just");
        QTest::newRow("just, marked") << true << QByteArray("Rein: zuiver & <alles>") << true;
        QTest::newRow("equal, plain, empty description") << false << QByteArray() << false;
    }

    void savedFile()
    {
        QFETCH(bool, userscale);
        QFETCH(QByteArray, description);
        QFETCH(bool, just);

        RecordingMessageSink sink;
        ScalaIO scale;
        scale.IsUserscale = userscale;
        // The extra byte copies the closing zero, which a QByteArray has behind its data even when
        // it is empty.
        std::memcpy(scale.ScaleDescription, description.constData(), description.size() + 1);
        if (just)
            std::copy(JustRatios, JustRatios + 12, scale.Ratios);
        else
            setEqual(scale);
        const QString path = Dir.filePath("Evenredig.scl");
        QVERIFY(scale.SaveScala(path.toLocal8Bit().constData()));
        QVERIFY(sink.Shown.empty());

        const QByteArray text = readFile(path);
        QVERIFY(text.endsWith("\r\n"));
        // Equal counts prove that each line feed follows a CR, so no line ends in a bare LF.
        QCOMPARE(text.count('\n'), text.count("\r\n"));
        QList<QByteArray> lines = text.split('\n');
        // The text ends with a line end, so the split leaves an empty piece behind it.
        lines.removeLast();
        for (QByteArray& line : lines)
            line.chop(1);

        // The line with the date stands at index 2, or at 3 when the marker line comes before it.
        // It changes with each run, so it is copied into the expected lines and its form is
        // checked on its own.
        const QByteArray dateLine = lines.value(userscale ? 3 : 2);
        QList<QByteArray> expected{"! Evenredig.scl"};
        if (userscale)
            expected << "! VelmoUserscale";
        expected << "!" << dateLine << "!" << description << "!"
                 << "  12"
                 << "!";
        // The numbers of date and time carry no leading zeros, and the last one, behind the point,
        // has one to three digits.
        QVERIFY2(QRegularExpression("^! This file is generated by Velmo rev 8 on "
                                    "(1[0-2]|[1-9])/([1-9]|[12][0-9]|3[01])/20[0-9][0-9] at "
                                    "(1?[0-9]|2[0-3]):[1-5]?[0-9]:[1-5]?[0-9]\\.[1-9]?[0-9]?[0-9]\\.$")
                     .match(QString::fromLatin1(dateLine))
                     .hasMatch(),
                 dateLine.constData());
        // Ratios with their cents to five decimals; equal temperament in cents alone.
        const QList<QByteArray> justLines{
            "  16/15             Cs        (   111.73129)", "  9/8               D         (   203.91000)",
            "  6/5               Ds        (   315.64129)", "  5/4               E         (   386.31371)",
            "  4/3               F         (   498.04500)", "  45/32             Fs        (   590.22372)",
            "  3/2               G         (   701.95500)", "  8/5               Gs        (   813.68629)",
            "  5/3               A         (   884.35871)", "  9/5               As        (  1017.59629)",
            "  15/8              H         (  1088.26871)", "  2/1               C         (  1200.00000)"};
        const QList<QByteArray> equalLines{
            "     100.00000      Cs", "     200.00000      D",  "     300.00000      Ds",
            "     400.00000      E",  "     500.00000      F",  "     600.00000      Fs",
            "     700.00000      G",  "     800.00000      Gs", "     900.00000      A",
            "    1000.00000      As", "    1100.00000      H",  "  2/1               C         (  1200.00000)"};
        expected << (just ? justLines : equalLines);
        QCOMPARE(lines, expected);
        QCOMPARE(lines.last(), QByteArray("  2/1               C         (  1200.00000)"));
        // The pitch lines are the last twelve, so note i stands at size - 13 + i. Lines with a
        // ratio have a fixed width of 44, while cents lines end right behind the name, at 21 or 22
        // characters.
        for (int i = 1; i <= 11; ++i) {
            const QByteArray& line = lines[lines.size() - 13 + i];
            QCOMPARE(line.size(), just ? 44 : 20 + qsizetype(std::strlen(Names[i])));
            QCOMPARE(line.mid(20, 2).trimmed(), QByteArray(Names[i]));
        }

        ScalaIO back;
        QVERIFY(back.LoadScala(path.toLocal8Bit().constData()));
        QCOMPARE(QByteArray(back.ScaleDescription), description);
        QCOMPARE(back.IsUserscale, userscale);
        // A scale of ratios comes back as those ratios. Cents are written with five decimals, so
        // they may be off by half a unit of the last one, 0.000005, plus a little for the
        // arithmetic.
        for (int k = 0; k < 12; ++k) {
            if (just)
                QCOMPARE(back.Ratios[k], JustRatios[k]);
            else
                QVERIFY(std::fabs(cents(back.Ratios[k]) - cents(scale.Ratios[k])) <= 0.000005 + 1e-9);
        }
        // The saved file must be writable for its owner and readable for everybody, not private as
        // temporary files usually are. The User flags repeat what the current user may do.
        QCOMPARE(QFileInfo(path).permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                             QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                             QFileDevice::ReadGroup | QFileDevice::ReadOther);
        // Hidden files have to be listed explicitly, since names with a leading point are
        // otherwise left out. A temporary file that remained would show up here.
        QCOMPARE(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden).filter(".velmo-"), QStringList());
    }

    // Whatever the description, a saved file loads back with it; one that would
    // read as a comment is written behind a blank.
    void descriptionRoundTrip_data()
    {
        // line is what the file holds, and stored is what the record holds both after saving and
        // after loading. They differ by one blank when the description would read as a comment.
        QTest::addColumn<QByteArray>("description");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("stored");

        // The "!" and 124 letters make 125 characters. With the blank added in front that is 126,
        // the longest description line that the reader takes whole.
        const QByteArray b125 = "!" + QByteArray(124, 'b');
        QTest::newRow("!") << QByteArray("!") << QByteArray(" !") << QByteArray("!");
        QTest::newRow("!x") << QByteArray("!x") << QByteArray(" !x") << QByteArray("!x");
        QTest::newRow("! VelmoUserscale")
            << QByteArray("! VelmoUserscale") << QByteArray(" ! VelmoUserscale") << QByteArray("! VelmoUserscale");
        // Already starts with a blank, yet gets a second one, because the reader takes one blank
        // away before a "!".
        QTest::newRow("blank, !") << QByteArray(" !x") << QByteArray("  !x") << QByteArray(" !x");
        QTest::newRow("blanks, !") << QByteArray("   !") << QByteArray("    !") << QByteArray("   !");
        QTest::newRow("! inside") << QByteArray("a ! b") << QByteArray("a ! b") << QByteArray("a ! b");
        QTest::newRow("blank first") << QByteArray(" x") << QByteArray(" x") << QByteArray(" x");
        // A line that starts with a tab is not a comment, and the reader takes nothing off it, so
        // no blank is added.
        QTest::newRow("tab, !") << QByteArray("\t!") << QByteArray("\t!") << QByteArray("\t!");
        QTest::newRow("single-byte !") << QByteArray("!Temp\xE9rament") << QByteArray(" !Temp\xE9rament")
                                       << QByteArray("!Temp\xE9rament");
        QTest::newRow("! of 125") << b125 << " " + b125 << b125;
        QTest::newRow("! of 126 is cut") << b125 + "c"
                                         << " " + b125 << b125;
        // The description has 126 bytes, and 127 with the blank. One byte must go, but that would
        // split the last character, which has two in UTF-8, so both are dropped and 124 bytes
        // remain.
        QTest::newRow("! of 126 is cut between characters")
            << "!" + QByteArray(123, 'b') + "\xC3\xA9"
            << " !" + QByteArray(123, 'b') << "!" + QByteArray(123, 'b');
        // The last byte looks like the start of a longer UTF-8 character. The text needs no
        // cutting, so this byte must stay.
        QTest::newRow("single-byte 126 stays")
            << QByteArray(125, 'd') + "\xE9" << QByteArray(125, 'd') + "\xE9" << QByteArray(125, 'd') + "\xE9";
        QTest::newRow("127 is cut") << QByteArray(127, 'd') << QByteArray(126, 'd') << QByteArray(126, 'd');
    }

    void descriptionRoundTrip()
    {
        QFETCH(QByteArray, description);
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, stored);

        RecordingMessageSink sink;
        ScalaIO scale;
        // Only the bytes of the description are copied, without a closing zero, so the field is
        // zeroed first.
        std::memset(scale.ScaleDescription, 0, sizeof scale.ScaleDescription);
        std::memcpy(scale.ScaleDescription, description.constData(), std::size_t(description.size()));
        setEqual(scale);
        const QString path = Dir.filePath("bang.scl");
        QVERIFY(scale.SaveScala(path.toLocal8Bit().constData()));
        // Saving also cuts the description in the record itself, so that record and file agree
        // afterwards.
        QCOMPARE(QByteArray(scale.ScaleDescription), stored);
        QList<QByteArray> lines = readFile(path).split('\n');
        // The record has no marker, so the description is the fifth line, behind the name, an
        // empty comment, the date and another empty comment.
        QCOMPARE(lines.value(4), line + "\r");

        ScalaIO back;
        QVERIFY2(back.LoadScala(path.toLocal8Bit().constData()), back.GetLastError());
        QCOMPARE(QByteArray(back.ScaleDescription), stored);
        // The reader looks for the marker in the description line too.
        QCOMPARE(back.IsUserscale, stored.contains("VelmoUserscale"));
        QVERIFY(sink.Shown.empty());
    }

    // Ratios of whole numbers beyond 64 bits are read exactly: each note is the
    // quotient of the two numbers rounded once to double. The model computes it
    // in long double, which decides the rounding unless the quotient lies within
    // a few long-double steps of a midpoint between two doubles.
    void atomSchisma()
    {
        const QString path = QStringLiteral(VELMO_SCL_ARCHIVE) + "/atomschis.scl";
        if (!QFile::exists(path))
            QSKIP("the Scala archive is not present");
        // Collects the lines that are not comments: index 0 is the description, 1 the count, and
        // the pitch of note k stands at 1 + k.
        QList<QByteArray> words;
        for (const QByteArray& line : readFile(path).split('\n'))
            if (!line.startsWith('!'))
                words << line.trimmed();
        QCOMPARE(words.value(1), QByteArray("12"));

        ScalaIO scale;
        QVERIFY2(scale.LoadScala(path.toLocal8Bit().constData()), scale.GetLastError());
        int beyond64 = 0;
        for (int k = 1; k < 12; ++k) {
            const QList<QByteArray> pq = words[1 + k].split('/');
            QCOMPARE(pq.size(), 2);
            // Counts the ratios with a number of 20 digits or more. The last check asks for at
            // least three, or the file would not try the long numbers at all.
            beyond64 += pq[0].size() > 19 || pq[1].size() > 19;
            const long double exact =
                std::strtold(pq[0].constData(), nullptr) / std::strtold(pq[1].constData(), nullptr);
            const double model = double(exact);
            // The two neighbours of model. Halfway to either of them the rounding to double tips
            // over, so there a tiny error in the long double could give the wrong neighbour.
            const long double below = std::nextafter(model, 0.0), above = std::nextafter(model, 4.0);
            // Eight steps of long double leave room for the rounding of the two numbers and of
            // their division. A quotient closer to a midpoint is accepted only if
            // exactInLongDouble proves it free of error.
            const long double margin = 8 * (std::nextafterl(exact, 4.0L) - exact);
            const bool clear =
                std::fabs(exact - (model + below) / 2) > margin && std::fabs(exact - (model + above) / 2) > margin;
            QVERIFY2(clear || exactInLongDouble(pq[0], pq[1], exact), pq.join('/').constData());
            QCOMPARE(scale.Ratios[k], model);
        }
        QVERIFY(beyond64 >= 3);
    }

    void roundTripOfAnyTemperament()
    {
        ScalaIO scale;
        // C is 2 instead of 1. A file holds notes relative to C, so they come back halved, and the
        // checks divide by 2 for that reason.
        scale.Ratios[0] = 2.0;
        // Shifts each note by an uneven amount, so that no simple ratio or round number of cents
        // is expected. Cs, for instance, lies at 100 + 3.3377 - 1.2345 = 102.1032 cents.
        for (int k = 1; k < 12; ++k)
            scale.Ratios[k] = 2.0 * std::pow(2.0, (k * 100.0 + (k % 3) * 3.3377 - (k % 5) * 1.2345) / 1200.0);
        // E is a pure 5/4 above C. It is to be written as a ratio and so return as 1.25 among
        // notes that are kept in cents.
        scale.Ratios[4] = 2.0 * 5.0 / 4.0;
        const QString path = Dir.filePath("round.scl");
        QVERIFY(scale.SaveScala(path.toLocal8Bit().constData()));
        ScalaIO back;
        QVERIFY(back.LoadScala(path.toLocal8Bit().constData()));
        QCOMPARE(back.Ratios[4], 1.25);
        for (int k = 0; k < 12; ++k)
            QVERIFY(std::fabs(cents(back.Ratios[k]) - cents(scale.Ratios[k] / 2.0)) <= 0.000005 + 1e-9);
    }

    // What the windows hand each other comes back from its file unchanged; name
    // and path are bytes, whatever encoding they are in.
    void temperamentRoundTrip_data()
    {
        QTest::addColumn<bool>("userscale");
        QTest::addColumn<QByteArray>("description");
        QTest::newRow("plain") << false << QByteArray("Test");
        QTest::newRow("made with the editor") << true << QByteArray("Werk");
        QTest::newRow("single-byte description") << false << QByteArray("Temp\xE9rament");
    }
    void temperamentRoundTrip()
    {
        QFETCH(bool, userscale);
        QFETCH(QByteArray, description);
        Temperament t;
        t.Ratios[0] = 1.0;
        for (int k = 1; k < 12; ++k)
            t.Ratios[k] = std::pow(2.0, (k * 100.0 + (k % 3) * 3.3377 - (k % 5) * 1.2345) / 1200.0);
        t.Description = description;
        // These bytes are not valid UTF-8. A conversion to text and back on the way would change
        // them, and the name and path would no longer match.
        t.Name = "\xE9t\xE9";
        t.Path = QFile::encodeName(Dir.path()) + "/" + t.Name + ".scl";
        t.IsUserscale = userscale;
        ScalaIO record;
        t.ToRecord(record);
        QVERIFY(record.SaveScala(t.Path.constData()));
        ScalaIO read;
        QVERIFY(read.LoadScala(t.Path.constData()));
        // Only the record and the path are handed over, and the name has to come out the same as
        // well.
        const Temperament back = Temperament::Loaded(read, t.Path);
        QCOMPARE(back.Name, t.Name);
        QCOMPARE(back.Path, t.Path);
        QCOMPARE(back.Description, t.Description);
        QCOMPARE(back.IsUserscale, userscale);
        for (int k = 0; k < 12; ++k)
            QVERIFY(std::fabs(cents(back.Ratios[k]) - cents(t.Ratios[k])) <= 0.000005 + 1e-9);
    }

    void saveThatCannotOpen()
    {
        RecordingMessageSink sink;
        ScalaIO scale;
        setEqual(scale);
        const QByteArray noFolder = Dir.filePath("no/such/folder/x.scl").toLocal8Bit();
        const QByteArray longPath = Dir.path().toLocal8Bit() + "/" + QByteArray(6000, 'y') + ".scl";
        // Four ways in which no file can be made: a missing folder, a path that is itself a
        // folder, a name that is too long and an empty path.
        for (const QByteArray& path : {noFolder, Dir.path().toLocal8Bit(), longPath, QByteArray()}) {
            sink.Clear();
            QVERIFY(!scale.SaveScala(path.constData()));
            QCOMPARE(scale.GetFailure(), ScalaIO::CannotCreate);
            QCOMPARE(QByteArray(scale.GetFailedPath()), path.left(sizeof scale.FailedPath - 1));
            QCOMPARE(QString(scale.GetLastError()), QString("cannot create file"));
            QVERIFY(sink.Shown.empty());
        }
    }

    // A save that fails never costs the file it would have replaced.
    void failedSaveKeepsOldFile_data()
    {
        QTest::addColumn<int>("resource");
        QTest::addColumn<int>("failure");
        // Both rows use a limit of the operating system to make a step fail. Without free
        // descriptors no new file can be opened; with a small file size the file is created but
        // cannot be filled.
        QTest::newRow("temporary file cannot be created") << int(RLIMIT_NOFILE) << int(ScalaIO::CannotCreate);
        QTest::newRow("disk full while writing") << int(RLIMIT_FSIZE) << int(ScalaIO::CannotWrite);
    }

    void failedSaveKeepsOldFile()
    {
        QFETCH(int, resource);
        QFETCH(int, failure);

        const QString path = Dir.filePath("old.scl");
        const QByteArray old = scl("The old scale");
        QVERIFY(writeFile(path, old));
        const int status = inChild([&] {
            RecordingMessageSink sink;
            ScalaIO scale;
            setEqual(scale);
            // Writing beyond the size limit raises a signal that would end the child. With the
            // signal ignored, the write itself fails, and that is the case to be tested.
            std::signal(SIGXFSZ, SIG_IGN);
            // 100 bytes are fewer than the scale needs, so writing stops partway. A limit of 0
            // descriptors leaves the open ones alone but allows no new one.
            const rlim_t limit = resource == RLIMIT_FSIZE ? 100 : 0;
            const rlimit low{limit, limit};
            if (setrlimit(resource, &low) != 0)
                return 3;
            // Status 2 means that the save claimed success, 1 that it failed in another way than
            // expected or showed a message, and 3 that the limit could not be set.
            if (scale.SaveScala(path.toLocal8Bit().constData()))
                return 2;
            return sink.Shown.empty() && scale.GetFailure() == failure ? 0 : 1;
        });
        QCOMPARE(status, 0);
        QCOMPARE(readFile(path), old);
        QCOMPARE(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden).filter(".velmo-"), QStringList());
    }

    void fullDiskKeepsOldFile()
    {
        QTemporaryDir mountPoint;
        const QString dir = mountPoint.path();
        // Mounting normally needs root, so the test is skipped for other users. A small file
        // system of its own can be filled without harm to the rest of the machine.
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", dir}) != 0)
            QSKIP("cannot mount a small file system here to fill it up");
        const QString path = dir + "/old.scl";
        const QByteArray old = scl("The old scale");
        const bool written = writeFile(path, old);
        {
            // Writes small unbuffered blocks until one fails, which uses up the space that is
            // left. The block scope closes the file before the save is tried.
            QFile filler(dir + "/filler");
            if (filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
                const QByteArray block(512, 'x');
                while (filler.write(block) > 0) {
                }
            }
        }
        RecordingMessageSink sink;
        ScalaIO scale;
        setEqual(scale);
        const bool saved = scale.SaveScala(path.toLocal8Bit().constData());
        // The results are gathered first and checked only after the unmounting, because a failing
        // check would leave the function with the file system still mounted.
        const QByteArray after = readFile(path);
        const QStringList left = QDir(dir).entryList(QDir::Files | QDir::Hidden);
        QProcess::execute("umount", {dir});
        QVERIFY(written);
        QVERIFY(!saved);
        QVERIFY(sink.Shown.empty());
        QCOMPARE(scale.GetFailure(), ScalaIO::CannotWrite);
        QCOMPARE(after, old);
        // Only the two files made by the test may remain, so a half-written temporary file would
        // be noticed.
        QCOMPARE(left, QStringList({"filler", "old.scl"}));
    }

    void utf8Paths()
    {
        const QString archived = QStringLiteral(VELMO_SCL_ARCHIVE) + "/werck3.scl";
        VELMO_REQUIRE_ARCHIVE(archived);
        const QString folder = Dir.filePath(QString::fromUtf8("jörg/Orgel"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/werck3.scl";
        QVERIFY(QFile::copy(archived, path));

        ScalaIO scale;
        QVERIFY(scale.LoadScala(path.toUtf8().constData()));
        QCOMPARE(QByteArray(scale.ScaleDescription),
                 QByteArray("Andreas Werckmeister's temperament III (the most famous one, 1681)"));
        char name[128];
        // ShortName returns the number of bytes without the closing zero, 6 for "werck3".
        QCOMPARE(ScalaPath::ShortName(name, sizeof name, path.toUtf8().constData()), size_t(6));
        QCOMPARE(name, "werck3");

        // The name mixes a character of two bytes, a blank, an apostrophe and an extension in
        // capitals. It has to appear unchanged on the first line of the file and lose only its
        // extension in the short name.
        const QString copy = folder + QString::fromUtf8("/Jörg's stemming.SCL");
        QVERIFY(scale.SaveScala(copy.toUtf8().constData()));
        QVERIFY(readFile(copy).startsWith(QString::fromUtf8("! Jörg's stemming.SCL\r\n").toUtf8()));
        ScalaPath::ShortName(name, sizeof name, copy.toUtf8().constData());
        QCOMPARE(QString::fromUtf8(name), QString::fromUtf8("Jörg's stemming"));
    }

    void copyUtf8_data()
    {
        QTest::addColumn<QString>("source");
        // The capacity includes the closing zero: 4 leaves room for three bytes.
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QString>("copy");
        QTest::newRow("fits") << "abc" << 4 << "abc";
        QTest::newRow("cut") << "abcdef" << 4 << "abc";
        QTest::newRow("nothing fits") << "abc" << 1 << "";
        // The second character takes two bytes, so "j" and it need three and just fit in a
        // capacity of 4. With 3 only half of it would fit, and it is dropped as a whole.
        QTest::newRow("two-byte kept") << QString::fromUtf8("jörg") << 4 << QString::fromUtf8("jö");
        QTest::newRow("two-byte dropped") << QString::fromUtf8("jörg") << 3 << "j";
        QTest::newRow("three-byte dropped") << QString::fromUtf8("a€") << 4 << "a";
        QTest::newRow("four-byte kept") << QString::fromUtf8("a🎹b") << 6 << QString::fromUtf8("a🎹");
        QTest::newRow("four-byte dropped") << QString::fromUtf8("a🎹b") << 5 << "a";
    }

    void copyUtf8()
    {
        QFETCH(QString, source);
        QFETCH(int, capacity);
        QFETCH(QString, copy);
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        const size_t n = ScalaPath::CopyUtf8(buffer, size_t(capacity), source.toUtf8().constData());
        QCOMPARE(QString::fromUtf8(buffer), copy);
        QCOMPARE(n, size_t(copy.toUtf8().size()));
        // The first byte behind the given capacity must still hold the fill character.
        QCOMPARE(buffer[capacity], '#');
    }

    void names_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("shortName");
        QTest::newRow("folders") << "/a/b/werck3.scl"
                                 << "werck3.scl"
                                 << "werck3";
        QTest::newRow("no folder") << "Evenredig.scl"
                                   << "Evenredig.scl"
                                   << "Evenredig";
        QTest::newRow("upper case") << "/x/OUD.SCL"
                                    << "OUD.SCL"
                                    << "OUD";
        // Only "/" separates folders, so a backslash is an ordinary part of the name.
        QTest::newRow("backslash is a character") << "a\\b.scl"
                                                  << "a\\b.scl"
                                                  << "a\\b";
        QTest::newRow("other extension") << "/x/scale.txt"
                                         << "scale.txt"
                                         << "scale.txt";
        // The name is shorter than the extension, so a comparison of its last four characters
        // would start before the name.
        QTest::newRow("short name") << "/x/ab"
                                    << "ab"
                                    << "ab";
        // Nothing is left when the name consists of the extension alone, and a path that ends in
        // "/" has no file name to begin with.
        QTest::newRow("only extension") << "/x/.scl"
                                        << ".scl"
                                        << "";
        QTest::newRow("folder only") << "/x/"
                                     << ""
                                     << "";
    }

    void names()
    {
        QFETCH(QString, path);
        QFETCH(QString, fileName);
        QFETCH(QString, shortName);
        const QByteArray bytes = path.toUtf8();
        QCOMPARE(QString::fromUtf8(ScalaPath::FileName(bytes.constData())), fileName);
        char buffer[64];
        ScalaPath::ShortName(buffer, sizeof buffer, bytes.constData());
        QCOMPARE(QString::fromUtf8(buffer), shortName);
    }

    void deviation_data()
    {
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<bool>("third");
        QTest::addColumn<double>("cents");
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("green");
        const double et = std::pow(2.0, 1.0 / 12);
        // The deviation is the interval minus the pure one: 400 - 386.314 = 13.686 cents for the
        // equal third and 700 - 701.955 = -1.955 for the fifth. Thirds and fifths have colour
        // scales of their own: the fifth shows far more red for its size.
        QTest::newRow("equal third") << 1.0 << std::pow(et, 4) << true << 13.686286 << 218 << 255;
        QTest::newRow("equal fifth") << 1.0 << std::pow(et, 7) << false << -1.955001 << 125 << 255;
        // Only the quotient of the two notes counts, so 2 and 3 are as good as 1 and 1.5.
        QTest::newRow("pure fifth") << 2.0 << 3.0 << false << 0.0 << 0 << 255;
        // From here red is full and green falls. 81/64 is 407.820 cents, 21.506 above the pure
        // third.
        QTest::newRow("Pythagorean third") << 64.0 << 81.0 << true << 21.506290 << 255 << 189;
        QTest::newRow("narrow fifth") << 1.0 << 1.5 * std::pow(2.0, -23.46 / 1200) << false << -23.46 << 255 << 43;
        // C is given as 1.0, below F, so the upper note has to be raised an octave first: 2 /
        // (4/3) is 1.5, a pure fifth.
        QTest::newRow("fifth F-C doubles C") << 4.0 / 3 << 1.0 << false << 0.0 << 0 << 255;
        QTest::newRow("third Gs-C doubles C") << std::pow(et, 8) << 1.0 << true << 13.686286 << 218 << 255;
        QTest::newRow("beyond yellow") << 1.0 << 1.25 * std::pow(2.0, -32.0 / 1200) << true << -32.0 << 255 << 127;
    }

    void deviation()
    {
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(bool, third);
        QFETCH(double, cents);
        QFETCH(int, red);
        QFETCH(int, green);
        const double d =
            IntervalDeviation::Cents(lower, upper, third ? IntervalDeviation::PureThird : IntervalDeviation::PureFifth);
        QVERIFY2(std::fabs(d - cents) < 1e-6, qPrintable(QString::number(d, 'f', 9)));
        const IntervalDeviation::Colour colour =
            third ? IntervalDeviation::ThirdColour(d) : IntervalDeviation::FifthColour(d);
        QCOMPARE(colour.Red, red);
        QCOMPARE(colour.Green, green);
        QCOMPARE(colour.Blue, 0);
    }

    void archive()
    {
        QDir folder(QStringLiteral(VELMO_SCL_ARCHIVE));
        VELMO_REQUIRE_ARCHIVE(folder.path());
        const QStringList names = folder.entryList({"*.scl"}, QDir::Files, QDir::Name);
        RecordingMessageSink sink;
        ScalaIO scale;
        int loaded = 0, rising = 0, unusualFiles = 0;
        QStringList missed;
        for (const QString& name : names) {
            const QString path = folder.filePath(name);
            bool unusual = false;
            // Two readers judge each file: twelveRisingNotes by the format and LoadScala by its
            // own rules.
            const bool expected = twelveRisingNotes(readFile(path), &unusual);
            const bool ok = scale.LoadScala(path.toLocal8Bit().constData());
            loaded += ok;
            rising += expected;
            unusualFiles += expected && unusual;
            // Reports a file only if it should load, does not, and has none of the features that
            // the program reads in its own way. They are gathered so that one run names them all.
            if (expected && !ok && !unusual)
                missed << name + ": " + scale.GetLastError();
            // A file that loads although twelveRisingNotes turned it down is no failure in itself,
            // but its notes must rise within the octave like the others.
            if (ok) {
                QCOMPARE(scale.Ratios[0], 1.0);
                for (int k = 1; k < 12; ++k)
                    QVERIFY(scale.Ratios[k] > scale.Ratios[k - 1] && scale.Ratios[k] <= 2.0);
            }
        }
        qInfo("%lld files, %d with twelve notes rising within the octave (%d of them read differently by design), "
              "%d loaded",
              qsizetype(names.size()), rising, unusualFiles, loaded);
        QVERIFY2(missed.isEmpty(), qPrintable(missed.join('\n')));
        QVERIFY(sink.Shown.empty());
        // Guards against a folder with few or no usable files, where the checks above would have
        // nothing to object to.
        QVERIFY(rising > 100);
    }

    void archiveTemperaments_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<double>>("fifths");
        QTest::addColumn<QList<double>>("thirds");

        // Twelve pure fifths exceed seven octaves by 23.460 cents, so the fifths of each row add
        // up to -23.460. In the meantone row, eleven times -5.377 and once 35.682 do so. A third
        // is four fifths: C-E in the first row is 21.506 - 3 * 5.865 = 3.911.
        const double p4 = -23.460010 / 4, s4 = -21.506290 / 4, p6 = -23.460010 / 6, schisma = -1.953720;
        // Fifths and thirds around the circle from C: C-G, G-D, D-A, A-E, E-H, H-Fs, Fs-Cs, Cs-Gs, Gs-Ds, Ds-As, As-F, F-C.
        QTest::newRow("Werckmeister III")
            << "werck3" << QList<double>{p4, p4, p4, 0, 0, p4, 0, 0, 0, 0, 0, 0}
            << QList<double>{3.911, 9.776, 9.776, 15.641, 15.641, 15.641, 21.506, 21.506, 21.506, 15.641, 9.776, 3.911};
        QTest::newRow("quarter-comma meantone")
            << "meanquar" << QList<double>{s4, s4, s4, s4, s4, s4, s4, s4, 35.682, s4, s4, s4}
            << QList<double>{0, 0, 0, 0, 0, 41.059, 41.059, 41.059, 41.059, 0, 0, 0};
        QTest::newRow("Kirnberger III") << "kirnberger3" << QList<double>{s4, s4, s4, s4, 0, 0, 0, 0, schisma, 0, 0, 0}
                                        << QList<double>{0,      5.377,  10.753, 16.130, 21.506, 19.553,
                                                         19.553, 19.553, 19.553, 16.130, 10.753, 5.377};
        QTest::newRow("Vallotti") << "vallotti" << QList<double>{p6, p6, p6, p6, p6, 0, 0, 0, 0, 0, 0, p6}
                                  << QList<double>{5.866,  5.866,  9.776,  13.686, 17.596, 21.506,
                                                   21.506, 21.506, 17.596, 13.686, 9.776,  5.866};
    }

    void archiveTemperaments()
    {
        QFETCH(QString, name);
        QFETCH(QList<double>, fifths);
        QFETCH(QList<double>, thirds);
        const QString path = QStringLiteral(VELMO_SCL_ARCHIVE) + "/" + name + ".scl";
        VELMO_REQUIRE_ARCHIVE(path);
        ScalaIO scale;
        QVERIFY(scale.LoadScala(path.toLocal8Bit().constData()));
        for (int i = 0; i < 12; ++i) {
            // Walks the circle in steps of seven semitones, 0, 7, 2, 9 and on to 5, in the order
            // of the tables. The upper note wraps around too: for F it is (5 + 7) % 12 = 0, a C
            // below it, which Cents raises an octave.
            const int lower = 7 * i % 12;
            const double fifth = IntervalDeviation::Cents(scale.Ratios[lower], scale.Ratios[(lower + 7) % 12], 1.5);
            const double third = IntervalDeviation::Cents(scale.Ratios[lower], scale.Ratios[(lower + 4) % 12], 1.25);
            // The tables give the thirds to three decimals, so 0.001 cent is as close as they can
            // be compared.
            QVERIFY2(std::fabs(fifth - fifths[i]) < 0.001, qPrintable(QString("fifth %1: %2").arg(i).arg(fifth)));
            QVERIFY2(std::fabs(third - thirds[i]) < 0.001, qPrintable(QString("third %1: %2").arg(i).arg(third)));
        }
    }
};

VELMO_TEST_GUILESS_MAIN(TestScala)
#include "tst_scala.moc"
