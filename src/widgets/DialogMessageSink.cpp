#include "widgets/DialogMessageSink.h"

#include "platform/Messages.h"

#include <QApplication>
#include <QMessageBox>

int DialogMessageSink::Show(const std::string& text, const std::string& caption, unsigned style)
{
    // The program hands over its Dutch source texts; they are translated where shown.
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::translate("Messages", caption.c_str()),
                    QCoreApplication::translate("Messages", text.c_str()), QMessageBox::Ok);
    switch (style) {
    case Messages::StyleExclamation: box.setIcon(QMessageBox::Warning); break;
    case Messages::StyleInformation:
        box.setIcon(QMessageBox::Information);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        break;
    case Messages::StyleQuestion:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    default: break;
    }
    const int answer = box.exec();
    if (style == Messages::StyleQuestion)
        return answer == QMessageBox::Yes ? Messages::IdYes : Messages::IdNo;
    return Messages::IdOk;
}

void DialogMessageSink::Beep()
{
    QApplication::beep();
}
