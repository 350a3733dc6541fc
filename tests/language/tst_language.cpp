#include "app/Main.h"
#include "common/RecordingMessageSink.h"
#include "common/RecordingSoundPlayer.h"
#include "common/TopLevel.h"
#include "common/VelmoTest.h"
#include "editor/Userscale.h"
#include "language/Language.h"
#include "platform/Messages.h"
#include "settings/SettingsFile.h"
#include "sound/PulseSoundPlayer.h"
#include "widgets/DialogMessageSink.h"
#include "widgets/LanguageMenu.h"
#include "widgets/PanelBar.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

#include <memory>

namespace {

const char* const LanguageVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

QString programFolder()
{
    return QStringLiteral(VELMO_BINARY_DIR "/translations");
}

// A menu text as read, without its access letter's mark.
QString plain(QString text)
{
    return text.remove('&');
}

QString joined(const QList<QAction*>& actions)
{
    QStringList texts;
    for (const QAction* action : actions)
        if (!action->isSeparator())
            texts += plain(action->text());
    return texts.join('|');
}

}

class TestLanguage : public QObject {
    Q_OBJECT

    // What the main window and its editor showed, by language.
    QHash<QString, QHash<QString, QString>> Seen;

    // Starts the main window in language, as the program does, and notes its texts.
    QHash<QString, QString> Look(const QString& language)
    {
        QHash<QString, QString> seen;
        if (!Language::Install(language, {programFolder()}))
            return seen;
        VelmoTest::ClearSettings();
        RecordingMessageSink messages;
        RecordingSoundPlayer player;
        player.ProblemText = PulseSoundPlayer::NoServerText;
        Main window;
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return seen;

        for (QAction* item : window.menuBar()->actions())
            seen["menu " + plain(item->text())] = plain(item->text());
        for (const PanelBar* bar : window.findChildren<PanelBar*>()) {
            if (bar->PanelIndex("P") >= 0)
                seen["P tip"] = bar->ToolTip(bar->PanelIndex("P"));
            for (const char* panel : {"T", "H", "P", "Golfvorm", "Voet"})
                if (bar->PanelIndex(panel) >= 0)
                    seen[QString("panel ") + panel] = bar->Text(bar->PanelIndex(panel));
            if (bar->PanelIndex("Fluit") >= 0) {
                seen["bar tip"] = bar->toolTip();
                seen["Fluit tip"] = bar->ToolTip(bar->PanelIndex("Fluit"));
                seen["Fluit"] = bar->Text(bar->PanelIndex("Fluit"));
            }
        }
        for (const QMenu* menu : window.findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (qobject_cast<const LanguageMenu*>(menu)) {
                seen["language menu"] = plain(menu->title()) + ": " + joined(menu->actions());
            } else {
                // The lock items follow the view switches, after the separator.
                const QList<QAction*> items = menu->actions();
                qsizetype separator = 0;
                while (separator < items.size() && !items[separator]->isSeparator())
                    ++separator;
                seen["lock items"] = joined(items.mid(separator + 1));
            }
        }
        if (const auto* banner = window.findChild<QLabel*>("SoundProblem"))
            seen["sound problem"] = banner->text();

        // The editor, made dirty and closed: its question in a real message box.
        window.findChild<QAction*>("Sysedit")->trigger();
        Userscale* editor = TopLevel<Userscale>();
        if (!editor)
            return seen;
        editor->findChild<QAction*>("Nieuw")->trigger();
        seen["editor title"] = editor->windowTitle();
        DialogMessageSink dialogs;
        Messages::SetSink(&dialogs);
        QTimer::singleShot(0, this, [&seen] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen["question"] = box->text();
            seen["Yes"] = box->button(QMessageBox::Yes)->text();
            seen["No"] = box->button(QMessageBox::No)->text();
            box->button(QMessageBox::No)->click();
        });
        editor->close();
        Messages::SetSink(&messages);
        return seen;
    }

private slots:
    void cleanupTestCase() { Language::Install("nl"); }

    // The desktop's choice as gettext reads it: the list in LANGUAGE first,
    // then the first locale variable set.
    void languageFollowsTheEnvironment_data()
    {
        QTest::addColumn<QString>("languageList");
        QTest::addColumn<QString>("lcAll");
        QTest::addColumn<QString>("lcMessages");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("language");
        QTest::newRow("nothing set") << ""
                                     << ""
                                     << ""
                                     << ""
                                     << "nl";
        QTest::newRow("LANG en_US.UTF-8") << ""
                                          << ""
                                          << ""
                                          << "en_US.UTF-8"
                                          << "en";
        QTest::newRow("LANG en_GB") << ""
                                    << ""
                                    << ""
                                    << "en_GB"
                                    << "en";
        QTest::newRow("LANG en alone") << ""
                                       << ""
                                       << ""
                                       << "en"
                                       << "en";
        QTest::newRow("LANG nl_NL.UTF-8") << ""
                                          << ""
                                          << ""
                                          << "nl_NL.UTF-8"
                                          << "nl";
        QTest::newRow("LANG nl_BE@euro") << ""
                                         << ""
                                         << ""
                                         << "nl_BE@euro"
                                         << "nl";
        QTest::newRow("LANG de_DE: no translation") << ""
                                                    << ""
                                                    << ""
                                                    << "de_DE.UTF-8"
                                                    << "nl";
        QTest::newRow("LANG el_GR: not English") << ""
                                                 << ""
                                                 << ""
                                                 << "el_GR"
                                                 << "nl";
        QTest::newRow("LANG C") << ""
                                << ""
                                << ""
                                << "C"
                                << "nl";
        QTest::newRow("LANG C.UTF-8") << ""
                                      << ""
                                      << ""
                                      << "C.UTF-8"
                                      << "nl";
        QTest::newRow("LC_MESSAGES over LANG") << ""
                                               << ""
                                               << "en_US.UTF-8"
                                               << "nl_NL.UTF-8"
                                               << "en";
        QTest::newRow("LC_ALL over LC_MESSAGES") << ""
                                                 << "nl_NL.UTF-8"
                                                 << "en_US.UTF-8"
                                                 << "en_US.UTF-8"
                                                 << "nl";
        QTest::newRow("LC_ALL en over LANG nl") << ""
                                                << "en_IE.UTF-8"
                                                << ""
                                                << "nl_NL.UTF-8"
                                                << "en";
        QTest::newRow("LC_ALL C over LANG en") << ""
                                               << "C"
                                               << ""
                                               << "en_US.UTF-8"
                                               << "nl";
        QTest::newRow("LANGUAGE over the locale") << "en_GB:nl"
                                                  << "nl_NL.UTF-8"
                                                  << ""
                                                  << "nl_NL.UTF-8"
                                                  << "en";
        QTest::newRow("LANGUAGE nl over LANG en") << "nl"
                                                  << ""
                                                  << ""
                                                  << "en_US.UTF-8"
                                                  << "nl";
        QTest::newRow("LANGUAGE skips untranslated") << "de:fr:en"
                                                     << ""
                                                     << ""
                                                     << "nl_NL.UTF-8"
                                                     << "en";
        QTest::newRow("LANGUAGE empty entries") << ":en:"
                                                << ""
                                                << ""
                                                << ""
                                                << "en";
        QTest::newRow("LANGUAGE none translated") << "de:fr"
                                                  << ""
                                                  << ""
                                                  << "en_US.UTF-8"
                                                  << "en";
        QTest::newRow("LANGUAGE none translated, LANG nl") << "de:fr"
                                                           << ""
                                                           << ""
                                                           << "nl_NL"
                                                           << "nl";
    }
    void languageFollowsTheEnvironment()
    {
        QFETCH(QString, languageList);
        QFETCH(QString, lcAll);
        QFETCH(QString, lcMessages);
        QFETCH(QString, lang);
        QFETCH(QString, language);
        const QHash<QString, QString> environment{
            {"LANGUAGE", languageList}, {"LC_ALL", lcAll}, {"LC_MESSAGES", lcMessages}, {"LANG", lang}};
        QCOMPARE(Language::FromEnvironment([&](const char* name) { return environment.value(name); }), language);
    }

    // The menu's choice wins over the environment; Automatic follows it.
    void choiceOverridesTheEnvironment_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("language");
        QTest::newRow("Automatic, LANG en") << int(Language::Automatic) << "en_US.UTF-8"
                                            << "en";
        QTest::newRow("Automatic, LANG nl") << int(Language::Automatic) << "nl_NL.UTF-8"
                                            << "nl";
        QTest::newRow("Dutch, LANG en") << int(Language::Dutch) << "en_US.UTF-8"
                                        << "nl";
        QTest::newRow("English, LANG nl") << int(Language::English) << "nl_NL.UTF-8"
                                          << "en";
        QTest::newRow("English, LANG de") << int(Language::English) << "de_DE.UTF-8"
                                          << "en";
    }
    void choiceOverridesTheEnvironment()
    {
        QFETCH(int, choice);
        QFETCH(QString, lang);
        QFETCH(QString, language);
        QHash<QString, QByteArray> before;
        for (const char* name : LanguageVariables) {
            before[name] = qgetenv(name);
            qunsetenv(name);
        }
        qputenv("LANG", lang.toUtf8());
        const QString chosen = Language::Of(Language::Choice(choice));
        for (const char* name : LanguageVariables)
            before[name].isNull() ? qunsetenv(name) : qputenv(name, before[name]);
        QCOMPARE(chosen, language);
    }

    void choiceIsStoredAsASetting()
    {
        VelmoTest::ClearSettings();
        QCOMPARE(Language::Stored(), Language::Automatic);
        QVERIFY(Language::Store(Language::English));
        QCOMPARE(SettingsFile(VelmoTest::SettingsFile()).Read("Language"), std::optional<QString>("2"));
        QCOMPARE(Language::Stored(), Language::English);
        QVERIFY(Language::Store(Language::Dutch));
        QCOMPARE(Language::Stored(), Language::Dutch);
        // A value no menu item stands for is the desktop's language.
        QVERIFY(SettingsFile(VelmoTest::SettingsFile()).Write("Language", "7"));
        QCOMPARE(Language::Stored(), Language::Automatic);
        VelmoTest::ClearSettings();
    }

    // A choice in the menu is stored at once; a change of language is announced for the next start.
    void menuStoresTheChoice()
    {
        VelmoTest::ClearSettings();
        QVERIFY(Language::Install("nl"));
        RecordingMessageSink messages;
        LanguageMenu menu;
        const QList<QAction*> items = menu.actions();
        QCOMPARE(joined(items), QString("Automatisch|Nederlands|English"));
        QVERIFY(items[0]->isChecked());
        items[2]->trigger();
        QCOMPARE(Language::Stored(), Language::English);
        QVERIFY(items[2]->isChecked() && !items[0]->isChecked());
        QCOMPARE(messages.Shown.size(), std::size_t(1));
        QCOMPARE(messages.Shown[0].Text, std::string("De gekozen taal geldt vanaf de volgende start."));
        items[1]->trigger();
        QCOMPARE(Language::Stored(), Language::Dutch);
        QCOMPARE(messages.Shown.size(), std::size_t(1));
        // The next start's menu shows the stored choice.
        QVERIFY(LanguageMenu().actions()[1]->isChecked());
        VelmoTest::ClearSettings();
    }

    // The main window started in each language: its own texts, texts the core
    // hands it, a message box and Qt's standard buttons.
    void mainWindowSpeaksTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("text");
        const struct {
            const char* What;
            const char* Dutch;
            const char* English;
        } rows[] = {
            {"menu Beeld", "Beeld", ""},
            {"menu View", "", "View"},
            {"menu Analyse", "Analyse", ""},
            {"menu Analysis", "", "Analysis"},
            {"P tip", "Luchtdruk in hPa", "Air pressure in hPa"},
            {"panel T", "20 °C.", "20 °C"},
            {"panel H", "60 % rv.", "60 % RH"},
            {"panel P", "1000 hPa.", "1000 hPa"},
            {"panel Golfvorm", "Fluit", "Flute"},
            {"panel Voet", "8 vt.", "8 ft."},
            {"Fluit", "Fluit", "Flute"},
            {"Fluit tip", "Zet Stemregister op Fluit", "Set the stop to Flute"},
            {"bar tip", "Klik rechts voor meeer opties", "Right-click for more options"},
            {"lock items",
             "Systeem vast|A vast|Temperatuur vast|Vochtigheid vast|Luchtdruk vast|Bits vast|Mono / Stereo vast|"
             "Samplrate vast|Registersoort vast|Voetmaat vast",
             "Temperament locked|A locked|Temperature locked|Humidity locked|Air pressure locked|Bits locked|"
             "Mono / Stereo locked|Sample rate locked|Kind of stop locked|Footage locked"},
            {"language menu", "Taal / Language: Automatisch|Nederlands|English",
             "Taal / Language: Automatic|Nederlands|English"},
            {"sound problem", "Geen geluid: de geluidsserver is niet bereikbaar",
             "No sound: the sound server cannot be reached"},
            {"editor title", "Naamloos", "Untitled"},
            {"question", "Wilt u de wijzigingen opslaan?", "Do you want to save the changes?"},
            {"Yes", "&Ja", "&Yes"},
            {"No", "&Nee", "&No"},
        };
        for (const auto& row : rows)
            for (const auto& [language, text] : {std::pair("nl", row.Dutch), std::pair("en", row.English)})
                if (*text)
                    QTest::addRow("%s: %s", language, row.What) << language << row.What << text;
    }
    void mainWindowSpeaksTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, what);
        QFETCH(QString, text);
        if (!Seen.contains(language))
            Seen[language] = Look(language);
        QCOMPARE(Seen[language].value(what, "(not seen)"), text);
    }
};

VELMO_TEST_WIDGETS_MAIN(TestLanguage)
#include "tst_language.moc"
