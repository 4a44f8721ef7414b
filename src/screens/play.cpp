// play.cpp: the game from level to level and the play screen
//
// [SECTION] game and level loop
// [SECTION] play-screen events
// [SECTION] frame update
// [SECTION] scene
// [SECTION] controls and read-outs
#include "screens/play.h"

#include <GLES/gl.h>

#include <cmath>

#include "core/utils.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "render/chisel_mesh.h"
#include "render/glu.h"
#include "render/hud.h"
#include "render/particles_draw.h"
#include "render/wood_mesh.h"
#include "render/workshop.h"
#include "screens/lathe.h"
#include "screens/menus.h"
#include "screens/play_internal.h"
#include "screens/shop.h"
#include "sim/chisel.h"
#include "sim/particles.h"
#include "sim/wood.h"


namespace play_state {

bool keys[4];
vec2 mouse_pos;
float camera_x = -1.5707964f;
float camera_y = 0.5235988f;
float camera_dist = 30;
float scroll = 0;
Spring<float> scroll_vel;
Spring<vec3> camera_anim;
Spring<float> camera_force;
bool walking = false;
vec3 walk_pos;
Spring<vec3> walking_vel;
float projMatrix[16];
float modelMatrix[16];

Spring<float> ui_anim;
float chisel_fly = 0;
bool overheated = false;
bool done = false;
bool endgame = false;
bool game_abandoned = false;
float time_left = 0;
int cheat_pos = 0;

}  // namespace play_state

using namespace play_state;

namespace {

// ---- tuning ----

const float UI_HIDDEN = 74;              // pixels: the controls start this far off screen
const vec3 CAMERA_START(50, -150, 0);    // the eye when a level starts
const char* const OVERHEATED_VOICE = "overheated.mp3";
const float CAMERA_FORCE = 100;          // stiffness the camera settles into
const float LIFT_HEIGHT = 20;            // world units a finished piece is lifted to
const float LIFTED = 19;                 // world units: the piece is off the lathe
const float STOPPED = 1;                 // degrees per second: the lathe has stopped
const double DROPPING = 0.1;             // world units: the blank is still dropping
const float FLIGHT_TIME = 3;             // seconds a broken piece or a lost chisel flies
const float COOLING = 2;                 // stress units per second
const float WOOD_END = 25.6f;            // world units from the middle to each end of the wood
const int EDGE_ZONE = 50;                // pixels at each window edge that scroll the view
const float WALK_SPEED = 300;            // world units per second per key
const float ROOM_MIN_X = -230, ROOM_MAX_X = 110;  // the workshop walls
const float ROOM_MIN_Y = -215, ROOM_MAX_Y = 90;
const float ROOM_MIN_Z = -90, ROOM_MAX_Z = 300;  // 10 above the floor, 12 under the beams
const float LATHE_LINE_X = -50;          // walking past here onto the lathe strip ...
const float LATHE_LINE_Y = 10;           // ... within this of the axis returns to the lathe
const float SHOP_CORNER_X = -225;        // walking beyond here ...
const float SHOP_CORNER_Y = -60;         // ... and below here opens the shop
const float SHOP_EXIT_X = -220;          // where the walker stands after the shop
const double MAX_ELEVATION = 1.4707963;  // radians: pi/2 - 0.1
const float TURN_PER_PIXEL = 0.002f;     // radians per pixel of pointer motion
const float MIN_CAMERA_DIST = 20, MAX_CAMERA_DIST = 300, CAMERA_DIST_STEP = 10;
const int COIN_POINTS = 200;             // points per extra ring of the coin
const int CHEAT_KEYS = 5;
const int CHEAT_POINTS = 5000;
const float WORKSHOP_SMOKE_RATE = 1;     // workshop smoke puffs per second
const float HEAT_PIXELS = 30;            // pixels per unit of stress, and the bar's height

// the pixel areas of the two bottom controls; they do not slide with the controls
const int CONTROL_WIDTH = 138;
const int CONTROL_HEIGHT = 74;

// springs
const float UI_STIFFNESS = 100;
const float SCROLL_STIFFNESS = 100;
const float WALK_STIFFNESS = 100;
const float BLADE_STIFFNESS = 1000;
const float WOOD_STIFFNESS = 10;
const float FORCE_STIFFNESS = 10;
const float SPEED_STIFFNESS = 10;

// "dulex": typed once in a run, F1 and F2 work for the rest of it
const SDLKey cheat[CHEAT_KEYS] = {SDLK_d, SDLK_u, SDLK_l, SDLK_e, SDLK_x};

Spring<float> spring_at(float value, float target)
{
    Spring<float> s;
    s.value = value;
    s.target = target;
    return s;
}

float clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

bool is_end_of_level() { return level->shapes[shape_num].holes == nullptr; }

void prepare_scene_drawing();

// the eye kept clear of the walls, the floor and the beams
vec3 inside_room(vec3 eye)
{
    return vec3(clamp(eye.x, ROOM_MIN_X, ROOM_MAX_X), clamp(eye.y, ROOM_MIN_Y, ROOM_MAX_Y),
                clamp(eye.z, ROOM_MIN_Z, ROOM_MAX_Z));
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] game and level loop
// ---------------------------------------------------------------------------

void start_game()
{
    inventory[0] = &chisels[0];
    for (int i = 1; i < NUM_BLADES; i++)
        inventory[i] = nullptr;
    level_num = 0;
    score = 0;
    blade_num = 0;
}

void start_level()
{
    time_left = float(level->time_limit);
    for (float& s : stress)
        s = 0;
    endgame = false;
    game_abandoned = false;
    walking = false;
    done = false;
    overheated = false;
    for (bool& k : keys)
        k = false;
    // the pointer stays where the mission screen left it: the play screen sees
    // no motion until the player moves it, and a stale place would scroll the view
    mouse_pos = pointer_position();
    shape_num = 0;
    camera_anim.value = CAMERA_START;
    camera_anim.target = CAMERA_START;
    camera_anim.velocity = vec3();
    chisel_fly = 0;
    for (int& s : shape_score)
        s = 0;
    new_shape();
    switch_blade();
    ui_anim = spring_at(UI_HIDDEN, 0);
    camera_force = spring_at(0, CAMERA_FORCE);
    prepare_scene_drawing();
}

void run_play_screen()
{
    for (;;) {
        SDL_Event event;
        while (get_event(&event))
            play_event(event);
        // an event that ends the level is still followed by one frame
        update_game();
        draw_scene(false);
        hud_matrix();
        draw_ui();
        flush_gl();
        if (done)
            break;
    }
    kill_sounds();
    kill_particles();
}

void playgame()
{
    start_game();
    if (levels[0].description) {
        for (;;) {
            level = &levels[level_num];
            mission();
            play_music(level->music_file);
            start_level();
            run_play_screen();
            // Only Y abandons the game. A level that ended in another way
            // with the question still up goes on as if N had been answered.
            if (game_abandoned)
                return;
            if (!finish())
                break;
            level_num++;
            if (!levels[level_num].description)
                break;
        }
    }
    highscores();
}

void visit_shop()
{
    // a key held on the way in must not keep the walker moving afterwards
    for (bool& k : keys)
        k = false;
    kill_sounds();
    kill_particles();
    shop();
    // the pointer was moved in the shop, where the play screen did not see it
    mouse_pos = pointer_position();
    if (motor_on)
        play_sound(&motor_sound, -1);
    // the current slot may hold a newly bought chisel
    switch_blade();
    play_music(level->music_file);
    ui_anim = spring_at(UI_HIDDEN, 0);
}

// ---------------------------------------------------------------------------
// [SECTION] play-screen events
// ---------------------------------------------------------------------------

namespace {

bool can_switch_motor()
{
    return wood_raise.value < DROPPING && !explosion && !overheated && !cutting;
}

void select_slot(int slot)
{
    end_cutting();
    blade_num = slot;
    switch_blade();
}

// the nearest occupied slot from blade_num in direction step (-1 or 1)
void step_slot(int step)
{
    if (overheated)
        return;
    for (int i = blade_num + step; i >= 0 && i < NUM_BLADES; i += step) {
        if (inventory[i]) {
            select_slot(i);
            return;
        }
    }
}

void start_walking()
{
    if (walking)
        return;
    walk_pos = camera_anim.value;
    walk_pos.z = 0;
    walking_vel = Spring<vec3>();
    walking = true;
}

void key_pressed(SDLKey key)
{
    if (cheat_pos < CHEAT_KEYS && key == cheat[cheat_pos])
        cheat_pos++;
    switch (key) {
    case SDLK_ESCAPE:
    case SDLK_q:
        endgame = true;
        break;
    case SDLK_n:
        endgame = false;
        break;
    case SDLK_y:
        if (endgame) {
            game_abandoned = true;
            done = true;
        }
        break;
    case SDLK_SPACE:
        if (can_switch_motor())
            switch_motor();
        break;
    case SDLK_w:
        keys[0] = true;
        break;
    case SDLK_s:
        start_walking();
        keys[1] = true;
        break;
    case SDLK_a:
        keys[2] = true;
        break;
    case SDLK_d:
        keys[3] = true;
        break;
    case SDLK_UP:
    case SDLK_LEFT:
        step_slot(-1);
        break;
    case SDLK_DOWN:
    case SDLK_RIGHT:
        step_slot(1);
        break;
    case SDLK_F1:
        if (cheat_pos >= CHEAT_KEYS) {
            done = true;
            shape_score[0] = level->min_score;
        }
        break;
    case SDLK_F2:
        if (cheat_pos >= CHEAT_KEYS)
            score += CHEAT_POINTS;
        break;
    default:
        if (key >= SDLK_1 && key <= SDLK_7 && !overheated && inventory[key - SDLK_1])
            select_slot(key - SDLK_1);
        break;
    }
}

void key_released(SDLKey key)
{
    switch (key) {
    case SDLK_w:
        keys[0] = false;
        break;
    case SDLK_s:
        keys[1] = false;
        break;
    case SDLK_a:
        keys[2] = false;
        break;
    case SDLK_d:
        keys[3] = false;
        break;
    default:
        break;
    }
}

void pointer_moved(const SDL_MouseMotionEvent& motion)
{
    mouse_pos = vec2(motion.x, motion.y);
    const Uint8 any_button = SDL_BUTTON(SDL_BUTTON_LEFT) | SDL_BUTTON(SDL_BUTTON_MIDDLE) |
                             SDL_BUTTON(SDL_BUTTON_RIGHT);
    bool held = motion.state & any_button;
    float xrel = held ? motion.xrel : 0;
    float yrel = held ? motion.yrel : 0;
    // at the lathe the right button orbits; walking, any button turns the view
    if (walking || (motion.state & SDL_BUTTON(SDL_BUTTON_RIGHT))) {
        camera_y += yrel * TURN_PER_PIXEL;
        camera_x -= xrel * TURN_PER_PIXEL;
        if (camera_y > MAX_ELEVATION)
            camera_y = float(MAX_ELEVATION);
        if (camera_y < -MAX_ELEVATION)
            camera_y = float(-MAX_ELEVATION);
    }
}

void left_pressed(int x, int y)
{
    bool bottom = scr_height - CONTROL_HEIGHT < y && y < scr_height;
    // a refused click on the motor control falls through to the shop and cutting
    if (bottom && 0 < x && x < CONTROL_WIDTH && can_switch_motor()) {
        switch_motor();
        return;
    }
    if (bottom && scr_width - CONTROL_WIDTH < x && x < scr_width) {
        visit_shop();
        return;
    }
    // walking, the wood is out of reach (and often out of sight): the button only turns the view
    if (motor_on && !explosion && !overheated && !walking)
        begin_cutting();
}

void button_pressed(const SDL_MouseButtonEvent& button)
{
    switch (button.button) {
    case SDL_BUTTON_LEFT:
        left_pressed(button.x, button.y);
        break;
    case SDL_BUTTON_WHEELUP:
        if (camera_dist > MIN_CAMERA_DIST)
            camera_dist -= CAMERA_DIST_STEP;
        break;
    case SDL_BUTTON_WHEELDOWN:
        if (camera_dist < MAX_CAMERA_DIST)
            camera_dist += CAMERA_DIST_STEP;
        break;
    default:
        break;
    }
}

}  // namespace

void play_event(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
        key_pressed(event.key.keysym.sym);
        break;
    case SDL_KEYUP:
        key_released(event.key.keysym.sym);
        break;
    case SDL_MOUSEMOTION:
        pointer_moved(event.motion);
        break;
    case SDL_MOUSEBUTTONDOWN:
        button_pressed(event.button);
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT)
            end_cutting();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// [SECTION] frame update
// ---------------------------------------------------------------------------

vec3 orbit_eye(float look_x, float azimuth, float elevation, float dist)
{
    float cx = std::cos(azimuth), sx = std::sin(azimuth);
    float cy = std::cos(elevation), sy = std::sin(elevation);
    return inside_room(vec3(look_x + cx * cy * dist, sx * cy * dist, sy * dist));
}

namespace {

// The pointer's place on the lathe axis, through the previous frame's camera.
// Before any frame was drawn the matrices are zero and blade_x keeps its value.
void place_chisel()
{
    const int viewport[4] = {0, 0, scr_width, scr_height};
    float wy = scr_height - mouse_pos.y;
    vec3 p1, p2;
    if (gluUnProject(mouse_pos.x, wy, 0.1f, modelMatrix, projMatrix, viewport, &p1.x, &p1.y,
                     &p1.z) &&
        gluUnProject(mouse_pos.x, wy, 1, modelMatrix, projMatrix, viewport, &p2.x, &p2.y,
                     &p2.z)) {
        const vec3& eye = camera_anim.value;
        // looking down at the lathe more than across it: meet the floor plane
        float x = std::fabs(eye.z) > std::fabs(eye.y)
                      ? p1.x + (p1.x - p2.x) * p1.z / (p2.z - p1.z)
                      : p1.x + (p1.x - p2.x) * p1.y / (p2.y - p1.y);
        // a ray along the plane meets it nowhere: keep the chisel where it was
        if (!std::isnan(x))
            blade_x = clamp(x, -WOOD_END, WOOD_END);
    }
    scroll = clamp(scroll, -WOOD_END, WOOD_END);
}

void workshop_smoke(float dt)
{
    if (randf(0, 1 / dt) < WORKSHOP_SMOKE_RATE)
        add_particle(smoke_puff(room.find_material("smoke").center));
}

void walk(float dt)
{
    float c = std::cos(camera_x), s = std::sin(camera_x);
    vec3 v;
    if (keys[0])
        v += vec3(-WALK_SPEED * c, -WALK_SPEED * s, 0);
    if (keys[1])
        v += vec3(WALK_SPEED * c, WALK_SPEED * s, 0);
    if (keys[2])
        v += vec3(WALK_SPEED * s, -WALK_SPEED * c, 0);
    if (keys[3])
        v += vec3(-WALK_SPEED * s, WALK_SPEED * c, 0);
    walking_vel.target = v;
    walking_vel.update(dt, WALK_STIFFNESS);
    walk_pos += walking_vel.value * dt;
    walk_pos.x = clamp(walk_pos.x, ROOM_MIN_X, ROOM_MAX_X);
    walk_pos.y = clamp(walk_pos.y, ROOM_MIN_Y, ROOM_MAX_Y);

    if (walk_pos.x > LATHE_LINE_X && -LATHE_LINE_Y < walk_pos.y && walk_pos.y < LATHE_LINE_Y) {
        // back at the lathe: the orbiting camera starts where the walker stands
        camera_anim.value = walk_pos;
        camera_anim.target = walk_pos;
        camera_anim.velocity = vec3();
        walking = false;
    }
    if (walk_pos.x < SHOP_CORNER_X && walk_pos.y < SHOP_CORNER_Y) {
        visit_shop();
        walking_vel = Spring<vec3>();
        walk_pos.x = SHOP_EXIT_X;
    }
}

void orbit(float dt)
{
    float x = mouse_pos.x;
    float m = 0;
    if (x < EDGE_ZONE)
        m = 2 * (x - EDGE_ZONE);
    else if (x > scr_width - EDGE_ZONE)
        m = 2 * (x - (scr_width - EDGE_ZONE));
    // from behind the lathe, screen left is world +x
    scroll_vel.target = camera_anim.value.y > 0 ? -m : m;
    scroll_vel.update(dt, SCROLL_STIFFNESS);
    scroll += scroll_vel.value * dt;

    camera_anim.target = orbit_eye(scroll, camera_x, camera_y, camera_dist);
    camera_anim.update(dt, camera_force.value);
    // the spring may swing past its goal: the eye itself stays in the room too
    camera_anim.value = inside_room(camera_anim.value);
}

// true when the level ended with the broken piece
bool fly_broken_piece(float dt)
{
    wood_fly += dt;
    if (wood_fly <= FLIGHT_TIME)
        return false;
    shape_num++;
    if (is_end_of_level()) {
        done = true;
        return true;
    }
    stop_sound(&motor_sound);
    new_shape();
    return false;
}

int first_occupied_slot()
{
    for (int i = 0; i < NUM_BLADES; i++)
        if (inventory[i])
            return i;
    return -1;
}

void fly_overheated_chisel(float dt)
{
    chisel_fly += dt;
    if (chisel_fly <= FLIGHT_TIME)
        return;
    // buying a chisel for the slot meanwhile cooled it, and it stays
    if (stress[blade_num] > inventory[blade_num]->max_stress) {
        inventory[blade_num] = nullptr;
        int slot = first_occupied_slot();
        if (slot >= 0) {
            blade_num = slot;
            switch_blade();
        } else {
            blade_num = 0;
            inventory[0] = &chisels[0];
            done = true;
            shape_score[shape_num] = 0;
        }
    }
    chisel_fly = 0;
    overheated = false;
}

void cool_chisels(float dt)
{
    for (int i = 0; i < NUM_BLADES; i++) {
        if (overheated && i == blade_num)
            continue;
        stress[i] -= COOLING * dt;
        if (stress[i] < 0)
            stress[i] = 0;
    }
}

}  // namespace

void update_game()
{
    static Timer timer;
    update_game_dt(timer.get_dt());
}

void update_game_dt(float dt)
{
    Sound* overheated_sound = sound_effect(OVERHEATED_VOICE);

    update_particles(dt);
    if (!explosion && !overheated)
        place_chisel();
    workshop_smoke(dt);
    if (walking)
        walk(dt);
    else
        orbit(dt);

    if (explosion && fly_broken_piece(dt))
        return;
    if (overheated)
        fly_overheated_chisel(dt);

    ui_anim.update(dt, UI_STIFFNESS);
    blade_raise.update(dt, BLADE_STIFFNESS);
    wood_raise.update(dt, WOOD_STIFFNESS);
    camera_force.update(dt, FORCE_STIFFNESS);

    time_left -= dt;
    if (time_left < 0) {
        // the shape is banked with the score it has reached
        shape_complete();
        done = true;
        return;
    }

    // the chisel rests on the wood while cutting and hovers just above it otherwise
    const Chisel* chisel = inventory[blade_num];
    float h = get_depth(cut_profile, blade_start());
    blade_raise.target = cutting ? 6 * h : float(6 * (h + 0.2));

    speed.update(dt, SPEED_STIFFNESS);
    rotation += dt * speed.value;

    if (speed.value < STOPPED && !motor_on && motor_been_on)
        wood_raise.target = LIFT_HEIGHT;
    if (wood_raise.value > LIFTED && motor_been_on) {
        shape_complete();
        shape_num++;
        if (is_end_of_level()) {
            done = true;
            return;
        }
        new_shape();
    }

    cool_chisels(dt);

    if (cutting) {
        cut_frame(dt);
        if (stress[blade_num] > chisel->max_stress) {
            end_cutting();
            play_sound(overheated_sound, 0);
            overheated = true;
        }
    }
}

void shape_complete()
{
    Sound* coin = sound_effect("coin.mp3");
    int s = shape_score[shape_num];
    score += s;
    // one ring, and one more for every full 200 points
    if (s > 0)
        play_sound(coin, s / COIN_POINTS);
}

// ---------------------------------------------------------------------------
// [SECTION] scene
// ---------------------------------------------------------------------------

namespace {

const float FIELD_OF_VIEW = 50;  // degrees, vertical
const float NEAR_PLANE = 0.01f, FAR_PLANE = 1000;
const float GRAPH_HEIGHT = 8;    // world units the profile graph floats above the axis

// the camera of this frame; returns the eye
vec3 set_camera()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(FIELD_OF_VIEW, float(scr_width) / float(scr_height), NEAR_PLANE, FAR_PLANE);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    vec3 eye, center;
    if (walking) {
        float cx = camera_x, cy = camera_y;
        eye = walk_pos;
        center = walk_pos - vec3(std::cos(cx) * std::cos(cy), std::sin(cx) * std::cos(cy),
                                 std::sin(cy));
    } else {
        eye = camera_anim.value;
        center = vec3(scroll, 0, 0);
    }
    gluLookAt(eye.x, eye.y, eye.z, center.x, center.y, center.z, 0, 0, 1);
    glGetFloatv(GL_PROJECTION_MATRIX, projMatrix);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelMatrix);
    return eye;
}

vec3 chisel_position()
{
    float r = blade_raise.value;
    return vec3(blade_x, float(-0.7 * r - 10), float(10 * chisel_fly + 0.7 * r));
}

void draw_intact_wood()
{
    glPushMatrix();
    glTranslatef(0, 0, wood_raise.value);
    glRotatef(rotation, 1, 0, 0);
    draw_wood(cut_profile, PROFILE_LENGTH);
    glPopMatrix();
}

// the two halves, each starting at its own place and tumbling away
void draw_broken_wood()
{
    int n = int((blade_x + 25.6) * 10);
    float f = wood_fly;
    glPushMatrix();
    glTranslatef(float(n * 0.05 - 25.6), -20 * f, -10 * f);
    glRotatef(100 * f, 0, 1, 0);
    glRotatef(-60 * f, 1, 0, 0);
    glRotatef(rotation, 1, 0, 0);
    draw_wood(cut_profile, n);
    glPopMatrix();

    glPushMatrix();
    glTranslatef(float((n + PROFILE_LENGTH) * 0.05 - 25.6), 20 * f, 10 * f);
    glRotatef(70 * f, 1, 0, 0);
    glRotatef(-100 * f, 0, 1, 0);
    glRotatef(rotation, 1, 0, 0);
    draw_wood(cut_profile + n, PROFILE_LENGTH - n);
    glPopMatrix();
}

void draw_chisel_in_hand()
{
    vec3 at = chisel_position();
    glPushMatrix();
    glTranslatef(at.x, at.y, at.z);
    glRotatef(100 * chisel_fly, 0, 1, 0);
    glRotatef(-60 * chisel_fly, 1, 0, 0);
    draw_chisel(inventory[blade_num], current_blade);
    glPopMatrix();
}

// the room, the lathe with the wood and the spindle, and the chisel
void draw_workshop()
{
    room.draw();
    vrondel.draw();
    if (explosion)
        draw_broken_wood();
    else
        draw_intact_wood();

    glPushMatrix();
    glRotatef(rotation, 1, 0, 0);
    akseli.draw();
    glPopMatrix();

    draw_chisel_in_hand();
}

// translucent, last; blending stays on in state until the scene ends
void draw_support(GLState& state)
{
    state.enable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    support.draw();
    glDepthMask(GL_TRUE);
}

// A projection that puts every point at one place outside the view: a draw
// under it goes through all of the renderer's preparation and fills no pixel.
// Its sides have no direction, so no model group is left out of it either.
const GLfloat NOWHERE[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 1};

template <class Draw> void draw_nowhere(Draw draw)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadMatrixf(NOWHERE);
    glMatrixMode(GL_MODELVIEW);
    draw();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// the scene's own copy of the lightsaber, loaded apart from the chisel's
// handle of the same file, for the light it gives at the chisel
Model scene_lightsaber;
bool scene_extras_loaded = false;

// The scene's lightsaber, and the chips and the smoke, which load their
// picture on first use, drawn nowhere depth-tested as in the scene: once,
// when the scene is first prepared or drawn.
void load_scene_extras(const vec3& eye)
{
    if (scene_extras_loaded)
        return;
    scene_lightsaber.load("lightsaber.obj");
    draw_nowhere([&eye] {
        GLState state;
        state.enable(GL_DEPTH_TEST);
        draw_particle_samples(chisel_position(), eye);
    });
    scene_extras_loaded = true;
}

// The renderer makes its lighting code for each number of lights, and its
// pixel code for each way of drawing, when first asked: with a cold shader
// cache that stalls the frame in which the chips or the lightsaber first light
// the scene, and even a filled cache costs the first frame several times a
// frame's time. So when the first level starts, every group of the shared
// models is drawn once with each number of lights GL has (black ones), the
// tool rest translucent as in the scene, all of it nowhere. Then what the
// first frame would load on first use comes in the order it would: the
// overheated voice its update takes, then what its drawing does: the
// scene's lightsaber and particle pictures, the wood's picture and the
// chisels (the workshop drawn nowhere), the controls' pictures and labels.
void prepare_scene_drawing()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    draw_nowhere([] {
        GLState state;
        state.enable(GL_DEPTH_TEST);
        for (int lights = 0; lights <= MAX_LIGHTS; lights++) {
            for (int i = 0; i < lights; i++)
                set_light(vec3(), black, false);
            room.draw();
            vrondel.draw();
            akseli.draw();
            GLState blend;
            draw_support(blend);
            kill_lights();
        }
    });
    sound_effect(OVERHEATED_VOICE);
    load_scene_extras(CAMERA_START);
    draw_nowhere([] {
        GLState state;
        state.enable(GL_DEPTH_TEST);
        draw_workshop();
    });
    draw_nowhere(draw_ui);
}

void draw_profile_graph()
{
    static vec3 graph[PROFILE_LENGTH];
    glLineWidth(2);
    glPushMatrix();
    glTranslatef(-WOOD_END, 0, 0);
    build_profile_graph(cut_profile, graph);
    draw_array(GL_LINE_STRIP, graph, PROFILE_LENGTH);
    build_profile_graph(current_shape, graph);
    draw_array(GL_LINE_STRIP, graph, PROFILE_LENGTH);
    glPopMatrix();
    glLineWidth(1);
}

}  // namespace

void build_profile_graph(const float* profile, vec3* out)
{
    for (int i = 0; i < PROFILE_LENGTH; i++)
        out[i] = vec3(float(i * 0.1), 0, GRAPH_HEIGHT + WOOD_SCALE * profile[i]);
}

void draw_scene(bool specular_only)
{
    vec3 eye = set_camera();
    load_scene_extras(eye);

    // lights: the lightsaber at the chisel, the chips, then the room's lamps
    if (blade_num == LIGHTSABER_SLOT) {
        vec3 at = chisel_position();
        glPushMatrix();
        glTranslatef(at.x, at.y, at.z);
        scene_lightsaber.set_lights(specular_only);
        glPopMatrix();
    }
    set_particles_light(specular_only);
    room.set_lights(specular_only);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GLState state;
    state.enable(GL_DEPTH_TEST);
    draw_workshop();
    draw_particles();
    draw_profile_graph();
    if (!specular_only)
        draw_smoke(eye);
    draw_support(state);
    kill_lights();
}

// ---------------------------------------------------------------------------
// [SECTION] controls and read-outs
// ---------------------------------------------------------------------------

namespace {

const int SLOT_X = 200;        // pixels: the first inventory icon
const int SLOT_SPACING = 80;   // pixels between icons
const int TOP_ROW_Y = 10;      // pixels
const int CONTROL_MARGIN = 10; // pixels from the window's left edge
const int ENDGAME_HALF_WIDTH = 128;
const int NAME_Y = 80;         // pixels above the bottom edge
const int HEAT_BAR_Y = 50;     // pixels above the bottom edge
const int CLOCK_DIGITS = 3, SHAPE_DIGITS = 5, SCORE_DIGITS = 6;
const int SHAPE_SCORE_X = 110, SHAPE_SCORE_Y = 52;  // from the right edge, from the top
const int SCORE_X = 130;                            // from the right edge

const char* const handle_icons[MAX_HANDLES] = {
    "basic_icon.png", "pro_icon.png", "ultimate_icon.png",
    "scifi_icon.png", "lightsaber_icon.png", "hand_icon.png",
};

struct Controls {
    Image start, stop, shop, endg;
    Image handles[MAX_HANDLES];
    Text numbers[NUM_BLADES];

    Controls()
    {
        start.load("start_button.png");
        stop.load("stop_button.png");
        shop.load("shop_button.png");
        endg.load("endgame.png");
        for (int i = 0; i < MAX_HANDLES; i++)
            handles[i].load(handle_icons[i]);
        for (int i = 0; i < NUM_BLADES; i++)
            numbers[i].init(font, strf("%d", i + 1));
    }
};

void draw_heat_bar()
{
    VertexColor bar[6];
    Vertex frame[5];
    build_heat_bar(stress[blade_num], inventory[blade_num]->max_stress, bar, frame);
    draw_array(GL_TRIANGLES, bar, 6);
    draw_array(GL_LINE_STRIP, frame, 5);
}

}  // namespace

void build_heat_bar(float s, float m, VertexColor* bar, Vertex* frame)
{
    float w = HEAT_PIXELS * s, h = HEAT_PIXELS, l = HEAT_PIXELS * m;
    // yellow at the left, towards red at the right as the heat nears the limit
    color cold(1, 1, 0, 1), hot(1, 1 - s / m, 0, 1);
    const vec3 corners[6] = {vec3(0, 0, 0), vec3(0, h, 0), vec3(w, 0, 0),
                             vec3(0, h, 0), vec3(w, h, 0), vec3(w, 0, 0)};
    for (int i = 0; i < 6; i++) {
        bar[i].pos = corners[i];
        bar[i].col = corners[i].x > 0 ? hot : cold;
    }
    const vec3 outline[5] = {vec3(0, 0, 0), vec3(0, h, 0), vec3(l, h, 0), vec3(l, 0, 0),
                             vec3(0, 0, 0)};
    for (int i = 0; i < 5; i++) {
        frame[i] = Vertex();
        frame[i].pos = outline[i];
    }
}

void draw_ui()
{
    static Controls controls;
    float u = ui_anim.value;
    GLState state;
    state.enable(GL_TEXTURE_2D);

    glPushMatrix();
    glTranslatef(CONTROL_MARGIN, scr_height - CONTROL_HEIGHT + u, 0);
    (motor_on ? controls.stop : controls.start).draw();
    glPopMatrix();

    for (int i = 0; i < NUM_BLADES; i++) {
        if (!inventory[i])
            continue;
        glPushMatrix();
        glTranslatef(SLOT_X + SLOT_SPACING * i, TOP_ROW_Y - u, 0);
        controls.handles[inventory[i]->handle].draw();
        controls.numbers[i].draw();
        glPopMatrix();
    }

    if (endgame) {
        glPushMatrix();
        glTranslatef(scr_width / 2 - ENDGAME_HALF_WIDTH, scr_height / 2, 0);
        controls.endg.draw();
        glPopMatrix();
    }

    glPushMatrix();
    glTranslatef(SLOT_X, scr_height - NAME_Y, 0);
    chisel_name.draw();
    glTranslatef(0, NAME_Y - HEAT_BAR_Y, 0);
    draw_heat_bar();
    glPopMatrix();

    glPushMatrix();
    glTranslatef(scr_width - CONTROL_WIDTH, scr_height - CONTROL_HEIGHT + u, 0);
    controls.shop.draw();
    glPopMatrix();

    glPushMatrix();
    glTranslatef(CONTROL_MARGIN, TOP_ROW_Y - u, 0);
    draw_number(int(time_left), CLOCK_DIGITS);
    glPopMatrix();

    glPushMatrix();
    glTranslatef(scr_width - SHAPE_SCORE_X, SHAPE_SCORE_Y - 2 * u, 0);
    draw_number(shape_score[shape_num], SHAPE_DIGITS);
    glPopMatrix();

    glPushMatrix();
    glTranslatef(scr_width - SCORE_X, TOP_ROW_Y - u, 0);
    draw_number(score, SCORE_DIGITS);
    glPopMatrix();
}
