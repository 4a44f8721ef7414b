// play.h: one game from level to level, and the play screen
#pragma once

// play one game: every level with its mission and result screens, then the
// high-score screen; returns to the main menu
void playgame();
