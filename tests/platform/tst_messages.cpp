/*
 * Checks the two ways a message can leave the program: as a modal box on the screen, or as text on
 * standard error. Each test installs a sink, asks for messages through the usual calls and puts
 * the previous sink back before it compares anything, because a failing check returns at once. A
 * modal box blocks its caller, so a timer started beforehand reads and answers it from inside the
 * box's own event loop. Standard error is caught by pointing descriptor 2 at a temporary file
 * while the calls run.
 */
#include "cli/StderrMessageSink.h"
#include "common/VelmoTest.h"
#include "platform/Messages.h"
#include "widgets/DialogMessageSink.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTemporaryFile>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

// What a shown message box looked like, read while it was open.
struct SeenBox {
    bool Found = false;
    QString Caption;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons Buttons;
    bool OnTop = false;
    // Starts as true because the test wants a box without owner: the default must not pass for an
    // answer.
    bool Owned = true;
};

// Waits for the message box that the next call opens, notes how it looks and
// answers it by pressing button, or with Escape when button is NoButton.
void Answer(SeenBox& seen, QMessageBox::StandardButton button)
{
    // Answer returns before the box exists, so the timer lives on the heap. It keeps a reference
    // to seen, which must still exist when the box opens.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen, button] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A tick may come before the box is up; returning leaves the timer running for another try
        // 10 ms later.
        if (!box || !box->isVisible())
            return;
        // The timer's own signal is being handled here, so it may only be deleted once control is
        // back in the event loop.
        poll->deleteLater();
        seen.Found = true;
        seen.Caption = box->windowTitle();
        seen.Text = box->text();
        seen.Icon = box->icon();
        seen.Buttons = box->standardButtons();
        seen.OnTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        seen.Owned = box->parentWidget() != nullptr;
        if (button == QMessageBox::NoButton)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->button(button)->click();
    });
    poll->start(10);
}

// Standard error of the calls made by f, as text.
template <typename F>
QByteArray StandardError(F f)
{
    QTemporaryFile file;
    if (!file.open())
        return "cannot open a temporary file";
    // Text still buffered from before belongs to the real standard error, not to the file. The
    // flush after f() likewise gets its output into the file before the switch back.
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(file.handle(), 2);
    f();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    // The duplicated descriptor shares its position with the file, which now stands behind the
    // text written.
    file.seek(0);
    return file.readAll();
}

}  // namespace

// Qt Test runs a slot once for each row that the slot of the same name with _data fills in.
class TestMessages : public QObject {
    Q_OBJECT
private slots:
    // The four styles as modal boxes without owner; only the question's answer
    // tells Yes (6) from No (7), the other boxes answer OK (1).
    void dialogBoxes_data()
    {
        QTest::addColumn<unsigned>("style");
        QTest::addColumn<int>("press");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<bool>("onTop");
        const int yesNo = QMessageBox::Yes | QMessageBox::No;
        QTest::newRow("question, Yes") << 36u << int(QMessageBox::Yes) << 6 << int(QMessageBox::Question) << yesNo
                                       << false;
        QTest::newRow("question, No") << 36u << int(QMessageBox::No) << 7 << int(QMessageBox::Question) << yesNo
                                      << false;
        // NoButton makes Answer press Escape, which must count as No.
        QTest::newRow("question, Escape")
            << 36u << int(QMessageBox::NoButton) << 7 << int(QMessageBox::Question) << yesNo << false;
        QTest::newRow("plain") << 0u << int(QMessageBox::Ok) << 1 << int(QMessageBox::NoIcon) << int(QMessageBox::Ok)
                               << false;
        QTest::newRow("plain, Escape") << 0u << int(QMessageBox::NoButton) << 1 << int(QMessageBox::NoIcon)
                                       << int(QMessageBox::Ok) << false;
        QTest::newRow("exclamation") << 48u << int(QMessageBox::Ok) << 1 << int(QMessageBox::Warning)
                                     << int(QMessageBox::Ok) << false;
        QTest::newRow("information, system-modal")
            << 0x1040u << int(QMessageBox::Ok) << 1 << int(QMessageBox::Information) << int(QMessageBox::Ok) << true;
    }
    void dialogBoxes()
    {
        QFETCH(unsigned, style);
        QFETCH(int, press);
        QFETCH(int, answer);
        QFETCH(int, icon);
        QFETCH(int, buttons);
        QFETCH(bool, onTop);
        DialogMessageSink dialogs;
        MessageSink* before = Messages::SetSink(&dialogs);
        SeenBox seen;
        Answer(seen, QMessageBox::StandardButton(press));
        const int result = Messages::MessageBoxA("Eerste regel\nTweede regel", "Opschrift", style);
        // dialogs is a local object, so it must be out of use before a failing check can leave the
        // function.
        Messages::SetSink(before);
        QVERIFY(seen.Found);
        QCOMPARE(result, answer);
        QCOMPARE(seen.Caption, QString("Opschrift"));
        QCOMPARE(seen.Text, QString("Eerste regel\nTweede regel"));
        QCOMPARE(int(seen.Icon), icon);
        QCOMPARE(int(seen.Buttons), buttons);
        QCOMPARE(seen.OnTop, onTop);
        QVERIFY(!seen.Owned);
    }

    // Without a sink of its own nothing is written anywhere and a question is
    // declined; the command-line programs install one that writes a line per message.
    void sinkWithoutWindows_data()
    {
        QTest::addColumn<bool>("commandLine");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("none installed") << false << QByteArray();
        // The line break inside the question comes out as a blank, so each message stays on one
        // line; the beep adds only the bell character.
        QTest::newRow("command line") << true
                                      << QByteArray("velmo-x: Velmo: Wilt u de wijzigingen opslaan?\n"
                                                    "velmo-x: Print: Print mislukt\n\a");
    }
    void sinkWithoutWindows()
    {
        QFETCH(bool, commandLine);
        QFETCH(QByteArray, written);
        StderrMessageSink lines("velmo-x: ");
        MessageSink* before = Messages::SetSink(commandLine ? &lines : nullptr);
        int question = 0, plain = 0;
        const QByteArray output = StandardError([&] {
            question = Messages::MessageBoxA("Wilt u de wijzigingen\nopslaan?", "Velmo", Messages::StyleQuestion);
            plain = Messages::MessageBoxA("Print mislukt", "Print", Messages::StyleOk);
            Messages::MessageBeep(48);
        });
        Messages::SetSink(before);
        QCOMPARE(question, Messages::IdNo);
        QCOMPARE(plain, Messages::IdOk);
        QCOMPARE(output, written);
    }
};

VELMO_TEST_WIDGETS_MAIN(TestMessages)
#include "tst_messages.moc"
