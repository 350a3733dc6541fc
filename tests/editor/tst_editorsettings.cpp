#include "app/Main.h"
#include "common/RecordingMessageSink.h"
#include "common/RecordingSoundPlayer.h"
#include "common/TopLevel.h"
#include "common/UnwritableSettings.h"
#include "common/VelmoTest.h"
#include "editor/Userscale.h"
#include "model/SettingsModel.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

namespace {

Userscale* OpenEditor(Main& window)
{
    window.findChild<QAction*>("Sysedit")->trigger();
    return TopLevel<Userscale>();
}

}  // namespace

class TestEditorSettings : public QObject {
    Q_OBJECT
private slots:
    // The editor stores the path it saves under as the current temperament; the
    // main window shows that write failing, and clears the bar once one succeeds.
    void failedStoreOfTheSavedPathIsShownInTheWindow()
    {
        RecordingMessageSink messages;
        RecordingSoundPlayer player;
        QTemporaryDir dir;
        Main window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* bar = window.findChild<QLabel*>("SettingsProblem");
        QVERIFY(bar);
        QVERIFY(bar->isHidden());
        Userscale* editor = OpenEditor(window);
        QVERIFY(editor);
        int saved = 0;
        editor->SaveSysteem = [&] { return dir.filePath(QString("Werk%1.scl").arg(++saved)); };

        {
            UnwritableSettings unwritable;
            QVERIFY(unwritable.Blocked());
            editor->SaveAs->trigger();
            QVERIFY(QFile::exists(dir.filePath("Werk1.scl")));
            QVERIFY(!bar->isHidden());
            QCOMPARE(bar->text(), QString(SettingsModel::WriteProblemText));
        }
        editor->SaveAs->trigger();
        QVERIFY(bar->isHidden());
        editor->IsDirty = false;
        editor->close();
    }
};

VELMO_TEST_WIDGETS_MAIN(TestEditorSettings)
#include "tst_editorsettings.moc"
