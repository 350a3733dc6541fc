// Start-up to a shown window, as a whole process: "velmo" builds the program's
// main window exactly as the program does, "empty" an empty QMainWindow. Both
// quit as soon as the window is exposed, so an outside timer measures start-up
// (and peak memory) side by side.
#include "app/Main.h"
#include "cli/StderrMessageSink.h"
#include "platform/Messages.h"
#include "sound/PulseSoundPlayer.h"
#include "sound/Sound.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <QWindow>

#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    const bool velmo = argc > 1 && std::strcmp(argv[1], "velmo") == 0;
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Hollomark");
    QApplication::setApplicationName("Velmo8");

    // A first start would wait for its message box to be closed: write it out instead.
    StderrMessageSink messages;
    std::unique_ptr<PulseSoundPlayer> sound;
    std::unique_ptr<QMainWindow> window;
    if (velmo) {
        Messages::SetSink(&messages);
        sound = std::make_unique<PulseSoundPlayer>();
        Sound::SetPlayer(sound.get());
        window = std::make_unique<Main>();
    } else {
        window = std::make_unique<QMainWindow>();
        window->resize(896, 266);
    }
    window->show();
    // Quit once the window is on the screen (checked every millisecond).
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (window->windowHandle() && window->windowHandle()->isExposed())
            QApplication::quit();
    });
    poll.start(1);
    const int result = QApplication::exec();
    window.reset();
    Sound::SetPlayer(nullptr);
    Messages::SetSink(nullptr);
    return result;
}
