// score_protocol.h: the client side of the high-score service
#pragma once

#include <cstddef>
#include <string>

const int NUM_HIGHSCORES = 5;  // entries of the online list
// bytes of a player's name: what the service keeps, what name entry takes and
// what the list shows of a name
const size_t MAX_NAME = 64;

// the service's host, "host" or "host:port": ZINDREL_SERVER, else the local service
extern const std::string SERVER;
// the signing key shared with the service: ZINDREL_SECRET, else the shared default
extern const std::string SECRET;

// The SERVER setting from the value of ZINDREL_SERVER (null when unset): the
// value when split_host accepts it, else a "WARNING: " line and the default.
std::string server_setting(const char* value);
// The SECRET setting from the value of ZINDREL_SECRET (null when unset): the
// value when it is exactly 8 printable ASCII characters (no space), else a
// "WARNING: " line (which never shows the value) and the default.
std::string secret_setting(const char* value);

// Fill all five entries from the list text. Line j (the lines end at "\n"; a
// final "\n" starts no line) gives scores[j], a decimal integer after optional
// whitespace, and names[j], the rest of the line after the number's last digit,
// unchanged (leading space and a CR included). Entries without a line get 0 and
// "?"; lines after the fifth are ignored. A line without a number scores 0 and
// shows the whole line as its name; a number that does not fit an int, or a
// negative one (the six-digit read-out cannot show it), scores 0 with its name.
// A name keeps at most MAX_NAME bytes after the space that separates it from
// its score: the list comes from outside.
void parse_highscores(const std::string& text, int scores[NUM_HIGHSCORES], std::string names[NUM_HIGHSCORES]);

// ASCII letters and digits unchanged, every other byte as "%XX" (upper-case hex)
std::string url_encode(const std::string& text);

// SHA-1 of the bytes secret, " ", score in decimal, " ", name (raw), as 40
// lower-case hexadecimal digits
std::string highscore_signature(const std::string& secret, int score, const std::string& name);

// the submission form: "name=<url_encode(name)>&score=<score>&sign=<signature>"
std::string highscore_form(const std::string& name, int score, const std::string& secret);

// The list text from the service at server. Throws get_page's runtime_error;
// the caller shows its text and keeps five zero scores named "?".
std::string fetch_highscores(const std::string& server);

// Submit name and score signed with secret; returns when the service answered
// 200 (the reply body is not examined). Throws get_page's runtime_error: the
// caller shows its text and keeps the player's score, which it zeroes only
// after this returns.
void post_highscore(const std::string& server, const std::string& secret, const std::string& name, int score);
