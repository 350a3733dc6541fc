#pragma once

#include <QByteArray>
#include <QMetaType>

class ScalaIO;

// One temperament as the windows hand it to each other: twelve ratios of one
// octave relative to C, its description, short name and file path as bytes of
// no declared encoding (shown through ScalaText), and the editor's mark.
// Threading: a plain value; any thread, one at a time per object.
class Temperament {
public:
    // Notes C, Cs, D, ... H; only quotients of two entries matter.
    double Ratios[12] = {};
    QByteArray Description;
    QByteArray Name;
    // Empty for a temperament that no file holds.
    QByteArray Path;
    // Made with the temperament editor: marked in captions and in the file it is saved to.
    bool IsUserscale = false;

    // "Evenredig": equal temperament of no file.
    static Temperament Equal();

    // The temperament a successful LoadScala left in record, read from path.
    static Temperament Loaded(const ScalaIO& record, const QByteArray& path);

    // Puts ratios, description and mark into record, as SaveScala writes them.
    // The description is cut to what the reader takes back whole.
    void ToRecord(ScalaIO& record) const;

    bool operator==(const Temperament& other) const;
};

Q_DECLARE_METATYPE(Temperament)
