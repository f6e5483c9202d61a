// hmWorkers.h -- helper threads for the passes of one update: a pass split in parts over them.
#pragma once

namespace HeightmapData
{
// A pass split in parts: job(part, parts, arg) does part number part of parts.
typedef void (*WorkerJob)(int part, int parts, void *arg);

// The number of parts a pass is split in: the cores, at most 4, at least 1.
int worker_parts();

// Runs job for every part, on the calling thread and the helper threads, and returns when all of
// them are done. Callers see one call on their own thread.
void run_workers(WorkerJob job, void *arg);
}
