// camera.h -- the one camera of every game mode: simulated at the update rate, drawn at any frame
// rate from the state of the last two updates.
//
// Invariant: cam_pos and cam_prev_pos lie on the same copy of the torus-shaped world, and each
// update brings both back near [0, 256) on x and z by the same whole multiple of 256, so flight
// of any length keeps the renderer's coordinates small and never sweeps back over the world.
#pragma once
#include "libs/inc/misc/gameApi.h"
#include "libs/inc/misc/math3d.h"

extern vec4f cam_pos, cam_prev_pos; // the last update's and the one before
extern float cam_yaw, cam_pitch;    // radians, not interpolated
extern float cam_roll, cam_prev_roll;
extern float cam_zoom, cam_prev_zoom; // 1 to 8; the renderer divides the field of view by it
extern float cam_move_len, cam_prev_move_len; // horizontal length of the player's last step
extern float dash_forward_timer, dash_back_timer; // double-tap windows, seconds
extern int dash;                                   // -1 backward, 0 none, 1 forward
extern bool mouse_look;                            // the mouse steers the camera
extern GAME_API vec4f cur_frame_color;             // full-screen tint; its alpha fades
extern vec4f prev_frame_color;

// Both positions: the camera jumps without gliding.
GAME_API void set_camera_pos(vec4f pos);
GAME_API void reset_fly_control();
// Camera to world, t seconds after the last update: t = 0.05 gives the last update's state,
// t = 0 the previous update's position with the current yaw and pitch.
Matrix44 get_camera_tm(float t);
// The interpolated zoom and tint of a frame k of the way from the previous update to the last.
float get_camera_zoom(float k);
vec4f get_frame_color(float k);
// First in every mode's update but the warp's: the current state becomes the previous one.
void end_camera_update(float dt);
void mouse_look_update(float t);   // developer mode, every frame
void free_flight_control(float dt); // developer mode, every update
void player_control(float dt);      // play mode, every update
void play_mouse_look(float t);      // play mode, every frame
