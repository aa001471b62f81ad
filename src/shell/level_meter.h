#pragma once
// The level-meter routine of both level bars: the live bar while recording and the player's bar
// on the player tick. It runs every 33 ms, re-reads the source's last audio track each time and
// keeps nothing between calls; any error shows as an empty bar.

namespace engine {
class LevelSource;
}

namespace shell {

class LevelBar;

// Bar position (0..255) for a level in dB: -60 dB and below (or not a number) give 0, 0 dB and
// above 255, halves rounded to the even neighbour (-30 dB gives 128).
int levelBarPosition(double levelDb);

// Shows the level of the last audio track of `source` on `bar`; 0 on any error.
void controlaVu(LevelBar* bar, const engine::LevelSource* source);

}  // namespace shell
