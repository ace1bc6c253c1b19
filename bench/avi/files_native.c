/* The file work of a frame export done natively, as the peer's floor: N files of
 * SIZE bytes (a 14-byte header write, then the rest) into an empty FOLDER, with
 * open/write/close. Prints "files SECONDS" (best of RUNS).
 *   files_native FOLDER N SIZE RUNS */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    const char* folder = argv[1];
    int n = atoi(argv[2]), size = atoi(argv[3]), runs = atoi(argv[4]);
    char* bytes = malloc((size_t)size);
    if (!bytes) return 1;
    memset(bytes, 0x5A, (size_t)size); /* touched pages, as a decoded frame is */
    double best = 0;
    for (int r = 0; r < runs; ++r) {
        char name[4096];
        for (int i = 0; i < n; ++i) {
            snprintf(name, sizeof name, "%s/%d.bmp", folder, i);
            unlink(name);
        }
        double start = now();
        for (int i = 0; i < n; ++i) {
            snprintf(name, sizeof name, "%s/%d.bmp", folder, i);
            int fd = open(name, O_RDWR | O_CREAT | O_TRUNC, 0644);
            if (fd < 0) return 1;
            if (write(fd, bytes, 14) != 14 || write(fd, bytes + 14, (size_t)size - 14) != size - 14) return 1;
            close(fd);
        }
        double t = now() - start;
        if (r == 0 || t < best) best = t;
    }
    printf("files %.4f\n", best);
    return 0;
}
