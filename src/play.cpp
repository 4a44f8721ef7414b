// play.cpp: the game from level to level and the play screen
#include "play.h"

int score = 0;

Model room;
Model vrondel;
Model akseli;
Model support;
