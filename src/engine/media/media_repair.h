#pragma once
// Repair of a recording cut short by a killed program. AVI and Matroska write their index and length
// when the file is finished; a file left mid-recording plays but has neither, so players cannot seek
// it and its inspection shows no length. Rewriting it by stream copy into the same container gives a
// complete file with the same pictures and sound. Free functions, no state; safe on any thread.

#include <chrono>
#include <optional>
#include <string>

namespace engine {

// Whether `path` is an AVI or Matroska file without its length: an AVI whose header counts no
// frames, a Matroska file without a duration. Reads the headers only.
bool lacksIndexOrLength(const std::string& path,
                        std::chrono::milliseconds timeLimit = std::chrono::milliseconds{5000});

// The length in seconds found by reading every packet of `path` (the time of the last one), for a
// file whose header does not say it; nothing when the file cannot be read within `timeLimit`.
std::optional<double> scannedLength(const std::string& path,
                                    std::chrono::milliseconds timeLimit = std::chrono::milliseconds{5000});

// Rewrites `source` by stream copy into `target` (created; the same container), which then has its
// index and length. Returns an empty text on success, else why it failed (the target is removed).
std::string rewriteComplete(const std::string& source, const std::string& target);

}  // namespace engine
