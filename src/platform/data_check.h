// data_check.h: the check of the data files against their digests at start-up
#pragma once

// one entry of the data-file check: a file and its SHA-1 as 40 lower-case hex digits
struct Checksum {
    const char* file;  // null in the end record
    const char* digest;
};

// Check each file of the table against its digest. Throws runtime_error
// "Missing file: " or "Corrupted file: " with the name of the first bad file.
void verify_data(const Checksum* checksums);
