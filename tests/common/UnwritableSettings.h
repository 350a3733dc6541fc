#pragma once

#include <QString>

// Takes the settings folder's place with a plain file while it lives, so that
// no setting can be written; the folder comes back at the end, or at Restore().
// Threading: the test's thread only.
class UnwritableSettings {
public:
    UnwritableSettings();
    ~UnwritableSettings();
    UnwritableSettings(const UnwritableSettings&) = delete;
    UnwritableSettings& operator=(const UnwritableSettings&) = delete;

    // True when the folder is blocked.
    bool Blocked() const { return IsBlocked; }
    // Puts the folder back as it was; false when that failed.
    bool Restore();

private:
    QString Folder;
    QString Aside;
    bool Moved = false;
    bool IsBlocked = false;
};
