// Writes the README's pictures: the main window with a' sounding, in Dutch and
// in English, the temperament editor, the analysis window, the beat table and the big view, as
// PNG files in the folder named on the command line. Run it under a virtual X
// display (scripts/screenshots).
#include "app/Main.h"
#include "analysis/Analyse.h"
#include "beatsview/BeatsView.h"
#include "bigview/BigView.h"
#include "cli/StderrMessageSink.h"
#include "editor/Userscale.h"
#include "keyboard/Keyboard.h"
#include "language/Language.h"
#include "platform/Messages.h"
#include "scala/ScalaPath.h"
#include "widgets/KeyboardPanel.h"
#include "widgets/PanelBar.h"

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

    // The main window with a' sounding and the manual focused.
    const auto shoot = [&folder](Main& window, const QString& file) {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        // a' pressed, and the pop-up fields gone as after the first tick.
        auto* manual = window.findChild<KeyboardPanel*>("Paneel");
        const KeyRect& a = window.Keys().LowerRect[33];
        QTest::mouseClick(manual, Qt::LeftButton, {},
                          QPoint((a.Left + a.Right) / 2, (a.Top + a.Bottom) / 2) + manual->ClientRect().topLeft());
        QMetaObject::invokeMethod(window.findChild<QTimer*>("timer1"), "timeout", Qt::DirectConnection);
        QTest::qWait(200);
        return window.grab().save(folder + file);
    };
    Main window;
    if (!shoot(window, "/main-window.png"))
        return 1;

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

    // The beat table of a historical temperament, f-f' at a' = 440 Hz.
    window.OpenSysteem = [] { return ScalaPath::ScaleFolder() + "/werckmeister3.scl"; };
    auto* bar = window.findChild<PanelBar*>("statusBar1");
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->PanelRect(bar->PanelIndex("Systeem")).center());
    window.findChild<QAction*>("Zwevingen")->trigger();
    QTest::qWait(300);
    topLevel<BeatsView>()->grab().save(folder + "/beats.png");
    // The main window once more, in English.
    if (!Language::Install(QStringLiteral("en"), {QStringLiteral(VELMO_TRANSLATIONS)}))
        return 1;
    Main english;
    if (!shoot(english, "/main-window-en.png"))
        return 1;
    Messages::SetSink(nullptr);
    return 0;
}
