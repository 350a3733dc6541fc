#pragma once

#include "scala/Temperament.h"
#include "tuning/Notes.h"

#include <QByteArray>
#include <QFont>
#include <QMainWindow>
#include <QPageLayout>

#include <functional>
#include <memory>
#include <optional>

class BeatTable;
class ClickableLabel;
class QAction;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPainter;
class QPrinter;
class QPushButton;
class QRadioButton;
class RegistryIO;

// The temperament editor: shifts each of the twelve notes in steps down to a
// thousandth of a cent, shows every note's distance from a chosen reference
// note, saves the temperament as a Scala file and prints it. The owner fills it
// through SetTemperament and takes each change over from TemperamentChanged.
// The window deletes itself when it is closed.
// Threading: user-interface thread only.
class Userscale : public QMainWindow {
    Q_OBJECT
public:
    explicit Userscale(QWidget* parent = nullptr);
    ~Userscale() override;

    // The temperament as edited now.
    Temperament Edited() const;

    // Caption = sSysteemName, followed by " * " for a temperament made with the editor.
    void SetCaption();
    // Shows the temperament SetTemperament filled in and clears Initing and IsDirty.
    void PostInit();
    // Recomputes the twelve note labels from Freqs and RefKey; runs PostInit when Initing.
    void Userscale_Paint();
    // Multiplies the ratio of the selected note by Factor.
    void Modify(double Factor);

    // Label of note 0..11 clicked: that note becomes the reference of the display.
    void Label_Click(int Note);
    // Radio button of note 0..11 checked or unchecked: a checked note is the one the cent buttons change.
    void Radio_CheckedChanged(int Note, bool Checked);

    void Nieuw_Click();
    // Writes over the temperament's file; without a name or a path it asks for one (SaveAs_Click).
    void Save_Click();
    void SaveAs_Click();
    void Description_TextChanged(const QString& text);
    // Asks about unsaved changes; the close itself always goes ahead.
    void Userscale_Closing();
    void PageSetup_Click();
    void Print_Click();

    // Prints the page on printer, which the print dialog has set up; false when that failed.
    bool printDocument1_PrintPage(QPrinter& printer);
    // Draws the page inside marginRect, given in the painter's units, unitsPerInch to the inch:
    // name, description, the thirteen definition lines of the editor's current
    // ratios, the beat rates of the tuning octave (TuningOctaveBeats) and a
    // circle one inch across below them. Lines too wide for the margins wrap.
    void DrawPage(QPainter& painter, const QRectF& marginRect, double unitsPerInch);

    // The modal dialogs, replaceable so that nothing blocks where no user is present.
    // The save dialog returns the chosen path, or an empty text when cancelled.
    std::function<QString()> SaveSysteem;
    // Both work on the given printer and return true when the user confirmed.
    std::function<bool(QPrinter&)> printDialog1;
    std::function<bool(QPrinter&)> pageSetupDialog1;
    // Fills table with the beat rates of the tuning octave for these ratios
    // (C first) at the pitch in force; the page shows them below the
    // definition lines. Unset, or false: the page has no beat rates.
    std::function<bool(const double* ratios, BeatTable& table)> TuningOctaveBeats;

    // Controls, note 0 (C) to 11 (H).
    ClickableLabel* labelC;
    ClickableLabel* labelCs;
    ClickableLabel* labelD;
    ClickableLabel* labelDs;
    ClickableLabel* labelE;
    ClickableLabel* labelF;
    ClickableLabel* labelFs;
    ClickableLabel* labelG;
    ClickableLabel* labelGs;
    ClickableLabel* labelA;
    ClickableLabel* labelAs;
    ClickableLabel* labelH;
    QRadioButton* radioC;
    QRadioButton* radioCs;
    QRadioButton* radioD;
    QRadioButton* radioDs;
    QRadioButton* radioE;
    QRadioButton* radioF;
    QRadioButton* radioFs;
    QRadioButton* radioG;
    QRadioButton* radioGs;
    QRadioButton* radioA;
    QRadioButton* radioAs;
    QRadioButton* radioH;
    QPushButton* P1;
    QPushButton* P01;
    QPushButton* P001;
    QPushButton* P0001;
    QPushButton* M0001;
    QPushButton* M001;
    QPushButton* M01;
    QPushButton* M1;
    QLabel* PathName;
    QLineEdit* Description;
    QAction* Nieuw;
    QAction* Save;
    QAction* SaveAs;
    QAction* PageSetup;
    QAction* Print;

    // Made when a save under a new name first stores its path.
    std::unique_ptr<RegistryIO> Reg;
    // The page settings last confirmed in the page-setup dialog.
    std::optional<QPageLayout> pagesettings;
    // The description as the main window filled it in, kept while its text is unchanged.
    QByteArray OriginalDescription;

    double Freqs[Notes::PerOctave];
    // Bytes of no declared encoding, shown through ScalaText.
    char sSysteemName[64];
    char sPathName[256];
    char sDescription[256];
    // Made with the editor: " * " in the caption, and "Opslaan" is offered.
    bool IsUserscale = false;
    bool IsDirty = false;
    bool Initing = false;
    int RefKey = 9;
    int ModKey = -1;

public slots:
    // Takes the temperament to edit; shown at the next repaint, which discards
    // unsaved changes. The reference and the selected note stay.
    void SetTemperament(const Temperament& temperament);

signals:
    // After every change the owner must take over: a cent step, a new
    // temperament, a description edited, a save under a new name.
    void TemperamentChanged(const Temperament& temperament);
    // The path saved under a new name was stored as the current temperament,
    // or could not be; the owner shows a failure as it shows its own.
    void SettingsWritten(bool stored);

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void InitializeComponent();
    void MyInit();
    // Writes the edited temperament to path; false (already reported) when that failed.
    bool SaveTo(const char* path) const;

    ClickableLabel* Labels[Notes::PerOctave];
    QRadioButton* Radios[Notes::PerOctave];
    QButtonGroup* RadioGroup;
    QFont LabelFont;
    QFont LabelBoldFont;
};
