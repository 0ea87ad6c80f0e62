#include <cstdio>
int main() { std::printf("Tramont %s by Brumtaller\n", "1.4"); return 0; }
