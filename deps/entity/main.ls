// main.ls -- the game logic's sources: one line "import a.b" per source file a/b.ls of this folder.
// The game watches every file named here and rebuilds the library (rebuild_dll.bat) when one changes.
import library
import player
import world
import objects
import gui
import guiDraw
import menu
import tooltip
