#pragma once

#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

// An output that loops one in-memory RIFF/WAVE image endlessly. The desktop's
// sound server in the program, a recorder in tests, silence when none is set.
// Threading: every member is called, and every signal emitted, on the user-interface thread.
class SoundPlayer : public QObject {
    Q_OBJECT
public:
    // Starts looping the PCM image (a 44-byte header, then its data chunk),
    // replacing whatever plays, and returns at once. The player copies what it
    // needs: the caller may rewrite image as soon as this returns. size is the
    // number of bytes readable at image. Returns false for an image it refuses.
    virtual bool PlayLoop(const unsigned char* image, std::size_t size) = 0;

    // Silences the output.
    virtual void Stop() = 0;

    // The output volume as two 16-bit amplitude words: left in the low word, right in the high word.
    virtual std::uint32_t Volume() = 0;
    virtual void SetVolume(std::uint32_t leftAndRight) = 0;

    // Empty while sound works; otherwise a short Dutch text for the window to show.
    virtual std::string Problem() const = 0;

signals:
    void ProblemChanged();
    // The volume changed outside the program, or was first learnt from the output.
    void VolumeChanged();
    // A line for the program's error output ("velmo: ..."), once per event; the
    // program decides where it goes.
    void Diagnostic(const QString& line);
};
