#include "scala/ScalaIO.h"

#include "scala/ScalaPath.h"
#include "scala/ScalaText.h"
#include "tuning/Cents.h"
#include "tuning/Notes.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const NoteZeroLine = "  1/1               C         (     0.00000)";
constexpr std::size_t MaxPitchLine = 44;
// The longest description line that reads back whole.
constexpr std::size_t MaxDescriptionLine = 126;

// Note k of the pitch lines, where 12 is the C of the octave above.
const char* noteName(int k)
{
    return Notes::Names[Notes::InOctave(k)];
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads Scala lines the way a 128-byte fgets in text mode does: at most 127
// characters a piece, a piece ends after a line feed, CR LF counts as a line feed.
struct LineReader {
    std::FILE* File;
    int Number = 0;
    char Line[128] = {};

    bool Next()
    {
        std::size_t n = 0;
        while (n < sizeof Line - 1) {
            int c = std::getc(File);
            if (c == EOF)
                break;
            if (c == '\r') {
                const int after = std::getc(File);
                if (after == '\n')
                    c = '\n';
                else if (after != EOF)
                    std::ungetc(after, File);
            }
            Line[n++] = char(c);
            if (c == '\n')
                break;
        }
        Line[n] = '\0';
        if (n == 0)
            return false;
        ++Number;
        return true;
    }

    bool IsComment() const { return Line[0] == '!'; }
};

// A whole number as written: sign and decimal digits, leading zeros dropped.
// Like atol it starts behind leading blanks and stops at the first non-digit,
// but it keeps every digit, so that no value saturates.
struct Whole {
    bool Negative = false;
    bool HasDigits = false;
    const char* Digits = "";
    std::size_t Length = 0;

    explicit Whole(const char* s)
    {
        while (isBlank(*s))
            ++s;
        Negative = *s == '-';
        if (*s == '-' || *s == '+')
            ++s;
        HasDigits = *s >= '0' && *s <= '9';
        while (*s == '0')
            ++s;
        Digits = s;
        while (s[Length] >= '0' && s[Length] <= '9')
            ++Length;
    }

    bool IsZero() const { return Length == 0; }
    bool Is(const char* digits) const
    {
        return !Negative && Length == std::strlen(digits) && !std::memcmp(Digits, digits, Length);
    }

    // The value rounded to the nearest double (a line holds too few digits to overflow).
    double Value() const
    {
        double value = 0.0;
        if (Length) {
            const auto result = std::from_chars(Digits, Digits + Length, value, std::chars_format::fixed);
            if (result.ec == std::errc::result_out_of_range)
                value = HUGE_VAL;
        }
        return Negative ? -value : value;
    }

    // Up to 38 digits always fit 128 bits.
    bool Fits128() const { return Length <= 38; }
    unsigned __int128 Value128() const
    {
        unsigned __int128 value = 0;
        for (std::size_t i = 0; i < Length; ++i)
            value = value * 10 + unsigned(Digits[i] - '0');
        return value;
    }
};

// a / b correctly rounded to double (round half to even); b > 0.
double exactQuotient(unsigned __int128 a, unsigned __int128 b)
{
    if (a == 0)
        return 0.0;
    constexpr unsigned __int128 Top = static_cast<unsigned __int128>(1) << 54;
    unsigned __int128 m = a / b;
    unsigned __int128 r = a % b;
    int exponent = 0;
    bool sticky = r != 0;
    // Fifty-five significant bits of the quotient in m, the rest in sticky.
    if (m >= 2 * Top) {
        while (m >= 2 * Top) {
            sticky = sticky || (m & 1);
            m >>= 1;
            ++exponent;
        }
    } else {
        while (m < Top) {
            r <<= 1;
            m <<= 1;
            if (r >= b) {
                r -= b;
                m |= 1;
            }
            --exponent;
        }
        sticky = r != 0;
    }
    const unsigned low = unsigned(m & 3);
    m >>= 2;
    exponent += 2;
    if ((low & 2) && ((low & 1) || sticky || (m & 1)))
        ++m;
    return std::ldexp(double(static_cast<std::uint64_t>(m)), exponent);
}

// The ratio p/q as near as a double holds it; q is not zero.
double ratio(const Whole& p, const Whole& q)
{
    double value;
    if (p.Fits128() && q.Fits128())
        value = exactQuotient(p.Value128(), q.Value128());
    else
        value = p.Value() / q.Value();
    return p.Negative != q.Negative ? -value : value;
}

// A description line that begins with blanks and then "!": the writer's blank
// in front of a description that begins (after its own blanks) with "!".
bool escapedDescription(const char* line)
{
    if (line[0] != ' ')
        return false;
    while (*line == ' ')
        ++line;
    return *line == '!';
}

// strtod with '.' as the decimal point whatever the user's locale.
double readDouble(const char* s)
{
    while (isBlank(*s))
        ++s;
    bool negative = false;
    if (*s == '-' || *s == '+') {
        negative = *s == '-';
        ++s;
        if (*s == '-' || *s == '+')
            return 0.0;
    }
    const char* end = s + std::strlen(s);
    double value = 0.0;
    const auto result = std::from_chars(s, end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        const char* e = s;
        while (e < result.ptr && *e != 'e' && *e != 'E')
            ++e;
        value = (e + 1 < result.ptr && e[1] == '-') ? 0.0 : HUGE_VAL;
    } else if (result.ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

// printf("%*.*f") with '.' as the decimal point whatever the user's locale.
std::size_t formatFixed(char* out, std::size_t capacity, double value, int precision, std::size_t width)
{
    char digits[64];
    auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, precision);
    std::size_t n = result.ec == std::errc() ? std::size_t(result.ptr - digits) : 0;
    if (n == 0)
        digits[n++] = '?';
    const std::size_t pad = n < width ? width - n : 0;
    std::size_t used = 0;
    for (std::size_t i = 0; i < pad && used + 1 < capacity; ++i)
        out[used++] = ' ';
    for (std::size_t i = 0; i < n && used + 1 < capacity; ++i)
        out[used++] = digits[i];
    if (capacity)
        out[used] = '\0';
    return used;
}

// Appends src to a line of length *used, blank-padded or cut to exactly column
// (no limit when column is 0); the line buffer holds capacity bytes.
void appendColumns(char* line, std::size_t capacity, std::size_t* used, const char* src, std::size_t column)
{
    const std::size_t limit = column ? column : capacity - 1;
    for (; *src && *used < limit && *used + 1 < capacity; ++src)
        line[(*used)++] = *src;
    while (column && *used < column && *used + 1 < capacity)
        line[(*used)++] = ' ';
    line[*used] = '\0';
}

void setError(char* buffer, std::size_t capacity, const char* format, ...) __attribute__((format(printf, 3, 4)));
void setError(char* buffer, std::size_t capacity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, capacity, format, args);
    va_end(args);
}

// Writes lines ending in CR LF on every platform and remembers any failed write.
struct Writer {
    std::FILE* File;
    bool Ok = true;

    void Put(const char* text, std::size_t length)
    {
        if (length && std::fwrite(text, 1, length, File) != length)
            Ok = false;
    }
    void Put(const char* text) { Put(text, std::strlen(text)); }
    void End() { Put("\r\n", 2); }
};

}

ScalaIO::ScalaIO() : ScaleDescription{}, Ratios{}, IsUserscale(false), LastError{}, LastFailure(None), FailedPath{}
{
}

bool ScalaIO::Fail(Failure what, const char* path, const char* reason)
{
    LastFailure = what;
    std::snprintf(FailedPath, sizeof FailedPath, "%s", path);
    std::snprintf(LastError, sizeof LastError, "%s", reason);
    return false;
}

ScalaIO::~ScalaIO() = default;

bool ScalaIO::LoadScala(const char* PathName)
{
    LastError[0] = '\0';
    LastFailure = None;
    FailedPath[0] = '\0';
    if (!PathName)
        PathName = "";

    std::FILE* file = std::fopen(PathName, "rb");
    struct stat info;
    if (file && (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode))) {
        std::fclose(file);
        file = nullptr;
    }
    if (!file)
        return Fail(CannotOpen, PathName, "cannot open file");

    LineReader in{file};
    auto fail = [&](const char* format, auto... args) {
        std::fclose(file);
        Fail(NotAScale, PathName, "");
        setError(LastError, sizeof LastError, format, args...);
        return false;
    };

    if (!in.Next())
        return fail("%s", "file is empty");

    IsUserscale = false;
    while (in.IsComment()) {
        if (!in.Next())
            return fail("%s", "no description line");
        if (std::strstr(in.Line, "VelmoUserscale"))
            IsUserscale = true;
    }

    const std::size_t length = std::strlen(in.Line);
    const std::size_t kept = length ? length - 1 : 0;
    // The writer puts a blank before a description that would read as a comment.
    const std::size_t escape = escapedDescription(in.Line) ? 1 : 0;
    std::memcpy(ScaleDescription, in.Line + escape, kept - escape);
    ScaleDescription[kept - escape] = '\0';

    do {
        if (!in.Next())
            return fail("%s", "no note count line");
    } while (in.IsComment());
    const Whole count(in.Line);
    if (!count.Is("12"))
        return fail("note count is %s%.*s, not 12", count.Negative && count.Length ? "-" : "",
                    count.Length ? int(std::min<std::size_t>(count.Length, 40)) : 1, count.Length ? count.Digits : "0");

    int pitchLine[Notes::PerOctave];
    for (int k = 0; k < Notes::PerOctave; ++k) {
        do {
            if (!in.Next())
                return fail("file ends after %d of 12 pitch lines", k);
        } while (in.IsComment());
        pitchLine[k] = in.Number;

        const char* slash = std::strrchr(in.Line, '/');
        if (slash) {
            const Whole numerator(in.Line);
            const Whole denominator(slash + 1);
            if (!denominator.HasDigits)
                return fail("line %d: no denominator behind the \"/\"", in.Number);
            if (denominator.IsZero())
                return fail("line %d: denominator is 0", in.Number);
            Ratios[k] = ratio(numerator, denominator);
        } else if (std::strchr(in.Line, '.')) {
            Ratios[k] = Cents::ToRatio(readDouble(in.Line));
        } else {
            const Whole whole(in.Line);
            Ratios[k] = whole.Value();
        }
    }
    std::fclose(file);

    const double octave = Ratios[11];
    if (!(octave >= 1.999999 && octave <= 2.000001)) {
        Fail(NotAScale, PathName, "");
        char number[40];
        if (octave > 0.0 && std::isfinite(octave)) {
            formatFixed(number, sizeof number, Cents::FromRatio(octave), 3, 0);
            setError(LastError, sizeof LastError, "octave is %s cents", number);
        } else {
            std::to_chars_result r = std::to_chars(number, number + sizeof number - 1, octave);
            *r.ptr = '\0';
            setError(LastError, sizeof LastError, "octave ratio is %s, not 2", number);
        }
        return false;
    }

    for (int k = 11; k >= 1; --k)
        Ratios[k] = Ratios[k - 1];
    Ratios[0] = 1.0;

    for (int k = 1; k < Notes::PerOctave; ++k) {
        if (!(Ratios[k] > Ratios[k - 1])) {
            Fail(NotAScale, PathName, "");
            setError(LastError, sizeof LastError, "line %d: notes do not rise (%s is not above %s)", pitchLine[k - 1],
                     noteName(k), noteName(k - 1));
            return false;
        }
        if (Ratios[k] > 2.0) {
            Fail(NotAScale, PathName, "");
            setError(LastError, sizeof LastError, "line %d: note %s exceeds the octave", pitchLine[k - 1], noteName(k));
            return false;
        }
    }
    return true;
}

bool ScalaIO::SaveScala(const char* PathName)
{
    LastError[0] = '\0';
    LastFailure = None;
    FailedPath[0] = '\0';
    if (!PathName)
        PathName = "";

    // The text goes to a temporary file beside the target, which replaces the
    // target only once it is complete and on disk: a full disk never costs the old scale.
    static const char tempName[] = ".velmo-XXXXXX";
    char tempPath[4096];
    const char* name = ScalaPath::FileName(PathName);
    const std::size_t folderLength = std::size_t(name - PathName);
    bool canOpen = *name != '\0' && folderLength + sizeof tempName <= sizeof tempPath;
    struct stat info;
    if (canOpen && stat(PathName, &info) == 0)
        canOpen = !S_ISDIR(info.st_mode) && access(PathName, W_OK) == 0;
    else if (canOpen && errno != ENOENT)
        canOpen = false;
    int fd = -1;
    if (canOpen) {
        std::memcpy(tempPath, PathName, folderLength);
        std::memcpy(tempPath + folderLength, tempName, sizeof tempName);
        fd = mkstemp(tempPath);
    }
    std::FILE* file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!file) {
        if (fd >= 0) {
            close(fd);
            unlink(tempPath);
        }
        return Fail(CannotCreate, PathName, "cannot create file");
    }
    const mode_t mask = umask(0);
    umask(mask);
    bool ok = fchmod(fd, 0644 & ~mask) == 0;

    Writer out{file};
    out.Put("! ");
    out.Put(name);
    out.End();
    if (IsUserscale) {
        out.Put("! VelmoUserscale");
        out.End();
    }
    out.Put("!");
    out.End();

    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const long long milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char line[160];
    std::snprintf(line, sizeof line, "! This file is generated by Velmo rev 8 on %d/%d/%d at %d:%d:%d.%d.",
                  local.tm_mon + 1, local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                  int(milliseconds < 0 ? milliseconds + 1000 : milliseconds));
    out.Put(line);
    out.End();
    out.Put("!");
    out.End();
    // A description that would read as a comment gets a blank in front, which the
    // reader takes off again; the line must stay within the reader's 126 bytes.
    std::size_t length = strnlen(ScaleDescription, sizeof ScaleDescription - 1);
    const bool escape = escapedDescription(ScaleDescription) || ScaleDescription[0] == '!';
    const std::size_t room = MaxDescriptionLine - (escape ? 1 : 0);
    if (length > room) {
        length = ScalaText::CutAt(ScaleDescription, length, room);
        ScaleDescription[length] = '\0';
    }
    if (escape)
        out.Put(" ");
    out.Put(ScaleDescription, length);
    out.End();
    out.Put("!");
    out.End();
    out.Put("  12");
    out.End();
    out.Put("!");
    out.End();

    Ratios[Notes::PerOctave] = 2.0 * Ratios[0];
    for (int i = 1; i <= 12; ++i) {
        MakeScalaLine(i, line);
        out.Put(line);
        out.End();
    }

    ok = out.Ok && ok;
    ok = std::fflush(file) == 0 && ok;
    ok = fsync(fd) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    ok = ok && std::rename(tempPath, PathName) == 0;
    if (!ok) {
        unlink(tempPath);
        return Fail(CannotWrite, PathName, "cannot write file");
    }

    // Make the rename itself durable; a failure here no longer endangers either file.
    char folder[4096];
    if (folderLength == 0)
        std::memcpy(folder, ".", 2);
    else {
        std::memcpy(folder, PathName, folderLength);
        folder[folderLength] = '\0';
    }
    const int folderFd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        fsync(folderFd);
        close(folderFd);
    }
    return true;
}

void ScalaIO::MakeScalaLine(int i, char* sTemp)
{
    if (i < 0 || i > 12)
        return;
    if (i == 0) {
        std::memcpy(sTemp, NoteZeroLine, MaxPitchLine + 1);
        return;
    }
    if (i == 12)
        Ratios[Notes::PerOctave] = 2.0 * Ratios[0];

    const double r = Ratios[i] / Ratios[0];
    const double v = Cents::FromRatio(r);

    // Smallest numerator first, then the smaller denominator; 1 is written 2/2.
    long p = 0;
    long q = 0;
    for (long numerator = 2; numerator <= 8192 && q == 0 && r > 0.0 && std::isfinite(r); ++numerator) {
        const double estimate = double(numerator) / r;
        if (!(estimate < 9.0e18))
            break;
        long q0 = long(estimate);
        if (q0 <= 0)
            q0 = 1;
        for (long candidate = q0; candidate <= q0 + 1 && q == 0; ++candidate) {
            const double t = (double(numerator) / double(candidate)) / r;
            if (t > 0.999999999 && t < 1.000000001) {
                p = numerator;
                q = candidate;
            }
        }
    }

    char line[64];
    std::size_t used = 0;
    char piece[48];
    if (q != 0) {
        std::snprintf(piece, sizeof piece, "  %ld/%ld", p, q);
        appendColumns(line, sizeof line, &used, piece, 20);
        appendColumns(line, sizeof line, &used, noteName(i), 30);
        piece[0] = '(';
        const std::size_t n = formatFixed(piece + 1, sizeof piece - 2, v, 5, 12);
        piece[n + 1] = ')';
        piece[n + 2] = '\0';
        appendColumns(line, sizeof line, &used, piece, 0);
    } else {
        piece[0] = piece[1] = ' ';
        formatFixed(piece + 2, sizeof piece - 2, v, 5, 12);
        appendColumns(line, sizeof line, &used, piece, 20);
        appendColumns(line, sizeof line, &used, noteName(i), 0);
    }
    if (used > MaxPitchLine)
        used = MaxPitchLine;
    std::memcpy(sTemp, line, used);
    sTemp[used] = '\0';
}
