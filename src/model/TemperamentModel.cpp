/*
 * Holds one current temperament and replaces it as a whole, emitting Changed each time. LoadStored
 * and Open both try Load and turn to FallBack when it fails; Take bypasses the file reader.
 * FellBack records which of these happened last, and PanelText depends on it.
 */
#include "model/TemperamentModel.h"

#include "scala/ScalaText.h"

TemperamentModel::TemperamentModel(QObject* parent) : QObject(parent), Current(Temperament::Equal())
{
}

bool TemperamentModel::Load(const QByteArray& path)
{
    // The bytes themselves open the file: a name need not be UTF-8.
    if (!Scala.LoadScala(path.constData()))
        return false;
    FellBack = false;
    Current = Temperament::Loaded(Scala, path);
    emit Changed(Current);
    return true;
}

void TemperamentModel::FallBack()
{
    FellBack = true;
    Current = Temperament::Equal();
    emit Changed(Current);
}

bool TemperamentModel::LoadStored(const QByteArray& path)
{
    // The marker is tested first, so it is never tried as a file name.
    if (path != "Error" && Load(path))
        return true;
    emit LoadFailed(tr("Error reading Scala file\nPlease select a valid scale"), tr("Reset to Evenredig"));
    FallBack();
    return false;
}

bool TemperamentModel::Open(const QByteArray& path)
{
    if (Load(path))
        return true;
    FallBack();
    emit LoadFailed(tr("Error reading Scala file"), tr("Reset to Evenredig"));
    return false;
}

void TemperamentModel::Take(const Temperament& temperament)
{
    // Clears the mark of an earlier failed read, so that the panel shows this temperament's own
    // name.
    FellBack = false;
    Current = temperament;
    emit Changed(Current);
}

QString TemperamentModel::Caption() const
{
    return "Velmo 8.0 - " + ScalaText::Show(Current.Name) + (Current.IsUserscale ? " - * - " : " - ") +
           ScalaText::Show(Current.Description);
}

QString TemperamentModel::PanelText() const
{
    return FellBack ? QStringLiteral("- Evenredig -") : ScalaText::Show(Current.Name);
}

QString TemperamentModel::PanelToolTip() const
{
    return ScalaText::Show(Current.Description);
}
