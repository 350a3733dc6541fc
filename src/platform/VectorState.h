#pragma once

// Some libraries the window toolkit loads leave the upper halves of the
// processor's wide vector registers in use. Until they are cleared, every
// plain SSE instruction of ours pays a penalty: building a wave table or
// rendering a tone then takes about ten times as long. Clean() clears them;
// call it before such a loop. A no-op where the processor has no such state.
// Threading: any thread; it touches only the calling thread's registers.
class VectorState {
public:
    static void Clean();
};
