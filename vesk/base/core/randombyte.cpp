// Multiply-with-carry byte generator for the IVs.
#include "randombyte.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>

#include <cstdint>

namespace {

struct Generator {
    QMutex mutex;
    uint32_t z = 0;
    uint32_t w = 0;
    bool seeded = false;
};

Generator &generator()
{
    static Generator g;
    return g;
}

} // namespace

void randomByte(unsigned char *buffer, int n)
{
    Generator &g = generator();
    QMutexLocker lock(&g.mutex);
    if (!g.seeded) {
        // Both halves must be non-zero, or the generator would stick at zero.
        do {
            g.z = QRandomGenerator::system()->generate();
        } while ((g.z & 0xffff) == 0);
        do {
            g.w = QRandomGenerator::system()->generate();
        } while ((g.w & 0xffff) == 0);
        g.seeded = true;
    }
    for (int i = 0; i < n; ++i) {
        g.z = 36969 * (g.z & 0xffff) + (g.z >> 16);
        g.w = 18000 * (g.w & 0xffff) + (g.w >> 16);
        buffer[i] = static_cast<unsigned char>(((g.z << 16) + g.w) >> 24);
    }
}
