// Writes the README's pictures: the main window with a' sounding, the
// temperament editor and the analysis window, as PNG files in the folder named
// on the command line. Run it under a virtual X display (scripts/screenshots).
#include "app/Main.h"
#include "analysis/Analyse.h"
#include "cli/StderrMessageSink.h"
#include "editor/Userscale.h"
#include "keyboard/Keyboard.h"
#include "platform/Messages.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

int main(int argc, char** argv)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("docs");
    QDir().mkpath(folder);
    StderrMessageSink messages;
    Messages::SetSink(&messages);

    Main window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    window.GotoKey(33);
    window.timer1_Tick();
    QTest::qWait(200);
    window.grab().save(folder + "/main-window.png");

    window.Sysedit->trigger();
    window.Analysis->trigger();
    Userscale* editor = window.User;
    editor->radioE->setChecked(true);
    for (int i = 0; i < 3; ++i)
        editor->M1->click();
    QTest::qWait(300);
    editor->grab().save(folder + "/editor.png");
    window.Anal->resize(360, 330);
    QTest::qWait(300);
    window.Anal->grab().save(folder + "/analysis.png");
    editor->IsDirty = false;
    Messages::SetSink(nullptr);
    return 0;
}
