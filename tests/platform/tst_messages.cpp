#include "common/RecordingMessageSink.h"
#include "common/VelmoTest.h"
#include "platform/Messages.h"

#include <QCoreApplication>

class TestMessages : public QObject {
    Q_OBJECT
private slots:
    void recordsMessagesAndAnswersQuestions()
    {
        RecordingMessageSink sink;
        sink.Answers.push_back(Messages::IdYes);
        QCOMPARE(Messages::MessageBoxA("a\nb", "Caption", Messages::StyleQuestion), Messages::IdYes);
        QCOMPARE(Messages::MessageBoxA("again", "Caption", Messages::StyleQuestion), Messages::IdNo);
        QCOMPARE(Messages::MessageBoxA("plain", "C2", Messages::StyleOk), Messages::IdOk);
        Messages::MessageBeep(48);
        QCOMPARE(sink.Shown.size(), size_t(3));
        QCOMPARE(sink.Shown[0].Text, std::string("a\nb"));
        QCOMPARE(sink.Shown[2].Caption, std::string("C2"));
        QCOMPARE(sink.Beeps, 1);
    }

    void sinkIsRestoredAfterUse()
    {
        MessageSink* before = Messages::Sink();
        {
            RecordingMessageSink sink;
            QVERIFY(Messages::Sink() == &sink);
        }
        QVERIFY(Messages::Sink() == before);
    }
};

VELMO_TEST_GUILESS_MAIN(TestMessages)
#include "tst_messages.moc"
