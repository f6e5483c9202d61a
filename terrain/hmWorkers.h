// hmWorkers.h -- helper threads for the passes of one update: a pass split in parts over them.
#pragma once

namespace HeightmapData
{
// A pass split in parts: job(part, parts, arg) does part number part of parts.
typedef void (*WorkerJob)(int part, int parts, void *arg);

// The number of parts a pass is split in: the cores, at most 4, at least 1, unless limited.
int worker_parts();

// Splits the passes from now on in n parts, at least 1 and at most as many as worker_parts
// gives at the start; returns the number now in use. Every split gives the same results: the
// tests compare them.
int limit_worker_parts(int n);

// Runs job for every part, on the calling thread and the helper threads, and returns when all of
// them are done. Callers see one call on their own thread.
void run_workers(WorkerJob job, void *arg);
}
