#pragma once

#include "beats/BeatTable.h"
#include "beats/TuningOctave.h"

#include <QWidget>

class Keyboard;
class QCheckBox;
class QComboBox;
class QLabel;
class QTableWidget;

// The "Zwevingen" window: the beat rates of the fifths, fourths, thirds and
// sixths of the tuning octave, one column pair per kind of interval, signed
// + wide and - narrow. The owner hands it the key frequencies in force through
// Show whenever they or the sounding key change, and stores the octave the
// tuner chooses (Chosen). Closing the window deletes it; an owner holds it in
// a QPointer.
// Threading: user-interface thread only.
class BeatsView : public QWidget {
    Q_OBJECT
public:
    explicit BeatsView(QWidget* parent = nullptr);

    // Fills the table from the key frequencies of kb for the octave in force,
    // with soundingKey sounding (Keyboard::NoKey when silent), and shows the
    // choice in the controls.
    void Show(const Keyboard& kb, const TuningOctave& octave, int soundingKey);

    // The table last shown.
    const BeatTable& Table() const { return Beats; }

signals:
    // The tuner chose another octave, or to follow the sounding key or not.
    void Chosen(const TuningOctave& octave);

private:
    void FillOctaves(const Keyboard& kb);
    void ChoiceEdited();

    BeatTable Beats;
    TuningOctave Choice;
    int OctavesListed = 0;
    QLabel* Heading;
    QComboBox* OctaveBox;
    QCheckBox* FollowBox;
    QTableWidget* Grid;
};
