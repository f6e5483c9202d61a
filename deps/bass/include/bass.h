// bass.h -- the BASS 2.4 interface our audio library implements: types, constants and functions.
#pragma once
#include <stdint.h>

#ifdef _WIN32
#include <windows.h>
#else
typedef uint32_t DWORD;
typedef int BOOL;
typedef void *HWND;
typedef struct _GUID
{
  uint32_t Data1;
  uint16_t Data2, Data3;
  uint8_t Data4[8];
} GUID;
#define WINAPI
#define CALLBACK
#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
#endif

typedef uint64_t QWORD;
typedef DWORD HSAMPLE;  // sample
typedef DWORD HCHANNEL; // sample playback channel
typedef DWORD HSTREAM;  // sample stream
typedef DWORD HSYNC;    // synchroniser

#define BASSVERSION 0x204

// Error codes (BASS_ErrorGetCode)
#define BASS_OK 0
#define BASS_ERROR_MEM 1
#define BASS_ERROR_FILEOPEN 2
#define BASS_ERROR_DRIVER 3
#define BASS_ERROR_HANDLE 5
#define BASS_ERROR_FORMAT 6
#define BASS_ERROR_POSITION 7
#define BASS_ERROR_INIT 8
#define BASS_ERROR_ALREADY 14
#define BASS_ERROR_NOCHAN 18
#define BASS_ERROR_ILLTYPE 19
#define BASS_ERROR_ILLPARAM 20
#define BASS_ERROR_NO3D 21
#define BASS_ERROR_DEVICE 23
#define BASS_ERROR_NOPLAY 24
#define BASS_ERROR_NOTAVAIL 37
#define BASS_ERROR_FILEFORM 41
#define BASS_ERROR_UNKNOWN -1

// BASS_Init flags
#define BASS_DEVICE_3D 4

// Sample and stream flags
#define BASS_SAMPLE_8BITS 1
#define BASS_SAMPLE_LOOP 4
#define BASS_SAMPLE_3D 8
#define BASS_SAMPLE_VAM 64
#define BASS_SAMPLE_FLOAT 256
#define BASS_SAMPLE_OVER_VOL 0x10000
#define BASS_SAMPLE_OVER_POS 0x20000
#define BASS_SAMPLE_OVER_DIST 0x30000
#define BASS_SAMPLE_OVER_MASK 0x30000

// 3D modes
#define BASS_3DMODE_NORMAL 0
#define BASS_3DMODE_RELATIVE 1
#define BASS_3DMODE_OFF 2

// Channel states (BASS_ChannelIsActive)
#define BASS_ACTIVE_STOPPED 0
#define BASS_ACTIVE_PLAYING 1
#define BASS_ACTIVE_STALLED 2
#define BASS_ACTIVE_PAUSED 3

// Channel attributes
#define BASS_ATTRIB_VOL 2
#define BASS_ATTRIB_PAN 3

// Position modes
#define BASS_POS_BYTE 0

// Sync types and flags
#define BASS_SYNC_END 2
#define BASS_SYNC_FREE 8
#define BASS_SYNC_MIXTIME 0x40000000
#define BASS_SYNC_ONETIME 0x80000000

typedef struct BASS_3DVECTOR
{
  float x, y, z;
} BASS_3DVECTOR;

typedef struct BASS_SAMPLE
{
  DWORD freq;    // default playback rate
  float volume;  // default volume, 0 to 1
  float pan;     // default pan, -1 (left) to 1 (right)
  DWORD flags;   // BASS_SAMPLE_xxx
  DWORD length;  // length in bytes
  DWORD max;     // most simultaneous playbacks
  DWORD origres; // bits per sample of the file
  DWORD chans;   // channels
  DWORD mingap;  // least gap in ms between channels being created
  DWORD mode3d;  // BASS_3DMODE_xxx
  float mindist; // distance below which the volume is at its most
  float maxdist; // distance beyond which it gets no quieter
  DWORD iangle;  // angle of the inside projection cone
  DWORD oangle;  // angle of the outside projection cone
  float outvol;  // volume delta outside the cone
  DWORD vam;     // voice allocation flags
  DWORD priority;
} BASS_SAMPLE;

typedef void(CALLBACK SYNCPROC)(HSYNC handle, DWORD channel, DWORD data, void *user);

#ifdef __cplusplus
extern "C" {
#endif

DWORD WINAPI BASS_GetVersion(void);
int WINAPI BASS_ErrorGetCode(void);
BOOL WINAPI BASS_Init(int device, DWORD freq, DWORD flags, HWND win, const GUID *dsguid);
BOOL WINAPI BASS_Free(void);

BOOL WINAPI BASS_Set3DFactors(float distf, float rollf, float doppf);
BOOL WINAPI BASS_Set3DPosition(const BASS_3DVECTOR *pos, const BASS_3DVECTOR *vel, const BASS_3DVECTOR *front,
                               const BASS_3DVECTOR *top);
void WINAPI BASS_Apply3D(void);

HSTREAM WINAPI BASS_StreamCreateFile(BOOL mem, const void *file, QWORD offset, QWORD length, DWORD flags);
BOOL WINAPI BASS_StreamFree(HSTREAM handle);

HSAMPLE WINAPI BASS_SampleLoad(BOOL mem, const void *file, QWORD offset, DWORD length, DWORD max, DWORD flags);
BOOL WINAPI BASS_SampleFree(HSAMPLE handle);
BOOL WINAPI BASS_SampleGetInfo(HSAMPLE handle, BASS_SAMPLE *info);
BOOL WINAPI BASS_SampleSetInfo(HSAMPLE handle, const BASS_SAMPLE *info);
HCHANNEL WINAPI BASS_SampleGetChannel(HSAMPLE handle, BOOL onlynew);

BOOL WINAPI BASS_ChannelPlay(DWORD handle, BOOL restart);
BOOL WINAPI BASS_ChannelPause(DWORD handle);
BOOL WINAPI BASS_ChannelStop(DWORD handle);
DWORD WINAPI BASS_ChannelIsActive(DWORD handle);
BOOL WINAPI BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value);
BOOL WINAPI BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float *value);
BOOL WINAPI BASS_ChannelSlideAttribute(DWORD handle, DWORD attrib, float value, DWORD time);
BOOL WINAPI BASS_ChannelSet3DAttributes(DWORD handle, int mode, float min, float max, int iangle, int oangle,
                                        float outvol);
BOOL WINAPI BASS_ChannelSet3DPosition(DWORD handle, const BASS_3DVECTOR *pos, const BASS_3DVECTOR *orient,
                                      const BASS_3DVECTOR *vel);
BOOL WINAPI BASS_ChannelGet3DPosition(DWORD handle, BASS_3DVECTOR *pos, BASS_3DVECTOR *orient, BASS_3DVECTOR *vel);
QWORD WINAPI BASS_ChannelGetLength(DWORD handle, DWORD mode);
QWORD WINAPI BASS_ChannelGetPosition(DWORD handle, DWORD mode);
BOOL WINAPI BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode);
QWORD WINAPI BASS_ChannelSeconds2Bytes(DWORD handle, double pos);
double WINAPI BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos);
HSYNC WINAPI BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC *proc, void *user);

#ifdef __cplusplus
}
#endif
