// test_play_fixture.h: a small data directory for the play and shop tests
// (models, pictures, MP3s made by the test), the shared models and sounds
// loaded from it, and helpers to feed events and mix sound
#pragma once

#include <gtest/gtest.h>

#include <GLES/gl.h>
#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/utils.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "render/chisel_mesh.h"
#include "render/gl.h"
#include "render/hud.h"
#include "render/wood_mesh.h"
#include "render/workshop.h"
#include "screens/lathe.h"
#include "screens/play.h"
#include "screens/play_internal.h"
#include "screens/startup.h"
#include "sim/chisel.h"
#include "sim/particles.h"
#include "sim/wood.h"
#include "support/fixtures.h"
#include "support/pictures.h"

namespace play_fixture {

const char* const FONT_PATH = "/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf";
// where the fixture room smokes from (the centre of its "smoke" triangle)
const vec3 SMOKE_SPOT(-100, 60, 40);

inline void write_text(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

inline void write_solid_png(const std::string& path, int w, int h, unsigned char r,
                            unsigned char g, unsigned char b)
{
    write_png(path, w, h, PNG_COLOR_TYPE_RGBA, 8,
              make_pixels(w, h, 4, [=](int, int, unsigned char* p) {
                  p[0] = r;
                  p[1] = g;
                  p[2] = b;
                  p[3] = 255;
              }));
}

// flat RGB at libjpeg's default quality
inline void write_solid_jpeg(const std::string& path, int w, int h, unsigned char r, unsigned char g,
                             unsigned char b)
{
    write_jpeg(path, w, h, 3, make_pixels(w, h, 3, [=](int, int, unsigned char* p) {
                   p[0] = r;
                   p[1] = g;
                   p[2] = b;
               }),
               JpegScan::baseline, 75);
}

// a tone of the given length as an MP3 made with lame
inline void write_tone_mp3(const std::string& dir, const std::string& name, float hz, int samples,
                           bool stereo)
{
    int channels = stereo ? 2 : 1;
    if (!write_mp3(dir + "/" + name, sine_tone(hz, samples, channels, 12000), channels, 44100,
                   stereo ? "-m j" : "-m m"))
        throw std::runtime_error("lame failed for " + name);
}

// an OBJ of one material and one triangle around p
inline void write_triangle_model(const std::string& dir, const std::string& name,
                                 const std::string& material, const std::string& mtl, vec3 p,
                                 float size)
{
    write_text(dir + "/" + name + ".mtl", mtl);
    write_text(dir + "/" + name + ".obj",
               strf("mtllib %s.mtl\nv %g %g %g\nv %g %g %g\nv %g %g %g\nusemtl %s\nf 1 2 3\n",
                    name.c_str(), p.x - size, p.y, p.z - size, p.x + size, p.y, p.z - size, p.x,
                    p.y, p.z + size, material.c_str()));
}

// From the current directory, what the game's start-up sets up and loads for
// every screen: the lighting defaults, the font, the four shared models and
// the shared sounds; music off, so a test's mixer output holds effects alone.
inline void load_shared_game_data(const char* font_path)
{
    start_up(StartupSteps::data_only(font_path));
    music_enabled = false;
}

// A new game at level 1 with the camera as the program starts it, no sounds
// or particles left over, and the pointer in the middle of the window.
inline void start_level_one()
{
    kill_sounds();
    kill_particles();
    play_state::camera_x = -1.5707964f;
    play_state::camera_y = 0.5235988f;
    play_state::camera_dist = 30;
    play_state::scroll = 0;
    play_state::scroll_vel = Spring<float>();
    play_state::walking_vel = Spring<vec3>();
    start_game();
    level = &levels[0];
    start_level();
    play_state::mouse_pos = vec2(scr_width / 2, scr_height / 2);
}

// The fixture data directory, entered, and the font, the four shared models
// and the shared sounds loaded from it as the game's start-up does. Its files
// depend on nothing but this test program, and CTest runs each test in a
// process of its own: so they are made once per build of the program, in a
// directory of the build named after the program's size and time, written
// under a name of its own and renamed into place whole. Run outside CTest
// (no ZINDREL_BUILD), the process makes a temporary one for itself.
class PlayData {
public:
    static PlayData& get()
    {
        static PlayData data;
        return data;
    }
    const std::string& dir() const { return m_dir; }

private:
    std::string m_dir;
    std::unique_ptr<TempDir> m_temporary;

    PlayData()
    {
        const char* build = getenv("ZINDREL_BUILD");
        if (build && *build) {
            struct stat program;
            if (stat("/proc/self/exe", &program) != 0)
                throw std::runtime_error("cannot stat the test program");
            m_dir = strf("%s/play-fixture-%lld-%lld.%09ld", build, (long long)program.st_size,
                         (long long)program.st_mtim.tv_sec, program.st_mtim.tv_nsec);
            if (access(m_dir.c_str(), F_OK) != 0)
                make_shared_dir();
        } else {
            m_temporary = std::make_unique<TempDir>();
            m_dir = m_temporary->path();
            write_files(m_dir);
        }
        if (chdir(m_dir.c_str()) != 0)
            throw std::runtime_error("cannot enter " + m_dir);

        load_shared_game_data(FONT_PATH);
    }

    // another process may be making the same directory: the first rename wins
    void make_shared_dir()
    {
        std::string scratch = m_dir + ".XXXXXX";
        if (!mkdtemp(scratch.data()))
            throw std::runtime_error("cannot make " + scratch);
        write_files(scratch);
        if (rename(scratch.c_str(), m_dir.c_str()) != 0) {
            int error = errno;
            std::filesystem::remove_all(scratch);
            if (error != EEXIST && error != ENOTEMPTY)
                throw std::runtime_error("cannot rename " + scratch + " to " + m_dir);
        }
    }

    void write_files(const std::string& d)
    {
        write_models(d);
        write_pictures(d);
        write_sounds(d);
    }

    void write_models(const std::string& d)
    {
        write_text(d + "/room.mtl",
                   "newmtl floor\nKd 0.5 0.4 0.3\n"
                   "newmtl lamp\nKd 1 1 0.9\nbloom 1\n"
                   "newmtl smoke\nKd 0.2 0.2 0.2\n");
        vec3 s = SMOKE_SPOT;
        write_text(d + "/room.obj",
                   strf("mtllib room.mtl\n"
                        "v -300 -300 -30\nv 300 -300 -30\nv 300 300 -30\nv -300 300 -30\n"
                        "v -10 -10 100\nv 10 -10 100\nv 0 10 100\n"
                        "v %g %g %g\nv %g %g %g\nv %g %g %g\n"
                        "usemtl floor\nf 1 2 3\nf 1 3 4\n"
                        "usemtl lamp\nf 5 6 7\n"
                        "usemtl smoke\nf 8 9 10\n",
                        s.x - 3, s.y, s.z - 3, s.x + 3, s.y, s.z - 3, s.x, s.y, s.z + 6));
        const std::string grey = "newmtl metal\nKd 0.6 0.6 0.6\n";
        write_triangle_model(d, "vrondel", "metal", grey, vec3(-30, 5, -10), 4);
        write_triangle_model(d, "akseli", "metal", grey, vec3(-27, 0, 0), 1);
        write_triangle_model(d, "support", "metal", grey, vec3(0, -12, -4), 2);
        write_triangle_model(d, "lightsaber", "glow", "newmtl glow\nKd 0.3 0.3 1\nbloom 1\n",
                             vec3(0, -5, 0), 1);
        for (const char* handle : {"basic", "pro", "ultimate", "scifi", "deadhand"})
            write_triangle_model(d, handle, "wood", "newmtl wood\nKd 0.6 0.4 0.2\n",
                                 vec3(0, -3, 0), 1);
    }

    // each control a colour of its own, so a test can tell which one is drawn
    void write_pictures(const std::string& d)
    {
        write_solid_png(d + "/start_button.png", 128, 64, 0, 200, 0);
        write_solid_png(d + "/stop_button.png", 128, 64, 200, 0, 0);
        write_solid_png(d + "/shop_button.png", 128, 64, 0, 0, 200);
        write_solid_png(d + "/endgame.png", 256, 64, 200, 200, 0);
        const unsigned char icons[6][3] = {{10, 100, 100}, {20, 110, 20}, {30, 30, 120},
                                           {140, 40, 140}, {150, 150, 50}, {60, 60, 60}};
        const char* names[6] = {"basic_icon.png", "pro_icon.png", "ultimate_icon.png",
                                "scifi_icon.png", "lightsaber_icon.png", "hand_icon.png"};
        for (int i = 0; i < 6; i++)
            write_solid_png(d + "/" + names[i], 64, 64, icons[i][0], icons[i][1], icons[i][2]);
        write_solid_png(d + "/digits.png", 256, 32, 255, 255, 255);
        write_solid_png(d + "/shop.png", 256, 64, 120, 80, 40);
        write_solid_png(d + "/back_button.png", 128, 64, 100, 0, 100);
        write_solid_png(d + "/buy_button.png", 128, 64, 0, 180, 180);
        write_solid_jpeg(d + "/wood.jpg", 64, 64, 200, 150, 90);
        write_solid_jpeg(d + "/smoke.jpg", 32, 32, 128, 128, 128);
        write_solid_jpeg(d + "/noise.jpg", 32, 32, 128, 128, 128);
    }

    // every effect a tone of its own pitch
    void write_sounds(const std::string& d)
    {
        const struct {
            const char* name;
            float hz;
        } effects[] = {
            {"motor.mp3", 100},      {"cutting.mp3", 200}, {"lightsaberhit.mp3", 300},
            {"lightsaberalways.mp3", 350}, {"sanding.mp3", 400},  {"coin.mp3", 1000},
            {"overheated.mp3", 500}, {"explosion.mp3", 60}, {"buy.mp3", 700},
            {"awwyeah.mp3", 900},
        };
        for (const auto& e : effects)
            write_tone_mp3(d, e.name, e.hz, 2000, false);
        for (const char* music : {"lobby.mp3", "vrondelpop.mp3", "talttapop.mp3",
                                  "lightsaberpop.mp3"})
            write_tone_mp3(d, music, 440, 4410, true);
    }
};

// ---- events ----

inline SDL_Event key_event(SDLKey key, bool down = true)
{
    SDL_Event e = {};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    return e;
}

inline SDL_Event button_event(Uint8 button, int x, int y, bool down = true)
{
    SDL_Event e = {};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = Uint16(x);
    e.button.y = Uint16(y);
    return e;
}

inline SDL_Event motion_event(int x, int y, int xrel, int yrel, Uint8 buttons)
{
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.state = buttons;
    e.motion.x = Uint16(x);
    e.motion.y = Uint16(y);
    e.motion.xrel = Sint16(xrel);
    e.motion.yrel = Sint16(yrel);
    return e;
}

// the sound as the mixer hears it: interleaved stereo of n frames
inline std::vector<short> mix_frames(int n)
{
    std::vector<short> out(2 * size_t(n));
    fill_audio(nullptr, reinterpret_cast<Uint8*>(out.data()), int(out.size() * sizeof(short)));
    return out;
}

// how many times in a row the mono sound s fills the start of the mix, which
// must hold it exactly (nothing else playing) and then silence
inline int plays_in_mix(const Sound& s, int max_plays)
{
    int len = int(s.data.size());
    std::vector<short> mix = mix_frames(len * (max_plays + 1));
    int plays = 0;
    for (int k = 0; k <= max_plays; k++) {
        bool same = true, silent = true;
        for (int i = 0; i < len; i++) {
            short l = mix[2 * (size_t(k) * len + i)];
            same = same && l == s.data[i];
            silent = silent && l == 0;
        }
        if (silent)
            break;
        if (!same)
            return -1;
        plays++;
    }
    return plays;
}

// one frame as the play loop runs it, without the buffer swap
inline void play_frame(float dt)
{
    update_game_dt(dt);
    draw_scene(false);
    hud_matrix();
    draw_ui();
}

// write the colour buffer as a PNG
inline void save_screenshot(const std::string& path)
{
    std::vector<unsigned char> pixels(size_t(scr_width) * scr_height * 4);
    glReadPixels(0, 0, scr_width, scr_height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<unsigned char> rows(pixels.size());
    size_t stride = size_t(scr_width) * 4;
    for (int y = 0; y < scr_height; y++)
        std::copy(&pixels[(scr_height - 1 - y) * stride], &pixels[(scr_height - y) * stride],
                  &rows[y * stride]);
    write_png(path, scr_width, scr_height, PNG_COLOR_TYPE_RGBA, 8, rows);
}

// the colour at window pixel (x, y), y down
inline color pixel_at(int x, int y)
{
    unsigned char p[4];
    glReadPixels(x, scr_height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return color(p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f);
}

}  // namespace play_fixture
