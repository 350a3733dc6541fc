#pragma once

#include "listen/Measurement.h"

#include <QLocale>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

// "Groot beeld": the sounding key, its frequency, the footage, the temperament,
// a celeste offset and, while listening, the measured deviation and the pipe's
// relation to the key (a 4' pipe held against an 8' key), in type that
// scales with the window so that it reads from inside the organ case. A window
// of its own; the keys pressed in it are the main window's to handle.
// Threading: user-interface thread only.
class BigView : public QWidget {
    Q_OBJECT
public:
    // Where each text is drawn, in widget coordinates; the type fills its box's
    // height unless the text is too wide for it.
    struct Boxes {
        QRectF Key, Frequency, Footage, Deviation, Relation, Temperament, Celeste, Hint;
    };

    explicit BigView(QWidget* parent = nullptr);

    // The sounding key's name and frequency in Hz; an empty name when silent.
    void SetTone(const QString& keyName, double frequency);
    // The footage by its factor over 16' (as stored); none shown for an unknown one.
    void SetFootage(std::uint32_t factor);
    void SetTemperament(const QString& name);
    // The celeste offset as the window shows it; empty when there is none.
    void SetCeleste(const QString& text);

    Boxes Layout() const;
    // The texts as drawn, for the tests and the screen reader.
    QString KeyText() const { return KeyName; }
    QString FrequencyText() const;
    QString FootageText() const { return Footage; }
    QString TemperamentText() const { return Temperament; }
    QString DeviationText() const;
    // "octaaf hoger" while the pipe sounds that far from the key, else empty.
    QString RelationText() const;

    // "440,00 Hz" in a Dutch locale.
    static QString FrequencyText(double frequency, const QLocale& locale);

public slots:
    // What the pitch meter hears while listening.
    void SetMeasurement(const Measurement& m);
    // Listening has stopped: no deviation is shown.
    void ClearMeasurement();
    // Full screen and back to the way it was before (closed or a window).
    void ToggleFullScreen();

signals:
    // Shown or hidden, in full screen or not.
    void Showing(bool shown);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString KeyName;
    double Frequency = 0.0;
    QString Footage;
    QString Temperament;
    QString Celeste;
    std::optional<Measurement> Heard;
    bool WasHidden = true;
};
