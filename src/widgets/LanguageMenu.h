#pragma once

#include <QMenu>

// The "Taal / Language" menu: the desktop's language, Dutch or English. The
// choice is stored at once and spoken from the next start on; its title and
// the languages' own names read the same in every language.
// Threading: user-interface thread only.
class LanguageMenu : public QMenu {
    Q_OBJECT
public:
    explicit LanguageMenu(QWidget* parent = nullptr);
};
