// workshop.cpp: the models of the workshop that every screen draws
#include "render/workshop.h"

Model room;
Model vrondel;
Model akseli;
Model support;

namespace {

const float SUPPORT_ALPHA = 0.6f;

}  // namespace

void load_shared_models()
{
    room.load("room.obj");
    vrondel.load("vrondel.obj");
    akseli.load("akseli.obj");
    support.load("support.obj");
    support.set_alpha(SUPPORT_ALPHA);
}
