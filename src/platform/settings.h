// settings.h: the player's switches and the settings file that keeps them
#pragma once

#include <string>

struct Setting {
    bool* flag;  // null in the end record
    const char* key;
    const char* label;
};

extern const Setting setting_list[];

// "$HOME/.vrondel.cfg"; without HOME, the home directory of the user's account
std::string get_settings_file();
// Read the file, if any, into the switches; never fails. Anything but a
// regular file of at most 64 KiB is not read: a "WARNING: " line, and the
// switches keep their values.
void load_settings();
// Apply the lines of a settings file's text to the switches: "key yes" or
// "key no"; blank lines, "#" comments and anything unknown are ignored.
void apply_settings_text(const std::string& text);
// Write every switch; a file that cannot be written only warns. The old file
// is replaced in one step, so a failed write never loses it; a settings file
// that is a symbolic link keeps its link and its target is replaced. A target
// that is not a regular file of at most 64 KiB is left alone (warned).
void save_settings();
// set a switch and apply it at once (music off stops the music)
void set_setting(const Setting* setting, bool value);
