#pragma once
// The machine's sound output for previews: PulseAudio when a server answers, else the default ALSA
// device, else none (a build server or a desk without a sound card), in which case previews send their
// sound to a null sink instead of failing. Engine-internal.

namespace engine {

// Factory name of the sink that reaches the speakers, or nullptr when there is none. Probed once per
// process; thread-safe.
const char* systemAudioSink();

}  // namespace engine
