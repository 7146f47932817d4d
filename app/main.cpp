#include <cstdio>

int main() { std::puts("pralinor"); return 0; }
