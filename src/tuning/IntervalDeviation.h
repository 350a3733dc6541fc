#pragma once

// How far an interval of a temperament lies from its pure ratio, and the colour
// of the patch that shows it: green when pure, yellow at the scale's limit, then
// towards red. Threading: pure functions, any thread.
class IntervalDeviation {
public:
    static constexpr double PureFifth = 1.5;
    static constexpr double PureThird = 1.25;

    struct Colour {
        int Red;
        int Green;
        int Blue;
    };

    // Deviation in cents of the interval lower -> upper from pure; an upper note
    // below the lower one is taken an octave higher.
    static double Cents(double lower, double upper, double pure);

    // Patch colours: yellow at 16 cents for a third, at 4 cents for a fifth.
    static Colour ThirdColour(double cents);
    static Colour FifthColour(double cents);
};
