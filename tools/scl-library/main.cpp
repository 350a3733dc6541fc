// velmo-scl-library: writes the temperaments shipped with Velmo as Scala files,
// each built from its historical definition and written by Velmo's own writer.

#include "TemperamentTable.h"

#include "scala/ScalaIO.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

// Exit status is 0 when every file was written, 1 when one was skipped or failed, 2 on wrong
// usage. A failure never ends the loop, so the remaining temperaments are still written.
int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C");
    if (argc != 2 || argv[1][0] == '\0' || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs("Usage: velmo-scl-library FOLDER\n"
                   "Writes every shipped temperament as FOLDER/<name>.scl from its definition.\n",
                   argc == 2 && argv[1][0] == '-' ? stdout : stderr);
        // A single argument starting with '-' gets here only as --help or -h, so it means success;
        // a missing, empty or extra argument is a usage error.
        return argc == 2 && argv[1][0] == '-' ? 0 : 2;
    }

    static ScalaIO scale;
    int status = 0;
    for (std::size_t i = 0; i < TemperamentTable::Count(); ++i) {
        const TemperamentTable::Temperament& t = TemperamentTable::At(i);
        // The reader keeps at most 126 characters of a description.
        if (std::strlen(t.Description) > 126) {
            std::fprintf(stderr, "velmo-scl-library: %s: description longer than 126 characters\n", t.FileName);
            status = 1;
            continue;
        }
        // The one scale object serves every round, so description, ratios and user flag are all
        // set anew before each save.
        std::snprintf(scale.ScaleDescription, sizeof scale.ScaleDescription, "%s", t.Description);
        TemperamentTable::NoteRatios(t, scale.Ratios);
        scale.IsUserscale = false;
        const std::string path = std::string(argv[1]) + "/" + t.FileName;
        if (scale.SaveScala(path.c_str())) {
            std::printf("%s\n", path.c_str());
        } else {
            std::fprintf(stderr, "velmo-scl-library: %s: %s\n", path.c_str(), scale.GetLastError());
            status = 1;
        }
    }
    // Buffered output may fail only when flushed, for instance on a full disk.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return 1;
    return status;
}
