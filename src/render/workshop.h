// workshop.h: the workshop's shared models: the room, the lathe, its spindle
// and the tool rest
#pragma once

#include "render/gl.h"

// the models the whole game shares, loaded at start-up
extern Model room;     // the workshop: its lamps light the scene, its "smoke" group smokes
extern Model vrondel;  // the lathe
extern Model akseli;   // the spindle, drawn turning with the wood
extern Model support;  // the tool rest, drawn translucent and last

// load the four shared models from the current directory; throws as Model::load
void load_shared_models();
