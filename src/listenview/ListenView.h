#pragma once

#include "listen/Measurement.h"

#include <QLocale>
#include <QString>
#include <QWidget>

class QPainter;

// Shows a measurement so that it reads from a few metres: the deviation in
// cents, the beats per second, the octave or twelfth the pipe sounds at, and a
// strobe band that drifts right when the pipe is sharp, left when flat and
// stands still when it is in tune. All type scales with the widget's height.
// Threading: the user-interface thread.
class ListenView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* NothingHeardText = QT_TRANSLATE_NOOP("ListenView", "Geen toonhoogte gehoord");
    // Stripes across the strobe band; one turn of the phase moves them one stripe on.
    static constexpr int StrobePeriods = 8;

    explicit ListenView(QWidget* parent = nullptr);

    void SetMeasurement(const Measurement& m);
    const Measurement& Shown() const { return Current; }

    // "+3,17 cent" in a Dutch locale; no sign when it rounds to zero.
    static QString CentsText(double cents, const QLocale& locale);
    // "1,27 zw/s" (zwevingen per seconde): beats have no direction, the cents carry it.
    static QString BeatsText(double beatsPerSecond, const QLocale& locale);
    // Empty in unison, else e.g. "octaaf hoger" or "duodecime lager".
    static QString RelationText(int octave, int twelfth);

    QSize sizeHint() const override { return {640, 400}; }
    QSize minimumSizeHint() const override { return {240, 150}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintStrobe(QPainter& painter, const QRectF& band) const;

    Measurement Current;
};
