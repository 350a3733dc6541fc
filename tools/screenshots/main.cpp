// Writes the README's pictures: the main window with a' sounding, the
// temperament editor, the analysis window and the big view, as PNG files in the folder named
// on the command line. Run it under a virtual X display (scripts/screenshots).
#include "app/Main.h"
#include "analysis/Analyse.h"
#include "bigview/BigView.h"
#include "editor/Userscale.h"
#include "keyboard/Keyboard.h"
#include "platform/Messages.h"
#include "platform/StderrMessageSink.h"
#include "widgets/KeyboardPanel.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

template <class T>
T* topLevel()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<T*>(widget))
            return window;
    return nullptr;
}

}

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
    // a' pressed, and the pop-up fields gone as after the first tick.
    auto* manual = window.findChild<KeyboardPanel*>("Paneel");
    const KeyRect& a = window.Keys().LowerRect[33];
    QTest::mouseClick(manual, Qt::LeftButton, {},
                      QPoint((a.Left + a.Right) / 2, (a.Top + a.Bottom) / 2) + manual->ClientRect().topLeft());
    QMetaObject::invokeMethod(window.findChild<QTimer*>("timer1"), "timeout", Qt::DirectConnection);
    QTest::qWait(200);
    window.grab().save(folder + "/main-window.png");

    window.findChild<QAction*>("Sysedit")->trigger();
    window.findChild<QAction*>("Analysis")->trigger();
    auto* editor = topLevel<Userscale>();
    auto* analysis = topLevel<Analyse>();
    editor->radioE->setChecked(true);
    for (int i = 0; i < 3; ++i)
        editor->M1->click();
    QTest::qWait(300);
    editor->grab().save(folder + "/editor.png");
    analysis->resize(360, 330);
    QTest::qWait(300);
    analysis->grab().save(folder + "/analysis.png");
    // The big view as a laptop screen shows it in full screen, listening and
    // with a celeste offset, as far as the main window feeds it so far.
    auto* big = window.findChild<BigView*>("BigView");
    big->setLocale(QLocale(QLocale::Dutch, QLocale::Netherlands));
    big->SetCeleste(QString::fromUtf8("+1,200 Hz"));
    Measurement heard;
    heard.valid = heard.steady = true;
    heard.cents = -3.2;
    big->SetMeasurement(heard);
    big->resize(1366, 768);
    big->grab().save(folder + "/big-view.png");
    editor->IsDirty = false;
    Messages::SetSink(nullptr);
    return 0;
}
