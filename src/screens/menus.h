// menus.h: the menu screens
#pragma once

// ---- menu screens ----

// Run the main menu; returns when the player starts a game. Quit, Escape and
// "q" end the program there through exit(), with the settings saved.
void menu();
// the current level's briefing with its row of target shapes; returns when the player goes on
void mission();
// The level's result: the shapes as turned with their scores. True when their
// sum reaches the level's min_score (the level is passed).
bool finish();
// the online list of the five best, with name entry when score makes the list
void highscores();
