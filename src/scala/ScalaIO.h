#pragma once

#include "tuning/Notes.h"

// One temperament in memory, read from and written to Scala scale files (.scl):
// twelve ratios of one octave relative to C, the description line and the flag
// that marks a scale made with the temperament editor. Allocates nothing and
// shows nothing: a failure is kept as a value for the caller to report.
// Threading: user-interface thread only (or one thread at a time).
class ScalaIO {
public:
    // What the last LoadScala or SaveScala could not do.
    enum Failure {
        None,
        CannotOpen,  // the file to read could not be opened
        NotAScale,  // the file was read but holds no usable scale
        CannotCreate,  // the file to write could not be created
        CannotWrite,  // writing or replacing the file failed
    };

    ScalaIO();
    virtual ~ScalaIO();

    // Reads a Scala file. True when it holds twelve notes that rise strictly
    // within one octave; Ratios[0..11] then run from C (exactly 1.0) to H. On false
    // the record may be partly overwritten and LastError says why. A description
    // line of blanks and then "!" loses one blank, the one SaveScala put there.
    // Whole numbers keep all their digits; a ratio of numbers up to 38 digits long
    // is rounded to double once.
    bool LoadScala(const char* PathName);

    // Writes the temperament as a Scala file with CR LF line ends. The old file is
    // replaced only once the new one has been written completely. Sets Ratios[12].
    // The description is written byte for byte, behind a blank when it would read
    // as a comment, and first cut to what the reader takes back whole.
    bool SaveScala(const char* PathName);

    // Formats the pitch line of note i (0..12) into sTemp, which must hold at
    // least 45 bytes; leaves sTemp untouched for any other i.
    void MakeScalaLine(int i, char* sTemp);

    // Why the last LoadScala or SaveScala failed, in English; empty after success.
    const char* GetLastError() const { return LastError; }
    Failure GetFailure() const { return LastFailure; }
    // The path the last failure concerns, as it was passed in (cut to fit).
    const char* GetFailedPath() const { return FailedPath; }

    // Bytes as read from the file, of no declared encoding (see ScalaText).
    char ScaleDescription[128];
    double Ratios[Notes::PerOctave + 1];
    bool IsUserscale;
    char LastError[160];
    Failure LastFailure;
    char FailedPath[4096];

private:
    // Keeps what failed, on which path and why; returns false.
    bool Fail(Failure what, const char* path, const char* reason);
};
