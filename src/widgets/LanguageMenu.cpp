#include "widgets/LanguageMenu.h"

#include "language/Language.h"
#include "model/SettingsModel.h"
#include "platform/Messages.h"

#include <QActionGroup>
#include <QCoreApplication>

LanguageMenu::LanguageMenu(QWidget* parent) : QMenu(QStringLiteral("T&aal / Language"), parent)
{
    setObjectName(QStringLiteral("LanguageMenu"));
    auto* group = new QActionGroup(this);
    const Language::Choice stored = Language::Stored();
    const std::pair<Language::Choice, QString> choices[] = {
        {Language::Automatic, tr("&Automatisch")},
        {Language::Dutch, QStringLiteral("&Nederlands")},
        {Language::English, QStringLiteral("&English")},
    };
    for (const auto& entry : choices) {
        const Language::Choice choice = entry.first;
        QAction* item = addAction(entry.second);
        item->setCheckable(true);
        item->setChecked(choice == stored);
        group->addAction(item);
        connect(item, &QAction::triggered, this, [choice] {
            if (!Language::Store(choice))
                Messages::MessageBoxA(SettingsModel::WriteProblemText, "", Messages::StyleExclamation);
            else if (Language::Of(choice) != Language::InForce())
                Messages::MessageBoxA(QT_TRANSLATE_NOOP("Messages", "De gekozen taal geldt vanaf de volgende start."),
                                      "Taal / Language", Messages::StyleInformation);
        });
    }
}
