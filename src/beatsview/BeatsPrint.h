#pragma once

#include <QRectF>

class BeatTable;
class QPainter;

// A beat table on a printed page: its heading, then each kind of interval by
// name with its intervals and rates in as many columns as the width holds.
// Threading: user-interface thread only (it paints).
class BeatsPrint {
public:
    // Draws table from the top of area, in the painter's units; returns the
    // height used. The type shrinks from 10 pt to no less than 6 pt until the
    // table fits the height of area.
    static double Draw(QPainter& painter, const BeatTable& table, const QRectF& area);
};
