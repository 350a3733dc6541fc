#include "widgets/FontSubstitutes.h"

#include <QFont>

void FontSubstitutes::Install()
{
    // Taken only when the face itself is not installed.
    QFont::insertSubstitution(QStringLiteral("Times"), QStringLiteral("Liberation Serif"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
}
