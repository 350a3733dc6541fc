#include "app/Main.h"
#include "app/AppIdentity.h"
#include "language/Language.h"
#include "platform/Messages.h"
#include "sound/PulseSoundPlayer.h"
#include "sound/Sound.h"
#include "widgets/DialogMessageSink.h"
#include "widgets/FontSubstitutes.h"

#include <QApplication>

#include <cstdio>

#include <sys/resource.h>

int main(int argc, char** argv)
{
    // The tone is fed from the sound server's own thread; a higher priority
    // keeps the window snappy next to other programs. Not allowed is fine.
    setpriority(PRIO_PROCESS, 0, -5);

    QApplication app(argc, argv);
    AppIdentity::Apply();
    Language::Install(Language::Of(Language::Stored()));
    FontSubstitutes::Install();

    DialogMessageSink dialogs;
    Messages::SetSink(&dialogs);
    PulseSoundPlayer sound;
    Sound::SetPlayer(&sound);
    QObject::connect(&sound, &SoundPlayer::Diagnostic,
                     [](const QString& line) { std::fprintf(stderr, "%s\n", qPrintable(line)); });

    int result;
    {
        Main window;
        window.show();
        result = QApplication::exec();
    }
    Sound::SetPlayer(nullptr);
    Messages::SetSink(nullptr);
    return result;
}
