#include "beats/BeatTable.h"

#include "keyboard/Keyboard.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

struct IntervalDefinition {
    BeatTable::Kind Interval;
    int Semitones;
    int P;
    int Q;
};

// In the order the table lists them.
constexpr IntervalDefinition Intervals[BeatTable::KindCount] = {
    {BeatTable::Kind::Fifth, 7, 3, 2},      {BeatTable::Kind::Fourth, 5, 4, 3},
    {BeatTable::Kind::MajorThird, 4, 5, 4}, {BeatTable::Kind::MinorThird, 3, 6, 5},
    {BeatTable::Kind::MajorSixth, 9, 5, 3},
};

constexpr int rowsOf(const IntervalDefinition (&all)[BeatTable::KindCount])
{
    int rows = 0;
    for (const IntervalDefinition& d : all)
        rows += BeatTable::OctaveSpan + 1 - d.Semitones;
    return rows;
}
static_assert(rowsOf(Intervals) == BeatTable::RowCount);

const IntervalDefinition& definition(BeatTable::Kind kind)
{
    return Intervals[static_cast<int>(kind)];
}

// Appends text to out (capacity cap, terminated) without running past it.
void append(char* out, std::size_t cap, const char* text)
{
    const std::size_t used = std::strlen(out);
    if (text == nullptr || used + 1 >= cap)
        return;
    const std::size_t n = std::min(std::strlen(text), cap - 1 - used);
    std::memcpy(out + used, text, n);
    out[used + n] = '\0';
}

// "lower-upper" from the keys' names; empty without names.
void joinNames(char* out, std::size_t cap, const char* const* names, std::int32_t lower, std::int32_t upper)
{
    out[0] = '\0';
    if (names == nullptr)
        return;
    append(out, cap, names[lower]);
    append(out, cap, "-");
    append(out, cap, names[upper]);
}

}

int BeatTable::Semitones(Kind kind)
{
    return definition(kind).Semitones;
}

void BeatTable::PureRatio(Kind kind, int& p, int& q)
{
    p = definition(kind).P;
    q = definition(kind).Q;
}

double BeatTable::Beats(double lower, double upper, int p, int q)
{
    return q * upper - p * lower;
}

double BeatTable::Cents(double lower, double upper, int p, int q)
{
    return 1200.0 * std::log2((q * upper) / (p * lower));
}

bool BeatTable::Compute(const double* freqs, const char* const* names, std::int32_t count, std::int32_t lowestKey)
{
    Rows = 0;
    Lowest = Keyboard::NoKey;
    Octave[0] = '\0';
    if (freqs == nullptr || lowestKey < 0 || count <= lowestKey || count - lowestKey <= OctaveSpan)
        return false;
    for (std::int32_t k = lowestKey; k <= lowestKey + OctaveSpan; ++k) {
        if (!(freqs[k] > 0.0) || !std::isfinite(freqs[k]))
            return false;
    }

    for (const IntervalDefinition& d : Intervals) {
        for (std::int32_t lower = lowestKey; lower + d.Semitones <= lowestKey + OctaveSpan; ++lower) {
            Row& row = Table[Rows++];
            row.Lower = lower;
            row.Upper = lower + d.Semitones;
            row.Interval = d.Interval;
            row.P = d.P;
            row.Q = d.Q;
            row.Beats = Beats(freqs[row.Lower], freqs[row.Upper], d.P, d.Q);
            row.Cents = Cents(freqs[row.Lower], freqs[row.Upper], d.P, d.Q);
            joinNames(row.Name, sizeof row.Name, names, row.Lower, row.Upper);
        }
    }
    joinNames(Octave, sizeof Octave, names, lowestKey, lowestKey + OctaveSpan);
    Lowest = lowestKey;
    return true;
}

bool BeatTable::Compute(const Keyboard& kb, std::int32_t lowestKey)
{
    return Compute(kb.Freqs, kb.Names, std::clamp<std::int32_t>(kb.Compass, 0, Keyboard::MaxKeys), lowestKey);
}
