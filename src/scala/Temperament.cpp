#include "scala/Temperament.h"

#include "pitch/PitchModel.h"
#include "scala/ScalaIO.h"
#include "scala/ScalaPath.h"

#include <algorithm>
#include <cstring>

Temperament Temperament::Equal()
{
    Temperament t;
    PitchModel::EqualTemperament(t.Ratios);
    t.Description = "Internationale standaard";
    t.Name = "Evenredig";
    return t;
}

Temperament Temperament::Loaded(const ScalaIO& record, const QByteArray& path)
{
    Temperament t;
    std::copy_n(record.Ratios, 12, t.Ratios);
    t.Description = QByteArray(record.ScaleDescription);
    char name[256];
    ScalaPath::ShortName(name, sizeof name, path.constData());
    t.Name = QByteArray(name);
    t.Path = path;
    t.IsUserscale = record.IsUserscale;
    return t;
}

void Temperament::ToRecord(ScalaIO& record) const
{
    std::copy_n(Ratios, 12, record.Ratios);
    // One byte short of the record's room: the reader takes back a description
    // line of at most 126 bytes, and a longer one would make the file unreadable.
    ScalaPath::CopyUtf8(record.ScaleDescription, sizeof record.ScaleDescription - 1, Description.constData());
    record.IsUserscale = IsUserscale;
}

bool Temperament::operator==(const Temperament& other) const
{
    return std::equal(Ratios, Ratios + 12, other.Ratios) && Description == other.Description && Name == other.Name &&
           Path == other.Path && IsUserscale == other.IsUserscale;
}
