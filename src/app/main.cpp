#include "app/Main.h"
#include "platform/DialogMessageSink.h"
#include "platform/Messages.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Hollomark");
    QApplication::setApplicationName("Velmo8");
    DialogMessageSink dialogs;
    Messages::SetSink(&dialogs);
    Main window;
    window.show();
    const int result = app.exec();
    Messages::SetSink(nullptr);
    return result;
}
