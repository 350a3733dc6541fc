#pragma once

#include "scala/Temperament.h"
#include "tuning/Notes.h"

#include <QString>
#include <QWidget>

class QPainter;

// The analysis window: the circle of fifths of one temperament, with the
// deviation of every fifth and major third from pure on a coloured patch.
// The owner hands it the temperament through SetTemperament whenever it changes.
// Closing the window deletes it, so an owner holds it in a QPointer<Analyse>
// (null once the user has closed it) and creates a new one on the next request.
// Threading: user-interface thread only.
class Analyse : public QWidget {
    Q_OBJECT

public:
    explicit Analyse(QWidget* parent = nullptr);

    // Ratios of C, Cs, D, ... H; only their quotients matter. Equal temperament
    // until the owner fills them.
    double Freqs[Notes::PerOctave];
    const char* Names[Notes::PerOctave];

    // The whole diagram for a client area of W x H, on any paint device, so it
    // can be drawn off-screen as well as on the window.
    void DrawDiagram(QPainter& g, int W, int H) const;

    // A deviation in cents as it stands on its patch: sign, two decimals,
    // always with a point whatever the user's locale.
    static QString DeviationText(double cents);

public slots:
    // Takes the temperament's ratios and draws the diagram again.
    void SetTemperament(const Temperament& temperament);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void MyInit();
    void Analyse_Resize();
    void Analyse_Paint();
};
