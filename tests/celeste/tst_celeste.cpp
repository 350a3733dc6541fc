#include "app/Main.h"
#include "audio/WaveAudio.h"
#include "beats/CelesteOffset.h"
#include "celeste/CelesteBanner.h"
#include "common/RecordingMessageSink.h"
#include "common/RecordingSoundPlayer.h"
#include "common/VelmoTest.h"
#include "common/WhenModal.h"
#include "keyboard/Keyboard.h"
#include "pitch/PitchListener.h"
#include "pitch/PitchModel.h"
#include "settings/SettingsFile.h"
#include "widgets/DecimalUpDown.h"
#include "widgets/KeyboardPanel.h"
#include "widgets/PanelBar.h"

#include <QApplication>
#include <QDialog>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>
#include <memory>
#include <string>

namespace {

struct QuietListener : PitchListener {
    void InvalidateKey(int) override {}
    void InvalidateKeyboard() override {}
    void SetToneText(const char* text) override { Text = text; }
    void PlayTone(double freq, int) override { Played = freq; }
    void StopTone() override {}
    void ClimateIgnored() override {}
    std::string Text;
    double Played = 0.0;
};

// Key k in equal temperament at a' = 440 Hz, 8', 20 °C, 60 % and 1000 hPa,
// where the climate correction is 1; rank as the footage setting stores it
// (2 for 8').
double KeyFrequency(int key, unsigned rank)
{
    return 440.0 * rank / 2.0 * std::exp2((key - 33) / 12.0);
}

double Detuned(double f, int mode, double value)
{
    return mode == 1 ? f + value : f * std::pow(2.0, value / 1200.0);
}

// The loop's own frequency: the whole periods it holds over its length.
double LoopFrequency(double asked, unsigned rate, unsigned frames)
{
    const double periods = std::round(asked * frames / rate);
    return periods * rate / frames;
}

}

class TestCeleste : public QObject {
    Q_OBJECT
private slots:
    void init() { VelmoTest::ClearSettings(); }

    // Every playable key at every rate, format and footage, detuned in hertz
    // and in cents: the loop handed to the player sounds within a thousandth
    // of a hertz of the key's pitch plus the offset.
    void everyDetunedLoopIsExact_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("value");
        QTest::addColumn<unsigned>("rank");
        QTest::newRow("+1.2 Hz at 8'") << 1 << 1.2 << 2u;
        QTest::newRow("-0.75 Hz at 8'") << 1 << -0.75 << 2u;
        QTest::newRow("+2.5 Hz at 1'") << 1 << 2.5 << 16u;
        QTest::newRow("+0.001 Hz at 16'") << 1 << 0.001 << 1u;
        QTest::newRow("+3.5 cent at 8'") << 2 << 3.5 << 2u;
        QTest::newRow("-12.3 cent at 4'") << 2 << -12.3 << 4u;
    }
    void everyDetunedLoopIsExact()
    {
        QFETCH(int, mode);
        QFETCH(double, value);
        QFETCH(unsigned, rank);
        Keyboard kb;
        QuietListener listener;
        PitchModel pitch(&kb, &listener);
        kb.Compass = pitch.Compass;
        kb.set_Names();
        pitch.RankFactor = rank;
        pitch.Celeste = {mode == 1 ? CelesteOffset::Mode::Hertz : CelesteOffset::Mode::Cents, value};
        const std::unique_ptr<WaveAudio> wave = WaveAudio::Create();
        RecordingSoundPlayer player;
        double worst = 0.0;
        int loops = 0;
        for (unsigned rate : {22050u, 44100u, 48000u, 96000u}) {
            pitch.SRateValue = rate;
            QVERIFY(wave->SetSampleRate(rate));
            pitch.ComputeFreqs();
            QVERIFY(pitch.MaxKey > 0);
            for (unsigned bits : {8u, 16u})
                for (unsigned channels : {1u, 2u}) {
                    wave->SetBitsperSample(bits);
                    QVERIFY(wave->SetChannels(channels));
                    for (int key = 0; key < pitch.MaxKey; ++key) {
                        const double expected = Detuned(KeyFrequency(key, rank), mode, value);
                        pitch.GotoKey(key);
                        QVERIFY(std::fabs(listener.Played - expected) <= 1e-9 * expected);
                        wave->Play(listener.Played, key);
                        const unsigned frames = player.HeaderField(40, 4) / (channels * bits / 8);
                        const double error = LoopFrequency(expected, rate, frames) - expected;
                        worst = std::max(worst, std::fabs(error));
                        ++loops;
                        QVERIFY2(std::fabs(error) <= 0.001,
                                 qPrintable(QStringLiteral("key %1 at %2 Hz, %3 bits, %4 channels: %5 Hz off")
                                                .arg(key)
                                                .arg(rate)
                                                .arg(bits)
                                                .arg(channels)
                                                .arg(error)));
                    }
                }
        }
        qInfo("%d loops, worst %.6f Hz from the detuned pitch", loops, worst);
    }

    // The dialog, opened from the menu by its access letter, stores the offset;
    // the bar shows it and the tone text names the detuned frequency.
    void dialogSetsShowsAndStoresTheOffset_data()
    {
        QTest::addColumn<QString>("radio");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("celeste");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<int>("mode");
        QTest::newRow("hertz") << "CelesteInHertz"
                               << "CelesteHz"
                               << "1.2"
                               << "Celeste +1.200 Hz"
                               << "a'    441.20000" << 1;
        QTest::newRow("narrow hertz") << "CelesteInHertz"
                                      << "CelesteHz"
                                      << "-0.35"
                                      << "Celeste -0.350 Hz"
                                      << "a'    439.65000" << 1;
        QTest::newRow("cents") << "CelesteInCents"
                               << "CelesteCent"
                               << "5"
                               << "Celeste +5.0 cent"
                               << QString::asprintf("a' %12.5f", 440.0 * std::pow(2.0, 5.0 / 1200.0)) << 2;
    }
    void dialogSetsShowsAndStoresTheOffset()
    {
        QFETCH(QString, radio);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, celeste);
        QFETCH(QString, tone);
        QFETCH(int, mode);
        RecordingMessageSink messages;
        RecordingSoundPlayer player;
        auto w = std::make_unique<Main>();
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        auto* bar = w->findChild<CelesteBanner*>("CelesteBanner");
        QVERIFY(bar != nullptr);
        QVERIFY(bar->isHidden());

        bool accepted = false;
        // Chooses the mode, types the value where there is one, and confirms.
        const auto answer = [&](const QString& mode, const QString& value) {
            WhenModal([&, mode, value](QDialog* dialog) {
                QTest::mouseClick(dialog->findChild<QRadioButton*>(mode), Qt::LeftButton, {}, QPoint(6, 8));
                if (auto* box = dialog->findChild<DecimalUpDown*>(field); box && !value.isEmpty()) {
                    box->selectAll();
                    QTest::keyClicks(box, value);
                }
                for (QPushButton* button : dialog->findChildren<QPushButton*>())
                    if (button->text() == "OK")
                        QTest::mouseClick(button, Qt::LeftButton);
                accepted = dialog->result() == QDialog::Accepted;
            });
        };
        answer(radio, typed);
        QTest::keyClick(w.get(), Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(accepted);

        QVERIFY(bar->isVisible());
        QVERIFY2(bar->text().startsWith(celeste + " aan"), qPrintable(bar->text()));
        QCOMPARE(w->Model().CelesteText(), celeste);
        const SettingsFile file(VelmoTest::SettingsFile());
        QCOMPARE(file.Read("CelesteMode"), std::optional<QString>(QString::number(mode)));
        QCOMPARE(file.Read(field.toLatin1().constData())->toDouble(), typed.toDouble());

        // a' sounds detuned, and says so.
        auto* panel = w->findChild<KeyboardPanel*>();
        const KeyRect& r = w->Keys().LowerRect[33];
        QTest::mouseClick(panel, Qt::LeftButton, {},
                          QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2) + panel->ClientRect().topLeft());
        auto* status = w->findChild<PanelBar*>("statusBar1");
        QCOMPARE(status->Text(status->PanelIndex("ToneOn")), tone);
        const unsigned rate = player.HeaderField(24, 4);
        const unsigned frames = player.HeaderField(40, 4) / player.HeaderField(32, 2);
        const double expected = Detuned(440.0, mode, typed.toDouble());
        QVERIFY(std::fabs(LoopFrequency(expected, rate, frames) - expected) <= 0.001);

        // A new start has the offset in force again.
        w.reset();
        w = std::make_unique<Main>();
        QCOMPARE(w->Model().CelesteText(), celeste);
        QVERIFY(!w->findChild<CelesteBanner*>("CelesteBanner")->isHidden());

        // Off: the bar goes, the tone is the key's own.
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        accepted = false;
        answer("CelesteOff", QString());
        QTest::keyClick(w.get(), Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(accepted);
        QVERIFY(w->findChild<CelesteBanner*>("CelesteBanner")->isHidden());
        QCOMPARE(w->Model().CelesteText(), QString());
    }
};

VELMO_TEST_WIDGETS_MAIN(TestCeleste)
#include "tst_celeste.moc"
