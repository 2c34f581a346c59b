/*
 * Works out how many threads and how much memory this process may use, from its affinity mask and
 * from text files under /proc and /sys/fs/cgroup. The cgroup folders of the process are walked
 * upwards, for v2 and for the v1 controllers, and the lowest limit found wins. The parsing
 * functions take a file's bytes, so a file that cannot be opened reaches them as empty text and
 * counts as no limit. Nothing is cached: the files are read again at each call.
 */
#include "machine_budget.h"

#include <QFile>
#include <QList>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include <sched.h>

#include "thread_setting.h"

namespace machine_budget {
namespace {

QByteArray lire(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

qint64 nombre(const QByteArray& texte, bool* ok) {
    return texte.trimmed().toLongLong(ok);
}

// Rounds up so that part of a CPU still gets a thread: quota 150000 over period 100000 gives
// (150000 + 99999) / 100000 = 2. The result 0 is kept for "no quota", which is why a real quota is
// clamped to at least 1.
int arrondiHaut(qint64 quota, qint64 periode) {
    if (quota <= 0 || periode <= 0) return 0;
    const qint64 n = (quota + periode - 1) / periode;
    return static_cast<int>(std::clamp<qint64>(n, 1, INT_MAX));
}

// The cgroup folders of this process, for the controller `controleur` (empty: cgroup v2),
// deepest first, then their parents: a limit set higher up binds too.
QList<QString> dossiersCgroup(const QByteArray& controleur) {
    QList<QString> dossiers;
    for (const QByteArray& ligne : lire(QStringLiteral("/proc/self/cgroup")).split('\n')) {
        const QList<QByteArray> champs = ligne.split(':');
        if (champs.size() < 3) continue;
        // A v2 line looks like "0::/user.slice", a v1 line like "4:cpu,cpuacct:/jobs"; an empty
        // `controleur` takes the first form, a named one the second.
        const bool v2 = champs.at(0) == "0" && champs.at(1).isEmpty();
        if (controleur.isEmpty() != v2) continue;
        QString racine = QStringLiteral("/sys/fs/cgroup");
        if (!v2) {
            if (!champs.at(1).split(',').contains(controleur)) continue;
            // The v1 folder carries the whole controller list as its name, so asking for "cpu" on
            // the line above leads to /sys/fs/cgroup/cpu,cpuacct.
            racine += QLatin1Char('/') + QString::fromLatin1(champs.at(1));
        }
        // The path is cut by length, not taken from the third field, because it may itself contain
        // a colon: for "0::/a:b" the cut is at 1 + 0 + 2 = 3, which leaves "/a:b".
        QString chemin = QString::fromLocal8Bit(ligne.mid(champs.at(0).size() + champs.at(1).size() + 2)).trimmed();
        // Paths that climb out (a container's view) are never followed.
        if (chemin.contains(QLatin1String(".."))) chemin = QStringLiteral("/");
        // For "/a/b" this adds the folders of /a/b, /a and the root, in that order. The root is
        // added as an empty suffix, so no path ends in a slash.
        for (;;) {
            dossiers << racine + (chemin == QLatin1String("/") ? QString() : chemin);
            if (chemin == QLatin1String("/") || chemin.isEmpty()) break;
            const qsizetype k = chemin.lastIndexOf(QLatin1Char('/'));
            chemin = k <= 0 ? QStringLiteral("/") : chemin.left(k);
        }
        // In a container the mount shows the process's own cgroup at its root.
        if (!dossiers.contains(racine)) dossiers << racine;
    }
    return dossiers;
}

int threadsDuQuota() {
    int n = 0;
    auto garder = [&n](int q) {
        if (q > 0 && (n == 0 || q < n)) n = q;
    };
    for (const QString& d : dossiersCgroup({})) garder(threadsFromCpuMax(lire(d + QStringLiteral("/cpu.max"))));
    for (const QString& d : dossiersCgroup("cpu"))
        garder(threadsFromCfsQuota(lire(d + QStringLiteral("/cpu.cfs_quota_us")),
                                   lire(d + QStringLiteral("/cpu.cfs_period_us"))));
    return n;
}

qint64 placeCgroup() {
    qint64 place = -1;
    // Here 0 is a real answer (the cgroup is full) and must win over larger values, so "no limit"
    // is -1, unlike the 0 of the thread count.
    auto garder = [&place](qint64 p) {
        if (p >= 0 && (place < 0 || p < place)) place = p;
    };
    for (const QString& d : dossiersCgroup({}))
        garder(cgroupRoom(lire(d + QStringLiteral("/memory.max")), lire(d + QStringLiteral("/memory.current"))));
    for (const QString& d : dossiersCgroup("memory"))
        garder(cgroupRoom(lire(d + QStringLiteral("/memory.limit_in_bytes")),
                          lire(d + QStringLiteral("/memory.usage_in_bytes"))));
    return place;
}

}  // namespace

int threadsFromCpuMax(const QByteArray& cpuMax) {
    const QList<QByteArray> champs = cpuMax.simplified().split(' ');
    if (champs.size() != 2 || champs.at(0) == "max") return 0;
    bool okQ = false, okP = false;
    const qint64 quota = nombre(champs.at(0), &okQ);
    const qint64 periode = nombre(champs.at(1), &okP);
    return okQ && okP ? arrondiHaut(quota, periode) : 0;
}

int threadsFromCfsQuota(const QByteArray& quotaUs, const QByteArray& periodUs) {
    bool okQ = false, okP = false;
    const qint64 quota = nombre(quotaUs, &okQ);
    const qint64 periode = nombre(periodUs, &okP);
    return okQ && okP ? arrondiHaut(quota, periode) : 0;
}

qint64 availableFromMeminfo(const QByteArray& meminfo) {
    for (const QByteArray& ligne : meminfo.split('\n')) {
        if (!ligne.startsWith("MemAvailable:")) continue;
        const QList<QByteArray> champs = ligne.mid(13).simplified().split(' ');
        bool ok = false;
        const qint64 ko = nombre(champs.value(0), &ok);
        if (!ok || ko < 0) return -1;
        // The file counts in units of 1024 bytes: "2048 kB" gives 2097152.
        return champs.value(1) == "kB" ? ko * 1024 : ko;
    }
    return -1;
}

qint64 cgroupRoom(const QByteArray& limit, const QByteArray& current) {
    bool ok = false;
    const qint64 limite = nombre(limit, &ok);
    // cgroup v1 says "unlimited" with a value near 2^63 rounded to pages.
    if (!ok || limite <= 0 || limite >= (qint64(1) << 62)) return -1;
    bool okU = false;
    const qint64 usage = nombre(current, &okU);
    // An unreadable usage counts as 0, which leaves the whole limit as room; a usage above the
    // limit gives 0, not a negative number that would read as "no limit".
    return std::max<qint64>(0, limite - (okU ? usage : 0));
}

int availableThreads() {
    int n = 0;
    cpu_set_t masque;
    CPU_ZERO(&masque);
    // The call fails when the kernel's CPU mask is larger than cpu_set_t; n then stays 0 and the
    // machine's thread count takes over.
    if (sched_getaffinity(0, sizeof masque, &masque) == 0) n = CPU_COUNT(&masque);
    if (n <= 0) n = corolane::machineThreads();
    if (const int quota = threadsDuQuota(); quota > 0) n = std::min(n, quota);
    return std::max(1, n);
}

int batchThreadBudget() {
    const int donne = corolane::threadsFromSetting(std::getenv(corolane::kThreadsVariable));
    return donne > 0 ? donne : availableThreads();
}

qint64 availableMemory() {
    qint64 m = availableFromMeminfo(lire(QStringLiteral("/proc/meminfo")));
    const qint64 c = placeCgroup();
    // -1 on either side means unknown, so it must not take part in the comparison as if it were
    // the lower value.
    if (c >= 0 && (m < 0 || c < m)) m = c;
    return m;
}

}  // namespace machine_budget
