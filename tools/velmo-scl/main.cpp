// velmo-scl: reads Scala scale files exactly as Velmo does and prints the
// twelve notes with the deviation of every fifth and major third from pure.

#include "scala/ScalaIO.h"
#include "tuning/IntervalDeviation.h"
#include "tuning/Notes.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The caller picks the stream: stdout when help was asked for, stderr after a usage error, so that
// piped output holds only results.
void printUsage(std::FILE* out)
{
    std::fputs("Usage: velmo-scl [--help] [--version] FILE.scl...\n"
               "Reads each Scala scale file as Velmo does and prints, tab-separated:\n"
               "  file, description (the file's own bytes), userscale (0 or 1),\n"
               "  12 note lines (name, ratio to C, cents from C),\n"
               "  12 fifth and 12 third lines around the circle of fifths from C\n"
               "  (lower note, upper note, deviation from 3/2 or 5/4 in cents).\n"
               "Exit status: 0 all files read, 1 some file could not be read, 2 usage error.\n",
               out);
}

void printScale(const char* path, const ScalaIO& scale)
{
    std::printf("file\t%s\n", path);
    std::printf("description\t%s\n", scale.ScaleDescription);
    std::printf("userscale\t%d\n", scale.IsUserscale ? 1 : 0);
    // Measured against 1.0 instead of a pure interval, the deviation is the note's whole distance
    // from C: 0 for C itself, about 702 cents for a ratio of 1.5.
    for (int k = 0; k < Notes::PerOctave; ++k)
        std::printf("note\t%s\t%.12f\t%.6f\n", Notes::Names[k], scale.Ratios[k],
                    IntervalDeviation::Cents(scale.Ratios[0], scale.Ratios[k], 1.0));
    // The last round asks for position i + 1 = 12, which has to lead back to C to close the circle
    // with F-C. The upper note can have the smaller ratio, as with G 3/2 and D 9/8; no octave is
    // added here.
    for (int i = 0; i < Notes::PerOctave; ++i) {
        const int lower = Notes::CircleOfFifths(i), upper = Notes::CircleOfFifths(i + 1);
        std::printf("fifth\t%s\t%s\t%+.6f\n", Notes::Names[lower], Notes::Names[upper],
                    IntervalDeviation::Cents(scale.Ratios[lower], scale.Ratios[upper], IntervalDeviation::PureFifth));
    }
    // Lower notes follow the circle of fifths, not the keyboard: C-E, then G-H, then D-Fs.
    for (int i = 0; i < Notes::PerOctave; ++i) {
        const int lower = Notes::CircleOfFifths(i), upper = Notes::Above(lower, Notes::MajorThirdSteps);
        std::printf("third\t%s\t%s\t%+.6f\n", Notes::Names[lower], Notes::Names[upper],
                    IntervalDeviation::Cents(scale.Ratios[lower], scale.Ratios[upper], IntervalDeviation::PureThird));
    }
}

}

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C");

    int first = 1;
    // Options count only before the first file name; a later "--help" is read as a file. A lone
    // "-" also ends the loop and is taken as a file name.
    for (; first < argc && argv[first][0] == '-' && argv[first][1] != '\0'; ++first) {
        if (std::strcmp(argv[first], "--") == 0) {
            // Steps past the "--" itself, so that a file name after it may begin with '-'.
            ++first;
            break;
        }
        if (std::strcmp(argv[first], "--help") == 0 || std::strcmp(argv[first], "-h") == 0) {
            printUsage(stdout);
            return 0;
        }
        if (std::strcmp(argv[first], "--version") == 0) {
            std::puts("velmo-scl 8.0.0");
            return 0;
        }
        std::fprintf(stderr, "velmo-scl: unknown option %s\n", argv[first]);
        printUsage(stderr);
        return 2;
    }
    if (first >= argc) {
        printUsage(stderr);
        return 2;
    }

    // The reader shows nothing itself: each failure is reported here, once.
    static ScalaIO scale;
    int status = 0;
    for (int i = first; i < argc; ++i) {
        // Only a successful load prints to stdout; a failed file leaves one line on stderr and the
        // next is still tried.
        if (scale.LoadScala(argv[i])) {
            printScale(argv[i], scale);
        } else {
            std::fprintf(stderr, "velmo-scl: %s: %s\n", argv[i], scale.GetLastError());
            status = 1;
        }
    }
    // A write error that shows up only at this flush must still turn the status into 1.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return 1;
    return status;
}
