/*
 * Picks Dutch or English and loads the matching translators into the running Qt application. Of
 * turns a choice into a code, falling back on the environment when the choice names no language;
 * Install then swaps the translators for that code. What is installed is kept in one static state
 * that Install writes and InForce reads, with no lock. The application object must exist before
 * Install, since it becomes the translators' parent.
 */
#include "language/Language.h"

#include "settings/RegistryIO.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTranslator>

namespace {

constexpr QLatin1StringView DutchCode("nl");
constexpr QLatin1StringView EnglishCode("en");

// "en_GB.UTF-8@euro" -> "en"; "C" -> "c".
QString languageOf(const QString& locale)
{
    // Without a separator indexOf gives -1, and left(-1) keeps the whole string, so a bare "nl"
    // passes unchanged.
    const qsizetype end = locale.indexOf(QRegularExpression(QStringLiteral("[_.@-]")));
    return locale.left(end).toLower();
}

// The translators live as children of the application and die with it.
struct Installed {
    QPointer<QTranslator> Program;
    QPointer<QTranslator> Qt;
    QString Code{DutchCode};
};

Installed& installed()
{
    static Installed state;
    return state;
}

}

QString Language::FromEnvironment(const std::function<QString(const char* name)>& variable)
{
    for (const QString& entry : variable("LANGUAGE").split(':', Qt::SkipEmptyParts)) {
        const QString language = languageOf(entry);
        if (language == DutchCode || language == EnglishCode)
            return language;
    }
    // The first variable that is not empty decides alone: LC_ALL=de_DE gives Dutch even when
    // LANG=en_US.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString locale = variable(name);
        if (!locale.isEmpty())
            return languageOf(locale) == EnglishCode ? EnglishCode : DutchCode;
    }
    return DutchCode;
}

QString Language::FromEnvironment()
{
    return FromEnvironment([](const char* name) { return qEnvironmentVariable(name); });
}

QString Language::Of(Choice choice)
{
    switch (choice) {
    case Dutch: return DutchCode;
    case English: return EnglishCode;
    default: return FromEnvironment();
    }
}

Language::Choice Language::Stored()
{
    const uint32_t value = RegistryIO().GetDword(SettingsTable::Language);
    // A number above 2 matches no choice and reads as Automatic.
    return value <= English ? Choice(value) : Automatic;
}

bool Language::Store(Choice choice)
{
    return RegistryIO().Set(SettingsTable::Language, choice);
}

QStringList Language::Folders()
{
    const QString program = QCoreApplication::applicationDirPath();
    return {program + QStringLiteral("/translations"), program + QStringLiteral("/../share/velmo/translations")};
}

bool Language::Install(const QString& code, const QStringList& folders)
{
    Installed& state = installed();
    for (QPointer<QTranslator>* translator : {&state.Program, &state.Qt})
        if (*translator) {
            QCoreApplication::removeTranslator(*translator);
            delete translator->data();
        }
    // Set before anything is loaded, so InForce reports this code even when Install returns false.
    state.Code = code;

    // Qt's own first, so that the program's, installed last, is asked first.
    auto* qt = new QTranslator(QCoreApplication::instance());
    // A missing Qt translation leaves state.Qt null and does not affect the result.
    if (qt->load(QStringLiteral("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt);
        state.Qt = qt;
    } else {
        delete qt;
    }
    // Comes after the Qt part, so that Dutch still gets Qt's own texts.
    if (code == DutchCode)
        return true;
    auto* program = new QTranslator(QCoreApplication::instance());
    for (const QString& folder : folders)
        if (program->load(QStringLiteral("velmo_") + code, folder)) {
            QCoreApplication::installTranslator(program);
            state.Program = program;
            return true;
        }
    delete program;
    return false;
}

QString Language::InForce()
{
    return installed().Code;
}
