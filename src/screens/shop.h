// shop.h: the chisel shop on the workshop's shelf
#pragma once

// Run the shop screen: the camera glides to the shelf, the player buys
// chisels with score, and the call returns once the camera has glided back
// out after the back button, Escape or "q". Plays "lobby.mp3" as music and
// leaves no particles behind; the caller restores the play screen's sounds.
void shop();
