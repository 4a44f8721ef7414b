// lathe.cpp: the lathe's rules with their sounds and the chisel's label
#include "screens/lathe.h"

#include "platform/sound.h"
#include "sim/chisel.h"
#include "sim/wood.h"

Text chisel_name;

void switch_blade()
{
    select_blade();
    chisel_name.init(font, inventory[blade_num]->name);
    // Switching away leaves the hum on; coming back must not lay a second
    // one over it, nor start it again from its beginning.
    if (blade_num == LIGHTSABER_SLOT && !sound_playing(&lightsaber_always))
        play_sound(&lightsaber_always, -1);
}

void switch_motor()
{
    toggle_motor();
    if (motor_on)
        play_sound(&motor_sound, -1);
    else
        stop_sound(&motor_sound);
}

void begin_cutting()
{
    cutting = true;
    if (blade_num == LIGHTSABER_SLOT)
        play_sound(&lightsaber_hit, -1);
    else if (blade_num == SANDING_SLOT)
        play_sound(&sanding, -1);
    else
        play_sound(&cutting_sound, -1);
}

void end_cutting()
{
    cutting = false;
    stop_sound(&lightsaber_hit);
    stop_sound(&cutting_sound);
    stop_sound(&sanding);
}

void cut_frame(float dt)
{
    if (cut(dt)) {
        Sound* bang = sound_effect("explosion.mp3");
        end_cutting();
        play_sound(bang, 0);
    }
}
