#pragma once

#include "scala/ScalaIO.h"
#include "scala/Temperament.h"

#include <QObject>
#include <QString>

// The temperament in force and the rules for changing it, without any window:
// a scale read from a file, or equal temperament with its message when the
// file cannot be read; the editor's temperament taken over as it is; and the
// texts the caption and the Systeem panel show.
// Threading: user-interface thread only.
class TemperamentModel : public QObject {
    Q_OBJECT
public:
    explicit TemperamentModel(QObject* parent = nullptr);

    const Temperament& InForce() const { return Current; }

    // At start-up: the stored path ("Error" when none is stored). True when the
    // scale was read; otherwise LoadFailed comes first, then equal temperament.
    bool LoadStored(const QByteArray& path);
    // A scale chosen by the user. True when it was read; otherwise equal
    // temperament comes first, then LoadFailed.
    bool Open(const QByteArray& path);
    // The editor's temperament, in force as it is.
    void Take(const Temperament& temperament);

    // What the last failed read could not do, and on which path.
    ScalaIO::Failure LastFailure() const { return Scala.GetFailure(); }

    // "Velmo 8.0 - name - description", with " - * - " in the middle for a
    // temperament made with the editor.
    QString Caption() const;
    // The Systeem panel: the short name, or "- Evenredig -" after a failed read.
    QString PanelText() const;
    QString PanelToolTip() const;

signals:
    // The temperament in force changed: ratios, texts, path or mark.
    void Changed(const Temperament& temperament);
    // A scale could not be read; shown as a plain message box.
    void LoadFailed(const QString& text, const QString& caption);

private:
    bool Load(const QByteArray& path);
    void FallBack();

    ScalaIO Scala;
    Temperament Current;
    bool FellBack = false;
};
