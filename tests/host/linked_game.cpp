// linked_game.cpp -- game.exe as far as it exists: every engine library linked in whole, as the
// game program links them, so that its export table holds everything marked GAME_API.
int main() { return 0; }
