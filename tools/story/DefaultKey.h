#pragma once
// The built-in key of the story database: 16 characters whose UTF-8 bytes the engine takes as
// its passphrase. The story compiler encrypts the shipped file with it unless told otherwise,
// and the game's configuration starts from the same value; this is the only place it is written.
namespace vedra {

inline constexpr const char DEFAULT_DB_PASS[] = "T0rv1aVedraK3y16";
static_assert(sizeof(DEFAULT_DB_PASS) == 17, "the database key is 16 bytes");

}  // namespace vedra
