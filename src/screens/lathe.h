// lathe.h: the lathe's controls as the player sees and hears them: each one
// applies its rule from sim/ and then plays or stops the sounds that go with it
#pragma once

#include "render/gl.h"

// the current chisel's name, drawn by the play screen
extern Text chisel_name;

// Make slot blade_num (set by the caller, holding a chisel) current: clears
// cutting, builds current_blade, drops the chisel in from above, renders
// chisel_name and, for slot 6, starts the lightsaber's hum (one at a time).
void switch_blade();
// toggle the motor and its sound; switching off sets motor_been_on
void switch_motor();
// press the chisel against the wood: sets cutting and loops the current tool's sound
void begin_cutting();
// clear cutting and stop every cutting sound (the lightsaber's hum goes on)
void end_cutting();
// One frame of cutting (cut), and when it broke the wood, the cutting sounds
// stop and the bang of "explosion.mp3" plays.
void cut_frame(float dt);
