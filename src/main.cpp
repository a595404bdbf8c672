#include <cstdio>

int main() {
    std::puts("tolvek1s " TOLVEK_VERSION);
    return 0;
}
