#pragma once

// What the pitch model asks of the window that shows the manual and of the
// tone output. The main window implements it.
// Threading: called on the user-interface thread only.
class PitchListener {
public:
    virtual ~PitchListener() = default;

    // One key's area must be drawn again (it starts or stops sounding).
    virtual void InvalidateKey(int KeyNo) = 0;
    // The whole manual must be drawn again (the keys that can be chosen changed).
    virtual void InvalidateKeyboard() = 0;
    // The text naming the sounding key and its frequency; empty when silent.
    virtual void SetToneText(const char* text) = 0;
    // Start (or restart) the looping tone of key KeyNo at Freq Hz.
    virtual void PlayTone(double Freq, int KeyNo) = 0;
    // Silence the tone.
    virtual void StopTone() = 0;
    // The temperature lies outside the climate table: the pitches were
    // computed without the climate correction.
    virtual void ClimateIgnored() = 0;
};
