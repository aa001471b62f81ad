#pragma once
// The playing length of a media file in seconds, read from its container, so a playlist item knows its
// total before it is played. Free function, no state.

#include <chrono>
#include <optional>
#include <string>

namespace engine {

// Opens the regular file at `path` and returns the container's duration in seconds; nothing when the
// file is missing, not media, carries no duration, or cannot be read within `timeLimit`. Blocks the
// calling thread while it reads; safe to call from any thread.
std::optional<double> readMediaLength(const std::string& path,
                                      std::chrono::milliseconds timeLimit = std::chrono::milliseconds{5000});

}  // namespace engine
