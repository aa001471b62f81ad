#pragma once
// Release texts shown by the splash and the main window's caption.

namespace app {

inline constexpr char kReleaseText[] = "release  Vs. 10.0.01.04";
inline constexpr char kMainWindowCaption[] = "VARNEL-2020    - release  Vs. 10.0.01.04";

}  // namespace app
