/*
 * Drives the real main window for tests by finding its widgets and actions by type or object name
 * and sending them mouse and key events. A missing control or an unusable settings file ends the
 * run at once, so callers need no checks of their own. Settings must be stored before the window
 * is built, since it reads them then.
 */
#include "ListenWindow.h"

#include "common/VelmoTest.h"
#include "keyboard/Keyboard.h"
#include "listenview/ListenController.h"
#include "listenview/ListenView.h"
#include "settings/SettingsFile.h"
#include "widgets/KeyboardPanel.h"
#include "widgets/PanelBar.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

ListenWindow::ListenWindow()
{
    W = std::make_unique<Main>();
    W->show();
    W->activateWindow();
    // Shortcuts reach the active window only.
    if (!QTest::qWaitForWindowExposed(W.get()) || !QTest::qWaitForWindowActive(W.get()))
        qFatal("the main window was not shown");
}

// W is declared last and so destroyed first, while Messages and Player still exist.
ListenWindow::~ListenWindow() = default;

namespace {

// Searches all descendants, not just direct children. qFatal does not return, so the reference is
// always valid.
template <typename T>
T& Child(const QObject& parent, const char* name)
{
    T* child = parent.findChild<T*>(name);
    if (!child)
        qFatal("no %s named %s", T::staticMetaObject.className(), name);
    return *child;
}

}  // namespace

ListenController& ListenWindow::Controller() const
{
    return Child<ListenController>(*W, "ListenController");
}
ListenView& ListenWindow::View() const
{
    return Child<ListenView>(*W, "ListenView");
}
QAction& ListenWindow::Action(const char* name) const
{
    return Child<QAction>(*W, name);
}
QMenu& ListenWindow::Menu(const char* name) const
{
    return Child<QMenu>(*W, name);
}
QLabel& ListenWindow::Label(const char* name) const
{
    return Child<QLabel>(*W, name);
}

// An empty result means the panel is there without text; an unknown name ends the run.
QString ListenWindow::Panel(const char* name) const
{
    for (const PanelBar* bar : W->findChildren<PanelBar*>())
        if (bar->PanelIndex(name) >= 0)
            return bar->Text(bar->PanelIndex(name));
    qFatal("no panel %s", name);
}

QPoint ListenWindow::KeyCentre(int key) const
{
    // The manual's layout, as the window gives it the panel's client area less a margin of 10.
    const QRect client = W->findChild<KeyboardPanel*>()->ClientRect();
    // A second Keyboard repeats the window's layout. Compass and rectangle must be set before
    // comp_Coords works out the key rectangles from them.
    Keyboard kb;
    kb.Compass = 56;
    kb.set_Rectangle(10, 10, client.width() - 20, client.height() - 20);
    kb.comp_Coords();
    const KeyRect& r = kb.IsNatural[key] ? kb.LowerRect[key] : kb.UpperRect[key];
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

void ListenWindow::ClickKey(int key, Qt::MouseButton button)
{
    auto* panel = W->findChild<KeyboardPanel*>();
    // KeyCentre counts from the corner of the client area, the mouse event from that of the
    // widget, hence the added offset.
    QTest::mouseClick(panel, button, {}, KeyCentre(key) + panel->ClientRect().topLeft());
}

QRgb ListenWindow::KeyColour(int key) const
{
    // Compose's image starts at the client area's corner, so no offset is added here.
    return W->findChild<KeyboardPanel*>()->Compose().pixel(KeyCentre(key));
}

void ListenWindow::Type(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // With no focused widget the window itself gets the key.
    QWidget* focus = W->focusWidget();
    QTest::keyClick(focus ? focus : W.get(), key, modifiers);
}

void ListenWindow::ToggleListening()
{
    Type(Qt::Key_L, Qt::ControlModifier);
}

void StoreSettings(const QByteArray& lines)
{
    QDir().mkpath(QFileInfo(VelmoTest::SettingsFile()).path());
    QFile file(VelmoTest::SettingsFile());
    // Truncating drops all earlier settings, so a test lists every value it needs in one call.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the settings file");
    file.write("[General]\n" + lines);
}

QString Stored(const char* key)
{
    // Reads the file anew on each call, so it shows what was really written.
    return SettingsFile(VelmoTest::SettingsFile()).Read(key).value_or("(none)");
}
