#pragma once

#include <QFileInfo>
#include <QString>
#include <QTest>

#include <memory>

class QTemporaryDir;

// Prepares the process for a test executable before the application object
// exists: offscreen windows unless a platform is set, and settings in a
// temporary folder that is removed afterwards, never the user's own.
class VelmoTest {
public:
    VelmoTest();
    ~VelmoTest();

    // The temporary folder standing in for $XDG_CONFIG_HOME.
    static QString ConfigHome();
    // The settings file the program writes there.
    static QString SettingsFile();
    // Removes every stored setting so a test starts as on a first start.
    static void ClearSettings();
    // Stops the test when it was told a platform (VELMO_TEST_PLATFORM, "xcb" for
    // the runs on an X display) and the application runs on another.
    static void RequirePlatform(const QString& used);

private:
    std::unique_ptr<QTemporaryDir> Dir;
};

// Goes on only when the archive file or folder at path (a QString) can be read:
// skips the test where the archive is absent, fails it where the archive must
// be there (VELMO_SCL_ARCHIVE_REQUIRED, see tests/CMakeLists.txt) or is there.
#define VELMO_REQUIRE_ARCHIVE(path)                                                                                    \
    do {                                                                                                               \
        if (!QFileInfo(path).isReadable()) {                                                                           \
            if (VELMO_SCL_ARCHIVE_REQUIRED || QFileInfo::exists(QStringLiteral(VELMO_SCL_ARCHIVE)))                    \
                QFAIL(qPrintable(QStringLiteral("cannot read the Scala archive's ") + (path)));                        \
            QSKIP("the Scala archive is not present");                                                                 \
        }                                                                                                              \
    } while (false)

// Like QTEST_MAIN / QTEST_GUILESS_MAIN, with VelmoTest set up first.
#define VELMO_TEST_MAIN_IMPL(TestObject, App, CheckApp)                                                                \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        VelmoTest environment;                                                                                         \
        App app(argc, argv);                                                                                           \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        CheckApp;                                                                                                      \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }

#define VELMO_TEST_GUILESS_MAIN(TestObject) VELMO_TEST_MAIN_IMPL(TestObject, QCoreApplication, )
#define VELMO_TEST_WIDGETS_MAIN(TestObject)                                                                            \
    VELMO_TEST_MAIN_IMPL(TestObject, QApplication, VelmoTest::RequirePlatform(QApplication::platformName()))
