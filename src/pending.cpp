// pending.cpp: the screens that are still being built end the program honestly
#include <stdexcept>

#include "menus.h"
#include "play.h"

void menu() { throw std::runtime_error("The main menu is not built yet"); }
void mission() { throw std::runtime_error("The mission screen is not built yet"); }
bool finish() { throw std::runtime_error("The result screen is not built yet"); }
void highscores() { throw std::runtime_error("The high-score screen is not built yet"); }
void playgame() { throw std::runtime_error("The game screens are not built yet"); }
