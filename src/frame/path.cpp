// Path normalisation: pure text work, no system call, so it also builds natively.
#include "frame/path.h"

namespace farimg {

void NormalizePath(char* path) {
    int read = 0;
    int write = 0;
    // A network path keeps its leading pair; the rest of a longer leading run
    // collapses into that pair, like any other run.
    if (path[0] == '\\' && path[1] == '\\') {
        write = 2;
        read = 2;
        while (path[read] == '\\') ++read;
    }
    for (; path[read] != '\0'; ++read) {
        if (path[read] == '\\' && path[read + 1] == '\\') continue;
        path[write++] = path[read];
    }
    path[write] = '\0';
}

}  // namespace farimg
