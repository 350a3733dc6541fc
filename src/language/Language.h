#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// The language the program speaks: Dutch, the language of its own texts, or
// English. The user's stored choice decides, else the desktop's environment;
// Install then loads the program's translation and Qt's own for it, so that
// the standard dialogs speak the same language.
// Threading: Install and the stored choice on the user-interface thread; the
// environment rule from any thread.
class Language {
public:
    // The stored setting's values.
    enum Choice : uint32_t { Automatic = 0, Dutch = 1, English = 2 };

    // "nl" or "en" as the environment asks: the first language of the list in
    // LANGUAGE that has a translation, else the first set of LC_ALL,
    // LC_MESSAGES and LANG; English for en*, Dutch for anything else.
    static QString FromEnvironment(const std::function<QString(const char* name)>& variable);
    static QString FromEnvironment();
    // The language of a choice; Automatic follows the environment.
    static QString Of(Choice choice);

    static Choice Stored();
    static bool Store(Choice choice);

    // Loads the program's translation for code from the first of folders that
    // has it, and Qt's own, into the running application, replacing any
    // installed before; false when the program's is missing. Dutch needs none
    // of the program's.
    static bool Install(const QString& code, const QStringList& folders = Folders());
    // The language installed last ("nl" before any).
    static QString InForce();
    // Where the program's .qm files are looked for: beside the program (a
    // build folder), then in the installed share/velmo/translations.
    static QStringList Folders();
};
