// test_menus_events.h: SDL events as the menu screens receive them, made by the tests
#pragma once

#include <SDL/SDL.h>

#include <cstring>

inline SDL_Event motion_event(int x, int y)
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEMOTION;
    e.motion.x = Uint16(x);
    e.motion.y = Uint16(y);
    return e;
}

inline SDL_Event press_event(int x, int y, Uint8 button = SDL_BUTTON_LEFT)
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = button;
    e.button.state = SDL_PRESSED;
    e.button.x = Uint16(x);
    e.button.y = Uint16(y);
    return e;
}

// a key press; unicode is what SDL reports while its Unicode translation is on
inline SDL_Event key_event(SDLKey sym, Uint16 unicode = 0)
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.unicode = unicode;
    return e;
}
