#include "widgets/DialogMessageSink.h"

#include "platform/Messages.h"

#include <QApplication>
#include <QMessageBox>

int DialogMessageSink::Show(const std::string& text, const std::string& caption, unsigned style)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromLocal8Bit(caption.c_str()), QString::fromLocal8Bit(text.c_str()),
                    QMessageBox::Ok);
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
