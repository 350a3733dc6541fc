/*
 * Checks the WAV images that WaveAudio renders and hands to a sound player: loop lengths, header
 * fields, stereo gains, sample rounding, wave tables, setters and device volume. A typical test
 * sets a format and a wave table, calls Play, then compares the record's buffers with the bytes
 * the recording player received. Expected loop points come from a second, exhaustive search over
 * samples computed here from the record's own wave table. One WaveAudio serves the whole test
 * class, so init has to restore its settings before each test or data row.
 */
#include "audio/WaveAudio.h"
#include "common/RecordingMessageSink.h"
#include "common/RecordingSoundPlayer.h"
#include "common/VelmoTest.h"
#include "keyboard/Keyboard.h"
#include "pitch/PitchListener.h"
#include "pitch/PitchModel.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Counts frames, not bytes or samples, so a stereo image of this length has 200,000 samples. The
// loop search and the seam checks read up to frame L + 9, which is why a loop L has to satisfy L +
// 10 <= Capacity.
constexpr unsigned Capacity = 100000;

// Reads a little-endian value without a bounds check, so callers compare the image size first; a
// failed QCOMPARE leaves the test before any read past the end.
std::uint32_t U16(const std::vector<unsigned char>& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8);
}

std::uint32_t U32(const std::vector<unsigned char>& b, std::size_t at)
{
    return U16(b, at) | (U16(b, at + 2) << 16);
}

std::string Tag(const std::vector<unsigned char>& b, std::size_t at)
{
    return std::string(reinterpret_cast<const char*>(b.data() + at), 4);
}

// The top byte is widened to unsigned before the shift because a byte of 128 or more moved up 24
// bits would not fit in a signed int.
std::uint32_t RateField(const unsigned char* header)
{
    return header[24] | (header[25] << 8) | (header[26] << 16) | (std::uint32_t(header[27]) << 24);
}

// Sample c (0 left, 1 right) of frame n in the image of the record's current format.
int SampleAt(const WaveAudio& w, unsigned n, unsigned c = 0)
{
    if (w.BitsperSample == 8)
        return w.Channels == 1 ? w.Wave8M.Data[n] : w.Wave8S.Data[2 * n + c];
    return w.Channels == 1 ? w.Wave16M.Data[n] : w.Wave16S.Data[2 * n + c];
}

// The left (or only) channel of key's tone at freq as first rendered, over
// the whole image, from the wave table: what the search for a repeat reads.
std::vector<int> ReferenceSamples(const WaveAudio& w, double freq, int key)
{
    double gain = 1.0;
    if (w.Channels == 2)
        gain = key % 2 == 0 ? 1.0 - key / 120.0 : 0.25 + key / 240.0;
    // Table entries advanced per frame. 11025 Hz at 44100 gives 8192, so frames 0 to 3 read
    // entries 0, 8192, 16384 and 24576.
    const double s = freq / w.Samplerate * 32768.0;
    std::vector<int> ref(Capacity);
    for (unsigned n = 0; n < Capacity; ++n) {
        // The phase is truncated to an integer first and wrapped by the mask afterwards. This
        // works while s * n fits in 32 bits, which holds below half the sample rate: 16384 times
        // 100,000 is about 1.6e9.
        const double t = gain * w.WaveTable[static_cast<std::uint32_t>(s * n) & 32767u];
        // In 8 bits the offset of 128 is added before truncation, so values round down: -0.5 gives
        // 64.5 and then 64. In 16 bits truncation is toward zero, so -0.5 gives -16383, the mirror
        // of +0.5.
        ref[n] = w.BitsperSample == 8 ? int(static_cast<std::uint32_t>(t * 127.0 + 128.0) & 255u)
                                      : int(static_cast<std::int16_t>(static_cast<std::int32_t>(t * 32767.0)));
    }
    return ref;
}

// Leaves the volume alone and ignores the setters' results, so a rejected rate or channel count
// would keep its earlier value unnoticed here.
void Configure(WaveAudio& w, unsigned rate, unsigned bits, unsigned channels, unsigned table)
{
    w.SetSampleRate(rate);
    w.SetBitsperSample(bits);
    w.SetChannels(channels);
    w.FillWaveTable(table);
}

enum LoopKind { FullMatch, ClosestPitch };

// Cents by which a loop of L frames at the given rate, holding the whole
// number of periods nearest to L × freq / rate, sounds above freq.
double LoopCents(double freq, unsigned rate, unsigned L)
{
    const double periods = L * freq / rate;
    return 1200.0 * std::log2(std::round(periods) / periods);
}

// The loop point that the rendered reference samples call for, found by
// scanning every candidate: the first repeat of frames 3..9 beyond the minimum
// length that sounds within 0.01 cent and 0.0002 Hz, else the length whose
// whole number of periods comes closest to the pitch (the shortest of equals).
LoopKind ExpectedLoop(const std::vector<int>& ref, double freq, unsigned rate, unsigned& L)
{
    const unsigned minimum = rate / 10;
    // The scan starts nine frames short of a tenth of a second, at 4401 for 44100. Its upper bound
    // keeps p + 9, the last frame compared, inside the reference samples.
    for (unsigned p = minimum - 9; p + 10 <= Capacity; ++p) {
        if (!std::equal(ref.begin() + 3, ref.begin() + 10, ref.begin() + p + 3))
            continue;
        const double periods = std::round(p * freq / rate);
        // Seven equal samples alone do not prove a repeat. A quiet, low 8-bit tone holds 128 for
        // several frames at each zero crossing, so it can match half a period out; 3.5 periods
        // taken as a whole number would be over 200 cents off. Of the two limits, 0.01 cent is the
        // stricter below about 34.6 Hz and 0.0002 Hz above it.
        if (periods >= 1 && std::fabs(LoopCents(freq, rate, p)) <= 0.01 &&
            std::fabs(periods * rate / p - freq) <= 0.0002) {
            L = p;
            return FullMatch;
        }
    }
    double closest = 2.0;
    for (unsigned p = minimum - 9; p + 10 <= Capacity; ++p) {
        // At least one period is assumed, so a length that rounds to 0 periods is measured against
        // a real tone instead of silence.
        const double periods = std::max(1.0, std::round(p * freq / rate));
        const double off = std::fabs(periods / p - freq / rate);
        // The strict comparison keeps the earlier candidate on a tie, which makes the shortest
        // length win. The starting value of 2.0 periods per frame lies above the error of a tone
        // below half the sample rate, so the first candidate is taken.
        if (off < closest) {
            closest = off;
            L = p;
        }
    }
    return ClosestPitch;
}

// Only the key table is wanted from the pitch model.
class QuietListener : public PitchListener {
public:
    void InvalidateKey(int) override {}
    void InvalidateKeyboard() override {}
    void SetToneText(const char*) override {}
    void PlayTone(double, int) override {}
    void StopTone() override {}
    void ClimateIgnored() override {}
};

}  // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data. The member record outlives single tests, so a test that needs an untouched one
// has to create its own.
class TestWaveAudio : public QObject {
    Q_OBJECT

    std::unique_ptr<WaveAudio> Wave = WaveAudio::Create();

private slots:
    // Qt Test calls this before every test function and every data row. It undoes what other tests
    // leave behind, such as a wave table filled with one constant or a sample width of 12. The
    // volume is set separately because Configure does not touch it.
    void init()
    {
        Configure(*Wave, 44100, 8, 1, 0);
        Wave->SetVolume(1.0);
    }

    void startsWithTheStoredDefaults()
    {
        // The shared record has already been through init, so only a new one can show the initial
        // values, among them a loop length of 0 and no last image before the first Play.
        auto fresh = WaveAudio::Create();
        QCOMPARE(fresh->Samplerate, 44100u);
        QCOMPARE(fresh->Channels, 1u);
        QCOMPARE(fresh->BitsperSample, 8u);
        QCOMPARE(fresh->Volume, 1.0);
        QCOMPARE(fresh->WaveTable[8192], 1.0);
        QCOMPARE(RateField(fresh->Wave8M.Header), 44100u);
        QCOMPARE(RateField(fresh->Wave16S.Header), 44100u);
        QCOMPARE(fresh->LoopLength(), 0u);
        QVERIFY(fresh->LastImage() == nullptr);
    }

    void loopLengths_data()
    {
        QTest::addColumn<double>("freq");
        QTest::addColumn<unsigned>("rate");
        QTest::addColumn<unsigned>("bits");
        QTest::addColumn<unsigned>("channels");
        QTest::addColumn<unsigned>("table");
        QTest::addColumn<unsigned>("loop");
        struct Case {
            double Freq;
            unsigned Rate, Loop;
        };
        // Each loop is the first whole number of periods from a tenth of a second less nine frames
        // onward. 441 Hz at 44100 has a period of 100 frames and the search starts at 4401, so the
        // loop is 4500; 440 Hz fits 44 periods into 4410.
        const Case cases[] = {
            {440, 44100, 4410}, {441, 44100, 4500}, {100, 44100, 4410}, {1000, 96000, 9600}, {440, 22050, 2205}};
        // Five tones, four tables, two widths and two channel counts make 80 rows. The expected
        // loop stays the same across the last three, since these tones repeat exactly whatever the
        // waveform or format.
        for (const Case& c : cases)
            for (unsigned table = 0; table < 4; ++table)
                for (unsigned bits : {8u, 16u})
                    for (unsigned channels : {1u, 2u})
                        QTest::addRow("%g Hz at %u, table %u, %u bits, %u ch", c.Freq, c.Rate, table, bits, channels)
                            << c.Freq << c.Rate << bits << channels << table << c.Loop;
    }

    void loopLengths()
    {
        QFETCH(double, freq);
        QFETCH(unsigned, rate);
        QFETCH(unsigned, bits);
        QFETCH(unsigned, channels);
        QFETCH(unsigned, table);
        QFETCH(unsigned, loop);
        // The recorder is not passed to Wave, yet it counts the play, so it has to be constructed
        // before Play and stay in scope while its image is read.
        RecordingSoundPlayer player;
        Configure(*Wave, rate, bits, channels, table);
        Wave->Play(freq, 33);
        QCOMPARE(Wave->LoopLength(), loop);
        QCOMPARE(player.Plays, 1);
        // Only the 44 header bytes and the loop itself reach the player. 4410 frames of 16-bit
        // stereo give 44 + 17640 = 17684 bytes.
        QCOMPARE(player.Image.size(), std::size_t(44 + loop * channels * bits / 8));
        // These frames lie past the end of the loop, in the record's own buffer, where rendering
        // ran on beyond the part that is played. They have to equal the frames heard after the
        // jump back to the start.
        for (unsigned n = 3; n <= 9; ++n)
            QCOMPARE(SampleAt(*Wave, loop + n), SampleAt(*Wave, n));
    }

    void headers_data()
    {
        QTest::addColumn<unsigned>("bits");
        QTest::addColumn<unsigned>("channels");
        QTest::addColumn<unsigned>("block");
        QTest::newRow("8-bit mono") << 8u << 1u << 1u;
        QTest::newRow("8-bit stereo") << 8u << 2u << 2u;
        QTest::newRow("16-bit mono") << 16u << 1u << 2u;
        QTest::newRow("16-bit stereo") << 16u << 2u << 4u;
    }

    void headers()
    {
        QFETCH(unsigned, bits);
        QFETCH(unsigned, channels);
        QFETCH(unsigned, block);
        RecordingSoundPlayer player;
        Configure(*Wave, 22050, bits, channels, 1);
        Wave->Play(440, 12);
        const unsigned L = 2205;
        QCOMPARE(Wave->LoopLength(), L);
        const std::vector<unsigned char>& b = player.Image;
        // The size is checked before any field is read, because the byte helpers do not check
        // their offsets.
        QCOMPARE(b.size(), std::size_t(44 + L * block));
        QCOMPARE(Tag(b, 0), std::string("RIFF"));
        // The RIFF size leaves out its own first 8 bytes, so it is the 44-byte header less 8, plus
        // the data.
        QCOMPARE(U32(b, 4), 36 + L * block);
        QCOMPARE(Tag(b, 8), std::string("WAVE"));
        QCOMPARE(Tag(b, 12), std::string("fmt "));
        QCOMPARE(U32(b, 16), 16u);
        QCOMPARE(U16(b, 20), 1u);
        QCOMPARE(U16(b, 22), channels);
        QCOMPARE(U32(b, 24), 22050u);
        QCOMPARE(U32(b, 28), 22050u * block);
        QCOMPARE(U16(b, 32), block);
        QCOMPARE(U16(b, 34), bits);
        QCOMPARE(Tag(b, 36), std::string("data"));
        QCOMPARE(U32(b, 40), L * block);
        // What the player got is the record's own image, header and loop data.
        QCOMPARE(Wave->LastImageSize(), b.size());
        QVERIFY(std::memcmp(Wave->LastImage(), b.data(), b.size()) == 0);
        // This is the first byte of frame 1, the low byte of its left sample. Masking with 0xFF
        // makes the comparison work for 8 bits and for negative 16-bit values alike.
        QCOMPARE(b[44 + block], static_cast<unsigned char>(SampleAt(*Wave, 1) & 0xFF));
    }

    void stereoGains_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("volume");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("right");
        // Even keys are louder on the left and odd keys on the right, with the two gain formulas
        // swapped between the sides. Key 33 gets 0.3875 left and 0.725 right. The volume
        // multiplies both sides, as the half gain row shows.
        QTest::newRow("key 0") << 0 << 1.0 << 1.0 << 0.25;
        QTest::newRow("key 1") << 1 << 1.0 << 0.25 + 1 / 240.0 << 1 - 1 / 120.0;
        QTest::newRow("key 33") << 33 << 1.0 << 0.25 + 33 / 240.0 << 1 - 33 / 120.0;
        QTest::newRow("key 55") << 55 << 1.0 << 0.25 + 55 / 240.0 << 1 - 55 / 120.0;
        QTest::newRow("key 0 at half gain") << 0 << 0.5 << 0.5 << 0.125;
    }

    void stereoGains()
    {
        QFETCH(int, key);
        QFETCH(double, volume);
        QFETCH(double, left);
        QFETCH(double, right);
        // A quarter of the rate puts frames 1 and 3 on the table's crest and trough.
        Configure(*Wave, 44100, 16, 2, 0);
        Wave->SetVolume(volume);
        Wave->Play(11025, key);
        // Truncation is toward zero on both half-waves: a gain of 0.25 gives 8191.75, so the crest
        // is 8191 and the trough -8191.
        QCOMPARE(SampleAt(*Wave, 1, 0), int(left * 32767.0));
        QCOMPARE(SampleAt(*Wave, 1, 1), int(right * 32767.0));
        QCOMPARE(SampleAt(*Wave, 3, 0), int(-left * 32767.0));
        QCOMPARE(SampleAt(*Wave, 3, 1), int(-right * 32767.0));
        QCOMPARE(SampleAt(*Wave, 2, 0), 0);
        // Holds for keys below 60. At key 60 both formulas give 0.5 and neither side would be
        // louder.
        QVERIFY((key % 2 == 0) == (SampleAt(*Wave, 1, 0) > SampleAt(*Wave, 1, 1)));

        // The new width shows only after another Play, which renders into the 8-bit buffers that
        // SampleAt then reads.
        Wave->SetBitsperSample(8);
        Wave->Play(11025, key);
        QCOMPARE(SampleAt(*Wave, 1, 0), int(left * 127.0 + 128.0));
        QCOMPARE(SampleAt(*Wave, 1, 1), int(right * 127.0 + 128.0));
        QCOMPARE(SampleAt(*Wave, 3, 0), int(-left * 127.0 + 128.0));
        QCOMPARE(SampleAt(*Wave, 0, 1), 128);
    }

    void monoIgnoresVolume()
    {
        Configure(*Wave, 44100, 16, 1, 0);
        // Stereo at this volume would be scaled to a quarter, but the mono crest and trough have
        // to stay at full scale in both widths.
        Wave->SetVolume(0.25);
        Wave->Play(11025, 0);
        QCOMPARE(SampleAt(*Wave, 1), 32767);
        QCOMPARE(SampleAt(*Wave, 3), -32767);
        Wave->SetBitsperSample(8);
        Wave->Play(11025, 0);
        QCOMPARE(SampleAt(*Wave, 1), 255);
        QCOMPARE(SampleAt(*Wave, 3), 1);
    }

    void sampleConversions_data()
    {
        QTest::addColumn<double>("entry");
        QTest::addColumn<int>("eight");
        QTest::addColumn<int>("sixteen");
        QTest::newRow("zero") << 0.0 << 128 << 0;
        // A value just under zero becomes 127.9999 in 8 bits and drops to 127, while in 16 bits it
        // truncates to 0. Rounding to nearest would give 128 and fail this row.
        QTest::newRow("slightly negative") << -1e-9 << 127 << 0;
        QTest::newRow("slightly positive") << 1e-9 << 128 << 0;
        QTest::newRow("crest") << 1.0 << 255 << 32767;
        QTest::newRow("trough") << -1.0 << 1 << -32767;
        QTest::newRow("half") << 0.5 << 191 << 16383;
        QTest::newRow("minus half") << -0.5 << 64 << -16383;
    }

    void sampleConversions()
    {
        QFETCH(double, entry);
        QFETCH(int, eight);
        QFETCH(int, sixteen);
        // With one constant in the whole table the phase no longer matters, so every frame carries
        // the same sample. Changing the width has to leave the table as it is for the 16-bit half
        // to work.
        std::fill(std::begin(Wave->WaveTable), std::end(Wave->WaveTable), entry);
        Wave->SetBitsperSample(8);
        Wave->Play(440, 0);
        QCOMPARE(SampleAt(*Wave, 0), eight);
        QCOMPARE(SampleAt(*Wave, 77), eight);
        Wave->SetBitsperSample(16);
        Wave->Play(440, 0);
        QCOMPARE(SampleAt(*Wave, 0), sixteen);
        QCOMPARE(SampleAt(*Wave, 77), sixteen);
    }

    void waveTableEntries_data()
    {
        QTest::addColumn<unsigned>("table");
        QTest::addColumn<unsigned>("entry");
        QTest::addColumn<double>("value");
        QTest::newRow("Fluit 0") << 0u << 0u << 0.0;
        QTest::newRow("Fluit 8192") << 0u << 8192u << 1.0;
        QTest::newRow("Fluit 16384") << 0u << 16384u << 0.0;
        QTest::newRow("Prestant 0") << 1u << 0u << 0.0;
        QTest::newRow("Prestant 8192") << 1u << 8192u << (1.0 - 0.25) / 1.39532;
        QTest::newRow("Prestant 16384") << 1u << 16384u << 0.0;
        QTest::newRow("Holpijp 0") << 2u << 0u << 0.0;
        QTest::newRow("Holpijp 8192") << 2u << 8192u << (1 - 0.25 + 0.0626) / 0.840383;
        QTest::newRow("Holpijp 16384") << 2u << 16384u << 0.0;
        QTest::newRow("Regaal 0") << 3u << 0u << 1.0;
        QTest::newRow("Regaal 8192") << 3u << 8192u << 0.5;
        QTest::newRow("Regaal 16384") << 3u << 16384u << 0.0;
        // This table falls by 2/32768 per entry between the points tested, so its last entry stops
        // one step above -1 and the next cycle jumps back to +1.
        QTest::newRow("Regaal 32767") << 3u << 32767u << -1.0 + 2.0 / 32768;
    }

    void waveTableEntries()
    {
        QFETCH(unsigned, table);
        QFETCH(unsigned, entry);
        QFETCH(double, value);
        Wave->FillWaveTable(table);
        QVERIFY2(std::fabs(Wave->WaveTable[entry] - value) < 1e-12,
                 qPrintable(QString::number(Wave->WaveTable[entry], 'g', 17)));
        // Comparing a double with 0.0 through QCOMPARE leaves no tolerance, so this demands an
        // exact zero where the check above would accept up to 1e-12.
        if (value == 0.0 && table == 3)
            QCOMPARE(Wave->WaveTable[entry], 0.0);
    }

    // The sample conversions rely on every table staying within -1..+1.
    void tablesStayWithinUnitRange()
    {
        for (unsigned table = 0; table < 4; ++table) {
            Wave->FillWaveTable(table);
            double peak = 0.0;
            for (double v : Wave->WaveTable)
                peak = std::fmax(peak, std::fabs(v));
            // An entry above 1 could wrap in the conversion: 1.01 * 127 + 128 is 256 after
            // truncation, which is 0 in an 8-bit sample, a loud click at the crest.
            QVERIFY2(peak <= 1.0, qPrintable(QString("table %1 peak %2").arg(table).arg(peak, 0, 'g', 17)));
            QVERIFY(peak > 0.9999);
        }
    }

    void unknownTableIndexChangesNothing()
    {
        // Starts from table 2 instead of the table 0 set by init, so an unknown index that fell
        // back to table 0 would be noticed.
        Wave->FillWaveTable(2);
        std::vector<double> before(std::begin(Wave->WaveTable), std::end(Wave->WaveTable));
        Wave->FillWaveTable(4);
        QVERIFY(std::equal(before.begin(), before.end(), std::begin(Wave->WaveTable)));
    }

    void sampleRateSetter()
    {
        RecordingMessageSink sink;
        // Every accepted rate has to appear in all four headers, not only in that of the current
        // format, because the width and channel count can change later without the rate being set
        // again.
        for (unsigned rate : {22050u, 96000u, 48000u, 44100u}) {
            QVERIFY(Wave->SetSampleRate(rate));
            QCOMPARE(Wave->Samplerate, rate);
            QCOMPARE(RateField(Wave->Wave8M.Header), rate);
            QCOMPARE(RateField(Wave->Wave8S.Header), rate);
            QCOMPARE(RateField(Wave->Wave16M.Header), rate);
            QCOMPARE(RateField(Wave->Wave16S.Header), rate);
        }
        QVERIFY(sink.Shown.empty());
        // Moves away from the default 44100 so that a rejected rate that reset the record would
        // show up. 44101 checks that a near miss is not taken for a supported rate.
        Wave->SetSampleRate(48000);
        for (unsigned rate : {32000u, 0u, 44101u}) {
            QVERIFY(!Wave->SetSampleRate(rate));
            QVERIFY(sink.Shown.empty());
            QCOMPARE(Wave->Samplerate, 48000u);
            QCOMPARE(RateField(Wave->Wave16S.Header), 48000u);
        }
    }

    void channelSetter()
    {
        RecordingMessageSink sink;
        QVERIFY(Wave->SetChannels(2));
        QCOMPARE(Wave->Channels, 2u);
        QVERIFY(Wave->SetChannels(1));
        QCOMPARE(Wave->Channels, 1u);
        QVERIFY(sink.Shown.empty());
        // A refused count returns false, shows no message and keeps the earlier value.
        for (unsigned channels : {0u, 3u}) {
            QVERIFY(!Wave->SetChannels(channels));
            QVERIFY(sink.Shown.empty());
            QCOMPARE(Wave->Channels, 1u);
        }
    }

    void unsupportedSampleWidthPlaysNothing()
    {
        RecordingSoundPlayer player;
        RecordingMessageSink sink;
        Configure(*Wave, 44100, 16, 1, 0);
        Wave->Play(440, 33);
        QCOMPARE(player.Plays, 1);
        const std::vector<unsigned char> heard = player.Image;
        // Unlike the rate and channel setters, this one stores a value that cannot be rendered.
        // The refusal comes in Play, which then neither plays nor stops anything and leaves the
        // previous loop length and image in place.
        Wave->SetBitsperSample(12);
        QCOMPARE(Wave->BitsperSample, 12u);
        Wave->Play(523.25, 36);
        Wave->SetChannels(2);
        Wave->Play(523.25, 36);
        QCOMPARE(player.Plays, 1);
        QCOMPARE(player.Stops, 0);
        QCOMPARE(Wave->LoopLength(), 4410u);
        QVERIFY(std::memcmp(Wave->Wave16M.Bytes(), heard.data(), heard.size()) == 0);
        QVERIFY(sink.Shown.empty());
    }

    void volumeRead_data()
    {
        QTest::addColumn<std::uint32_t>("device");
        QTest::addColumn<int>("step");
        // The rows fit (low word + 1) / 4096 rounded down: 0x7FFF gives 8, 0x0FFE gives 0 and
        // 0x0FFF gives 1. The high word, the right channel, plays no part.
        QTest::newRow("full") << std::uint32_t(0xFFFF) << 16;
        QTest::newRow("half") << std::uint32_t(0x7FFF) << 8;
        QTest::newRow("just below step 1") << std::uint32_t(0x0FFE) << 0;
        QTest::newRow("step 1") << std::uint32_t(0x0FFF) << 1;
        QTest::newRow("silent") << std::uint32_t(0) << 0;
        QTest::newRow("right word ignored") << std::uint32_t(0xFFFF0000) << 0;
        QTest::newRow("left word read") << std::uint32_t(0x00007FFF) << 8;
    }

    void volumeRead()
    {
        QFETCH(std::uint32_t, device);
        QFETCH(int, step);
        RecordingSoundPlayer player;
        player.CurrentVolume = device;
        QCOMPARE(Wave->waveOutGetVolume16(), step);
    }

    void volumeSet_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<std::uint32_t>("device");
        QTest::newRow("0") << 0 << std::uint32_t(0);
        // Setting writes step * 4096 - 1 into both words, so step 8 becomes 0x7FFF twice. Step 0
        // has to be plain 0, since subtracting 1 there would wrap around.
        QTest::newRow("1") << 1 << std::uint32_t(0x0FFF0FFF);
        QTest::newRow("8") << 8 << std::uint32_t(0x7FFF7FFF);
        QTest::newRow("16") << 16 << std::uint32_t(0xFFFFFFFF);
    }

    void volumeSet()
    {
        QFETCH(int, step);
        QFETCH(std::uint32_t, device);
        RecordingSoundPlayer player;
        Wave->waveOutSetVolume16(step);
        QCOMPARE(player.VolumesSet.size(), std::size_t(1));
        QCOMPARE(player.VolumesSet[0], device);
        // Reading back needs the recorder to return the volume last set. It shows that the two
        // conversions are inverse for these steps.
        QCOMPARE(Wave->waveOutGetVolume16(), step);
    }

    void loopPoints_data()
    {
        QTest::addColumn<double>("freq");
        QTest::addColumn<int>("key");
        QTest::addColumn<unsigned>("rate");
        QTest::addColumn<unsigned>("bits");
        QTest::addColumn<unsigned>("channels");
        QTest::addColumn<unsigned>("table");
        // Names the branch of ExpectedLoop a row is meant to reach, or -1 where either will do.
        // The loop length is compared in all rows.
        QTest::addColumn<int>("kind");
        QTest::newRow("c' 16-bit stereo") << 261.6255653 << 0 << 44100u << 16u << 2u << 0u << int(FullMatch);
        QTest::newRow("c' 16-bit mono Regaal") << 261.6255653 << 0 << 44100u << 16u << 1u << 3u << -1;
        QTest::newRow("c' 8-bit stereo") << 261.6255653 << 0 << 44100u << 8u << 2u << 0u << int(FullMatch);
        QTest::newRow("c' 8-bit mono Regaal") << 261.6255653 << 0 << 44100u << 8u << 1u << 3u << int(FullMatch);
        // At a small left gain seven samples of 128 also recur near the falling
        // zero crossing, half a period out.
        QTest::newRow("Cs 16' 8-bit stereo 96000") << 34.64783 << 1 << 96000u << 8u << 2u << 0u << int(FullMatch);
        QTest::newRow("F 16' 8-bit stereo 96000") << 43.65353 << 5 << 96000u << 8u << 2u << 0u << int(FullMatch);
        // Renders all 100,000 frames: the benchmark's worst case.
        QTest::newRow("1234.5678 16-bit stereo") << 1234.5678 << 0 << 44100u << 16u << 2u << 0u << int(ClosestPitch);
        QTest::newRow("79.90108 16-bit mono") << 79.90108 << 0 << 44100u << 16u << 1u << 0u << int(ClosestPitch);
        QTest::newRow("542.00868 16-bit mono") << 542.00868 << 0 << 44100u << 16u << 1u << 0u << int(ClosestPitch);
        QTest::newRow("low 16-bit mono at 44100") << 31.37371 << 0 << 44100u << 16u << 1u << 0u << int(ClosestPitch);
        QTest::newRow("low 16-bit stereo at 96000") << 34.12113 << 0 << 96000u << 16u << 2u << 0u << int(ClosestPitch);
        QTest::newRow("fs''' Prestant 16-bit 48000") << 2959.955 << 0 << 48000u << 16u << 1u << 1u << -1;
        QTest::newRow("C 16' Holpijp 16-bit 22050") << 32.703 << 0 << 22050u << 16u << 2u << 2u << -1;
        QTest::newRow("g''' Regaal 8-bit 22050") << 1567.98 << 0 << 22050u << 8u << 2u << 3u << -1;
    }

    void loopPoints()
    {
        QFETCH(double, freq);
        QFETCH(int, key);
        QFETCH(unsigned, rate);
        QFETCH(unsigned, bits);
        QFETCH(unsigned, channels);
        QFETCH(unsigned, table);
        QFETCH(int, kind);
        RecordingSoundPlayer player;
        Configure(*Wave, rate, bits, channels, table);
        Wave->Play(freq, key);
        unsigned expected = 0;
        // Has to come after Configure, because the reference is built from the record's current
        // table, rate, width and channel count.
        const LoopKind found = ExpectedLoop(ReferenceSamples(*Wave, freq, key), freq, rate, expected);
        if (kind >= 0)
            QCOMPARE(int(found), kind);
        const unsigned L = Wave->LoopLength();
        QCOMPARE(L, expected);
        QVERIFY(L >= rate / 10 - 9);
        QVERIFY(L < Capacity);
        QCOMPARE(player.Image.size(), std::size_t(44 + L * channels * bits / 8));
        // Only a full match promises identical samples after the jump. A loop chosen for the
        // closest pitch can restart at a slightly different phase, so its samples may differ a
        // little.
        if (found == FullMatch)
            for (unsigned n = 3; n <= 9; ++n)
                QCOMPARE(SampleAt(*Wave, L + n), SampleAt(*Wave, n));
    }

    // Every playable key at 16', 8' and 1' in every output format: each loop
    // holds a whole number of periods to within 0.01 cent and restarts
    // seamlessly.
    void everyKeyLoopsAtItsPitch_data()
    {
        QTest::addColumn<unsigned>("rank");
        QTest::addColumn<unsigned>("table");
        QTest::addColumn<unsigned>("rate");
        const char* const footages[] = {"16'", "8'", "1'"};
        // Runs parallel to footages: a rank factor of 1 goes with 16', 2 with 8' and 16 with 1'.
        const unsigned ranks[] = {1, 2, 16};
        for (unsigned f = 0; f < 3; ++f)
            for (unsigned table = 0; table < 4; ++table)
                for (unsigned rate : {22050u, 44100u, 48000u, 96000u})
                    QTest::addRow("%s table %u at %u", footages[f], table, rate) << ranks[f] << table << rate;
    }

    void everyKeyLoopsAtItsPitch()
    {
        QFETCH(unsigned, rank);
        QFETCH(unsigned, table);
        QFETCH(unsigned, rate);
        Keyboard kb;
        QuietListener listener;
        PitchModel pitch(&kb, &listener);
        kb.Compass = pitch.Compass;
        pitch.RankFactor = rank;
        pitch.GolfvormIndex = table;
        pitch.SRateValue = rate;
        // The compass, rank, table and rate are set first; the key count and frequencies used
        // below are read only after this call.
        pitch.ComputeFreqs();
        // Without this check an empty key range would skip the loop below and the test would pass
        // without testing a tone.
        QVERIFY(pitch.MaxKey > 0);

        Wave->FillWaveTable(table);
        // A restart at most two table entries off in phase changes a sample
        // by no more than the steepest two steps of the table, plus rounding.
        double steepest = 0.0;
        // The step from the last entry back to the first is left out. In the Regaal table it is a
        // jump of almost 2, which would raise the allowed difference so far that no seam could
        // fail.
        for (unsigned i = 0; i + 1 < WaveAudio::TableSize; ++i)
            steepest = std::max(steepest, std::fabs(Wave->WaveTable[i + 1] - Wave->WaveTable[i]));

        RecordingSoundPlayer player;
        for (unsigned bits : {8u, 16u})
            for (unsigned channels : {1u, 2u}) {
                Configure(*Wave, rate, bits, channels, table);
                const unsigned block = channels * bits / 8;
                for (int key = 0; key < pitch.MaxKey; ++key) {
                    const double freq = kb.Freqs[key];
                    Wave->Play(freq, key);
                    // Takes the length from the data size in the header that was played, so the
                    // header itself is tested along with the loop.
                    const unsigned L = player.HeaderField(40, 4) / block;
                    const QString where = QString("key %1 (%2 Hz), %3 bits, %4 ch, loop %5")
                                              .arg(key)
                                              .arg(freq, 0, 'f', 5)
                                              .arg(bits)
                                              .arg(channels)
                                              .arg(L);
                    QVERIFY2(L >= rate / 10 - 9 && L + 10 <= Capacity, qPrintable(where));
                    const double cents = LoopCents(freq, rate, L);
                    QVERIFY2(std::fabs(cents) <= 0.01, qPrintable(QString("%1: %2 cent").arg(where).arg(cents)));
                    // For a steepest step of 2/32768 this allows int(3.9999) + 1 = 4 in 16 bits
                    // and int(0.0155) + 1 = 1 in 8 bits. Stereo gains do not exceed 1, so the same
                    // bound covers both channels.
                    const int allowed = int(2.0 * steepest * (bits == 8 ? 127.0 : 32767.0)) + 1;
                    for (unsigned c = 0; c < channels; ++c)
                        for (unsigned n = 3; n <= 9; ++n)
                            if (std::abs(SampleAt(*Wave, L + n, c) - SampleAt(*Wave, n, c)) > allowed)
                                QFAIL(qPrintable(QString("%1: seam at frame %2, channel %3").arg(where).arg(n).arg(c)));
                }
            }
    }

    // Just below the Fluit limit the phase product reaches about 1.6e9, within 32 bits.
    void phaseNearThePlayableLimit_data()
    {
        QTest::addColumn<unsigned>("rate");
        QTest::newRow("22050") << 22050u;
        QTest::newRow("44100") << 44100u;
        QTest::newRow("96000") << 96000u;
    }

    void phaseNearThePlayableLimit()
    {
        QFETCH(unsigned, rate);
        RecordingSoundPlayer player;
        Configure(*Wave, rate, 16, 1, 0);
        // The largest double below half the rate keeps s just under 16384. Frame 2 then falls just
        // short of a full cycle and reads entry 32767, not entry 0, so a small phase error is
        // visible.
        const double freq = std::nextafter(rate / 2.0, 0.0);
        Wave->Play(freq, 55);
        const unsigned L = Wave->LoopLength();
        QVERIFY(L < Capacity);
        QCOMPARE(player.Image.size(), std::size_t(44 + 2 * L));
        const double s = (freq / rate) * 32768.0;
        // Rendering goes ten frames past the loop at most, and no further than the buffer. Frames
        // after that may hold samples of an earlier tone.
        const unsigned rendered = std::min(Capacity, L + 10);
        for (unsigned n = 0; n < rendered; ++n) {
            // The index is worked out in 64 bits, so agreement over all rendered frames shows that
            // the record's own phase arithmetic does not overflow at this pitch.
            const auto index = static_cast<std::uint64_t>(s * n) % 32768;
            if (SampleAt(*Wave, n) != static_cast<int>(Wave->WaveTable[index] * 32767.0))
                QFAIL(qPrintable(QString("frame %1").arg(n)));
        }
    }
};

// The class is declared in a .cpp file, so the moc output has to be included here, after the
// class, for its Q_OBJECT code to be built.
VELMO_TEST_GUILESS_MAIN(TestWaveAudio)
#include "tst_waveaudio.moc"
