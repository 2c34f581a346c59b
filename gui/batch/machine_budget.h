#pragma once
// What this process may use of the machine: the threads it may run on (its CPU affinity and a
// cgroup CPU quota, as nproc counts them) and the memory it may still take (MemAvailable or the
// cgroup's limit, the lower). A batch shares these out between its workers.

#include <QByteArray>
#include <QtGlobal>

namespace machine_budget {

/// Threads of a cgroup v2 "cpu.max" ("200000 100000": 2; "max 100000": none) or of cgroup v1's
/// quota and period in microseconds (quota -1: none), rounded up; 0 when there is no quota.
int threadsFromCpuMax(const QByteArray& cpuMax);
int threadsFromCfsQuota(const QByteArray& quotaUs, const QByteArray& periodUs);

/// The bytes of "MemAvailable:" in a /proc/meminfo text; -1 when it is missing.
qint64 availableFromMeminfo(const QByteArray& meminfo);
/// The bytes a cgroup may still take: limit minus current use; -1 when there is no limit
/// ("max", or cgroup v1's huge "unlimited" value).
qint64 cgroupRoom(const QByteArray& limit, const QByteArray& current);

/// The threads this process may run on: its affinity mask, under a cgroup CPU quota; at least 1.
int availableThreads();

/// The batch's thread budget: COROLANE_THREADS when it holds a positive integer (at most the
/// machine's threads), the available threads otherwise.
int batchThreadBudget();

/// The memory this process may still take in bytes: MemAvailable, or the room under its
/// cgroup's memory limit when lower; -1 when neither is known.
qint64 availableMemory();

}  // namespace machine_budget
