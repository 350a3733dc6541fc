#pragma once

// The names the program gives itself towards the desktop and the settings
// store. It sets no display name: the desktop would append that to every
// caption, the main window's and each message box's alike.
// Threading: user-interface thread, once the application object exists.
class AppIdentity {
public:
    static void Apply();
};
